#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace flarewisp::server {

/// One request as the handlers see it, independent of the HTTP library that read it.
struct HttpRequest {
  std::string method;         ///< "GET", "POST", ...
  std::string path;           ///< The target without its query, still percent-encoded.
  std::string query;          ///< After "?", without it; empty when there is none.
  std::string remoteAddress;  ///< The client's address, without the port.
  /// The headers the service reads (Content-Type, Authorization, Accept-Encoding), names in
  /// lower case; the HTTP core handles the rest itself.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  std::chrono::steady_clock::time_point arrived{};  ///< When its first byte was read.

  /// The first value of header `lowerName` (given in lower case), or nothing.
  std::optional<std::string_view> Header(std::string_view lowerName) const;

  /// The decoded value of query parameter `name`, or nothing (also for a malformed query).
  std::optional<std::string> Param(std::string_view name) const;
};

}  // namespace flarewisp::server
