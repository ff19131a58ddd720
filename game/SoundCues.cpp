#include "game/SoundCues.h"

#include "game/GameManager.h"

void SoundCues::OnFirstFrame() {
  GameManager::OnNewHighScoreRecorded->Subscribe([this] {
    if (auto* sound = GameManager::SoundSource()) sound->PlayOneShot(_HighScoreAudio, 1);
  });
}
