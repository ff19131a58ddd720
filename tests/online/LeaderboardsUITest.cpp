#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/NumberText.h"
#include "game/GameManager.h"
#include "game/RunRecord.h"
#include "online/BestRun.h"
#include "online/FacebookManager.h"
#include "online/LeaderboardsUI.h"
#include "online/PlayerScoreUI.h"
#include "platform/AppServices.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "platform/Preferences.h"
#include "platform/Settings.h"
#include "platform/SocialClient.h"
#include "platform/WebRequests.h"
#include "support/EncodedPicture.h"
#include "support/GameManagerTestAccess.h"
#include "support/GameTestScene.h"
#include "support/LocalService.h"
#include "support/LoopbackHttpServer.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/InterfaceManager.h"

namespace {

/// The leaderboard page against a fresh real service per test (so each board holds exactly what
/// the test put there), on a manual clock: real-time waits pass only as the test's frames pass.
class LeaderboardsUITest : public ::testing::Test {
 protected:
  static constexpr double FrameTime = 0.005;

  void SetUp() override {
    service = std::make_unique<LocalService>();
    if (!service->running()) GTEST_SKIP() << service->error();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dataDir = std::filesystem::temp_directory_path() /
              (std::string("flarewisp-board-") + info->name() + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dataDir);
    AppServices::SetDataFolder(dataDir.string());
    Settings::ResetToDefaults();
    Settings::Set(Settings::GraphEndpoint, service->base() + "/graph");
    Settings::Set(Settings::LeaderboardBase, Api());
    SocialClient::SetLoginChooser([this](auto answer) { answer(chosen); });
    SetCurrentCulture(InvariantCulture());
    game = std::make_unique<GameTestScene>();
    SocialClient::LogOut();
    game->Frame(FrameTime);  // the game manager's first frame loads the stored values
  }
  void TearDown() override {
    game.reset();
    SocialClient::SetLoginChooser(nullptr);
    AppServices::SetLogSink(nullptr);
    Settings::ResetToDefaults();
    std::error_code ec;
    std::filesystem::remove_all(dataDir, ec);
  }

  std::string Api() const { return service->base() + "/flare_wisp/api"; }

  void Frame(double dt = FrameTime) {
    game->Frame(dt);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  template <typename Pred>
  bool RunUntil(Pred done) {
    for (int i = 0; i < 4000 && !done(); ++i) Frame();
    return done();
  }
  /// Frames until `seconds` of (manual) real time have passed.
  void RunFor(double seconds) {
    const double end = Time::realtimeSinceStartup() + seconds;
    while (Time::realtimeSinceStartup() < end) Frame(0.05);
  }

  /// Logs the local player in through the sandbox dialog.
  void LogIn(const std::string& name) {
    chosen = name;
    FacebookManager::Login();
    ASSERT_TRUE(RunUntil([] { return FacebookManager::IsConnected(); }));
  }

  nlohmann::json Post(const std::string& url, const FormFields& fields) {
    auto r = WebRequest::Post(url, fields);
    r->Send();
    EXPECT_TRUE(RunUntil([&] { return r->isDone(); }));
    return nlohmann::json::parse(r->text(), nullptr, false);
  }
  /// A record on the service for a sandbox user `name`; returns its user id.
  std::string Seed(const std::string& name, int bestScore, int gamesPlayed) {
    nlohmann::json login = Post(service->base() + "/graph/sandbox/login", {{"name", name}});
    const std::string id = login.value("userID", "");
    const std::string token = login.value("accessToken", "");
    Insert(id, name, bestScore, gamesPlayed, token);
    return id;
  }
  void Insert(const std::string& id, const std::string& name, int bestScore, int gamesPlayed,
              const std::string& token) {
    nlohmann::json reply = Post(Api() + "/insert.php", {{"userID", id},
                                                        {"userName", name},
                                                        {"bestScore", std::to_string(bestScore)},
                                                        {"gamesPlayed", std::to_string(gamesPlayed)},
                                                        {"accessToken", token}});
    ASSERT_TRUE(reply.is_object() && reply["data"].is_object()) << reply.dump();
  }
  /// Requests the service has answered on `endpoint`, over all statuses.
  int Answered(const std::string& endpoint) {
    auto r = WebRequest::Get(service->base() + "/metrics");
    r->Send();
    EXPECT_TRUE(RunUntil([&] { return r->isDone(); }));
    const std::regex line("flarewisp_http_requests_total\\{endpoint=\"" + endpoint + "\",status=\"\\d+\"\\} (\\d+)");
    int n = 0;
    const std::string text = r->text();
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it)
      n += std::stoi((*it)[1]);
    return n;
  }

