// Frame routines: first step inside the start call, waits, stopping, handles, ownership.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "platform/GameObject.h"

namespace {

/// Counts its destruction, so a test sees when a routine's frame is freed.
struct Sentinel {
  // Points at a counter in the test body. It must outlive any routine frame that holds a Sentinel,
  // because the destructor writes through it.
  int* destroyed;
  // A coroutine's locals live in its frame, so this runs both when a routine leaves its body and
  // when a suspended frame is destroyed from outside.
  ~Sentinel() { ++*destroyed; }
};

struct Host : ComponentOf<Host> {
  std::vector<std::string> log;
  // Appending the frame number lets one log check both order and timing: "r.start" marked in frame
  // 2 is stored as "r.start@2".
  void Mark(const std::string& what) { log.push_back(what + "@" + std::to_string(Time::frameCount())); }

  // Waits n times, and the end is marked in the same step as the last resume: n = 2 started in
  // frame 2 gives start@2, resume@3, resume@4, end@4. The name is taken by value so that the frame
  // owns a copy; a reference to a caller's temporary would dangle after the first wait.
  Routine Frames(int n, std::string name) {
    Mark(name + ".start");
    for (int i = 0; i < n; ++i) {
      co_await NextFrame{};
      Mark(name + ".resume");
    }
    Mark(name + ".end");
  }
  // Never returns, so its frame can only be freed by something ending the routine. A changed
  // counter therefore proves that the stop took effect. The mark comes before the wait, so one
  // entry already appears in the start call.
  Routine Guarded(int* destroyed) {
    Sentinel s{destroyed};
    for (;;) {
      Mark("guarded");
      co_await NextFrame{};
    }
  }
};

class RoutineTest : public ::testing::Test {
 protected:
  // Must stay the first member: the initialisers below take references into the engine, and
  // members are built in declaration order and destroyed in reverse.
  Engine engine;
  Host& host = engine.scene().CreateObject("host").AddComponent<Host>();
  RoutineScheduler& scheduler = engine.routines();
};

TEST_F(RoutineTest, FirstStepRunsInsideTheStartCall) {
  bool ran = false;
  // The closure needs a name that outlives the routine. Captures are stored in the closure, not in
  // the coroutine frame, so a temporary lambda would leave the later steps with dangling captures.
  auto body = [&]() -> Routine {
    ran = true;
    co_await NextFrame{};
  };
  RoutineHandle h = host.StartRoutine(body());
  EXPECT_TRUE(ran);
  EXPECT_TRUE(h);
  EXPECT_TRUE(host.IsRoutineRunning(h));
}

TEST_F(RoutineTest, RoutineThatNeverWaitsEndsInsideTheStartCall) {
  int destroyed = 0;
  auto body = [&]() -> Routine {
    Sentinel s{&destroyed};
    co_return;
  };
  RoutineHandle h = host.StartRoutine(body());
  // No frame has been stepped yet, so the frame can only have been freed within StartRoutine
  // itself.
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(host.IsRoutineRunning(h));
  EXPECT_EQ(scheduler.runningCount(), 0u);
}

TEST_F(RoutineTest, NextFrameResumesInTheFollowingFrameNotTheSameOne) {
  struct Starter : ComponentOf<Starter> {
    Host* host = nullptr;
    void OnFrame() override {
      // Frame hooks run before the routine pass of the same frame, so the new routine already
      // exists when frame 2 reaches that pass and must be left out of it.
      if (Time::frameCount() == 2) host->StartRoutine(host->Frames(2, "r"));
    }
  };
  engine.scene().CreateObject("starter").AddComponent<Starter>().host = &host;
  // Five frames go one past the expected end in frame 4, so a surplus resume would show up in the
  // log.
  for (int i = 0; i < 5; ++i) engine.Step(0.02);
  EXPECT_EQ(host.log, (std::vector<std::string>{"r.start@2", "r.resume@3", "r.resume@4", "r.end@4"}));
}

TEST_F(RoutineTest, StartedBeforeTheFirstFrameResumesInFrameOne) {
  host.StartRoutine(host.Frames(1, "r"));
  engine.Step(0.02);
  // The frame count is 0 until the first Step, which is why the start is logged at 0 and the
  // resume at 1.
  EXPECT_EQ(host.log, (std::vector<std::string>{"r.start@0", "r.resume@1", "r.end@1"}));
}

TEST_F(RoutineTest, RoutineStartedByARoutineWaitsForTheNextFrame) {
  auto outer = [this]() -> Routine {
    co_await NextFrame{};
    // This start happens during the routine pass of frame 1. The inner routine's first step runs
    // nested in the call, so its entry comes before "outer.after", but the running pass must not
    // resume it again.
    host.StartRoutine(host.Frames(1, "inner"));
    host.Mark("outer.after");
    co_await NextFrame{};
    host.Mark("outer.end");
  };
  host.StartRoutine(outer());
  engine.Step(0.02);
  engine.Step(0.02);
  // In frame 2 the outer routine goes first because it was started earlier.
  EXPECT_EQ(host.log, (std::vector<std::string>{"inner.start@1", "outer.after@1", "outer.end@2", "inner.resume@2",
                                                "inner.end@2"}));
}

struct WaitCase {
  const char* name;
  float timeScale;
  // Chooses the clock: true waits on WaitRealSeconds, false on WaitSeconds, which follows
  // timeScale.
  bool real;
  double seconds;
  double resumesAtRealTime;  // -1: never within the test
};

class RoutineWait : public RoutineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(RoutineWait, TimedWaitsEndOnTheRightClock) {
  const WaitCase& c = GetParam();
  Time::SetTimeScale(c.timeScale);
  // Doubles as the "not resumed" mark. It keeps the loop going and equals the expected value of
  // the case that never ends.
  double resumedAt = -1;
  auto body = [&]() -> Routine {
    if (c.real)
      co_await WaitRealSeconds{c.seconds};
    else
      co_await WaitSeconds{c.seconds};
    resumedAt = Time::realtimeSinceStartup();
  };
  host.StartRoutine(body());
  // 1/64 s frames keep every clock value exact.
  for (int i = 0; i < 64 * 5 && resumedAt < 0; ++i) engine.Step(1.0 / 64);
  // At half speed each frame adds 1/128 s of scaled time, so a one second wait needs 128 frames,
  // which is 2 s of real time. The loop allows 320 frames, or 5 s, before a wait counts as
  // endless.
  EXPECT_EQ(resumedAt, c.resumesAtRealTime);
}

// The last argument turns each case's name into part of the test name, so names must be unique and
// hold only characters gtest accepts there.
INSTANTIATE_TEST_SUITE_P(Cases, RoutineWait,
                         ::testing::Values(WaitCase{"ScaledAtFullSpeed", 1, false, 1, 1},
                                           WaitCase{"ScaledAtHalfSpeedTakesTwice", 0.5f, false, 1, 2},
                                           WaitCase{"ScaledWhileStoppedNeverEnds", 0, false, 1, -1},
                                           WaitCase{"RealIgnoresHalfSpeed", 0.5f, true, 1, 1},
                                           WaitCase{"RealIgnoresStop", 0, true, 0.5, 0.5},
                                           WaitCase{"ZeroWaitsOneFrame", 1, false, 0, 1.0 / 64}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, WaitUntilDoneResumesInTheFrameTheOperationFinishes) {
  struct Flag : PendingOperation {
    bool done = false;
    bool IsDone() const override { return done; }
  } op;
  // The routine has to watch op itself, since the test changes the flag after the wait has begun.
  auto body = [&]() -> Routine {
    co_await WaitUntilDone{op};
    host.Mark("done");
  };
  host.StartRoutine(body());
  engine.Step(0.02);
  engine.Step(0.02);
  EXPECT_TRUE(host.log.empty());
  // Set between frames 2 and 3, so frame 3 is the first that can notice it.
  op.done = true;
  engine.Step(0.02);
  EXPECT_EQ(host.log, std::vector<std::string>{"done@3"});
  // Already finished: no wait at all.
  host.log.clear();
  host.StartRoutine(body());
  // No Step has run since the last check, so the frame count is still 3 and the entry must come
  // from the start call.
  EXPECT_EQ(host.log, std::vector<std::string>{"done@3"});
}

TEST_F(RoutineTest, StopBetweenStepsEndsTheRoutineAndFreesItsFrame) {
  int destroyed = 0;
  RoutineHandle h = host.StartRoutine(host.Guarded(&destroyed));
  engine.Step(0.02);
  host.StopRoutine(h);
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(host.IsRoutineRunning(h));
  // An extra frame after the stop: a routine still scheduled would add "guarded@2".
  engine.Step(0.02);
  EXPECT_EQ(host.log, (std::vector<std::string>{"guarded@0", "guarded@1"}));
  host.StopRoutine(h);  // again: ignored
}

TEST_F(RoutineTest, StaleAndEmptyHandlesAreIgnored) {
  RoutineHandle first = host.StartRoutine(host.Frames(1, "a"));
  engine.Step(0.02);  // a ends; its slot is free again
  EXPECT_FALSE(host.IsRoutineRunning(first));
  RoutineHandle second = host.StartRoutine(host.Frames(3, "b"));
  EXPECT_EQ(second.slot, first.slot) << "the test relies on slot reuse";
  // This handle names the slot that b now occupies but belongs to the earlier start. Matching on
  // the slot alone would stop the wrong routine.
  host.StopRoutine(first);
  host.StopRoutine(RoutineHandle{});
  host.StopRoutine(RoutineHandle{999, 1});
  EXPECT_TRUE(host.IsRoutineRunning(second));
  EXPECT_FALSE(host.IsRoutineRunning(RoutineHandle{}));
  engine.Step(0.02);
  EXPECT_EQ(host.log.back(), "b.resume@2");
}

TEST_F(RoutineTest, RoutineStoppingItselfEndsAtItsNextWait) {
  int destroyed = 0;
  // Filled only when StartRoutine returns, after the first step has run. The body therefore waits
  // one frame before reading it.
  RoutineHandle self;
  auto body = [&]() -> Routine {
    Sentinel s{&destroyed};
    co_await NextFrame{};
    host.StopRoutine(self);
    host.Mark("after stop");  // the rest of this step still runs
    co_await NextFrame{};
    host.Mark("never");
  };
  self = host.StartRoutine(body());
  engine.Step(0.02);
  // One Step is enough: the frame is freed when the routine reaches its next wait, not a frame
  // later.
  EXPECT_EQ(destroyed, 1);
  engine.Step(0.02);
  EXPECT_EQ(host.log, std::vector<std::string>{"after stop@1"});
  EXPECT_EQ(scheduler.runningCount(), 0u);
}

TEST_F(RoutineTest, StopAllRoutinesFromInsideARoutineEndsItAndItsSiblings) {
  int destroyed = 0;
  host.StartRoutine(host.Guarded(&destroyed));
  auto stopper = [&]() -> Routine {
    Sentinel s{&destroyed};
    co_await NextFrame{};
    host.StopAllRoutines();
    co_await NextFrame{};
    host.Mark("never");
  };
  host.StartRoutine(stopper());
  // Start order decides the outcome: the first guarded routine has run its step of frame 1 before
  // the stopper acts, while this one is ended before its turn.
  host.StartRoutine(host.Guarded(&destroyed));  // after the stopper: would run later in the pass
  engine.Step(0.02);
  // Two guarded routines and the stopper's own Sentinel.
  EXPECT_EQ(destroyed, 3);
  EXPECT_EQ(scheduler.runningCount(), 0u);
  engine.Step(0.02);
  for (auto& e : host.log) EXPECT_NE(e, "never@2");
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "guarded@1"), 1)
      << "the routine before the stopper ran its step; the one after did not";
}

