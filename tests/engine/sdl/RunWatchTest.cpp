// Watching a run in the window, read-only, in place of a running game: the run ends with the
// score its live run reached, the viewer can leave at any moment, and the game gets back its
// preferences, data folder, random source and sound as they were.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <span>
#include <sstream>

#include "engine/Engine.h"
#include "engine/net/CurlNetwork.h"
#include "engine/sdl/SdlBackend.h"
#include "engine/sdl/SdlTestSupport.h"
#include "engine/services/NetworkBackend.h"
#include "game/PreferenceKeys.h"
#include "online/BestRun.h"
#include "platform/AppServices.h"
#include "platform/GameObject.h"
#include "platform/GlobalRandom.h"
#include "platform/Preferences.h"
#include "platform/Settings.h"
#include "platform/ui/CanvasGroup.h"
#include "platform/ui/Text.h"
#include "scene/GameScene.h"
#include "scene/RunWatch.h"

namespace {

// The recorded run is made once and shared by the whole suite, since gtest builds a new fixture
// object for each test. The window, data folder and game are made afresh for every test, so
// nothing a watch changes there carries over to the next one.
class RunWatchTest : public ::testing::Test {
 protected:
  /// A run of the simulator's bot, recorded as the game keeps its best run.
  static void SetUpTestSuite() {
    s_folder = new TempDir();
    s_path = (s_folder->path() / "run.fwrr").string();
    const std::string command =
        std::string(FLAREWISP_SIM_BINARY) + " --bot --seed 2 --seconds 20 --record-run '" + s_path + "' >/dev/null";
    // The shell returns the simulator's exit status, so anything but zero means that there is no
    // usable record to watch.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::string error;
    ASSERT_TRUE(ReadRunRecordFile(s_path, s_record, error)) << error;
    // A record with a real score is needed: with a score of 0, a watch in which nothing happened
    // would still match it.
    ASSERT_GT(s_record.score, 20);
  }
  static void TearDownTestSuite() {
    delete s_folder;
    s_folder = nullptr;
  }

  /// A game on the window, with its own stored values, seeded source and data folder.
  void SetUp() override {
    ASSERT_TRUE(sdl.ok()) << sdl.error();
    AppServices::SetDataFolder(data.path().string());
    ASSERT_TRUE(Preferences::Open(data.path().string()));
    // The tests look for this number after a watch, to tell that the player's own store is
    // answering again.
    Preferences::SetInt(PreferenceKeys::HighScore, 12345);
    // The false turns off pausing on lost focus. The sizes are read from the backend before it is
    // moved into the engine, after which `b` is null.
    auto b = std::make_unique<SdlBackend>(sdl.window(), sdl.renderer(), false);
    EngineConfig config;
    config.screenWidth = b->gameWidth();
    config.screenHeight = b->gameHeight();
    game = std::make_unique<Engine>(config, std::make_unique<ManualClock>(), std::move(b));
    SceneOptions options;
    // The store is already open on this test's folder, with the high score set above.
    options.openPreferences = false;
    BuildGameScene(*game, options);
    // A few frames are played so that a watch interrupts a game that is already running.
    for (int i = 0; i < 3; ++i) game->Step(0.02);
  }
  void TearDown() override {
    // The game goes while the store and the data folder it was built with are still in place. In
    // tests that have already reset it, this does nothing.
    game.reset();
    Preferences::Close();
    AppServices::SetDataFolder("");
  }

  RunWatch::BackendMaker Maker() {
    return [this](int w, int h) -> std::unique_ptr<Backend> {
      // The watch draws on the same window and renderer as the game, at the size it asks for.
      auto backend = SdlBackend::Watching(sdl.window(), sdl.renderer(), w, h);
      // The plain pointer is noted before ownership passes to the watch, so that a test can still
      // ask how many frames were drawn.
      watching = backend.get();
      return backend;
    };
  }

