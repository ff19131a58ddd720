#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "ui/TimedProgress.h"

namespace {

// 1/64 s frames and a 2 s countdown: the fill drops by exactly 1/128 per frame.
constexpr double Dt = 1.0 / 64;
constexpr int Steps = 128;

struct Countdown {
  Countdown() {
    GameObject& o = Ui::CreateElement("Countdown");
    image = &o.AddComponent<Image>();
    image->fillMethod = FillMethod::Radial360;
    image->SetFillAmount(0.2f);
    timer = &o.AddComponent<TimedProgress>();
    timer->_Duration = 2;
    timer->OnTimerFinished.Subscribe([this] { ++finished; });
    engine.Step(Dt);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Step(Dt);
  }
  Engine engine;
  Image* image = nullptr;
  TimedProgress* timer = nullptr;
  int finished = 0;
};

TEST(TimedProgress, FindsTheImageOnItsObject) {
  Countdown c;
  EXPECT_EQ(c.timer->FillImage(), c.image);
}

TEST(TimedProgress, EmptiesOverItsDurationAndFinishesOnce) {
  Countdown c;
  c.timer->Restart();
  // Full, less the first step that runs inside the call.
  EXPECT_FLOAT_EQ(c.image->fillAmount(), 1 - 1.0f / Steps);
  c.Frames(Steps / 2 - 1);
  EXPECT_FLOAT_EQ(c.image->fillAmount(), 0.5f);
  c.Frames(Steps / 2);
  EXPECT_EQ(c.image->fillAmount(), 0.0f);
  EXPECT_EQ(c.finished, 0);
  c.Frames(1);
  EXPECT_EQ(c.finished, 1);
  c.Frames(300);
  EXPECT_EQ(c.finished, 1);
}

TEST(TimedProgress, ARestartReplacesTheRunningCountdown) {
  Countdown c;
  c.timer->Restart();
  c.Frames(Steps / 2);
  c.timer->Restart();
  EXPECT_FLOAT_EQ(c.image->fillAmount(), 1 - 1.0f / Steps);
  c.Frames(Steps - 1);
  EXPECT_EQ(c.finished, 0);
  c.Frames(1);
  EXPECT_EQ(c.finished, 1);
  c.Frames(300);
  EXPECT_EQ(c.finished, 1);

  c.timer->Restart();
  c.Frames(Steps);
  EXPECT_EQ(c.finished, 2);
}

TEST(TimedProgress, RunsOnWhileItsPanelIsHidden) {
  Countdown c;
  auto& group = c.image->gameObject().AddComponent<CanvasGroup>();
  c.timer->Restart();
  group.SetAlpha(0);
  c.Frames(Steps);
  EXPECT_EQ(c.finished, 1);
}

}  // namespace