TEST_F(RoutineTest, StoppingAnotherComponentsRoutineLeavesOwnAlone) {
  Host& other = engine.scene().CreateObject("other").AddComponent<Host>();
  int destroyed = 0;
  RoutineHandle mine = host.StartRoutine(host.Frames(5, "mine"));
  other.StartRoutine(other.Guarded(&destroyed));
  // Both hosts share one scheduler, so this checks that stopping goes by owning component.
  other.StopAllRoutines();
  EXPECT_EQ(destroyed, 1);
  EXPECT_TRUE(host.IsRoutineRunning(mine));
}

TEST_F(RoutineTest, DeactivationEndsRoutinesAndTheyDoNotComeBack) {
  int destroyed = 0;
  RoutineHandle h = host.StartRoutine(host.Guarded(&destroyed));
  host.gameObject().SetActive(false);
  // Checked without a Step in between: deactivation frees the frame within the SetActive call.
  EXPECT_EQ(destroyed, 1);
  EXPECT_FALSE(host.IsRoutineRunning(h));
  EXPECT_FALSE(host.StartRoutine(host.Frames(1, "hidden"))) << "a hidden object starts nothing";
  host.gameObject().SetActive(true);
  engine.Step(0.02);
  // The single entry from frame 0 shows that reactivation resumed nothing and that the refused
  // routine did not even run its first step.
  EXPECT_EQ(host.log, std::vector<std::string>{"guarded@0"});
}

