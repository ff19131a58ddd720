#pragma once
#include <string>

#include "platform/Component.h"

/// Lets a key press the control on the same object, as a finger would. `command` names what the
/// key means, not which key it is, so every backend maps its own keys onto the same controls:
///   "back"    Esc (and a phone's back button): the topmost visible, interactable control
///             with this command, such as a page's close button
///   "confirm" Enter: the topmost visible, interactable control with this command
///   "music"   M: the music switch, wherever it is (its page need not be open)
/// A key never does more than the control's own tap does.
class KeyShortcut : public ComponentOf<KeyShortcut> {
 public:
  KeyShortcut() = default;
  explicit KeyShortcut(std::string command_) : command(std::move(command_)) {}
  std::string command;
};