  static TempDir* s_folder;
  static std::string s_path;
  static RunRecord s_record;
  // Declared before `game`, so the window and renderer outlive the engine that draws on them.
  OffscreenSdl sdl{270, 480};
  TempDir data;
  std::unique_ptr<Engine> game;
  // Borrowed from the running watch and set by the maker. It must not be used once that watch is
  // gone.
  SdlBackend* watching = nullptr;
};

TempDir* RunWatchTest::s_folder = nullptr;
std::string RunWatchTest::s_path;
RunRecord RunWatchTest::s_record;

TEST_F(RunWatchTest, AWatchedRunEndsWithTheLiveRunsScoreAndTheGameGetsItsStateBack) {
  GlobalRandom::Seed(777);
  // With five draws taken, the seed and the draw count are both worth checking afterwards: a
  // source that was only reseeded with 777 would report 0 draws, not 5.
  for (int i = 0; i < 5; ++i) GlobalRandom::Value();
  std::string error;
  auto watch = RunWatch::Start(s_record, "", Maker(), /*paced=*/false, error);
  ASSERT_TRUE(watch) << error;
  ASSERT_TRUE(watching);
  // While the watch lives, its own engine is the current one, and the game's engine waits.
  EXPECT_NE(&Engine::Current(), game.get());
  // The watched run sees the record's stored values, not the player's.
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::HighScore, 0), s_record.startHighScore);
  bool quit = false;
  // The count bounds the loop below. A watch that never ended would stop ten frames past the
  // record's length and then fail the check on finished().
  std::size_t frames = 0;
  while (watch->Frame(quit) && frames < s_record.frames.size() + 10) ++frames;
  EXPECT_FALSE(quit);
  EXPECT_TRUE(watch->finished());
  EXPECT_EQ(watch->score(), s_record.score);
  // Each recorded frame was drawn at least once. This is read before the reset below, which ends
  // the backend's life.
  EXPECT_GE(watching->framesDrawn(), s_record.frames.size());
  // Destroying the watch is what hands everything back, so the checks below only hold after this
  // line.
  watch.reset();

  EXPECT_EQ(&Engine::Current(), game.get());
  EXPECT_TRUE(Preferences::IsOpen());
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::HighScore, 0), 12345);
  EXPECT_EQ(AppServices::DataFolder(), data.path().string());
  EXPECT_EQ(GlobalRandom::SeedValue(), 777u);
  EXPECT_EQ(GlobalRandom::Draws(), 5u);
  // Nothing of the watched run was kept as the player's own.
  EXPECT_FALSE(std::filesystem::exists(data.path() / BestRun::FileName));
  // The game is not merely current again, it can also go on playing.
  EXPECT_TRUE(game->Step(0.02));
}

/// The text of the label line `name` under the watch's label.
std::string LabelLine(const GameObject& label, const char* part, const char* name) {
  // Any missing link, whether the part, the line or its text, gives "(none)", so a wrong label
  // shows up as a failed comparison and not as a null dereference.
  const GameObject* holder = label.FindChild(part);
  const GameObject* line = holder ? holder->FindChild(name) : nullptr;
  const Text* text = line ? line->GetComponent<Text>() : nullptr;
  return text ? text->text() : "(none)";
}

// The search goes through the scene's components, not its objects, so an object is found only if
// it carries a component. Null entries in the list are skipped.
bool SceneHasObjectNamed(Engine& engine, const std::string& name) {
  for (Component* c : engine.scene().components())
    if (c && c->gameObject().name() == name) return true;
  return false;
}

TEST_F(RunWatchTest, ALabelSaysWhoseRunIsWatchedWhileItPlaysAndGoesWithTheWatch) {
  std::string error;
  auto watch = RunWatch::Start(s_record, "Ada", Maker(), /*paced=*/false, error);
  ASSERT_TRUE(watch) << error;
  // The label lives in the watched scene, so this pointer, and those to the hint and the badge
  // taken from it, are good only until the watch is reset.
  const GameObject* label = watch->label();
  ASSERT_TRUE(label);
  EXPECT_TRUE(label->activeInHierarchy());
  EXPECT_TRUE(SceneHasObjectNamed(Engine::Current(), "Watch Label"));
  EXPECT_EQ(LabelLine(*label, "Watch Badge", "Headline"), "Watching Ada");
  EXPECT_EQ(LabelLine(*label, "Watch Badge", "Details"),
            RunWatch::Details(s_record.score, s_record.SimulatedSeconds()));
  EXPECT_EQ(LabelLine(*label, "Watch Hint", "Hint"), "Tap to leave");

  // The hint fades once it has been read; the badge stays to the end.
  const CanvasGroup* hint = label->FindChild("Watch Hint")->GetComponent<CanvasGroup>();
  bool quit = false;
  // The condition does the work: each call to Frame plays one more frame until the hint's time is
  // reached. The hint must still be fully opaque then.
  while (watch->Frame(quit) && watch->playedSeconds() < RunWatch::kHintSeconds) {}
  EXPECT_FLOAT_EQ(hint->alpha(), 1);
  // Two more seconds are allowed for the fade, after which nothing of the hint may be left.
  while (watch->Frame(quit) && watch->playedSeconds() < RunWatch::kHintSeconds + 2) {}
  EXPECT_FLOAT_EQ(hint->alpha(), 0);
  EXPECT_TRUE(label->FindChild("Watch Badge")->activeInHierarchy());
  // The bot's light climbs under the badge in this run: the badge gives way as the HUD does.
  const CanvasGroup* badge = label->FindChild("Watch Badge")->GetComponent<CanvasGroup>();
  // Starting from full opacity, this keeps the lowest value seen over the rest of the run. The
  // badge may come back later, so its final opacity would prove nothing.
  float least = 1;
  while (watch->Frame(quit)) least = std::min(least, badge->alpha());
  EXPECT_LT(least, 0.5f);
  watch.reset();
  EXPECT_EQ(&Engine::Current(), game.get());
  EXPECT_FALSE(SceneHasObjectNamed(*game, "Watch Label"));
  EXPECT_TRUE(game->Step(0.02));
}

