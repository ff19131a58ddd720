/*
 * Checks how the player's intensity colours its sprite and guide dots, and how a palette replaces
 * those colours. The fixture registers an "Amber" palette, runs one frame and makes it current, so
 * its tests start with known colours. Intensity scales the palette's red, green and blue but
 * leaves alpha alone, and a palette change shows full colours until the intensity changes again.
 * The creation test uses a scene without a palette to see the starting state.
 */
#include <gtest/gtest.h>

#include "game/GameManager.h"
#include "game/PaletteRecords.h"
#include "player/Player.h"
#include "player/ProjectileGuide.h"
#include "support/GameTestScene.h"

namespace {

void ExpectColor(Color actual, Color expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-6);
  EXPECT_NEAR(actual.g, expected.g, 1e-6);
  EXPECT_NEAR(actual.b, expected.b, 1e-6);
  EXPECT_NEAR(actual.a, expected.a, 1e-6);
}

class PlayerLight : public ::testing::Test {
 protected:
  void SetUp() override {
    scene = std::make_unique<GameTestScene>();
    PlayerPaletteDef def;
    // The three colours differ from one another, so a mix-up of sprite, guide and tail shows in
    // the comparisons.
    def.spriteColor = {1, 0.8f, 0.2f, 1};
    def.guideColor = {0.2f, 0.4f, 1, 1};
    def.tailColor = {1, 0.5f, 0, 0.8f};
    def.playerSprite = std::make_shared<Sprite>();
    palette = &PaletteRecords::AddPlayerPalette("Amber", def);
    scene->Frame();
    GameManager::SetPlayerPalette(palette);
  }
  std::unique_ptr<GameTestScene> scene;
  const PlayerPalette* palette = nullptr;
};

TEST(PlayerLightCreation, StartsAtFullIntensityWithoutColour) {
  GameTestScene scene;
  EXPECT_FLOAT_EQ(scene.player->Intensity(), 1);
  EXPECT_EQ(scene.player->Body(), scene.body);
  EXPECT_EQ(scene.player->Sprite(), scene.sprite);
  EXPECT_EQ(scene.player->Trail(), scene.trail);
  EXPECT_EQ(scene.player->ProjectileGuide(), scene.guide);
  // Blended toward the all-zero colour at full intensity: fully transparent.
  ExpectColor(scene.sprite->color, {0, 0, 0, 0});
}

TEST_F(PlayerLight, IntensityClampsAndDimsTheLightAndTheDots) {
  struct Case {
    float set;
    float stored;
    Color sprite;
    Color dots;
  };
  // The stored value is held within 0 to 1.5, but the colour factor stops at 1: setting 2 stores
  // 1.5 and still shows the plain palette colour. At 0.5 the sprite's (1, 0.8, 0.2) becomes (0.5,
  // 0.4, 0.1), and at 0 it is black but opaque.
  const Case cases[] = {
      {2, 1.5f, {1, 0.8f, 0.2f, 1}, {0.2f, 0.4f, 1, 1}},
      {-0.3f, 0, {0, 0, 0, 1}, {0, 0, 0, 1}},
      {0.5f, 0.5f, {0.5f, 0.4f, 0.1f, 1}, {0.1f, 0.2f, 0.5f, 1}},
      {1, 1, {1, 0.8f, 0.2f, 1}, {0.2f, 0.4f, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    scene->player->SetIntensity(c.set);
    EXPECT_FLOAT_EQ(scene->player->Intensity(), c.stored);
    ExpectColor(scene->sprite->color, c.sprite);
    ExpectColor(scene->guide->PointColor(), c.dots);
  }
}

TEST_F(PlayerLight, FrozenStaminaIgnoresAssignments) {
  scene->player->SetIntensity(0.7f);
  Color before = scene->sprite->color;
  scene->player->SetHasStamina(false);
  scene->player->SetIntensity(0.2f);
  EXPECT_FLOAT_EQ(scene->player->Intensity(), 0.7f);
  // An exact comparison is right here, since an ignored assignment must not touch the colour at
  // all.
  EXPECT_EQ(scene->sprite->color, before);
  scene->player->SetHasStamina(true);
  scene->player->SetIntensity(0.2f);
  EXPECT_FLOAT_EQ(scene->player->Intensity(), 0.2f);
}

TEST_F(PlayerLight, RepeatedValueDoesNotRecolour) {
  scene->player->SetIntensity(0.4f);
  // A marker colour that no intensity of this palette gives. Recolouring at 0.4 would replace it
  // with (0.4, 0.32, 0.08).
  scene->sprite->color = {0.9f, 0.9f, 0.9f, 1};
  scene->player->SetIntensity(0.4f);
  EXPECT_EQ(scene->sprite->color, Color(0.9f, 0.9f, 0.9f, 1));
}

TEST_F(PlayerLight, PaletteShowsFullColoursUntilTheNextIntensityChange) {
  PlayerPaletteDef def;
  def.spriteColor = {0, 1, 0, 1};
  def.guideColor = {1, 0, 1, 1};
  def.tailColor = {0, 0, 1, 1};
  const PlayerPalette& green = PaletteRecords::AddPlayerPalette("Green", def);
  // Dimmed first, so that full green after the switch proves that the palette ignores the current
  // intensity. The 0.5 set at the end differs from 0.3 and therefore is not skipped as a repeat.
  scene->player->SetIntensity(0.3f);
  GameManager::SetPlayerPalette(&green);
  ExpectColor(scene->sprite->color, {0, 1, 0, 1});
  ExpectColor(scene->guide->PointColor(), {1, 0, 1, 1});
  EXPECT_EQ(scene->trail->startColor, Color(0, 0, 1, 1));
  EXPECT_EQ(scene->sprite->sprite, green.PlayerSprite());
  EXPECT_EQ(scene->player->BaseColor(), Color(0, 1, 0, 1));
  EXPECT_EQ(scene->player->GuideColor(), Color(1, 0, 1, 1));
  scene->player->SetIntensity(0.5f);
  ExpectColor(scene->sprite->color, {0, 0.5f, 0, 1});
}

TEST_F(PlayerLight, PaletteAppliesItsPicture) {
  EXPECT_EQ(scene->sprite->sprite, palette->PlayerSprite());
  EXPECT_EQ(scene->trail->startColor, palette->TailColor());
}

}  // namespace