  Text& Label(const std::string& name, GameObject& parent) {
    return Ui::CreateElement(name, &parent).AddComponent<Text>();
  }
  PlayerScoreUI& MakeRow(const std::string& name, GameObject& parent, bool playMark = false) {
    GameObject& o = Ui::CreateElement(name, &parent);
    auto& row = o.AddComponent<PlayerScoreUI>();
    row._Place = &Label("Place", o);
    row._Picture = &Ui::CreateElement("Picture", &o).AddComponent<RawImage>();
    row._Name = &Label("Name", o);
    row._Score = &Label("Score", o);
    if (playMark) row._PlayMark = &Ui::CreateElement("Play Mark", &o).AddComponent<Button>();
    row._Place->SetText("authored place");
    row._Score->SetText("authored score");
    return row;
  }
  /// The page as the authored scene makes it: a hidden panel with the login button, the loading
  /// indicator, the local row and the list content holding an inactive row template.
  void BuildPage(bool playMarks = false) {
    Scene& scene = game->engine->scene();
    scene.BeginLoading();
    GameObject& canvas = Ui::CreateCanvas("Test Interface");
    GameObject& panel = Ui::CreateElement("Leaderboards", &canvas);
    panel.AddComponent<CanvasGroup>().SetAlpha(0);
    helper = &panel.AddComponent<CanvasGroupHelper>();
    helper->fadeDuration = 0.1f;
    loginButton = &Ui::CreateElement("Login Button", &panel).AddComponent<Button>();
    loading = &Ui::CreateElement("Loading", &panel);
    loading->SetActive(false);
    localRow = &MakeRow("Local Player", panel);
    GameObject& content = Ui::CreateElement("Content", &panel);
    PlayerScoreUI& rowTemplate = MakeRow("Row Template", content, playMarks);
    rowTemplate.gameObject().SetActive(false);
    highScoreText = &Label("Best", canvas);
    game->ui->_HighScoreText.push_back(highScoreText);

    page = &panel.AddComponent<LeaderboardsUI>();
    page->_FacebookLoginButton = loginButton;
    page->_LoadingIndicator = loading;
    page->_LocalPlayerScoreUI = localRow;
    page->_PlayerScoreUITemplate = &rowTemplate;
    page->_ViewportContent = content.GetComponent<RectTransform>();
    offline = &Ui::CreateElement("Offline Notice", &panel);
    offline->SetActive(false);
    page->_OfflineNotice = offline;
    runNotice = &Ui::CreateElement("Run Notice", &panel);
    runNoticeText = &Label("Text", *runNotice);
    runNotice->SetActive(false);
    page->_RunNotice = runNotice;
    page->_RunNoticeText = runNoticeText;
    scene.FinishLoading();
    Frame();  // the page's first frame
  }
  GameObject& Content() const { return page->_ViewportContent->gameObject(); }
  bool Loaded() const { return Content().activeSelf() && !loading->activeSelf(); }
  void FadeOutCompletely() {
    helper->FadeOut();
    ASSERT_TRUE(RunUntil([&] { return helper->FadeState() == FadeState::FadedOut; }));
  }
  int ShownRows() const {
    int n = 0;
    for (int k = 0; k < LeaderboardsUI::PlayerScoresToDisplay; ++k) n += page->Row(k)->gameObject().activeSelf();
    return n;
  }

