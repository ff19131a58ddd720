// The dim light stays readable: drawn by the desktop renderer over the authored backdrop, the
// light with its ring keeps at least 3:1 contrast (relative luminance, as for text) against the
// background behind it, down to an empty reserve. The same measure as
// bench/render/light_contrast.py, which does it on a simulator screenshot of a bot run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/sdl/FrameRenderer.h"
#include "engine/sdl/SdlTestSupport.h"
#include "game/GameManager.h"
#include "platform/GameObject.h"
#include "platform/Preferences.h"
#include "player/Player.h"
#include "scene/GameScene.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/InterfaceManager.h"

namespace {
constexpr int kW = 270, kH = 480;  // 48 pixels per world unit
constexpr float kPixelsPerUnit = kH / 10.0f;
constexpr float kRingOuter = 0.455f;  // ring radius plus half its thickness, world units
constexpr float kCoreRadius = 0.06f;  // well inside the core's drawing, world units

double Luminance(const Rgba& c) {
  auto lin = [](int v) {
    double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

std::vector<double> Annulus(const OffscreenSdl& sdl, float cx, float cy, float r0, float r1) {
  std::vector<double> out;
  for (int y = std::max(0, static_cast<int>(cy - r1)); y <= std::min(kH - 1, static_cast<int>(cy + r1)); ++y)
    for (int x = std::max(0, static_cast<int>(cx - r1)); x <= std::min(kW - 1, static_cast<int>(cx + r1)); ++x) {
      float d = std::hypot(x - cx, y - cy);
      if (d >= r0 && d <= r1) out.push_back(Luminance(sdl.At(x, y)));
    }
  std::sort(out.begin(), out.end());
  return out;
}

class LightContrast : public ::testing::TestWithParam<float> {};

TEST_P(LightContrast, TheDimLightWithItsRingStandsOutFromTheBackground) {
  OffscreenSdl sdl(kW, kH);
  ASSERT_TRUE(sdl.ok()) << sdl.error();
  Preferences::Close();
  EngineConfig config;
  config.screenWidth = kW;
  config.screenHeight = kH;
  auto engine = std::make_unique<Engine>(config);
  SceneOptions options;
  options.openPreferences = false;
  BuildGameScene(*engine, options);
  auto frame = std::make_unique<FrameRenderer>(sdl.renderer());
  for (int i = 0; i < 5; ++i) engine->Step(1.0 / 60);
  // Only the world: the menus are not what is measured.
  if (auto* menu = InterfaceManager::MainMenu()) menu->gameObject().SetActive(false);
  Player* player = GameManager::Player();
  ASSERT_NE(player, nullptr);
  player->SetIntensity(GetParam());
  engine->Step(1.0 / 60);
  frame->Render(*engine, kW, kH);
  sdl.Capture();

  Vector3 light = player->transform().position();
  Vector3 camera = GameManager::Instance()->transform().position();
  float cx = kW / 2.0f + light.x * kPixelsPerUnit, cy = kH / 2.0f - (light.y - camera.y) * kPixelsPerUnit;
  const float ring = kRingOuter * kPixelsPerUnit;
  std::vector<double> inside = Annulus(sdl, cx, cy, 0, ring);
  std::vector<double> behind = Annulus(sdl, cx, cy, 1.6f * ring, 2.2f * ring);
  ASSERT_FALSE(inside.empty());
  ASSERT_FALSE(behind.empty());
  double fg = inside[inside.size() * 95 / 100], bg = behind[behind.size() / 2];
  double ratio = (std::max(fg, bg) + 0.05) / (std::min(fg, bg) + 0.05);
  RecordProperty("contrast", std::to_string(ratio));
  EXPECT_GE(ratio, 3.0) << "light with ring " << fg << ", background " << bg;

  // The core alone, which is what the eye follows, from a tenth of the reserve up: its middle
  // against the shaft right around the light (its own dim disc and glow included).
  if (GetParam() >= 0.1f) {
    std::vector<double> core = Annulus(sdl, cx, cy, 0, kCoreRadius * kPixelsPerUnit);
    std::vector<double> around = Annulus(sdl, cx, cy, ring * 0.6f, ring * 0.85f);
    ASSERT_FALSE(core.empty());
    double c = core[core.size() / 2], a = around[around.size() / 2];
    double coreRatio = (std::max(c, a) + 0.05) / (std::min(c, a) + 0.05);
    RecordProperty("core contrast", std::to_string(coreRatio));
    EXPECT_GE(coreRatio, 3.0) << "core " << c << ", around it " << a;
  }

  frame.reset();
  engine.reset();
  Preferences::Close();
}

INSTANTIATE_TEST_SUITE_P(Intensities, LightContrast, ::testing::Values(0.0f, 0.1f, 0.19f, 0.5f, 1.0f),
                         [](const auto& info) {
                           return "Tenths" + std::to_string(static_cast<int>(info.param * 100));
                         });

}  // namespace
