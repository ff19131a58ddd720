#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace flarewisp::server {

/// Where the service listens.
struct ListenAddress {
  std::string host;
  int port = 0;  ///< 0 picks a free port.
};

/// Parses "HOST:PORT" or "[IPv6]:PORT"; nothing when malformed.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

/// True for "localhost", 127.0.0.0/8 and ::1: addresses no other machine can reach.
bool IsLoopbackHost(std::string_view host);

}  // namespace flarewisp::server
