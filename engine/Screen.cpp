#include "platform/Screen.h"

#include "engine/Engine.h"

namespace {
// Code on a thread with no engine (tools, tests of small parts) has a screen of its own.
struct ThreadScreen {
  int width = EngineConfig{}.screenWidth;
  int height = EngineConfig{}.screenHeight;
};
thread_local ThreadScreen t_screen;
}  // namespace

// The screen is the calling thread's engine's.
int Screen::width() { return Engine::HasCurrent() ? Engine::Current().screenWidth() : t_screen.width; }
int Screen::height() { return Engine::HasCurrent() ? Engine::Current().screenHeight() : t_screen.height; }
void Screen::SetSize(int width, int height) {
  if (Engine::HasCurrent()) {
    Engine::Current().SetScreenSize(width, height);
  } else if (width > 0 && height > 0) {
    t_screen = {width, height};
  }
}
