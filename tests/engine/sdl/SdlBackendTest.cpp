// The desktop backend and runner: focus pauses the loop, quitting ends it, options parse, and a
// whole headless run writes its screenshot.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/Engine.h"
#include "engine/InputQueue.h"
#include "engine/sdl/DesktopRunner.h"
#include "engine/sdl/SampleScene.h"
#include "engine/sdl/SdlBackend.h"
#include "engine/sdl/SdlTestSupport.h"
#include "platform/FrameScheduler.h"
#include "platform/Input.h"
#include "platform/InterfaceToolkit.h"
#include "platform/PostProcessing.h"
#include "platform/Screen.h"
#include "platform/ui/KeyShortcut.h"

namespace {
// This only queues the event. Nothing changes until the backend next polls, usually in the next
// Frame.
void PushWindowEvent(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  SDL_PushEvent(&e);
}

/// The left mouse button pressed or released at (x, y) in window coordinates.
void PushMouseButton(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  SDL_PushEvent(&e);
}

// The engine owns both the clock and the backend, while the fixture keeps plain pointers to them,
// so a test can move time by hand and ask the backend what it did.
class SdlBackendTest : public ::testing::Test {
 protected:
  // Called by each test instead of SetUp, because the tests differ in whether losing focus pauses.
  void Start(bool pauseWhenUnfocused = true) {
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    auto clock = std::make_unique<ManualClock>();
    // Noted before the move into the engine, which leaves `clock` null. The pointer is good as
    // long as this engine lives.
    manual = clock.get();
    auto b = std::make_unique<SdlBackend>(sdl.window(), sdl.renderer(), pauseWhenUnfocused);
    backend = b.get();
    engine = std::make_unique<Engine>(EngineConfig{}, std::move(clock), std::move(b));
    // The engine starts with the default config, so the window's real size has to be passed on
    // before the first frame.
    backend->UpdateSize();
  }
  bool Frame(double dt) {
    // Time moves only here, so a frame sees exactly `dt` seconds however slow the machine is. The
    // result is false once the game should quit.
    manual->Advance(dt);
    return engine->RunFrame();
  }
  // Wider than 9:16 on purpose of the layout check: at a height of 100 the game gets 100 * 9 / 16
  // = 56.25, cut to 56 pixels, which leaves 4 to share between the two bars.
  OffscreenSdl sdl{60, 100};
  ManualClock* manual = nullptr;
  SdlBackend* backend = nullptr;
  std::unique_ptr<Engine> engine;
};

TEST_F(SdlBackendTest, ScreenIsTheNineBySixteenAreaOfTheWindow) {
  Start();
  EXPECT_EQ(Screen::width(), 56);
  EXPECT_EQ(Screen::height(), 100);
  EXPECT_EQ(backend->gameArea().x, 2) << "centred, bars of 2 px";
}

TEST_F(SdlBackendTest, LosingFocusStandsTheGameStill) {
  Start();
  ASSERT_TRUE(Frame(0.1));
  double t0 = Time::time();
  std::uint64_t drawn = backend->framesDrawn();

  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  ASSERT_TRUE(Frame(1.0));
  EXPECT_TRUE(backend->IsPaused());
  // A second frame while paused, so that 6 seconds in all have gone by on the clock without
  // reaching the game.
  ASSERT_TRUE(Frame(5.0));
  EXPECT_DOUBLE_EQ(Time::time(), t0) << "no time passes in the background";
  EXPECT_EQ(backend->framesDrawn(), drawn) << "nothing is drawn";

  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  // Only these 0.05 seconds may be added to the game's time, not the 6 spent away.
  ASSERT_TRUE(Frame(0.05));
  EXPECT_FALSE(backend->IsPaused());
  EXPECT_NEAR(Time::time(), t0 + 0.05, 1e-6) << "the time away is not caught up";
  EXPECT_EQ(backend->framesDrawn(), drawn + 1);

  // Minimizing and restoring pause and resume just as the focus events do.
  PushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  Frame(0.1);
  EXPECT_TRUE(backend->IsPaused());
  PushWindowEvent(SDL_WINDOWEVENT_RESTORED);
  Frame(0.1);
  EXPECT_FALSE(backend->IsPaused());
}

TEST_F(SdlBackendTest, FocusLossCancelsHeldTouches) {
  Start();
  PushMouseButton(SDL_MOUSEBUTTONDOWN, 10, 10);
  Frame(0.02);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Began);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Frame(0.02);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
  // The cancelled touch is reported in the first frame after the focus returns, so the game hears
  // that the finger is gone instead of seeing it vanish.
  Frame(0.02);
  ASSERT_EQ(Input::touchCount(), 1);
  EXPECT_EQ(Input::GetTouch(0).phase, TouchPhase::Canceled);
}

TEST_F(SdlBackendTest, TimedRunsIgnoreFocus) {
  Start(false);
  PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  Frame(0.1);
  EXPECT_FALSE(backend->IsPaused());
  EXPECT_NEAR(Time::time(), 0.1, 1e-6);
}

