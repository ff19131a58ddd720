#pragma once

#include <string_view>

#include "server/HttpReply.h"
#include "server/HttpRequest.h"
#include "server/SandboxTokens.h"

namespace flarewisp::server {

/// A local stand-in for the social network's graph endpoint: log in by name, read the
/// logged-in user's name, fetch square profile pictures.
class SocialSandbox {
 public:
  explicit SocialSandbox(const SandboxTokens& tokens) : _tokens(tokens) {}

  /// POST, form field "name": {"userID", "accessToken", "name", "expiresIn"}.
  void Login(const HttpRequest& req, std::string_view body, HttpReply& res) const;

  /// GET with "Authorization: Bearer <token>": {"id", "name"}; 401 without a valid token.
  void Me(const HttpRequest& req, HttpReply& res) const;

  /// GET: a 200x200 PNG identicon of `userID` ("type" must be "square" when given).
  void Picture(const HttpRequest& req, HttpReply& res, std::string_view userID) const;

 private:
  const SandboxTokens& _tokens;
};

}  // namespace flarewisp::server
