#include <gtest/gtest.h>

#include <set>

#include "engine/Engine.h"
#include "game/GameManager.h"
#include "game/PaletteRecords.h"
#include "level/ObstacleManager.h"
#include "level/ScreenColliders.h"
#include "online/VideoAds.h"
#include "platform/GameObject.h"
#include "platform/Input.h"
#include "platform/Preferences.h"
#include "platform/Screen.h"
#include "player/Player.h"
#include "player/ProjectileGuide.h"
#include "player/TouchInput.h"
#include "scene/GameScene.h"
#include "support/SceneForTest.h"

namespace {

class AuthoredScene : public ::testing::Test {
 protected:
  void SetUp() override { BuildSceneForTest(engine); }
  void TearDown() override { Preferences::Close(); }
  Engine engine;
};

TEST_F(AuthoredScene, CameraObjectCarriesTheManagerAndItsCompanions) {
  GameManager* manager = GameManager::Instance();
  ASSERT_NE(manager, nullptr);
  GameObject& o = manager->gameObject();
  EXPECT_NE(GameManager::ViewCamera(), nullptr);
  EXPECT_EQ(Camera::main(), GameManager::ViewCamera());
  EXPECT_NE(GameManager::TouchInput(), nullptr);
  EXPECT_NE(GameManager::ObstacleManager(), nullptr);
  EXPECT_NE(o.GetComponent<ScreenColliders>(), nullptr);
  EXPECT_EQ(&GameManager::EffectsVolume()->gameObject(), &o);
  std::vector<AudioSource*> players;
  o.GetComponents(players);
  ASSERT_EQ(players.size(), 2u);
  EXPECT_EQ(GameManager::SoundSource(), players[0]);
  EXPECT_EQ(manager->_MusicSource, players[1]);
  EXPECT_TRUE(players[1]->loop);
  ASSERT_NE(players[1]->clip, nullptr);
  EXPECT_EQ(players[1]->clip->name, "music");
  EXPECT_TRUE(GameManager::EnableMusic());
  EXPECT_FALSE(GameManager::EnableLowEffect());
  EXPECT_NE(manager->_HighQuality, manager->_LowQuality);
  ASSERT_NE(GameManager::RewardedVideoAds(), nullptr);
  ASSERT_NE(GameManager::VideoAds(), nullptr);
  EXPECT_EQ(GameManager::RewardedVideoAds()->PlacementID(), "rewardedVideo");
  EXPECT_EQ(GameManager::VideoAds()->PlacementID(), "video");
  EXPECT_NE(manager->_DeathAudio, nullptr);
  EXPECT_NE(manager->_StageUpAudio, nullptr);
  EXPECT_NE(manager->_ResurrectAudio, nullptr);
}

TEST_F(AuthoredScene, LightRestsAtItsStartWithItsCompanions) {
  Player* player = GameManager::Player();
  ASSERT_NE(player, nullptr);
  ASSERT_NE(player->Body(), nullptr);
  EXPECT_EQ(player->Body()->bodyType(), RigidbodyType2D::Kinematic);
  EXPECT_NE(player->gameObject().GetComponent<CircleCollider2D>(), nullptr);
  ASSERT_NE(player->Sprite(), nullptr);
  EXPECT_EQ(player->Sprite()->sortingLayer, SortingLayer::Player);
  ASSERT_NE(player->Trail(), nullptr);
  EXPECT_FALSE(player->Trail()->enabled());
  ASSERT_NE(player->ProjectileGuide(), nullptr);
  EXPECT_GT(player->ProjectileGuide()->PointsCount, 0);
  EXPECT_EQ(GameManager::PlayerStartingPosition(), player->transform().position());
  // Inside the view, in its lower half.
  float camY = GameManager::CameraStartingPosition().y;
  EXPECT_LT(player->transform().position().y, camY);
  EXPECT_GT(player->transform().position().y, camY - 5);
}

TEST_F(AuthoredScene, PalettesAreAuthoredAndTheDefaultIsWorn) {
  const PlayerPalette* fallback = PaletteRecords::FindPlayerPalette("DefaultPlayerPalette");
  ASSERT_NE(fallback, nullptr);
  EXPECT_NE(PaletteRecords::FindEnvironmentPalette("DefaultEnvironmentPalette"), nullptr);
  EXPECT_EQ(GameManager::PlayerPalette(), fallback);
  EXPECT_EQ(GameManager::Player()->BaseColor(), fallback->SpriteColor());

  std::set<std::string> names;
  int forSale = 0, lowest = 1 << 30, highest = 0;
  for (auto& p : PaletteRecords::PlayerPalettes()) {
    EXPECT_TRUE(names.insert(p->name()).second) << "names are identities: " << p->name();
    EXPECT_NE(p->PlayerSprite(), nullptr) << p->name();
    EXPECT_NE(p->UISprite(), nullptr) << p->name();
    if (p.get() == fallback) continue;
    ++forSale;
    lowest = std::min(lowest, p->Price());
    highest = std::max(highest, p->Price());
    EXPECT_NE(p->SpriteColor(), fallback->SpriteColor()) << p->name();
  }
  EXPECT_GE(forSale, 5);
  EXPECT_EQ(lowest, 25);
  EXPECT_GE(highest, 200);
}

TEST_F(AuthoredScene, DefaultPalettesAreMarkedOwned) {
  EXPECT_EQ(Preferences::GetInt("DefaultPlayerPalette", 0), 1);
  EXPECT_EQ(Preferences::GetInt("DefaultEnvironmentPalette", 0), 1);
}

// A full-length throw at full intensity lifts the light about half to two thirds of the
// 10-unit view; the light's recovery must beat gravity, but not by much.
TEST_F(AuthoredScene, AFullThrowLiftsTheLightMostOfTheView) {
  Player& player = *GameManager::Player();
  const float startY = player.transform().position().y;
  const float w = static_cast<float>(Screen::width()), h = static_cast<float>(Screen::height());
  Input::FeedDown(0, {w * 0.5f, h * 0.9f});
  engine.Step(0.02);
  Input::FeedMove(0, {w * 0.5f, h * 0.1f});
  engine.Step(0.02);
  Input::FeedUp(0);
  engine.Step(0.02);
  ASSERT_EQ(GameManager::GameState(), GameState::Playing);
  float top = startY;
  for (int i = 0; i < 400 && GameManager::GameState() == GameState::Playing; ++i) {
    engine.Step(0.02);
    top = std::max(top, player.transform().position().y);
    if (player.Body()->velocity().y < 0) break;
  }
  EXPECT_GE(top - startY, 5.0f);
  EXPECT_LE(top - startY, 6.7f);

  // Sustained climbing: what one second of recovery buys must exceed what gravity takes.
  Rigidbody2D& body = *player.Body();
  const float thrustPerSecond = 0.5f / 1.35f * TouchInput::ForceMultiplier * Time::fixedDeltaTime() / body.mass();
  const float gravity = -Physics2D::gravity().y * body.gravityScale();
  EXPECT_GT(thrustPerSecond, gravity * 1.2f);
  EXPECT_LT(thrustPerSecond, gravity * 1.8f);
}

}  // namespace
