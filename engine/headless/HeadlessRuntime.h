#pragma once
#include <cstdint>
#include <memory>

#include "engine/Engine.h"
#include "engine/headless/HeadlessBackend.h"
#include "engine/headless/RecordingAudioOutput.h"

/// An engine on the headless backend with a recording audio output: the base of the simulator
/// and of tests that drive whole scenes. Installs itself as the audio output for its lifetime.
class HeadlessRuntime {
 public:
  explicit HeadlessRuntime(const HeadlessSettings& settings = {}, EngineConfig config = {});
  HeadlessRuntime(const HeadlessRuntime&) = delete;
  HeadlessRuntime& operator=(const HeadlessRuntime&) = delete;
  ~HeadlessRuntime();

  Engine& engine() { return *_engine; }
  Scene& scene() { return _engine->scene(); }
  HeadlessBackend& backend() { return *_backend; }
  TouchScript& touches() { return _backend->touches(); }
  RecordingAudioOutput& audio() { return _audio; }
  ManualClock& clock() { return *_clock; }

  /// One frame; with a manual clock (0 fps) advance clock() first. False once quit.
  bool RunFrame() { return _engine->RunFrame(); }
  /// Runs n frames or until quit; returns the number run.
  std::uint64_t RunFrames(std::uint64_t n);
  /// Runs frames until the clock reaches `seconds` (fixed-step clock only) or quit.
  std::uint64_t RunUntil(double seconds);

 private:
  RecordingAudioOutput _audio;
  ManualClock* _clock = nullptr;
  HeadlessBackend* _backend = nullptr;
  std::unique_ptr<Engine> _engine;
};
