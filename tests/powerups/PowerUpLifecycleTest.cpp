#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/Engine.h"
#include "game/GameManager.h"
#include "level/ShaftTestKit.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/ui/Image.h"
#include "powerups/PowerUpUI.h"
#include "support/GameManagerTestAccess.h"

namespace {

using Access = GameManagerTestAccess;

struct PowerUpScene {
  explicit PowerUpScene(float duration = 5) {
    s.game->Frame(ShaftStep);
    p = &s.AddPowerUp("P");
    p->_Duration = duration;
    GameManager::StartPlaying();
  }
  double Now() { return s.game->engine->clock().Now(); }
  // Frames of ShaftStep until the wall clock reads at least `t`.
  void RunUntil(double t) {
    while (Now() < t - 1e-9) s.game->Frame(std::min(ShaftStep, t - Now()));
  }
  void PickUp() {
    p->Spawn({0, 0, 0});
    p->OnTriggerEntered(*s.game->light->GetComponent<Collider2D>());
  }
  bool Blinking() const { return p->UI()->Icon()->color().a < 1; }
  bool IndicatorShown() const { return p->UI()->gameObject().activeSelf(); }

  ShaftTestScene s;
  ProbePowerUp* p = nullptr;
};

TEST(PowerUpLifecycle, FiveSecondsBlinkFromTwoAndEndAtFive) {
  PowerUpScene ps;
  PlayedSounds sounds;
  ps.PickUp();
  const double t0 = ps.Now();
  EXPECT_EQ(ps.p->activations, 1);
  EXPECT_TRUE(ps.p->IsUsed());
  EXPECT_TRUE(ps.p->IsSpawned());
  EXPECT_FALSE(ps.p->gameObject().activeSelf());  // the collected sprite is hidden
  EXPECT_TRUE(ps.IndicatorShown());
  ASSERT_EQ(sounds.plays().size(), 1u);
  EXPECT_EQ(sounds.plays()[0].clip, ps.p->_Audio.get());
  EXPECT_FLOAT_EQ(sounds.plays()[0].volume, 0.6f);

  ps.RunUntil(t0 + 2 - ShaftStep);
  EXPECT_FALSE(ps.Blinking());
  ps.RunUntil(t0 + 2);
  EXPECT_TRUE(ps.Blinking());
  ps.RunUntil(t0 + 5 - ShaftStep);
  EXPECT_EQ(ps.p->deactivations, 0);
  EXPECT_TRUE(ps.p->IsUsed());
  ps.RunUntil(t0 + 5);
  EXPECT_EQ(ps.p->deactivations, 1);
  EXPECT_FALSE(ps.p->IsUsed());
  EXPECT_FALSE(ps.p->IsSpawned());
  EXPECT_FALSE(ps.IndicatorShown());
}

TEST(PowerUpLifecycle, AnEffectThatRunsOutInPlayWindsDownAudibly) {
  for (bool dies : {false, true}) {
    SCOPED_TRACE(dies ? "cleared by a death" : "runs out");
    PowerUpScene ps;
    ps.p->_EndAudio = std::make_shared<AudioClip>();
    PlayedSounds sounds;
    ps.PickUp();
    const double t0 = ps.Now();
    if (dies) Access::SetGameState(GameState::Dead);
    ps.RunUntil(t0 + 5 - ShaftStep);
    EXPECT_EQ(sounds.Count(ps.p->_EndAudio), 0);
    ps.RunUntil(t0 + 5);
    EXPECT_EQ(sounds.Count(ps.p->_EndAudio), dies ? 0 : 1);
    if (!dies) {
      EXPECT_FLOAT_EQ(sounds.plays().back().volume, ps.p->_Volume);
    }
  }
}

TEST(PowerUpLifecycle, FirstWaitIsTruncatedToWholeMilliseconds) {
  // 7.9999 s: 7999 ms in all, so the blink starts after 4999 ms, not 5000.
  PowerUpScene ps(7.9999f);
  ps.PickUp();
  const double t0 = ps.Now();
  ps.RunUntil(t0 + 4.998);
  EXPECT_FALSE(ps.Blinking());
  ps.RunUntil(t0 + 4.9995);
  EXPECT_TRUE(ps.Blinking());
}

TEST(PowerUpLifecycle, LongEffectBlinksThreeSecondsBeforeItsEnd) {
  PowerUpScene ps(20);
  ps.PickUp();
  const double t0 = ps.Now();
  ps.RunUntil(t0 + 17 - ShaftStep);
  EXPECT_FALSE(ps.Blinking());
  ps.RunUntil(t0 + 17);
  EXPECT_TRUE(ps.Blinking());
  ps.RunUntil(t0 + 20);
  EXPECT_EQ(ps.p->deactivations, 1);
}

TEST(PowerUpLifecycle, RunEndClearsARunningEffectAndTheOldWaitStillEnds) {
  for (GameState end : {GameState::Dead, GameState::NotStarted}) {
    SCOPED_TRACE(static_cast<int>(end));
    PowerUpScene ps;
    ps.PickUp();
    const double t0 = ps.Now();
    ps.RunUntil(t0 + 1);
    Access::SetGameState(end);
    EXPECT_EQ(ps.p->deactivations, 1);
    EXPECT_FALSE(ps.p->IsUsed());
    EXPECT_FALSE(ps.p->IsSpawned());
    EXPECT_FALSE(ps.IndicatorShown());  // at once, without blinking
    ps.RunUntil(t0 + 2.5);
    EXPECT_FALSE(ps.IndicatorShown());
    ps.RunUntil(t0 + 5);
    EXPECT_EQ(ps.p->deactivations, 2);  // the old wait's end runs regardless
    EXPECT_FALSE(ps.p->IsSpawned());
  }
}

TEST(PowerUpLifecycle, RunEndDespawnsAPlacedPowerUpWithoutDeactivating) {
  PowerUpScene ps;
  ps.p->Spawn({0, 2, 0});
  Access::SetGameState(GameState::Playing);  // no change: already playing
  ps.s.game->Frame(ShaftStep);
  EXPECT_TRUE(ps.p->IsSpawned());
  GameManager::Die();
  EXPECT_EQ(ps.p->deactivations, 0);
  EXPECT_FALSE(ps.p->IsSpawned());
  EXPECT_FALSE(ps.p->gameObject().activeSelf());
}

TEST(PowerUpLifecycle, PlayingLeavesPowerUpsAsTheyAre) {
  PowerUpScene ps;
  Access::SetGameState(GameState::NotStarted);
  ps.p->Spawn({0, 2, 0});
  ps.PickUp();
  Access::SetGameState(GameState::Playing);
  EXPECT_TRUE(ps.p->IsUsed());
  EXPECT_TRUE(ps.p->IsSpawned());
  EXPECT_EQ(ps.p->deactivations, 0);
}

TEST(PowerUpLifecycle, StaleWaitOfAnEarlierRunEndsTheNewEffect) {
  PowerUpScene ps;
  ps.PickUp();
  const double t0 = ps.Now();
  ps.RunUntil(t0 + 1);
  GameManager::Die();
  GameManager::Restart();
  GameManager::StartPlaying();
  ps.RunUntil(t0 + 1.5);
  ps.PickUp();  // the same power-up in the new run
  EXPECT_TRUE(ps.p->IsUsed());
  ps.RunUntil(t0 + 5 - ShaftStep);
  EXPECT_TRUE(ps.p->IsUsed());
  EXPECT_EQ(ps.p->deactivations, 1);
  ps.RunUntil(t0 + 5);  // the first run's wait ends the second run's effect early
  EXPECT_EQ(ps.p->deactivations, 2);
  EXPECT_FALSE(ps.p->IsUsed());
  EXPECT_FALSE(ps.p->IsSpawned());
  EXPECT_FALSE(ps.IndicatorShown());
  ps.RunUntil(t0 + 6.5);  // and the new wait still runs its own end
  EXPECT_EQ(ps.p->deactivations, 3);
  EXPECT_FALSE(ps.IndicatorShown());
}

TEST(PowerUpLifecycle, LeavingTheViewDespawnsOnlyASeenUntouchedPowerUp) {
  struct Case {
    float y;
    bool seen, collected;
    bool despawned;
  };
  const Case cases[] = {
      {0, true, false, true},     // in view, then left behind
      {50, false, false, false},  // above the view, never seen
      {0, true, true, false},     // collected: its wait ends it
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "y " << c.y << " collected " << c.collected);
    PowerUpScene ps;
    ps.p->Spawn({0, c.y, 0});
    ps.s.game->Frame(ShaftStep);
    EXPECT_EQ(ps.p->GetComponent<SpriteRenderer>()->isVisible(), c.seen);
    if (c.collected) ps.p->OnTriggerEntered(*ps.s.game->light->GetComponent<Collider2D>());
    ps.p->transform().SetPosition({0, c.y - 100, 0});
    ps.s.game->Frame(ShaftStep);
    EXPECT_EQ(ps.p->IsSpawned(), !c.despawned);
  }
}

