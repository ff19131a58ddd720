/*
 * Decodes PNG data into RGB pixels for the tests, covering just the plain form: 8-bit RGB, not
 * interlaced, rows unfiltered. Chunks are walked in order, the IDAT data is joined and inflated in
 * one step, and the filter bytes are dropped. A bad checksum, size or format gives nullopt.
 */
#include "PngDecoder.h"

#include <zlib.h>

namespace flarewisp::server::test {

namespace {
std::uint32_t BigEndian32(const std::string& s, std::size_t at) {
  // The cast to an unsigned byte comes first, as a signed char holding 0xff would widen to
  // 0xffffffff.
  return (std::uint32_t(std::uint8_t(s[at])) << 24) | (std::uint32_t(std::uint8_t(s[at + 1])) << 16) |
         (std::uint32_t(std::uint8_t(s[at + 2])) << 8) | std::uint32_t(std::uint8_t(s[at + 3]));
}
}  // namespace

std::optional<RgbImage> DecodeSimplePng(const std::string& png) {
  if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return std::nullopt;
  RgbImage image;
  std::string idat;
  bool ended = false;
  // A chunk has 12 bytes around its data: length, type and checksum, 4 each.
  for (std::size_t at = 8; at + 12 <= png.size() && !ended;) {
    const std::uint32_t length = BigEndian32(png, at);
    if (at + 12 + length > png.size()) return std::nullopt;
    const std::string type = png.substr(at + 4, 4);
    const std::string data = png.substr(at + 8, length);
    // The checksum covers type and data but not the length.
    const auto crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), 4 + length);
    if (crc != BigEndian32(png, at + 8 + length)) return std::nullopt;
    if (type == "IHDR") {
      if (length != 13 || data.substr(8, 5) != std::string("\x08\x02\x00\x00\x00", 5)) return std::nullopt;
      image.width = static_cast<int>(BigEndian32(data, 0));
      image.height = static_cast<int>(BigEndian32(data, 4));
    } else if (type == "IDAT") {
      idat += data;
    } else if (type == "IEND") {
      ended = true;
    }
    at += 12 + length;
  }
  if (!ended || image.width <= 0 || image.height <= 0) return std::nullopt;
  const std::size_t row = static_cast<std::size_t>(image.width) * 3;
  // Each row starts with a filter byte, so 3 pixels make 10 bytes.
  std::string raw((row + 1) * image.height, '\0');
  uLongf rawSize = raw.size();
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize, reinterpret_cast<const Bytef*>(idat.data()),
                 idat.size()) != Z_OK ||
      rawSize != raw.size()) {
    return std::nullopt;
  }
  for (int y = 0; y < image.height; ++y) {
    if (raw[y * (row + 1)] != 0) return std::nullopt;
    image.pixels.insert(image.pixels.end(), raw.begin() + y * (row + 1) + 1, raw.begin() + (y + 1) * (row + 1));
  }
  return image;
}

}  // namespace flarewisp::server::test
