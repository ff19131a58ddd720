#include "ui/SwitchToggle.h"

#include "platform/GameObject.h"
#include "platform/ui/Image.h"
#include "platform/ui/Toggle.h"

void SwitchToggle::OnCreated() {
  SwitchControl = gameObject().GetComponent<Toggle>();
  SwitchImage = gameObject().GetComponent<Image>();
  // Both live as long as the object, so the subscription is never removed.
  if (SwitchControl) SwitchControl->onValueChanged.Subscribe([this](bool isOn) { SwitchControl_OnValueChanged(isOn); });
}

void SwitchToggle::SwitchControl_OnValueChanged(bool isOn) {
  if (SwitchImage) SwitchImage->sprite = isOn ? On : Off;
}
