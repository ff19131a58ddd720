// flarewisp-icon: writes the program's icon as PNGs in the freedesktop icon-theme layout,
// OUT/hicolor/NxN/apps/flarewisp.png, for the build to install. Needs no display.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/content/AppIcon.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argc > 0 ? argv[0] : "flarewisp-icon");
    return 2;
  }
  for (int size : {16, 24, 32, 48, 64, 128, 256, 512}) {
    const std::string name = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path folder = std::filesystem::path(argv[1]) / "hicolor" / name / "apps";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    SpriteRef icon = MakeAppIcon(size);
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(icon->pixels.data()), size,
                                                              size, 32, size * 4, SDL_PIXELFORMAT_RGBA32);
    const std::string path = (folder / "flarewisp.png").string();
    const bool ok = surface && IMG_SavePNG(surface, path.c_str()) == 0;
    if (surface) SDL_FreeSurface(surface);
    if (!ok) {
      std::fprintf(stderr, "flarewisp-icon: cannot write %s: %s\n", path.c_str(), SDL_GetError());
      return 1;
    }
  }
  return 0;
}
