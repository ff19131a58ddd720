/*
 * Checks when touching a coin counts, when a coin goes back to the manager's pool, and that a
 * deadly trigger ends a run only once. CoinScene recycles probe obstacles until the manager has
 * placed a coin; a test then sets the game state and either calls the coin's trigger hook, moves
 * the coin out of view or lets physics bring the light to it. Coins are counted in GameManager, so
 * the tests compare with a count taken just before the touch.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "game/GameManager.h"
#include "level/Collectable.h"
#include "level/InstantDeath.h"
#include "level/ObstacleManager.h"
#include "level/ShaftTestKit.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "support/GameManagerTestAccess.h"

namespace {

using Access = GameManagerTestAccess;

// A shaft of probe obstacles whose first placed coin is in view.
struct CoinScene {
  // The probe definition and the coin template have to be added before the first Frame(), because
  // that is when the manager fills its pools.
  CoinScene() {
    GameTestSceneOptions options;
    options.seed = 9;
    options.gravityScale = 0;
    s = std::make_unique<ShaftTestScene>(options);
    s->AddProbeDefinition("Probe", 1);
    coinTemplate = &s->AddCoinTemplate();
    s->game->Frame();
    // Whether a recycled obstacle carries a coin is a random draw, so this repeats until one does.
    // The fixed seed makes the number of turns repeatable.
    while (s->manager->UsedCollectables().empty())
      static_cast<ProbeObstacle*>(s->manager->UsedObstacles().front())->RaiseLeftView();
    coin = s->manager->UsedCollectables().front();
    coin->transform().SetPosition({1, 0, 0});
    // Runs a frame so that the renderer's visibility follows the coin's new position.
    s->game->Frame();
  }
  std::unique_ptr<ShaftTestScene> s;
  Collectable* coinTemplate = nullptr;
  Collectable* coin = nullptr;
};

TEST(Collectable, CountsOnlyWhilePlaying) {
  struct Case {
    GameState state;
    bool counts;
  };
  const Case cases[] = {{GameState::NotStarted, false}, {GameState::Playing, true}, {GameState::Dead, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.state));
    CoinScene scene;
    PlayedSounds sounds;
    // The pool check below depends on this: the coin returns at once because hiding a visible
    // renderer raises OnLeftView.
    ASSERT_TRUE(scene.coin->GetComponent<SpriteRenderer>()->isVisible());
    Access::SetGameState(c.state);
    const int before = GameManager::Coins();
    scene.coin->OnTriggerEntered(*scene.s->game->light->GetComponent<Collider2D>());
    EXPECT_EQ(GameManager::Coins(), before + (c.counts ? 1 : 0));
    EXPECT_EQ(sounds.Count(scene.coin->_FoundClip), c.counts ? 1 : 0);
    if (c.counts) {
      ASSERT_EQ(sounds.plays().size(), 1u);
      EXPECT_FLOAT_EQ(sounds.plays()[0].volume, 0.1f);
    }
    EXPECT_EQ(scene.coin->gameObject().activeSelf(), !c.counts);
    // A collected visible coin is back in the pool at once (its hiding raised OnLeftView).
    const auto& unused = scene.s->manager->UnusedCollectables();
    EXPECT_EQ(std::count(unused.begin(), unused.end(), scene.coin), c.counts ? 1 : 0);
  }
}

TEST(Collectable, PoolsOnLeavingTheViewOnlyWhilePlaying) {
  for (bool playing : {false, true}) {
    SCOPED_TRACE(playing ? "playing" : "not started");
    CoinScene scene;
    if (playing) Access::SetGameState(GameState::Playing);
    scene.coin->transform().SetPosition({1, -50, 0});  // far below the view
    scene.s->game->Frame();
    const auto& used = scene.s->manager->UsedCollectables();
    // Outside play the coin stays listed as used and active even though it is out of view.
    EXPECT_EQ(std::count(used.begin(), used.end(), scene.coin), playing ? 0 : 1);
    EXPECT_EQ(scene.coin->gameObject().activeSelf(), !playing);
  }
}

TEST(Collectable, TheLightPicksACoinUpInFlight) {
  CoinScene scene;
  GameManager::StartPlaying();
  GameManager::Instance()->SetEnabled(false);  // the camera stays put
  scene.coin->transform().SetPosition({0, 2, 0});
  scene.s->game->light->transform().SetPosition({0, -2, 0});
  scene.s->game->body->SetBodyType(RigidbodyType2D::Dynamic);
  // Without gravity the light rises 6 units in the 30 frames of 1/30 s, from -2 to about 4, and
  // meets the coin at y = 2 after about 2/3 s.
  scene.s->game->body->SetVelocity({0, 6});
  const int before = GameManager::Coins();
  for (int frame = 0; frame < 30; ++frame) scene.s->game->Frame(1.0 / 30);
  EXPECT_EQ(GameManager::Coins(), before + 1);  // worth exactly one, counted once
  EXPECT_FALSE(scene.coin->gameObject().activeSelf());
  // The light flew on through the trigger.
  EXPECT_GT(scene.s->game->light->transform().position().y, 2.5f);
}

TEST(InstantDeath, MakesItsColliderATriggerAndEndsTheRunOnce) {
  ShaftTestScene s;
  s.game->Frame();
  GameObject& spike = GameObject::Create("Spike");
  auto& box = spike.AddComponent<BoxCollider2D>();
  auto& death = spike.AddComponent<InstantDeath>();
  // Checked before any further frame: adding InstantDeath alone has to turn the existing box into
  // a trigger.
  EXPECT_TRUE(box.isTrigger());
  GameManager::StartPlaying();
  Collider2D& light = *s.game->light->GetComponent<Collider2D>();
  death.OnTriggerEntered(light);
  // The second touch finds the run already over and must not count another game.
  death.OnTriggerEntered(light);
  EXPECT_EQ(GameManager::GameState(), GameState::Dead);
  EXPECT_EQ(GameManager::GamesPlayed(), 1);
}

}  // namespace
