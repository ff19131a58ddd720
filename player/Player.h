#pragma once
#include "core/Color.h"
#include "platform/Component.h"
#include "platform/Drawing2D.h"
#include "platform/NotCopied.h"
#include "platform/Physics2D.h"

class PlayerPalette;
class ProjectileGuide;

/// The ball of light. Its intensity (0 to 1.5) is the reserve that throws spend and rest
/// restores; the light and its preview dots dim toward black as it empties. It wears the
/// selected player palette.
///
/// The object must also carry a Rigidbody2D, a ProjectileGuide, a SpriteRenderer and a
/// TrailRenderer.
class Player : public ComponentOf<Player> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<Player>(FieldOf("sprite", &Player::_Sprite), FieldOf("body", &Player::_Body),
                              FieldOf("projectileGuide", &Player::_ProjectileGuide), FieldOf("trail", &Player::_Trail));
  }
  static constexpr float MaximumIntensity = 1.5f;

  Player() = default;
  Player(const Player&) = default;

  /// While false every assignment to Intensity is ignored.
  bool HasStamina() const { return _HasStamina; }
  void SetHasStamina(bool has) { _HasStamina = has; }
  SpriteRenderer* Sprite() const { return _Sprite.get(); }
  Rigidbody2D* Body() const { return _Body.get(); }
  ::ProjectileGuide* ProjectileGuide() const { return _ProjectileGuide.get(); }
  TrailRenderer* Trail() const { return _Trail.get(); }
  /// 1 is full strength; above 1 is a reserve that adds neither force nor brightness.
  float Intensity() const { return _Intensity; }
  /// Clamps to 0..1.5 and recolours the light and the dots; ignored on an unchanged value or
  /// while HasStamina is false.
  void SetIntensity(float value);
  /// The palette's sprite colour: the light's colour at full intensity.
  Color BaseColor() const { return _BaseColor; }
  /// The palette's dot colour at full intensity.
  Color GuideColor() const { return _GuideColor; }

  void GameManager_OnPlayerPaletteChanged(const PlayerPalette* palette);

  void OnCreated() override;

 private:
  bool _HasStamina = true;
  Ref<SpriteRenderer> _Sprite;
  Ref<Rigidbody2D> _Body;
  Ref<::ProjectileGuide> _ProjectileGuide;
  Ref<TrailRenderer> _Trail;
  // A copy starts unlit and uncoloured: its OnCreated finds its parts and lights it.
  NotCopied<float> _Intensity;
  NotCopied<Color> _BaseColor;
  NotCopied<Color> _GuideColor;
};
