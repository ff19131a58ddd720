// Lerp with its clamp, and approximate float equality.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "core/MathUtil.h"

namespace {

struct LerpCase {
  float a, b, t, expected;
};

class MathLerp : public ::testing::TestWithParam<LerpCase> {};

TEST_P(MathLerp, ClampsTAndLandsOnTheEnds) {
  const LerpCase& c = GetParam();
  EXPECT_EQ(Math::Lerp(c.a, c.b, c.t), c.expected) << c.a << " " << c.b << " " << c.t;
}

INSTANTIATE_TEST_SUITE_P(Table, MathLerp,
                         ::testing::Values(LerpCase{0, 10, 0.5f, 5}, LerpCase{0, 10, 0, 0}, LerpCase{0, 10, 1, 10},
                                           LerpCase{0, 10, -1, 0}, LerpCase{0, 10, 7, 10}, LerpCase{10, 0, 0.25f, 7.5f},
                                           LerpCase{-2, 2, 0.75f, 1}, LerpCase{3, 3, 0.4f, 3},
                                           // Exactly b at t >= 1, even where a + (b - a) would round.
                                           LerpCase{0.1f, 0.7f, 1, 0.7f}, LerpCase{0.1f, 0.7f, 1.5f, 0.7f},
                                           LerpCase{1, 0, 1e9f, 0},
                                           // a + (b - a) * 1 rounds off b for these.
                                           LerpCase{0.35f, 0.95f, 1, 0.95f}, LerpCase{0.8f, 0.15f, 1, 0.15f},
                                           LerpCase{0.9f, 0.33f, 2, 0.33f}, LerpCase{0.35f, -3.7f, 1, -3.7f}));

TEST(MathLerpTest, VectorsAndColoursLerpPerComponent) {
  Vector2 v = Math::Lerp(Vector2{0, 10}, Vector2{10, 20}, 0.5f);
  EXPECT_EQ(v, (Vector2{5, 15}));
  Vector3 w = Math::Lerp(Vector3{0, 0, 0}, Vector3{1, 2, 3}, 2);
  EXPECT_EQ(w, (Vector3{1, 2, 3}));
  Color c = Math::Lerp(Color{0, 0, 0, 1}, Color{1, 0.5f, 0.25f, 0}, 0.5f);
  EXPECT_FLOAT_EQ(c.r, 0.5f);
  EXPECT_FLOAT_EQ(c.g, 0.25f);
  EXPECT_FLOAT_EQ(c.b, 0.125f);
  EXPECT_FLOAT_EQ(c.a, 0.5f);
  Color end = Math::Lerp(Color{0.3f, 0.3f, 0.3f, 0.3f}, Color{0.9f, 0.1f, 0.7f, 1}, 1.2f);
  EXPECT_EQ(end.r, 0.9f);
  EXPECT_EQ(end.a, 1);
}

struct ApproxCase {
  const char* name;
  float a, b;
  bool equal;
};

class MathApproximately : public ::testing::TestWithParam<ApproxCase> {};

TEST_P(MathApproximately, ToleranceIsRelativeWithATinyFloor) {
  const ApproxCase& c = GetParam();
  EXPECT_EQ(Math::Approximately(c.a, c.b), c.equal) << c.a << " vs " << c.b;
  EXPECT_EQ(Math::Approximately(c.b, c.a), c.equal) << "symmetric";
}

constexpr float kMin = std::numeric_limits<float>::min();

INSTANTIATE_TEST_SUITE_P(Table, MathApproximately,
                         ::testing::Values(ApproxCase{"Same", 1, 1, true}, ApproxCase{"Zeros", 0, -0.0f, true},
                                           ApproxCase{"OneUlpAtOne", 1, std::nextafter(1.0f, 2.0f), true},
                                           ApproxCase{"SumRounding", 0.1f + 0.2f, 0.3f, true},
                                           ApproxCase{"OnePartInAHundredThousand", 1, 1.00001f, false},
                                           ApproxCase{"Large", 1e6f, 1e6f + 0.5f, true},
                                           ApproxCase{"LargeApart", 1e6f, 1e6f + 2, false},
                                           ApproxCase{"TinyDifferenceNearZero", 0, 7 * kMin, true},
                                           ApproxCase{"AtTheFloorIsNotEqual", 0, 8 * kMin, false},
                                           ApproxCase{"SmallButRealNearZero", 0, 1e-30f, false},
                                           ApproxCase{"Signs", 0.5f, -0.5f, false},
                                           ApproxCase{"AlmostFullFade", 1, 0.9999f, false},
                                           ApproxCase{"FullFade", 1, Math::Lerp(0, 1, 1), true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MathEpsilon, IsTheSmallestNormalFloat) {
  EXPECT_EQ(Math::Epsilon, std::numeric_limits<float>::min());
  EXPECT_GT(Math::Epsilon, 0);
  EXPECT_EQ(Math::Clamp(5, 0, 3), 3);
  EXPECT_EQ(Math::Clamp(-5, 0, 3), 0);
  EXPECT_EQ(Math::Clamp01(0.25f), 0.25f);
}

// The backdrop wraps every mote with it each frame: it must be std::fmod exactly, or the motes
// would move. Random pairs over wide ranges, near-multiples, and the edge cases.
TEST(MathFmod, IsStdFmodBitForBit) {
  auto same = [](float x, float y) {
    const float a = Math::Fmod(x, y), b = std::fmod(x, y);
    if (std::isnan(b)) return std::isnan(a);
    return std::memcmp(&a, &b, sizeof a) == 0;
  };
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(-1, 1), exponent(-20, 30);
  for (int i = 0; i < 200000; ++i) {
    const float y = std::exp2(exponent(rng)) * (1 + std::fabs(unit(rng)));
    const float x = unit(rng) * y * std::exp2(std::fabs(exponent(rng)));
    ASSERT_TRUE(same(x, y)) << x << " mod " << y;
    // Near a whole multiple, where the division rounds.
    const float k = std::round(x / y) * y;
    for (float near : {k, std::nextafter(k, 0.0f), std::nextafter(k, 1e30f), -k})
      ASSERT_TRUE(same(near, y)) << near << " mod " << y;
  }
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  for (float x : {0.0f, -0.0f, 1.0f, -1.0f, 3e38f, -3e38f, inf, -inf, nan, 1e-40f})
    for (float y : {1.0f, 0.1f, 7.5f, 1e-40f, 0.0f, -0.0f, -3.0f, inf, nan})
      EXPECT_TRUE(same(x, y)) << x << " mod " << y;
}

}  // namespace
