#pragma once
// The seam for picture files: the engine checks sizes and makes sprites, a backend reads and
// writes the bytes (libpng and libjpeg on the desktop and headless, engine/picture; SDL_image in
// the browser, engine/web). The program sets it once, before any engine runs.
#include <cstddef>
#include <string>
#include <vector>

/// RGBA8 rows, row 0 at the top.
struct DecodedPicture {
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgba;
};

struct PictureCodec {
  /// Decodes PNG or JPEG bytes, nothing else; false on anything that does not decode. Safe on
  /// any thread.
  bool (*decode)(const void* data, std::size_t size, DecodedPicture& out) = nullptr;
  /// Writes RGBA8 rows (`stride` bytes apart) as a PNG file; false with the reason. May be null.
  bool (*writePng)(const std::string& path, const unsigned char* rgba, int width, int height, int stride,
                   std::string* error) = nullptr;
};

/// The default codec does nothing: nothing decodes, nothing is written.
void SetPictureCodec(const PictureCodec& codec);

/// A PNG file through the program's codec (screenshots).
bool WritePictureFile(const std::string& path, const unsigned char* rgba, int width, int height, int stride,
                      std::string* error);
