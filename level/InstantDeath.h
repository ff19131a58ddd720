#pragma once
#include "platform/Component.h"

/// Turns its object's collider into a trigger that ends the run on any contact. The screen frame
/// puts it on the death triggers above and below the view; templates may carry it too.
class InstantDeath : public ComponentOf<InstantDeath> {
 public:
  InstantDeath() = default;
  InstantDeath(const InstantDeath&) = default;

  void OnCreated() override;
  void OnTriggerEntered(Collider2D& other) override;
};
