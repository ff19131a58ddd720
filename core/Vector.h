/*
 * Small value types for float vector arithmetic, passed by value. The binary operators return a
 * new vector, while += and -= change the left side and return it for chaining. Magnitude needs a
 * square root at run time, so it and the functions built on it, Distance and Normalized, are not
 * constexpr. No divisor is checked: a zero gives infinities or NaN by the float rules.
 */
#pragma once
#include <cmath>

/// A 2-component float vector. World positions are in world units, screen positions in pixels.
struct Vector2 {
  float x = 0, y = 0;
  constexpr Vector2() = default;
  constexpr Vector2(float x_, float y_) : x(x_), y(y_) {}

  constexpr Vector2 operator+(Vector2 o) const { return {x + o.x, y + o.y}; }
  constexpr Vector2 operator-(Vector2 o) const { return {x - o.x, y - o.y}; }
  constexpr Vector2 operator-() const { return {-x, -y}; }
  constexpr Vector2 operator*(float s) const { return {x * s, y * s}; }
  constexpr Vector2 operator/(float s) const { return {x / s, y / s}; }
  Vector2& operator+=(Vector2 o) {
    x += o.x;
    y += o.y;
    return *this;
  }
  Vector2& operator-=(Vector2 o) {
    x -= o.x;
    y -= o.y;
    return *this;
  }
  // Exact comparison without a tolerance; a vector holding NaN is unequal even to itself.
  constexpr bool operator==(const Vector2&) const = default;

  /// Componentwise product and quotient.
  static constexpr Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  static constexpr Vector2 Divide(Vector2 a, Vector2 b) { return {a.x / b.x, a.y / b.y}; }
  static float Distance(Vector2 a, Vector2 b) { return (a - b).Magnitude(); }

  float Magnitude() const { return std::sqrt(x * x + y * y); }
  // Skips the square root, so a limit compared with it must be squared too: shorter than 3 means
  // below 9.
  constexpr float SqrMagnitude() const { return x * x + y * y; }
  /// The unit vector in this direction; a (nearly) zero vector stays zero.
  Vector2 Normalized() const {
    // Measured before dividing, so {3, 4} gives {0.6, 0.8} while {0, 0} stays zero instead of
    // becoming NaN.
    float m = Magnitude();
    return m > 1e-5f ? Vector2{x / m, y / m} : Vector2{};
  }
};
constexpr Vector2 operator*(float s, Vector2 v) { return v * s; }

/// A 3-component float vector; z is kept for positions and scales but the game is flat.
struct Vector3 {
  float x = 0, y = 0, z = 0;
  constexpr Vector3() = default;
  constexpr Vector3(float x_, float y_, float z_ = 0) : x(x_), y(y_), z(z_) {}
  // Explicit, so a flat vector gains its z of 0 only where the caller asks for it.
  constexpr explicit Vector3(Vector2 v) : x(v.x), y(v.y), z(0) {}

  constexpr Vector3 operator+(Vector3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vector3 operator-(Vector3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vector3 operator-() const { return {-x, -y, -z}; }
  constexpr Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
  constexpr Vector3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vector3& operator+=(Vector3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  constexpr bool operator==(const Vector3&) const = default;

  static constexpr Vector3 One() { return {1, 1, 1}; }
  static constexpr Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  constexpr Vector2 XY() const { return {x, y}; }
  float Magnitude() const { return std::sqrt(x * x + y * y + z * z); }
};
constexpr Vector3 operator*(float s, Vector3 v) { return v * s; }
