#pragma once
// Recording the game's runs, and playing a record again on a fresh engine and scene.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/RunTape.h"
#include "game/RunRecord.h"
#include "scene/GameScene.h"

class Engine;
struct EngineConfig;
struct HeadlessSettings;

/// The content version of the folder the game loads (computed once per folder).
std::uint64_t GameContentVersion(const std::string& contentFolder);

/// Records an engine from before its scene is built: attach the recorder to the engine, build
/// the scene, then call AfterScene. Take() makes the record of everything so far. The recorder
/// must outlive the engine's frames (or the engine's tape be set to nullptr first).
class RunRecorder {
 public:
  /// Notes the global random source now and attaches the tape (the engine's clock is from now
  /// on quantised to whole ticks of 0.1 ms, touches to 1/16 pixel).
  explicit RunRecorder(Engine& engine);
  ~RunRecorder();
  RunRecorder(const RunRecorder&) = delete;
  RunRecorder& operator=(const RunRecorder&) = delete;

  /// After BuildGameScene: the level generator, the screen, the ad settings and the stored values
  /// the scene started from.
  void AfterScene(const SceneOptions& options);
  /// The record of the first `frames` frames (all when larger), claiming `score`.
  RunRecord Take(std::int32_t score, std::size_t frames = SIZE_MAX) const;
  std::size_t frameCount() const { return _tape.frames().size(); }

 private:
  Engine& _engine;
  RunTape _tape{RunTape::Mode::Record};
  RunRecord _header;
};

/// Why a record cannot be played by this build, or empty: another game version or content.
std::string RunRecordMismatch(const RunRecord& record, const std::string& contentFolder);

/// Playing a record: Prepare before the engine is made (settings, the global random source, the
/// stored values), then make the engine from EngineSettings/Headless, Attach, build the scene with
/// Scene(), AfterScene, and run frames until finished().
class RunPlayer {
 public:
  explicit RunPlayer(const RunRecord& record);
  void Prepare() const;
  EngineConfig Config() const;
  HeadlessSettings Headless() const;
  SceneOptions Scene(SceneOptions options = {}) const;
  void Attach(Engine& engine);
  void AfterScene() const;
  bool finished() const { return _tape.finished(); }
  const RunTape& tape() const { return _tape; }
  const RunRecord& record() const { return _record; }

 private:
  RunRecord _record;
  RunTape _tape{RunTape::Mode::Play};
};

/// The best score a run reaches, as the game stores it (truncated).
std::int32_t StoredRunScore(float score);

struct RunReplayResult {
  bool ok = false;
  /// Why it could not be played (version, content), when not ok.
  std::string error;
  /// The best score reached during the frames, truncated as the game stores it.
  std::int32_t score = 0;
  std::size_t frames = 0;
  /// An ad outcome was asked for that the record does not hold.
  bool diverged = false;
  /// How the run ended, to compare two ways of playing it: the last frame's score (exact),
  /// state, coins, games played, the light's position and velocity, and how many numbers each
  /// random source gave.
  std::string end;
};

struct RunReplayLimits {
  /// Simulated seconds the record may cover.
  double maxSimulatedSeconds = 3600;
  /// Asked every few hundred frames; false stops the replay (its result is then not ok).
  std::function<bool()> keepGoing;
  /// Only what can change the score runs (EngineConfig::scoreOnly); off, the whole game runs
  /// as it does in play, effects and all.
  bool scoreOnly = true;
  /// Plays a record of another game or content version too (it no longer reaches its old score,
  /// but plays alike everywhere).
  bool anyVersion = false;
};

/// Plays a record on a fresh headless engine and scene with nothing heard or drawn, as fast as
/// it goes (defined by the headless backend, engine/headless/RunReplay.cpp). Uses the calling
/// thread's preferences store and global random source: replays on several threads run side by
/// side, one at a time per thread.
RunReplayResult ReplayRunRecord(const RunRecord& record, const RunReplayLimits& limits = {});
