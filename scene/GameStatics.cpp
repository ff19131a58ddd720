#include "scene/GameStatics.h"

#include "game/GameManager.h"
#include "game/PaletteRecords.h"
#include "level/ObstacleManager.h"
#include "level/ScreenColliders.h"
#include "online/FacebookManager.h"
#include "online/ScoreUpload.h"
#include "ui/InterfaceManager.h"
#include "ui/PlayerPaletteUI.h"

void ResetGameStatics() {
  GameManager::ResetStatics();
  InterfaceManager::ResetStatics();
  ObstacleManager::ResetStatics();
  ScreenColliders::ResetStatics();
  FacebookManager::ResetStatics();
  ScoreUpload::ResetStatics();
  PlayerPaletteUI::ResetStatics();
  // Last: the records may still be referred to by the state reset above.
  PaletteRecords::ResetStatics();
}
