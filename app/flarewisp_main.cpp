// flarewisp: the desktop game.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/Version.h"
#include "engine/picture/PngJpegPictures.h"
#include "engine/sdl/DesktopRunner.h"
#include "engine/sdl/SdlHostSystem.h"
#include "engine/services/NetworkBackend.h"
#include "scene/GameScene.h"
#include "scene/InterfaceScene.h"

int main(int argc, char** argv) {
  // --show-panel NAME opens one screen of the interface at start (for looking at each screen);
  // every other argument is the desktop runner's.
  SceneOptions scene;
  std::vector<char*> rest;
  for (int i = 0; i < argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], "--version") == 0) {
      std::printf("flarewisp %s\n", FLAREWISP_VERSION);
      return 0;
    }
    if (i > 0 && std::strcmp(argv[i], "--show-panel") == 0) {
      if (i + 1 >= argc || !IsInterfacePanelName(argv[i + 1])) {
        std::fprintf(stderr,
                     "%s: --show-panel needs one of main, hud, play, prompt, spawn, ad, settings, customization, "
                     "leaderboards\n",
                     argv[0]);
        return 2;
      }
      scene.showPanel = argv[++i];
      continue;
    }
    rest.push_back(argv[i]);
  }
  // The desktop's backends: SDL for the system, libpng and libjpeg for pictures, curl for the
  // network (a module loaded on the first request).
  SdlHostSystem::Use();
  UsePngJpegPictures();
  NetworkBackend::SetFactory([] { return NetworkBackend::FromModule("network"); });
  const int code = RunDesktop(static_cast<int>(rest.size()), rest.data(),
                              [&scene](Engine& engine) { BuildGameScene(engine, scene); });
  for (char* a : rest)
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)
      std::fputs(
          "       [--show-panel main|hud|play|prompt|spawn|ad|settings|customization|leaderboards] [--version]\n"
          "Keys: Esc closes the open page or asks before quitting (Enter answers), M switches the "
          "music, F11 toggles full screen.\n",
          stdout);
  return code;
}