  std::unique_ptr<LocalService> service;
  std::filesystem::path dataDir;
  std::optional<std::string> chosen = std::string("Ada");
  std::unique_ptr<GameTestScene> game;
  LeaderboardsUI* page = nullptr;
  CanvasGroupHelper* helper = nullptr;
  Button* loginButton = nullptr;
  GameObject* loading = nullptr;
  GameObject* offline = nullptr;
  GameObject* runNotice = nullptr;
  Text* runNoticeText = nullptr;
  PlayerScoreUI* localRow = nullptr;
  Text* highScoreText = nullptr;
};

TEST_F(LeaderboardsUITest, CreationMakesTenRowsNinetyUnitsApartWithTheirPlaces) {
  BuildPage();
  for (int k = 0; k < LeaderboardsUI::PlayerScoresToDisplay; ++k) {
    PlayerScoreUI* row = page->Row(k);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->gameObject().parent(), &Content());
    EXPECT_EQ(row->gameObject().GetComponent<RectTransform>()->anchoredPosition, Vector2(0, -90.0f * k));
    EXPECT_EQ(row->_Place->text(), std::to_string(k + 1));
    // Each row has its own labels, not the template's.
    EXPECT_EQ(row->_Place->gameObject().parent(), &row->gameObject());
  }
}

TEST_F(LeaderboardsUITest, NotConnectedShowsTheLoginButtonAndAsksNothing) {
  BuildPage();
  page->FadeIn();
  EXPECT_TRUE(loginButton->gameObject().activeSelf());
  EXPECT_FALSE(Content().activeSelf());
  EXPECT_FALSE(loading->activeSelf());
  EXPECT_EQ(localRow->_Name->text(), "You");
  RunFor(1);
  EXPECT_EQ(Answered("getUserInfo") + Answered("leaderboards"), 0);
}

TEST_F(LeaderboardsUITest, LoginFromThePageShowsTheLoadingIndicatorThenTheBoard) {
  BuildPage();
  Seed("Grace", 900, 3);
  page->FadeIn();
  loginButton->onClick.Raise();
  EXPECT_FALSE(loginButton->gameObject().activeSelf());
  EXPECT_TRUE(loading->activeSelf());
  ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
  EXPECT_FALSE(loginButton->gameObject().activeSelf());
  EXPECT_EQ(localRow->_Name->text(), "Ada");
  EXPECT_EQ(localRow->UserID(), FacebookManager::UserID());
  // The local row keeps its authored place and score.
  EXPECT_EQ(localRow->_Place->text(), "authored place");
  EXPECT_EQ(localRow->_Score->text(), "authored score");
  // The new player was uploaded (best score 0) and is on the board after Grace.
  ASSERT_EQ(ShownRows(), 2);
  EXPECT_EQ(page->Row(0)->_Name->text(), "Grace");
  EXPECT_EQ(page->Row(1)->_Name->text(), "Ada");
  EXPECT_EQ(page->Row(1)->_Score->text(), "0");
}

/// A board whose leader, "Runner", has a kept run (on a service that verifies scores, which keeps
/// the run of each best); `bytes` is that run's record.
class LeaderboardsRunTest : public LeaderboardsUITest {
 protected:
  void SetUp() override {
    LeaderboardsUITest::SetUp();
    if (IsSkipped()) return;
    service = std::make_unique<LocalService>(/*verifiedScores=*/true);
    ASSERT_TRUE(service->running()) << service->error();
    Settings::Set(Settings::GraphEndpoint, service->base() + "/graph");
    Settings::Set(Settings::LeaderboardBase, Api());
    std::filesystem::create_directories(dataDir);
    const std::string path = (dataDir / "run.fwrr").string();
    const std::string command =
        std::string(FLAREWISP_SIM_BINARY) + " --bot --seed 2 --seconds 20 --record-run '" + path + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    RunRecord record;
    std::string error;
    ASSERT_TRUE(ReadRunRecordFile(path, record, error)) << error;
    bytes = EncodeRunRecord(record);
    nlohmann::json login = Post(service->base() + "/graph/sandbox/login", {{"name", "Runner"}});
    runnerID = login.value("userID", "");
    nlohmann::json stored = Post(Api() + "/insert.php", {{"userID", runnerID},
                                                         {"userName", "Runner"},
                                                         {"bestScore", std::to_string(record.score)},
                                                         {"gamesPlayed", "1"},
                                                         {"accessToken", login.value("accessToken", "")},
                                                         {"run", BestRun::Base64Url(bytes)}});
    ASSERT_EQ(stored["data"].value("bestScore", -1), record.score) << stored.dump();
  }
  void TearDown() override {
    AppServices::SetWatchRunHandler(nullptr);
    LeaderboardsUITest::TearDown();
  }
  std::string bytes;
  std::string runnerID;
};

