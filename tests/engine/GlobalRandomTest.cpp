#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/GlobalRandom.h"

namespace {

TEST(GlobalRandom, SeedingRepeatsTheSequence) {
  GlobalRandom::Seed(77);
  std::vector<float> first;
  for (int i = 0; i < 50; ++i) first.push_back(GlobalRandom::Range(-3.0f, 8.0f));
  const int firstInt = GlobalRandom::Range(0, 1000);
  GlobalRandom::Seed(77);
  for (float expected : first) ASSERT_EQ(GlobalRandom::Range(-3.0f, 8.0f), expected);
  EXPECT_EQ(GlobalRandom::Range(0, 1000), firstInt);

  GlobalRandom::Seed(78);
  EXPECT_NE(GlobalRandom::Range(-3.0f, 8.0f), first[0]);
}

TEST(GlobalRandom, FloatRangesIncludeBothEnds) {
  struct Case {
    float a, b;
  };
  const Case cases[] = {{0.0f, 1.0f}, {-2.5f, 2.5f}, {10.0f, 10.5f}, {5.0f, 2.0f}, {-1e6f, 1e6f}};
  GlobalRandom::Seed(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.a << ", " << c.b << "]");
    const float lo = std::min(c.a, c.b), hi = std::max(c.a, c.b);
    float seenLo = hi, seenHi = lo;
    for (int i = 0; i < 200000; ++i) {
      const float v = GlobalRandom::Range(c.a, c.b);
      ASSERT_GE(v, lo);
      ASSERT_LE(v, hi);
      seenLo = std::min(seenLo, v);
      seenHi = std::max(seenHi, v);
    }
    const float tolerance = (hi - lo) * 1e-4f;
    EXPECT_LE(seenLo, lo + tolerance);
    EXPECT_GE(seenHi, hi - tolerance);
  }
  EXPECT_EQ(GlobalRandom::Range(4.25f, 4.25f), 4.25f);
}

TEST(GlobalRandom, ValueCoversTheClosedUnitInterval) {
  GlobalRandom::Seed(2);
  float seenLo = 1, seenHi = 0, sum = 0;
  constexpr int kDraws = 200000;
  for (int i = 0; i < kDraws; ++i) {
    const float v = GlobalRandom::Value();
    ASSERT_GE(v, 0.0f);
    ASSERT_LE(v, 1.0f);
    seenLo = std::min(seenLo, v);
    seenHi = std::max(seenHi, v);
    sum += v;
  }
  EXPECT_LE(seenLo, 1e-4f);
  EXPECT_GE(seenHi, 1.0f - 1e-4f);
  EXPECT_NEAR(sum / kDraws, 0.5f, 0.01f);
}

TEST(GlobalRandom, IntRangesExcludeTheUpperEnd) {
  struct Case {
    int a, b;
  };
  const Case cases[] = {{0, 2}, {-3, 3}, {5, 6}, {100, 110}};
  GlobalRandom::Seed(3);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.a << ", " << c.b << ")");
    std::vector<int> counts(static_cast<size_t>(c.b - c.a));
    for (int i = 0; i < 10000; ++i) {
      const int v = GlobalRandom::Range(c.a, c.b);
      ASSERT_GE(v, c.a);
      ASSERT_LT(v, c.b);
      ++counts[static_cast<size_t>(v - c.a)];
    }
    for (int count : counts) EXPECT_GT(count, 0);  // every value, both ends of [a, b - 1], comes up
  }
  EXPECT_EQ(GlobalRandom::Range(4, 4), 4);
  EXPECT_EQ(GlobalRandom::Range(9, 1), 9);
}

}  // namespace
