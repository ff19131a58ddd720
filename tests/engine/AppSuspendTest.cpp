// Going to the background and quitting tell every active component once, so the game can store
// what must outlive the process.
#include <gtest/gtest.h>

#include <memory>

#include "engine/Engine.h"
#include "platform/GameObject.h"

namespace {

class PausingBackend : public Backend {
 public:
  bool PollEvents() override { return !quit; }
  bool IsPaused() const override { return paused; }
  bool paused = false;
  bool quit = false;
};

struct Listener : ComponentOf<Listener> {
  int suspended = 0;
  void OnAppSuspending() override { ++suspended; }
};

TEST(AppSuspend, BackgroundAndQuitAreEachToldOnce) {
  auto owned = std::make_unique<PausingBackend>();
  PausingBackend* backend = owned.get();
  Engine engine({}, nullptr, std::move(owned));
  auto& awake = engine.scene().CreateObject("awake").AddComponent<Listener>();
  GameObject& hidden = engine.scene().CreateObject("hidden");
  auto& asleep = hidden.AddComponent<Listener>();
  hidden.SetActive(false);
  engine.Step(0.02);

  struct Step {
    bool paused, quit;
    int told;
  };
  // Into the background, staying there, back, into it again, then quitting (twice asked).
  const Step steps[] = {{true, false, 1},  {true, false, 1}, {false, false, 1}, {true, false, 2},
                        {false, false, 2}, {false, true, 3}, {false, true, 3}};
  for (const Step& s : steps) {
    backend->paused = s.paused;
    backend->quit = s.quit;
    engine.Step(0.02);
    EXPECT_EQ(awake.suspended, s.told);
  }
  engine.RequestQuit();
  EXPECT_EQ(awake.suspended, 3);
  EXPECT_EQ(asleep.suspended, 0) << "inactive components are not told";
}

}  // namespace