TEST(RunWatchLabelTest, NamesThePlayerOrARunFromAFileAndTellsTheScoreAndLength) {
  EXPECT_EQ(RunWatch::Headline(""), "Watching a run");
  EXPECT_EQ(RunWatch::Headline("Zoë"), "Watching Zoë");
  struct Case {
    std::int32_t score;
    double seconds;
    const char* details;
  };
  // Seconds are cut off, not rounded: 59.99 stays 0:59, and 134.5 is two minutes and 14.5 seconds,
  // hence 2:14. Only a score of exactly 1 takes the singular, and thousands get a comma.
  for (const Case& c : {Case{1, 59.99, "1 point \u00b7 0:59"}, Case{0, 0, "0 points \u00b7 0:00"},
                        Case{1277, 134.5, "1,277 points \u00b7 2:14"}, Case{52, 600, "52 points \u00b7 10:00"}})
    EXPECT_EQ(RunWatch::Details(c.score, c.seconds), c.details) << c.score;
}

/// Every file under `folder` with its bytes.
std::map<std::string, std::string> FilesIn(const std::filesystem::path& folder) {
  // The map sorts by path, so two snapshots compare equal whatever order the directory is walked
  // in. Empty folders leave no entry.
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    // Binary mode keeps the bytes as they are on disk, without newline translation.
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    // Keys are relative to `folder`, while the value holds the content, so a rewritten file is
    // noticed as well as a new or a missing one.
    files[entry.path().lexically_relative(folder).string()] = bytes.str();
  }
  return files;
}

TEST_F(RunWatchTest, AScreenOpenedOnlyToLookAtKeepsItsReadOnlyValuesThroughAWatchAndWritesNothing) {
  // As --show-panel opens the game: the player's store read into memory, a throw-away data folder.
  Preferences::Close();
  ASSERT_TRUE(Preferences::OpenReadOnly(data.path().string()));
  // Taken after the store is opened, so any later difference comes from the watch or from the
  // write made after it.
  const auto before = FilesIn(data.path());
  TempDir preview;
  AppServices::SetDataFolder(preview.path().string());
  std::string error;
  auto watch = RunWatch::Start(s_record, "Ada", Maker(), /*paced=*/false, error);
  ASSERT_TRUE(watch) << error;
  bool quit = false;
  while (watch->Frame(quit)) {}
  watch.reset();

  // A store opened read-only does not count as open, yet it still answers with the player's
  // values, as the next check shows.
  EXPECT_FALSE(Preferences::IsOpen());
  EXPECT_EQ(Preferences::GetInt(PreferenceKeys::HighScore, 0), 12345);
  Preferences::SetInt(PreferenceKeys::HighScore, 1);  // still only in memory
  EXPECT_EQ(AppServices::DataFolder(), preview.path().string());
  EXPECT_TRUE(std::filesystem::is_empty(preview.path()));
  // Compared after the write above, so this covers both the watch and a later change to a
  // preference.
  EXPECT_EQ(FilesIn(data.path()), before);
  // `preview` is destroyed when this body returns, before TearDown runs, so the data folder is
  // pointed back at one that still exists.
  AppServices::SetDataFolder(data.path().string());
}

/// A network that carries nothing and counts what it was asked to send.
class CountingNetwork : public NetworkBackend {
 public:
  // The counter belongs to the test, because the network object itself is handed over by the
  // factory. It has to outlive every network made with it.
  explicit CountingNetwork(std::atomic<int>& started) : _started(started) {}
  std::unique_ptr<WebTransfer> Start(WebRequest&) override {
    ++_started;
    // The request is counted first, and then no transfer is given back.
    return nullptr;
  }
  void Poll(std::span<const std::shared_ptr<WebRequest>>) override {}
  void Cancel(WebRequest&) override {}

 private:
  std::atomic<int>& _started;
};