TEST_F(LeaderboardsRunTest, ARowWithAKeptRunShowsItsPlayMarkAndATapHandsTheRunToThePlayer) {
  std::string watched, whose;
  AppServices::SetWatchRunHandler([&](const std::string& run, const std::string& player) {
    watched = run;
    whose = player;
    return true;
  });
  BuildPage(/*playMarks=*/true);
  LogIn("Ada");
  page->FadeIn();
  ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
  ASSERT_GE(ShownRows(), 1);
  PlayerScoreUI* runner = page->Row(0);
  EXPECT_EQ(runner->_Name->text(), "Runner");
  EXPECT_TRUE(runner->HasRun());
  EXPECT_TRUE(runner->_PlayMark->gameObject().activeSelf());
  for (int k = 1; k < ShownRows(); ++k) EXPECT_FALSE(page->Row(k)->_PlayMark->gameObject().activeSelf()) << k;

  runner->_PlayMark->onClick.Raise();
  ASSERT_TRUE(RunUntil([&] { return !watched.empty(); }));
  EXPECT_EQ(watched, bytes);
  EXPECT_EQ(whose, "Runner");

  // A program that cannot show runs shows no mark.
  AppServices::SetWatchRunHandler(nullptr);
  page->FadeIn();
  ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
  EXPECT_FALSE(page->Row(0)->_PlayMark->gameObject().activeSelf());
}

class LeaderboardsRunFailureTest;
struct RunFailure {
  const char* name;
  /// Makes the next run.php request fail the way the case says.
  void (LeaderboardsRunFailureTest::*breakIt)();
  const char* notice;
};

class LeaderboardsRunFailureTest : public LeaderboardsRunTest, public ::testing::WithParamInterface<RunFailure> {
 public:
  /// Nothing listens on port 1.
  void GoOffline() { Settings::Set(Settings::LeaderboardBase, "http://127.0.0.1:1/flare_wisp/api"); }
  /// The service answers 404 below an unknown path, as it does for a run it does not keep.
  void LoseTheRun() { Settings::Set(Settings::LeaderboardBase, service->base() + "/nowhere/flare_wisp/api"); }
  /// Spends this address's allowance of run.php, as a client tapping too fast would.
  void SpendRunAllowance() {
    for (int i = 0; i < 200; ++i) {
      nlohmann::json reply = Post(Api() + "/run.php", {{"userID", runnerID}});
      if (reply.value("error", "").rfind("too many runs", 0) == 0) return;
    }
    ADD_FAILURE() << "the service never refused";
  }
};

TEST_P(LeaderboardsRunFailureTest, ARunThatCannotBeFetchedSaysWhyWhereTheLoadingIndicatorWasForAFewSeconds) {
  bool handed = false;
  AppServices::SetWatchRunHandler([&](const std::string&, const std::string&) { return handed = true; });
  BuildPage(/*playMarks=*/true);
  LogIn("Ada");
  page->FadeIn();
  ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
  ASSERT_TRUE(page->Row(0)->HasRun());
  (this->*GetParam().breakIt)();

  page->Row(0)->_PlayMark->onClick.Raise();
  ASSERT_TRUE(RunUntil([&] { return page->RunNoticeShown() != nullptr; }));
  EXPECT_STREQ(page->RunNoticeShown(), GetParam().notice);
  EXPECT_TRUE(runNotice->activeSelf());
  EXPECT_EQ(runNoticeText->text(), GetParam().notice);
  EXPECT_FALSE(loading->activeSelf()) << "the notice takes the loading indicator's place";
  EXPECT_TRUE(Content().activeSelf()) << "the board stays as it was";
  EXPECT_FALSE(handed);
  RunFor(LeaderboardsUI::RunNoticeSeconds + 0.5);
  EXPECT_FALSE(runNotice->activeSelf());
  EXPECT_EQ(page->RunNoticeShown(), nullptr);
  EXPECT_FALSE(handed);
}

void PrintTo(const RunFailure& f, std::ostream* out) { *out << f.name; }

