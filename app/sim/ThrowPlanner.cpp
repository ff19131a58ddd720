#include "app/sim/ThrowPlanner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "game/Tuning.h"
#include "level/ScreenColliders.h"
#include "player/Player.h"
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

// Costs are in units of light intensity: what the future takes from the reserve, or how much
// reserve it would be worth paying to avoid it.
constexpr float kDeath = 50;
constexpr float kBottomComfort = 3.0f;  // wanted distance above the bottom edge, world units
constexpr float kTopComfort = 2.0f;     // wanted distance below the top edge
constexpr float kMargin = 0.3f;         // per second, per square unit short of comfort
constexpr float kContact = 0.1f;
constexpr float kCoin = 0.2f;
constexpr float kPowerUp = 0.3f;
constexpr float kLowReserve = 0.5f;  // a reserve below this leaves no answer to surprises
constexpr float kReserve = 8;        // per square unit below kLowReserve
constexpr float kTarget = -0.5f;     // where the light should be relative to the camera
constexpr float kLane = 0.5f;        // per unit of sideways distance from the way up
/// Lanes closer than this to an obstacle's end are too tight to aim for.
constexpr float kLaneMargin = 0.12f;
}  // namespace

Lane ThrowPlanner::FindLane(const ShaftView& v, Vector2 p) {
  Lane lane;
  const float r = v.lightRadius;
  // The next band not entered yet: the one the light is passing is the physics' business.
  float bandLo = 1e30f;
  for (const ShapeView& s : v.shapes)
    if (s.kind == ShapeView::Kind::Solid && s.lo.y > p.y - 0.1f && s.lo.y < bandLo) bandLo = s.lo.y;
  if (bandLo > p.y + 5) return lane;
  // Everything overlapping that band in height blocks part of the row.
  float bandHi = bandLo;
  for (const ShapeView& s : v.shapes)
    if (s.kind == ShapeView::Kind::Solid && s.lo.y >= bandLo && s.lo.y < bandLo + 0.6f)
      bandHi = std::max(bandHi, s.hi.y);
  std::array<std::pair<float, float>, 16> blocked{};
  std::size_t n = 0;
  for (const ShapeView& s : v.shapes)
    if (s.kind == ShapeView::Kind::Solid && s.hi.y > bandLo - 0.3f && s.lo.y < bandHi + 0.3f && n < blocked.size())
      blocked[n++] = {s.lo.x - r - kLaneMargin, s.hi.x + r + kLaneMargin};
  std::sort(blocked.begin(), blocked.begin() + static_cast<long>(n));
  // The free gaps between the blocked spans; the nearest to p.x wins.
  float best = 1e30f, bestX = p.x;
  float from = v.leftEdge + r;
  auto consider = [&](float a, float b) {
    if (b <= a) return;
    const float x = std::clamp(p.x, a, b);
    if (std::abs(x - p.x) < best) {
      best = std::abs(x - p.x);
      // Aim a little inside the gap rather than at its very edge.
      bestX = x == p.x ? x : std::clamp(x + (x < p.x ? -0.25f : 0.25f), a, b);
    }
  };
  for (std::size_t i = 0; i < n; ++i) {
    consider(from, blocked[i].first);
    from = std::max(from, blocked[i].second);
  }
  consider(from, v.rightEdge - r);
  lane.ahead = true;
  lane.gap = std::max(0.0f, bandLo - p.y);
  if (best > 1e29f) {  // no way past: nothing to aim for
    lane.x = p.x;
    lane.distance = v.halfWidth;
    return lane;
  }
  lane.x = bestX;
  lane.distance = best;
  return lane;
}

