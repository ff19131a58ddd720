#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "server/TokenVerifier.h"

namespace flarewisp::server {

/// Issues and verifies the social sandbox's access tokens:
/// "fw1." + base64url(JSON {sub, name, exp}) + "." + base64url(HMAC-SHA256(secret, first part)).
class SandboxTokens final : public TokenVerifier {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  /// `secret` signs every token; `lifetime` is how long a token stays valid.
  SandboxTokens(std::string secret, std::chrono::seconds lifetime, Clock clock = {});

  /// A token for `identity`, valid for the configured lifetime from now.
  std::string Issue(const VerifiedIdentity& identity) const;

  std::optional<VerifiedIdentity> Verify(std::string_view accessToken) const override;

  std::chrono::seconds Lifetime() const { return _lifetime; }

  /// The sandbox user id of a display name: the same name always logs in as the same id.
  /// 16 decimal digits, like the social network's own numeric ids.
  static std::string UserIDForName(std::string_view name);

 private:
  std::chrono::system_clock::time_point Now() const;

  std::string _secret;
  std::chrono::seconds _lifetime;
  Clock _clock;
};

}  // namespace flarewisp::server
