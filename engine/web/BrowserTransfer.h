#pragma once
// One web request's transfer in the browser (emscripten fetch), shared by the request and the
// engine's transfers.
#include <emscripten/fetch.h>

#include <string>
#include <vector>

/// It outlives a released request: the browser calls back into it when the transfer ends, and
/// only then may the fetch be closed.
struct BrowserTransfer {
  /// Null once the reply has been read (or before the transfer starts).
  emscripten_fetch_t* fetch = nullptr;
  bool finished = false;
  /// Released before it finished: closes itself when the browser is done.
  bool abandoned = false;
  std::vector<std::string> headerText;
  std::vector<const char*> headers;
  std::string body;
  /// The reply's headers, "name: value" lines, kept until the request is released.
  std::string replyHeaders;

  /// The browser's callback for success and failure alike.
  static void Finished(emscripten_fetch_t* fetch);
};
