#pragma once
#include "platform/Component.h"

/// Lays the shown power-up indicators under its object out in a row, in sibling order from the
/// left, so that the latest pick-up (moved last by PowerUpUI.Activate) comes at the end.
class PowerUpIndicatorRow : public ComponentOf<PowerUpIndicatorRow> {
 public:
  static constexpr auto Fields() {
    return FieldTable<PowerUpIndicatorRow>(FieldOf("spacing", &PowerUpIndicatorRow::spacing));
  }

  /// Gap between two indicators, reference units.
  float spacing = 20;

  void OnFrame() override;
};
