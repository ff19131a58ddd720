#pragma once
// SDL finger and mouse events to the touch model: the left mouse button is finger 0, each real
// finger gets the smallest free number, and positions become drawable pixels from the bottom-left.
#include <unordered_map>

#include <SDL.h>

class TouchTranslator {
 public:
  /// The window's size in window coordinates and its drawable size in pixels (they differ on
  /// high-DPI screens).
  void SetWindowSize(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
  /// Feeds Input when `event` is a touch or a left-button mouse event; returns whether it was.
  /// Mouse events that SDL synthesises from touches are ignored (the finger events carry them).
  bool Handle(const SDL_Event& event);
  /// Cancels every finger that is down (the window lost focus).
  void CancelAll();
  int fingersDown() const { return static_cast<int>(_fingers.size()) + (_mouseDown ? 1 : 0); }

 private:
  int FreeId() const;
  bool IdInUse(int id) const;

  float _windowW = 1, _windowH = 1;
  float _drawableW = 1, _drawableH = 1;
  bool _mouseDown = false;
  std::unordered_map<SDL_FingerID, int> _fingers;
};
