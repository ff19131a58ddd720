#pragma once
// The bot's look ahead: predicts where the light goes with and without a throw (gravity, the
// side walls, bounces off the obstacles, the climbing camera and its death triggers, pickups on
// the way) and scores each future.
#include <vector>

#include "app/sim/ShaftView.h"

struct PlannedThrow {
  /// Direction of the throw (unit length) and its swipe length, screen fractions.
  Vector2 direction{0, 1};
  float swipe = 0;
  /// Lower is better.
  float cost = 0;
};

class ThrowPlanner {
 public:
  /// Seconds looked ahead.
  float horizon = 2.0f;
  /// Seconds from the decision until the throw's force acts (the finger needs a few frames).
  float lag = 0.08f;

  /// The future without a throw.
  float CostOfWaiting(const ShaftView& view) const;
  /// The best of the candidate throws.
  PlannedThrow BestThrow(const ShaftView& view) const;

 private:
  /// With swipe 0 there is no throw.
  float Simulate(const ShaftView& view, Vector2 direction, float swipe) const;
};
