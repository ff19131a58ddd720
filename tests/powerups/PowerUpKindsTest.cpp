#include <gtest/gtest.h>

#include "game/GameManager.h"
#include "level/ShaftTestKit.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "player/Player.h"
#include "powerups/GravityModPowerUp.h"
#include "powerups/ScoreModPowerUp.h"
#include "powerups/StaminaModPowerUp.h"

namespace {

template <typename Kind>
Kind& AddKind(const char* name) {
  GameObject& o = GameObject::Create(name);
  auto& kind = o.AddComponent<Kind>();
  o.SetActive(false);
  return kind;
}

void PickUp(ShaftTestScene& s, BasePowerUp& p) {
  p.Spawn({0, 0, 0});
  p.OnTriggerEntered(*s.game->light->GetComponent<Collider2D>());
}

void Wait(ShaftTestScene& s, double seconds) {
  for (double t = 0; t < seconds - 1e-9; t += ShaftStep) s.game->Frame(ShaftStep);
}

TEST(GravityModPowerUp, ChangesGravityAndRestoresTheNormalOne) {
  for (bool runEnds : {false, true}) {
    SCOPED_TRACE(runEnds ? "run ends mid-effect" : "effect runs out");
    ShaftTestScene s;
    s.game->Frame(ShaftStep);
    auto& gravity = AddKind<GravityModPowerUp>("Gravity");
    gravity._Gravity = {0, -4};
    GameManager::StartPlaying();
    PickUp(s, gravity);
    EXPECT_EQ(Physics2D::gravity(), Vector2(0, -4));
    EXPECT_FALSE(gravity.gameObject().activeSelf());
    if (runEnds) {
      Wait(s, 1);
      GameManager::Die();
    } else {
      Wait(s, 5);
    }
    EXPECT_EQ(Physics2D::gravity(), Vector2(0, -9.81f));
    EXPECT_EQ(GravityModPowerUp::Gravity, Vector2(0, -9.81f));
  }
}

TEST(GravityModPowerUp, EffectsDoNotStack) {
  ShaftTestScene s;
  s.game->Frame(ShaftStep);
  auto& first = AddKind<GravityModPowerUp>("First");
  auto& second = AddKind<GravityModPowerUp>("Second");
  first._Gravity = second._Gravity = {0, -3};
  GameManager::StartPlaying();
  PickUp(s, first);
  Wait(s, 2);
  PickUp(s, second);
  Wait(s, 3.1);  // the first has ended, the second still runs
  EXPECT_TRUE(second.IsUsed());
  EXPECT_EQ(Physics2D::gravity(), Vector2(0, -9.81f));
}

TEST(ScoreModPowerUp, SetsTheMultipliersAndLeavesExactlyOne) {
  struct Case {
    float up, down;
  };
  const Case cases[] = {{1.5f, 0}, {3, 0.25f}, {0.7f, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.up << " / " << c.down);
    ShaftTestScene s;
    s.game->Frame(ShaftStep);
    auto& score = AddKind<ScoreModPowerUp>("Score");
    score.UpwardsMultiplier = c.up;
    score.DownwardsMultiplier = c.down;
    GameManager::StartPlaying();
    PickUp(s, score);
    EXPECT_EQ(GameManager::UpwardScoreMultiplier(), c.up);
    EXPECT_EQ(GameManager::DownwardScoreMultiplier(), c.down);
    Wait(s, 5);
    EXPECT_EQ(GameManager::UpwardScoreMultiplier(), 1.0f);
    EXPECT_EQ(GameManager::DownwardScoreMultiplier(), 1.0f);
  }
}

TEST(ScoreModPowerUp, ClassDefaultsScoreRisesFasterAndFallsFree) {
  ScoreModPowerUp defaults;
  EXPECT_EQ(defaults.UpwardsMultiplier, 1.5f);
  EXPECT_EQ(defaults.DownwardsMultiplier, 0.0f);
  EXPECT_EQ(defaults._Duration, 5.0f);
  EXPECT_EQ(defaults._Volume, 0.6f);
}

TEST(StaminaModPowerUp, FreezesFullIntensityWithATrailAndAStrongerLaunch) {
  ShaftTestScene s;
  s.game->Frame(ShaftStep);
  auto& stamina = AddKind<StaminaModPowerUp>("Stamina");
  Player& player = *s.game->player;
  player.SetIntensity(0.2f);
  GameManager::StartPlaying();
  PickUp(s, stamina);
  EXPECT_EQ(player.Intensity(), 1.0f);
  EXPECT_FALSE(player.HasStamina());
  EXPECT_TRUE(s.game->trail->enabled());
  EXPECT_FLOAT_EQ(GameManager::MaximumAllowedForceVector(), 0.8f);
  player.SetIntensity(0.3f);  // frozen
  Wait(s, 2);
  EXPECT_EQ(player.Intensity(), 1.0f);
  Wait(s, 3);
  EXPECT_FLOAT_EQ(GameManager::MaximumAllowedForceVector(), 0.6f);
  EXPECT_TRUE(player.HasStamina());
  EXPECT_FALSE(s.game->trail->enabled());
  EXPECT_EQ(player.Intensity(), 1.0f);
}

}  // namespace
