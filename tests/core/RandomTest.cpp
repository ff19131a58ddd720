/*
 * Fixes the exact output of Random for given seeds and checks the ranges, copying and evenness of
 * its draws. Each draw advances the generator's state, so tests that compare sequences start from
 * fresh generators with equal seeds or from a copy. Ranges are half-open, and an empty one returns
 * its lower end without using up a draw.
 */
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <vector>

#include "core/Random.h"

namespace {

// Each array holds the first results of one kind of call on a newly seeded generator; the arrays
// are not successive parts of one run.
struct PinnedSequence {
  int seed;
  std::array<uint64_t, 3> raw;
  std::array<int, 8> below100;
  std::array<double, 3> doubles;
  std::array<int, 8> minus5To5;
};

// Observed once and pinned: any change to the generator, its seeding or the range mapping
// changes generated levels for a given seed, so it must show up here.
const PinnedSequence kPinned[] = {
    {0,
     {0x99EC5F36CB75F2B4ull, 0xBF6E1F784956452Aull, 0x1A5F849D4933E6E0ull},
     {20, 82, 68, 32, 37, 98, 44, 3},
     {0.60126299941790484, 0.74777409254723981, 0.10301998939503632},
     {-5, -3, 3, -3, 2, 3, -1, -2}},
    {42,
     {0x15780B2E0C2EC716ull, 0x6104D9866D113A7Eull, 0xAE17533239E499A1ull},
     {42, 2, 9, 93, 76, 84, 54, 7},
     {0.083862971059882163, 0.37898025066266861, 0.68004341102813937},
     {-3, -3, 4, -2, 1, -1, -1, 2}},
    {-7,
     {0xF305399B3B63F2C2ull, 0xD693DD0A37AE5BDCull, 0x736E8338A3F226B9ull},
     {94, 52, 65, 37, 71, 34, 70, 15},
     {0.9492984775528297, 0.8381937169976309, 0.45090503819296446},
     {-1, -3, 0, 2, -4, -1, -5, 0}},
};

TEST(Random, FixedSeedsGiveThePinnedSequences) {
  for (const PinnedSequence& p : kPinned) {
    SCOPED_TRACE(p.seed);
    Random raw(p.seed);
    for (uint64_t expected : p.raw) EXPECT_EQ(raw.NextUInt64(), expected);
    // A new generator is needed for each kind of call, since the raw draws above have already
    // moved the first one on.
    Random below(p.seed);
    for (int expected : p.below100) EXPECT_EQ(below.Next(100), expected);
    Random doubles(p.seed);
    for (double expected : p.doubles) EXPECT_EQ(doubles.NextDouble(), expected);
    Random ranged(p.seed);
    for (int expected : p.minus5To5) EXPECT_EQ(ranged.Next(-5, 5), expected);
  }
}

TEST(Random, CopiesContinueTheSameSequence) {
  Random a(123);
  a.Next(10);
  // The copy is made after a draw, so it has to carry the current state and not just the seed.
  Random b = a;
  for (int i = 0; i < 100; ++i) ASSERT_EQ(a.Next(1000), b.Next(1000));
}

TEST(Random, DifferentSeedsDiffer) {
  Random a(1), b(2), c = Random::FromClock(), d = Random::FromClock();
  EXPECT_NE(a.NextUInt64(), b.NextUInt64());
  EXPECT_NE(c.NextUInt64(), d.NextUInt64());
}

TEST(Random, DrawsStayInTheirRanges) {
  struct Case {
    int a, b;
  };
  // From INT_MIN to INT_MAX the width is 2^32 - 1, which does not fit in an int, so computing b -
  // a in int would overflow.
  const Case cases[] = {{0, 1},       {0, 2},      {0, 7}, {-3, 4}, {10, 11}, {-100, -90}, {INT_MIN, INT_MAX},
                        {INT_MIN, 0}, {0, INT_MAX}};
  Random r(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << c.a << ", " << c.b << ")");
    for (int i = 0; i < 10000; ++i) {
      const int v = r.Next(c.a, c.b);
      ASSERT_GE(v, c.a);
      ASSERT_LT(v, c.b);
    }
  }
  for (int n : {1, 2, 3, 10, INT_MAX}) {
    for (int i = 0; i < 10000; ++i) {
      const int v = r.Next(n);
      ASSERT_GE(v, 0);
      ASSERT_LT(v, n);
    }
  }
  for (int i = 0; i < 100000; ++i) {
    const double v = r.NextDouble();
    ASSERT_GE(v, 0.0);
    ASSERT_LT(v, 1.0);
  }
}

// A limit of zero or less gives 0, and a reversed pair gives its first argument: Next(5, 2)
// returns 5. Ranges holding one value, such as [-2, -1), can only return that value.
TEST(Random, EmptyRangesReturnTheirLowerEnd) {
  Random r(5);
  EXPECT_EQ(r.Next(0), 0);
  EXPECT_EQ(r.Next(-4), 0);
  EXPECT_EQ(r.Next(INT_MIN), 0);
  EXPECT_EQ(r.Next(3, 3), 3);
  EXPECT_EQ(r.Next(5, 2), 5);
  EXPECT_EQ(r.Next(INT_MAX, INT_MIN), INT_MAX);
  EXPECT_EQ(r.Next(1), 0);
  EXPECT_EQ(r.Next(-2, -1), -2);
}

TEST(Random, EmptyRangesDrawNothing) {
  // A guarded call must not advance the sequence, or level choices after it would shift.
  Random a(9), b(9);
  a.Next(0);
  a.Next(4, 4);
  EXPECT_EQ(a.Next(1000), b.Next(1000));
}

TEST(Random, EveryValueOfASmallRangeComesUpEvenly) {
  // The fixed seed makes the counts repeat on each run, so this statistical check cannot fail at
  // random.
  Random r(2024);
  constexpr int kDraws = 60000;
  for (int n : {2, 3, 6}) {
    std::vector<int> counts(static_cast<size_t>(n));
    for (int i = 0; i < kDraws; ++i) ++counts[static_cast<size_t>(r.Next(n))];
    const double expected = static_cast<double>(kDraws) / n;
    // For n = 6 the expected count is 10000 and the margin 500, over five standard deviations of
    // about 91.
    for (int count : counts) EXPECT_NEAR(count, expected, expected * 0.05) << "n = " << n;
  }
  int low = 0;
  for (int i = 0; i < kDraws; ++i) low += r.NextDouble() < 0.25 ? 1 : 0;
  EXPECT_NEAR(low, kDraws / 4, kDraws / 4 * 0.05);
}

}  // namespace
