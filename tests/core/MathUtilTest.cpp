// Lerp with its clamp, and approximate float equality.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/MathUtil.h"

namespace {

// Lerp results are compared with EXPECT_EQ, so expected has to be the exact float that Lerp
// returns, not a rounded approximation of it.
struct LerpCase {
  float a, b, t, expected;
};

class MathLerp : public ::testing::TestWithParam<LerpCase> {};

// A t outside 0 to 1 is clamped first: for a = 0 and b = 10, t = -1 gives 0 and t = 7 gives 10.
// Inside the range the value moves linearly, also downwards: 10 to 0 at t = 0.25 gives 10 - 2.5 =
// 7.5.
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
  // The factor 2 clamps to 1 for vectors too; without the clamp this would give {2, 4, 6}.
  Vector3 w = Math::Lerp(Vector3{0, 0, 0}, Vector3{1, 2, 3}, 2);
  EXPECT_EQ(w, (Vector3{1, 2, 3}));
  Color c = Math::Lerp(Color{0, 0, 0, 1}, Color{1, 0.5f, 0.25f, 0}, 0.5f);
  EXPECT_FLOAT_EQ(c.r, 0.5f);
  EXPECT_FLOAT_EQ(c.g, 0.25f);
  EXPECT_FLOAT_EQ(c.b, 0.125f);
  EXPECT_FLOAT_EQ(c.a, 0.5f);
  // At 1.2 the clamp must return the end colour bit for bit, which is why these checks use
  // EXPECT_EQ while the halfway ones above allow a few ulps.
  Color end = Math::Lerp(Color{0.3f, 0.3f, 0.3f, 0.3f}, Color{0.9f, 0.1f, 0.7f, 1}, 1.2f);
  EXPECT_EQ(end.r, 0.9f);
  EXPECT_EQ(end.a, 1);
}

// The name becomes the suffix of the generated test, so it must be unique in the table and hold
// only characters that GoogleTest accepts in test names.
struct ApproxCase {
  const char* name;
  float a, b;
  bool equal;
};

class MathApproximately : public ::testing::TestWithParam<ApproxCase> {};

TEST_P(MathApproximately, ToleranceIsRelativeWithATinyFloor) {
  const ApproxCase& c = GetParam();
  EXPECT_EQ(Math::Approximately(c.a, c.b), c.equal) << c.a << " vs " << c.b;
  // Swapping the arguments must not change the answer, which a tolerance scaled by just one of
  // them could not promise.
  EXPECT_EQ(Math::Approximately(c.b, c.a), c.equal) << "symmetric";
}

constexpr float kMin = std::numeric_limits<float>::min();

// The rows bracket the tolerance from both sides. Near 1e6 a gap of 0.5 passes and 2 fails, while
// near 1 a gap of 0.00001 already fails, so the tolerance has to grow with the operands. Against
// zero the floor takes over: 7 * kMin passes and 8 * kMin does not, so the comparison at the floor
// is strict.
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

// For floating types min() is the smallest positive normal value, not the most negative one, and
// it is far below epsilon(), the gap between 1 and the next float.
TEST(MathEpsilon, IsTheSmallestNormalFloat) {
  EXPECT_EQ(Math::Epsilon, std::numeric_limits<float>::min());
  EXPECT_GT(Math::Epsilon, 0);
  EXPECT_EQ(Math::Clamp(5, 0, 3), 3);
  EXPECT_EQ(Math::Clamp(-5, 0, 3), 0);
  EXPECT_EQ(Math::Clamp01(0.25f), 0.25f);
}

}  // namespace
