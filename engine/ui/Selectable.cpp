#include "platform/ui/Selectable.h"

#include "engine/Engine.h"
#include "engine/ui/UiSystem.h"
#include "platform/GameObject.h"
#include "platform/ui/Button.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/Toggle.h"
#include "platform/ui/Ui.h"

Selectable::~Selectable() = default;

bool Selectable::IsInteractable() const {
  return _interactable && isActiveAndEnabled() && Ui::GroupsInteractable(gameObject());
}

Graphic* Selectable::ResolvedTargetGraphic() const {
  return targetGraphic ? targetGraphic.get() : gameObject().GetComponent<Graphic>();
}

Color Selectable::CurrentTint() const {
  if (!IsInteractable()) return disabledColor;
  return _pressed ? pressedColor : normalColor;
}

void Selectable::OnAttached() {
  if (Engine::HasCurrent()) UiSystem::Get().AddSelectable(*this);
}

void Selectable::OnDetaching() {
  _pressed = false;
  if (UiSystem* s = UiSystem::IfExists()) s->RemoveSelectable(*this);
}

void Selectable::OnActiveInHierarchyChanged(bool active) {
  if (active) return;
  _pressed = false;
  if (UiSystem* s = UiSystem::IfExists()) s->Forget(*this);
}

void Button::Press() { onClick.Raise(); }

void Toggle::SetIsOn(bool on) {
  if (on == _isOn) return;
  _isOn = on;
  onValueChanged.Raise(on);
}

void Toggle::Press() { SetIsOn(!_isOn); }
