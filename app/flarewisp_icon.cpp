// flarewisp-icon: writes the program's icon as PNGs in the freedesktop icon-theme layout,
// OUT/hicolor/NxN/apps/flarewisp.png, for the build to install. Needs no display.
#include <png.h>

#include <cstdio>
#include <cstring>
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
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    const std::string path = (folder / "flarewisp.png").string();
    if (!png_image_write_to_file(&image, path.c_str(), 0, icon->Pixels().data(), size * 4, nullptr)) {
      std::fprintf(stderr, "flarewisp-icon: cannot write %s: %s\n", path.c_str(), image.message);
      return 1;
    }
  }
  return 0;
}
