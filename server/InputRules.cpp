/*
 * Checks and converts text fields, reporting bad input as false or an empty optional. IsValidUtf8
 * and IsValidUserName both walk the text through NextCodePoint, so they agree on what is
 * malformed. The number parsers check the characters themselves before std::from_chars sees them,
 * which keeps out forms it would accept, such as "inf" or a leading minus.
 */
#include "server/InputRules.h"

#include <charconv>
#include <cmath>

namespace flarewisp::server {

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

/// Decodes the code point at `i` and advances `i`; nothing on malformed UTF-8.
std::optional<char32_t> NextCodePoint(std::string_view s, std::size_t& i) {
  // Plain char may be signed; without the cast a byte such as 0xC3 could turn negative and break
  // the comparisons below.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char b0 = byte(i);
  if (b0 < 0x80) {
    ++i;
    return b0;
  }
  int length;
  char32_t cp;
  // The smallest code point that needs this many bytes. A lower result is an overlong form: C0 80
  // decodes to 0, below 0x80, and is refused.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) {
    length = 2;
    cp = b0 & 0x1F;
    min = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    length = 3;
    cp = b0 & 0x0F;
    min = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    length = 4;
    cp = b0 & 0x07;
    min = 0x10000;
  } else
    return std::nullopt;
  // Must come before the loop, which reads up to i + length - 1. The caller in turn guarantees
  // that `i` itself is inside the text.
  if (i + length > s.size()) return std::nullopt;
  for (int k = 1; k < length; ++k) {
    const unsigned char b = byte(i + k);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  i += length;
  return cp;
}

bool IsControl(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029; }

/// Bidirectional embeddings, overrides and isolates: they reorder the text around a name on
/// everyone else's board.
bool IsBidiControl(char32_t cp) { return (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069); }

/// Characters that draw nothing: spaces of every width, joiners, marks, fillers, tag and
/// variation selectors. A name made only of these looks empty.
bool IsInvisible(char32_t cp) {
  return cp == 0x20 || cp == 0xA0 || cp == 0xAD || cp == 0x034F || cp == 0x061C || cp == 0x115F || cp == 0x1160 ||
         cp == 0x1680 || cp == 0x180E || (cp >= 0x2000 && cp <= 0x200F) || cp == 0x202F || cp == 0x205F ||
         (cp >= 0x2060 && cp <= 0x206F) || cp == 0x3000 || cp == 0x3164 || (cp >= 0xFE00 && cp <= 0xFE0F) ||
         cp == 0xFEFF || cp == 0xFFA0 || (cp >= 0xFFF0 && cp <= 0xFFF8) || (cp >= 0x1D173 && cp <= 0x1D17A) ||
         (cp >= 0xE0000 && cp <= 0xE0FFF) || cp == 0x2800;
}

}  // namespace

bool IsValidUserID(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (const char c : id) {
    const bool ok = IsAsciiDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    if (!NextCodePoint(text, i)) return false;
  }
  return true;
}

bool IsValidUserName(std::string_view name) {
  std::size_t count = 0;
  bool visible = false;
  for (std::size_t i = 0; i < name.size();) {
    const auto cp = NextCodePoint(name, i);
    if (!cp || IsControl(*cp) || IsBidiControl(*cp)) return false;
    if (!IsInvisible(*cp)) visible = true;
    // Counts code points, not bytes, so 64 four-byte characters (256 bytes) still pass.
    if (++count > 64) return false;
  }
  return count >= 1 && visible;
}

std::optional<std::int64_t> ParseBestScore(std::string_view text) {
  // Grammar: digits [sep digits] [(E|e) [+|-] digits], sep being "." or ",".
  if (text.empty() || text.size() > 40) return std::nullopt;
  std::string canonical;
  canonical.reserve(text.size());
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t from = i;
    while (i < text.size() && IsAsciiDigit(text[i])) canonical.push_back(text[i++]);
    return i > from;
  };
  if (!digits()) return std::nullopt;
  if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
    // std::from_chars knows only the dot, so "1234,567" becomes "1234.567". A separator with no
    // digit after it, as in "12.", is refused.
    canonical.push_back('.');
    ++i;
    if (!digits()) return std::nullopt;
  }
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    canonical.push_back('e');
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) canonical.push_back(text[i++]);
    if (!digits()) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;

  double value = 0;
  const auto [end, ec] = std::from_chars(canonical.data(), canonical.data() + canonical.size(), value);
  if (end != canonical.data() + canonical.size()) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // With at most 40 characters only a negative exponent can underflow; that is a zero score.
    if (canonical.find("e-") == std::string::npos) return std::nullopt;
    // For example "1e-400", too small for a double, while "1e400" was refused just above.
    value = 0;
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  // The bound is one past the maximum because the fraction is dropped afterwards: 2147483647.9
  // passes and gives 2147483647, 2147483648 does not. It has to be tested before the cast, which
  // is undefined for a double outside the integer's range.
  if (!std::isfinite(value) || value < 0 || value >= static_cast<double>(MaxStoredCount) + 1) return std::nullopt;
  return static_cast<std::int64_t>(std::trunc(value));
}

std::optional<std::int64_t> ParseCount(std::string_view text, std::int64_t max) {
  // No 64-bit value needs more than 19 digits, but 19 digits can still overflow:
  // 9999999999999999999 gets through here and is caught by the error code from std::from_chars.
  if (text.empty() || text.size() > 19) return std::nullopt;
  for (const char c : text) {
    if (!IsAsciiDigit(c)) return std::nullopt;
  }
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

}  // namespace flarewisp::server
