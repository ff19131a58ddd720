#include "engine/FrameProbe.h"

const char* FrameStepName(FrameStep step) {
  switch (step) {
    case FrameStep::Events: return "events";
    case FrameStep::FirstFrames: return "first frames";
    case FrameStep::PhysicsHooks: return "physics hooks";
    case FrameStep::PhysicsWorld: return "physics world";
    case FrameStep::Triggers: return "triggers";
    case FrameStep::FrameHooks: return "frame hooks";
    case FrameStep::Transfers: return "transfers, waits";
    case FrameStep::Routines: return "routines";
    case FrameStep::Visibility: return "visibility";
    case FrameStep::Draw: return "draw";
    case FrameStep::Done: break;
  }
  return "done";
}