TEST_F(RoutineTest, ParentDeactivationEndsChildRoutines) {
  GameObject& parent = engine.scene().CreateObject("parent");
  host.gameObject().SetParent(&parent);
  int destroyed = 0;
  host.StartRoutine(host.Guarded(&destroyed));
  // The host's own active flag is untouched here; its routines end because it is no longer active
  // in the hierarchy.
  parent.SetActive(false);
  EXPECT_EQ(destroyed, 1);
}

TEST_F(RoutineTest, RoutineDeactivatingItsOwnObjectEndsAfterTheStep) {
  int destroyed = 0;
  auto body = [&]() -> Routine {
    Sentinel s{&destroyed};
    co_await NextFrame{};
    // The routine's frame is executing at this point, so it cannot be freed inside the call as it
    // is when deactivation comes from outside. It ends at the next wait.
    host.gameObject().SetActive(false);
    host.Mark("still running");
    co_await NextFrame{};
    host.Mark("never");
  };
  host.StartRoutine(body());
  engine.Step(0.02);
  engine.Step(0.02);
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(host.log, std::vector<std::string>{"still running@1"});
}

TEST_F(RoutineTest, RemovingTheComponentEndsItsRoutines) {
  int destroyed = 0;
  host.StartRoutine(host.Guarded(&destroyed));
  host.gameObject().RemoveComponent(host);
  EXPECT_EQ(destroyed, 1);
  // Steps once more so that a routine left behind for the removed component would be resumed here.
  engine.Step(0.02);
}

