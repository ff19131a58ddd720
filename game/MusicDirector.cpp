#include "game/MusicDirector.h"

#include <string>

#include "core/MathUtil.h"
#include "game/GameManager.h"
#include "game/GameState.h"

float MusicDirector::DrumsGain(float cameraSpeed, float baseSpeed) {
  return Math::Clamp((cameraSpeed - baseSpeed) / 2, 0, 1);
}

float MusicDirector::ArpGain(float cameraSpeed, float baseSpeed) {
  return Math::Clamp(cameraSpeed - baseSpeed - 1, 0, 1);
}

void MusicDirector::OnFrame() {
  AudioSource* music = _Music.get();
  if (!music) return;
  const bool playing = GameManager::GameState() == GameState::Playing;
  const float speed = GameManager::CameraMovementSpeed(), base = GameManager::BaseMovementSpeed();
  const float drums = playing ? DrumsGain(speed, base) : 0, arp = playing ? ArpGain(speed, base) : 0;
  // The source ignores a gain equal to the one it has; so does this, before looking the layers up.
  if (music == _sentTo && drums == _sentDrums && arp == _sentArp) return;
  // The mixer glides between gains, so a step here is never heard as one.
  static const std::string kDrums = "drums", kArp = "arp";
  music->SetLayerGain(kDrums, drums);
  music->SetLayerGain(kArp, arp);
  _sentTo = music;
  _sentDrums = drums;
  _sentArp = arp;
}
