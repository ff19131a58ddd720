#pragma once
#include "game/GameManager.h"

/// Reaches the game manager's private setters, as the game's own hooks do.
class GameManagerTestAccess {
 public:
  static void SetScore(float score) { GameManager::SetScore(score); }
  static void SetScoreStage(int stage) { GameManager::SetScoreStage(stage); }
  static void SetGameState(GameState state) { GameManager::SetGameState(state); }
};
