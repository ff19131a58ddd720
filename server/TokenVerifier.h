#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace flarewisp::server {

/// Who an access token speaks for.
struct VerifiedIdentity {
  std::string userID;
  std::string name;
};

/// Checks social-network access tokens. The sandbox verifier checks its own signed tokens;
/// a production verifier (asking the social network) implements the same interface.
/// Implementations are called from many threads at once.
class TokenVerifier {
 public:
  virtual ~TokenVerifier() = default;

  /// The identity the token proves, or nothing when it is forged, malformed or expired.
  virtual std::optional<VerifiedIdentity> Verify(std::string_view accessToken) const = 0;
};

}  // namespace flarewisp::server
