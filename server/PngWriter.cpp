/*
 * Builds a PNG in memory from raw RGB rows. The pixels are checked against the size, copied with a
 * filter byte before each row, and deflated as one block; then the signature and the IHDR, IDAT
 * and IEND chunks are appended in the order the format requires.
 */
#include "server/PngWriter.h"

#include <zlib.h>

#include <stdexcept>

namespace flarewisp::server {

namespace {

void PutBigEndian32(std::string& out, std::uint32_t value) {
  out.push_back(static_cast<char>(value >> 24));
  out.push_back(static_cast<char>(value >> 16));
  out.push_back(static_cast<char>(value >> 8));
  out.push_back(static_cast<char>(value));
}

// The length counts the data alone, while the CRC covers type and data but not the length.
void PutChunk(std::string& out, const char type[4], const std::string& data) {
  PutBigEndian32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.append(type, 4);
  out += data;
  // Taken after both appends, since growing the string may move its buffer.
  const auto* crcStart = reinterpret_cast<const Bytef*>(out.data() + typeAt);
  PutBigEndian32(out, static_cast<std::uint32_t>(crc32(0, crcStart, static_cast<uInt>(4 + data.size()))));
}

}  // namespace

std::string EncodePng(const RgbImage& image) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    throw std::invalid_argument("EncodePng: pixel buffer does not match the size");
  }
  // Each row starts with filter type 0 (none).
  const std::size_t rowBytes = static_cast<std::size_t>(image.width) * 3;
  std::string raw;
  raw.reserve((rowBytes + 1) * image.height);
  for (int y = 0; y < image.height; ++y) {
    raw.push_back('\0');
    raw.append(reinterpret_cast<const char*>(image.pixels.data()) + y * rowBytes, rowBytes);
  }
  // compressBound gives the worst case, so the output always fits; compress2 then overwrites
  // compressedSize with the real length, and the buffer is cut to it.
  uLongf compressedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string compressed(compressedSize, '\0');
  if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &compressedSize,
                reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK) {
    throw std::runtime_error("EncodePng: zlib failed");
  }
  compressed.resize(compressedSize);

  std::string header;
  PutBigEndian32(header, static_cast<std::uint32_t>(image.width));
  PutBigEndian32(header, static_cast<std::uint32_t>(image.height));
  // The explicit length keeps the zero bytes, at which a plain C string would end.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // depth 8, RGB, deflate, filter 0, no interlace

  std::string png("\x89PNG\r\n\x1a\n", 8);
  PutChunk(png, "IHDR", header);
  PutChunk(png, "IDAT", compressed);
  PutChunk(png, "IEND", "");
  return png;
}

}  // namespace flarewisp::server
