#include "app/sim/SimRunner.h"

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <thread>

#include "app/sim/AdObserver.h"
#include "app/sim/GameTracer.h"
#include "app/sim/InterfaceTargets.h"
#include "app/sim/OffscreenCamera.h"
#include "app/sim/SimBench.h"
#include "app/sim/SimBot.h"
#include "app/sim/SimScript.h"
#include "app/sim/TapGesture.h"
#include "app/sim/TraceWriter.h"
#include "core/NumberText.h"
#include "engine/headless/HeadlessRuntime.h"
#include "engine/headless/MixdownAudioOutput.h"
#include "game/GameManager.h"
#include "platform/AppServices.h"
#include "platform/GlobalRandom.h"
#include "platform/Preferences.h"
#include "platform/Settings.h"
#include "scene/GameScene.h"
#include "scene/RunRecording.h"

namespace {

/// A preferences folder of its own for one run, removed afterwards.
class TemporaryFolder {
 public:
  bool Make(std::string& error) {
    std::error_code ec;
    const auto base = std::filesystem::temp_directory_path(ec);
    if (ec) return (error = "no temporary folder: " + ec.message()), false;
    std::random_device entropy;
    for (int attempt = 0; attempt < 16; ++attempt) {
      auto candidate = base / fmt::format("flarewisp-sim-{:08x}{:08x}", entropy(), entropy());
      if (std::filesystem::create_directory(candidate, ec)) {
        _path = candidate;
        return true;
      }
    }
    error = "cannot create a temporary preferences folder in " + base.string();
    return false;
  }
  ~TemporaryFolder() {
    if (_path.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(_path, ec);
  }
  std::string path() const { return _path.string(); }

 private:
  std::filesystem::path _path;
};

/// Everything a run changes in class-wide state, put back when it ends.
struct ProcessState {
  ~ProcessState() {
    Preferences::Close();
    AppServices::SetDataFolder("");
    AppServices::SetOpenURLHandler({});
  }
};

struct PendingTap {
  double t;
  std::string target;
};

// A polite end from outside (SIGTERM, Ctrl-C) is the app being quit: the game hears it, as it
// would on a desktop or a phone, and the trace ends as usual. Every run of the process hears it.
std::atomic<bool> g_stopRequested{false};

class StopOnSignals {
 public:
  StopOnSignals() {
    g_stopRequested = false;
    std::signal(SIGTERM, &Stop);
    std::signal(SIGINT, &Stop);
  }
  ~StopOnSignals() {
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
  }
  StopOnSignals(const StopOnSignals&) = delete;
  StopOnSignals& operator=(const StopOnSignals&) = delete;

