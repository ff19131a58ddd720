#pragma once
// The authored interface: the canvas with the interface manager and every screen, built from
// content/interface.json, with the bindings that the authored data makes (buttons, the
// countdown's end, the close controls).
#include <string>

class GameObject;
class InterfaceManager;

struct InterfaceScene {
  GameObject* canvas = nullptr;
  InterfaceManager* manager = nullptr;
  /// The HUD element that holds the power-up indicators (the shaft puts them there).
  GameObject* indicatorContainer = nullptr;
};

/// Screens that `showPanel` can open right after the first frame, for looking at them (the
/// `--show-panel` option of the desktop game): "main" (as authored), "hud", "play" (one scripted
/// run: a swipe throws the light, it dies, the spawn menu comes up and a tap restarts), "prompt" (the HUD
/// with the new-high-score prompt), "spawn", "ad" (the spawn menu with the ad window),
/// "settings", "customization", "leaderboards". False for any other name.
bool IsInterfacePanelName(const std::string& name);

/// Builds the interface into the scene being loaded. Only the main menu starts shown. A missing
/// content file leaves the screens out (logged); the indicator container then sits on the bare
/// canvas.
InterfaceScene BuildInterfaceScene(const std::string& contentFolder, const std::string& showPanel = "");