TEST_F(RunWatchTest, AWatchedRunSendsNothingForThePlayerLoggedInOnTheGame) {
  // The player's login where the game keeps it: a run of theirs would upload at its death.
  Preferences::SetString(PreferenceKeys::UserID, "1234");
  Preferences::SetString(PreferenceKeys::UserName, "Zoe");
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // watch starts. 4e9 is written as 4e+09, which is a valid JSON number.
  std::ofstream(data.path() / "social-session.json")
      << R"({"userID":"1234","accessToken":"token","expiresAt":)" << 4e9 << "}";
  std::atomic<int> started{0};
  NetworkBackend::SetFactory([&] { return std::make_unique<CountingNetwork>(started); });
  std::string error;
  auto watch = RunWatch::Start(s_record, "Ada", Maker(), /*paced=*/false, error);
  ASSERT_TRUE(watch) << error;
  bool quit = false;
  // The run is played to its very end, since the upload would come at the death.
  while (watch->Frame(quit)) {}
  EXPECT_TRUE(watch->finished());
  watch.reset();
  // The factory above refers to `started`, a local of this test, so it must be replaced before the
  // test returns.
  NetworkBackend::SetFactory([] { return MakeCurlNetwork(); });
  EXPECT_EQ(started.load(), 0);
}

TEST_F(RunWatchTest, ATapOrEscLeavesTheWatchAtOnce) {
  struct Case {
    const char* what;
    SDL_Event event;
  };
  SDL_Event esc{};
  esc.type = SDL_KEYDOWN;
  esc.key.keysym.sym = SDLK_ESCAPE;
  SDL_Event tap{};
  tap.type = SDL_MOUSEBUTTONDOWN;
  tap.button.button = SDL_BUTTON_LEFT;
  tap.button.x = 100;
  tap.button.y = 200;
  for (Case c : {Case{"Esc", esc}, Case{"a tap", tap}}) {
    std::string error;
    auto watch = RunWatch::Start(s_record, "", Maker(), /*paced=*/false, error);
    ASSERT_TRUE(watch) << error;
    bool quit = false;
    // The run is well under way before the event arrives, so the false that follows comes from the
    // event and not from a watch that failed to play.
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(watch->Frame(quit)) << c.what;
    SDL_PushEvent(&c.event);
    // The event is queued above and taken up within the very next frame.
    EXPECT_FALSE(watch->Frame(quit)) << c.what;
    // Leaving a watch goes back to the game. It must not be taken for a request to close the
    // program.
    EXPECT_FALSE(quit) << c.what;
    EXPECT_FALSE(watch->finished()) << c.what;
    watch.reset();
    EXPECT_EQ(&Engine::Current(), game.get()) << c.what;
    EXPECT_EQ(Preferences::GetInt(PreferenceKeys::HighScore, 0), 12345) << c.what;
  }
}

TEST_F(RunWatchTest, ARecordOfAnotherVersionIsNotWatched) {
  RunRecord other = s_record;
  // Only the version differs, so nothing else in the record can be the cause of the refusal.
  other.gameVersion = "0.0.1";
  std::string error;
  EXPECT_FALSE(RunWatch::Start(other, "", Maker(), false, error));
  EXPECT_NE(error.find("another game version"), std::string::npos) << error;
  // The refusal comes without the player's store being left closed.
  EXPECT_TRUE(Preferences::IsOpen());
}

TEST_F(RunWatchTest, TheDesktopGamePlaysARecordFileWithTheLiveRunsScore) {
  game.reset();
  const std::string out = (data.path() / "watch.txt").string();
  // The frame count is only an upper bound, far beyond what a run of twenty seconds holds, so the
  // watch ends with the record. Single quotes protect the paths from the shell.
  const std::string command = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + FLAREWISP_GAME_BINARY +
                              " --watch '" + s_path + "' --frames 1000000 --no-vsync --width 135 --height 240 >'" +
                              out + "' 2>/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  // The whole of standard output is compared, so one extra line there would fail the test.
  // Standard error was thrown away.
  EXPECT_EQ(text.str(), "watched run reached " + std::to_string(s_record.score) + " points\n");
}

TEST_F(RunWatchTest, ADesktopWatchCutShortByItsFrameCountEndsCleanlyWithItsScreenshot) {
  game.reset();
  const std::string shot = (data.path() / "watch.png").string();
  // Thirty frames are fewer than the record holds, so here the frame count ends the watch, not the
  // run.
  const std::string command = std::string("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy ") + FLAREWISP_GAME_BINARY +
                              " --watch '" + s_path + "' --frames 30 --screenshot '" + shot +
                              "' --width 135 --height 240 >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(std::filesystem::exists(shot));
}

}  // namespace
