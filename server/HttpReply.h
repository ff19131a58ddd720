#pragma once

#include <string>
#include <utility>
#include <vector>

namespace flarewisp::server {

/// One reply as the handlers write it; the HTTP core adds Content-Length and Connection.
struct HttpReply {
  int status = 200;
  std::string contentType;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  ///< Extra headers, sent as given.
  bool close = false;                                        ///< End the connection after this reply.

  /// Adds or replaces header `name`.
  void SetHeader(const std::string& name, std::string value);

  /// The value of extra header `name` as set, or "".
  std::string HeaderValue(const std::string& name) const;

  /// Sets the body and its type.
  void SetContent(std::string content, std::string type) {
    body = std::move(content);
    contentType = std::move(type);
  }
};

}  // namespace flarewisp::server
