#pragma once
#include <memory>
#include <string>
#include <vector>

#include "game/EnvironmentPalette.h"
#include "game/PlayerPalette.h"

/// Owns the authored palette records of the scene, in authored order. Filled by the scene
/// builder; records live as long as the scene.
class PaletteRecords {
 public:
  static constexpr const char* DefaultPlayerPaletteName = "DefaultPlayerPalette";
  static constexpr const char* DefaultEnvironmentPaletteName = "DefaultEnvironmentPalette";

  static PlayerPalette& AddPlayerPalette(std::string name, const PlayerPaletteDef& def = {});
  static EnvironmentPalette& AddEnvironmentPalette(std::string name);

  static const std::vector<std::unique_ptr<PlayerPalette>>& PlayerPalettes();
  static const std::vector<std::unique_ptr<EnvironmentPalette>>& EnvironmentPalettes();
  /// The record with this name, or nullptr.
  static const PlayerPalette* FindPlayerPalette(const std::string& name);
  static const EnvironmentPalette* FindEnvironmentPalette(const std::string& name);
};
