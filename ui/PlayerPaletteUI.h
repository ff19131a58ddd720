#pragma once
#include "platform/Component.h"
#include "platform/NotCopied.h"

class Button;
class GameObject;
class Image;
class PlayerPalette;
class Text;

/// One tile of the customization page's player tab: sells its palette for coins and, once
/// bought, makes it the worn one. The tile of the worn palette shows its highlight (the image on
/// its own object) and pulses its picture. The object also carries an Image and a Button.
class PlayerPaletteUI : public ComponentOf<PlayerPaletteUI> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<PlayerPaletteUI>(FieldOf("foreground", &PlayerPaletteUI::_Foreground),
                                       FieldOf("price", &PlayerPaletteUI::_Price),
                                       FieldOf("unboughtMark", &PlayerPaletteUI::_UnboughtMark));
  }
  /// Pulses per second of the activated tile's picture (one swing up or down each 1/rate s).
  static constexpr float DollyAnimationRate = 2.0f;
  /// Smallest scale of the pulse; the largest is 1.
  static constexpr float DollyMinimumScale = 0.85f;

  PlayerPaletteUI() = default;
  PlayerPaletteUI(const PlayerPaletteUI&) = default;
  ~PlayerPaletteUI() override;

  /// The tile of the worn palette, or null.
  static PlayerPaletteUI* Selected();

  bool IsBought() const { return _IsBought; }
  bool IsActivated() const { return _IsActivated; }
  /// True: highlight, wear the palette, store the choice, pulse. False: highlight off, pulse
  /// stopped and the picture back to full size.
  void SetIsActivated(bool activated);
  const PlayerPalette* Palette() const { return _Palette; }
  /// Found at the first frame.
  Image* TileImage() const { return _TileImage; }
  Button* TileButton() const { return _TileButton; }

  /// Makes this tile the chosen one, as clicking a bought tile does; it does not check that the
  /// palette is bought.
  void Activate();
  /// The purchase rule: wear a bought palette, buy an affordable one, ignore the rest.
  void OnClicked();

  void OnFirstFrame() override;
  void OnEnabled() override;

  // Configured fields.
  const PlayerPalette* _Palette = nullptr;
  /// The picture area; shows the palette's tile picture once bought, and pulses.
  Ref<Image> _Foreground;
  /// The price; its parent object is hidden once the palette is bought.
  Ref<Text> _Price;
  /// Shown while the palette is not bought.
  Ref<GameObject> _UnboughtMark;

 private:
  friend class PlayerPaletteUITestAccess;
  static void SetSelected(PlayerPaletteUI* tile);
  void SetIsBought(bool bought);
  void Buy();
  Routine DollyAnimation();
  void SetForegroundScale(float s);

  // A copy finds its own image and button, and is neither bought nor activated, until its first
  // frame.
  NotCopied<Image*> _TileImage;
  NotCopied<Button*> _TileButton;
  NotCopied<bool> _IsBought;
  NotCopied<bool> _IsActivated;
};
