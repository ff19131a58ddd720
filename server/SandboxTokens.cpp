/*
 * Issues and checks signed access tokens that carry their own claims, so no token has to be
 * stored. Issue and Verify share the secret, the prefix and Sign, and both read the time through
 * Now, which lets a supplied clock decide expiry.
 */
#include "server/SandboxTokens.h"

#include <nlohmann/json.hpp>

#include <cstring>
#include <stdexcept>

#include "server/Crypto.h"

namespace flarewisp::server {

namespace {
constexpr std::string_view kPrefix = "fw1.";
constexpr std::size_t kMaxTokenLength = 1024;

std::string Sign(const std::string& secret, std::string_view signedPart) {
  const Sha256Digest mac = HmacSha256(secret, signedPart);
  return Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(mac.data()), mac.size()));
}
}  // namespace

SandboxTokens::SandboxTokens(std::string secret, std::chrono::seconds lifetime, Clock clock)
    : _secret(std::move(secret)), _lifetime(lifetime), _clock(std::move(clock)) {
  if (_secret.size() < 16) throw std::invalid_argument("token secret is too short");
}

std::chrono::system_clock::time_point SandboxTokens::Now() const {
  // An empty clock, the constructor's default, means the system clock.
  return _clock ? _clock() : std::chrono::system_clock::now();
}

std::string SandboxTokens::Issue(const VerifiedIdentity& identity) const {
  const auto expires = std::chrono::duration_cast<std::chrono::seconds>((Now() + _lifetime).time_since_epoch());
  const nlohmann::json claims = {{"sub", identity.userID}, {"name", identity.name}, {"exp", expires.count()}};
  std::string token(kPrefix);
  token += Base64UrlEncode(claims.dump());
  // Signed before the second dot is added: the signature covers the prefix and the payload, the
  // same part Verify cuts out.
  const std::string signature = Sign(_secret, token);
  token += '.';
  token += signature;
  return token;
}

std::optional<VerifiedIdentity> SandboxTokens::Verify(std::string_view accessToken) const {
  if (accessToken.size() > kMaxTokenLength || accessToken.substr(0, kPrefix.size()) != kPrefix) return std::nullopt;
  // Base64url contains no dot, so the last one separates the signature. In "fw1.abc" it is the
  // prefix's own, at 3, and the token is refused.
  const std::size_t dot = accessToken.rfind('.');
  if (dot < kPrefix.size()) return std::nullopt;
  const std::string_view signedPart = accessToken.substr(0, dot);
  // Checked before decoding, so the JSON parser sees only payloads signed with this secret.
  if (!ConstantTimeEquals(Sign(_secret, signedPart), accessToken.substr(dot + 1))) return std::nullopt;

  std::string payload;
  if (!Base64UrlDecode(signedPart.substr(kPrefix.size()), payload)) return std::nullopt;
  // With exceptions off, bad JSON gives a discarded value, which is not an object.
  const auto claims = nlohmann::json::parse(payload, nullptr, false);
  if (!claims.is_object()) return std::nullopt;
  const auto sub = claims.find("sub");
  const auto name = claims.find("name");
  const auto exp = claims.find("exp");
  if (sub == claims.end() || !sub->is_string() || name == claims.end() || !name->is_string() || exp == claims.end() ||
      !exp->is_number_integer()) {
    return std::nullopt;
  }
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(Now().time_since_epoch()).count();
  // A token is already expired in the second its exp names.
  if (exp->get<std::int64_t>() <= now) return std::nullopt;
  return VerifiedIdentity{sub->get<std::string>(), name->get<std::string>()};
}

std::string SandboxTokens::UserIDForName(std::string_view name) {
  const Sha256Digest digest = Sha256(std::string("flarewisp-sandbox-user:") + std::string(name));
  std::uint64_t value = 0;
  std::memcpy(&value, digest.data(), sizeof value);
  constexpr std::uint64_t kLow = 1000000000000000ULL;  // 16 digits, no leading zero
  // The remainder lies below 9000000000000000, so the sum runs from 1000000000000000 to
  // 9999999999999999.
  return std::to_string(kLow + value % (9 * kLow));
}

}  // namespace flarewisp::server
