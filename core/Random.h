#pragma once

#include <array>
#include <cstdint>

/// Seeded pseudo-random generator: xoshiro256** seeded through splitmix64.
/// The same seed yields the same sequence on every compiler and platform, because both the
/// generator and the mapping to ranges are written out here (no std:: distributions).
/// Not for cryptography. Not thread-safe; give each thread its own instance.
class Random {
 public:
  /// Seeds the generator; the full 64-bit state is expanded from the seed with splitmix64.
  explicit Random(int seed);

  /// A generator seeded with a full 64-bit value.
  static Random FromSeed64(uint64_t seed);

  /// A generator seeded from the wall clock and a per-process counter (not reproducible).
  static Random FromClock();
  /// A seed from the wall clock and a per-process counter, for FromSeed64.
  static uint64_t ClockSeed();

  /// Uniform whole number in [0, n); 0 when n <= 0. Rejection keeps it free of modulo bias.
  int Next(int n);

  /// Uniform whole number in [a, b); a when b <= a.
  int Next(int a, int b);

  /// Uniform double in [0, 1), on a grid of 2^-53.
  double NextDouble();

  /// The raw 64-bit output of the generator.
  uint64_t NextUInt64();

  /// Uniform whole number in [0, bound); 0 when bound is 0.
  uint64_t NextBelow(uint64_t bound);

  /// The 64-bit seed this sequence started from (an int seed sign-extended).
  uint64_t seed() const { return _seed; }
  /// Raw outputs drawn since the seed: with seed() it names the generator's state, so a run
  /// record can carry it without trusting a raw state.
  uint64_t draws() const { return _draws; }
  /// A generator at `draws` outputs after `seed`.
  static Random At(uint64_t seed, uint64_t draws);

 private:
  struct Seed64Tag {};
  Random(Seed64Tag, uint64_t seed);

  std::array<uint64_t, 4> _state{};
  uint64_t _seed = 0;
  uint64_t _draws = 0;
};
