/*
 * Checks where a bar obstacle ends up: its width, alignment, tilt, the power-up and coin positions
 * that follow from it, and how far it pushes the shared row cursor. Each case builds a fresh
 * BarScene, sets the bar's public size and Allow flags, calls Regenerate directly and then reads
 * the transform and ObstacleManager::NextY. The cursor and the random generator are reached
 * through statics, so a scene must exist before either is used. Random choices are predicted by
 * copying the generator before the call and repeating its draws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/Random.h"
#include "game/GameManager.h"
#include "level/Collectable.h"
#include "level/ObstacleManager.h"
#include "level/RectangleObstacle.h"
#include "level/ScreenColliders.h"
#include "level/ShaftTestKit.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"

namespace {

// The bar is never added to the manager's definitions, so only a test's own Regenerate calls place
// it and move the cursor on from 10.
struct BarScene {
  explicit BarScene(int seed = 5) : s(Options(seed)) {
    s.game->Frame();
    GameObject& o = GameObject::Create("Bar");
    o.AddComponent<SpriteRenderer>();
    bar = &o.AddComponent<RectangleObstacle>();
    // Starts inactive, so a later activeSelf check shows that Regenerate itself switched the bar
    // on.
    o.SetActive(false);
    s.manager->RegenerateAll(10);  // an empty shaft: the cursor at 10
  }
  static GameTestSceneOptions Options(int seed) {
    GameTestSceneOptions o;
    o.seed = seed;
    return o;
  }
  void Size(float widthFraction, float heightFraction) {
    // Equal bounds leave one possible size, which makes the expected widths exact. Both values are
    // fractions of the screen: 0.5 and 0.05 give a bar of 2.8125 x 0.5 units.
    bar->MinSize = bar->MaxSize = {widthFraction, heightFraction};
  }
  ShaftTestScene s;
  RectangleObstacle* bar = nullptr;
};

TEST(RectangleObstacle, WidthLeavesTwoUnitsOpen) {
  // The 9:16 screen is 5.625 x 10 world units.
  struct Case {
    float fill, width;
  };
  // The cap is 5.625 - 2 = 3.625. A fill of 0.64 gives 3.6 and just escapes it, while 0.75 would
  // give 4.21875 and is cut.
  const Case cases[] = {{0.2f, 1.125f}, {0.5f, 2.8125f}, {0.64f, 3.6f}, {0.75f, 3.625f}, {1.0f, 3.625f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "fill " << c.fill);
    BarScene b;
    b.Size(c.fill, 0.05f);
    EXPECT_FALSE(b.bar->Regenerate(nullptr));
    // The fill reported is the one asked for, even when the width is capped: 0.75 stays 0.75 on a
    // bar 3.625 wide.
    EXPECT_FLOAT_EQ(b.bar->HorizontalScreenFillPercent(), c.fill);
    EXPECT_FLOAT_EQ(b.bar->transform().localScale().x, c.width);
    EXPECT_FLOAT_EQ(b.bar->transform().localScale().y, 0.5f);
    // The bar's lower side sits on the old cursor, so its centre is 10 plus half of the 0.5
    // height.
    EXPECT_FLOAT_EQ(b.bar->transform().position().y, 10.25f);
    // Hanging from the left edge.
    EXPECT_FLOAT_EQ(b.bar->transform().position().x - c.width / 2, -2.8125f);
    EXPECT_TRUE(b.bar->IsUsed());
    EXPECT_TRUE(b.bar->gameObject().activeSelf());
    // Reserved height, the 1-unit gap, then 0.5 to 2 of space.
    EXPECT_GE(ObstacleManager::NextY(), 10 + 0.5f + 1 + 0.5f - 1e-4f);
    // With the cursor at 10, the next row therefore starts between 12 and 13.5; the 1e-4 only
    // absorbs float rounding.
    EXPECT_LE(ObstacleManager::NextY(), 10 + 0.5f + 1 + 2.0f + 1e-4f);
  }
}

TEST(RectangleObstacle, AlignmentFollowsTheAllowFlagsAndTheSeededDraws) {
  struct Case {
    bool left, center, right;
    // Whether Regenerate takes random numbers. Left alone, or no flag at all, needs none; a lone
    // center or right flag still draws until it is hit.
    bool draws;
  };
  const Case cases[] = {
      {true, false, false, false}, {false, false, false, false}, {false, false, true, true},
      {true, false, true, true},   {true, true, true, true},     {false, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << c.center << c.right);
    BarScene b;
    b.Size(0.5f, 0.05f);
    b.bar->AllowLeft = c.left;
    b.bar->AllowCenter = c.center;
    b.bar->AllowRight = c.right;
    for (int k = 0; k < 30; ++k) {
      // A copy by value, taken before the call, so both generators start from the same state and
      // the copy can foretell the draws.
      Random replay = *GameManager::Random();
      b.bar->Regenerate(nullptr);
      ObstacleAlignment expected = ObstacleAlignment::Left;
      float angle = 0;
      if (c.draws) {
        const bool allowed[3] = {c.left, c.center, c.right};
        // Alignments that are not allowed are drawn again, and each rejected draw still moves the
        // stream. With only right allowed, every 0 or 1 is thrown away until a 2 comes.
        int pick = replay.Next(3);
        while (!allowed[pick]) pick = replay.Next(3);
        expected = static_cast<ObstacleAlignment>(pick);
        // The second draw happens only for a centred bar, because && stops early for the others.
        // The threshold is the float 0.4 widened to double, slightly above the double 0.4, so it
        // must be written the same way here.
        if (expected == ObstacleAlignment::Center && replay.NextDouble() > static_cast<double>(0.4f))
          angle = static_cast<float>(replay.Next(-45, 45));
      }
      EXPECT_EQ(b.bar->Alignment, expected);
      // Equal next values show that Regenerate took exactly the predicted draws and no others, for
      // instance none for the size. The real generator moves on by one, which is harmless since
      // the next round copies it afresh.
      EXPECT_EQ(GameManager::Random()->NextUInt64(), replay.NextUInt64());
      const float x = b.bar->transform().position().x;
      switch (expected) {
        // Half of the 2.8125 width is 1.40625, so a bar touching the left edge at -2.8125 has its
        // centre at -1.40625, and the right one mirrors it.
        case ObstacleAlignment::Left: EXPECT_FLOAT_EQ(x, -1.40625f); break;
        case ObstacleAlignment::Center: EXPECT_FLOAT_EQ(x, 0); break;
        case ObstacleAlignment::Right: EXPECT_FLOAT_EQ(x, 1.40625f); break;
      }
      EXPECT_FLOAT_EQ(b.bar->transform().rotation(), angle);
    }
    // With no flag at all the bar falls back to the left and allows it from then on.
    if (!c.left && !c.center && !c.right) {
      EXPECT_TRUE(b.bar->AllowLeft);
    }
  }
}

TEST(RectangleObstacle, CentredBarsTiltAboutSixtyPercentWithinTheirRange) {
  BarScene b(31);
  b.Size(0.4f, 0.03f);
  b.bar->AllowLeft = false;
  b.bar->AllowCenter = true;
  // The expected share is 0.6 * 89/90, about 593 of 1000, since one of the 90 possible angles is 0
  // and counts as untilted. The fixed seed makes the count repeatable.
  int tilted = 0;
  const int bars = 1000;
  for (int k = 0; k < bars; ++k) {
    b.bar->Regenerate(nullptr);
    const float angle = b.bar->transform().rotation();
    EXPECT_GE(angle, -45);
    EXPECT_LE(angle, 44);
    EXPECT_EQ(angle, static_cast<float>(static_cast<int>(angle)));  // whole degrees
    tilted += angle != 0;
  }
  // About 60 % of the draws exceed 0.4; an untilted draw of 0 degrees is rare.
  EXPECT_GT(tilted, bars * 0.52);
  EXPECT_LT(tilted, bars * 0.66);
}

TEST(RectangleObstacle, OnlyEdgeBarsPlaceAPowerUpAboveTheirMiddle) {
  for (bool centred : {false, true}) {
    SCOPED_TRACE(centred ? "centred" : "left");
    BarScene b;
    b.Size(0.5f, 0.06f);  // h = 0.6
    b.bar->AllowLeft = !centred;
    b.bar->AllowCenter = centred;
    BasePowerUp& p = b.s.AddPowerUp("P");
    // The return value, the spawn flag and the active state must agree: a left bar uses the
    // offered power-up, a centred one returns false and leaves it untouched.
    const bool placed = b.bar->Regenerate(&p);
    EXPECT_EQ(placed, !centred);
    EXPECT_EQ(p.IsSpawned(), !centred);
    EXPECT_EQ(p.gameObject().activeSelf(), !centred);
    const float reservedTop = 10 + 0.6f + 1;
    if (centred) {
      // A refused power-up reserves nothing extra, so the cursor stays within the usual 2 units of
      // space above 11.6.
      EXPECT_LE(ObstacleManager::NextY(), reservedTop + 2.0f + 1e-4f);
    } else {
      const Vector3 at = p.transform().position();
      EXPECT_FLOAT_EQ(at.x, -1.40625f);
      // The bar's centre is at 10.3 and the power-up goes 0.9 above it, to 11.2.
      EXPECT_FLOAT_EQ(at.y, 10.3f + 0.6f + 0.3f);
      // Room for the power-up's own height above the offset, so nothing covers it.
      const float s = p.transform().lossyScale().y;
      // At the kit's scale of 0.5 the least cursor is 11.6 + 0.9 + 0.5 = 13, and the most is 11.6
      // + 3 = 14.6, because 3 exceeds 1.4.
      EXPECT_GE(ObstacleManager::NextY(), reservedTop + 0.6f + 0.3f + s - 1e-4f);
      EXPECT_LE(ObstacleManager::NextY(), reservedTop + std::max(0.6f + 0.3f + s, 3.0f) + 1e-4f);
    }
  }
}

TEST(RectangleObstacle, CoinsGoIntoTheOpenPartOfTheRow) {
  struct Case {
    bool left, center, right;
    float fill;
    float x;  // expected coin x; for a centred bar, the right-hand choice
  };
  // The capped bar ends at 0.8125, so the middle of its opening would be 1.8125. The coin is
  // instead 0.703125 past that end, half of the uncapped remainder 0.25 * 5.625. For the centred
  // bar, each side is open from 1.40625 to 2.8125, with its middle at 2.109375.
  const Case cases[] = {
      {true, false, false, 0.5f, 1.40625f},  // middle of the 2.8125-wide opening
      {false, false, true, 0.5f, -1.40625f},
      {true, false, false, 0.75f, 1.515625f},  // capped width: nearer the bar than the middle
      {false, false, true, 0.75f, -1.515625f},
      {false, true, false, 0.5f, 2.109375f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.left << c.center << c.right << " fill " << c.fill);
    BarScene b;
    b.Size(c.fill, 0.05f);
    b.bar->AllowLeft = c.left;
    b.bar->AllowCenter = c.center;
    b.bar->AllowRight = c.right;
    Collectable& coinTemplate = b.s.AddCoinTemplate();
    Collectable& coin = *coinTemplate.gameObject().Clone().GetComponent<Collectable>();
    for (int k = 0; k < 10; ++k) {
      b.bar->Regenerate(nullptr);
      // Switched off in every round, so the active check proves that this AddCoins call turned the
      // coin on.
      coin.gameObject().SetActive(false);
      b.bar->AddCoins(coin);
      EXPECT_TRUE(coin.gameObject().activeSelf());
      const Vector3 at = coin.transform().position();
      EXPECT_FLOAT_EQ(at.y, b.bar->transform().position().y);
      if (c.center) {
        // A centred bar has an opening on both sides and either may be chosen, so only the
        // distance from the middle is fixed.
        EXPECT_FLOAT_EQ(std::fabs(at.x), c.x);
      } else {
        EXPECT_FLOAT_EQ(at.x, c.x);
      }
    }
  }
}

}  // namespace
