#include "engine/headless/HeadlessRuntime.h"

HeadlessRuntime::HeadlessRuntime(const HeadlessSettings& settings, EngineConfig config) {
  auto clock = std::make_unique<ManualClock>();
  _clock = clock.get();
  auto backend = std::make_unique<HeadlessBackend>(settings, *_clock);
  _backend = backend.get();
  config.screenWidth = settings.screenWidth;
  config.screenHeight = settings.screenHeight;
  _engine = std::make_unique<Engine>(config, std::move(clock), std::move(backend));
  _audio.SetTimes(&_engine->times());
  _engine->SetAudioOutput(&_audio);
}

HeadlessRuntime::~HeadlessRuntime() {
  // The scene goes first: its players may still stop their loops on the way out.
  _engine.reset();
}

std::uint64_t HeadlessRuntime::RunFrames(std::uint64_t n) {
  std::uint64_t run = 0;
  while (run < n) {
    ++run;
    if (!_engine->RunFrame()) break;
  }
  return run;
}

std::uint64_t HeadlessRuntime::RunUntil(double seconds) {
  std::uint64_t run = 0;
  if (_backend->settings().framesPerSecond <= 0) return 0;
  // Half a frame of slack so that rounding never adds a frame.
  double slack = 0.5 / _backend->settings().framesPerSecond;
  while (_clock->Now() + slack < seconds) {
    ++run;
    if (!_engine->RunFrame()) break;
  }
  return run;
}
