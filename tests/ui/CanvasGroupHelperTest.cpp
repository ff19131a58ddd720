/*
 * Pins down how CanvasGroupHelper fades a panel: its timing, its state, when touches are accepted
 * and when its events fire. Panel builds one element with a known opacity and delay, counts both
 * events and steps the engine in frames of 1/64 s. Since 1/16 is exact in binary, full fades can
 * be compared with exact frame counts and opacities. A fade takes its first step inside the call,
 * so the end opacity is reached after 15 more frames and the completed state after 16.
 */
#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "ui/CanvasGroupHelper.h"

namespace {

// 1/64 s frames and a 0.25 s fade: progress moves by exactly 1/16 per frame, so every fade
// takes exactly 16 steps (the first runs inside the call that starts it).
constexpr double Dt = 1.0 / 64;
constexpr float Duration = 0.25f;
constexpr int StepsPerFade = 16;

// Holds an engine with a single panel. The event callbacks capture this, so a Panel must stay
// where it was built.
struct Panel {
  explicit Panel(float authoredAlpha, float delay = 0) : engine(std::make_unique<Engine>()) {
    Scene& scene = engine->scene();
    scene.BeginLoading();
    object = &Ui::CreateElement("Panel");
    group = &object->AddComponent<CanvasGroup>();
    group->SetAlpha(authoredAlpha);
    // Sets the flags to agree with the opacity, using the same 0.9 limit that the initial state
    // tests expect.
    group->interactable = group->blocksRaycasts = authoredAlpha >= 0.9f;
    helper = &object->AddComponent<CanvasGroupHelper>();
    helper->fadeDuration = Duration;
    helper->delay = delay;
    scene.FinishLoading();
    // Subscribing after loading means the counters cover only what happens once the panel is set
    // up.
    helper->OnFadeIn.Subscribe([this] { ++fadeIns; });
    helper->OnFadeOut.Subscribe([this] { ++fadeOuts; });
    Frames(1);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine->Step(Dt);
  }
  bool Interactive() const { return group->interactable && group->blocksRaycasts; }

  std::unique_ptr<Engine> engine;
  GameObject* object = nullptr;
  CanvasGroup* group = nullptr;
  CanvasGroupHelper* helper = nullptr;
  int fadeIns = 0;
  int fadeOuts = 0;
};

struct AuthoredCase {
  float alpha;
  FadeState state;
};

// Checks both sides of the limit: 0.9 itself counts as shown, 0.89 as hidden.
class CanvasGroupHelperAuthored : public ::testing::TestWithParam<AuthoredCase> {};

TEST_P(CanvasGroupHelperAuthored, InitialStateFollowsTheAuthoredOpacity) {
  Panel p(GetParam().alpha);
  EXPECT_EQ(p.helper->FadeState(), GetParam().state);
  EXPECT_EQ(p.helper->Group(), p.group);
  EXPECT_FLOAT_EQ(p.helper->alpha(), GetParam().alpha);
}

INSTANTIATE_TEST_SUITE_P(Thresholds, CanvasGroupHelperAuthored,
                         ::testing::Values(AuthoredCase{1, FadeState::FadedIn}, AuthoredCase{0.9f, FadeState::FadedIn},
                                           AuthoredCase{0.89f, FadeState::FadedOut},
                                           AuthoredCase{0, FadeState::FadedOut}));

// The group the helper adds starts out shown, hence FadedIn without any fade.
TEST(CanvasGroupHelper, AddsItsPanelGroupWhenTheObjectHasNone) {
  Engine engine;
  GameObject& o = Ui::CreateElement("Bare");
  auto& helper = o.AddComponent<CanvasGroupHelper>();
  ASSERT_NE(helper.Group(), nullptr);
  EXPECT_EQ(helper.Group(), o.GetComponent<CanvasGroup>());
  EXPECT_EQ(helper.FadeState(), FadeState::FadedIn);
}

TEST(CanvasGroupHelper, FadeInRunsTheFullDurationThenMakesThePanelInteractive) {
  Panel p(0);
  p.helper->FadeIn();
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadingIn);
  EXPECT_FLOAT_EQ(p.group->alpha(), 1.0f / StepsPerFade);  // first step inside the call
  // One step in the call and 15 here make 16 sixteenths, exactly 1.
  p.Frames(StepsPerFade - 1);
  EXPECT_EQ(p.group->alpha(), 1.0f);
  // Fully opaque but not yet completed: no touches until the fade's last wait is over.
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadingIn);
  EXPECT_FALSE(p.Interactive());
  EXPECT_EQ(p.fadeIns, 0);
  p.Frames(1);
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadedIn);
  EXPECT_TRUE(p.Interactive());
  EXPECT_EQ(p.fadeIns, 1);
  EXPECT_EQ(p.fadeOuts, 0);
}

