#pragma once
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "core/Color.h"
#include "core/Vector.h"

namespace Math {

/// Degrees to radians and back (rotations are kept in degrees).
constexpr float DegToRad = std::numbers::pi_v<float> / 180.0f;
constexpr float RadToDeg = 180.0f / std::numbers::pi_v<float>;

constexpr float Clamp01(float t) { return t < 0 ? 0 : (t > 1 ? 1 : t); }
constexpr float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

/// a + (b - a) * t with t clamped to 0..1, so a finished fade lands exactly on b.
/// (At t = 1 the formula can round off b by an ulp, hence the explicit end.)
constexpr float Lerp(float a, float b, float t) {
  t = Clamp01(t);
  return t >= 1 ? b : a + (b - a) * t;
}
constexpr Vector2 Lerp(Vector2 a, Vector2 b, float t) { return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t)}; }
constexpr Vector3 Lerp(Vector3 a, Vector3 b, float t) {
  return {Lerp(a.x, b.x, t), Lerp(a.y, b.y, t), Lerp(a.z, b.z, t)};
}
constexpr Color Lerp(Color a, Color b, float t) {
  return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)};
}

/// The smallest positive normal float: the tolerance floor of Approximately.
constexpr float Epsilon = std::numeric_limits<float>::min();

/// |a - b| < max(1e-6 * max(|a|, |b|), 8 * Epsilon): equality up to float noise.
inline bool Approximately(float a, float b) {
  return std::fabs(b - a) < std::max(0.000001f * std::max(std::fabs(a), std::fabs(b)), Epsilon * 8);
}

/// std::fmod(x, y), bit for bit (sign of zero included), without glibc's loop over the
/// exponents: the whole quotient in double precision (exact while it stays below 2^28), corrected
/// by one step where the division rounded across a whole number. Other cases go to std::fmod.
inline float Fmod(float x, float y) {
  if (!(y > 0 && std::isfinite(y)) || !(std::fabs(x) < y * 268435456.0f)) return std::fmod(x, y);
  const double dx = x, dy = y;
  double r = dx - std::trunc(dx / dy) * dy;
  if (x >= 0) {
    if (r < 0) r += dy;
    if (r >= dy) r -= dy;
  } else {
    if (r > 0) r -= dy;
    if (r <= -dy) r += dy;
  }
  return r == 0 ? std::copysign(0.0f, x) : static_cast<float>(r);
}

}  // namespace Math