TEST(PowerUpLifecycle, PulsesAroundItsBaseSize) {
  PowerUpScene ps;  // base size 0.5
  ps.p->Spawn({0, 50, 0});
  float lowest = 10, highest = 0;
  for (int frame = 0; frame < 128; ++frame) {  // 4 s: two pulses
    ps.s.game->Frame(ShaftStep);
    const float scale = ps.p->transform().localScale().x;
    lowest = std::min(lowest, scale);
    highest = std::max(highest, scale);
  }
  EXPECT_FLOAT_EQ(lowest, 0.4f);
  EXPECT_FLOAT_EQ(highest, 0.6f);
}

TEST(PowerUpLifecycle, TheLightPicksItUpInFlight) {
  GameTestSceneOptions options;
  options.gravityScale = 0;
  ShaftTestScene s(options);
  s.game->Frame(ShaftStep);
  ProbePowerUp& p = s.AddPowerUp("P");
  GameManager::StartPlaying();
  GameManager::Instance()->SetEnabled(false);  // the camera stays put
  p.Spawn({0, 2, 0});
  s.game->light->transform().SetPosition({0, -2, 0});
  s.game->body->SetBodyType(RigidbodyType2D::Dynamic);
  s.game->body->SetVelocity({0, 6});
  for (int frame = 0; frame < 32; ++frame) s.game->Frame(ShaftStep);
  EXPECT_EQ(p.activations, 1);
  EXPECT_TRUE(p.IsUsed());
}

TEST(PowerUpInfo, FormatsTheDurationIntoTheText) {
  struct Case {
    const char* info;
    float duration;
    const char* text;
  };
  const Case cases[] = {
      {"Low gravity for {0} seconds.", 8, "Low gravity for 8 seconds."},
      {"{0} s", 7.5f, "7.5 s"},
      {"{0}", 20, "20"},
      {"No number", 5, "No number"},
  };
  PowerUpScene ps;
  for (const Case& c : cases) {
    ps.p->_Info = c.info;
    ps.p->_Duration = c.duration;
    EXPECT_EQ(ps.p->Info(), c.text);
  }
}

}  // namespace
