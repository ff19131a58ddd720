#include "scene/RunWatch.h"

#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "core/NumberText.h"
#include "engine/Engine.h"
#include "engine/services/OverlayWidgets.h"
#include "game/GameManager.h"
#include "online/BestRun.h"
#include "platform/AppServices.h"
#include "platform/Audio.h"
#include "platform/GameObject.h"
#include "platform/GlobalRandom.h"
#include "platform/InterfaceToolkit.h"
#include "platform/Preferences.h"
#include "scene/GameScene.h"
#include "scene/RunRecording.h"
#include "ui/HudClearance.h"

namespace {

double WallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The label sits at the top between the HUD's score and coins, clear of the run's menus, and
// draws above every canvas of the watched scene (its ad overlay included).
constexpr int kLabelOrder = 2000;
constexpr Vector2 kLabelBox{480, 136};
constexpr float kLabelTop = 18;
constexpr Color kLabelBack{0.04f, 0.03f, 0.12f, 0.72f};
constexpr Color kLabelAccent{1, 0.4784f, 0.1765f, 1};
constexpr Color kLabelDetail{1, 1, 1, 0.85f};
// The hint sits under the badge for the run's first seconds (the start's menu and light are low).
constexpr Vector2 kHintBox{600, 56};
constexpr float kHintGap = 12;
constexpr double kHintFadeSeconds = 1;

}  // namespace

/// What the game's engine keeps on the thread, put aside for the watch.
struct RunWatch::Aside {
  std::uint64_t globalSeed = 0, globalDraws = 0;
  std::shared_ptr<void> preferences;  ///< the game's store, as it was
  std::string dataFolder;
  std::string watchFolder;  ///< the watch's own throw-away data folder

  Aside() {
    // The game's loops fall silent while the watched run is heard.
    Audio::HoldLoops(true);
    BestRun::Suspend(true);
    globalSeed = GlobalRandom::SeedValue();
    globalDraws = GlobalRandom::Draws();
    // The watched run starts from the record's stored values, in memory: the player's own
    // store (a file, or a read-only copy in memory), session and kept run stay as they are.
    preferences = Preferences::TakeAway();
    dataFolder = AppServices::DataFolder();
    std::string pattern = (std::filesystem::temp_directory_path() / "flarewisp-watch-XXXXXX").string();
    if (::mkdtemp(pattern.data())) watchFolder = pattern;
    AppServices::SetDataFolder(watchFolder.empty() ? dataFolder + "/watch" : watchFolder);
  }

