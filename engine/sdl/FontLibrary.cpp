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

TTF_Font* FontLibrary::At(const std::string& path, int pixelSize) {
  if (path.empty()) return nullptr;
  pixelSize = std::clamp(pixelSize, 4, 512);
  Face& face = _faces[path];
  if (!face.tried) {
    face.tried = true;
    face.font = TTF_OpenFont(path.c_str(), pixelSize);
    face.size = pixelSize;
  }
  // Setting the size is what opening at that size does (the glyph cache starts again).
  if (face.font && face.size != pixelSize && TTF_SetFontSize(face.font, pixelSize) == 0) face.size = pixelSize;
  return face.font;
}

TTF_Font* FontLibrary::GetFallback(int pixelSize, bool bold) {
  // The stand-in may arrive after start (the browser fetches it once the first frame is up):
  // until it is there, every asking looks again, and nothing missing is remembered.
  if (_fallbackRegular.empty() && _fallbackBold.empty()) FindFallbacks();
  return At(bold ? _fallbackBold : _fallbackRegular, pixelSize);
}

TTF_Font* FontLibrary::Get(int pixelSize, bool bold) { return At(bold ? _bold : _regular, pixelSize); }

std::size_t FontLibrary::openFaces() const {
  std::size_t n = 0;
  for (const auto& [path, face] : _faces) n += face.font != nullptr;
  return n;
}

FontLibrary::~FontLibrary() {
  for (auto& [path, face] : _faces)
    if (face.font) TTF_CloseFont(face.font);
}
