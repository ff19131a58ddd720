#pragma once
#include "platform/Component.h"
#include "platform/Drawing2D.h"

class Image;
class Toggle;

/// Gives an on/off switch two pictures: the image on the same object shows On or Off after
/// every change of the toggle's state, whether from a tap or from code. Nothing is set at
/// creation, so the authored picture must match the authored state.
class SwitchToggle : public ComponentOf<SwitchToggle> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<SwitchToggle>(
        FieldOf("on", &SwitchToggle::On).Asset("switch_on"), FieldOf("off", &SwitchToggle::Off).Asset("switch_off"),
        FieldOf("switchControl", &SwitchToggle::SwitchControl), FieldOf("switchImage", &SwitchToggle::SwitchImage));
  }
  SwitchToggle() = default;
  /// A copy keeps the pictures; it subscribes to its own object's toggle at creation.

  /// Shown while the switch is on.
  SpriteRef On;
  /// Shown while the switch is off.
  SpriteRef Off;

  void OnCreated() override;

 private:
  void SwitchControl_OnValueChanged(bool isOn);

  Ref<Toggle> SwitchControl;
  Ref<Image> SwitchImage;
};
