#include "engine/sdl/TouchTranslator.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/InputQueue.h"

void TouchTranslator::SetWindowSize(int windowWidth, int windowHeight, int drawableWidth, int drawableHeight) {
  _windowW = static_cast<float>(std::max(1, windowWidth));
  _windowH = static_cast<float>(std::max(1, windowHeight));
  _drawableW = static_cast<float>(std::max(1, drawableWidth));
  _drawableH = static_cast<float>(std::max(1, drawableHeight));
  if (!_hasArea)
    _area = Letterbox::Fit(std::max(1, drawableWidth), std::max(1, drawableHeight), drawableWidth, drawableHeight);
}

void TouchTranslator::SetGameArea(const Letterbox& area) {
  _area = area;
  _hasArea = true;
}

Vector2 TouchTranslator::FromWindow(float x, float y) const {
  return {x * _drawableW / _windowW, y * _drawableH / _windowH};
}
Vector2 TouchTranslator::FromFraction(float x, float y) const { return {x * _drawableW, y * _drawableH}; }

bool TouchTranslator::IdInUse(int id) const {
  if (_mouseDown && id == 0) return true;
  for (auto& [finger, used] : _fingers)
    if (used == id) return true;
  return false;
}

int TouchTranslator::FreeId() const {
  int id = 0;
  while (IdInUse(id)) ++id;
  return id;
}

InputQueue* TouchTranslator::Queue() const {
  if (_input) return _input;
  return Engine::HasCurrent() ? &Engine::Current().input() : nullptr;  // no engine: touches go nowhere
}
void TouchTranslator::Down(int id, Vector2 p) {
  if (InputQueue* q = Queue()) q->FeedDown(id, p);
}
void TouchTranslator::Move(int id, Vector2 p) {
  if (InputQueue* q = Queue()) q->FeedMove(id, p);
}
void TouchTranslator::Up(int id) {
  if (InputQueue* q = Queue()) q->FeedUp(id);
}
void TouchTranslator::Cancel(int id) {
  if (InputQueue* q = Queue()) q->FeedCancel(id);
}

bool TouchTranslator::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
      // Finger coordinates are fractions of the window, y down.
      const Vector2 at = FromFraction(e.tfinger.x, e.tfinger.y);
      Vector2 p = _area.ToGameClamped(at);
      auto it = _fingers.find(e.tfinger.fingerId);
      if (e.type == SDL_FINGERDOWN) {
        if (it != _fingers.end()) return true;  // a repeated down: keep the finger's number
        if (!_area.ToGame(at, p)) return true;  // on a bar beside the game
        int id = FreeId();
        _fingers.emplace(e.tfinger.fingerId, id);
        Down(id, p);
      } else if (it != _fingers.end()) {
        if (e.type == SDL_FINGERMOTION) {
          Move(it->second, p);
        } else {
          Move(it->second, p);
          Up(it->second);
          _fingers.erase(it);
        }
      }
      return true;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) return false;
      const Vector2 at = FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
      Vector2 p = _area.ToGameClamped(at);
      if (e.type == SDL_MOUSEBUTTONDOWN) {
        if (_mouseDown || IdInUse(0)) return true;
        if (!_area.ToGame(at, p)) return true;  // on a bar beside the game
        _mouseDown = true;
        Down(0, p);
      } else if (_mouseDown) {
        _mouseDown = false;
        Move(0, p);
        Up(0);
      }
      return true;
    }
    case SDL_MOUSEMOTION: {
      if (e.motion.which == SDL_TOUCH_MOUSEID || !_mouseDown) return false;
      Move(0, _area.ToGameClamped(FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y))));
      return true;
    }
    default: return false;
  }
}

void TouchTranslator::CancelAll() {
  for (auto& [finger, id] : _fingers) Cancel(id);
  _fingers.clear();
  if (_mouseDown) Cancel(0);
  _mouseDown = false;
}
