/*
 * Tests the fill geometry without any UI tree, in a unit square with v pointing up. BuildFillFan
 * writes the filled part as a triangle fan into a caller's vector, and FillCovers answers the same
 * question for a single point. The helpers decide whether a point lies in the fan, so the tests
 * can measure covered area, probe chosen points and compare the two functions with each other.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/InterfaceToolkit.h"

namespace {

// Twice the signed area of the triangle o, a, b: positive when the turn is counterclockwise, zero
// when the points are in line.
float Cross(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool InTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  float d1 = Cross(a, b, p), d2 = Cross(b, c, p), d3 = Cross(c, a, p);
  // The point is outside once it has edges on both sides. Either winding is accepted, and a point
  // exactly on an edge counts as inside.
  bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
  return !(neg && pos);
}

bool InFan(const std::vector<Vector2>& fan, Vector2 p) {
  // Each triangle joins fan[0] to two neighbouring points. Writing i + 1 < size() keeps the
  // unsigned arithmetic from wrapping on an empty fan; with fewer than three points the loop does
  // not run and nothing is covered.
  for (std::size_t i = 1; i + 1 < fan.size(); ++i)
    if (InTriangle(p, fan[0], fan[i], fan[i + 1])) return true;
  return false;
}

/// Fraction of a ring (the indicator's shape: radii 0.3 to 0.5 of the square) that the fan covers,
/// sampled on an n×n grid.
float RingCoverage(const std::vector<Vector2>& fan, int n = 240) {
  int inside = 0, covered = 0;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      // Samples sit at cell centres, so none falls on the border of the square.
      Vector2 p{(x + 0.5f) / n, (y + 0.5f) / n};
      float r = Vector2::Distance(p, {0.5f, 0.5f});
      if (r < 0.3f || r > 0.5f) continue;
      ++inside;
      covered += InFan(fan, p) ? 1 : 0;
    }
  // The grid must be fine enough to hit the ring: n = 1 samples just the centre, and this would
  // divide zero by zero.
  return static_cast<float>(covered) / inside;
}

TEST(UiFill, RadialFanCoversTheFillFractionOfARing) {
  std::vector<Vector2> fan;
  for (int origin = 0; origin < 4; ++origin)
    for (bool clockwise : {true, false})
      for (float amount : {0.1f, 0.25f, 0.3f, 0.5f, 0.66f, 0.75f, 0.9f, 1.0f}) {
        SCOPED_TRACE(::testing::Message() << "origin " << origin << " cw " << clockwise << " amount " << amount);
        BuildFillFan(FillMethod::Radial360, amount, origin, clockwise, fan);
        // A ring's covered share equals the share of the full turn. The square's own area would
        // not do: a 0.1 fill is 36 degrees from the middle of an edge and covers 0.125 * tan(36°),
        // about 0.091 of the square.
        EXPECT_NEAR(RingCoverage(fan), amount, 0.01f);
      }
  // The vector still holds the full fan of the last loop pass, so this also requires an empty fill
  // to clear it.
  BuildFillFan(FillMethod::Radial360, 0, 0, true, fan);
  EXPECT_TRUE(fan.empty());
}

TEST(UiFill, RadialFillStartsAtTheOriginAndTurnsTheChosenWay) {
  // A quarter fill, seen on screen (v up): which quadrant centre is drawn.
  struct Case {
    Origin360 origin;
    bool clockwise;
    Vector2 drawn, notDrawn;
  };
  // The origin is the middle of an edge. From the top, a clockwise quarter turn sweeps to the
  // right edge and fills the upper right quadrant, centre (0.75, 0.75); counterclockwise it fills
  // the upper left one.
  const Case cases[] = {
      {Origin360::Top, true, {0.75f, 0.75f}, {0.25f, 0.75f}},
      {Origin360::Top, false, {0.25f, 0.75f}, {0.75f, 0.75f}},
      {Origin360::Bottom, true, {0.25f, 0.25f}, {0.75f, 0.25f}},
      {Origin360::Right, true, {0.75f, 0.25f}, {0.75f, 0.75f}},
      {Origin360::Left, false, {0.25f, 0.25f}, {0.25f, 0.75f}},
  };
  std::vector<Vector2> fan;
  for (const auto& c : cases) {
    int origin = static_cast<int>(c.origin);
    SCOPED_TRACE(::testing::Message() << "origin " << origin << " cw " << c.clockwise);
    BuildFillFan(FillMethod::Radial360, 0.25f, origin, c.clockwise, fan);
    EXPECT_TRUE(InFan(fan, c.drawn));
    EXPECT_FALSE(InFan(fan, c.notDrawn));
    EXPECT_TRUE(FillCovers(FillMethod::Radial360, 0.25f, origin, c.clockwise, c.drawn));
    EXPECT_FALSE(FillCovers(FillMethod::Radial360, 0.25f, origin, c.clockwise, c.notDrawn));
  }
}

TEST(UiFill, FanAndPointTestAgree) {
  std::vector<Vector2> fan;
  for (FillMethod m : {FillMethod::None, FillMethod::Horizontal, FillMethod::Vertical, FillMethod::Radial360})
    for (int origin = 0; origin < 2; ++origin)
      for (float amount : {0.2f, 0.55f, 0.8f}) {
        BuildFillFan(m, amount, origin, true, fan);
        int disagreements = 0, total = 0;
        for (int y = 0; y < 50; ++y)
          for (int x = 0; x < 50; ++x) {
            // The uneven offsets keep samples off the straight fill edges: 0.2, 0.55 and 0.8 are
            // 10, 27.5 and 40 cells, while samples lie at .37 and .61 within a cell. On an edge
            // the two functions might round differently.
            Vector2 p{(x + 0.37f) / 50, (y + 0.61f) / 50};
            ++total;
            disagreements += InFan(fan, p) != FillCovers(m, amount, origin, true, p) ? 1 : 0;
          }
        // Of 2500 samples, 25 may differ.
        EXPECT_LE(disagreements, total / 100) << "method " << static_cast<int>(m) << " amount " << amount;
      }
}

TEST(UiFill, LinearFillsGrowFromTheirOrigin) {
  struct Case {
    FillMethod method;
    int origin;
    Vector2 drawn, notDrawn;
  };
  // With an amount of 0.3, a fill from the left covers x from 0 to 0.3, so 0.2 is drawn and 0.4 is
  // not; from the right it covers 0.7 to 1. Vertical fills work alike in y.
  const Case cases[] = {
      {FillMethod::Horizontal, static_cast<int>(OriginHorizontal::Left), {0.2f, 0.5f}, {0.4f, 0.5f}},
      {FillMethod::Horizontal, static_cast<int>(OriginHorizontal::Right), {0.8f, 0.5f}, {0.6f, 0.5f}},
      {FillMethod::Vertical, static_cast<int>(OriginVertical::Bottom), {0.5f, 0.2f}, {0.5f, 0.4f}},
      {FillMethod::Vertical, static_cast<int>(OriginVertical::Top), {0.5f, 0.8f}, {0.5f, 0.6f}},
  };
  std::vector<Vector2> fan;
  for (const auto& c : cases) {
    BuildFillFan(c.method, 0.3f, c.origin, true, fan);
    EXPECT_TRUE(InFan(fan, c.drawn));
    EXPECT_FALSE(InFan(fan, c.notDrawn));
    EXPECT_TRUE(FillCovers(c.method, 0.3f, c.origin, true, c.drawn));
    EXPECT_FALSE(FillCovers(c.method, 0.3f, c.origin, true, c.notDrawn));
  }
}

}  // namespace
