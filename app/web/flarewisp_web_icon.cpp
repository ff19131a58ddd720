// flarewisp-web-icon: the program's icon for the web app's manifest, as raw RGBA rows
// (straight alpha, top row first), run under node by tools/web-pack.py, which wraps it in PNG.
//   node flarewisp-web-icon.js SIZE OUT.rgba
#include <cstdio>
#include <cstdlib>

#include "engine/content/AppIcon.h"

int main(int argc, char** argv) {
  const int size = argc == 3 ? std::atoi(argv[1]) : 0;
  if (size < 16 || size > 4096) {
    std::fprintf(stderr, "usage: flarewisp-web-icon SIZE OUT.rgba\n");
    return 2;
  }
  SpriteRef icon = MakeAppIcon(size);
  std::FILE* out = std::fopen(argv[2], "wb");
  if (!out) {
    std::fprintf(stderr, "flarewisp-web-icon: cannot write %s\n", argv[2]);
    return 1;
  }
  const bool ok = std::fwrite(icon->Pixels().data(), 1, icon->Pixels().size(), out) == icon->Pixels().size();
  return std::fclose(out) == 0 && ok ? 0 : 1;
}