TEST(CanvasGroupHelper, FadeOutKeepsTakingTouchesUntilHidden) {
  Panel p(1);
  p.helper->FadeOut();
  p.Frames(StepsPerFade - 1);
  EXPECT_EQ(p.group->alpha(), 0.0f);
  // Opacity is already 0, but the flags drop only when the fade completes one frame later.
  EXPECT_TRUE(p.Interactive());
  p.Frames(1);
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadedOut);
  EXPECT_FALSE(p.group->interactable);
  EXPECT_FALSE(p.group->blocksRaycasts);
  EXPECT_EQ(p.fadeOuts, 1);
}

// A request for the state the panel is in, or is already moving to, raises no event and leaves the
// running fade alone.
TEST(CanvasGroupHelper, RepeatedRequestsAreIgnored) {
  {
    Panel shown(1);
    shown.helper->FadeIn();
    shown.Frames(40);
    EXPECT_EQ(shown.helper->FadeState(), FadeState::FadedIn);
    EXPECT_EQ(shown.fadeIns, 0);
  }
  {
    Panel hidden(0);
    hidden.helper->FadeOut();
    hidden.Frames(40);
    EXPECT_EQ(hidden.helper->FadeState(), FadeState::FadedOut);
    EXPECT_EQ(hidden.fadeOuts, 0);
  }
  {
    // A second FadeIn while fading in does not restart the fade: it ends on the first's time.
    Panel p(0);
    p.helper->FadeIn();
    p.Frames(8);
    const float midway = p.group->alpha();
    p.helper->FadeIn();
    // A restarted fade would have taken a step inside this call and changed the opacity.
    EXPECT_EQ(p.group->alpha(), midway);
    // 8 frames before and 8 here are the 16 that a single fade needs.
    p.Frames(StepsPerFade - 8);
    EXPECT_EQ(p.helper->FadeState(), FadeState::FadedIn);
    EXPECT_EQ(p.fadeIns, 1);
  }
  {
    Panel p(1);
    p.helper->FadeOut();
    p.Frames(8);
    p.helper->FadeOut();
    p.Frames(StepsPerFade - 8);
    EXPECT_EQ(p.helper->FadeState(), FadeState::FadedOut);
    EXPECT_EQ(p.fadeOuts, 1);
  }
}

TEST(CanvasGroupHelper, FadeOutInterruptsAFadeInFromWhereItIs) {
  Panel p(0);
  p.helper->FadeIn();
  p.Frames(9);  // 10 steps: opacity 0.625
  const float reached = p.group->alpha();
  ASSERT_FLOAT_EQ(reached, 0.625f);
  p.helper->FadeOut();
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadingOut);
  // The new fade scales down from the opacity reached: 0.625 × 15/16 is about 0.586 after its
  // first step.
  EXPECT_FLOAT_EQ(p.group->alpha(), reached * (1 - 1.0f / StepsPerFade));
  for (int i = 1; i < StepsPerFade; ++i) {
    const float before = p.group->alpha();
    p.Frames(1);
    EXPECT_LT(p.group->alpha(), before);
    EXPECT_FALSE(p.Interactive());  // the fade-in never completed
  }
  EXPECT_EQ(p.group->alpha(), 0.0f);
  p.Frames(1);
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadedOut);
  EXPECT_EQ(p.fadeIns, 0);
  EXPECT_EQ(p.fadeOuts, 1);
}

TEST(CanvasGroupHelper, FadeInInterruptsAFadeOut) {
  Panel p(1);
  p.helper->FadeOut();
  p.Frames(3);  // 4 steps: opacity 0.75
  ASSERT_FLOAT_EQ(p.group->alpha(), 0.75f);
  p.helper->FadeIn();
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadingIn);
  // The fade back from 0.75 also lasts the full 16 frames, and the interrupted fade-out never
  // raises its event.
  p.Frames(StepsPerFade);
  EXPECT_EQ(p.group->alpha(), 1.0f);
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadedIn);
  EXPECT_EQ(p.fadeOuts, 0);
  EXPECT_EQ(p.fadeIns, 1);
}

// Duration does not shrink with distance. After the call and 8 frames, 9 of 16 steps are done, so
// 0.5 has dropped to about 0.22 rather than 0.
TEST(CanvasGroupHelper, AFadeFromHalfwayTakesTheWholeDuration) {
  Panel p(1);
  p.helper->SetAlpha(0.5f);
  p.helper->FadeOut();
  p.Frames(StepsPerFade / 2);
  EXPECT_GT(p.group->alpha(), 0.0f);
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadingOut);
  p.Frames(StepsPerFade / 2);
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadedOut);
}

