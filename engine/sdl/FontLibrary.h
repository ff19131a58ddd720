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

  /// The face set to a pixel size (clamped to 4..512); nullptr without fonts. Each face is
  /// opened once, on first use, and every size is set on it: the pointer is the same for every
  /// size, and it stays at the size last asked for until the next call for that face.
  TTF_Font* Get(int pixelSize, bool bold);
  /// The stand-in face at a pixel size; nullptr when it is missing or is the main face already.
  TTF_Font* GetFallback(int pixelSize, bool bold);
  /// Faces opened so far (each file once).
  std::size_t openFaces() const;
  /// The regular face's file, empty when none was found.
  const std::string& regularPath() const { return _regular; }
  const std::string& boldPath() const { return _bold; }

  /// The first existing file of the candidates (exposed for tests).
  static std::string FindFile(bool bold);

 private:
  struct Face {
    TTF_Font* font = nullptr;
    int size = 0;
    bool tried = false;
  };
  TTF_Font* At(const std::string& path, int pixelSize);
  void FindFallbacks();

  std::string _regular, _bold, _fallbackRegular, _fallbackBold;
  /// By file: the bold face may be the regular one's file.
  std::map<std::string, Face> _faces;
};
