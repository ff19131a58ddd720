#include "game/MusicDirector.h"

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
  if (!_Music) return;
  const bool playing = GameManager::GameState() == GameState::Playing;
  const float speed = GameManager::CameraMovementSpeed(), base = GameManager::BaseMovementSpeed();
  // The mixer glides between gains, so a step here is never heard as one.
  _Music->SetLayerGain("drums", playing ? DrumsGain(speed, base) : 0);
  _Music->SetLayerGain("arp", playing ? ArpGain(speed, base) : 0);
}
