#include "engine/sdl/LabelFitting.h"

#include <vector>

#include "core/Utf8.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

/// Decodes one UTF-8 character at text[i], advancing i; malformed input gives U+FFFD.
char32_t Decode(std::string_view text, std::size_t& i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char b = byte(i);
  int extra = b < 0x80 ? 0 : (b >> 5) == 0x6 ? 1 : (b >> 4) == 0xE ? 2 : (b >> 3) == 0x1E ? 3 : -1;
  if (extra < 0 || i + extra >= text.size() + (extra == 0 ? 1 : 0)) {
    ++i;
    return extra == 0 ? b : kReplacement;
  }
  char32_t c = extra == 0 ? b : b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return kReplacement;
    }
    c = (c << 6) | (byte(i + k) & 0x3F);
  }
  i += 1 + extra;
  return c;
}

}  // namespace

std::string WithVisibleGlyphs(TTF_Font* font, std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const bool hasReplacement = font && TTF_GlyphIsProvided32(font, kReplacement);
  for (std::size_t i = 0; i < text.size();) {
    char32_t c = Decode(text, i);
    // Line breaks and tabs are layout, not glyphs.
    const bool layout = c == '\n' || c == '\r' || c == '\t';
    if (font && !layout && (c == kReplacement || !TTF_GlyphIsProvided32(font, c)))
      c = hasReplacement ? kReplacement : '?';
    AppendUtf8(out, c);
  }
  return out;
}

bool CoversText(TTF_Font* font, std::string_view text) {
  if (!font) return false;
  for (std::size_t i = 0; i < text.size();) {
    const char32_t c = Decode(text, i);
    if (c == '\n' || c == '\r' || c == '\t') continue;
    if (c == kReplacement || !TTF_GlyphIsProvided32(font, c)) return false;
  }
  return true;
}

int LineWidth(TTF_Font* font, const std::string& text) {
  int w = 0, h = 0;
  if (!font || text.empty() || TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
  return w;
}

std::string Ellipsized(TTF_Font* font, const std::string& text, int width) {
  if (!font || LineWidth(font, text) <= width) return text;
  const std::string ellipsis = TTF_GlyphIsProvided32(font, 0x2026) ? "\u2026" : "...";
  // Where each character starts: the text is cut only between characters.
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size();) {
    starts.push_back(i);
    Decode(text, i);
  }
  starts.push_back(text.size());
  const auto candidate = [&](std::size_t chars) {
    std::string s = text.substr(0, starts[chars]);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s + ellipsis;
  };
  std::size_t lo = 0, hi = starts.size() - 2;  // the most characters that may fit
  while (lo < hi) {
    const std::size_t mid = (lo + hi + 1) / 2;
    if (LineWidth(font, candidate(mid)) <= width)
      lo = mid;
    else
      hi = mid - 1;
  }
  return candidate(lo);
}
