#include "scene/RunWatch.h"

#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "engine/Engine.h"
#include "game/GameManager.h"
#include "online/BestRun.h"
#include "platform/AppServices.h"
#include "platform/Audio.h"
#include "platform/GlobalRandom.h"
#include "platform/Preferences.h"
#include "scene/GameScene.h"
#include "scene/RunRecording.h"

namespace {

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

/// What the game's engine keeps on the thread, put aside for the watch.
struct RunWatch::Aside {
  std::uint64_t globalSeed = 0, globalDraws = 0;
  bool preferencesOpen = false;
  std::string preferencesFolder;
  std::string dataFolder;
  std::string watchFolder;  ///< the watch's own throw-away data folder

  Aside() {
    // The game's loops fall silent while the watched run is heard.
    Audio::HoldLoops(true);
    BestRun::Suspend(true);
    globalSeed = GlobalRandom::SeedValue();
    globalDraws = GlobalRandom::Draws();
    preferencesOpen = Preferences::IsOpen();
    if (preferencesOpen) preferencesFolder = std::filesystem::path(Preferences::Path()).parent_path().string();
    // The watched run starts from the record's stored values, in memory: the player's own
    // store, session and kept run stay as they are.
    Preferences::Close();
    dataFolder = AppServices::DataFolder();
    std::string pattern = (std::filesystem::temp_directory_path() / "flarewisp-watch-XXXXXX").string();
    if (::mkdtemp(pattern.data())) watchFolder = pattern;
    AppServices::SetDataFolder(watchFolder.empty() ? dataFolder + "/watch" : watchFolder);
  }

  ~Aside() {
    Preferences::Close();
    AppServices::SetDataFolder(dataFolder);
    if (preferencesOpen) Preferences::Open(preferencesFolder);
    if (!watchFolder.empty()) {
      std::error_code ec;
      std::filesystem::remove_all(watchFolder, ec);
    }
    GlobalRandom::Restore(globalSeed, globalDraws);
    BestRun::Suspend(false);
    Audio::HoldLoops(false);
  }
};

RunWatch::RunWatch(const RunRecord& record, bool paced) : _record(record), _paced(paced) {}

std::unique_ptr<RunWatch> RunWatch::Start(const RunRecord& record, const BackendMaker& makeBackend, bool paced,
                                          std::string& error) {
  SceneOptions scene;
  scene.openPreferences = false;
  if (std::string why = RunRecordMismatch(record, scene.contentFolder); !why.empty()) {
    error = why;
    return nullptr;
  }
  std::unique_ptr<RunWatch> watch(new RunWatch(record, paced));
  watch->_aside = std::make_unique<Aside>();
  watch->_player = std::make_unique<RunPlayer>(record);
  watch->_player->Prepare();
  std::unique_ptr<Backend> backend = makeBackend ? makeBackend(record.screenWidth, record.screenHeight) : nullptr;
  if (!backend) {
    error = "this program cannot show a run";
    return nullptr;
  }
  watch->_engine =
      std::make_unique<Engine>(watch->_player->Config(), std::make_unique<SteadyClock>(), std::move(backend));
  watch->_player->Attach(*watch->_engine);
  BuildGameScene(*watch->_engine, watch->_player->Scene(scene));
  watch->_player->AfterScene();
  return watch;
}

RunWatch::~RunWatch() {
  // The watched engine goes first (its loops stop with its scene), then the game's state returns.
  if (_engine) _engine->SetRunTape(nullptr);
  _engine.reset();
  _player.reset();
  _aside.reset();
}

bool RunWatch::finished() const { return !_player || _player->finished(); }

std::int32_t RunWatch::score() const { return StoredRunScore(_best); }

bool RunWatch::Step(bool draw, bool& quit) {
  const bool playing = !finished();
  if (playing) {
    const auto& frames = _player->tape().frames();
    _tapeSeconds += frames[_player->tape().position()].ticks / TapeFrame::kTicksPerSecond;
  }
  Backend* backend = _engine->backend();
  if (backend) backend->SetDrawing(draw);
  const bool running = _engine->RunFrame();
  if (backend) backend->SetDrawing(true);
  if (!running) {
    quit = true;
    return false;
  }
  if (playing) {
    // The watched run's score, whichever engine the thread ran last.
    Engine::Using watched(*_engine);
    _best = std::max(_best, GameManager::Score());
  }
  return !(backend && backend->LeaveRequested());
}

bool RunWatch::Frame(bool& quit) {
  quit = false;
  const double now = WallSeconds();
  if (!_startedAt) _startedAt = now;
  if (!finished() && _paced) {
    const double elapsed = now - *_startedAt;
    // Never ahead of the record's own clock.
    if (_tapeSeconds > elapsed) return true;
    // Behind it (a screen slower than the recording's), the frames in between run undrawn, a few
    // at a time, so the run keeps its pace.
    for (int i = 0; i < kMaxUndrawnFrames && !finished() && elapsed - _tapeSeconds > kCatchUpSeconds; ++i)
      if (!Step(false, quit)) return false;
  }
  if (!Step(true, quit)) return false;
  if (finished()) {
    if (!_endedAt) _endedAt = now;
    if (!_paced || now - *_endedAt >= kLingerSeconds) return false;
  }
  return true;
}

// --- the program's watch ----------------------------------------------------------------------

namespace RunWatching {
namespace {

struct State {
  bool enabled = false;
  RunWatch::BackendMaker makeBackend;
  bool paced = true;
  bool quitAfter = false;
  std::optional<std::string> pending;
  std::unique_ptr<RunWatch> watch;
  std::string lastError;
  std::int32_t lastScore = -1;
};

State& S() {
  static State state;
  return state;
}

void QuitIfAsked(bool quit) {
  if ((quit || S().quitAfter) && Engine::HasCurrent()) Engine::Current().RequestQuit();
}

}  // namespace

void Enable(RunWatch::BackendMaker makeBackend, bool paced, bool quitAfter) {
  State& s = S();
  s.enabled = true;
  s.makeBackend = std::move(makeBackend);
  s.paced = paced;
  s.quitAfter = quitAfter;
  AppServices::SetWatchRunHandler([](const std::string& record) { return Request(record); });
}

bool Request(const std::string& recordBytes) {
  if (!S().enabled) return false;
  S().pending = recordBytes;
  return true;
}

bool Frame() {
  State& s = S();
  if (!s.watch && s.pending) {
    const std::string bytes = std::move(*s.pending);
    s.pending.reset();
    RunRecord record;
    s.lastError.clear();
    if (DecodeRunRecord(bytes, record, s.lastError))
      s.watch = RunWatch::Start(record, s.makeBackend, s.paced, s.lastError);
    if (!s.watch) {
      AppServices::Log("the run cannot be watched: " + s.lastError);
      QuitIfAsked(false);
      return false;
    }
  }
  if (!s.watch) return false;
  bool quit = false;
  if (s.watch->Frame(quit)) return true;
  s.lastScore = s.watch->score();
  s.watch.reset();
  QuitIfAsked(quit);
  return false;
}

const RunWatch* Current() { return S().watch.get(); }
const std::string& LastError() { return S().lastError; }
std::int32_t LastScore() { return S().lastScore; }

}  // namespace RunWatching