TEST_F(RoutineTest, EndlessRoutinesAreFreedWhenTheEngineShutsDown) {
  // Declared outside the block because the frames are freed, and the counter written, while the
  // local engine is being destroyed.
  int destroyed = 0;
  {
    Engine local;
    Host& h = local.scene().CreateObject("h").AddComponent<Host>();
    for (int i = 0; i < 3; ++i) h.StartRoutine(h.Guarded(&destroyed));
    // This closure dies before the engine does. Freeing the frame still works because Sentinel
    // keeps its own pointer there and does not go through the captures.
    auto waiting = [&]() -> Routine {
      Sentinel s{&destroyed};
      co_await WaitSeconds{100};
    };
    h.StartRoutine(waiting());
    local.Step(0.02);
  }
  EXPECT_EQ(destroyed, 4);
}

TEST_F(RoutineTest, ManyRoutinesAllResumeEveryFrame) {
  int resumes = 0;
  auto body = [&]() -> Routine {
    for (;;) {
      co_await NextFrame{};
      ++resumes;
    }
  };
  for (int i = 0; i < 1000; ++i) host.StartRoutine(body());  // more than the reserved slots
  engine.Step(0.02);
  engine.Step(0.02);
  // 1000 routines over two frames; the first step only reaches the wait and counts nothing.
  EXPECT_EQ(resumes, 2000);
  EXPECT_EQ(scheduler.runningCount(), 1000u);
}

}  // namespace
