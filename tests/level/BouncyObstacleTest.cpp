#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/GameManager.h"
#include "level/BouncyObstacle.h"
#include "level/Collectable.h"
#include "level/ObstacleManager.h"
#include "level/ShaftTestKit.h"
#include "platform/AppServices.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"

namespace {

// Frames of 1/32 s keep every step of the routines exact in binary floating point.

struct BouncyScene {
  BouncyScene() {
    s.game->Frame(ShaftStep);
    GameObject& o = GameObject::Create("Body");
    o.AddComponent<SpriteRenderer>();
    body = &o.AddComponent<BouncyObstacle>();
    o.SetActive(false);
    s.manager->RegenerateAll(10);
  }
  float X() const { return body->transform().position().x; }
  ShaftTestScene s;
  BouncyObstacle* body = nullptr;
};

TEST(BouncyObstacle, SizeIsCappedAtTheScreenWidthLessOne) {
  // Screen 5.625 x 10.
  struct Case {
    float fraction, size;
  };
  const Case cases[] = {{0.1f, 1}, {0.3f, 3}, {0.4625f, 4.625f}, {0.8f, 4.625f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fraction " << c.fraction);
    BouncyScene b;
    b.body->_MinSize = b.body->_MaxSize = c.fraction;
    b.body->_MinPosition = -1;
    b.body->_MaxPosition = 1;
    BasePowerUp& p = b.s.AddPowerUp("P");
    EXPECT_FALSE(b.body->Regenerate(&p));
    EXPECT_FALSE(p.IsSpawned());
    EXPECT_FLOAT_EQ(b.body->Size(), c.size);
    EXPECT_FLOAT_EQ(b.body->transform().position().y, 10 + c.size / 2);
    EXPECT_FLOAT_EQ(ObstacleManager::NextY(), 10 + c.size + 1);  // no extra space
    EXPECT_GE(b.X(), -1);
    EXPECT_LE(b.X(), 1);
    EXPECT_FALSE(b.body->CanAddCoins());
  }
}

TEST(BouncyObstacle, PulsesBetweenNinetyAndAHundredPercentOfItsSize) {
  BouncyScene b;
  b.body->_MinSize = b.body->_MaxSize = 0.2f;  // size 2
  b.body->Regenerate(nullptr);
  float lowest = 10, highest = 0;
  int lows = 0;
  for (int frame = 0; frame < 128; ++frame) {  // 4 s: four pulses at the default rate
    b.s.game->Frame(ShaftStep);
    const Vector3 scale = b.body->transform().localScale();
    EXPECT_EQ(scale.x, scale.y);
    lowest = std::min(lowest, scale.x);
    highest = std::max(highest, scale.x);
    lows += scale.x == 1.8f;
  }
  EXPECT_FLOAT_EQ(lowest, 1.8f);
  EXPECT_FLOAT_EQ(highest, 2.0f);
  EXPECT_EQ(lows, 4);  // once per pulse, landing exactly on 90 %
}

TEST(BouncyObstacle, SlideTimelineFromMinusOne) {
  // Range -2..2 at speed 2, placed at -1: i starts at -0.5, so the body waits at -2 for 0.25 s,
  // crosses to +2 in 0.5 s and back in 0.5 s; later cycles start at i = -1 and wait 0.5 s.
  BouncyScene b;
  b.body->_MinSize = b.body->_MaxSize = 0.1f;
  b.body->_MinPosition = -1;
  b.body->_MaxPosition = -1;
  b.body->Regenerate(nullptr);  // at x = -1, not animated
  b.body->SetIsUsed(false);
  b.body->_MinPosition = -2;
  b.body->_MaxPosition = 2;
  b.body->_MoveSpeed = 2;
  b.body->_Animate = true;
  const float y = b.body->transform().position().y;
  b.body->SetIsUsed(true);  // step 0 runs now, with the last frame's 1/32 s

  std::vector<float> xs{b.X()};
  for (int frame = 1; frame <= 72; ++frame) {
    b.s.game->Frame(ShaftStep);
    xs.push_back(b.X());
    EXPECT_EQ(b.body->transform().position().y, y);
  }
  // Each step moves i by 1/16: 0.25 units of x.
  for (int k = 0; k <= 7; ++k) EXPECT_FLOAT_EQ(xs[k], -2) << k;
  EXPECT_FLOAT_EQ(xs[8], -1.75f);
  EXPECT_FLOAT_EQ(xs[15], 0);
  EXPECT_FLOAT_EQ(xs[23], 2);
  EXPECT_FLOAT_EQ(xs[24], 1.75f);
  EXPECT_FLOAT_EQ(xs[39], -2);
  for (int k = 40; k <= 55; ++k) EXPECT_FLOAT_EQ(xs[k], -2) << k;  // 0.5 s at the left end
  EXPECT_FLOAT_EQ(xs[56], -1.75f);
  EXPECT_FLOAT_EQ(xs[71], 2);
}

TEST(BouncyObstacle, SlideStartsBackFromTheRightEndAndStaysStillUnanimated) {
  for (bool animate : {true, false}) {
    SCOPED_TRACE(animate ? "animated" : "still");
    BouncyScene b;
    b.body->_MinSize = b.body->_MaxSize = 0.1f;
    b.body->_MinPosition = 2;
    b.body->_MaxPosition = 2;
    b.body->Regenerate(nullptr);
    b.body->SetIsUsed(false);
    b.body->_MinPosition = -2;
    b.body->_Animate = animate;
    b.body->SetIsUsed(true);
    EXPECT_FLOAT_EQ(b.X(), animate ? 1.75f : 2);  // i = 1: straight on the way back
    for (int frame = 0; frame < 15; ++frame) b.s.game->Frame(ShaftStep);
    EXPECT_FLOAT_EQ(b.X(), animate ? -2 : 2);
  }
}

TEST(BouncyObstacle, ARangeEndingAtZeroStillSlides) {
  // i = 1 - (max - x) / max has no finite value when max is 0; the body must not freeze.
  BouncyScene b;
  b.body->_MinSize = b.body->_MaxSize = 0.1f;
  b.body->_MinPosition = -2;
  b.body->_MaxPosition = 0;
  b.body->_Animate = true;
  b.body->Regenerate(nullptr);
  float highest = -10;
  for (int frame = 0; frame < 64; ++frame) {
    b.s.game->Frame(ShaftStep);
    highest = std::max(highest, b.X());
  }
  EXPECT_FLOAT_EQ(highest, 0);
}

TEST(BouncyObstacle, AddCoinsQuietlyLeavesTheCoinAndTheRunAlone) {
  BouncyScene b;
  std::vector<std::string> lines;
  AppServices::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  Collectable& coin = *b.s.AddCoinTemplate().gameObject().Clone().GetComponent<Collectable>();
  GameManager::StartPlaying();
  b.body->AddCoins(coin);
  AppServices::SetLogSink({});
  EXPECT_FALSE(coin.gameObject().activeSelf());
  EXPECT_EQ(GameManager::GameState(), GameState::Playing);
  EXPECT_TRUE(lines.empty()) << lines.front();
}

}  // namespace
