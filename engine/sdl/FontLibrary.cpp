#include "engine/sdl/FontLibrary.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine/sdl/SystemFonts.h"

std::string FontLibrary::FindFile(bool bold) {
  // FLAREWISP_FONT_DIR first, so a packaged build can carry its own fonts.
  std::vector<std::string> dirs;
  if (const char* env = std::getenv("FLAREWISP_FONT_DIR")) dirs.emplace_back(env);
  dirs.insert(dirs.end(), {"/usr/share/fonts/opentype/inter", "/usr/share/fonts/truetype/inter",
                           "/usr/share/fonts/inter", "/usr/local/share/fonts/inter"});
  const char* interFiles[] = {bold ? "Inter-Bold.otf" : "Inter-Regular.otf",
                              bold ? "Inter-Bold.ttf" : "Inter-Regular.ttf", "Inter[opsz,wght].ttf",
                              "InterVariable.ttf", "Inter.ttf"};
  std::error_code ec;
  for (const auto& d : dirs)
    for (const char* f : interFiles) {
      std::filesystem::path p = std::filesystem::path(d) / f;
      if (std::filesystem::is_regular_file(p, ec)) return p.string();
    }
  // Inter installed anywhere else the system knows of (~/.local/share/fonts, another layout).
  if (std::string inter = SystemFonts::Match("Inter", bold, true); !inter.empty()) return inter;
  const char* fallbacks[] = {
      bold ? "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf" : "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
      "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
  for (const char* f : fallbacks)
    if (std::filesystem::is_regular_file(f, ec)) return f;
  // Last, whatever sans-serif face the system offers: text in another face beats no text.
  return SystemFonts::Match("sans-serif", bold, false);
}

FontLibrary::FontLibrary() : _regular(FindFile(false)), _bold(FindFile(true)) {
  if (_bold.empty()) _bold = _regular;
  FindFallbacks();
}

void FontLibrary::FindFallbacks() {
  std::error_code ec;
  for (auto [path, face] : {std::pair{"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", &_fallbackRegular},
                            std::pair{"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf", &_fallbackBold}})
    if (std::filesystem::is_regular_file(path, ec)) *face = path;
  if (_fallbackBold.empty()) _fallbackBold = _fallbackRegular;
  if (_fallbackRegular == _regular) _fallbackRegular.clear();
  if (_fallbackBold == _bold) _fallbackBold.clear();
}

TTF_Font* FontLibrary::GetFallback(int pixelSize, bool bold) {
  pixelSize = std::clamp(pixelSize, 4, 512);
  // The stand-in may arrive after start (the browser fetches it once the first frame is up):
  // until it is there, every asking looks again, and nothing missing is remembered.
  if (_fallbackRegular.empty() && _fallbackBold.empty()) FindFallbacks();
  const std::string& path = bold ? _fallbackBold : _fallbackRegular;
  if (path.empty()) return nullptr;
  auto [it, added] = _fallbacks.try_emplace({pixelSize, bold}, nullptr);
  if (added) it->second = TTF_OpenFont(path.c_str(), pixelSize);
  return it->second;
}

FontLibrary::~FontLibrary() {
  for (auto* fonts : {&_fonts, &_fallbacks})
    for (auto& [key, font] : *fonts)
      if (font) TTF_CloseFont(font);
}

TTF_Font* FontLibrary::Get(int pixelSize, bool bold) {
  pixelSize = std::clamp(pixelSize, 4, 512);
  auto [it, added] = _fonts.try_emplace({pixelSize, bold}, nullptr);
  if (added) {
    const std::string& path = bold ? _bold : _regular;
    if (!path.empty()) it->second = TTF_OpenFont(path.c_str(), pixelSize);
  }
  return it->second;
}