 private:
  static void Stop(int) { g_stopRequested = true; }
};

int Fail(const std::string& why) {
  std::fprintf(stderr, "flarewisp-sim: %s\n", why.c_str());
  return 1;
}

/// What every run of the process shares and only reads while it runs: settings (not the
/// environment) and the number culture.
void PinProcess(const SimOptions& o) {
  Settings::ResetToDefaults();
  AdObserver::Prepare(o.ads);
  SetCurrentCulture(InvariantCulture());
}

/// One run on the calling thread: everything it changes is its engine's or this thread's.
int RunOne(const SimOptions& o) {
  const auto fail = &Fail;
  std::string error;

  SimScript script;
  if (!o.scriptFile.empty() && !LoadSimScript(o.scriptFile, script, error)) return fail(error);
  std::optional<RunPlayer> player;
  if (!o.playRunFile.empty()) {
    RunRecord record;
    if (!ReadRunRecordFile(o.playRunFile, record, error)) return fail(error);
    if (std::string why = RunRecordMismatch(record, SceneOptions().contentFolder); !why.empty() && !o.anyVersion)
      return fail(o.playRunFile + ": " + why);
    player.emplace(record);
  }

  TraceWriter trace;
  if (!o.traceFile.empty() && !trace.Open(o.traceFile, error)) return fail(error);

  // Everything that could differ between two runs is pinned: settings and the number culture
  // (PinProcess), both random sources, the clock, and the preferences.
  GlobalRandom::Seed(static_cast<std::uint64_t>(o.seed));

  // The store closes (ProcessState) before its temporary folder goes.
  TemporaryFolder temporary;
  ProcessState restore;
  std::string prefsFolder = o.prefsFolder;
  if (prefsFolder.empty()) {
    if (!temporary.Make(error)) return fail(error);
    prefsFolder = temporary.path();
  }
  AppServices::SetDataFolder(prefsFolder);
  if (!Preferences::Open(prefsFolder)) return fail("cannot open the preferences store in " + prefsFolder);
  // A record brings its own settings, random sources and stored values.
  if (player) player->Prepare();

  HeadlessSettings headless;
  headless.screenWidth = o.screenWidth;
  headless.screenHeight = o.screenHeight;
  headless.framesPerSecond = o.fps;
  HeadlessRuntime runtime(player ? player->Headless() : headless, player ? player->Config() : EngineConfig{});
  Engine& engine = runtime.engine();
  std::optional<RunRecorder> recorder;
  if (!o.recordRunFile.empty()) recorder.emplace(engine);
  if (player) player->Attach(engine);
  struct DetachTape {
    Engine& engine;
    ~DetachTape() { engine.SetRunTape(nullptr); }
  } detachTape{engine};

  // The mix hears what the recorder hears; it stays installed until the runtime goes.
  std::optional<MixdownAudioOutput> mixdown;
  struct RestoreOutput {
    AudioOutput* previous;
    ~RestoreOutput() { Audio::SetOutput(previous); }
  } restoreOutput{Audio::output()};
  if (!o.audioFile.empty()) {
    mixdown.emplace([&engine] { return engine.times().realTime; }, &runtime.audio());
    Audio::SetOutput(&*mixdown);
  }

  std::unique_ptr<OffscreenCamera> camera;
  if (o.screenshotEvery > 0) {
    camera = OffscreenCamera::Load(error);
    if (!camera) return fail(error);
    if (!camera->Open(o.screenWidth, o.screenHeight, o.screenshotFolder, error)) return fail(error);
  }

  GameTracer tracer(trace, o.sampleEvery);
  // The like button opens the store page; a simulation only notes the address.
  AppServices::SetOpenURLHandler([&tracer](const std::string& url) {
    tracer.Write(TraceLine("url", tracer.Now(), tracer.Frame()).Str("address", url));
    return true;
  });
  tracer.BeforeScene(engine);
  SceneOptions scene;
  scene.seed = o.seed;
  scene.openPreferences = false;
  if (player) scene = player->Scene(scene);
  BuildGameScene(engine, scene);
  if (player)
    player->AfterScene();
  else
    AdObserver::Apply(o.ads);
  if (recorder) recorder->AfterScene(scene);
  tracer.AfterScene();
  tracer.WriteFields(o.inspect);

  // Tap targets are checked once the palettes (whose names are targets too) are loaded.
  for (std::size_t i = 0; i < script.events.size(); ++i) {
    const SimScriptEvent& e = script.events[i];
    if (e.kind != SimScriptEvent::Kind::Tap || InterfaceTargets::IsKnown(e.target)) continue;
    std::string names;
    for (const std::string& n : InterfaceTargets::Names()) names += n + ", ";
    return fail(fmt::format("{}: script event {}: unknown tap target '{}' ({}or a palette's name)", o.scriptFile, i,
                            e.target, names));
  }

  std::vector<PendingTap> taps;
  for (const SimScriptEvent& e : script.events) {
    switch (e.kind) {
      case SimScriptEvent::Kind::Down: runtime.touches().Down(e.t, e.finger, {e.x, e.y}); break;
      case SimScriptEvent::Kind::Move: runtime.touches().Move(e.t, e.finger, {e.x, e.y}); break;
      case SimScriptEvent::Kind::Up: runtime.touches().Up(e.t, e.finger); break;
      case SimScriptEvent::Kind::Cancel: runtime.touches().Cancel(e.t, e.finger); break;
      case SimScriptEvent::Kind::Tap: taps.push_back({e.t, e.target}); break;
    }
  }
  std::stable_sort(taps.begin(), taps.end(), [](const PendingTap& a, const PendingTap& b) { return a.t < b.t; });
  std::size_t nextTap = 0;

  std::unique_ptr<SimBot> bot;
  if (o.bot) {
    BotLimits limits;
    limits.screenOnly = o.botVision == BotVision::Screen;
    limits.reaction = o.botReactionMs / 1000.0;
    limits.aimNoise = o.botAimNoise;
    limits.seed = static_cast<std::uint64_t>(o.seed);
    bot = std::make_unique<SimBot>(engine, runtime.backend(), &tracer, limits);
  }
  std::optional<SimBench> bench;
  if (o.bench) {
    bench.emplace(static_cast<std::int64_t>(o.fps * 2));
    engine.SetPhysicsTiming(true);
    runtime.audio().SetKeepPlays(false);
  }

  const auto started = std::chrono::steady_clock::now();

  // The record ends with the death of the run that reached the best score (or with the last frame
  // while that run still goes on).
  float bestScore = 0;
  bool bestRunGoesOn = false;
  std::size_t recordEnd = 0;
  const std::int64_t frames = player ? static_cast<std::int64_t>(player->tape().frames().size()) : o.FrameCount();
  for (std::int64_t f = 1; f <= frames; ++f) {
    if (o.realtime)
      std::this_thread::sleep_until(started + std::chrono::duration<double>(static_cast<double>(f - 1) / o.fps));
    if (g_stopRequested) {
      engine.RequestQuit();
      break;
    }
    // Taps are aimed when they are due, at the control as the screen shows it then.
    const double frameTime = static_cast<double>(f) / o.fps;
    while (nextTap < taps.size() && taps[nextTap].t <= frameTime) {
      TapTarget(runtime.touches(), &tracer, taps[nextTap].target, 0, frameTime, static_cast<double>(f + 2) / o.fps,
                static_cast<std::uint64_t>(f), "script");
      ++nextTap;
    }
    if (bench) bench->BeginFrame(engine);
    const bool running = engine.RunFrame();
    if (bench) bench->EndFrame(engine);
    tracer.AfterFrame();
    if (recorder) {
      if (GameManager::Score() > bestScore) {
        bestScore = GameManager::Score();
        bestRunGoesOn = true;
      }
      if (bestRunGoesOn && GameManager::GameState() == GameState::Dead) {
        recordEnd = recorder->frameCount();
        bestRunGoesOn = false;
      }
    }
    if (bot) {
      if (bench) bench->BeginBot();
      bot->AfterFrame();
      if (bench) bench->EndBot();
    }
    if (camera && f % o.screenshotEvery == 0 && !camera->Capture(engine, static_cast<unsigned long long>(f), error))
      return fail(error);
    if (!running) break;
  }
  tracer.WriteFields(o.inspect);
  tracer.WriteEnd();
  if (!trace.Close()) return fail("writing the trace " + o.traceFile + " failed");
  if (recorder) {
    if (bestRunGoesOn) recordEnd = recorder->frameCount();
    if (!WriteRunRecordFile(o.recordRunFile, recorder->Take(StoredRunScore(bestScore), recordEnd), error))
      return fail(error);
  }
  if (mixdown) {
    mixdown->RenderUntil(engine.times().realTime);
    if (!mixdown->WriteWav(o.audioFile, error)) return fail(error);
  }

  if (bench) {
    std::fputs(bench->Report(o.fps).c_str(), stdout);
    std::fputs(
        fmt::format("run                    {} frames, {} launches by the bot, {} deaths, score {:.0f}, best {:.0f}\n",
                    frames, tracer.launches(), tracer.deaths(), GameManager::Score(), GameManager::HighScore())
            .c_str(),
        stdout);
  }
  return 0;
}

/// The seeds of --seeds on --jobs threads, each run as it would run alone into DIR/<seed>.jsonl.
int RunSeeds(const SimOptions& o) {
  std::error_code ec;
  std::filesystem::create_directories(o.traceFile, ec);
  if (!std::filesystem::is_directory(o.traceFile, ec)) return Fail("cannot make the traces' folder " + o.traceFile);
  std::atomic<int> next{o.seedsFirst};
  std::atomic<int> failures{0};
  const auto work = [&] {
    for (int seed = next++; seed <= o.seedsLast && !g_stopRequested; seed = next++) {
      SimOptions one = o;
      one.seedsFirst = one.seedsLast = 0;
      one.seed = seed;
      one.traceFile = (std::filesystem::path(o.traceFile) / fmt::format("{}.jsonl", seed)).string();
      if (RunOne(one) != 0) ++failures;
    }
  };
  const int count = o.seedsLast - o.seedsFirst + 1;
  std::vector<std::thread> threads;
  for (int k = 1; k < std::min(o.jobs, count); ++k) threads.emplace_back(work);
  work();
  for (std::thread& t : threads) t.join();
  return failures > 0 ? 1 : 0;
}

}  // namespace

int RunSimulation(const SimOptions& o) {
  PinProcess(o);
  StopOnSignals signals;
  return o.manySeeds() ? RunSeeds(o) : RunOne(o);
}
