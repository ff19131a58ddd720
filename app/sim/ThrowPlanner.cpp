#include "app/sim/ThrowPlanner.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "level/ScreenColliders.h"
#include "player/TouchInput.h"

namespace {
float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }

/// Contact of a circle (c, r) with a shape: the push-out normal and the penetration depth.
bool Touches(const ShapeView& s, Vector2 c, float r, Vector2& normal, float& depth) {
  if (c.x + r < s.lo.x || c.x - r > s.hi.x || c.y + r < s.lo.y || c.y - r > s.hi.y) return false;
  if (s.circle) {
    Vector2 d = c - s.centre;
    float reach = r + s.radius, dist = d.Magnitude();
    if (dist >= reach) return false;
    normal = dist > 1e-6f ? d / dist : Vector2{0, 1};
    depth = reach - dist;
    return true;
  }
  const float reach = r + s.radius;
  float best = -1e30f;
  int face = 0;
  for (int i = 0; i < s.count; ++i) {
    float sep = Dot(s.normals[static_cast<std::size_t>(i)], c - s.vertices[static_cast<std::size_t>(i)]);
    if (sep > reach) return false;
    if (sep > best) {
      best = sep;
      face = i;
    }
  }
  if (best <= 0) {  // centre inside: out through the nearest face
    normal = s.normals[static_cast<std::size_t>(face)];
    depth = reach - best;
    return true;
  }
  // Nearest point on the polygon's outline.
  float bestDist = 1e30f;
  Vector2 bestPoint{};
  for (int i = 0; i < s.count; ++i) {
    Vector2 a = s.vertices[static_cast<std::size_t>(i)];
    Vector2 b = s.vertices[static_cast<std::size_t>((i + 1) % s.count)];
    Vector2 ab = b - a;
    float len2 = Dot(ab, ab);
    float u = len2 > 0 ? std::clamp(Dot(c - a, ab) / len2, 0.0f, 1.0f) : 0.0f;
    Vector2 p = a + ab * u;
    float d = (c - p).SqrMagnitude();
    if (d < bestDist) {
      bestDist = d;
      bestPoint = p;
    }
  }
  float dist = std::sqrt(bestDist);
  if (dist >= reach) return false;
  normal = dist > 1e-6f ? (c - bestPoint) / dist : s.normals[static_cast<std::size_t>(face)];
  depth = reach - dist;
  return true;
}

// Weights of the future's cost.
constexpr float kDeath = 1000;
constexpr float kBottomComfort = 3.0f;  // wanted distance above the bottom edge, world units
constexpr float kTopComfort = 2.0f;     // wanted distance below the top edge
constexpr float kMarginWeight = 6;
constexpr float kContact = 3;
constexpr float kCoin = 8;
constexpr float kPowerUp = 10;
constexpr float kIntensity = 6;
constexpr float kEndHeight = 0.5f;
constexpr float kEndSpeed = 0.15f;
}  // namespace