INSTANTIATE_TEST_SUITE_P(
    Failures, LeaderboardsRunFailureTest,
    ::testing::Values(RunFailure{"Offline", &LeaderboardsRunFailureTest::GoOffline, LeaderboardsUI::RunOfflineText},
                      RunFailure{"TooManyRequests", &LeaderboardsRunFailureTest::SpendRunAllowance,
                                 LeaderboardsUI::RunBusyText},
                      RunFailure{"NotFound", &LeaderboardsRunFailureTest::LoseTheRun, LeaderboardsUI::RunGoneText}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LeaderboardsUITest, CancelledLoginBringsTheLoginButtonBack) {
  BuildPage();
  page->FadeIn();
  chosen.reset();
  loginButton->onClick.Raise();
  ASSERT_TRUE(RunUntil([&] { return loginButton->gameObject().activeSelf(); }));
  EXPECT_FALSE(loading->activeSelf());
  EXPECT_FALSE(FacebookManager::IsConnected());
}

struct BoardCase {
  int others;  ///< players besides the local one
  int rows;
  float height;
};
class LeaderboardsBoardTest : public LeaderboardsUITest, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(LeaderboardsBoardTest, OneRowPerRecordUpToTenAndNinetyUnitsOfContentPerRecord) {
  const BoardCase c = GetParam();
  LogIn("Ada");
  Insert(FacebookManager::UserID(), "Ada", 1, 1, FacebookManager::AccessToken());
  for (int i = 0; i < c.others; ++i) Seed("Player" + std::to_string(i), 1000 + 1000 * i, i);
  BuildPage();
  page->FadeIn();
  EXPECT_TRUE(loading->activeSelf());
  EXPECT_FALSE(Content().activeSelf());
  ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
  for (int k = 0; k < LeaderboardsUI::PlayerScoresToDisplay; ++k)
    EXPECT_EQ(page->Row(k)->gameObject().activeSelf(), k < c.rows) << "row " << k + 1;
  EXPECT_EQ(ShownRows(), c.rows);
  EXPECT_EQ(page->_ViewportContent->sizeDelta, Vector2(0, c.height));
  // Best first, in "n0".
  if (c.others > 0) {
    EXPECT_EQ(page->Row(0)->_Name->text(), "Player" + std::to_string(c.others - 1));
    EXPECT_EQ(page->Row(0)->_Score->text(), FormatN0(1000 + 1000 * (c.others - 1)));
  }
}
INSTANTIATE_TEST_SUITE_P(Records, LeaderboardsBoardTest,
                         ::testing::Values(BoardCase{0, 1, 90}, BoardCase{2, 3, 270}, BoardCase{9, 10, 900}));

TEST_F(LeaderboardsUITest, AnUnknownPlayerIsUploadedThenTheTopListIsAskedOnceAfterTwoSeconds) {
  LogIn("Newcomer");
  GameManager::SetHighScore(250);
  GameManager::SetGamesPlayed(4);
  BuildPage();
  const double opened = Time::realtimeSinceStartup();
  page->FadeIn();
  ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
  EXPECT_GE(Time::realtimeSinceStartup() - opened, LeaderboardsUI::InsertGrace);
  ASSERT_EQ(ShownRows(), 1);
  EXPECT_EQ(page->Row(0)->_Name->text(), "Newcomer");
  EXPECT_EQ(page->Row(0)->_Score->text(), "250");
  // The service counts a request just after answering it.
  ASSERT_TRUE(RunUntil([&] { return Answered("leaderboards") >= 1; }));
  EXPECT_EQ(Answered("getUserInfo"), 1);
  EXPECT_EQ(Answered("leaderboards"), 1);
  EXPECT_EQ(Answered("insert"), 1);
}

struct MergeCase {
  float localHighScore;
  int localGames;
  float expectedHighScore;
  int expectedGames;
};
class LeaderboardsMergeTest : public LeaderboardsUITest, public ::testing::WithParamInterface<MergeCase> {};

TEST_P(LeaderboardsMergeTest, TheServiceValuesWinLocallyOnlyWhenLarger) {
  const MergeCase c = GetParam();
  LogIn("Ada");
  Insert(FacebookManager::UserID(), "Ada", 500, 9, FacebookManager::AccessToken());
  GameManagerTestAccess::SetScore(c.localHighScore);
  GameManager::SetGamesPlayed(c.localGames);
  Preferences::SetInt("HighScore", static_cast<int>(c.localHighScore));
  BuildPage();
  page->FadeIn();
  ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
  EXPECT_FLOAT_EQ(GameManager::HighScore(), c.expectedHighScore);
  EXPECT_EQ(Preferences::GetInt("HighScore", -1), static_cast<int>(c.expectedHighScore));
  EXPECT_EQ(GameManager::GamesPlayed(), c.expectedGames);
  EXPECT_EQ(Preferences::GetInt("GamesPlayed", -1), c.expectedGames);
  // Shown where the high score is shown.
  if (c.expectedHighScore == 500) {
    EXPECT_EQ(highScoreText->text(), "500");
  }
  // A known player is not uploaded again.
  EXPECT_EQ(Answered("insert"), 1);
}
INSTANTIATE_TEST_SUITE_P(Values, LeaderboardsMergeTest,
                         ::testing::Values(MergeCase{320.7f, 4, 500, 9}, MergeCase{600, 12, 600, 12}));

struct FailureCase {
  const char* name;
  bool network;  ///< else an HTTP error
};
class LeaderboardsRetryTest : public LeaderboardsUITest, public ::testing::WithParamInterface<FailureCase> {
 protected:
  void Break() {
    // Nothing listens on port 1; the service answers 404 below an unknown path.
    Settings::Set(Settings::LeaderboardBase, GetParam().network ? "http://127.0.0.1:1/flare_wisp/api"
                                                                : service->base() + "/nowhere/flare_wisp/api");
  }
  void Mend() { Settings::Set(Settings::LeaderboardBase, Api()); }
};

TEST_P(LeaderboardsRetryTest, AFailedRequestIsTriedAgainAfterFiveSecondsOfRealTime) {
  LogIn("Ada");
  Seed("Grace", 900, 3);
  BuildPage();
  Break();
  const double opened = Time::realtimeSinceStartup();
  page->FadeIn();
  Mend();  // the first attempt went to the broken address all the same
  ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
  EXPECT_GE(Time::realtimeSinceStartup() - opened, LeaderboardsUI::RetryDelay);
  EXPECT_EQ(page->Row(0)->_Name->text(), "Grace");
}

TEST_P(LeaderboardsRetryTest, RetriesGoOnWhileOpenAndStopOnceThePageHasFadedOut) {
  LogIn("Ada");
  BuildPage();
  Break();
  page->FadeIn();
  RunFor(3 * LeaderboardsUI::RetryDelay + 1);  // several failed attempts
  EXPECT_TRUE(loading->activeSelf());
  EXPECT_FALSE(Content().activeSelf());
  FadeOutCompletely();
  Mend();
  RunFor(2 * LeaderboardsUI::RetryDelay);
  EXPECT_FALSE(Content().activeSelf());
  EXPECT_EQ(Answered("getUserInfo") + Answered("leaderboards"), 0);
  // The next opening reloads.
  page->FadeIn();
  ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
}
TEST_P(LeaderboardsRetryTest, OnlyAnUnreachableServiceIsShownAsOfflineUntilAReloadSucceeds) {
  LogIn("Ada");
  BuildPage();
  Break();
  page->FadeIn();
  RunFor(1);
  EXPECT_EQ(offline->activeSelf(), GetParam().network) << "a service that answers is not offline";
  EXPECT_TRUE(loading->activeSelf()) << "and the page keeps trying";
  Mend();
  ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
  EXPECT_FALSE(offline->activeSelf());
}

INSTANTIATE_TEST_SUITE_P(Failures, LeaderboardsRetryTest,
                         ::testing::Values(FailureCase{"NetworkError", true}, FailureCase{"HttpError", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LeaderboardsUITest, AnEndedSessionAsksForANewLoginInsteadOfRetrying) {
  // The stored identity still counts as connected, but the session that proved it is gone: the
  // service would refuse every self check, so the page offers the login again.
  LogIn("Ada");
  BuildPage();
  SocialClient::LogOut();
  page->FadeIn();
  RunFor(LeaderboardsUI::RetryDelay + 1);
  EXPECT_FALSE(Loaded());
  EXPECT_TRUE(loginButton->gameObject().activeSelf());
  EXPECT_FALSE(loading->activeSelf());
  EXPECT_EQ(Answered("getUserInfo"), 0) << "nothing is sent that cannot succeed";
  LogIn("Ada");
  page->FadeIn();
  ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
}

TEST_F(LeaderboardsUITest, PicturesAreFetchedOncePerUserIdAndShown) {
  LogIn("Ada");
  Insert(FacebookManager::UserID(), "Ada", 10, 1, FacebookManager::AccessToken());
  Seed("Grace", 900, 3);
  BuildPage();
  page->FadeIn();
  ASSERT_TRUE(RunUntil([&] {
    return Loaded() && page->Row(0)->ProfilePicture() && page->Row(1)->ProfilePicture() && localRow->ProfilePicture();
  }));
  const SpriteRef picture = page->Row(0)->ProfilePicture();
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->pixelWidth, 200);
  EXPECT_NE(page->Row(0)->ImageLink().find("/graph/" + page->Row(0)->UserID() + "/picture?type=square"),
            std::string::npos);
  ASSERT_TRUE(RunUntil([&] { return Answered("graph_picture") >= 3; }));
  const int fetched = Answered("graph_picture");
  EXPECT_EQ(fetched, 3);  // two rows and the local row

  // A reload with the same players fetches nothing again.
  FadeOutCompletely();
  page->FadeIn();
  ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
  RunFor(0.5);
  EXPECT_EQ(page->Row(0)->ProfilePicture(), picture);
  EXPECT_EQ(Answered("graph_picture"), fetched);
}

TEST_F(LeaderboardsUITest, AFailedPictureLogsItsErrorAndKeepsThePreviousPicture) {
  LogIn("Ada");
  std::vector<std::string> log;
  AppServices::SetLogSink([&](std::string_view line) { log.emplace_back(line); });
  Settings::Set(Settings::GraphEndpoint, service->base() + "/nowhere");
  BuildPage();
  page->FadeIn();
  ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
  auto logged = [&] { return std::find(log.begin(), log.end(), "HTTP/404") != log.end(); };
  ASSERT_TRUE(RunUntil(logged));
  EXPECT_FALSE(page->Row(0)->ProfilePicture());
}

TEST_F(LeaderboardsUITest, AReloadWhileAPictureIsDownloadingFetchesItWhenTheRowIsShownAgain) {
  LogIn("Ada");
  BuildPage();
  page->FadeIn();
  ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
  Frame(0.03);     // a physics step: the row starts its download
  page->FadeIn();  // hides the list, which ends the download unfinished
  ASSERT_TRUE(RunUntil([&] { return Loaded() && page->Row(0)->ProfilePicture(); }));
}

/// A stand-in for the service that answers every post to a path ending in a key of `bodies`
/// with that body (status 200), and anything else with 404.
class StandInService {
 public:
  explicit StandInService(std::map<std::string, std::string> bodies) : _bodies(std::move(bodies)) {
    http.server.Post(".*", [this](const httplib::Request& req, httplib::Response& res) {
      ++answered;
      for (const auto& [suffix, body] : _bodies)
        if (req.path.size() >= suffix.size() && req.path.ends_with(suffix)) {
          res.set_content(body, "application/json");
          return;
        }
      res.status = 404;
    });
    http.Start();
  }
  std::string Api() const { return http.Url("/flare_wisp/api"); }

  std::atomic<int> answered{0};

 private:
  std::map<std::string, std::string> _bodies;
  LoopbackHttpServer http;  // last: stopped first, before the routes' state goes
};

TEST_F(LeaderboardsUITest, RepliesBeyondTheRowsOrWithoutRecordsSizeTheListByTheirRecords) {
  // The real service answers at most "count" records and always knows a logged-in player after
  // the self check; a lenient one may send more, or none.
  LogIn("Ada");
  BuildPage();
  struct Case {
    int records;
    int rows;
    float height;
  };
  for (const Case c : {Case{12, 10, 1080}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.records);
    nlohmann::json top = {{"data", nlohmann::json::array()}, {"message", ""}, {"error", ""}};
    for (int i = 0; i < c.records; ++i)
      top["data"].push_back({{"userID", "id" + std::to_string(i)},
                             {"userName", "P" + std::to_string(i)},
                             {"bestScore", 120000 - i * 1000},
                             {"gamesPlayed", 1}});
    StandInService lenient(std::map<std::string, std::string>{
        {"/getUserInfo.php", R"({"data":{"userID":"x","userName":"Ada","bestScore":1,"gamesPlayed":1}})"},
        {"/leaderboards.php", top.dump()}});
    Settings::Set(Settings::LeaderboardBase, lenient.Api());
    page->FadeIn();
    ASSERT_TRUE(RunUntil([&] { return Loaded(); }));
    EXPECT_EQ(ShownRows(), c.rows);
    EXPECT_EQ(page->_ViewportContent->sizeDelta, Vector2(0, c.height));
    if (c.records >= 10) {
      EXPECT_EQ(page->Row(9)->_Name->text(), "P9");
      EXPECT_EQ(page->Row(9)->_Place->text(), "10");
      EXPECT_EQ(page->Row(0)->_Score->text(), "120,000");
    }
  }
}

TEST_F(LeaderboardsUITest, AnUnreadableReplyIsTriedAgainAfterFiveSecondsLikeANetworkError) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> bodies;
  };
  const std::string known = R"({"data":{"userID":"x","userName":"Ada","bestScore":1,"gamesPlayed":1}})";
  const Case cases[] = {
      {"self check", {{".php", "<html>busy</html>"}}},
      {"top list", {{"/getUserInfo.php", known}, {"/leaderboards.php", R"({"data":[{"userID":)"}}},
  };
  LogIn("Ada");
  BuildPage();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StandInService fake(c.bodies);
    Settings::Set(Settings::LeaderboardBase, fake.Api());
    const double opened = Time::realtimeSinceStartup();
    page->FadeIn();
    ASSERT_TRUE(RunUntil([&] { return fake.answered >= 1 + (c.bodies.size() > 1); }));
    Settings::Set(Settings::LeaderboardBase, Api());
    ASSERT_TRUE(RunUntil([&] { return Loaded(); })) << "the reload is not left hanging";
    EXPECT_GE(Time::realtimeSinceStartup() - opened, LeaderboardsUI::RetryDelay);
    EXPECT_EQ(page->Row(0)->_Name->text(), "Ada");
    FadeOutCompletely();
  }
}

