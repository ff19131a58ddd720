// Resizing the window rescales the game's 9:16 area and nothing else: the screen the game
// measures against, its walls and the force of a swipe of the same share of the game stay.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "engine/sdl/SdlBackend.h"
#include "engine/sdl/SdlTestSupport.h"
#include "level/ScreenColliders.h"
#include "platform/Preferences.h"
#include "platform/Screen.h"
#include "player/TouchInput.h"
#include "scene/GameScene.h"

namespace {
class WindowResizeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    auto clock = std::make_unique<ManualClock>();
    manual = clock.get();
    auto b = std::make_unique<SdlBackend>(sdl.window(), sdl.renderer(), false);
    backend = b.get();
    EngineConfig config;
    config.screenWidth = backend->gameWidth();
    config.screenHeight = backend->gameHeight();
    engine = std::make_unique<Engine>(config, std::move(clock), std::move(b));
    Preferences::Close();
    SceneOptions options;
    options.openPreferences = false;
    BuildGameScene(*engine, options);
    TouchInput::OnLaunched->Subscribe(
        [this](Vector2 force, float intensity) { launches.push_back(force.Magnitude() / std::min(intensity, 1.0f)); });
    for (int i = 0; i < 3; ++i) Frame();
  }
  void TearDown() override {
    engine.reset();
    Preferences::Close();
  }
  void Frame() {
    manual->Advance(0.02);
    engine->RunFrame();
  }
  void Mouse(Uint32 type, float x, float y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = static_cast<Sint32>(x);
      e.motion.y = static_cast<Sint32>(y);
    } else {
      e.button.button = SDL_BUTTON_LEFT;
      e.button.x = static_cast<Sint32>(x);
      e.button.y = static_cast<Sint32>(y);
    }
    SDL_PushEvent(&e);
    Frame();
  }
  /// A straight pull down over `share` of the game area's height, from its middle, then release.
  void Swipe(float share) {
    const Letterbox& a = backend->gameArea();
    const float x = a.x + a.w / 2.0f, y = a.y + a.h * 0.4f;
    Mouse(SDL_MOUSEBUTTONDOWN, x, y);
    for (int k = 1; k <= 4; ++k) Mouse(SDL_MOUSEMOTION, x, y + a.h * share * k / 4);
    Mouse(SDL_MOUSEBUTTONUP, x, y + a.h * share);
    Frame();
  }
  OffscreenSdl sdl{540, 960};
  ManualClock* manual = nullptr;
  SdlBackend* backend = nullptr;
  std::unique_ptr<Engine> engine;
  std::vector<float> launches;
};

TEST_F(WindowResizeTest, SwipeForceAndWallsStayWhenTheWindowChangesShape) {
  const Vector2 walls = ScreenColliders::Size(), edge = ScreenColliders::HorizontalEdge();
  Swipe(0.2f);
  ASSERT_EQ(launches.size(), 1u);
  EXPECT_NEAR(launches[0], 0.2f * TouchInput::ForceMultiplier, 2.0f);

  SDL_SetWindowSize(sdl.window(), 900, 700);
  Frame();
  backend->UpdateSize();
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(sdl.renderer(), &ow, &oh);
  ASSERT_EQ(ow, 900) << "the offscreen window did not resize";
  EXPECT_EQ(backend->gameArea().h, 700);
  EXPECT_EQ(backend->gameArea().w, 394);
  EXPECT_EQ(Screen::width(), 540);
  EXPECT_EQ(Screen::height(), 960);
  EXPECT_EQ(ScreenColliders::Size(), walls);
  EXPECT_EQ(ScreenColliders::HorizontalEdge(), edge);

  Swipe(0.2f);
  ASSERT_EQ(launches.size(), 2u);
  EXPECT_NEAR(launches[1], launches[0], 2.0f) << "the same share of the game throws as hard";
}
TEST_F(WindowResizeTest, AWindowLargerThanTheGameIsDrawnWithItsEffectsInsideTheArea) {
  // The high profile composes the world on the CPU here (software renderer): what it reads back
  // and writes again is the game's area in window pixels, which grows with the window.
  SDL_SetWindowSize(sdl.window(), 1280, 1024);
  Frame();
  backend->UpdateSize();
  int ow = 0, oh = 0;
  SDL_GetRendererOutputSize(sdl.renderer(), &ow, &oh);
  ASSERT_EQ(ow, 1280) << "the offscreen window did not resize";
  const Letterbox area = backend->gameArea();
  ASSERT_EQ(area.h, 1024);
  ASSERT_EQ(area.w, 576);
  for (int i = 0; i < 3; ++i) Frame();
  sdl.Capture();
  const auto dark = [](Rgba p) { return p.r + p.g + p.b < 6; };
  EXPECT_TRUE(dark(sdl.At(area.x / 2, 512))) << "the bar beside the game stays black";
  EXPECT_TRUE(dark(sdl.At(area.x + area.w + (1280 - area.x - area.w) / 2, 512)));
  EXPECT_FALSE(dark(sdl.At(area.x + area.w / 2, 300))) << "the shaft's backdrop fills the area";
  EXPECT_FALSE(dark(sdl.At(area.x + 4, 980))) << "down to its bottom corner, vignette and all";
}
}  // namespace
