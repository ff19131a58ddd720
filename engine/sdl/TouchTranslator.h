#pragma once
// SDL finger and mouse events to the touch model: the left mouse button is finger 0, each real
// finger gets the smallest free number, and positions become pixels of the game's screen from the
// bottom-left (through the letterbox when the game fills only part of the window).
#include <SDL.h>

#include <unordered_map>

#include "engine/Letterbox.h"

class InputQueue;

class TouchTranslator {
 public:
  /// The window's size in window coordinates and its drawable size in pixels (they differ on
  /// high-DPI screens).
  /// Until SetGameArea is called, the game's screen is the whole drawable.
  void SetWindowSize(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight);
  /// Where the game's screen sits in the drawable. A touch that begins outside it is ignored; a
  /// finger that slides out of it stays on its edge.
  void SetGameArea(const Letterbox& area);
  /// Feeds Input when `event` is a touch or a left-button mouse event; returns whether it was.
  /// Mouse events that SDL synthesises from touches are ignored (the finger events carry them).
  bool Handle(const SDL_Event& event);
  /// Cancels every finger that is down (the window lost focus).
  void CancelAll();
  /// The queue the touches go to (a backend's own engine's); without one, the running engine's.
  void FeedInto(InputQueue* input) { _input = input; }
  int fingersDown() const { return static_cast<int>(_fingers.size()) + (_mouseDown ? 1 : 0); }

 private:
  int FreeId() const;
  /// Drawable pixels (top-left, y down) of a point in window coordinates or window fractions.
  Vector2 FromWindow(float x, float y) const;
  Vector2 FromFraction(float x, float y) const;
  bool IdInUse(int id) const;
  /// Where touches go now: the queue given, or the running engine's (none without an engine).
  InputQueue* Queue() const;
  void Down(int id, Vector2 p);
  void Move(int id, Vector2 p);
  void Up(int id);
  void Cancel(int id);

  float _windowW = 1, _windowH = 1;
  float _drawableW = 1, _drawableH = 1;
  bool _hasArea = false;
  Letterbox _area;
  bool _mouseDown = false;
  std::unordered_map<SDL_FingerID, int> _fingers;
  InputQueue* _input = nullptr;
};
