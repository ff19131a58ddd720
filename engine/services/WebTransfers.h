#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class WebRequest;

/// The transfers of every request of one engine: curl's multi handle on the desktop
/// (WebTransfers.cpp), the browser's fetches in the web build (engine/web/FetchWebRequest.cpp).
/// Owned by the Engine, which polls it once per frame (step 6): transfers advance without
/// blocking, finished ones get their status, body and error.
class WebTransfers {
 public:
  WebTransfers();
  ~WebTransfers();
  WebTransfers(const WebTransfers&) = delete;
  WebTransfers& operator=(const WebTransfers&) = delete;

  void Add(std::shared_ptr<WebRequest> r);
  void Remove(WebRequest& r);
  void Poll();

  /// curl: body data as it arrives; returning less than given ends the transfer (the size cap).
  static std::size_t Append(char* data, std::size_t size, std::size_t count, void* user);

 private:
  /// The browser: a finished fetch becomes the request's reply.
  static void Complete(WebRequest& r, void* browserTransfer);
  /// curl: restarts the transfer at the redirect's address when it may be followed: not for a request
  /// carrying a secret, at most MaxRedirects, and only to the same scheme, host and port, so a
  /// form is never re-sent in clear text or to another service. False leaves the reply as it is.
  bool FollowRedirect(WebRequest& r);
  /// "scheme://host:port" of an address, lower case, with the scheme's default port filled in;
  /// empty when it does not parse.
  static std::string Origin(const std::string& url);

  void* _multi = nullptr;  // curl only
  std::vector<std::shared_ptr<WebRequest>> _active;
};
