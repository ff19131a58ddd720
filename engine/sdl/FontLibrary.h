#pragma once
// Fonts for labels: Inter, or DejaVu Sans when Inter is not installed; DejaVu Sans also stands
// in for labels with characters Inter lacks (it covers many more, and has U+FFFD).
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <utility>

class FontLibrary {
 public:
  /// Finds the font files; TTF must be initialised.
  FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;
  ~FontLibrary();

  /// The font at a pixel size (clamped to 4..512), opened on first use; nullptr without fonts.
  TTF_Font* Get(int pixelSize, bool bold);
  /// The stand-in face at a pixel size; nullptr when it is missing or is the main face already.
  TTF_Font* GetFallback(int pixelSize, bool bold);
  /// The regular face's file, empty when none was found.
  const std::string& regularPath() const { return _regular; }
  const std::string& boldPath() const { return _bold; }

  /// The first existing file of the candidates (exposed for tests).
  static std::string FindFile(bool bold);

 private:
  void FindFallbacks();

  std::string _regular, _bold, _fallbackRegular, _fallbackBold;
  std::map<std::pair<int, bool>, TTF_Font*> _fonts, _fallbacks;
};
