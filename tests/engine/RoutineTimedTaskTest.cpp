// Timed waits: wall-clock delays owned by no component, resumed on the main thread in due order.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/Engine.h"
#include "platform/GameObject.h"

namespace {

struct TaskSentinel {
  int* destroyed;
  ~TaskSentinel() { ++*destroyed; }
};

// Global because timed tasks belong to no component that could hold a log. It outlives each test,
// so SetUp clears it.
std::vector<std::string> g_taskLog;

// The task runs on after its return value is dropped, so callers just call it. The name is taken
// by value to live in the frame across the delay.
TimedTask After(std::int64_t ms, std::string name) {
  co_await Delay{ms};
  g_taskLog.push_back(name + "@" + std::to_string(Time::frameCount()));
}

class TimedTaskTest : public ::testing::Test {
 protected:
  void SetUp() override { g_taskLog.clear(); }
  Engine engine;
};

TEST_F(TimedTaskTest, StartsAtOnceAndResumesOnlyInsideAFrame) {
  auto task = []() -> TimedTask {
    g_taskLog.push_back("start");
    co_await Delay{100};
    g_taskLog.push_back("resumed");
  };
  task();
  EXPECT_EQ(g_taskLog, std::vector<std::string>{"start"});
  // Moves the clock well past the 100 ms delay without running a frame, which separates being due
  // from being resumed.
  engine.manualClock()->Advance(0.5);
  EXPECT_EQ(g_taskLog.size(), 1u) << "nothing resumes between frames";
  engine.RunFrame();
  EXPECT_EQ(g_taskLog, (std::vector<std::string>{"start", "resumed"}));
  EXPECT_EQ(engine.timers().pendingCount(), 0u);
}

TEST_F(TimedTaskTest, DueTimersRunInDueOrderThenStartOrder) {
  After(300, "c");
  After(100, "a");
  After(200, "b1");
  After(200, "b2");
  After(1000, "late");
  // Four of the five delays fall due within this one frame, so their order comes from the due
  // times and, for b1 and b2, from which started first.
  engine.Step(0.5);
  EXPECT_EQ(g_taskLog, (std::vector<std::string>{"a@1", "b1@1", "b2@1", "c@1"}));
  // The clock now stands at 0.9 s, short of the 1 s that "late" needs.
  engine.Step(0.4);
  EXPECT_EQ(g_taskLog.size(), 4u);
  engine.Step(0.1);
  EXPECT_EQ(g_taskLog.back(), "late@3");
}

TEST_F(TimedTaskTest, DelaysIgnoreTimeScaleAndTheFrameCap) {
  Time::SetTimeScale(0);
  After(2000, "x");
  engine.Step(1.0);  // frame time capped at 1/3 s, the wall clock is not
  engine.Step(1.0);
  // Two frames bring the wall clock to 2 s. Counting capped frame time would give only 2/3 s, and
  // scaled time none.
  EXPECT_EQ(g_taskLog, std::vector<std::string>{"x@2"});
}

TEST_F(TimedTaskTest, RunsOnTheMainThreadAfterFrameHooksAndBeforeRoutines) {
  struct Order : ComponentOf<Order> {
    void OnFrame() override { g_taskLog.push_back("frame"); }
  };
  Order& o = engine.scene().CreateObject("o").AddComponent<Order>();
  auto routine = []() -> Routine {
    co_await NextFrame{};
    g_taskLog.push_back("routine");
  };
  o.StartRoutine(routine());
  std::thread::id resumedOn;
  auto task = [&]() -> TimedTask {
    // Shorter than the 20 ms frame, so the hook, the timer and the routine all fall in frame 1 and
    // only their order is under test.
    co_await Delay{10};
    resumedOn = std::this_thread::get_id();
    g_taskLog.push_back("timer");
  };
  task();
  engine.Step(0.02);
  EXPECT_EQ(g_taskLog, (std::vector<std::string>{"frame", "timer", "routine"}));
  EXPECT_EQ(resumedOn, std::this_thread::get_id());
}

TEST_F(TimedTaskTest, DeactivationDoesNotStopATimedWait) {
  GameObject& o = engine.scene().CreateObject("o");
  auto task = [&]() -> TimedTask {
    co_await Delay{50};
    g_taskLog.push_back(o.activeInHierarchy() ? "active" : "inactive");
  };
  task();
  o.SetActive(false);
  engine.Step(0.1);
  EXPECT_EQ(g_taskLog, std::vector<std::string>{"inactive"});
}

TEST_F(TimedTaskTest, ZeroDelayPollsOncePerFrame) {
  // A poll loop with no delay must not spin inside one frame.
  int polls = 0;
  bool ready = false;
  auto poll = [&]() -> TimedTask {
    while (!ready) {
      // Each pass registers a new wait that is due at once, while timers are being run. It has to
      // be left for the next frame.
      co_await Delay{0};
      ++polls;
    }
  };
  poll();
  engine.Step(0.02);
  engine.Step(0.02);
  EXPECT_EQ(polls, 2);
  // The task is suspended inside the loop, so it still resumes and counts once more before it sees
  // the flag: hence 3 polls.
  ready = true;
  engine.Step(0.02);
  EXPECT_EQ(polls, 3);
  EXPECT_EQ(engine.timers().pendingCount(), 0u);
}

TEST_F(TimedTaskTest, ChainedDelaysEachWaitTheirOwnTime) {
  auto task = []() -> TimedTask {
    for (int i = 0; i < 3; ++i) {
      co_await Delay{100};
      g_taskLog.push_back("tick@" + std::to_string(Time::frameCount()));
    }
  };
  task();
  engine.Step(0.35);  // the first delay is due; the second starts now, at 0.35 s
  engine.Step(0.05);
  engine.Step(0.05);
  engine.Step(0.05);
  // The second delay is due at 0.35 + 0.1 = 0.45 s, which frame 3 reaches. The third is due at
  // 0.55 s, but the last frame ends at 0.5 s. Measuring from the first due time instead would put
  // the second tick at 0.2 s and change the frames.
  EXPECT_EQ(g_taskLog, (std::vector<std::string>{"tick@1", "tick@3"}));
}

TEST_F(TimedTaskTest, PendingWaitsAreFreedAtShutdown) {
  int destroyed = 0;
  auto task = [&]() -> TimedTask {
    TaskSentinel s{&destroyed};
    co_await Delay{60000};
    g_taskLog.push_back("never");
  };
  {
    // The fixture's engine exists as well; the pending count below shows that the waits go to this
    // newer one.
    Engine local;
    task();
    task();
    local.Step(0.02);
    EXPECT_EQ(local.timers().pendingCount(), 2u);
  }
  // Both frames are freed without being resumed, so their locals are destroyed but "never" is not
  // logged.
  EXPECT_EQ(destroyed, 2);
  EXPECT_TRUE(g_taskLog.empty());
}

}  // namespace
