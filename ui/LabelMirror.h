#pragma once
#include "platform/Component.h"

class Text;

/// Shows another label's text on this object's label, so one number written by the game can
/// appear on two screens (the run's score on the HUD and on the spawn menu).
class LabelMirror : public ComponentOf<LabelMirror> {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() { return FieldTable<LabelMirror>(FieldOf("source", &LabelMirror::Source)); }
  LabelMirror() = default;
  LabelMirror(const LabelMirror&) = default;

  /// The label copied; configured.
  Ref<Text> Source;

  void OnFrame() override;
};
