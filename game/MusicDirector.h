#pragma once
// Lets the music build with the climb: the layers of the looping music follow the camera's speed
// while a run is played and fall away when it ends.
#include "platform/Audio.h"
#include "platform/Component.h"
#include "platform/Ref.h"

class MusicDirector : public ComponentOf<MusicDirector> {
 public:
  /// Shows or plays the game, never changes it (see Component::Roles).
  static constexpr bool kPresentationOnly = true;
  /// Configured fields (see platform/Fields.h).
  static constexpr auto Fields() { return FieldTable<MusicDirector>(FieldOf("music", &MusicDirector::_Music)); }
  /// The music player; nothing happens without one.
  Ref<AudioSource> _Music;

  /// Gain of the "drums" layer at a camera speed: 0 at the base speed, 1 two units above it.
  static float DrumsGain(float cameraSpeed, float baseSpeed);
  /// Gain of the "arp" layer: it joins later, from one unit above the base speed.
  static float ArpGain(float cameraSpeed, float baseSpeed);

  void OnFrame() override;

 private:
  /// The gains last handed to `_sentTo` (a source keeps what it was given): a frame whose gains
  /// are the same sends nothing.
  const AudioSource* _sentTo = nullptr;
  float _sentDrums = 0, _sentArp = 0;
};
