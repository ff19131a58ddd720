/*
 * Checks the dotted line that previews a shot: how its dots are created, placed, sized, coloured
 * and hidden, and the curve behind their size. The dots are built at the guide's first frame from
 * its count, size and curve, so GuideScene sets those fields and then runs a frame. After that,
 * Start lays the dots out and shows their group, and Stop hides it.
 */
#include <gtest/gtest.h>

#include "platform/GameObject.h"
#include "player/ProjectileGuide.h"
#include "support/GameTestScene.h"

namespace {

struct GuideScene {
  explicit GuideScene(int count = 8, Curve curve = Curve::Constant(1), float size = 0.1f) {
    // Set before the first frame, because the dots are built during it.
    scene.guide->PointsCount = count;
    scene.guide->PointSize = size;
    scene.guide->MagnitudeCurve = std::move(curve);
    scene.Frame();
  }
  GameTestScene scene;
  ProjectileGuide& guide() { return *scene.guide; }
};

TEST(ProjectileGuide, FirstFrameBuildsHiddenDotsUnderTheirOwnRoot) {
  GuideScene s(3);
  GameObject* origin = s.guide().GraphOrigin();
  ASSERT_NE(origin, nullptr);
  EXPECT_EQ(origin->name(), "ProjectileGuide");
  // Without a parent the group does not move with the player, so the dots keep the positions that
  // Start gave them.
  EXPECT_EQ(origin->parent(), nullptr);
  EXPECT_FALSE(origin->activeSelf());
  ASSERT_EQ(s.guide().Points().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SpriteRenderer* dot = s.guide().Points()[i];
    EXPECT_EQ(dot->gameObject().name(), "Point_" + std::to_string(i));
    EXPECT_EQ(dot->gameObject().parent(), origin);
    EXPECT_EQ(dot->sortingLayer, SortingLayer::Player);
  }
}

TEST(ProjectileGuide, ACopyKeepsTheFieldsAndMakesDotsOfItsOwnAtItsFirstFrame) {
  // A first key of 0.25 tells the copied curve apart from an empty one, which evaluates to 0.
  GuideScene s(3, Curve{{0, 0.25f}, {1, 1}}, 0.2f);
  GameObject& copy = s.guide().gameObject().Clone();
  auto& copied = *copy.GetComponent<ProjectileGuide>();
  EXPECT_EQ(copied.GraphOrigin(), nullptr) << "the original's dots stay the original's";
  EXPECT_TRUE(copied.Points().empty());
  EXPECT_EQ(copied.PointsCount, 3);
  EXPECT_FLOAT_EQ(copied.PointSize, 0.2f);
  EXPECT_FLOAT_EQ(copied.MagnitudeCurve.Evaluate(0), 0.25f);
  s.scene.Frame();
  ASSERT_NE(copied.GraphOrigin(), nullptr);
  EXPECT_NE(copied.GraphOrigin(), s.guide().GraphOrigin());
  EXPECT_EQ(copied.Points().size(), 3u);
}

TEST(ProjectileGuide, DotsLieOnALineSpacedByTheForce) {
  struct Case {
    Vector2 start;
    Vector2 force;
  };
  const Case cases[] = {{{0, 0}, {0, 0.6f}}, {{1, -3}, {0.3f, 0.4f}}, {{2, 2}, {0, 0}}};
  for (const Case& c : cases) {
    GuideScene s;
    s.guide().Start(c.start, c.force);
    EXPECT_TRUE(s.guide().GraphOrigin()->activeSelf());
    // Dot k lies k forces away from the start, so none sits on the start itself. With a force of
    // (0, 0.6) the eighth is at 8 × 0.6 = 4.8, and with no force they all fall on the start.
    for (int k = 1; k <= 8; ++k) {
      Vector3 p = s.guide().Points()[k - 1]->transform().position();
      EXPECT_NEAR(p.x, c.start.x + k * c.force.x, 1e-5);
      EXPECT_NEAR(p.y, c.start.y + k * c.force.y, 1e-5);
      EXPECT_EQ(p.z, 0);
    }
  }
  GuideScene s;
  s.guide().Start({0, 0}, {0, 0.6f});
  EXPECT_NEAR(s.guide().Points()[7]->transform().position().y, 4.8f, 1e-5);
}

TEST(ProjectileGuide, CurveOfTheLengthSetsSizeAndOpacity) {
  struct Case {
    Vector2 force;
    float c;
  };
  // Curve 0 at 0 rising to 1 at 0.6: the dots grow with the swipe.
  const Case cases[] = {{{0, 0.3f}, 0.5f}, {{0.36f, 0.48f}, 1}, {{0, 0}, 0}};
  for (const Case& c : cases) {
    GuideScene s(4, Curve::Linear(0, 0, 0.6f, 1), 0.2f);
    s.guide().SetPointColor({0.1f, 0.2f, 0.3f, 0.9f});
    s.guide().Start({0, 0}, c.force);
    for (SpriteRenderer* dot : s.guide().Points()) {
      EXPECT_NEAR(dot->transform().localScale().x, c.c * 0.2f, 1e-6);
      EXPECT_NEAR(dot->transform().localScale().y, c.c * 0.2f, 1e-6);
      EXPECT_EQ(dot->color.r, 0.1f);
      EXPECT_EQ(dot->color.g, 0.2f);
      EXPECT_EQ(dot->color.b, 0.3f);
      // Opacity comes from the curve alone; the 0.9 passed in with the colour is dropped.
      EXPECT_NEAR(dot->color.a, c.c, 1e-6);
    }
    // Holds for the zero force too: the group is active although its dots have no size and are
    // fully transparent.
    EXPECT_TRUE(s.guide().GraphOrigin()->activeSelf());
  }
}

TEST(ProjectileGuide, ColourChangesShowAtTheNextStart) {
  GuideScene s(2);
  s.guide().SetPointColor({1, 0, 0, 1});
  s.guide().Start({0, 0}, {0, 0.2f});
  s.guide().SetPointColor({0, 1, 0, 1});
  // The new colour is merely stored until the next Start, so dots already on screen stay red.
  EXPECT_EQ(s.guide().Points()[0]->color, Color(1, 0, 0, 1));
  s.guide().Start({0, 0}, {0, 0.2f});
  EXPECT_EQ(s.guide().Points()[0]->color, Color(0, 1, 0, 1));
}

TEST(ProjectileGuide, StopHidesAndKeepsTheLayout) {
  GuideScene s(2);
  s.guide().Start({0, 0}, {0, 0.5f});
  s.guide().Stop();
  EXPECT_FALSE(s.guide().GraphOrigin()->activeSelf());
  // Two forces of 0.5 from the start, unchanged by Stop, which switches off the group and leaves
  // the dots where they are.
  EXPECT_NEAR(s.guide().Points()[1]->transform().position().y, 1.0f, 1e-6);
}

// With a count of 0 the root object is still made, so Start has a group to activate.
TEST(ProjectileGuide, NoDotsOnlyActivatesTheGroup) {
  GuideScene s(0);
  EXPECT_TRUE(s.guide().Points().empty());
  s.guide().Start({0, 0}, {0, 0.5f});
  EXPECT_TRUE(s.guide().GraphOrigin()->activeSelf());
  EXPECT_TRUE(s.guide().GraphOrigin()->children().empty());
}

TEST(MagnitudeCurve, EvaluatesPiecewiseLinearWithClamping) {
  Curve curve{{0.1f, 0.2f}, {0.5f, 1}, {0.3f, 0.4f}};  // keys sorted by time
  struct Case {
    float t, v;
  };
  // 0.2 lies halfway between the keys at 0.1 and 0.3 and gives 0.3; 0.4 lies halfway between 0.3
  // and 0.5 and gives 0.7. Times before the first key or after the last take that key's value.
  for (const Case& c :
       {Case{-1, 0.2f}, Case{0.1f, 0.2f}, Case{0.2f, 0.3f}, Case{0.4f, 0.7f}, Case{0.5f, 1}, Case{9, 1}})
    EXPECT_NEAR(curve.Evaluate(c.t), c.v, 1e-6) << c.t;
  EXPECT_EQ(Curve{}.Evaluate(0.3f), 0);
}

}  // namespace
