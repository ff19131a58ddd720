#pragma once

#include <optional>
#include <string_view>

#include "server/FormFields.h"
#include "server/HttpReply.h"
#include "server/HttpRequest.h"

namespace flarewisp::server {

/// True when the request's content type is absent or application/x-www-form-urlencoded.
/// Without a content type the body is read as a form: some clients leave it out.
bool HasFormContentType(const HttpRequest& req);

/// Parses `body`, the body of the form post `req`. On failure the error reply (415 for another
/// content type, 400 for a malformed body) is already written to `res`.
std::optional<FormFields> ReadFormBody(const HttpRequest& req, std::string_view body, HttpReply& res);

/// The value of a required field; writes a 400 naming the field when it is missing.
std::optional<std::string_view> RequireField(const FormFields& form, std::string_view name, HttpReply& res);

}  // namespace flarewisp::server
