#pragma once
#include "core/Event.h"
#include "platform/ui/Selectable.h"

/// A push button: a tap raises onClick.
class Button : public ComponentOf<Button, Selectable> {
 public:
  Button() = default;
  /// A copy starts with no subscribers (they belong to the original's owners).

  Event<> onClick;
  void Press() override;
};
