#pragma once
#include <string>

#include "core/Color.h"
#include "platform/Fields.h"

/// A pair of world colours. An authored record compared by identity; nothing reads the colours
/// yet.
class EnvironmentPalette {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<EnvironmentPalette>(FieldOf("background", &EnvironmentPalette::Background),
                                          FieldOf("obstacles", &EnvironmentPalette::Obstacles));
  }
  explicit EnvironmentPalette(std::string name) : _name(std::move(name)) {}
  EnvironmentPalette(const EnvironmentPalette&) = delete;
  EnvironmentPalette& operator=(const EnvironmentPalette&) = delete;

  const std::string& name() const { return _name; }

  Color Background{0.5f, 0.5f, 0.5f, 1};
  Color Obstacles{0, 0, 0, 1};

 private:
  std::string _name;
};
