#pragma once
// The authored scene of the game, built from content/*.json.
#include <cstdint>
#include <string>

class Engine;

struct SceneOptions {
  /// Folder of the content files.
  std::string contentFolder;
  /// Overrides the authored seed of the level generator when greater than 0.
  int seed = 0;
  /// A full 64-bit seed of the level generator that wins over both when not 0 (run records).
  std::uint64_t seed64 = 0;
  /// Opens the preferences store in the application's data folder unless one is open already
  /// (off for tests, which use the in-memory store).
  bool openPreferences = true;
  /// A screen of the interface to open after the first frame, for looking at it (see
  /// IsInterfacePanelName); empty shows the main menu as authored.
  std::string showPanel;

  SceneOptions();
};

/// Builds the one scene into the engine (a new scene starts with fresh class-wide state): the
/// climbing camera with the game manager and its companions, the light with its guide, the ad
/// placements, the interface root, the shaft and the palette records. Every OnCreated has run
/// when it returns.
void BuildGameScene(Engine& engine, const SceneOptions& options = {});
