#pragma once

class GameObject;

/// The engine's own "leave the game?" question, drawn above everything: Quit ends the program
/// (as closing the window does), Keep playing (or Esc again) closes the question. The game stands
/// still while it is asked, as it does for an ad. Built on first use in the running scene.
class QuitDialog {
 public:
  void Show();
  void Hide();
  bool isShowing() const;

 private:
  void Build();
  GameObject* _root = nullptr;
  float _savedTimeScale = 1;
};
