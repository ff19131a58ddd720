/*
 * Looks up headers by linear scan and parses the whole query again for each parameter asked for.
 */
#include "server/HttpRequest.h"

#include "server/FormFields.h"

namespace flarewisp::server {

std::optional<std::string_view> HttpRequest::Header(std::string_view lowerName) const {
  for (const auto& [name, value] : headers) {
    if (name == lowerName) return std::string_view(value);
  }
  return std::nullopt;
}

std::optional<std::string> HttpRequest::Param(std::string_view name) const {
  std::string error;
  const auto fields = FormFields::Parse(query, error);
  // In "a=1&a=2&b=3" the repeated `a` makes `b` unavailable too.
  if (!fields) return std::nullopt;
  const auto value = fields->Get(name);
  if (!value) return std::nullopt;
  // Copied because `fields` is destroyed on return.
  return std::string(*value);
}

}  // namespace flarewisp::server
