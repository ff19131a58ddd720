#pragma once
#include "core/Event.h"
#include "core/Vector.h"
#include "platform/Audio.h"
#include "platform/Component.h"
#include "platform/Input.h"
#include "platform/SceneStatic.h"

/// Turns a swipe into a throw of the light, slingshot style: the drag reversed is the direction,
/// its length (capped) the strength, scaled by the light's intensity. Previews while held, throws
/// on release; the first throw of a run starts it. Positions are screen fractions: pixels divided
/// by the screen's width and height.
class TouchInput : public ComponentOf<TouchInput> {
 public:
  /// Force units per unit of capped, scaled swipe length.
  static constexpr float ForceMultiplier = 400;
  /// A swipe must be strictly longer than this to count, screen fractions.
  static constexpr float InputDeadZone = 0.08f;

  /// Raised at every launch, once the force is on the body and its cost paid, before the run
  /// starts: the force (force units) and the light's intensity before the throw. For traces.
  static inline SceneStatic<Event<Vector2, float>> OnLaunched;

  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    return FieldTable<TouchInput>(FieldOf("throwSound", &TouchInput::_ThrowSound).Asset("throw"));
  }
  /// Reads the screen size once, as the object is made.
  TouchInput();
  TouchInput(const TouchInput&) = default;

  /// The launch force for the current swipe, force units.
  Vector2 AppliedForce() const;
  /// The first touch is held (Moved or Stationary) this frame.
  bool TouchDown() const;
  /// Forgets the swipe.
  void Reset();

  void OnFrame() override;

  /// Configured: played at each launch.
  AudioClipRef _ThrowSound;

 private:
  bool IsForceApplied() const;
  Vector2 TouchPosition() const { return _CurrentTouch.position; }
  bool TouchBegan() const { return _CurrentTouch.phase == TouchPhase::Began; }
  bool TouchEnded() const { return _CurrentTouch.phase == TouchPhase::Ended; }
  void StopGuide() const;
  void Launch();
  /// The touch of the followed finger this frame, taking up a finger that has just begun.
  bool FindFollowedTouch(Touch& out);

  Vector2 _StartTouchPosition{};
  Vector2 _EndTouchPosition{};
  /// Start minus end: points where the light will go.
  Vector2 _ForceVector{};
  /// Screen size, pixels.
  Vector2 _ScreenVector{};
  Touch _CurrentTouch{};
  /// The finger whose Began was seen, followed until it ends; -1 when none.
  int _followedFinger = -1;
};
