#pragma once
// The bot's look ahead. Each candidate throw is played out in a small model of the game
// (gravity, the side walls, bounces off the obstacles, the climbing camera and its death
// triggers, pickups on the way), followed by a simple throwing habit for the rest of the look
// ahead, so that a throw that sets up the next one is seen as such. Futures are scored in units
// of light intensity.
#include "app/sim/ShaftView.h"

struct PlannedThrow {
  /// Direction of the throw (unit length) and its swipe length, screen fractions.
  Vector2 direction{0, 1};
  float swipe = 0;
  /// Lower is better.
  float cost = 0;
};

/// The nearest way up past the next obstacles above a point.
struct Lane {
  /// An obstacle lies within reach above.
  bool ahead = false;
  /// World x to head for, and how far away sideways it is.
  float x = 0;
  float distance = 0;
  /// World units from the point up to the obstacle's bottom.
  float gap = 0;
};

class ThrowPlanner {
 public:
  /// Seconds looked ahead.
  float horizon = 2.5f;
  /// Seconds from the decision until the throw's force acts (the finger needs a few frames).
  float lag = 0.08f;
  /// Seconds between two throws of one finger.
  float cooldown = 0.12f;

  /// The future without a throw now (the habit may throw later).
  float CostOfWaiting(const ShaftView& view) const;
  /// The best of the candidate throws.
  PlannedThrow BestThrow(const ShaftView& view) const;

  static Lane FindLane(const ShaftView& view, Vector2 point);

 private:
  /// With swipe 0 there is no throw now.
  float Simulate(const ShaftView& view, Vector2 direction, float swipe) const;
};
