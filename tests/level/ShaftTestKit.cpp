/*
 * Builds the scene and the recording obstacle and power-up that the shaft tests work with. The
 * scene makers create objects, switch them off and hand their addresses to the manager, while the
 * returned references let a test adjust or inspect the same objects. During regeneration the
 * probes note what they were given and react in a fixed way, with no random choice of their own.
 */
#include "level/ShaftTestKit.h"

#include <algorithm>

#include "level/Collectable.h"
#include "level/ObstacleManager.h"
#include "level/ScreenColliders.h"
#include "platform/Drawing2D.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Ui.h"
#include "powerups/PowerUpUI.h"

bool ProbeObstacle::Regenerate(BasePowerUp* powerUp) {
  // Recorded before anything else and even when null, so the list's length is the number of
  // regenerations.
  offers.push_back(powerUp);
  // Reserving a row moves the shared cursor, so it is done once per call and the result is reused
  // below.
  const float y = ObstacleManager::GetNextY(height);
  transform().SetLocalScale({1, height, 1});
  transform().SetPosition({0, y, 0});
  SetIsUsed(true);
  if (powerUp && acceptsPowerUps) {
    powerUp->Spawn({0, y + height, 0});
    return true;
  }
  return false;
}

void ProbeObstacle::AddCoins(Collectable& c) {
  coin = &c;
  // Uses the probe's current row, so Regenerate has to place the probe first.
  c.transform().SetPosition({1, transform().position().y, 0});
  c.gameObject().SetActive(true);
}

void ProbePowerUp::Activate() {
  ++activations;
  gameObject().SetActive(false);
}

ShaftTestScene::ShaftTestScene(GameTestSceneOptions options) {
  // The game comes first because the manager and the camera are taken from it. Both raw pointers
  // below are valid only while it lives.
  game = std::make_unique<GameTestScene>(options);
  manager = game->obstacles;
  frame = &game->cameraObject->AddComponent<ScreenColliders>();
}

ProbeObstacle& ShaftTestScene::AddProbeDefinition(const std::string& name, int scoreStage, float height) {
  GameObject& o = GameObject::Create(name);
  o.AddComponent<SpriteRenderer>();
  auto& probe = o.AddComponent<ProbeObstacle>();
  probe.height = height;
  o.SetActive(false);
  manager->ObstacleDefinitions.emplace_back(&probe, scoreStage);
  return probe;
}

Collectable& ShaftTestScene::AddCoinTemplate() {
  GameObject& o = GameObject::Create("Coin");
  o.transform().SetLocalScale({0.5f, 0.5f, 1});
  auto& coin = o.AddComponent<Collectable>();
  coin._FoundClip = std::make_shared<AudioClip>();
  o.SetActive(false);
  manager->Collectable = &coin;
  return coin;
}

GameObject& ShaftTestScene::IndicatorContainer() {
  // Made on first use and then shared, so a scene without power-ups gets no canvas.
  if (!indicatorContainer) {
    GameObject& canvas = Ui::CreateCanvas("Test Canvas");
    indicatorContainer = &Ui::CreateElement("Indicators", &canvas);
  }
  return *indicatorContainer;
}

ProbePowerUp& ShaftTestScene::AddPowerUp(const std::string& name) {
  GameObject& ui = Ui::CreateElement(name + " Indicator", &IndicatorContainer());
  ui.AddComponent<Image>();
  Ui::CreateElement("Icon", &ui).AddComponent<Image>();
  auto& indicator = ui.AddComponent<PowerUpUI>();

  GameObject& o = GameObject::Create(name);
  o.transform().SetLocalScale({0.5f, 0.5f, 1});
  auto& powerUp = o.AddComponent<ProbePowerUp>();
  powerUp._UI = &indicator;
  powerUp._Audio = std::make_shared<AudioClip>();
  o.SetActive(false);
  manager->_PowerUps.push_back(&powerUp);
  return powerUp;
}

void ShaftTestScene::MoveViewBottomTo(float bottom) {
  Vector3 p = game->cameraObject->transform().position();
  // The camera's position is the middle of its view, hence the half height: a bottom of 20 in a
  // 10-unit view puts the camera at 25.
  p.y = bottom + ScreenColliders::Size().y * 0.5f;
  game->cameraObject->transform().SetPosition(p);
}

int CountIn(const std::vector<BaseObstacle*>& list, const BaseObstacle* o) {
  return static_cast<int>(std::count(list.begin(), list.end(), o));
}
