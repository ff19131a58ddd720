#include <gtest/gtest.h>

#include <vector>

#include "game/GameManager.h"
#include "level/ShaftTestKit.h"
#include "platform/GameObject.h"
#include "platform/Physics2D.h"
#include "platform/ui/Image.h"
#include "powerups/PowerUpUI.h"

namespace {

// 1/32 s frames: 16 make the half-second phases, every step exact.

struct IndicatorScene {
  IndicatorScene() {
    s.game->Frame(ShaftStep);
    p = &s.AddPowerUp("P");
    ui = p->UI();
  }
  float Alpha() const { return ui->Icon()->color().a; }
  float Fill() const { return ui->ProgressImage()->fillAmount(); }
  ShaftTestScene s;
  BasePowerUp* p = nullptr;
  PowerUpUI* ui = nullptr;
};

TEST(PowerUpUI, FindsItsImagesAndStartsHidden) {
  IndicatorScene is;
  GameObject& o = is.ui->gameObject();
  EXPECT_EQ(is.ui->ProgressImage(), o.GetComponent<Image>());
  EXPECT_EQ(is.ui->Icon(), o.children().front()->GetComponent<Image>());
  EXPECT_FALSE(o.activeSelf());
}

TEST(PowerUpUI, ActivateFadesTheIconInAndEmptiesTheRing) {
  IndicatorScene is;
  is.ui->ProgressImage()->SetFillAmount(0.3f);
  is.ui->Activate(5);  // first step now, with the last frame's 1/32 s
  EXPECT_TRUE(is.ui->gameObject().activeSelf());
  std::vector<float> alpha{is.Alpha()}, fill{is.Fill()};
  for (int frame = 1; frame <= 170; ++frame) {
    is.s.game->Frame(ShaftStep);
    alpha.push_back(is.Alpha());
    fill.push_back(is.Fill());
  }
  // Fade-in: 0.5 s, rising, landing on opaque white.
  for (int k = 1; k <= 15; ++k) EXPECT_GT(alpha[k], alpha[k - 1]);
  EXPECT_FLOAT_EQ(alpha[0], 1.0f / 16);
  EXPECT_FLOAT_EQ(alpha[15], 1);
  EXPECT_FLOAT_EQ(alpha[40], 1);
  // The ring starts full and empties linearly over 5 s.
  EXPECT_FLOAT_EQ(fill[0], 1 - 1.0f / 160);
  EXPECT_NEAR(fill[79], 0.5f, 1e-5);
  EXPECT_NEAR(fill[159], 0, 1e-5);
  EXPECT_EQ(fill[170], fill[159]);
}

TEST(PowerUpUI, BlinkDimsTwiceFadesOutAndHides) {
  IndicatorScene is;
  is.ui->Activate(5);
  for (int frame = 0; frame < 20; ++frame) is.s.game->Frame(ShaftStep);  // faded in
  is.ui->BeginDeavtivation();
  std::vector<float> alpha{is.Alpha()};
  std::vector<bool> shown{true};
  for (int frame = 1; frame <= 100; ++frame) {
    is.s.game->Frame(ShaftStep);
    alpha.push_back(is.Alpha());
    shown.push_back(is.ui->gameObject().activeSelf());
  }
  // Dim 0.5 s, brighten 0.5 s, twice, then fade 1 s: 3 s, then hidden.
  EXPECT_FLOAT_EQ(alpha[15], 0.3f);
  EXPECT_FLOAT_EQ(alpha[31], 1);
  EXPECT_FLOAT_EQ(alpha[47], 0.3f);
  EXPECT_FLOAT_EQ(alpha[63], 1);
  EXPECT_NEAR(alpha[95], 0, 1e-6);
  EXPECT_TRUE(shown[95]);
  EXPECT_FALSE(shown[96]);
  for (int k = 16; k <= 31; ++k) EXPECT_GT(alpha[k], alpha[k - 1]) << k;
  for (int k = 64; k <= 95; ++k) EXPECT_LT(alpha[k], alpha[k - 1]) << k;
}

TEST(PowerUpUI, FiveSecondEffectTimeline) {
  // Through the power-up: fade-in to 0.5 s, blink 2 to 5 s, hidden at 5 s, ring 0 at 5 s.
  IndicatorScene is;
  GameManager::StartPlaying();
  is.p->Spawn({0, 0, 0});
  is.p->OnTriggerEntered(*is.s.game->light->GetComponent<Collider2D>());
  std::vector<float> alpha{is.Alpha()}, fill{is.Fill()};
  std::vector<bool> shown{true};
  for (int frame = 1; frame <= 170; ++frame) {
    is.s.game->Frame(ShaftStep);
    alpha.push_back(is.Alpha());
    fill.push_back(is.Fill());
    shown.push_back(is.ui->gameObject().activeSelf());
  }
  EXPECT_FLOAT_EQ(alpha[15], 1);  // 0.5 s
  EXPECT_FLOAT_EQ(alpha[63], 1);  // just before 2 s
  EXPECT_LT(alpha[64], 1);        // blinking from 2 s
  EXPECT_FLOAT_EQ(alpha[79], 0.3f);
  EXPECT_FLOAT_EQ(alpha[95], 1);
  EXPECT_FLOAT_EQ(alpha[111], 0.3f);
  EXPECT_FLOAT_EQ(alpha[127], 1);  // 4 s
  EXPECT_TRUE(shown[159]);
  EXPECT_FALSE(shown[160]);  // 5 s
  EXPECT_NEAR(fill[159], 0, 1e-5);
}

TEST(PowerUpUI, TheLaterIndicatorGoesLast) {
  IndicatorScene is;
  BasePowerUp& q = is.s.AddPowerUp("Q");
  GameObject& container = is.ui->gameObject().parent() ? *is.ui->gameObject().parent() : is.ui->gameObject();
  q.UI()->Activate(5);
  EXPECT_EQ(container.children().back(), &q.UI()->gameObject());
  is.ui->Activate(5);
  EXPECT_EQ(container.children().back(), &is.ui->gameObject());
}

TEST(PowerUpUI, RunEndHidesAShownIndicatorAtOnce) {
  IndicatorScene is;
  GameManager::StartPlaying();
  is.p->Spawn({0, 0, 0});
  is.p->OnTriggerEntered(*is.s.game->light->GetComponent<Collider2D>());
  for (int frame = 0; frame < 40; ++frame) is.s.game->Frame(ShaftStep);
  ASSERT_TRUE(is.ui->gameObject().activeSelf());
  GameManager::Die();
  EXPECT_FALSE(is.ui->gameObject().activeSelf());
  for (int frame = 0; frame < 200; ++frame) is.s.game->Frame(ShaftStep);
  EXPECT_FALSE(is.ui->gameObject().activeSelf());
}

}  // namespace
