/*
 * Turns a form post into decoded fields or an error reply. ReadFormBody checks the content type
 * before it parses, and RequireField then looks names up in the result. Once either returns
 * nothing, `res` already holds the error, so a caller must not write another reply.
 */
#include "server/FormRequest.h"

#include <algorithm>
#include <string_view>

#include "server/JsonReply.h"

namespace flarewisp::server {

namespace {
/// Compared in place, without a lower-cased copy: this runs for every form post.
bool IsFormContentType(std::string_view type) {
  // Drops parameters: "text/plain ; charset=utf-8" leaves "text/plain ", whose blank is trimmed
  // below. Without a ';', find gives npos and substr keeps the whole value.
  std::string_view media = type.substr(0, type.find(';'));
  const auto first = media.find_first_not_of(" \t");
  // An empty or blank value is refused, unlike an absent header.
  if (first == std::string_view::npos) return false;
  media = media.substr(first, media.find_last_not_of(" \t") - first + 1);
  constexpr std::string_view kForm = "application/x-www-form-urlencoded";
  // The size check must come first: std::equal reads as many characters of kForm as `media` has.
  return media.size() == kForm.size() && std::equal(media.begin(), media.end(), kForm.begin(), [](char a, char b) {
           return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
         });
}
}  // namespace

bool HasFormContentType(const HttpRequest& req) {
  const auto type = req.Header("content-type");
  return !type || IsFormContentType(*type);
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
