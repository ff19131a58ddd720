#pragma once
#include "core/Event.h"
#include "platform/ui/Selectable.h"

/// An on/off switch: a tap flips it. onValueChanged is raised with the new state on every change,
/// whether from a tap or from code, and never when the state stays the same.
class Toggle : public ComponentOf<Toggle, Selectable> {
 public:
  /// Configured fields (see platform/Fields.h); the authored state raises no change.
  static constexpr auto Fields() { return FieldTable<Toggle>(FieldOf("on", &Toggle::_isOn)); }
  Toggle() = default;
  /// A copy starts with no subscribers (they belong to the original's owners).

  bool isOn() const { return _isOn; }
  void SetIsOn(bool on);
  /// Changes the state without raising onValueChanged.
  void SetIsOnWithoutNotify(bool on) { _isOn = on; }

  Event<bool> onValueChanged;
  void Press() override;

 private:
  bool _isOn = true;
};