TEST(CanvasGroupHelper, ADelayedFadeWaitsAndIsCancelledFromTheOtherDirection) {
  Panel p(0, 0.25f);
  p.helper->FadeIn();
  // The 0.25 s delay is 16 frames long, so after 14 the opacity has not moved.
  p.Frames(StepsPerFade - 2);  // still inside the delay
  EXPECT_EQ(p.group->alpha(), 0.0f);
  p.helper->FadeOut();
  // 200 frames far exceed delay and fade together, so a fade-in that had survived would show up
  // here.
  p.Frames(200);
  EXPECT_EQ(p.group->alpha(), 0.0f);
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadedOut);
  EXPECT_EQ(p.fadeIns, 0);
  EXPECT_EQ(p.fadeOuts, 1);
}

TEST(CanvasGroupHelper, ADelayedFadeStartsAfterItsDelay) {
  Panel p(0, 0.25f);
  p.helper->FadeIn();
  p.Frames(StepsPerFade - 1);
  EXPECT_EQ(p.group->alpha(), 0.0f);
  // 33 frames in total take it past the 16 of delay; the 16 after that leave ample time to
  // complete.
  p.Frames(StepsPerFade + 2);
  EXPECT_GT(p.group->alpha(), 0.0f);
  p.Frames(StepsPerFade);
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadedIn);
}

struct ClampCase {
  float requested;
  float expected;
};

class CanvasGroupHelperSetAlpha : public ::testing::TestWithParam<ClampCase> {};

// SetAlpha limits the opacity to 0..1 and touches nothing else: even at 1 the panel still counts
// as FadedOut and takes no touches.
TEST_P(CanvasGroupHelperSetAlpha, ClampsAndKeepsStateAndFlags) {
  Panel p(0);
  p.helper->SetAlpha(GetParam().requested);
  EXPECT_EQ(p.group->alpha(), GetParam().expected);
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadedOut);
  EXPECT_FALSE(p.Interactive());
}

INSTANTIATE_TEST_SUITE_P(Values, CanvasGroupHelperSetAlpha,
                         ::testing::Values(ClampCase{1.7f, 1}, ClampCase{-1, 0}, ClampCase{0.4f, 0.4f},
                                           ClampCase{1, 1}));

TEST(CanvasGroupHelper, SetAlphaStopsAFadeInAndLeavesItFadingIn) {
  Panel p(0);
  p.helper->FadeIn();
  p.Frames(4);
  p.helper->SetAlpha(0.3f);
  p.Frames(40);
  EXPECT_EQ(p.group->alpha(), 0.3f);
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadingIn);
  p.helper->FadeIn();  // ignored: still counted as fading in
  p.Frames(40);
  EXPECT_EQ(p.group->alpha(), 0.3f);
  EXPECT_EQ(p.fadeIns, 0);
  p.helper->FadeOut();
  p.Frames(StepsPerFade);
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadedOut);
}

// SetAlpha moves the opacity but not the state, so FadeIn is not dismissed as a repeat. With no
// distance left to cover, state, flags and event are all settled before the call returns.
TEST(CanvasGroupHelper, FadeToAnOpacityAlreadyReachedCompletesInsideTheCall) {
  Panel p(0);
  p.helper->SetAlpha(1);
  ASSERT_EQ(p.helper->FadeState(), FadeState::FadedOut);
  p.helper->FadeIn();
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadedIn);
  EXPECT_TRUE(p.Interactive());
  EXPECT_EQ(p.fadeIns, 1);

  // The same holds in the other direction, starting from FadedIn with the opacity already at 0.
  p.helper->SetAlpha(0);
  p.helper->FadeOut();
  EXPECT_EQ(p.helper->FadeState(), FadeState::FadedOut);
  EXPECT_EQ(p.fadeOuts, 1);
}

TEST(CanvasGroupHelper, SubscribersCanLeave) {
  Panel p(0);
  int calls = 0;
  SubscriptionId id = p.helper->OnFadeIn.Subscribe([&] { ++calls; });
  p.helper->OnFadeIn.Unsubscribe(id);
  p.helper->FadeIn();
  p.Frames(StepsPerFade);
  EXPECT_EQ(calls, 0);
  // Panel's own subscriber still hears the event, so the removal affected only the given id.
  EXPECT_EQ(p.fadeIns, 1);
}

}  // namespace
