#include "engine/sdl/DeviceProbe.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {
bool Set(const DeviceSurroundings& at, const char* name) {
  const char* v = at.env(name);
  return v && *v;
}

bool Exists(const fs::path& p) {
  std::error_code ec;
  return fs::exists(p, ec);
}

fs::path Under(const DeviceSurroundings& at, const std::string& absolute) {
  return fs::path(at.root) / fs::path(absolute).relative_path();
}

/// A card the kernel's ALSA drivers list ("--- no soundcards ---" when there is none).
bool KernelHasSoundCard(const DeviceSurroundings& at) {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(Under(at, "/dev/snd"), ec)) {
    if (entry.path().filename().string().rfind("pcm", 0) == 0) return true;
  }
  std::ifstream cards(Under(at, "/proc/asound/cards"));
  std::string line;
  while (std::getline(cards, line)) {
    const auto first = line.find_first_not_of(' ');
    if (first != std::string::npos && line[first] >= '0' && line[first] <= '9') return true;
  }
  return false;
}
}  // namespace

DeviceSurroundings DeviceSurroundings::Here() {
  return {[](const char* name) { return std::getenv(name); }, "/"};
}

bool DisplayNamed(const DeviceSurroundings& at) {
  return Set(at, "SDL_VIDEODRIVER") || Set(at, "DISPLAY") || Set(at, "WAYLAND_DISPLAY");
}

bool SoundDeviceLikely(const DeviceSurroundings& at) {
  if (Set(at, "SDL_AUDIODRIVER") || Set(at, "PULSE_SERVER") || Set(at, "PIPEWIRE_REMOTE")) return true;
  if (const char* runtime = at.env("XDG_RUNTIME_DIR"); runtime && *runtime) {
    const fs::path dir(runtime);
    if (Exists(dir / "pulse" / "native") || Exists(dir / "pipewire-0")) return true;
  }
  return KernelHasSoundCard(at);
}
