#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace flarewisp::server {

/// An 8-bit RGB picture, rows top to bottom.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  ///< width * height * 3 bytes.
};

/// Encodes `image` as a PNG file (8-bit truecolour, no interlace), compressed with zlib.
std::string EncodePng(const RgbImage& image);

}  // namespace flarewisp::server
