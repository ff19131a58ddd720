// flarewisp: the desktop game.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/Version.h"
#include "engine/picture/PngJpegPictures.h"
#include "engine/sdl/DesktopRunner.h"
#include "engine/sdl/SdlHostSystem.h"
#include "engine/services/NetworkBackend.h"
#include "platform/AppServices.h"
#include "platform/Preferences.h"
#include "scene/GameScene.h"
#include "scene/InterfaceScene.h"

namespace {
/// An empty folder of its own for one run, removed at its end.
struct PreviewFolder {
  std::string path;
  PreviewFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "flarewisp-preview-XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~PreviewFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
};
}  // namespace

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
  // A screen opened for looking at it shows the player's own state and changes none of it: the
  // stored preferences are read into memory, and the data folder is a throw-away one, so no
  // saved session is found (nothing is uploaded) and nothing is written where the game keeps
  // its data.
  std::optional<PreviewFolder> preview;
  if (!scene.showPanel.empty()) {
    Preferences::OpenReadOnly(AppServices::DataFolder());
    preview.emplace();
    if (preview->path.empty()) {
      std::fprintf(stderr, "%s: --show-panel: cannot make a temporary folder\n", argv[0]);
      return 1;
    }
    AppServices::SetDataFolder(preview->path);
    scene.openPreferences = false;
  }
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
