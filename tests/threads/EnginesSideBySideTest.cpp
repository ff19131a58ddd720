// Engines side by side: each runs on a thread of its own and keeps its own class-wide game state,
// routines, sounds and screen while the others run; the threads meet at every step so that the
// engines really are alive and in play together (ThreadSanitizer runs this file too).
#include <gtest/gtest.h>

#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "core/Event.h"
#include "engine/Engine.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "platform/SceneStatic.h"
#include "platform/Screen.h"

namespace {

struct Tally : ComponentOf<Tally> {
  static inline SceneStatic<int> s_Total{0};
  static inline SceneStatic<Tally*> s_Instance{nullptr};
  static inline SceneStatic<Event<int>> OnCounted;
  static inline SceneStatic<std::vector<int>> s_Seen;

  int step = 1;
  int routineFrames = 0;

  void OnCreated() override {
    s_Instance = this;
    OnCounted->Subscribe([](int total) { s_Seen->push_back(total); });
    StartRoutine(CountFrames());
  }
  void OnFrame() override {
    s_Total = s_Total + step;
    OnCounted->Raise(s_Total);
    GetComponent<AudioSource>()->PlayOneShot(clip);
  }
  Routine CountFrames() {
    for (;;) {
      co_await NextFrame{};
      ++routineFrames;
    }
  }
  AudioClipRef clip = std::make_shared<AudioClip>();
};

struct CountingOutput : AudioOutput {
  void PlayOneShot(const AudioClip&, float) override { ++plays; }
  void StartLoop(const void*, const AudioClip&, float) override {}
  void StopLoop(const void*) override {}
  int plays = 0;
};

struct Outcome {
  int total = 0, seenCount = 0, lastSeen = 0, routineFrames = 0, plays = 0, screenWidth = 0;
  bool ownInstance = false;
};

constexpr int kFrames = 40;

void RunEngine(int step, std::barrier<>& together, Outcome& out) {
  CountingOutput output;  // outlives the engine: its scene stops its sounds on the way out
  EngineConfig config;
  config.screenWidth = 100 * step;
  Engine engine(config);
  Audio::SetOutput(&output);
  GameObject& object = engine.scene().CreateObject("tally");
  object.AddComponent<AudioSource>();
  Tally& tally = object.AddComponent<Tally>();
  tally.step = step;
  // Both engines exist before either plays (a new scene once reset every engine's state).
  together.arrive_and_wait();
  for (int f = 0; f < kFrames; ++f) {
    engine.Step(0.02);
    together.arrive_and_wait();
  }
  out.total = Tally::s_Total;
  out.seenCount = static_cast<int>(Tally::s_Seen->size());
  out.lastSeen = Tally::s_Seen->empty() ? 0 : Tally::s_Seen->back();
  out.ownInstance = Tally::s_Instance == &tally;
  out.routineFrames = tally.routineFrames;
  out.plays = output.plays;
  out.screenWidth = Screen::width();
  together.arrive_and_wait();  // neither scene ends before both have been read
}

TEST(EnginesSideBySide, TwoEnginesInTwoThreadsKeepTheirOwnClassWideStateRoutinesSoundsAndScreen) {
  std::barrier together(2);
  Outcome one, three;
  std::thread a([&] { RunEngine(1, together, one); });
  std::thread b([&] { RunEngine(3, together, three); });
  a.join();
  b.join();
  for (const auto& [out, step] : {std::pair{one, 1}, std::pair{three, 3}}) {
    SCOPED_TRACE("step " + std::to_string(step));
    EXPECT_EQ(out.total, kFrames * step);
    EXPECT_EQ(out.seenCount, kFrames) << "each engine's event reached its own subscriber only";
    EXPECT_EQ(out.lastSeen, kFrames * step);
    EXPECT_TRUE(out.ownInstance);
    EXPECT_EQ(out.routineFrames, kFrames) << "its routines ran in its own frames";
    EXPECT_EQ(out.plays, kFrames) << "its sounds went to its own output";
    EXPECT_EQ(out.screenWidth, 100 * step);
  }
  // This thread runs no engine: none of theirs is current here, and its own state is untouched.
  EXPECT_FALSE(Engine::HasCurrent());
  EXPECT_EQ(Tally::s_Total, 0);
  EXPECT_EQ(Screen::width(), EngineConfig{}.screenWidth);
}

TEST(EnginesSideBySide, AScenesClassWideStateLastsAsLongAsItsSceneAndStartsAfreshInTheNext) {
  {
    Engine engine;
    engine.scene().CreateObject("tally").AddComponent<AudioSource>().gameObject().AddComponent<Tally>().step = 2;
    engine.Step(0.02);
    engine.Step(0.02);
    EXPECT_EQ(Tally::s_Total, 4);
    {
      // An engine made inside another (tests do this) has a scene, and a state, of its own.
      Engine inner;
      EXPECT_EQ(Tally::s_Total, 0);
      Tally::s_Total = 7;
    }
    EXPECT_EQ(Tally::s_Total, 4) << "the inner scene left the outer one's state alone";
  }
  Engine next;
  EXPECT_EQ(Tally::s_Total, 0);
  EXPECT_EQ(Tally::s_Instance, nullptr);
  EXPECT_TRUE(Tally::s_Seen->empty());
}

}  // namespace
