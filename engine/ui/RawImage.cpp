#include "platform/ui/RawImage.h"

#include <atomic>
#include <climits>
#include <cstring>
#include <memory>

#include "engine/ui/PictureCodec.h"

namespace {
// Set once by the program before its engines start; read from any thread.
std::atomic<decltype(PictureCodec::decode)> g_decode{nullptr};
std::atomic<decltype(PictureCodec::writePng)> g_writePng{nullptr};

unsigned Big16(const unsigned char* p) { return (unsigned{p[0]} << 8) | p[1]; }
unsigned long Big32(const unsigned char* p) {
  return (static_cast<unsigned long>(p[0]) << 24) | (static_cast<unsigned long>(p[1]) << 16) |
         (static_cast<unsigned long>(p[2]) << 8) | p[3];
}

bool ReadPngSize(const unsigned char* p, std::size_t size, unsigned long& w, unsigned long& h) {
  static constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The first chunk is always IHDR: length, "IHDR", width, height.
  if (size < 24 || std::memcmp(p, kSignature, 8) != 0 || std::memcmp(p + 12, "IHDR", 4) != 0) return false;
  w = Big32(p + 16);
  h = Big32(p + 20);
  return true;
}

bool ReadJpegSize(const unsigned char* p, std::size_t size, unsigned long& w, unsigned long& h) {
  if (size < 4 || p[0] != 0xFF || p[1] != 0xD8) return false;
  std::size_t i = 2;
  while (i + 4 <= size) {
    if (p[i] != 0xFF) return false;
    const unsigned char marker = p[i + 1];
    if (marker == 0xFF) {  // fill byte
      ++i;
      continue;
    }
    if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no length
      i += 2;
      continue;
    }
    if (marker == 0xD9 || marker == 0xDA) return false;  // image data before any frame header
    const unsigned length = Big16(p + i + 2);
    if (length < 2) return false;
    // Start of frame: every SOFn except the DHT, JPG and DAC markers that share the range.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (frame) {
      if (i + 9 > size || length < 7) return false;
      h = Big16(p + i + 5);
      w = Big16(p + i + 7);
      return true;
    }
    i += 2 + length;
  }
  return false;
}
}  // namespace

bool ReadPictureSize(const void* data, std::size_t size, int& width, int& height) {
  if (!data) return false;
  const auto* p = static_cast<const unsigned char*>(data);
  unsigned long w = 0, h = 0;
  if (!ReadPngSize(p, size, w, h) && !ReadJpegSize(p, size, w, h)) return false;
  if (w == 0 || h == 0 || w > static_cast<unsigned long>(INT_MAX) || h > static_cast<unsigned long>(INT_MAX))
    return false;
  width = static_cast<int>(w);
  height = static_cast<int>(h);
  return true;
}

void SetPictureCodec(const PictureCodec& codec) {
  g_decode.store(codec.decode);
  g_writePng.store(codec.writePng);
}

bool WritePictureFile(const std::string& path, const unsigned char* rgba, int width, int height, int stride,
                      std::string* error) {
  const auto write = g_writePng.load();
  if (write) return write(path, rgba, width, height, stride, error);
  if (error) *error = "no picture writer in this program";
  return false;
}

SpriteRef DecodePicture(const void* data, std::size_t size, int maxSide) {
  if (!data || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return nullptr;
  if (maxSide > 0) {
    int w = 0, h = 0;
    if (!ReadPictureSize(data, size, w, h) || w > maxSide || h > maxSide) return nullptr;
  }
  const auto decode = g_decode.load();
  DecodedPicture decoded;
  if (!decode || !decode(data, size, decoded)) return nullptr;
  if (decoded.width <= 0 || decoded.height <= 0 ||
      decoded.rgba.size() != static_cast<std::size_t>(decoded.width) * decoded.height * 4)
    return nullptr;
  if (maxSide > 0 && (decoded.width > maxSide || decoded.height > maxSide)) return nullptr;
  auto sprite = std::make_shared<Sprite>();
  sprite->name = "picture";
  sprite->pixelWidth = decoded.width;
  sprite->pixelHeight = decoded.height;
  sprite->size = {decoded.width / 100.0f, decoded.height / 100.0f};
  sprite->pixels = std::move(decoded.rgba);
  return sprite;
}

bool RawImage::SetPictureFromEncodedBytes(const void* data, std::size_t size) {
  SpriteRef picture = DecodePicture(data, size);
  if (!picture) return false;
  texture = std::move(picture);
  return true;
}
