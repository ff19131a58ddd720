#include "engine/headless/HeadlessBackend.h"

#include "platform/Screen.h"

HeadlessBackend::HeadlessBackend(const HeadlessSettings& settings, ManualClock& clock)
    : _settings(settings), _clock(&clock), _start(clock.Now()) {}

bool HeadlessBackend::PollEvents() {
  // Frames over rate rather than a running sum, so frame 6 at 60 fps is exactly 0.1 s.
  if (_settings.framesPerSecond > 0) _clock->Set(_start + static_cast<double>(++_ticks) / _settings.framesPerSecond);
  Screen::SetSize(_settings.screenWidth, _settings.screenHeight);
  // Touches wait while paused, like a phone that delivers nothing to a background app.
  if (!_paused) _touches.FeedDue(_clock->Now());
  return !_quit;
}
