#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/sdl/DeviceProbe.h"

namespace fs = std::filesystem;

namespace {

/// A made-up machine: environment variables and the files below a temporary root.
struct Machine {
  std::map<std::string, std::string> vars;
  fs::path root;

  explicit Machine(const std::string& name) {
    root = fs::temp_directory_path() / ("flarewisp-probe-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
  }
  ~Machine() { fs::remove_all(root); }

  void File(const std::string& relative, const std::string& text = "") {
    fs::create_directories((root / relative).parent_path());
    std::ofstream(root / relative) << text;
  }

  DeviceSurroundings Surroundings() const {
    return {[this](const char* name) -> const char* {
              auto it = vars.find(name);
              return it == vars.end() ? nullptr : it->second.c_str();
            },
            root.string()};
  }
};

}  // namespace

TEST(DeviceProbeTest, AWindowIsTriedOnlyWhereADisplayOrADriverIsNamed) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> vars;
    bool display;
  } cases[] = {
      {"nothing", {}, false},
      {"empty-display", {{"DISPLAY", ""}}, false},
      {"x11", {{"DISPLAY", ":99"}}, true},
      {"wayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, true},
      {"offscreen", {{"SDL_VIDEODRIVER", "offscreen"}}, true},
  };
  for (const Case& c : cases) {
    Machine m(c.name);
    m.vars = c.vars;
    EXPECT_EQ(DisplayNamed(m.Surroundings()), c.display) << c.name;
  }
}

TEST(DeviceProbeTest, SoundIsOpenedWhereACardOrASoundServerIsThere) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> vars;
    std::map<std::string, std::string> files;  // relative to the root
    bool sound;
  } cases[] = {
      {"bare-container", {}, {}, false},
      {"no-soundcards", {}, {{"proc/asound/cards", "--- no soundcards ---\n"}}, false},
      {"kernel-card", {}, {{"proc/asound/cards", " 0 [PCH            ]: HDA-Intel - HDA Intel PCH\n"}}, true},
      {"pcm-device", {}, {{"dev/snd/pcmC0D0p", ""}}, true},
      {"only-control-device", {}, {{"dev/snd/controlC0", ""}}, false},
      {"driver-asked-for", {{"SDL_AUDIODRIVER", "dummy"}}, {}, true},
      {"pulse-server-named", {{"PULSE_SERVER", "tcp:host"}}, {}, true},
      {"pulse-socket", {{"XDG_RUNTIME_DIR", "@run"}}, {{"run/pulse/native", ""}}, true},
      {"pipewire-socket", {{"XDG_RUNTIME_DIR", "@run"}}, {{"run/pipewire-0", ""}}, true},
      {"runtime-dir-without-server", {{"XDG_RUNTIME_DIR", "@run"}}, {{"run/bus", ""}}, false},
  };
  for (const Case& c : cases) {
    Machine m(c.name);
    for (const auto& [relative, text] : c.files) m.File(relative, text);
    for (const auto& [k, v] : c.vars) m.vars[k] = v == "@run" ? (m.root / "run").string() : v;
    EXPECT_EQ(SoundDeviceLikely(m.Surroundings()), c.sound) << c.name;
  }
}