/// A picture service that is sick in every way a picture can be: too large a reply, a picture
/// too large to show, and a good one, by user id.
class PictureService {
 public:
  PictureService() {
    http.server.Get(R"(/graph/([^/]+)/picture)", [this](const httplib::Request& req, httplib::Response& res) {
      ++answered;
      const std::string id = req.matches[1];
      if (id == "huge")
        res.set_content(Png(2000, 2000), "image/png");
      else if (id == "heavy")
        res.set_content(std::string(600 * 1024, 'x'), "image/png");
      else
        res.set_content(Png(64, 64), "image/png");
    });
    http.Start();
  }
  static std::string Png(int w, int h) { return EncodePicture(w, h, BlankPixels(w, h)); }
  std::string Endpoint() const { return http.Url("/graph"); }
  std::atomic<int> answered{0};
  LoopbackHttpServer http;
};

TEST_F(LeaderboardsUITest, PicturesTooLargeToFetchOrToShowAreRefused) {
  LogIn("Ada");
  PictureService pictures;
  nlohmann::json top = {{"data", nlohmann::json::array()}};
  for (const char* id : {"huge", "heavy", "fine"})
    top["data"].push_back({{"userID", id}, {"userName", id}, {"bestScore", 5}, {"gamesPlayed", 1}});
  StandInService board(std::map<std::string, std::string>{
      {"/getUserInfo.php", R"({"data":{"userID":"x","userName":"Ada","bestScore":1,"gamesPlayed":1}})"},
      {"/leaderboards.php", top.dump()}});
  Settings::Set(Settings::LeaderboardBase, board.Api());
  Settings::Set(Settings::GraphEndpoint, pictures.Endpoint());
  std::vector<std::string> log;
  AppServices::SetLogSink([&](std::string_view line) { log.emplace_back(line); });
  BuildPage();
  page->FadeIn();
  ASSERT_TRUE(RunUntil([&] { return Loaded() && page->Row(2)->ProfilePicture() && pictures.answered >= 3; }));
  RunFor(1);  // time for the huge one to have been shown, had it been accepted
  EXPECT_FALSE(page->Row(0)->ProfilePicture()) << "2000x2000 is refused before decoding";
  EXPECT_FALSE(page->Row(1)->ProfilePicture()) << "600 KiB is over the picture cap";
  EXPECT_EQ(page->Row(2)->ProfilePicture()->pixelWidth, 64);
  ASSERT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& l) { return l.find("too large") != std::string::npos; }),
            1);
  for (const std::string& line : log)
    EXPECT_EQ(line.find("/graph/"), std::string::npos) << "no address is logged: " << line;
}

}  // namespace
