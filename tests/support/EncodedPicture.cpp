#include "support/EncodedPicture.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

std::string EncodePicture(int w, int h, const std::vector<unsigned char>& rgba, PictureFormat format) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!s) return {};
  for (int y = 0; y < h; ++y)
    std::memcpy(static_cast<unsigned char*>(s->pixels) + y * s->pitch,
                rgba.data() + static_cast<std::size_t>(y) * w * 4, static_cast<std::size_t>(w) * 4);
  // Room for a picture that does not compress at all, and the format's own overhead.
  std::vector<unsigned char> buffer(std::max<std::size_t>(1 << 16, static_cast<std::size_t>(w) * h * 4 + 65536));
  SDL_RWops* rw = SDL_RWFromMem(buffer.data(), static_cast<int>(buffer.size()));
  const int rc = format == PictureFormat::Png ? IMG_SavePNG_RW(s, rw, 0) : IMG_SaveJPG_RW(s, rw, 0, 95);
  const auto size = SDL_RWtell(rw);
  SDL_RWclose(rw);
  SDL_FreeSurface(s);
  if (rc != 0 || size <= 0) return {};
  return std::string(reinterpret_cast<char*>(buffer.data()), static_cast<std::size_t>(size));
}

std::vector<unsigned char> BlankPixels(int w, int h) {
  return std::vector<unsigned char>(static_cast<std::size_t>(w) * h * 4);
}

std::vector<unsigned char> NoisePixels(int w, int h) {
  std::vector<unsigned char> px = BlankPixels(w, h);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<unsigned char>((i * 2654435761u) >> 24);
  return px;
}