  ~Aside() {
    Preferences::GiveBack(std::move(preferences));
    AppServices::SetDataFolder(dataFolder);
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

std::unique_ptr<RunWatch> RunWatch::Start(const RunRecord& record, const std::string& player,
                                          const BackendMaker& makeBackend, bool paced, std::string& error) {
  SceneOptions scene;
  scene.openPreferences = false;
  if (std::string why = RunRecordMismatch(record, scene.contentFolder); !why.empty()) {
    error = why;
    return nullptr;
  }
  std::unique_ptr<RunWatch> watch(new RunWatch(record, paced));
  watch->_player = player;
  watch->_aside = std::make_unique<Aside>();
  watch->_run = std::make_unique<RunPlayer>(record);
  watch->_run->Prepare();
  std::unique_ptr<Backend> backend = makeBackend ? makeBackend(record.screenWidth, record.screenHeight) : nullptr;
  if (!backend) {
    error = "this program cannot show a run";
    return nullptr;
  }
  watch->_engine = std::make_unique<Engine>(watch->_run->Config(), std::make_unique<SteadyClock>(), std::move(backend));
  watch->_run->Attach(*watch->_engine);
  BuildGameScene(*watch->_engine, watch->_run->Scene(scene));
  watch->_run->AfterScene();
  watch->BuildLabel();
  return watch;
}

std::string RunWatch::Headline(const std::string& player) {
  return player.empty() ? "Watching a run" : "Watching " + player;
}

std::string RunWatch::Details(std::int32_t score, double seconds) {
  const auto whole = static_cast<long long>(std::max(0.0, seconds));
  return fmt::format("{} {} \u00b7 {}:{:02}", FormatN0(score), score == 1 ? "point" : "points", whole / 60, whole % 60);
}

void RunWatch::BuildLabel() {
  // Made in the watched scene, and gone with it.
  GameObject& canvas = _engine->scene().CreateObject("Watch Label");
  canvas.AddComponent<Canvas>().sortingOrder = kLabelOrder;
  _label = &canvas;
  auto shown = [](GameObject& o) -> CanvasGroup& {
    auto& group = o.AddComponent<CanvasGroup>();
    group.blocksRaycasts = false;
    return group;
  };
  // Both parts hang from the top centre of the screen, `top` units down.
  auto topCentre = [&canvas](const char* name, float top, Vector2 box) -> GameObject& {
    GameObject& o = Ui::CreateElement(name, &canvas);
    auto& place = *o.GetComponent<RectTransform>();
    place.anchorMin = place.anchorMax = {0.5f, 1};
    place.pivot = {0.5f, 1};
    place.anchoredPosition = {0, -top};
    place.sizeDelta = box;
    return o;
  };

  GameObject& badge = topCentre("Watch Badge", kLabelTop, kLabelBox);
  OverlayWidgets::AddPill(badge, kLabelBox, kLabelBack).raycastTarget = false;
  CanvasGroup& badgeGroup = shown(badge);
  const float inner = kLabelBox.x - kLabelBox.y * 0.5f;
  Text& headline =
      OverlayWidgets::AddLabel(badge, "Headline", Headline(_player), 48, {0, 24}, {inner, 58}, kLabelAccent, true);
  // A long name is cut rather than shrunk: the line stays readable on a phone.
  headline.SetOverflow(TextOverflow::Ellipsis);
  Text& details = OverlayWidgets::AddLabel(badge, "Details", Details(_record.score, _record.SimulatedSeconds()), 40,
                                           {0, -30}, {inner, 48}, kLabelDetail, false);
  details.SetOverflow(TextOverflow::Shrink);

  GameObject& hint = topCentre("Watch Hint", kLabelTop + kLabelBox.y + kHintGap, kHintBox);
  _hint = &shown(hint);
  OverlayWidgets::AddLabel(hint, "Hint", "Tap to leave", 38, {0, 0}, kHintBox, kLabelDetail, false);

  // Where the light passes beneath the label, it fades as the HUD's band does.
  for (Component* c : _engine->scene().components())
    if (auto* clearance = dynamic_cast<HudClearance*>(c)) {
      clearance->_Rects.emplace_back(badge.GetComponent<RectTransform>());
      clearance->_Groups.emplace_back(&badgeGroup);
      break;
    }
}

RunWatch::~RunWatch() {
  // The watched engine goes first (its loops stop with its scene), then the game's state returns.
  if (_engine) _engine->SetRunTape(nullptr);
  _engine.reset();
  _run.reset();
  _aside.reset();
}

bool RunWatch::finished() const { return !_run || _run->finished(); }

std::int32_t RunWatch::score() const { return StoredRunScore(_best); }

bool RunWatch::Step(bool draw, bool& quit) {
  const bool playing = !finished();
  if (playing) {
    const auto& frames = _run->tape().frames();
    _tapeSeconds += frames[_run->tape().position()].ticks / TapeFrame::kTicksPerSecond;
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
  if (_hint) {
    // The hint has been read by now; it fades out so as to leave the run to be seen.
    const double late = _tapeSeconds - kHintSeconds;
    if (late > 0) _hint->SetAlpha(static_cast<float>(std::max(0.0, 1 - late / kHintFadeSeconds)));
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
  std::string pendingPlayer;
  std::unique_ptr<RunWatch> watch;
  std::string lastError;
  std::int32_t lastScore = -1;
};

State& S() {
  static State state;
  return state;
}

void QuitIfAsked(Engine& program, bool quit) {
  if (quit || S().quitAfter) program.RequestQuit();
}

}  // namespace

void Enable(RunWatch::BackendMaker makeBackend, bool paced, bool quitAfter) {
  State& s = S();
  s.enabled = true;
  s.makeBackend = std::move(makeBackend);
  s.paced = paced;
  s.quitAfter = quitAfter;
  AppServices::SetWatchRunHandler(
      [](const std::string& record, const std::string& player) { return Request(record, player); });
}

bool Request(const std::string& recordBytes, const std::string& player) {
  if (!S().enabled) return false;
  S().pending = recordBytes;
  S().pendingPlayer = player;
  return true;
}

void Stop() {
  State& s = S();
  if (!s.watch) return;
  s.lastScore = s.watch->score();
  s.watch.reset();
}

bool Frame(Engine& program) {
  State& s = S();
  if (!s.watch && s.pending) {
    const std::string bytes = std::move(*s.pending);
    s.pending.reset();
    RunRecord record;
    s.lastError.clear();
    if (DecodeRunRecord(bytes, record, s.lastError))
      s.watch = RunWatch::Start(record, s.pendingPlayer, s.makeBackend, s.paced, s.lastError);
    if (!s.watch) {
      AppServices::Log("the run cannot be watched: " + s.lastError);
      QuitIfAsked(program, false);
      return false;
    }
  }
  if (!s.watch) return false;
  bool quit = false;
  if (s.watch->Frame(quit)) return true;
  Stop();
  QuitIfAsked(program, quit);
  return false;
}

const RunWatch* Current() { return S().watch.get(); }
const std::string& LastError() { return S().lastError; }
std::int32_t LastScore() { return S().lastScore; }

}  // namespace RunWatching