float ThrowPlanner::Simulate(const ShaftView& v, Vector2 direction, float swipe) const {
  const float dt = v.fixedStep > 0 ? v.fixedStep : 0.02f;
  const int steps = static_cast<int>(horizon / dt);
  const int lagSteps = std::max(1, static_cast<int>(std::lround(lag / dt)));
  const int cooldownSteps = std::max(1, static_cast<int>(std::lround(cooldown / dt)));
  // The first throw: now (after the finger's lag) when there is one; the habit takes over
  // from the next decision on.
  int throwStep = swipe > 0 ? lagSteps : -1;
  int habitFrom = swipe > 0 ? lagSteps + cooldownSteps : lagSteps + 1;
  const float speedPerSwipe = dt * TouchInput::ForceMultiplier / v.mass;  // at full intensity
  const float speedPerIntensity = speedPerSwipe / Tuning::ThrowCost;

  Vector2 pos = v.lightPosition, vel = v.lightVelocity;
  bool dynamic = v.lightDynamic;
  bool climbing = v.state == GameState::Playing;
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
      if (v.hasStamina)
        intensity = std::min(intensity + Tuning::IntensityRecoveryPerSecond * dt, Player::MaximumIntensity);
    }

    // The habit: keep up with the camera, and steer under the way past the next obstacle.
    if (k >= habitFrom && climbing) {
      const float rel = pos.y - camera;
      const float wantVy =
          std::clamp(v.cameraSpeed + 0.9f * (kTarget - rel), v.cameraSpeed - 1.5f, v.cameraSpeed + 3.5f);
      const Lane lane = FindLane(v, pos);
      const float wantVx = lane.ahead ? std::clamp(1.2f * (lane.x - pos.x), -2.0f, 2.0f) : vel.x;
      const float dvy = std::max(0.0f, wantVy - vel.y);  // never brakes
      const float dvx = wantVx - vel.x;
      if (dvy > 0.8f) {
        const Vector2 dv{dvx, dvy};
        const float i = std::min(intensity, 1.0f);
        const float perSwipe = speedPerSwipe * std::max(i, 0.05f) * v.boost;
        const float s = std::min(dv.Magnitude() / perSwipe, v.maxSwipe);
        if (s > TouchInput::InputDeadZone + 0.01f) {
          direction = dv.Normalized();
          swipe = s;
          throwStep = k;
          habitFrom = k + cooldownSteps + lagSteps;
        }
      }
    }

    Vector2 force{};
    if (k == throwStep) {
      const float i = std::min(intensity, 1.0f);
      const float strength = std::min(swipe, v.maxSwipe) * i * v.boost;
      force = direction * (strength * TouchInput::ForceMultiplier);
      if (v.hasStamina) {
        const float spent = std::min(intensity, Tuning::ThrowCost * strength);
        intensity -= spent;
        cost += spent;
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
        case ShapeView::Kind::Deadly: return cost + kDeath * (2 - t / horizon);
        case ShapeView::Kind::Coin:
        case ShapeView::Kind::PowerUp: {
          if (!climbing) break;  // only counted while playing
          bool seen = false;
          for (std::size_t i = 0; i < takenCount; ++i) seen = seen || taken[i] == s.id;
          if (!seen && takenCount < taken.size()) {
            taken[takenCount++] = s.id;
            cost -= s.kind == ShapeView::Kind::Coin ? kCoin : kPowerUp;
            if (s.kind == ShapeView::Kind::Coin && v.hasStamina)
              intensity = std::min(intensity + Tuning::IntensityPerCoin, Player::MaximumIntensity);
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
    if (aboveBottom < kBottomComfort)
      cost += kMargin * (kBottomComfort - aboveBottom) * (kBottomComfort - aboveBottom) * dt;
    if (belowTop < kTopComfort) cost += kMargin * (kTopComfort - belowTop) * (kTopComfort - belowTop) * dt;
  }
  // What the end state will still need: the speed to keep up with the camera and to make up
  // the distance to the target height within about a second, paid in intensity; a thin
  // reserve; and the way up still to be reached.
  const float rel = pos.y - camera;
  const float speed = climbing ? vel.y : 0.0f;
  const float need = (v.cameraSpeed - speed) + 0.4f * (kTarget - rel);
  if (need > 0) cost += need / speedPerIntensity;
  if (intensity < kLowReserve) cost += kReserve * (kLowReserve - intensity) * (kLowReserve - intensity);
  const Lane lane = FindLane(v, pos);
  if (lane.ahead) cost += kLane * lane.distance / (1.0f + lane.gap * 0.5f);
  return cost;
}

float ThrowPlanner::CostOfWaiting(const ShaftView& view) const { return Simulate(view, {0, 1}, 0); }

PlannedThrow ThrowPlanner::BestThrow(const ShaftView& view) const {
  static constexpr std::array<float, 15> kAngles{-85, -65, -48, -34, -22, -12, -5, 0, 5, 12, 22, 34, 48, 65, 85};
  static constexpr std::array<float, 5> kSwipes{0.12f, 0.22f, 0.34f, 0.47f, 0.6f};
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
