#include "engine/Engine.h"
#include "platform/FrameScheduler.h"

namespace {
const FrameTimes& T() { return Engine::Current().times(); }
FrameTimes& W() { return Engine::Current().times(); }
}  // namespace

// Inside a fixed step the frame time is the step length, as physics code expects.
float Time::deltaTime() { return T().inFixedStep ? T().fixedDeltaTime : T().deltaTime; }
float Time::unscaledDeltaTime() { return T().unscaledDeltaTime; }
double Time::time() { return T().time; }
double Time::realtimeSinceStartup() { return T().realTime; }
float Time::fixedDeltaTime() { return T().fixedDeltaTime; }
void Time::SetFixedDeltaTime(float seconds) {
  if (seconds > 0) W().fixedDeltaTime = seconds;
}
float Time::timeScale() { return T().timeScale; }
void Time::SetTimeScale(float scale) { W().timeScale = scale < 0 ? 0 : scale; }
std::uint64_t Time::frameCount() { return T().frameCount; }
