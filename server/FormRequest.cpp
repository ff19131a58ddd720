#include "server/FormRequest.h"

#include <algorithm>
#include <cctype>

#include "server/JsonReply.h"

namespace flarewisp::server {

namespace {
bool IsFormContentType(std::string type) {
  std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string_view media = std::string_view(type).substr(0, type.find(';'));
  const auto first = media.find_first_not_of(" \t");
  const auto last = media.find_last_not_of(" \t");
  return first != std::string_view::npos &&
         media.substr(first, last - first + 1) == "application/x-www-form-urlencoded";
}
}  // namespace

bool HasFormContentType(const HttpRequest& req) {
  const auto type = req.Header("content-type");
  return !type || IsFormContentType(std::string(*type));
}

std::optional<FormFields> ReadFormBody(const HttpRequest& req, std::string_view body, HttpReply& res) {
  if (!HasFormContentType(req)) {
    SendError(res, 415, "expected an application/x-www-form-urlencoded body");
    return std::nullopt;
  }
  std::string error;
  auto form = FormFields::Parse(body, error);
  if (!form) SendError(res, 400, error);
  return form;
}

std::optional<std::string_view> RequireField(const FormFields& form, std::string_view name, HttpReply& res) {
  auto value = form.Get(name);
  if (!value) SendError(res, 400, "missing field \"" + std::string(name) + "\"");
  return value;
}

}  // namespace flarewisp::server
