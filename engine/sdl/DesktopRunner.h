#pragma once
// The desktop program around a scene: window, renderer, audio, fonts, the frame loop.
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Backend;
class Engine;

struct DesktopOptions {
  /// Window size in window coordinates (a 9:16 portrait by default).
  int width = 540;
  int height = 960;
  bool vsync = true;
  /// Run this many frames, then quit (0 = until the window closes).
  int frames = 0;
  /// After the last of `frames` (60 when not given), write what the window shows as a PNG.
  std::string screenshot;
  /// A settings file and `key=value` overrides for the build settings.
  std::string settingsFile;
  std::vector<std::string> settings;
  /// Losing focus stands the game still; off for timed runs (--frames), which must not hang.
  bool pauseWhenUnfocused = true;
  /// At exit, print the window's frame times (median, p99, max, frames over 17.5 ms).
  bool frameStats = false;
  bool help = false;
};

/// Reads --frames N, --screenshot PATH, --width W, --height H, --no-vsync, --settings FILE,
/// --set key=value, --frame-stats, --help. Returns false with a message on a bad argument.
bool ParseDesktopOptions(int argc, char** argv, DesktopOptions& out, std::string& error);
std::string DesktopUsage(const char* program);

/// Opens the window and runs `buildScene`'s scene until the window closes (or for --frames).
/// Returns the process exit code: 0, 1 when something failed (no display, screenshot not written),
/// 2 for bad arguments.
/// What a program may run around its engine's frames.
struct DesktopHooks {
  /// Before each frame: runs a frame of another engine shown in the window instead of the
  /// program's own (a watched run, on a backend from MakeWatchingBackend) and returns true; false
  /// lets the program's engine (the argument) run its frame. --frames and --screenshot count its
  /// frames too.
  std::function<bool(Engine& program)> guestFrame;
  /// Once the frames have ended, while the window and the program's engine are still there:
  /// ends what guestFrame was showing.
  std::function<void()> afterFrames;
};

int RunDesktop(int argc, char** argv, const std::function<void(Engine&)>& buildScene);
int RunDesktop(const DesktopOptions& options, const std::function<void(Engine&)>& buildScene,
               const DesktopHooks& hooks = {});

/// While RunDesktop runs: a backend on its window that only shows a recorded run, on a game
/// screen of `width` × `height` pixels (SdlBackend::Watching). Null outside RunDesktop.
std::unique_ptr<Backend> MakeWatchingBackend(int width, int height);