TEST_F(SdlBackendTest, ClosingTheWindowQuits) {
  for (Uint32 type : {static_cast<Uint32>(SDL_QUIT), static_cast<Uint32>(SDL_WINDOWEVENT)}) {
    // The engine of the first pass is destroyed before Start builds the next one, so the two never
    // exist side by side. On the first pass there is nothing to destroy.
    engine.reset();
    Start();
    ASSERT_TRUE(Frame(0.02));
    if (type == SDL_QUIT) {
      SDL_Event e{};
      e.type = SDL_QUIT;
      SDL_PushEvent(&e);
    } else {
      PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    }
    EXPECT_FALSE(Frame(0.02));
    EXPECT_TRUE(engine->quitRequested());
  }
}

TEST_F(SdlBackendTest, ScreenshotOfTheNextFrame) {
  Start();
  TempDir dir;
  auto path = dir.path() / "frame.png";
  // The request alone writes nothing: the picture is taken by the frame that follows.
  backend->RequestScreenshot(path.string());
  Frame(0.02);
  EXPECT_TRUE(backend->screenshotWritten()) << backend->screenshotError();
  EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(SdlBackendTest, MouseClicksReachTheInterface) {
  Start();
  BuildSampleScene(*engine);
  Frame(0.02);
  GameObject* button = engine->scene().Find("EffectsButton");
  ASSERT_NE(button, nullptr);
  ASSERT_EQ(PostProcessVolume::active()->profile->name, "high");
  // The button's centre in window coordinates (top-left origin).
  Rect r = button->GetComponent<RectTransform>()->screenRect();
  // The interface measures y from the bottom, while window events measure it from the top, hence
  // the subtraction from the window's height.
  int x = static_cast<int>((r.xMin + r.xMax) / 2), y = sdl.height() - static_cast<int>((r.yMin + r.yMax) / 2);
  for (Uint32 type : {static_cast<Uint32>(SDL_MOUSEBUTTONDOWN), static_cast<Uint32>(SDL_MOUSEBUTTONUP)}) {
    PushMouseButton(type, x, y);
    // Press and release go into separate frames, as they would with a real click.
    Frame(0.02);
  }
  Frame(0.02);
  EXPECT_EQ(PostProcessVolume::active()->profile->name, "low") << "the tap switched the profile";
}

TEST_F(SdlBackendTest, EventsAndTheScreenGoToTheBackendsOwnEngineWhicheverIsCurrent) {
  Start();
  Engine other;  // made last: the thread's current engine from here on
  ASSERT_EQ(&Engine::Current(), &other);
  PushMouseButton(SDL_MOUSEBUTTONDOWN, 30, 50);
  // Polled directly and not through Frame, so that only the delivery of the event is tested, while
  // another engine is current.
  ASSERT_TRUE(backend->PollEvents());
  backend->UpdateSize();
  // Both queues begin a frame, so a touch that had gone to the wrong engine would show up there.
  engine->input().BeginFrame();
  other.input().BeginFrame();
  EXPECT_EQ(engine->input().touchCount(), 1);
  EXPECT_EQ(other.input().touchCount(), 0);
  EXPECT_EQ(engine->screenWidth(), 56);
  EXPECT_EQ(other.screenWidth(), EngineConfig{}.screenWidth) << "the other engine's screen is its own";
}

void PushKey(SDL_Keycode key, bool repeat = false) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = key;
  // SDL marks the key events sent while a key is held down with a nonzero repeat.
  e.key.repeat = repeat ? 1 : 0;
  SDL_PushEvent(&e);
}

TEST_F(SdlBackendTest, KeysPressTheBoundControls) {
  Start();
  GameObject& canvas = Ui::CreateCanvas("Canvas");
  GameObject& close = Ui::CreateElement("Close", &canvas);
  close.GetComponent<RectTransform>()->sizeDelta = {100, 100};
  close.AddComponent<Image>();
  int closes = 0;
  close.AddComponent<Button>().onClick.Subscribe([&closes] { ++closes; });
  close.AddComponent<KeyShortcut>("back");
  GameObject& music = Ui::CreateElement("Music", &canvas);
  Toggle& toggle = music.AddComponent<Toggle>();
  music.AddComponent<KeyShortcut>("music");
  Frame(0.02);

  PushKey(SDLK_ESCAPE);
  PushKey(SDLK_ESCAPE, true);  // a held key's repeats are not more taps
  Frame(0.02);
  EXPECT_EQ(closes, 1);
  PushKey(SDLK_m);
  Frame(0.02);
  // The toggle starts on, so a single press turns it off.
  EXPECT_FALSE(toggle.isOn());
  // This key is bound to neither control, so the counter and the toggle must both stay as they
  // were.
  PushKey(SDLK_a);
  Frame(0.02);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(toggle.isOn());
}

// Options --------------------------------------------------------------------------------------
struct OptionsCase {
  std::vector<const char*> args;
  bool ok;
  // For a command line that should be refused, these and the fields below are not compared.
  int frames, width, height;
  bool vsync;
  const char* screenshot;
};

