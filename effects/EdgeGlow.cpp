/*
 * Turns the player's height relative to this object into one strength per deadly line, then sizes,
 * places and colours the matching gradient from it. Without a player, or outside play, both
 * strengths stay 0 and Show disables the gradients, so no glow lingers after a run.
 */
#include "effects/EdgeGlow.h"

#include <algorithm>

#include "game/GameManager.h"
#include "level/ScreenColliders.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "player/Player.h"

float EdgeGlow::Strength(float distance) const {
  // With the default range of 3.5, a distance of 1.75 gives t = 0.5 and a strength of 0.25.
  const float t = std::clamp(1 - distance / _Range, 0.0f, 1.0f);
  return t * t;  // quiet while there is room, urgent near the line
}

void EdgeGlow::OnFrame() {
  const float halfHeight = ScreenColliders::Size().y * 0.5f;
  float bottom = 0, top = 0;
  if (Player* player = GameManager::Player(); player && GameManager::GameState() == GameState::Playing) {
    const float rel = player->transform().position().y - transform().position().y;
    // The deadly lines lie TriggerOffset beyond the edges; the light touches one with its rim.
    const float line = halfHeight + ScreenColliders::TriggerOffset;
    bottom = Strength(std::max(0.0f, rel + line));
    top = Strength(std::max(0.0f, line - rel));
  }
  if (_Bottom) Show(*_Bottom, bottom, false, halfHeight);
  if (_Top) Show(*_Top, top, true, halfHeight);
}

void EdgeGlow::Show(GradientRenderer& glow, float strength, bool top, float halfHeight) {
  const bool on = strength > 0.001f;
  if (glow.enabled() != on) glow.SetEnabled(on);
  if (!on) return;
  const float width = ScreenColliders::Size().x;
  const float height = _Height * (0.35f + 0.65f * strength);
  glow.size = {width, height};
  // The centre moves with the height, so the outer side stays on the view's edge and the glow
  // grows inward.
  glow.transform().SetLocalPosition({0, top ? halfHeight - height * 0.5f : -halfHeight + height * 0.5f, 0});
  Color edge = _Color;
  edge.a = _MaximumAlpha * strength;
  Color clear = _Color;
  clear.a = 0;
  glow.topColor = top ? edge : clear;
  glow.bottomColor = top ? clear : edge;
}
