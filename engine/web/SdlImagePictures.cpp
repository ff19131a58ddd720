#include "engine/web/SdlImagePictures.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>

#include "engine/ui/PictureCodec.h"

namespace {
bool Decode(const void* data, std::size_t size, DecodedPicture& out) {
  if (!data || size == 0 || size > static_cast<std::size_t>(INT_MAX)) return false;
  SDL_RWops* rw = SDL_RWFromConstMem(data, static_cast<int>(size));
  if (!rw) return false;
  // Only PNG and JPEG: the library's fallback guesses (TGA) would accept arbitrary bytes.
  SDL_Surface* decoded = nullptr;
  if (IMG_isPNG(rw))
    decoded = IMG_LoadPNG_RW(rw);
  else if (IMG_isJPG(rw))
    decoded = IMG_LoadJPG_RW(rw);
  SDL_RWclose(rw);
  if (!decoded) return false;
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(decoded);
  if (!rgba) return false;
  out.width = rgba->w;
  out.height = rgba->h;
  out.rgba.resize(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
  SDL_LockSurface(rgba);
  const auto* src = static_cast<const unsigned char*>(rgba->pixels);
  const std::size_t row = static_cast<std::size_t>(rgba->w) * 4;
  for (int y = 0; y < rgba->h; ++y) std::memcpy(out.rgba.data() + y * row, src + y * rgba->pitch, row);
  SDL_UnlockSurface(rgba);
  SDL_FreeSurface(rgba);
  return true;
}
}  // namespace

void UseSdlImagePictures() {
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  PictureCodec codec;
  codec.decode = &Decode;
  SetPictureCodec(codec);
}
