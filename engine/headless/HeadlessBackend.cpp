#include "engine/headless/HeadlessBackend.h"

#include "platform/Screen.h"

HeadlessBackend::HeadlessBackend(const HeadlessSettings& settings, ManualClock& clock)
    : _settings(settings), _clock(&clock) {}

bool HeadlessBackend::PollEvents() {
  if (_settings.framesPerSecond > 0) _clock->Advance(1.0 / _settings.framesPerSecond);
  Screen::SetSize(_settings.screenWidth, _settings.screenHeight);
  // Touches wait while paused, like a phone that delivers nothing to a background app.
  if (!_paused) _touches.FeedDue(_clock->Now());
  return !_quit;
}
