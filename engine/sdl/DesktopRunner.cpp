#include "engine/sdl/DesktopRunner.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include "engine/DeferredAudioOutput.h"
#include "engine/Engine.h"
#include "engine/content/AppIcon.h"
#include "engine/sdl/DeviceProbe.h"
#include "engine/sdl/FrameStats.h"
#include "engine/sdl/SdlAudioOutput.h"
#include "engine/sdl/SdlBackend.h"
#include "platform/Audio.h"
#include "platform/Content.h"
#include "platform/Settings.h"

namespace {
bool ParseInt(const char* s, int lo, int hi, int& out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!s[0] || *end || v < lo || v > hi) return false;
  out = static_cast<int>(v);
  return true;
}

// Taken while the program's statics are set up, before main: the start of "first frame after start".
const auto kProgramStart = std::chrono::steady_clock::now();

/// The window of the running RunDesktop, for the backends of watched runs, and what the frame
/// loop needs to know of the one shown now (frames drawn, screenshots).
struct DesktopWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SdlBackend* watching = nullptr;
  std::uint64_t watchedFrames = 0;
  bool watchedScreenshot = false;
  std::string watchedScreenshotError;
};
DesktopWindow g_window;

/// A watching backend that tells the frame loop what it draws.
class CountedWatchingBackend final : public Backend {
 public:
  explicit CountedWatchingBackend(std::unique_ptr<SdlBackend> inner) : _inner(std::move(inner)) {
    g_window.watching = _inner.get();
  }
  ~CountedWatchingBackend() override {
    if (g_window.watching == _inner.get()) g_window.watching = nullptr;
  }
  void AttachTo(Engine& engine) override { _inner->AttachTo(engine); }
  bool PollEvents() override { return _inner->PollEvents(); }
  bool IsPaused() const override { return _inner->IsPaused(); }
  bool LeaveRequested() const override { return _inner->LeaveRequested(); }
  void SetDrawing(bool drawing) override {
    _inner->SetDrawing(drawing);
    _drawing = drawing;
  }
  void Draw(Engine& engine) override {
    if (!_drawing) return;
    _inner->Draw(engine);
    ++g_window.watchedFrames;
    if (_inner->screenshotWritten()) g_window.watchedScreenshot = true;
    if (!_inner->screenshotError().empty()) g_window.watchedScreenshotError = _inner->screenshotError();
  }

 private:
  std::unique_ptr<SdlBackend> _inner;
  bool _drawing = true;
};

// Releases SDL's subsystems in the reverse order of their start, whatever path returns.
struct SdlSession {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Surface* surface = nullptr;
  bool ttf = false;
  ~SdlSession() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (surface) SDL_FreeSurface(surface);
    if (window) SDL_DestroyWindow(window);
    if (ttf) TTF_Quit();
    SDL_Quit();
  }
};
}  // namespace

std::string DesktopUsage(const char* program) {
  return std::string("usage: ") + program +
         " [--frames N] [--screenshot out.png] [--width W] [--height H] [--no-vsync]\n"
         "       [--settings FILE] [--set key=value]... [--frame-stats]\n";
}

bool ParseDesktopOptions(int argc, char** argv, DesktopOptions& o, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> const char* {
      if (i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return nullptr;
      }
      return argv[++i];
    };
    const char* v = nullptr;
    if (a == "--help" || a == "-h") {
      o.help = true;
    } else if (a == "--no-vsync") {
      o.vsync = false;
    } else if (a == "--frame-stats") {
      o.frameStats = true;
    } else if (a == "--frames") {
      if (!(v = value("--frames"))) return false;
      if (!ParseInt(v, 1, 100000000, o.frames)) return (error = "--frames needs a positive whole number"), false;
    } else if (a == "--width" || a == "--height") {
      if (!(v = value(a.c_str()))) return false;
      if (!ParseInt(v, 16, 16384, a == "--width" ? o.width : o.height))
        return (error = a + " needs a size in pixels (16 to 16384)"), false;
    } else if (a == "--screenshot") {
      if (!(v = value("--screenshot"))) return false;
      o.screenshot = v;
    } else if (a == "--settings") {
      if (!(v = value("--settings"))) return false;
      o.settingsFile = v;
    } else if (a == "--set") {
      if (!(v = value("--set"))) return false;
      o.settings.emplace_back(v);
    } else {
      error = "unknown argument '" + a + "'";
      return false;
    }
  }
  // A screenshot without a frame count is taken after a second's worth of frames.
  if (!o.screenshot.empty() && o.frames == 0) o.frames = 60;
  if (o.frames > 0) o.pauseWhenUnfocused = false;
  return true;
}

