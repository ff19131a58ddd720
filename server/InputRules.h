#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace flarewisp::server {

/// Largest score or games-played count the service stores: the game reads both as 32-bit ints.
inline constexpr std::int64_t MaxStoredCount = 2147483647;

/// Upper bound on the records one leaderboard reply may carry.
inline constexpr int MaxLeaderboardCount = 100;

/// True when `id` is 1 to 64 characters of [0-9A-Za-z_-].
bool IsValidUserID(std::string_view id);

/// True when `text` is well-formed UTF-8 (no overlongs, no surrogates, at most U+10FFFF).
bool IsValidUtf8(std::string_view text);

/// True when `name` is valid UTF-8 of 1 to 64 code points with no control characters
/// (C0, DEL, C1), no line or paragraph separators and no bidirectional embedding, override or
/// isolate characters, with at least one character that draws something (not only spaces,
/// joiners or other invisible characters).
bool IsValidUserName(std::string_view name);

/// Reads a score written in the general number format, with "." or "," as the decimal
/// separator ("1234.567", "1234,567", "1.234568E+07", "0"). Finite, not negative, at most
/// `MaxStoredCount`; the fraction is dropped (truncated toward zero).
std::optional<std::int64_t> ParseBestScore(std::string_view text);

/// Reads a plain non-negative decimal integer of at most `max`.
std::optional<std::int64_t> ParseCount(std::string_view text, std::int64_t max);

}  // namespace flarewisp::server
