#pragma once
#include <string>

#include "core/Color.h"
#include "platform/Drawing2D.h"

/// The authored values of a player palette; the defaults are those of a fresh record.
struct PlayerPaletteDef {
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<PlayerPaletteDef>(
        FieldOf("playerSprite", &PlayerPaletteDef::playerSprite), FieldOf("uiSprite", &PlayerPaletteDef::uiSprite),
        FieldOf("spriteColor", &PlayerPaletteDef::spriteColor), FieldOf("guideColor", &PlayerPaletteDef::guideColor),
        FieldOf("tailColor", &PlayerPaletteDef::tailColor), FieldOf("price", &PlayerPaletteDef::price));
  }
  SpriteRef playerSprite;
  SpriteRef uiSprite;
  Color spriteColor = Color::White();
  Color guideColor = Color::White();
  Color tailColor = Color::White();
  /// Coins.
  int price = 25;
};

/// One look of the light, sold for coins. An authored record: made once with the content, never
/// changed, compared by identity. Its name is its identity (and its bought flag's key).
class PlayerPalette {
 public:
  explicit PlayerPalette(std::string name, const PlayerPaletteDef& def = {})
      : _name(std::move(name)),
        _PlayerSprite(def.playerSprite),
        _UISprite(def.uiSprite),
        _SpriteColor(def.spriteColor),
        _GuideColor(def.guideColor),
        _TailColor(def.tailColor),
        _Price(def.price) {}
  PlayerPalette(const PlayerPalette&) = delete;
  PlayerPalette& operator=(const PlayerPalette&) = delete;

  const std::string& name() const { return _name; }
  /// The light's picture; null when none is authored.
  const SpriteRef& PlayerSprite() const { return _PlayerSprite; }
  /// The customization tile's picture once bought; null when none is authored.
  const SpriteRef& UISprite() const { return _UISprite; }
  Color SpriteColor() const { return _SpriteColor; }
  /// Colour of the preview dots at full intensity.
  Color GuideColor() const { return _GuideColor; }
  /// Start colour of the light's trail.
  Color TailColor() const { return _TailColor; }
  /// Coins.
  int Price() const { return _Price; }

 private:
  std::string _name;
  SpriteRef _PlayerSprite;
  SpriteRef _UISprite;
  Color _SpriteColor;
  Color _GuideColor;
  Color _TailColor;
  int _Price;
};
