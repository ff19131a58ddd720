/*
 * Checks how the manager fills the shaft, recycles obstacles and coins, reacts to stages and
 * offers power-ups. Many tests use a second generator, replay, seeded like the scene: it repeats
 * the expected draws in order, and ExpectSameDraws then compares the next raw value of both.
 * Adding, dropping or reordering a draw in the manager therefore breaks them. The decision to
 * offer a power-up comes from the separate global source, which is seeded on its own. Pools are
 * built in the first Frame(), so definitions and templates are added before it.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/Random.h"
#include "game/GameManager.h"
#include "level/Collectable.h"
#include "level/ObstacleManager.h"
#include "level/ScreenColliders.h"
#include "level/ShaftTestKit.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/GlobalRandom.h"
#include "support/GameManagerTestAccess.h"

namespace {

using Access = GameManagerTestAccess;

// A test that replays the draws has to seed its replay generator with this same number.
GameTestSceneOptions Seeded(int seed) {
  GameTestSceneOptions options;
  options.seed = seed;
  return options;
}

// Shuffles as the manager does, on a copy, drawing from `random`.
std::vector<BaseObstacle*> Shuffled(std::vector<BaseObstacle*> list, Random& random) {
  // Swaps from the back with one draw for each n from the size down to 2: five obstacles cost four
  // draws, and a list of one or none costs nothing. The number of draws matters as much as the
  // order, since later draws in a test continue from here.
  for (int n = static_cast<int>(list.size()); n >= 2; --n) std::swap(list[random.Next(n)], list[n - 1]);
  return list;
}

// The manager has drawn exactly what `replay` drew: both produce the same next raw value.
void ExpectSameDraws(Random& replay) { EXPECT_EQ(GameManager::Random()->NextUInt64(), replay.NextUInt64()); }

// A seed of the global source whose first uniform draw offers a power-up (> 0.2).
void SeedGlobalSourceToOffer() {
  // Looking at the first value uses it up, so the seed is set again before returning. Callers have
  // to recycle right afterwards, because any other draw from the global source in between would
  // use up the value found here.
  for (std::uint64_t seed = 1;; ++seed) {
    GlobalRandom::Seed(seed);
    if (GlobalRandom::Value() > 0.2f) {
      GlobalRandom::Seed(seed);
      return;
    }
  }
}

// States the rules that hold between frames: an obstacle is in at most one list, listed as used
// only while active and as unused only while inactive, and each coin is in exactly one list.
void ExpectPoolInvariants(const ObstacleManager& m) {
  for (const ObstacleDefinition& d : m.ObstacleDefinitions) {
    for (BaseObstacle* o : d.Instances()) {
      const int used = CountIn(m.UsedObstacles(), o);
      const int unused = CountIn(m.UnusedObstacles(), o);
      // A sum of 0 is allowed: obstacles of a stage not yet reached are in neither list.
      EXPECT_LE(used + unused, 1) << o->gameObject().name();
      if (used) {
        EXPECT_TRUE(o->gameObject().activeSelf()) << o->gameObject().name();
      }
      if (unused) {
        EXPECT_FALSE(o->gameObject().activeSelf()) << o->gameObject().name();
      }
    }
  }
  for (const Collectable* c : m.UnusedCollectables()) EXPECT_FALSE(c->gameObject().activeSelf());
  // Every coin is in exactly one of the two lists.
  std::set<const Collectable*> coins(m.UsedCollectables().begin(), m.UsedCollectables().end());
  // The set drops duplicates, so its size matches the sum of both list sizes only if no coin is
  // listed twice, be it within one list or across the two.
  coins.insert(m.UnusedCollectables().begin(), m.UnusedCollectables().end());
  EXPECT_EQ(coins.size(), m.UsedCollectables().size() + m.UnusedCollectables().size());
  // Without a coin template there are no coins, so the fixed count is checked only when one is
  // set.
  if (m.Collectable) {
    EXPECT_EQ(coins.size(), static_cast<std::size_t>(ObstacleManager::CollectableCount));
  }
}

TEST(ObstacleCursor, GetNextYReservesTheHeightAndOneUnitAbove) {
  struct Case {
    float start, height, centre, next;
  };
  // The centre is start + height / 2 and the next cursor is start + height + 1. From 5.5 with
  // height 0.5 that gives 5.75 and 7. A zero height still moves the cursor by one unit, and a
  // start below zero works the same way.
  const Case cases[] = {
      {0, 2, 1, 3}, {5.5f, 0.5f, 5.75f, 7}, {-3, 0, -3, -2}, {100.25f, 3.5f, 102, 104.75f}, {10, 7.5f, 13.75f, 18.5f},
  };
  ShaftTestScene s;
  s.game->Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << " height " << c.height);
    s.manager->RegenerateAll(c.start);  // an empty shaft only moves the cursor
    EXPECT_FLOAT_EQ(ObstacleManager::NextY(), c.start);
    EXPECT_FLOAT_EQ(ObstacleManager::GetNextY(c.height), c.centre);
    EXPECT_FLOAT_EQ(ObstacleManager::NextY(), c.next);
    ObstacleManager::AddSpace(1.25f);
    EXPECT_FLOAT_EQ(ObstacleManager::NextY(), c.next + 1.25f);
  }
}

TEST(ObstaclePools, InitializeMakesEveryInstanceAndTenHiddenCoinsOnce) {
  ShaftTestScene s;
  s.manager->MaximumObjects = 6;
  s.AddProbeDefinition("Probe A", 1);
  s.AddProbeDefinition("Probe B", 2);
  s.AddCoinTemplate();
  s.game->Frame();  // first frame: Initialize

  ASSERT_EQ(s.manager->ObstacleDefinitions.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const auto& instances = s.manager->ObstacleDefinitions[i].Instances();
    ASSERT_EQ(instances.size(), 6u);
    const std::string base = i == 0 ? "Probe A" : "Probe B";
    // Names carry the index of the definition and of the instance, so the fourth copy of the
    // second kind is "Probe B [1,3]".
    for (std::size_t j = 0; j < instances.size(); ++j)
      EXPECT_EQ(instances[j]->gameObject().name(), base + " [" + std::to_string(i) + "," + std::to_string(j) + "]");
  }
  // Stage 1: the first kind is placed, the second is in no list and hidden.
  EXPECT_EQ(s.manager->UsedObstacles().size(), 6u);
  EXPECT_TRUE(s.manager->UnusedObstacles().empty());
  for (BaseObstacle* o : s.manager->ObstacleDefinitions[1].Instances()) EXPECT_FALSE(o->gameObject().activeSelf());
  ASSERT_EQ(s.manager->UnusedCollectables().size(), 10u);
  for (const Collectable* c : s.manager->UnusedCollectables()) {
    EXPECT_FALSE(c->gameObject().activeSelf());
    EXPECT_EQ(c->transform().position(), Vector3(0, 0, 0));
  }
  ExpectPoolInvariants(*s.manager);
}

TEST(ObstaclePools, PlayCreatesNothingAndKeepsEveryInvariant) {
  ShaftTestScene s(Seeded(3));
  s.AddProbeDefinition("Probe A", 1);
  s.AddProbeDefinition("Probe B", 1, 0.5f);
  s.AddProbeDefinition("Probe C", 2, 1.5f);
  s.AddCoinTemplate();
  s.AddPowerUp("Power");
  s.game->Frame();
  // Counted after the first frame, which builds the pools. From here on, an object or component
  // created and kept during play shows up as a difference.
  const std::size_t objects = s.game->engine->scene().objects().size();
  const std::size_t components = s.game->engine->scene().components().size();

  Access::SetGameState(GameState::Playing);
  float bottom = -5;
  for (int frame = 0; frame < 1500; ++frame) {
    // Climbs 0.2 units a frame, 300 units over the whole loop.
    bottom += 0.2f;
    s.MoveViewBottomTo(bottom);
    // Brings in Probe C midway, so the rules are also checked across a change of stage.
    if (frame == 300) Access::SetScoreStage(2);
    s.game->Frame(1.0 / 30);
    if (frame % 50 == 0) ExpectPoolInvariants(*s.manager);
  }
  ExpectPoolInvariants(*s.manager);
  EXPECT_EQ(s.game->engine->scene().objects().size(), objects);
  EXPECT_EQ(s.game->engine->scene().components().size(), components);
  // The shaft was really recycled: far more placements than instances.
  int placements = 0;
  for (const ObstacleDefinition& d : s.manager->ObstacleDefinitions)
    for (BaseObstacle* o : d.Instances()) placements += static_cast<int>(static_cast<ProbeObstacle*>(o)->offers.size());
  EXPECT_GT(placements, 100);
}

TEST(ObstaclePools, RegenerateAllShufflesWithTheSeededGenerator) {
  ShaftTestScene s(Seeded(7));
  s.AddProbeDefinition("Probe A", 1);
  s.AddProbeDefinition("Probe B", 1);
  s.AddProbeDefinition("Probe C", 3);
  s.game->Frame();

  Random replay(7);
  // The order before shuffling matters: all instances of the first definition, then those of the
  // second. Probe C belongs to stage 3 and takes no part at stage 1.
  std::vector<BaseObstacle*> all = s.manager->ObstacleDefinitions[0].Instances();
  for (BaseObstacle* o : s.manager->ObstacleDefinitions[1].Instances()) all.push_back(o);
  const std::vector<BaseObstacle*> expected = Shuffled(all, replay);
  EXPECT_EQ(s.manager->UsedObstacles(), expected);
  // Stacked upward in the shuffled order, from InitialNextY, one unit apart.
  float bottom = ObstacleManager::InitialNextY();
  // Probes here are one unit high, so each centre lies 0.5 above its bottom and the next bottom is
  // 1 + 1 = 2 units higher.
  for (BaseObstacle* o : s.manager->UsedObstacles()) {
    EXPECT_FLOAT_EQ(o->transform().position().y, bottom + 0.5f);
    bottom += 2;
  }
  EXPECT_FLOAT_EQ(ObstacleManager::NextY(), bottom);
  ExpectSameDraws(replay);
}

TEST(ObstaclePools, RecyclingDrawsInTheDocumentedOrder) {
  // Pool pick, then the power-up candidate, then the coin draw; with one kind of five.
  ShaftTestScene s(Seeded(11));
  s.manager->_PowerUpDelay = 2;
  auto& probe = s.AddProbeDefinition("Probe", 1);
  probe.acceptsPowerUps = true;
  s.AddCoinTemplate();
  BasePowerUp& p = s.AddPowerUp("P");
  BasePowerUp& q = s.AddPowerUp("Q");
  s.game->Frame();
  s.game->Run(2.5);  // past the power-up delay

  Random replay(11);
  // The replay has to go through the opening shuffle first, both to learn which obstacle is lowest
  // and to reach the state the manager's generator is in.
  std::vector<BaseObstacle*> order = Shuffled(s.manager->ObstacleDefinitions[0].Instances(), replay);
  // Seeded after the frames have run, so that the recycling below gets the offering value as its
  // first global draw.
  SeedGlobalSourceToOffer();
  auto* lowest = static_cast<ProbeObstacle*>(order.front());
  lowest->RaiseLeftView();

  // The only pooled obstacle is the one just pooled: Next(1) still draws.
  EXPECT_EQ(replay.Next(1), 0);
  // The candidates are in the order they were added, so index 0 is P and index 1 is Q.
  BasePowerUp* picked = std::vector<BasePowerUp*>{&p, &q}[replay.Next(2)];
  const bool coin = replay.NextDouble() > static_cast<double>(ObstacleManager::CollectableAppearanceChance);
  // One offer comes from the first placement and one from this recycling.
  ASSERT_EQ(lowest->offers.size(), 2u);
  EXPECT_EQ(lowest->offers.back(), picked);
  EXPECT_TRUE(picked->IsSpawned());
  // Once spawned, the power-up is no longer kept for a later offer, and the delay counts from now.
  EXPECT_EQ(s.manager->AvailablePowerUp(), nullptr);
  EXPECT_FLOAT_EQ(s.manager->LastPowerUpTime(), static_cast<float>(Time::time()));
  EXPECT_EQ(lowest->coin != nullptr, coin);
  EXPECT_EQ(s.manager->UsedCollectables().size(), coin ? 1u : 0u);
  ExpectSameDraws(replay);
}

TEST(ObstaclePools, SameSeedSameShaft) {
  auto play = [](int seed) {
    ShaftTestScene s(Seeded(seed));
    s.manager->_PowerUpDelay = 2;
    s.AddProbeDefinition("A", 1).acceptsPowerUps = true;
    s.AddProbeDefinition("B", 1, 0.5f);
    s.AddProbeDefinition("C", 2, 1.5f);
    s.AddCoinTemplate();
    s.AddPowerUp("P");
    s.AddPowerUp("Q");
    // The global source gets the same seed in every call, so the level seed is the only input that
    // differs between play(5) and play(6).
    GlobalRandom::Seed(99);
    s.game->Frame();
    Access::SetGameState(GameState::Playing);
    std::vector<std::string> placed;
    float bottom = -5;
    for (int frame = 0; frame < 600; ++frame) {
      bottom += 0.25f;
      s.MoveViewBottomTo(bottom);
      if (frame == 200) Access::SetScoreStage(2);
      s.game->Frame(1.0 / 30);
      // Records the name and height of every placed obstacle after each frame, in list order, so a
      // difference in choice, order or position changes the result.
      for (BaseObstacle* o : s.manager->UsedObstacles())
        placed.push_back(o->gameObject().name() + "@" + std::to_string(o->transform().position().y));
    }
    return placed;
  };
  EXPECT_EQ(play(5), play(5));
  EXPECT_NE(play(5), play(6));
}

TEST(ObstacleStages, AStageEventTouchesOnlyDefinitionsOfExactlyThatStage) {
  ShaftTestScene s(Seeded(21));
  s.manager->MaximumObjects = 8;
  s.AddProbeDefinition("One", 1);
  s.AddProbeDefinition("Two", 2);
  s.AddProbeDefinition("Three", 3);
  s.AddProbeDefinition("Three too", 3);
  s.game->Frame();
  Random replay(21);
  // The shuffled list is not needed; the call only uses up the seven draws that the opening
  // shuffle of eight obstacles took.
  Shuffled(s.manager->ObstacleDefinitions[0].Instances(), replay);

  Access::SetScoreStage(3);  // straight from 1 to 3: one event, for stage 3

  // Stage 2 was jumped over, so its obstacles stay hidden and in neither list.
  for (BaseObstacle* o : s.manager->ObstacleDefinitions[1].Instances()) {
    EXPECT_FALSE(o->gameObject().activeSelf());
    EXPECT_EQ(CountIn(s.manager->UsedObstacles(), o) + CountIn(s.manager->UnusedObstacles(), o), 0);
  }
  int placed = 0;
  for (std::size_t d = 2; d < 4; ++d) {
    for (BaseObstacle* o : s.manager->ObstacleDefinitions[d].Instances()) {
      // One draw for each instance, by definition and then by instance. A value above 0.4 places
      // the obstacle and any other pools it. The draw is made for the pooled ones too, so none may
      // be skipped.
      const bool shown = replay.NextDouble() > static_cast<double>(0.4f);
      EXPECT_EQ(o->IsUsed(), shown);
      EXPECT_EQ(CountIn(s.manager->UsedObstacles(), o), shown ? 1 : 0);
      EXPECT_EQ(CountIn(s.manager->UnusedObstacles(), o), shown ? 0 : 1);
      placed += shown;
    }
  }
  // The eight obstacles of stage 1 stay in place; the event only adds to them.
  EXPECT_EQ(s.manager->UsedObstacles().size(), static_cast<std::size_t>(8 + placed));
  ExpectSameDraws(replay);
  ExpectPoolInvariants(*s.manager);
}

TEST(ObstacleStages, RestartLeavesHigherStagesOutAndResurrectionKeepsThem) {
  ShaftTestScene s(Seeded(2));
  s.AddProbeDefinition("One", 1);
  s.AddProbeDefinition("Two", 2);
  s.game->Frame();
  Access::SetScoreStage(2);
  s.manager->RegenerateAll(ObstacleManager::InitialNextY());  // as a resurrection at stage 2
  // Rebuilding at stage 2 takes in both kinds, 5 + 5, as it includes lower stages and not just the
  // current one.
  EXPECT_EQ(s.manager->UsedObstacles().size(), 10u);

  GameManager::Restart();  // stage back to 1, no event
  // Back at stage 1 only the first kind is placed. The second has to leave both lists, or a later
  // recycling could pick it from the pool.
  EXPECT_EQ(s.manager->UsedObstacles().size(), 5u);
  for (BaseObstacle* o : s.manager->ObstacleDefinitions[1].Instances()) {
    EXPECT_FALSE(o->IsUsed());
    EXPECT_EQ(CountIn(s.manager->UnusedObstacles(), o), 0);
  }
  ExpectPoolInvariants(*s.manager);
}

// Counts placed obstacles after every frame while the view climbs through the shaft.
std::vector<std::size_t> ClimbCounts(ShaftTestScene& s, int frames) {
  // Holds one entry per frame, taken after the frame has run and recycled what the raised view
  // left behind.
  std::vector<std::size_t> counts;
  float bottom = -5;
  for (int frame = 0; frame < frames; ++frame) {
    bottom += 0.3f;
    s.MoveViewBottomTo(bottom);
    s.game->Frame(1.0 / 30);
    counts.push_back(s.manager->UsedObstacles().size());
  }
  return counts;
}

TEST(ObstacleSteadyState, OneKindKeepsExactlyMaximumObjects) {
  ShaftTestScene s(Seeded(4));
  s.AddProbeDefinition("Only", 1);
  s.game->Frame();
  // With a single kind, the obstacle that leaves the view is the only one in the pool and is
  // placed again at once, so the count never moves from 5.
  for (std::size_t count : ClimbCounts(s, 600)) ASSERT_EQ(count, 5u);
}

TEST(ObstacleSteadyState, SeveralKindsSettleAtMaximumObjectsPlusOne) {
  ShaftTestScene s(Seeded(4));
  s.AddProbeDefinition("A", 1);
  s.AddProbeDefinition("B", 1);
  s.AddProbeDefinition("C", 1, 0.5f);
  s.game->Frame();
  // The shaft opens with all three kinds in full, 3 * 5 = 15, well above the level at which it
  // settles.
  EXPECT_EQ(s.manager->UsedObstacles().size(), 15u);
  const std::vector<std::size_t> counts = ClimbCounts(s, 900);
  // Never replaced above the limit: the count only falls until it reaches 6, then stays.
  for (std::size_t i = 1; i < counts.size(); ++i) EXPECT_LE(counts[i], std::max<std::size_t>(counts[i - 1], 6));
  EXPECT_EQ(counts.back(), 6u);
  // Checks the last 300 of the 900 frames, so the count has to stay at 6 and not just pass through
  // it.
  for (std::size_t i = counts.size() - 300; i < counts.size(); ++i) ASSERT_EQ(counts[i], 6u);
}

TEST(ObstaclePowerUps, ADeclinedPowerUpIsOfferedAgainWithoutANewPick) {
  ShaftTestScene s(Seeded(13));
  s.manager->_PowerUpDelay = 2;
  // The probe is left with its default here, which is to decline what it is offered.
  s.AddProbeDefinition("Declines", 1);
  BasePowerUp& p = s.AddPowerUp("P");
  BasePowerUp& q = s.AddPowerUp("Q");
  s.game->Frame();
  s.game->Run(3);

  Random replay(13);
  std::vector<BaseObstacle*> order = Shuffled(s.manager->ObstacleDefinitions[0].Instances(), replay);
  SeedGlobalSourceToOffer();
  static_cast<ProbeObstacle*>(order[0])->RaiseLeftView();
  // Two level draws are expected: the pool pick and the choice between P and Q. There is no coin
  // template, so no coin draw follows.
  replay.Next(1);
  BasePowerUp* picked = std::vector<BasePowerUp*>{&p, &q}[replay.Next(2)];
  auto* first = static_cast<ProbeObstacle*>(order[0]);
  EXPECT_EQ(first->offers.back(), picked);
  EXPECT_EQ(s.manager->AvailablePowerUp(), picked);
  EXPECT_FALSE(picked->IsSpawned());
  // A declined offer does not set the time of the last power-up, so the delay does not start over.
  EXPECT_EQ(s.manager->LastPowerUpTime(), 0.0f);

  // The next recycling offers the same one and makes no new pick (only the pool draw).
  auto* second = static_cast<ProbeObstacle*>(order[1]);
  second->RaiseLeftView();
  // Only the pool pick is replayed this time. A second choice of power-up by the manager would put
  // the generators out of step and fail ExpectSameDraws below.
  replay.Next(1);
  auto* chosen = static_cast<ProbeObstacle*>(s.manager->UsedObstacles().back());
  EXPECT_EQ(chosen, second);
  EXPECT_EQ(chosen->offers.back(), picked);
  EXPECT_EQ(s.manager->AvailablePowerUp(), picked);
  ExpectSameDraws(replay);
}

TEST(ObstaclePowerUps, NoPowerUpsOrAllSpawnedOfferNothing) {
  for (bool allSpawned : {false, true}) {
    SCOPED_TRACE(allSpawned ? "all spawned" : "none configured");
    ShaftTestScene s(Seeded(8));
    s.manager->_PowerUpDelay = 2;
    s.AddProbeDefinition("Takes", 1).acceptsPowerUps = true;
    if (allSpawned) s.AddPowerUp("P");
    s.game->Frame();
    // Spawned by hand far up the shaft, which leaves the manager with a configured power-up but
    // none free to offer.
    if (allSpawned) s.manager->PowerUps()[0]->Spawn({0, 100, 0});
    s.game->Run(3);
    // The delay is over and the global draw says yes, so a null offer can only come from having
    // nothing to choose from.
    SeedGlobalSourceToOffer();
    static_cast<ProbeObstacle*>(s.manager->UsedObstacles().front())->RaiseLeftView();
    auto* chosen = static_cast<ProbeObstacle*>(s.manager->UsedObstacles().back());
    EXPECT_EQ(chosen->offers.back(), nullptr);
    EXPECT_EQ(s.manager->AvailablePowerUp(), nullptr);
    EXPECT_EQ(s.manager->LastPowerUpTime(), 0.0f);
  }
}

TEST(ObstacleCoins, NoPooledCoinMeansNoCoinAndNoDraw) {
  ShaftTestScene s(Seeded(17));
  s.AddProbeDefinition("Probe", 1);
  s.game->Frame();  // no coin template: the coin pool is empty
  Random replay(17);
  std::vector<BaseObstacle*> order = Shuffled(s.manager->ObstacleDefinitions[0].Instances(), replay);
  // Raises the obstacles from the lowest up. Each is alone in the pool at that moment, so it
  // replaces itself.
  for (BaseObstacle* o : order) static_cast<ProbeObstacle*>(o)->RaiseLeftView();
  // Next(1) can only return 0 but still advances the generator, so the five picks have to be
  // replayed.
  for (std::size_t k = 0; k < order.size(); ++k) replay.Next(1);  // pool picks only
  ExpectSameDraws(replay);
  for (BaseObstacle* o : order) EXPECT_EQ(static_cast<ProbeObstacle*>(o)->coin, nullptr);
}

TEST(ObstacleCoins, HiddenCoinsReturnToThePoolOnRegenerateAll) {
  ShaftTestScene s(Seeded(19));
  s.AddProbeDefinition("Probe", 1);
  s.AddCoinTemplate();
  s.game->Frame();
  // Coins appear by chance, so many recyclings are made to get some placed; the assertion below
  // stops the test if none was.
  for (int k = 0; k < 40; ++k) static_cast<ProbeObstacle*>(s.manager->UsedObstacles().front())->RaiseLeftView();
  ASSERT_FALSE(s.manager->UsedCollectables().empty());
  const std::size_t used = s.manager->UsedCollectables().size();
  // Not playing: a coin leaving the view stays listed and shown.
  Collectable* coin = s.manager->UsedCollectables().front();
  coin->OnLeftView();
  EXPECT_EQ(s.manager->UsedCollectables().size(), used);
  EXPECT_TRUE(coin->gameObject().activeSelf());

  s.manager->RegenerateAll(ObstacleManager::InitialNextY());
  // A rebuild takes back every placed coin, whether or not it has left the view.
  EXPECT_TRUE(s.manager->UsedCollectables().empty());
  ExpectPoolInvariants(*s.manager);
}

TEST(ObstacleRecycling, HidingThroughIsUsedNeverRecyclesAgain) {
  ShaftTestScene s(Seeded(23));
  s.AddProbeDefinition("Probe", 1);
  s.game->Frame();
  auto* o = static_cast<ProbeObstacle*>(s.manager->UsedObstacles().front());
  o->RaiseLeftView();  // pooled, and here replaced by itself (the only pooled one)
  // Each placement adds one entry to offers, so an unchanged size shows that the probe was not
  // placed again.
  const std::size_t offers = o->offers.size();
  o->SetIsUsed(false);
  o->RaiseLeftView();  // the hook raised by the hiding: ignored
  EXPECT_EQ(o->offers.size(), offers);
  // Hiding an obstacle this way does not pool it either; it ends up outside the unused list.
  EXPECT_EQ(CountIn(s.manager->UnusedObstacles(), o), 0);
}

TEST(ObstacleRecycling, RegenerateAllWhilePlayingPoolsEveryShownCoinOnce) {
  // A rebuild during play hides visible coins, whose left-view hooks run while they are pooled.
  ShaftTestScene s(Seeded(29));
  s.AddProbeDefinition("Probe", 1);
  s.AddCoinTemplate();
  s.game->Frame();
  for (int k = 0; k < 30; ++k) static_cast<ProbeObstacle*>(s.manager->UsedObstacles().front())->RaiseLeftView();
  // Bring everything into a tall view so that the coins are visible.
  s.game->camera->orthographicSize = 200;
  // Visibility is brought up to date by a frame, so one has to run after the view has grown.
  s.game->Frame();
  bool anyVisible = false;
  for (Collectable* c : s.manager->UsedCollectables())
    anyVisible = anyVisible || c->GetComponent<SpriteRenderer>()->isVisible();
  ASSERT_TRUE(anyVisible);
  // Set only now, because a coin that leaves the view pools itself only during play. Both ways
  // into the pool, the coin's own hook and the rebuild, are thus open in the next call.
  Access::SetGameState(GameState::Playing);
  s.manager->RegenerateAll(ObstacleManager::InitialNextY());
  EXPECT_TRUE(s.manager->UsedCollectables().empty());
  // The coin count in these checks would reveal a coin that was pooled twice.
  ExpectPoolInvariants(*s.manager);
}

}  // namespace
