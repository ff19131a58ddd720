#pragma once
#include <cstdint>
#include <string>

#include "core/Vector.h"
#include "platform/Audio.h"
#include "platform/Component.h"
#include "platform/NotCopied.h"

enum class GameState;
class PowerUpUI;

/// Base of the power-up kinds. A power-up is one pooled object of the scene: placed above a bar,
/// it pulses until the light touches it; then it shows its HUD indicator and switches its effect
/// on for _Duration seconds of wall-clock time. The end of a run clears it at once. Its object
/// carries a sprite and a circular trigger.
class BasePowerUp : public Component {
 public:
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() {
    using P = BasePowerUp;
    return FieldTable<P>(FieldOf("duration", &P::_Duration), FieldOf("volume", &P::_Volume),
                         FieldOf("clip", &P::_Audio).Asset("powerup"),
                         FieldOf("endClip", &P::_EndAudio).Asset("powerup_end"), FieldOf("info", &P::_Info),
                         FieldOf("ui", &P::_UI));
  }
  /// The effect is switched on.
  bool IsUsed() const { return _IsUsed; }
  /// Out of the pool: placed in the shaft, or its effect is still running.
  bool IsSpawned() const { return _IsSpawned; }
  PowerUpUI* UI() const { return _UI.get(); }
  /// _Info with the duration (general number format) in place of {0}.
  /// Formatted once and kept while _Info and _Duration stay as they were.
  const std::string& Info() const;

  /// How long the effect lasts after pick-up, seconds; 5 to 20.
  float _Duration = 5;
  /// Volume scale of the pick-up sound.
  float _Volume = 0.6f;
  AudioClipRef _Audio;
  /// Played (at _Volume) when the effect runs out in play, so the player hears it go.
  AudioClipRef _EndAudio;
  /// This power-up's own HUD indicator.
  Ref<PowerUpUI> _UI;
  /// Composite format text describing the power-up; {0} is the duration.
  std::string _Info;

  virtual void GameManager_OnGameStateChanged(GameState gameState);
  void OnEnabled() override;
  void OnTriggerEntered(Collider2D& other) override;
  /// Switches the kind's effect on and hides the collected sprite.
  virtual void Activate() = 0;
  /// Switches the kind's effect off.
  virtual void Deactivate() = 0;
  /// Places the power-up at a world position and shows it.
  virtual void Spawn(Vector3 position);
  /// Hides the power-up and its indicator and returns it to the pool. Safe when already pooled.
  virtual void Despawn();

  void OnCreated() override;
  void OnLeftView() override;

  /// The blink warns this long before the effect ends. Milliseconds.
  static constexpr int BlinkMilliseconds = 3000;

 protected:
  void SetIsSpawned(bool spawned) { _IsSpawned = spawned; }

 private:
  Routine DollyAnimation();
  /// The effect's timeline on the wall clock. Nothing cancels it: a wait begun in an earlier run
  /// still ends whatever effect is running when it is due.
  TimedTask WaitForDuration();

  // A copy is neither in use nor spawned, whatever its original is doing.
  NotCopied<bool> _IsUsed;
  NotCopied<bool> _IsSpawned;
  float _BaseSize = 1;
  // The last text Info() formatted, and what it was formatted from.
  mutable std::string _infoText, _infoFormat;
  mutable float _infoDuration = 0;
};
