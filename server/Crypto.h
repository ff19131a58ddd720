#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace flarewisp::server {

using Sha256Digest = std::array<std::uint8_t, 32>;

/// SHA-256 of `data` (OpenSSL).
Sha256Digest Sha256(std::string_view data);

/// HMAC-SHA256 of `data` under `key` (OpenSSL).
Sha256Digest HmacSha256(std::string_view key, std::string_view data);

/// Compares in time that does not depend on where the inputs differ.
bool ConstantTimeEquals(std::string_view a, std::string_view b);

/// Base64 with the URL alphabet and no padding.
std::string Base64UrlEncode(std::string_view bytes);

/// Inverse of Base64UrlEncode; false on any character outside the alphabet or a bad length.
bool Base64UrlDecode(std::string_view text, std::string& out);

/// `count` bytes from the operating system's random source; throws on failure.
std::string RandomBytes(std::size_t count);

/// Lower-case hex of `bytes`.
std::string HexEncode(std::string_view bytes);

}  // namespace flarewisp::server
