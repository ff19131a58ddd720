#include "app/sim/TapGesture.h"

#include "app/sim/GameTracer.h"
#include "app/sim/InterfaceTargets.h"
#include "app/sim/TraceWriter.h"
#include "engine/headless/TouchScript.h"
#include "platform/GameObject.h"

TapResult TapTarget(TouchScript& touches, GameTracer* tracer, const std::string& target, int finger, double downTime,
                    double upTime, std::uint64_t frame, const char* by) {
  TapResult result;
  GameObject* control = InterfaceTargets::Find(target);
  TraceLine line("tap", downTime, frame);
  line.Str("target", target).Str("by", by);
  if (control) {
    result.found = true;
    result.reachable = InterfaceTargets::Reachable(*control);
    const Vector2 at = InterfaceTargets::Centre(*control);
    touches.Down(downTime, finger, at);
    touches.Up(upTime, finger);
    line.Pair("at", at.x, at.y).Bool("reachable", result.reachable);
  } else {
    line.Bool("found", false);
  }
  if (tracer) tracer->Write(line);
  return result;
}
