#pragma once
#include "core/Color.h"
#include "platform/Component.h"

class RectTransform;

/// Base of every drawn interface element (Image, Text, RawImage). Adding one gives the object a
/// RectTransform if it has none.
class Graphic : public Component {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<Graphic>(FieldOf("color", &Graphic::_color).Set<&Graphic::SetColor>(),
                               FieldOf("raycast", &Graphic::raycastTarget));
  }
  Graphic() = default;

  Color color() const { return _color; }
  virtual void SetColor(Color c) { _color = c; }
  /// Takes touches (when every enclosing group blocks touches).
  bool raycastTarget = true;

  RectTransform& rectTransform() const;

 protected:
  void OnAttached() override;

 private:
  Color _color = Color::White();
};
