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
}  // namespace

SpriteRef DecodePicture(const void* data, std::size_t size) {
  if (!data || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return nullptr;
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
