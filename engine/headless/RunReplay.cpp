// Playing a run record on a fresh headless engine (scene/RunRecording.h): part of the headless
// backend, since the game's own programs never need it.
#include <fmt/format.h>

#include "engine/headless/HeadlessRuntime.h"
#include "game/GameManager.h"
#include "platform/Preferences.h"
#include "platform/Settings.h"
#include "scene/RunRecording.h"

RunReplayResult ReplayRunRecord(const RunRecord& record, const RunReplayLimits& limits) {
  RunReplayResult result;
  SceneOptions scene;
  scene.openPreferences = false;
  if (std::string why = RunRecordMismatch(record, scene.contentFolder); !why.empty()) {
    result.error = why;
    return result;
  }
  if (record.SimulatedSeconds() > limits.maxSimulatedSeconds) {
    result.error = fmt::format("the run is longer than {:.0f} s", limits.maxSimulatedSeconds);
    return result;
  }
  // A fresh in-memory store, nothing kept from the last replay.
  Preferences::Close();
  Settings::ResetToDefaults();
  RunPlayer player(record);
  player.Prepare();
  float best = 0;
  {
    HeadlessRuntime runtime(player.Headless(), player.Config());
    runtime.audio().SetKeepPlays(false);
    player.Attach(runtime.engine());
    BuildGameScene(runtime.engine(), player.Scene(scene));
    player.AfterScene();
    while (!player.finished()) {
      const bool running = runtime.RunFrame();
      best = std::max(best, GameManager::Score());
      ++result.frames;
      if (!running) break;
      if (limits.keepGoing && result.frames % 256 == 0 && !limits.keepGoing()) {
        result.error = "the run takes longer to simulate than allowed";
        break;
      }
    }
    result.diverged = player.tape().diverged();
    runtime.engine().SetRunTape(nullptr);
  }
  Preferences::Close();
  result.score = StoredRunScore(best);
  result.ok = result.error.empty();
  return result;
}
