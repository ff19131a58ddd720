// Clocks and the fixed-step accumulator.
#include <gtest/gtest.h>

#include <vector>

#include "engine/Engine.h"
#include "platform/GameObject.h"

namespace {

// Counts the physics steps it receives and keeps the deltaTime seen inside each one, so a test can
// check both how many steps ran and how long each claimed to be.
struct StepCounter : ComponentOf<StepCounter> {
  int steps = 0;
  std::vector<float> deltasInStep;
  void OnPhysicsStep() override {
    ++steps;
    deltasInStep.push_back(Time::deltaTime());
  }
};

struct StepCase {
  const char* name;
  double frameSeconds;
  float timeScale;
  // Expected steps for each frame in turn; its length also decides how many frames the test runs.
  std::vector<int> stepsPerFrame;
};

class RuntimeFixedStep : public ::testing::TestWithParam<StepCase> {};

// Each frame adds its scaled, capped time to an accumulator, which pays out whole steps of 0.02 s
// and keeps the rest for the next frame.
TEST_P(RuntimeFixedStep, StepsPerFrameFollowTheAccumulator) {
  const StepCase& c = GetParam();
  Engine engine;  // fixed step 0.02 s
  StepCounter& counter = engine.scene().CreateObject("o").AddComponent<StepCounter>();
  Time::SetTimeScale(c.timeScale);
  std::vector<int> seen;
  for (std::size_t i = 0; i < c.stepsPerFrame.size(); ++i) {
    // The counter is cumulative, so the difference across one Step call gives that frame's share.
    int before = counter.steps;
    engine.Step(c.frameSeconds);
    seen.push_back(counter.steps - before);
  }
  EXPECT_EQ(seen, c.stepsPerFrame);
  for (float d : counter.deltasInStep) EXPECT_FLOAT_EQ(d, 0.02f) << "deltaTime inside a step is the step";
}

// For 0.05 s frames: the first pays two steps and keeps 0.01 s, so the second has 0.06 s and pays
// three, leaving nothing. HalfSpeed turns 0.04 s into 0.02 s, exactly one step.
INSTANTIATE_TEST_SUITE_P(Cases, RuntimeFixedStep,
                         ::testing::Values(
                             // 1/60 s frames: no step in the first, then the accumulator carries the rest over.
                             StepCase{"Sixtieth", 1.0 / 60, 1, {0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
                             StepCase{"ExactStep", 0.02, 1, {1, 1, 1, 1}},
                             StepCase{"TwentiethRunsTwoThenCarries", 0.05, 1, {2, 3, 2, 3}},
                             // A stall of one second counts as 1/3 s: 16 steps, 0.0133 s carried.
                             StepCase{"StallIsCapped", 1.0, 1, {16, 17, 17}},
                             StepCase{"HalfSpeed", 0.04, 0.5f, {1, 1, 1}}, StepCase{"DoubleSpeed", 0.02, 2, {2, 2}},
                             StepCase{"Stopped", 0.05, 0, {0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RuntimeClocks, FrameTimeIsCappedThenScaledAndRealTimeIsNot) {
  Engine engine;
  Time::SetTimeScale(0.5f);
  engine.Step(0.1);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.1f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 0.05f);
  // A frame of 2 s is first cut to 1/3 s and then halved to 1/6 s; the order matters, as scaling
  // first would give 1 s and then a cap of 1/3 s.
  engine.Step(2.0);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(Time::deltaTime(), 1.0f / 6.0f);
  EXPECT_NEAR(Time::time(), 0.05 + 1.0 / 6.0, 1e-6);
  // Real time takes neither cap nor scale: 0.1 + 2.0 = 2.1 s.
  EXPECT_NEAR(Time::realtimeSinceStartup(), 2.1, 1e-9);
  EXPECT_EQ(Time::frameCount(), 2u);
  Time::SetTimeScale(-3);
  EXPECT_EQ(Time::timeScale(), 0) << "a negative scale stops time rather than reversing it";
}

// A frame of 0.05 s holds five steps of 0.01 s, then two of 0.025 s, making seven in total.
TEST(RuntimeClocks, FixedStepLengthIsASetting) {
  EngineConfig config;
  config.fixedStep = 0.01f;
  Engine engine(config);
  StepCounter& counter = engine.scene().CreateObject("o").AddComponent<StepCounter>();
  engine.Step(0.05);
  EXPECT_EQ(counter.steps, 5);
  Time::SetFixedDeltaTime(0.025f);
  engine.Step(0.05);
  EXPECT_EQ(counter.steps, 7);
  Time::SetFixedDeltaTime(0);
  EXPECT_FLOAT_EQ(Time::fixedDeltaTime(), 0.025f) << "a zero step is refused";
}

// Time is reached through static calls, so a scale or frame count left by an earlier engine would
// leak into the next one unless it were reset.
TEST(RuntimeClocks, EachEngineStartsWithFreshClocks) {
  {
    Engine first;
    Time::SetTimeScale(0.25f);
    first.Step(1.0);
  }
  Engine second;
  EXPECT_EQ(Time::timeScale(), 1);
  EXPECT_EQ(Time::frameCount(), 0u);
  EXPECT_EQ(Time::time(), 0);
}

TEST(RuntimeClocks, PausedBackendFreezesTimeAndHooks) {
  struct PauseBackend : Backend {
    bool paused = false;
    bool IsPaused() const override { return paused; }
  };
  auto backend = std::make_unique<PauseBackend>();
  // Ownership moves into the engine below, so this raw pointer is kept to flip the flag
  // afterwards.
  PauseBackend* b = backend.get();
  Engine engine({}, nullptr, std::move(backend));
  StepCounter& counter = engine.scene().CreateObject("o").AddComponent<StepCounter>();
  engine.Step(0.02);
  b->paused = true;
  // Five seconds pass while paused, yet no frame is counted and no step runs; game time ends at
  // 0.02 + 0.02 = 0.04 s.
  engine.Step(5.0);
  EXPECT_EQ(Time::frameCount(), 1u);
  EXPECT_EQ(counter.steps, 1);
  b->paused = false;
  engine.Step(0.02);
  EXPECT_FLOAT_EQ(Time::unscaledDeltaTime(), 0.02f) << "the time in the background is not a frame";
  EXPECT_NEAR(Time::time(), 0.04, 1e-6);
}

}  // namespace
