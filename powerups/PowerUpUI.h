#pragma once
#include "platform/Component.h"

class Image;

/// The HUD indicator of one running power-up: its icon inside a ring that empties over the
/// effect's duration. The ring is the image on the indicator's own object, the icon the image on
/// its first child. Hidden (inactive) until Activate.
class PowerUpUI : public ComponentOf<PowerUpUI> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<PowerUpUI>(FieldOf("progressImage", &PowerUpUI::_ProgressImage),
                                 FieldOf("icon", &PowerUpUI::_Icon));
  }
  PowerUpUI() = default;
  /// References are found again by the copy's OnCreated.

  /// The ring; its fill amount shows the time left.
  Image* ProgressImage() const { return _ProgressImage.get(); }
  /// The power-up's icon; its colour is animated.
  Image* Icon() const { return _Icon.get(); }

  /// Shows the indicator with a full ring that empties in `duration` seconds of scaled time, and
  /// fades the icon in. Seconds.
  void Activate(float duration);
  /// Starts the 3 s blink that ends by hiding the indicator.
  void BeginDeavtivation();

  void OnCreated() override;

 private:
  Routine UIFadeIn();
  Routine UIProgressFill(float duration);
  Routine UIBlink();

  Ref<Image> _ProgressImage;
  Ref<Image> _Icon;
};