int RunDesktop(int argc, char** argv, const std::function<void(Engine&)>& buildScene) {
  DesktopOptions options;
  std::string error;
  const char* program = argc > 0 ? argv[0] : "flarewisp";
  if (!ParseDesktopOptions(argc, argv, options, error)) {
    std::fprintf(stderr, "%s: %s\n%s", program, error.c_str(), DesktopUsage(program).c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(DesktopUsage(program).c_str(), stdout);
    return 0;
  }
  return RunDesktop(options, buildScene);
}

std::unique_ptr<Backend> MakeWatchingBackend(int width, int height) {
  if (!g_window.renderer || width <= 0 || height <= 0) return nullptr;
  return std::make_unique<CountedWatchingBackend>(
      SdlBackend::Watching(g_window.window, g_window.renderer, width, height));
}

int RunDesktop(const DesktopOptions& options, const std::function<void(Engine&)>& buildScene,
               const DesktopHooks& hooks) {
  std::string error;
  if (!Settings::Load(options.settingsFile, options.settings, &error)) {
    std::fprintf(stderr, "flarewisp: %s\n", error.c_str());
    return 2;
  }

  // The generated pictures and sounds are made on worker threads while SDL and the window start;
  // however the run ends, they are finished before it returns (exit must not meet a worker).
  ContentLibrary::PrepareAll();
  struct Prepared {
    ~Prepared() { ContentLibrary::FinishPreparing(); }
  } prepared;
  SDL_SetHint(SDL_HINT_APP_NAME, "Flare Wisp");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  // Touches arrive as finger events; the mouse must not pose as a touch screen, nor the
  // window minimise itself when another one takes focus.
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

  constexpr const char* kNoDisplay =
      "flarewisp: no display available; run it in a desktop session, or with "
      "SDL_VIDEODRIVER=offscreen for a headless run\n";
  // Without a named display SDL's probes only add the display libraries' noise to this line.
  if (!DisplayNamed()) {
    std::fputs(kNoDisplay, stderr);
    return 1;
  }
  SdlSession sdl;
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    std::fprintf(stderr,
                 "flarewisp: no display available (%s); run it in a desktop session, or with "
                 "SDL_VIDEODRIVER=offscreen for a headless run\n",
                 SDL_GetError());
    return 1;
  }
  // SDL falls back to its offscreen driver when there is no display; unless that was asked for,
  // a window nobody can see is a failure to report.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  bool headless = driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0);
  if (headless && !(requested && *requested)) {
    std::fputs(kNoDisplay, stderr);
    return 1;
  }
  // Headless, the window's pixels stay in memory: no GL context just to hold a framebuffer.
  if (headless) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // The audio device opens while the window and renderer start (where there is no sound card,
  // a driver can take a tenth of a second to give up); no device means silence, never a failure.
  // Started after the last hint is set, and destroyed before SDL shuts down.
  // Where there is no sound card nor sound server, one line says so instead of the sound
  // library's own complaints.
  const bool sound = SoundDeviceLikely();
  if (!sound) std::fputs("flarewisp: no sound device found; playing without sound\n", stderr);
  DeferredAudioOutput audio([sound] {
    if (!sound) return std::unique_ptr<AudioOutput>();
    std::unique_ptr<AudioOutput> device = SdlAudioOutput::Open();
    // SDL keeps per-thread data (its error text) for a thread it did not start: freed here.
    SDL_TLSCleanup();
    return device;
  });
  sdl.window = SDL_CreateWindow("Flare Wisp", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                options.height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!sdl.window) {
    std::fprintf(stderr, "flarewisp: no display available: cannot open a window (%s)\n", SDL_GetError());
    return 1;
  }
  SDL_SetWindowMinimumSize(sdl.window, 90, 160);
  {
    // The icon is drawn in code like every picture; 64 pixels is what window managers ask for.
    SpriteRef icon = MakeAppIcon(64);
    if (SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<unsigned char*>(icon->Pixels().data()), 64, 64,
                                                            32, 64 * 4, SDL_PIXELFORMAT_RGBA32)) {
      SDL_SetWindowIcon(sdl.window, s);
      SDL_FreeSurface(s);
    }
  }
  Uint32 flags =
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | (options.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  // Headless there is no GPU to ask for: the software renderer straight away.
  if (!headless) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, flags);
  if (!sdl.renderer) sdl.renderer = SDL_CreateRenderer(sdl.window, -1, SDL_RENDERER_SOFTWARE);
  if (!sdl.renderer) {
    // Some headless video drivers have no window surface: draw into a surface of our own.
    sdl.surface = SDL_CreateRGBSurfaceWithFormat(0, options.width, options.height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (sdl.surface) sdl.renderer = SDL_CreateSoftwareRenderer(sdl.surface);
  }
  if (!sdl.renderer) {
    std::fprintf(stderr, "flarewisp: cannot create a renderer (%s)\n", SDL_GetError());
    return 1;
  }
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(sdl.renderer, &info);
  const bool vsynced = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
  sdl.ttf = TTF_Init() == 0;

  Audio::SetOutput(&audio);

  int exitCode = 0;
  g_window = DesktopWindow{};
  g_window.window = sdl.window;
  g_window.renderer = sdl.renderer;
  struct WindowGone {
    ~WindowGone() { g_window = DesktopWindow{}; }
  } windowGone;
  {
    auto backend = std::make_unique<SdlBackend>(sdl.window, sdl.renderer, options.pauseWhenUnfocused);
    SdlBackend& desktop = *backend;
    EngineConfig config;
    config.screenWidth = desktop.gameWidth();
    config.screenHeight = desktop.gameHeight();
    Engine engine(config, std::make_unique<SteadyClock>(), std::move(backend));
    desktop.UpdateSize();
    if (buildScene) buildScene(engine);

    const auto frameBudget = std::chrono::microseconds(16667);
    bool wroteScreenshot = false;
    // A frame's interval is known when the next one starts: the last measured frame waits here.
    FrameStats stats;
    bool measured = false;
    std::chrono::steady_clock::time_point measuredStart;
    double measuredWorkMs = 0;
    auto ms = [](std::chrono::steady_clock::duration d) {
      return std::chrono::duration<double, std::milli>(d).count();
    };
    // Frames drawn by the program's engine and by the watched runs shown in its place.
    auto drawn = [&desktop] { return desktop.framesDrawn() + g_window.watchedFrames; };
    for (;;) {
      auto start = std::chrono::steady_clock::now();
      if (measured) stats.Add(ms(start - measuredStart), measuredWorkMs);
      measured = false;
      bool last = options.frames > 0 && drawn() + 1 >= static_cast<std::uint64_t>(options.frames);
      if (last && !options.screenshot.empty()) {
        desktop.RequestScreenshot(options.screenshot);
        if (g_window.watching) g_window.watching->RequestScreenshot(options.screenshot);
      }
      std::uint64_t drawnBefore = drawn();
      audio.Poll();
      if (hooks.guestFrame && hooks.guestFrame(engine)) {
        if (last && drawn() > drawnBefore) {
          wroteScreenshot = options.screenshot.empty() || g_window.watchedScreenshot;
          break;
        }
        // A watched run waiting for its next frame's time: no busy wait.
        if (drawn() == drawnBefore) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        continue;
      }
      if (!engine.RunFrame()) break;
      if (desktop.framesDrawn() >= 1 && drawnBefore == 0) {
        if (options.frameStats) stats.SetFirstFrameMs(ms(std::chrono::steady_clock::now() - kProgramStart));
        // The music is made once the window shows the game, not while it starts.
        ContentLibrary::StartBackgroundMaking();
      }
      if (options.frameStats && !desktop.IsPaused()) {
        measured = true;
        measuredStart = start;
        measuredWorkMs = ms(std::chrono::steady_clock::now() - start);
      }
      if (last && drawn() > drawnBefore) {
        wroteScreenshot = options.screenshot.empty() || desktop.screenshotWritten();
        break;
      }
      if (desktop.IsPaused()) {
        // In the background: sleep until something happens rather than spin.
        SDL_WaitEventTimeout(nullptr, 100);
      } else if (!vsynced && options.frames == 0) {
        auto spent = std::chrono::steady_clock::now() - start;
        if (spent < frameBudget) std::this_thread::sleep_for(frameBudget - spent);
      }
    }
    if (hooks.afterFrames) hooks.afterFrames();
    if (measured) stats.Add(ms(std::chrono::steady_clock::now() - measuredStart), measuredWorkMs);
    if (options.frameStats) std::fputs(stats.Report().c_str(), stdout);
    if (!options.screenshot.empty() && !wroteScreenshot) {
      const std::string why =
          desktop.screenshotError().empty() ? g_window.watchedScreenshotError : desktop.screenshotError();
      std::fprintf(stderr, "flarewisp: screenshot %s was not written%s%s\n", options.screenshot.c_str(),
                   why.empty() ? "" : ": ", why.c_str());
      exitCode = 1;
    }
  }
  Audio::SetOutput(nullptr);
  audio.Close();
  return exitCode;
}
