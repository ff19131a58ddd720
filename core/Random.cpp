#include "core/Random.h"

#include <atomic>
#include <chrono>

namespace {
uint64_t SplitMix64(uint64_t& x) {
  uint64_t z = (x += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

constexpr uint64_t RotateLeft(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

Random::Random(int seed)
    // Sign-extend so that negative seeds are as distinct as positive ones.
    : Random(Seed64Tag{}, static_cast<uint64_t>(static_cast<int64_t>(seed))) {}

Random::Random(Seed64Tag, uint64_t seed) : _seed(seed) {
  uint64_t x = seed;
  for (uint64_t& word : _state) word = SplitMix64(x);
  // splitmix64 is a bijection over distinct counters, so the state cannot be all zero.
}

Random Random::FromSeed64(uint64_t seed) { return Random(Seed64Tag{}, seed); }

uint64_t Random::ClockSeed() {
  // The counter keeps two generators made within one clock tick apart.
  static std::atomic<uint64_t> counter{0};
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  const auto ticks = static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count());
  uint64_t mix = counter.fetch_add(1) * 0xD1B54A32D192ED03ull;
  return ticks ^ SplitMix64(mix);
}

Random Random::FromClock() { return Random(Seed64Tag{}, ClockSeed()); }

Random Random::At(uint64_t seed, uint64_t draws) {
  Random r(Seed64Tag{}, seed);
  for (uint64_t i = 0; i < draws; ++i) r.NextUInt64();
  return r;
}

uint64_t Random::NextUInt64() {
  ++_draws;
  const uint64_t result = RotateLeft(_state[1] * 5, 7) * 9;
  const uint64_t t = _state[1] << 17;
  _state[2] ^= _state[0];
  _state[3] ^= _state[1];
  _state[1] ^= _state[2];
  _state[0] ^= _state[3];
  _state[2] ^= t;
  _state[3] = RotateLeft(_state[3], 45);
  return result;
}

uint64_t Random::NextBelow(uint64_t bound) {
  if (bound == 0) return 0;
  // Draws below 2^64 mod bound would make the low values more likely; skip them.
  const uint64_t threshold = (0 - bound) % bound;
  for (;;) {
    const uint64_t r = NextUInt64();
    if (r >= threshold) return r % bound;
  }
}

int Random::Next(int n) {
  if (n <= 0) return 0;
  return static_cast<int>(NextBelow(static_cast<uint64_t>(n)));
}

int Random::Next(int a, int b) {
  if (b <= a) return a;
  const uint64_t span = static_cast<uint64_t>(static_cast<int64_t>(b) - static_cast<int64_t>(a));
  return static_cast<int>(static_cast<int64_t>(a) + static_cast<int64_t>(NextBelow(span)));
}

double Random::NextDouble() { return static_cast<double>(NextUInt64() >> 11) * 0x1.0p-53; }
