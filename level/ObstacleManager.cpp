#include "level/ObstacleManager.h"

namespace {
float g_nextY = 0;
float g_initialNextY = 0;
}  // namespace

float ObstacleManager::NextY() { return g_nextY; }

float ObstacleManager::InitialNextY() { return g_initialNextY; }

void ObstacleManager::SetInitialNextY(float y) { g_initialNextY = y; }

void ObstacleManager::SetNextY(float y) { g_nextY = y; }

void ObstacleManager::Initialize() { RegenerateAll(InitialNextY()); }

void ObstacleManager::RegenerateAll(float nextY) { SetNextY(nextY); }

void ObstacleManager::ResetStatics() {
  g_nextY = 0;
  g_initialNextY = 0;
}
