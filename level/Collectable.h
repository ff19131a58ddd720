#pragma once
#include "core/Event.h"
#include "core/Vector.h"
#include "platform/Audio.h"
#include "platform/Component.h"
#include "platform/SceneStatic.h"

/// A coin. The obstacle manager pools ten of them and hands them to obstacles; touching one during
/// a run adds one coin to the purse. Its object carries a sprite and a circular trigger.
class Collectable : public ComponentOf<Collectable> {
 public:
  static constexpr auto Fields() {
    return FieldTable<Collectable>(FieldOf("clip", &Collectable::_FoundClip).Asset("coin"));
  }

  /// Raised with the coin's world position when one is collected (for its pop on screen).
  static inline SceneStatic<Event<Vector3>> OnCollected;

  /// Played once, at volume scale 0.1, when the coin is collected.
  AudioClipRef _FoundClip;

  /// Adds the required sprite and circular trigger when the object lacks them.
  void OnCreated() override;
  void OnTriggerEntered(Collider2D& other) override;
  void OnLeftView() override;
};
