#pragma once
#include "platform/Component.h"

class SpriteRenderer;

/// A soft glow that bobs up and down under a pickup and breathes a little, in the pickup's own
/// colour; on a child of the pickup so that it never touches the pickup's own size or collider.
class BobbingGlow : public ComponentOf<BobbingGlow> {
 public:
  /// Shows or plays the game, never changes it (see Component::Roles).
  static constexpr bool kPresentationOnly = true;
  BobbingGlow() = default;
  /// A copy finds its own object's picture when enabled.
  BobbingGlow(const BobbingGlow& o) : ComponentOf(o), _Height(o._Height), _Rate(o._Rate), _Alpha(o._Alpha) {}

  /// Height of the bob, in the parent's local units, and bobs per second.
  float _Height = 0.12f;
  float _Rate = 0.8f;
  float _Alpha = 0.55f;

  void OnEnabled() override;
  void OnFrame() override;

 private:
  double _clock = 0;
  /// The picture on the glow's object, looked up when enabled rather than every frame.
  SpriteRenderer* _sprite = nullptr;
};
