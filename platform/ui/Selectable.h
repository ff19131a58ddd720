#pragma once
#include "core/Color.h"
#include "platform/Component.h"
#include "platform/NotCopied.h"

class Graphic;

/// Base of the controls that take taps (Button, Toggle). Its target graphic (by default the
/// graphic on the same object) is tinted by the control's state. A tap is a press and a release
/// over the same control; the control must be interactable, and so must every enclosing group.
class Selectable : public Component {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<Selectable>(FieldOf("targetGraphic", &Selectable::targetGraphic));
  }
  Selectable() = default;
  Selectable(const Selectable&) = default;
  ~Selectable() override;

  bool interactable() const { return _interactable; }
  void SetInteractable(bool interactable) { _interactable = interactable; }
  /// Own flag, enabled, active in the hierarchy, and every enclosing group interactable.
  bool IsInteractable() const;

  /// The graphic tinted by the state; null means the graphic on the same object.
  Ref<Graphic> targetGraphic;
  Graphic* ResolvedTargetGraphic() const;
  /// Tints (colour multipliers) of the target graphic.
  Color normalColor = Color::White();
  Color pressedColor{0.784f, 0.784f, 0.784f, 1};
  Color disabledColor = Color::White();
  /// The multiplier for the current state.
  Color CurrentTint() const;

  /// Held down by a finger that is still over the control.
  bool isPressed() const { return _pressed; }

  /// What a completed tap does (Button: click, Toggle: flip). Called by touch dispatch and Ui::Click.
  virtual void Press() = 0;

 protected:
  void OnAttached() override;
  void OnDetaching() override;
  void OnActiveInHierarchyChanged(bool active) override;

 private:
  friend class UiInput;
  bool _interactable = true;
  // A copy is not held down by the original's finger.
  NotCopied<bool> _pressed;
};
