#pragma once
#include "platform/Component.h"
#include "platform/Drawing2D.h"

/// A soft glow that bobs up and down under a pickup and breathes a little, in the pickup's own
/// colour; on a child of the pickup so that it never touches the pickup's own size or collider.
class BobbingGlow : public ComponentOf<BobbingGlow> {
 public:
  /// Shows or plays the game, never changes it (see Component::Roles).
  static constexpr bool kPresentationOnly = true;
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<BobbingGlow>(FieldOf("height", &BobbingGlow::_Height), FieldOf("rate", &BobbingGlow::_Rate),
                                   FieldOf("alpha", &BobbingGlow::_Alpha), FieldOf("sprite", &BobbingGlow::_sprite));
  }

  /// Height of the bob, in the parent's local units, and bobs per second.
  float _Height = 0.12f;
  float _Rate = 0.8f;
  float _Alpha = 0.55f;

  void OnEnabled() override;
  void OnFrame() override;

 private:
  double _clock = 0;  ///< restarts whenever the glow is enabled
  /// The picture on the glow's object, looked up when enabled rather than every frame.
  Ref<SpriteRenderer> _sprite;
};
