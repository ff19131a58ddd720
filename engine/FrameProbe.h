#pragma once
// The steps of one frame as a benchmark sees them: the engine names each step as it enters it,
// so an observer can charge wall-clock time and heap allocations to the step that spent them.
#include <cstdint>

enum class FrameStep : std::uint8_t {
  Events,        ///< platform events, clocks
  FirstFrames,   ///< OnFirstFrame
  PhysicsHooks,  ///< OnPhysicsStep of every component
  PhysicsWorld,  ///< the physics world's step
  Triggers,      ///< OnTriggerEntered for the step's new contacts
  FrameHooks,    ///< OnFrame
  Transfers,     ///< web transfers, timed waits that are due
  Routines,      ///< frame routines
  Visibility,    ///< visibility, OnLeftView, removals
  Draw,          ///< the backend's drawing
  Done,          ///< the frame is over
};

inline constexpr int kFrameStepCount = static_cast<int>(FrameStep::Done);

/// A short name for reports ("frame hooks").
const char* FrameStepName(FrameStep step);

/// Told of each step as the frame enters it; FrameStep::Done ends the frame.
class FrameProbe {
 public:
  virtual ~FrameProbe() = default;
  virtual void Enter(FrameStep step) = 0;
};
