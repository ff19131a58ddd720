#pragma once
#include <algorithm>
#include <vector>

/// A piecewise-linear curve through (time, value) keys. Before the first key and after the last
/// it holds the end values; an empty curve is 0 everywhere.
class Curve {
 public:
  struct Key {
    float time = 0;
    float value = 0;
  };

  Curve() = default;
  Curve(std::initializer_list<Key> keys) : _keys(keys) { Sort(); }
  explicit Curve(std::vector<Key> keys) : _keys(std::move(keys)) { Sort(); }

  /// A curve of one constant value.
  static Curve Constant(float value) { return Curve{{0, value}}; }
  /// From (t0, v0) to (t1, v1).
  static Curve Linear(float t0, float v0, float t1, float v1) { return Curve{{t0, v0}, {t1, v1}}; }

  void AddKey(float time, float value) {
    _keys.push_back({time, value});
    Sort();
  }
  const std::vector<Key>& keys() const { return _keys; }

  float Evaluate(float t) const {
    if (_keys.empty()) return 0;
    if (t <= _keys.front().time) return _keys.front().value;
    if (t >= _keys.back().time) return _keys.back().value;
    auto hi = std::upper_bound(_keys.begin(), _keys.end(), t, [](float x, const Key& k) { return x < k.time; });
    auto lo = hi - 1;
    float span = hi->time - lo->time;
    if (span <= 0) return hi->value;
    return lo->value + (hi->value - lo->value) * ((t - lo->time) / span);
  }

 private:
  void Sort() {
    std::stable_sort(_keys.begin(), _keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
  }
  std::vector<Key> _keys;
};
