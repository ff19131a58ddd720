#pragma once
#include "platform/Component.h"

/// Marks an interface element as specific to the phone's screen. No behaviour of its own; the
/// object carries a RectTransform (one is added when missing).
class PhoneSpecificUI : public ComponentOf<PhoneSpecificUI> {
 public:
  PhoneSpecificUI() = default;
  PhoneSpecificUI(const PhoneSpecificUI&) = default;

 protected:
  void OnAttached() override;
};
