// flarewisp: the desktop game.
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "core/Version.h"
#include "engine/Engine.h"
#include "engine/picture/PngJpegPictures.h"
#include "engine/sdl/DesktopRunner.h"
#include "engine/sdl/SdlHostSystem.h"
#include "engine/services/NetworkBackend.h"
#include "online/BestRun.h"
#include "platform/AppServices.h"
#include "platform/Preferences.h"
#include "scene/GameScene.h"
#include "scene/InterfaceScene.h"
#include "scene/RunWatch.h"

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
  std::string watchFile;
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
    if (i > 0 && std::strcmp(argv[i], "--watch") == 0) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s: --watch needs a run record file\n", argv[0]);
        return 2;
      }
      watchFile = argv[++i];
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
  DesktopOptions desktop;
  std::string error;
  if (!ParseDesktopOptions(static_cast<int>(rest.size()), rest.data(), desktop, error)) {
    std::fprintf(stderr, "%s: %s\n%s", argv[0], error.c_str(), DesktopUsage(argv[0]).c_str());
    return 2;
  }
  if (desktop.help) {
    std::fputs(DesktopUsage(argv[0]).c_str(), stdout);
  }
  // Runs from the board (and --watch's) play in the window in place of the game; timed runs
  // (--frames) play them as fast as they draw.
  const bool timed = desktop.frames > 0;
  RunWatching::Enable(&MakeWatchingBackend, !timed, !watchFile.empty());
  DesktopHooks hooks;
  hooks.guestFrame = [](Engine& program) { return RunWatching::Frame(program); };
  // A watch still under way when the frames end (--frames) goes before the window does.
  hooks.afterFrames = [] { RunWatching::Stop(); };
  int code = 0;
  if (desktop.help) {
  } else if (!watchFile.empty()) {
    // Only the record is shown: the game's own engine has an empty scene and ends with the watch.
    std::ifstream in(watchFile, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "%s: --watch: cannot read %s\n", argv[0], watchFile.c_str());
      return 1;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    RunWatching::Request(bytes.str());
    code = RunDesktop(desktop, nullptr, hooks);
    if (!RunWatching::LastError().empty()) {
      std::fprintf(stderr, "%s: --watch: %s\n", argv[0], RunWatching::LastError().c_str());
      return 1;
    }
    if (RunWatching::LastScore() >= 0) std::printf("watched run reached %d points\n", RunWatching::LastScore());
  } else {
    code = RunDesktop(
        desktop,
        [&scene](Engine& engine) {
          // A screen opened only for looking at it plays no run to keep. A run's record starts
          // from the stored best and coins: the store opens first.
          if (scene.openPreferences && !Preferences::IsOpen()) Preferences::Open(AppServices::DataFolder());
          if (scene.showPanel.empty()) BestRun::Begin(engine);
          BuildGameScene(engine, scene);
          BestRun::AfterScene(scene);
        },
        hooks);
  }
  for (char* a : rest)
    if (std::strcmp(a, "--help") == 0 || std::strcmp(a, "-h") == 0)
      std::fputs(
          "       [--show-panel main|hud|play|prompt|spawn|ad|settings|customization|leaderboards] [--version]\n"
          "       [--watch RUN.fwrr]   plays a run record read-only (a tap or Esc leaves)\n"
          "Keys: Esc closes the open page or asks before quitting (Enter answers), M switches the "
          "music, F11 toggles full screen.\n",
          stdout);
  return code;
}
