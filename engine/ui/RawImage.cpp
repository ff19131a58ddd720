#include "platform/ui/RawImage.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>
#include <memory>
#include <mutex>

namespace {
void InitImageLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG); });
}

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

SpriteRef DecodePicture(const void* data, std::size_t size, int maxSide) {
  if (!data || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return nullptr;
  if (maxSide > 0) {
    int w = 0, h = 0;
    if (!ReadPictureSize(data, size, w, h) || w > maxSide || h > maxSide) return nullptr;
  }
  InitImageLibrary();
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) return nullptr;
  // Only PNG and JPEG: the library's fallback guesses (TGA) would accept arbitrary bytes.
  SDL_Surface* decoded = nullptr;
  if (IMG_isPNG(rw))
    decoded = IMG_LoadPNG_RW(rw);
  else if (IMG_isJPG(rw))
    decoded = IMG_LoadJPG_RW(rw);
  SDL_RWclose(rw);
  if (!decoded) return nullptr;
  if (maxSide > 0 && (decoded->w > maxSide || decoded->h > maxSide)) {
    SDL_FreeSurface(decoded);
    return nullptr;
  }
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(decoded);
  if (!rgba) return nullptr;
  auto sprite = std::make_shared<Sprite>();
  sprite->name = "picture";
  sprite->pixelWidth = rgba->w;
  sprite->pixelHeight = rgba->h;
  sprite->size = {rgba->w / 100.0f, rgba->h / 100.0f};
  sprite->pixels.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
  SDL_LockSurface(rgba);
  const auto* src = static_cast<const unsigned char*>(rgba->pixels);
  const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
  for (int y = 0; y < rgba->h; ++y) std::memcpy(sprite->pixels.data() + y * row, src + y * rgba->pitch, row);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  if (sprite->pixelWidth <= 0 || sprite->pixelHeight <= 0) return nullptr;
  return sprite;
}

bool RawImage::SetPictureFromEncodedBytes(const void* data, std::size_t size) {
  SpriteRef picture = DecodePicture(data, size);
  if (!picture) return false;
  texture = std::move(picture);
  return true;
}