TEST(DesktopOptionsTest, ParsesTheCommandLine) {
  // A screenshot without a frame count implies 60 frames. A count must be a whole positive number,
  // so 0 and 12x are refused, and so is an option whose value is missing.
  const OptionsCase cases[] = {
      {{}, true, 0, 540, 960, true, ""},
      {{"--frames", "60", "--screenshot", "out.png"}, true, 60, 540, 960, true, "out.png"},
      {{"--screenshot", "a.png"}, true, 60, 540, 960, true, "a.png"},
      {{"--width", "720", "--height", "1280", "--no-vsync"}, true, 0, 720, 1280, false, ""},
      {{"--frames"}, false, 0, 0, 0, true, ""},
      {{"--frames", "0"}, false, 0, 0, 0, true, ""},
      {{"--frames", "12x"}, false, 0, 0, 0, true, ""},
      {{"--width", "-5"}, false, 0, 0, 0, true, ""},
      {{"--bogus"}, false, 0, 0, 0, true, ""},
  };
  for (const OptionsCase& c : cases) {
    // The program's name takes the first place, as in a real argv, so the options start at index
    // 1.
    std::vector<char*> argv{const_cast<char*>("flarewisp")};
    for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
    DesktopOptions o;
    std::string error;
    bool ok = ParseDesktopOptions(static_cast<int>(argv.size()), argv.data(), o, error);
    std::string what = c.args.empty() ? "(none)" : c.args[0];
    ASSERT_EQ(ok, c.ok) << what << ": " << error;
    if (!ok) {
      // A refusal must come with a message. The options are not looked at after one.
      EXPECT_FALSE(error.empty()) << what;
      continue;
    }
    EXPECT_EQ(o.frames, c.frames) << what;
    EXPECT_EQ(o.width, c.width) << what;
    EXPECT_EQ(o.height, c.height) << what;
    EXPECT_EQ(o.vsync, c.vsync) << what;
    EXPECT_EQ(o.screenshot, c.screenshot) << what;
    // Not an option of its own: a run with a fixed number of frames goes on without focus, and one
    // without a limit pauses.
    EXPECT_EQ(o.pauseWhenUnfocused, c.frames == 0) << what;
  }
}

TEST(DesktopOptionsTest, CollectsSettings) {
  const char* args[] = {"flarewisp", "--set", "tls.caBundle=/x/ca.crt", "--settings", "s.json", "--set", "a=b"};
  DesktopOptions o;
  std::string error;
  ASSERT_TRUE(ParseDesktopOptions(7, const_cast<char**>(args), o, error)) << error;
  EXPECT_EQ(o.settingsFile, "s.json");
  // Each --set adds an entry, kept in the order given, even with another option in between.
  ASSERT_EQ(o.settings.size(), 2u);
  EXPECT_EQ(o.settings[0], "tls.caBundle=/x/ca.crt");
}

// Whole runs -----------------------------------------------------------------------------------
TEST(DesktopRunTest, HeadlessRunOfTheSampleSceneWritesAScreenshot) {
  TempDir dir;
  DesktopOptions o = ShortHeadlessRun();
  o.screenshot = (dir.path() / "sample.png").string();
  ASSERT_EQ(RunDesktop(o, BuildSampleScene), 0);
  SDL_Surface* raw = LoadPngSurface(o.screenshot.c_str());
  ASSERT_NE(raw, nullptr);
  // In this format the bytes lie in the order R, G, B, A on every machine, which the sums below
  // rely on.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->w, 135);
  EXPECT_EQ(s->h, 240);
  int bright = 0, dark = 0;
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x) {
      // Rows are `pitch` bytes apart, which may be more than four times the width.
      const Uint8* p = static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4;
      // A plain average of the three channels. The scene's background of 8, 9, 20 gives 12, well
      // under the limit of 40 for dark.
      int lum = (p[0] + p[1] + p[2]) / 3;
      bright += lum > 150;
      dark += lum < 40;
    }
  // Worked out before the surface is freed, since the check on dark pixels still needs it.
  const int area = s->w * s->h;
  SDL_FreeSurface(s);
  EXPECT_GT(bright, 100) << "lights, labels and bars are drawn";
  EXPECT_GT(dark, area / 3) << "on a dark background";
}

TEST(DesktopRunTest, NoUsableVideoDriverIsAClearFailure) {
  setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
  DesktopOptions o;
  // Should a window open after all, the run would end after one frame instead of going on.
  o.frames = 1;
  testing::internal::CaptureStderr();
  int code = RunDesktop(o, BuildSampleScene);
  std::string err = testing::internal::GetCapturedStderr();
  // The variable belongs to the whole process, so it is put back before the checks and later tests
  // find a working driver.
  OffscreenSdl::UseHeadlessDrivers();
  EXPECT_EQ(code, 1);
  EXPECT_NE(err.find("no display available"), std::string::npos) << err;
  // One newline means one line: the failure is reported once, without a trail of further errors.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << "one line: " << err;
}
}  // namespace
