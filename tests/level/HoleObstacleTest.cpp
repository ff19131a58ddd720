/*
 * Checks a wall of two pieces with a gap between them: its measures, the space it reserves in the
 * shaft, its handling of coins and power-ups, and which piece recycles it. WallScene regenerates
 * the wall directly, outside the manager's lists, while the last test hands the wall to the
 * manager as a template to be copied. Sizes are fractions of a screen 5.625 wide and 10 high, so a
 * gap of 0.25 is 1.40625 units and a thickness of 0.04 is 0.4.
 */
#include <gtest/gtest.h>

#include "game/GameManager.h"
#include "level/Collectable.h"
#include "level/HoleObstacle.h"
#include "level/ObstacleManager.h"
#include "level/ObstaclePart.h"
#include "level/ShaftTestKit.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"

namespace {

// Built as the authored scene is: references set while loading, hooks after.
HoleObstacle& MakeWallTemplate(const char* name) {
  Scene& scene = Scene::Current();
  scene.BeginLoading();
  GameObject& o = GameObject::Create(name);
  auto& wall = o.AddComponent<HoleObstacle>();
  for (bool left : {true, false}) {
    GameObject& piece = GameObject::Create(left ? "Left" : "Right", &o);
    piece.AddComponent<SpriteRenderer>();
    (left ? wall.Left : wall.Right) = &piece.AddComponent<ObstaclePart>();
  }
  // Deactivated before loading finishes, so the template is not shown until it is regenerated.
  o.SetActive(false);
  scene.FinishLoading();
  return wall;
}

struct WallScene {
  WallScene() {
    s.game->Frame();
    wall = &MakeWallTemplate("Wall");
    // The manager has no obstacle definitions here, so this only sets the cursor to 10.
    s.manager->RegenerateAll(10);
  }
  // Equal minimum and maximum take the chance out of the size, leaving only the split between the
  // pieces and the extra space to vary.
  void Size(float gap, float thickness) { wall->MinSize = wall->MaxSize = {gap, thickness}; }
  ShaftTestScene s;
  HoleObstacle* wall = nullptr;
};

TEST(HoleObstacle, GapIsCappedAndPiecesReachTheEdges) {
  struct Case {
    float fraction, gap;
  };
  // The gap is capped at the screen width less 2: 0.6 gives 3.375 and is kept, while 0.9 would
  // give 5.0625 and becomes 3.625.
  const Case cases[] = {{0.25f, 1.40625f}, {0.5f, 2.8125f}, {0.6f, 3.375f}, {0.9f, 3.625f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "gap fraction " << c.fraction);
    for (int k = 0; k < 20; ++k) {
      // A fresh scene puts the cursor back at 10, which the expected centre of 10 + 0.4 / 2 = 10.2
      // relies on.
      WallScene w;
      w.Size(c.fraction, 0.04f);
      EXPECT_FALSE(w.wall->Regenerate(nullptr));
      const Transform& left = w.wall->Left->transform();
      const Transform& right = w.wall->Right->transform();
      const float lw = left.lossyScale().x, rw = right.lossyScale().x;
      EXPECT_NEAR(lw + rw, 5.625f - c.gap, 1e-4);
      // The left piece takes 20 to 80 percent of the solid width. For a gap of 1.40625 that width
      // is 4.21875, so the piece is 0.84375 to 3.375 wide.
      EXPECT_GE(lw, 0.2f * (5.625f - c.gap) - 1e-4f);
      EXPECT_LE(lw, 0.8f * (5.625f - c.gap) + 1e-4f);
      EXPECT_NEAR(left.position().x - lw / 2, -2.8125f, 1e-4);
      EXPECT_NEAR(right.position().x + rw / 2, 2.8125f, 1e-4);
      EXPECT_NEAR(w.wall->CollectablePositionX(), -2.8125f + lw + c.gap / 2, 1e-4);
      EXPECT_FLOAT_EQ(left.lossyScale().y, 0.4f);
      EXPECT_FLOAT_EQ(w.wall->transform().position().y, 10.2f);
      EXPECT_TRUE(w.wall->IsUsed());
    }
  }
}

TEST(HoleObstacle, ExtraSpaceIsOneAndAHalfToTwoUnits) {
  WallScene w;
  w.Size(0.3f, 0.05f);
  for (int k = 0; k < 200; ++k) {
    const float before = ObstacleManager::NextY();
    w.wall->Regenerate(nullptr);
    // Takes off the thickness, 0.05 * 10 = 0.5, and the one unit that is reserved above an
    // obstacle; what remains is the wall's own extra space.
    const float extra = ObstacleManager::NextY() - before - 0.5f - 1.0f;
    EXPECT_GE(extra, 1.5f - 1e-3f);
    EXPECT_LE(extra, 2.0f + 1e-3f);
  }
}

TEST(HoleObstacle, DeclinesPowerUpsAndPutsCoinsInTheGap) {
  WallScene w;
  w.Size(0.4f, 0.05f);
  BasePowerUp& p = w.s.AddPowerUp("P");
  EXPECT_FALSE(w.wall->Regenerate(&p));
  EXPECT_FALSE(p.IsSpawned());
  EXPECT_FALSE(p.gameObject().activeSelf());
  Collectable& coin = *w.s.AddCoinTemplate().gameObject().Clone().GetComponent<Collectable>();
  w.wall->AddCoins(coin);
  EXPECT_TRUE(coin.gameObject().activeSelf());
  EXPECT_EQ(coin.transform().position(), Vector3(w.wall->CollectablePositionX(), w.wall->transform().position().y, 0));
}

TEST(HoleObstacle, OnlyTheLeftPieceRecyclesTheWall) {
  ShaftTestScene s;
  HoleObstacle& wallTemplate = MakeWallTemplate("Wall");
  wallTemplate.MinSize = wallTemplate.MaxSize = {0.4f, 0.05f};
  // Has to precede the first Frame(), in which the manager makes its copies of the template.
  s.manager->ObstacleDefinitions.emplace_back(&wallTemplate, 1);
  s.game->Frame();
  auto* first = static_cast<HoleObstacle*>(s.manager->UsedObstacles().front());
  const float y = first->transform().position().y;

  // The right piece leaving the view must change neither the wall's height nor its place in the
  // list.
  first->Right->OnLeftView();
  EXPECT_FLOAT_EQ(first->transform().position().y, y);
  EXPECT_EQ(s.manager->UsedObstacles().front(), first);

  // Pooled, and (the only pooled wall) placed again at the top of the shaft.
  const float cursor = ObstacleManager::NextY();
  first->Left->OnLeftView();
  EXPECT_EQ(s.manager->UsedObstacles().back(), first);
  EXPECT_GT(first->transform().position().y, cursor);
  // Every copy listens to its own left piece, not the template's.
  EXPECT_EQ(wallTemplate.Left->BecameInvisible.SubscriberCount(), 1u);
  for (BaseObstacle* o : s.manager->UsedObstacles())
    EXPECT_EQ(static_cast<HoleObstacle*>(o)->Left->BecameInvisible.SubscriberCount(), 1u);
}

}  // namespace