float ThrowPlanner::Simulate(const ShaftView& v, Vector2 direction, float swipe) const {
  const float dt = v.fixedStep > 0 ? v.fixedStep : 0.02f;
  const int steps = static_cast<int>(horizon / dt);
  const bool throwing = swipe > 0;
  const int launchStep = throwing ? std::max(0, static_cast<int>(std::lround(lag / dt))) : steps + 1;
  const bool playing = v.state == GameState::Playing;

  Vector2 pos = v.lightPosition, vel = v.lightVelocity;
  bool dynamic = v.lightDynamic;
  bool climbing = playing;
  float camera = v.cameraY;
  float intensity = v.intensity;
  float cost = 0;
  std::array<const void*, 24> taken{};
  std::size_t takenCount = 0;
  std::array<const void*, 24> touching{};
  std::size_t touchingCount = 0;
  const float r = v.lightRadius;
  // The death triggers' near faces lie TriggerOffset beyond the screen's edges.
  const float deathReach = v.halfHeight + ScreenColliders::TriggerOffset - r;

  for (int k = 0; k < steps; ++k) {
    const float t = (k + 1) * dt;
    if (climbing) {
      camera += v.cameraSpeed * dt;
      if (v.hasStamina) intensity = std::min(intensity + 0.5f * dt, 1.5f);
    }
    Vector2 force{};
    if (k == launchStep) {
      const float i = std::min(intensity, 1.0f);
      const float strength = std::min(swipe, v.maxSwipe) * i * v.boost;
      force = direction * (strength * TouchInput::ForceMultiplier);
      if (v.hasStamina) {
        const float spent = std::min(intensity, 1.35f * strength);
        intensity -= spent;
        cost += kIntensity * spent;
      }
      dynamic = true;
      climbing = true;
    }
    if (dynamic) {
      vel += (v.gravity + force / v.mass) * dt;
      if (v.linearDamping > 0) vel = vel * (1.0f / (1.0f + dt * v.linearDamping));
      pos += vel * dt;
      // Side walls: their inner faces are the screen edges.
      if (pos.x - r < v.leftEdge) {
        pos.x = v.leftEdge + r;
        if (vel.x < 0) vel.x = vel.x < -1 ? -vel.x * std::max(0.0f, v.lightBounciness) : 0;
      } else if (pos.x + r > v.rightEdge) {
        pos.x = v.rightEdge - r;
        if (vel.x > 0) vel.x = vel.x > 1 ? -vel.x * std::max(0.0f, v.lightBounciness) : 0;
      }
    }

    std::size_t nowTouching = 0;
    std::array<const void*, 24> current{};
    for (const ShapeView& s : v.shapes) {
      Vector2 n{};
      float depth = 0;
      if (!Touches(s, pos, r, n, depth)) continue;
      switch (s.kind) {
        case ShapeView::Kind::Deadly:
          return cost + kDeath * (2 - t / horizon);
        case ShapeView::Kind::Coin:
        case ShapeView::Kind::PowerUp: {
          if (!climbing) break;  // only counted while playing
          bool seen = false;
          for (std::size_t i = 0; i < takenCount; ++i) seen = seen || taken[i] == s.id;
          if (!seen && takenCount < taken.size()) {
            taken[takenCount++] = s.id;
            cost -= s.kind == ShapeView::Kind::Coin ? kCoin : kPowerUp;
            if (s.kind == ShapeView::Kind::Coin && v.hasStamina) intensity = std::min(intensity + 0.1f, 1.5f);
          }
          break;
        }
        case ShapeView::Kind::Solid: {
          if (!dynamic) break;
          pos += n * depth;
          const float vn = Dot(vel, n);
          if (vn < 0) {
            // Box2D keeps the larger bounciness and drops it below 1 unit per second.
            const float e = -vn > 1 ? std::max(v.lightBounciness, s.bounciness) : 0.0f;
            vel -= n * ((1 + e) * vn);
          }
          if (nowTouching < current.size()) current[nowTouching++] = &s;
          bool was = false;
          for (std::size_t i = 0; i < touchingCount; ++i) was = was || touching[i] == &s;
          if (!was) cost += kContact;
          break;
        }
      }
    }
    touching = current;
    touchingCount = nowTouching;

    const float rel = pos.y - camera;
    if (rel < -deathReach || rel > deathReach) return cost + kDeath * (2 - t / horizon);
    const float aboveBottom = rel + v.halfHeight, belowTop = v.halfHeight - rel;
    if (aboveBottom < kBottomComfort) cost += kMarginWeight * (kBottomComfort - aboveBottom) * (kBottomComfort - aboveBottom) * dt;
    if (belowTop < kTopComfort) cost += kMarginWeight * (kTopComfort - belowTop) * (kTopComfort - belowTop) * dt;
  }
  const float rel = pos.y - camera;
  const float target = -0.5f;
  cost += kEndHeight * (rel - target) * (rel - target);
  const float speedGap = (climbing ? vel.y - v.cameraSpeed : 0.0f);
  cost += kEndSpeed * speedGap * speedGap;
  return cost;
}

float ThrowPlanner::CostOfWaiting(const ShaftView& view) const { return Simulate(view, {0, 1}, 0); }

PlannedThrow ThrowPlanner::BestThrow(const ShaftView& view) const {
  static constexpr std::array<float, 15> kAngles{-55, -40, -28, -18, -10, -4, 0, 4, 10, 18, 28, 40, 55, 160, 200};
  static constexpr std::array<float, 6> kSwipes{0.12f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f};
  PlannedThrow best;
  best.cost = 1e30f;
  auto consider = [&](float degrees, float swipe) {
    const float a = degrees * 3.14159265358979f / 180.0f;
    Vector2 d{std::sin(a), std::cos(a)};
    float c = Simulate(view, d, swipe);
    if (c < best.cost) best = {d, swipe, c};
  };
  for (float angle : kAngles)
    for (float swipe : kSwipes) consider(angle, swipe);
  if (view.maxSwipe > 0.6f)
    for (float angle : kAngles) consider(angle, view.maxSwipe);
  return best;
}
