/*
 * Serves a login by name, a read of the logged-in identity and a profile picture. No user table is
 * kept: Login derives the user id from the name and issues a token, Me answers from whatever that
 * token verifies to, and Picture draws from the id alone. Each handler writes its own reply and
 * returns at the first check that fails.
 */
#include "server/SocialSandbox.h"

#include <cctype>

#include "server/FormRequest.h"
#include "server/Identicon.h"
#include "server/InputRules.h"
#include "server/JsonReply.h"

namespace flarewisp::server {

namespace {

void SendGraphError(HttpReply& res, int status, const std::string& message) {
  SendJson(res, status, {{"error", {{"message", message}, {"code", status}}}});
}

// The scheme is matched without regard to case, so "bearer abc" gives "abc". A missing header,
// another scheme or nothing after the space gives an empty string, which Me treats as no token.
// The size check also keeps the loop's index inside the value.
std::string BearerToken(const HttpRequest& req) {
  static constexpr std::string_view kScheme = "Bearer ";
  const std::string value(req.Header("authorization").value_or(""));
  if (value.size() <= kScheme.size()) return {};
  for (std::size_t i = 0; i < kScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(value[i])) != std::tolower(static_cast<unsigned char>(kScheme[i])))
      return {};
  }
  return value.substr(kScheme.size());
}

}  // namespace

void SocialSandbox::Login(const HttpRequest& req, std::string_view body, HttpReply& res) const {
  const auto form = ReadFormBody(req, body, res);
  if (!form) return;
  const auto name = RequireField(*form, "name", res);
  if (!name) return;
  if (!IsValidUserName(*name)) {
    SendError(res, 400, "name must be 1 to 64 characters of UTF-8 text without control characters");
    return;
  }
  const VerifiedIdentity identity{SandboxTokens::UserIDForName(*name), std::string(*name)};
  SendJson(res, 200,
           {{"userID", identity.userID},
            {"accessToken", _tokens.Issue(identity)},
            {"name", identity.name},
            {"expiresIn", _tokens.Lifetime().count()}});
}

void SocialSandbox::Me(const HttpRequest& req, HttpReply& res) const {
  const std::string token = BearerToken(req);
  const auto identity = token.empty() ? std::nullopt : _tokens.Verify(token);
  if (!identity) {
    res.SetHeader("WWW-Authenticate", "Bearer");
    SendGraphError(res, 401, "a valid access token is required");
    return;
  }
  // Only the id and the name exist here, so any "fields" request gets both.
  SendJson(res, 200, {{"id", identity->userID}, {"name", identity->name}});
}

void SocialSandbox::Picture(const HttpRequest& req, HttpReply& res, std::string_view userID) const {
  if (!IsValidUserID(userID)) {
    SendGraphError(res, 400, "bad user id");
    return;
  }
  // A missing type counts as square, so only an explicit other value is refused.
  if (!req.query.empty() && req.Param("type").value_or("square") != "square") {
    SendGraphError(res, 400, "only type=square is available");
    return;
  }
  res.status = 200;
  // The image depends only on the user id and a fixed size, so it can be cached for a day (86400
  // seconds).
  res.SetHeader("Cache-Control", "public, max-age=86400");
  res.SetContent(EncodePng(MakeIdenticon(userID, 200)), "image/png");
}

}  // namespace flarewisp::server
