#pragma once
// Keys as presses of the controls a finger would tap (see platform/ui/KeyShortcut.h).
#include <memory>
#include <string>
#include <vector>

class GameObject;
class QuitDialog;
class RunTape;
class Selectable;

/// Per-engine queue of key commands (the Engine owns it). A backend queues them while it polls
/// its events; they are carried out after the touches, before OnFrame.
class KeyCommands {
 public:
  /// The running engine's queue.
  static KeyCommands& Get();
  /// The running engine's queue, or null when no engine runs.
  static KeyCommands* IfExists();

  KeyCommands();
  ~KeyCommands();

  /// "back", "confirm" or "music"; anything else is ignored.
  void Queue(std::string command);
  /// Carries out the queued commands.
  void Dispatch();
  /// Before Dispatch: the queued commands go through the run tape (kept, or replaced).
  void ThroughTape(RunTape& tape);

  /// What "back" presses now: the topmost visible, interactable control with the command "back",
  /// or null (then "back" asks whether to quit).
  Selectable* TopmostVisible(const std::string& command);
  /// Any enabled control with the command, visible or not (the music switch on a closed page).
  Selectable* Anywhere(const std::string& command);
  /// The quit question, once asked.
  const QuitDialog* quitDialog() const { return _quit.get(); }

 private:
  void Carry(const std::string& command);

  std::vector<std::string> _queued;
  std::vector<std::string> _running;
  std::unique_ptr<QuitDialog> _quit;
};
