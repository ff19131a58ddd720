/*
 * Keeps extra headers in insertion order and matches names exactly, so "Retry-After" and
 * "retry-after" are separate entries.
 */
#include "server/HttpReply.h"

namespace flarewisp::server {

void HttpReply::SetHeader(const std::string& name, std::string value) {
  for (auto& [existing, old] : headers) {
    if (existing == name) {
      // Overwriting in place keeps the header's position.
      old = std::move(value);
      return;
    }
  }
  headers.emplace_back(name, std::move(value));
}

std::string HttpReply::HeaderValue(const std::string& name) const {
  for (const auto& [existing, value] : headers) {
    if (existing == name) return value;
  }
  return {};
}

}  // namespace flarewisp::server
