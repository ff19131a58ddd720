// Playing a run record on a fresh headless engine (scene/RunRecording.h): part of the headless
// backend, since the game's own programs never need it.
#include <fmt/format.h>

#include "core/Random.h"
#include "engine/headless/HeadlessRuntime.h"
#include "game/GameManager.h"
#include "platform/GlobalRandom.h"
#include "platform/Physics2D.h"
#include "platform/Preferences.h"
#include "player/Player.h"
#include "scene/RunRecording.h"

namespace {
/// The end of a run, every number exact (hexadecimal floats).
std::string EndOfRun() {
  std::string end =
      fmt::format("score {:a} state {} coins {} games {}", GameManager::Score(),
                  static_cast<int>(GameManager::GameState()), GameManager::Coins(), GameManager::GamesPlayed());
  if (Player* player = GameManager::Player()) {
    const Vector3 p = player->transform().position();
    end += fmt::format(" light {:a},{:a}", p.x, p.y);
    if (Rigidbody2D* body = player->Body()) {
      const Vector2 v = body->velocity();
      end += fmt::format(" velocity {:a},{:a}", v.x, v.y);
    }
  }
  if (::Random* level = GameManager::Random()) end += fmt::format(" level draws {}", level->draws());
  end += fmt::format(" global draws {}", GlobalRandom::Draws());
  return end;
}
}  // namespace

RunReplayResult ReplayRunRecord(const RunRecord& record, const RunReplayLimits& limits) {
  RunReplayResult result;
  SceneOptions scene;
  scene.openPreferences = false;
  if (std::string why = RunRecordMismatch(record, scene.contentFolder); !why.empty() && !limits.anyVersion) {
    result.error = why;
    return result;
  }
  if (record.SimulatedSeconds() > limits.maxSimulatedSeconds) {
    result.error = fmt::format("the run is longer than {:.0f} s", limits.maxSimulatedSeconds);
    return result;
  }
  // A fresh in-memory store of this thread, nothing kept from the last replay.
  Preferences::Close();
  RunPlayer player(record);
  player.Prepare();
  float best = 0;
  {
    EngineConfig config = player.Config();
    config.scoreOnly = limits.scoreOnly;
    HeadlessRuntime runtime(player.Headless(), config);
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
    result.end = EndOfRun();
    runtime.engine().SetRunTape(nullptr);
  }
  Preferences::Close();
  result.score = StoredRunScore(best);
  result.ok = result.error.empty();
  return result;
}
