/*
 * Splits a listen address into host and port, and recognises loopback hosts. Neither function
 * resolves names: apart from the literal "localhost", a host has to be a numeric address to count
 * as loopback.
 */
#include "server/ListenAddress.h"

#include <arpa/inet.h>

#include <cstring>

#include "server/InputRules.h"

namespace flarewisp::server {

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
  std::string_view host;
  std::string_view port;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
    // For "[::1]:80" the bracket closes at 4, so the host is the 3 characters from 1 and the port
    // starts at 6.
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (host.find(':') != std::string_view::npos) return std::nullopt;  // IPv6 needs brackets
  }
  const auto number = ParseCount(port, 65535);
  if (host.empty() || !number) return std::nullopt;
  return ListenAddress{std::string(host), static_cast<int>(*number)};
}

bool IsLoopbackHost(std::string_view host) {
  if (host == "localhost") return true;
  const std::string text(host);
  in_addr v4{};
  if (inet_pton(AF_INET, text.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, text.c_str(), &v6) == 1) return std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
  return false;
}

}  // namespace flarewisp::server
