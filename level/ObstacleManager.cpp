#include "level/ObstacleManager.h"

#include <algorithm>
#include <string>

#include "core/NumberText.h"
#include "core/Random.h"
#include "game/GameManager.h"
#include "level/BaseObstacle.h"
#include "level/Collectable.h"
#include "platform/GameObject.h"
#include "platform/GlobalRandom.h"
#include "powerups/BasePowerUp.h"

namespace {
// Removes the first occurrence in place; false when absent.
template <typename T>
bool RemoveFirst(std::vector<T*>& list, T* item) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return false;
  list.erase(it);
  return true;
}
template <typename T>
bool Contains(const std::vector<T*>& list, T* item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}
}  // namespace

float ObstacleManager::GetNextY(float height) {
  const float half = height * 0.5f;
  const float centre = s_NextY + half;
  s_NextY = (half + centre) + 1.0f;
  return centre;
}

void ObstacleManager::AddSpace(float space) { s_NextY = s_NextY + space; }

void ObstacleManager::Initialize() {
  // Level generation draws from the seeded generator, which GameManager makes at creation.
  if (!GameManager::Random()) return;
  std::size_t total = 0;
  for (std::size_t i = 0; i < ObstacleDefinitions.size(); ++i) {
    ObstacleDefinition& definition = ObstacleDefinitions[i];
    if (!definition.Obstacle) continue;
    const std::string& name = definition.Obstacle->gameObject().name();
    for (int j = 0; j < MaximumObjects; ++j) {
      BaseObstacle& instance = definition.Obstacle->Generate();
      instance.gameObject().SetName(FormatComposite("{0} [{1},{2}]", {name, std::to_string(i), std::to_string(j)}));
      instance.gameObject().SetActive(false);
      definition._Instances.push_back(&instance);
    }
    total += definition._Instances.size();
  }
  // Every list can hold every item, so play never grows them.
  _UsedObstacles.reserve(total);
  _UnusedObstacles.reserve(total);
  _Candidates.reserve(_PowerUps.size());
  _UsedCollectables.reserve(CollectableCount);
  _UnusedCollectables.reserve(CollectableCount);
  if (Collectable) {
    for (int k = 0; k < CollectableCount; ++k) {
      GameObject& copy = Collectable->gameObject().Clone();
      copy.transform().SetPositionAndRotation({0, 0, 0}, 0);
      _UnusedCollectables.push_back(copy.GetComponent<::Collectable>());
    }
  }
  GameManager::OnScoreStageChanged->Subscribe([this](int stage) { GameManager_OnScoreStageChanged(stage); });
  RegenerateAll(s_InitialNextY);
}

void ObstacleManager::RegenerateAll(float nextY) {
  s_NextY = nextY;
  for (BaseObstacle* obstacle : _UsedObstacles) obstacle->SetIsUsed(false);
  // One coin at a time, so that a hook raised by the hiding finds the coin already pooled.
  while (!_UsedCollectables.empty()) {
    ::Collectable* coin = _UsedCollectables.front();
    _UsedCollectables.erase(_UsedCollectables.begin());
    _UnusedCollectables.push_back(coin);
    coin->gameObject().SetActive(false);
  }
  _UnusedObstacles.clear();
  _UsedObstacles.clear();
  const int stage = GameManager::ScoreStage();
  for (const ObstacleDefinition& definition : ObstacleDefinitions)
    if (definition.ScoreStage <= stage)
      _UsedObstacles.insert(_UsedObstacles.end(), definition._Instances.begin(), definition._Instances.end());
  ::Random& random = *GameManager::Random();
  for (int n = static_cast<int>(_UsedObstacles.size()); n >= 2; --n) {
    const int k = random.Next(n);
    std::swap(_UsedObstacles[k], _UsedObstacles[n - 1]);
  }
  for (BaseObstacle* obstacle : _UsedObstacles) obstacle->Regenerate(nullptr);
}

void ObstacleManager::GameManager_OnScoreStageChanged(int scoreStage) {
  ::Random& random = *GameManager::Random();
  for (const ObstacleDefinition& definition : ObstacleDefinitions) {
    if (definition.ScoreStage != scoreStage) continue;
    for (BaseObstacle* instance : definition._Instances) {
      if (instance->IsUsed()) continue;
      // Compared as the double nearest to the single-precision 0.4.
      if (random.NextDouble() > static_cast<double>(0.4f)) {
        instance->Regenerate(nullptr);
        _UsedObstacles.push_back(instance);
      } else {
        _UnusedObstacles.push_back(instance);
      }
    }
  }
}

BasePowerUp* ObstacleManager::GetRandomPowerUp() {
  if (!(GlobalRandom::Value() > 0.2f)) return nullptr;
  _Candidates.clear();
  for (BasePowerUp* powerUp : _PowerUps)
    if (powerUp && !powerUp->IsSpawned()) _Candidates.push_back(powerUp);
  if (_Candidates.empty()) return nullptr;
  return _Candidates[GameManager::Random()->Next(static_cast<int>(_Candidates.size()))];
}

void ObstacleManager::AddUnusedObstacle(BaseObstacle& obstacle) {
  obstacle.SetIsUsed(false);
  RemoveFirst(_UsedObstacles, &obstacle);
  if (!Contains(_UnusedObstacles, &obstacle)) _UnusedObstacles.push_back(&obstacle);
  if (static_cast<int>(_UsedObstacles.size()) > MaximumObjects) return;

  ::Random& random = *GameManager::Random();
  BaseObstacle* chosen = _UnusedObstacles[random.Next(static_cast<int>(_UnusedObstacles.size()))];
  const float now = static_cast<float>(Time::time());
  if (!_AvailablePowerUp && now > _LastPowerUpTime + _PowerUpDelay) _AvailablePowerUp = GetRandomPowerUp();
  if (chosen->Regenerate(_AvailablePowerUp)) {
    _LastPowerUpTime = now;
    _AvailablePowerUp = nullptr;
  }
  // Compared as the double nearest to the single-precision 0.35.
  if (chosen->CanAddCoins() && !_UnusedCollectables.empty() &&
      random.NextDouble() > static_cast<double>(CollectableAppearanceChance)) {
    ::Collectable* coin = _UnusedCollectables.front();
    chosen->AddCoins(*coin);
    _UsedCollectables.push_back(coin);
    _UnusedCollectables.erase(_UnusedCollectables.begin());
  }
  _UsedObstacles.push_back(chosen);
  RemoveFirst(_UnusedObstacles, chosen);
}

void ObstacleManager::AddUnusedCollectable(::Collectable& coin) {
  coin.gameObject().SetActive(false);
  // A coin pooled already (by RegenerateAll) is not listed twice.
  if (RemoveFirst(_UsedCollectables, &coin)) _UnusedCollectables.push_back(&coin);
}
