#pragma once

class GameObject;
class Text;
class Button;

/// The full-screen house ad that the stand-in ad service plays: a dark card with the game's own
/// promotion, a countdown and, for skippable ads, a skip button. Built in the running scene,
/// above every other canvas, and hidden between ads.
class HouseAdOverlay {
 public:
  /// Builds the overlay hidden, so that showing the first ad in play creates nothing.
  void Prepare();
  void Show(bool skippable, double secondsLeft);
  void Update(double secondsLeft, bool canSkip);
  void Hide();

 private:
  void Build();
  GameObject* _root = nullptr;
  Text* _countdown = nullptr;
  Text* _skipLabel = nullptr;
  Button* _skip = nullptr;
  GameObject* _skipObject = nullptr;
  bool _skippable = false;
  int _shownSeconds = -1;
  bool _shownCanSkip = false;
};
