#pragma once
// The interface controls a script or the bot may tap, by name: restart, watch-ad, close-ad,
// like, settings, customization, leaderboards, close, music, sounds, low-effects, and a palette
// tile by its palette's name.
#include <string>
#include <vector>

#include "core/Vector.h"

class GameObject;

namespace InterfaceTargets {

/// The fixed target names (palette names come on top).
const std::vector<std::string>& Names();

/// A fixed name, or the name of a player palette of the running scene.
bool IsKnown(const std::string& target);

/// The control the target names in the running scene, or null. Among several candidates (a page
/// may have its own close control, several buttons open the settings) the one a finger would
/// reach now wins, then any active one.
GameObject* Find(const std::string& target);

/// The centre of the control's layout rectangle in screen pixels (bottom-left origin).
Vector2 Centre(const GameObject& control);

/// A tap at the control's centre would press it now: it is the topmost touch target there and
/// interactable (with every enclosing group).
bool Reachable(const GameObject& control);

}  // namespace InterfaceTargets
