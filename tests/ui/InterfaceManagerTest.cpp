/*
 * Drives the whole authored interface through taps, fed touches and the manager's static calls,
 * then reads the outcome from the objects on the canvas. Settings, menu pages, number displays,
 * the spawn menu, the ad window and the high-score prompt are covered in turn, with parameter
 * tables where the same steps run over several values. Fades and countdowns move only when a test
 * runs frames, so a state read straight after a tap is the start of a transition, and one read
 * some 30 frames later is its end. Observers and culture are shared by the process and are put
 * back after use.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "core/MathUtil.h"
#include "core/NumberText.h"
#include "game/GameManager.h"
#include "level/ObstacleManager.h"
#include "online/LeaderboardsUI.h"
#include "online/VideoAds.h"
#include "platform/AppServices.h"
#include "platform/Audio.h"
#include "platform/Content.h"
#include "platform/GlobalRandom.h"
#include "platform/Input.h"
#include "platform/Preferences.h"
#include "player/Player.h"
#include "powerups/BasePowerUp.h"
#include "powerups/PowerUpUI.h"
#include "ui/AuthoredInterface.h"
#include "ui/CanvasGroupHelper.h"
#include "ui/InterfaceManager.h"
#include "ui/TimedProgress.h"

namespace {

/// Counts clicks and settings writes for as long as it lives.
struct Observed {
  // Both callbacks hold this object's address, so it must stay where it was built until the
  // destructor removes them. Place it after any setup whose clicks or writes are not to count.
  Observed() {
    Audio::SetPlayObserver([this](const AudioClip& clip, float) { clicks += clip.name == "click"; });
    Preferences::SetWriteObserver([this](const std::string& key, const std::string& value) {
      // Other keys are passed over, so unrelated writes cannot upset an exact comparison. An entry
      // reads like "MusicOn=1".
      if (key == "MusicOn" || key == "SoundsOn" || key == "LowEffects") writes.push_back(key + "=" + value);
    });
  }
  // Empties both observer slots whoever filled them, so two of these must follow one another and
  // not overlap; the tests use inner scopes for that.
  ~Observed() {
    Audio::SetPlayObserver({});
    Preferences::SetWriteObserver({});
  }
  int clicks = 0;
  std::vector<std::string> writes;
};

class InterfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Preferences::Close();
    SetCurrentCulture(InvariantCulture());
  }
  void TearDown() override {
    ui.reset();
    Preferences::Close();
    // The number tests switch the culture for the whole process, so it is restored here for
    // whatever test runs next.
    SetCurrentCulture(InvariantCulture());
  }
  // Anything stored in Preferences before this call is what the launch finds. The one frame lets
  // the start-up work finish before a test looks.
  AuthoredInterface& Start() {
    ui = std::make_unique<AuthoredInterface>();
    ui->Frames(1);
    return *ui;
  }
  std::unique_ptr<AuthoredInterface> ui;
};

// --- settings -----------------------------------------------------------------------------------

struct StoredSettings {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
  const char* name;
  int music, sounds, low;  ///< -1: nothing stored
  // The states expected after launch, which for a missing entry are the defaults.
  bool musicOn, soundsOn, lowOn;
};

class InterfaceSettings : public InterfaceTest, public ::testing::WithParamInterface<StoredSettings> {};

TEST_P(InterfaceSettings, StoredStatesApplySilentlyAtTheFirstFrame) {
  const StoredSettings& c = GetParam();
  // Stored ahead of the observer below, so these writes are not taken for writes of the launch.
  if (c.music >= 0) Preferences::SetInt("MusicOn", c.music);
  if (c.sounds >= 0) Preferences::SetInt("SoundsOn", c.sounds);
  if (c.low >= 0) Preferences::SetInt("LowEffects", c.low);
  // In place before the launch, since setting the switches to their stored states must neither
  // click nor write the values back.
  Observed seen;
  AuthoredInterface& game = Start();
  EXPECT_EQ(seen.clicks, 0);
  EXPECT_TRUE(seen.writes.empty());

  EXPECT_EQ(GameManager::EnableMusic(), c.musicOn);
  EXPECT_EQ(GameManager::EnableSounds(), c.soundsOn);
  EXPECT_EQ(GameManager::EnableLowEffect(), c.lowOn);
  const struct {
    const char* path;
    bool on;
  } switches[] = {{"Settings/Card/Music Row/Switch", c.musicOn},
                  {"Settings/Card/Sounds Row/Switch", c.soundsOn},
                  {"Settings/Card/Low Effects Row/Switch", c.lowOn}};
  for (const auto& s : switches) {
    EXPECT_EQ(game.Get<Toggle>(s.path).isOn(), s.on) << s.path;
    const SpriteRef& shown = game.Get<Image>(s.path).sprite;
    // Stops here if there is no sprite, because the next line reads its name.
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->name, s.on ? "switch_on" : "switch_off") << s.path;
  }
}

// With nothing stored, music and sounds are on and low effects are off. The row of 2s tells "equal
// to 1" from "not zero": only 1 counts as on.
INSTANTIATE_TEST_SUITE_P(Stored, InterfaceSettings,
                         ::testing::Values(StoredSettings{"FirstLaunch", -1, -1, -1, true, true, false},
                                           StoredSettings{"AllOff", 0, 0, 0, false, false, false},
                                           StoredSettings{"LowEffectsOn", 1, 1, 1, true, true, true},
                                           StoredSettings{"TwoReadsOff", 2, 2, 2, false, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(InterfaceTest, SwitchingStoresTheStateAndAppliesIt) {
  // Starts from a stored 2, which reads as off, so the first tap has to turn music on and store a
  // plain 1.
  Preferences::SetInt("MusicOn", 2);
  AuthoredInterface& game = Start();
  InterfaceManager::ToSettingsPage();
  game.Frames(30);
  // Created once the page is open, so the count covers the three taps alone.
  Observed seen;

  game.Tap("Settings/Card/Music Row/Switch");
  EXPECT_EQ(Preferences::GetInt("MusicOn", -1), 1);
  EXPECT_TRUE(GameManager::EnableMusic());
  game.Tap("Settings/Card/Low Effects Row/Switch");
  EXPECT_EQ(Preferences::GetInt("LowEffects", -1), 1);
  EXPECT_TRUE(GameManager::EnableLowEffect());
  game.Tap("Settings/Card/Sounds Row/Switch");
  EXPECT_EQ(Preferences::GetInt("SoundsOn", -1), 0);
  EXPECT_FALSE(GameManager::EnableSounds());

  // Comparing the whole list also checks the order and that each tap writes one entry, with no
  // rewriting of the other settings.
  const std::vector<std::string> expected = {"MusicOn=1", "LowEffects=1", "SoundsOn=0"};
  EXPECT_EQ(seen.writes, expected);
  // The click comes before the switch takes effect: the last one still sounds.
  EXPECT_EQ(seen.clicks, 3);
}

// --- pages --------------------------------------------------------------------------------------

struct PageAlphas {
  // Opacities given to the three pages; their sum decides, whichever page it comes from.
  float settings, customization, leaderboards;
  bool onInterface;
};

class InterfacePages : public InterfaceTest, public ::testing::WithParamInterface<PageAlphas> {};

TEST_P(InterfacePages, IsOnInterfaceWhenTheOpacitiesAddUpToMoreThanAThird) {
  Start();
  const PageAlphas& c = GetParam();
  // Opacities are set directly, without fades, so the sum is exact and no frames are needed.
  InterfaceManager::Settings()->SetAlpha(c.settings);
  InterfaceManager::Customization()->SetAlpha(c.customization);
  InterfaceManager::Leaderboards()->CanvasGroupHelper()->SetAlpha(c.leaderboards);
  EXPECT_EQ(InterfaceManager::IsOnInterface(), c.onInterface);
}

// The rows close in on the limit: 0.3 on any single page is not enough, while 0.3001 is. In the
// 0.3 and 0.2 row the second page alone would fall short, but the sum of 0.5 passes.
INSTANTIATE_TEST_SUITE_P(Sums, InterfacePages,
                         ::testing::Values(PageAlphas{0, 0, 0, false}, PageAlphas{0.3f, 0, 0, false},
                                           PageAlphas{0, 0.3f, 0, false}, PageAlphas{0, 0, 0.3f, false},
                                           PageAlphas{0.3001f, 0, 0, true}, PageAlphas{0, 0, 0.31f, true},
                                           PageAlphas{0.3f, 0.2f, 0, true}, PageAlphas{1, 0, 0, true}));

TEST_F(InterfaceTest, PagesOpenFromTheirButtonsAndCloseWithTheirControls) {
  AuthoredInterface& game = Start();
  for (const MenuPage& p : kMenuPages) {
    auto& panel = game.Get<CanvasGroupHelper>(p.page);
    // A new observer for each page, so the expected count is 1 every time round.
    Observed seen;
    game.Tap(p.button);
    EXPECT_EQ(seen.clicks, 1) << p.page;
    // Read before any further frames: the tap itself must start the fade, which is over 30 frames
    // later.
    EXPECT_EQ(panel.FadeState(), FadeState::FadingIn) << p.page;
    game.Frames(30);
    EXPECT_EQ(panel.FadeState(), FadeState::FadedIn) << p.page;
    EXPECT_TRUE(InterfaceManager::IsOnInterface());
    // The page covers the main menu: its buttons are out of reach.
    EXPECT_NE(Ui::Raycast(AuthoredInterface::CentreOf(game.Find("Main Menu/Settings Button"))),
              &game.Find("Main Menu/Settings Button"));
    // The close button has the same place on every page in the table, so its path is built from
    // the page's own.
    game.Tap(std::string(p.page) + "/Card/Close Button");
    game.Frames(30);
    EXPECT_EQ(panel.FadeState(), FadeState::FadedOut) << p.page;
    EXPECT_FALSE(InterfaceManager::IsOnInterface());
  }
}

TEST_F(InterfaceTest, APageOpenKeepsTheLightFromBeingThrown) {
  AuthoredInterface& game = Start();
  InterfaceManager::ToSettingsPage();
  game.Frames(30);
  // A touch goes down, moves 500 units and lifts, with frames run between the steps so that the
  // game sees each one. With the settings page open, this drag must not start a run or hide the
  // main menu.
  Input::FeedDown(0, {540, 1200});
  game.Frames(1);
  Input::FeedMove(0, {540, 700});
  game.Frames(5);
  Input::FeedUp(0);
  game.Frames(2);
  EXPECT_EQ(GameManager::GameState(), GameState::NotStarted);
  EXPECT_EQ(InterfaceManager::MainMenu()->FadeState(), FadeState::FadedIn);
}

// --- displays -----------------------------------------------------------------------------------

struct NumberCase {
  // A float, as scores are; the coin display gets the same value cut to an int.
  float value;
  Culture culture;
  const char* shown;
};

class InterfaceNumbers : public InterfaceTest, public ::testing::WithParamInterface<NumberCase> {};

TEST_P(InterfaceNumbers, DisplaysShowWholeGroupedNumbers) {
  AuthoredInterface& game = Start();
  const NumberCase& c = GetParam();
  // Switched after the launch, so the displays must use the culture in force when a number is set,
  // not the one they started with.
  SetCurrentCulture(c.culture);
  InterfaceManager::SetScore(c.value);
  // The cast drops the fraction while the score display rounds: 2.6 gives 2 coins but a score of
  // "3". The coin text is therefore compared only for whole values.
  InterfaceManager::SetCoins(static_cast<int>(c.value));
  InterfaceManager::SetHighScore(c.value);
  EXPECT_EQ(game.Get<Text>("HUD/Score").text(), c.shown);
  EXPECT_EQ(game.Get<Text>("Main Menu/Best").text(), c.shown);
  EXPECT_EQ(game.Get<Text>("Spawn Menu/Card/Best").text(), c.shown);
  // The spawn menu's score is copied over during a frame, not by SetScore, hence this extra frame.
  game.Frames(1);
  EXPECT_EQ(game.Get<Text>("Spawn Menu/Card/Score").text(), c.shown);  // mirrors the HUD's score
  if (c.value == static_cast<int>(c.value)) {
    EXPECT_EQ(game.Get<Text>("HUD/Coins").text(), c.shown);
  }
}

// A comma before decimals, a dot between groups, and groups of three digits.
Culture German() { return Culture{",", ".", {3}}; }

// 0.4 and 2.6 show rounding to the nearest whole number. 1234567 is below 2 to the 24th, so a
// float holds it exactly and all its digits can be compared.
INSTANTIATE_TEST_SUITE_P(Formats, InterfaceNumbers,
                         ::testing::Values(NumberCase{0.4f, InvariantCulture(), "0"},
                                           NumberCase{2.6f, InvariantCulture(), "3"},
                                           NumberCase{12345, InvariantCulture(), "12,345"},
                                           NumberCase{1234567, InvariantCulture(), "1,234,567"},
                                           NumberCase{1234567, German(), "1.234.567"}));

// --- spawn menu ---------------------------------------------------------------------------------

struct HintCase {
  float intensity;
  const char* hint;
};

class InterfaceHints : public InterfaceTest, public ::testing::WithParamInterface<HintCase> {};

TEST_P(InterfaceHints, HintFollowsTheLightsIntensity) {
  AuthoredInterface& game = Start();
  GameManager::Player()->SetIntensity(GetParam().intensity);
  // Makes sure the player took the value as given; otherwise the hint would be judged against some
  // other intensity.
  ASSERT_FLOAT_EQ(GameManager::Player()->Intensity(), GetParam().intensity);
  InterfaceManager::ShowSpawnMenu();
  EXPECT_EQ(game.Get<Text>("Spawn Menu/Card/Game Hint").text(), GetParam().hint);
}

// The limit is 0.5 and belongs to the swipe hint: 0.49 still gets the low-intensity one.
INSTANTIATE_TEST_SUITE_P(Intensities, InterfaceHints,
                         ::testing::Values(HintCase{0, InterfaceManager::LowIntensityHint},
                                           HintCase{0.49f, InterfaceManager::LowIntensityHint},
                                           HintCase{0.5f, InterfaceManager::SwipeHint},
                                           HintCase{1.5f, InterfaceManager::SwipeHint}));

TEST_F(InterfaceTest, SpawnMenuShowsOneAlternateAndAPowerUpTip) {
  AuthoredInterface& game = Start();
  GameObject& looks = game.Find("Spawn Menu/Card/Customize Offer");
  GameObject& top = game.Find("Spawn Menu/Card/Leaderboards Offer");
  const auto& powerUps = GameManager::ObstacleManager()->PowerUps();
  ASSERT_FALSE(powerUps.empty());
  // Collects which offer each opening showed; both must have turned up by the end of the 20
  // rounds.
  std::set<GameObject*> chosen;
  for (int i = 0; i < 20; ++i) {
    InterfaceManager::ShowSpawnMenu();
    // Unequal flags mean that exactly one of the two offers is active.
    EXPECT_NE(looks.activeSelf(), top.activeSelf());
    chosen.insert(looks.activeSelf() ? &looks : &top);
    // The tip's picture and text belong to the same power-up.
    const Image& image = game.Get<Image>("Spawn Menu/Card/Tip/Power-Up Image");
    const std::string& info = game.Get<Text>("Spawn Menu/Card/Tip/Power-Up Info").text();
    bool matched = false;
    // Text and icon must match on the same power-up; a tip made of one's text and another's
    // picture finds no match.
    for (const BasePowerUp* p : powerUps) matched |= p->Info() == info && p->UI()->Icon()->sprite == image.sprite;
    EXPECT_TRUE(matched) << info;
  }
  EXPECT_EQ(chosen.size(), 2u);
  game.Frames(30);
  EXPECT_EQ(InterfaceManager::SpawnMenu()->FadeState(), FadeState::FadedIn);
}

TEST_F(InterfaceTest, AnAlternateChosenTwicePulsesOnce) {
  AuthoredInterface& game = Start();
  GameObject& looks = game.Find("Spawn Menu/Card/Customize Offer");
  InterfaceManager::ShowSpawnMenu();
  game.Frames(40);  // the fade is over; the pulse runs on
  // Baseline with one pulse running and no fade. A pulse started a second time on the same offer
  // would push the count above it.
  const std::size_t running = game.engine->routines().runningCount();
  bool sameTwice = false;
  bool last = looks.activeSelf();
  for (int i = 0; i < 12; ++i) {
    InterfaceManager::ShowSpawnMenu();
    // Notes that an offer really came up twice in a row, since without that the steady count would
    // prove nothing.
    sameTwice |= looks.activeSelf() == last;
    last = looks.activeSelf();
    EXPECT_EQ(game.engine->routines().runningCount(), running);
  }
  EXPECT_TRUE(sameTwice);

  // The pulse swings between 95 % and 105 % of unit size, 0.5 s per swing.
  GameObject& shown = looks.activeSelf() ? looks : game.Find("Spawn Menu/Card/Leaderboards Offer");
  // Both starting values lie outside the pulse's range, so the first sample replaces them.
  float low = 2, high = 0;
  // 64 steps of 1/64 s make one second, or two swings of 32 steps, so both ends are met wherever
  // the pulse stands at the start. The step is exact in binary, so no drift builds up.
  for (int i = 0; i < 64; ++i) {
    game.Frames(1, 1.0 / 64);
    const Vector3 s = shown.transform().localScale();
    EXPECT_EQ(s.x, s.y);
    low = std::min(low, s.x);
    high = std::max(high, s.x);
  }
  EXPECT_FLOAT_EQ(low, 0.95f);
  EXPECT_FLOAT_EQ(high, 1.05f);
}

TEST_F(InterfaceTest, SpawnMenuWithoutAlternatesStillShowsTheTips) {
  AuthoredInterface& game = Start();
  InterfaceManager& manager = *game.canvas->GetComponent<InterfaceManager>();
  // All offers are switched on before the list is emptied; the last check then shows that opening
  // the menu leaves objects outside the list alone.
  for (auto& o : manager._AlternateButtons) o->SetActive(true);
  manager._AlternateButtons.clear();
  // Below 0.5, so the low-intensity hint is due even with no offers to choose from.
  GameManager::Player()->SetIntensity(0.2f);
  InterfaceManager::ShowSpawnMenu();
  EXPECT_EQ(game.Get<Text>("Spawn Menu/Card/Game Hint").text(), InterfaceManager::LowIntensityHint);
  EXPECT_FALSE(game.Get<Text>("Spawn Menu/Card/Tip/Power-Up Info").text().empty());
  EXPECT_EQ(InterfaceManager::SpawnMenu()->FadeState(), FadeState::FadingIn);
  EXPECT_TRUE(game.Find("Spawn Menu/Card/Customize Offer").activeSelf());
}

TEST_F(InterfaceTest, RestartAndLikeButtons) {
  AuthoredInterface& game = Start();
  std::vector<std::string> opened;
  // Stands in for opening a page: it records the address and reports success. It refers to a local
  // list, so it is removed at the end of the test.
  AppServices::SetOpenURLHandler([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  // Reaches the spawn menu by an actual run and death, so that Restart has a finished run to
  // reset.
  GameManager::StartPlaying();
  GameManager::Die();
  game.Frames(30);
  ASSERT_EQ(InterfaceManager::SpawnMenu()->FadeState(), FadeState::FadedIn);

  {
    Observed seen;
    game.Tap("Spawn Menu/Card/Like Button");
    // The like button opens the rating address without a click sound, unlike Restart below.
    EXPECT_EQ(seen.clicks, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], GameManager::RatingURL());
  }
  {
    Observed seen;
    game.Tap("Spawn Menu/Card/Restart Button");
    EXPECT_EQ(seen.clicks, 1);
    EXPECT_EQ(GameManager::GameState(), GameState::NotStarted);
  }
  AppServices::SetOpenURLHandler({});
}

// --- ad window ----------------------------------------------------------------------------------

TEST_F(InterfaceTest, AdWindowShowsTheLineAndRestartsItsCountdown) {
  AuthoredInterface& game = Start();
  InterfaceManager::ShowSpawnMenu();
  InterfaceManager::ShowAdSpawnMenu("You have been given a second chance");
  EXPECT_EQ(game.Get<Text>("Ad Window/Card/Motivation").text(), "You have been given a second chance");
  EXPECT_EQ(InterfaceManager::AdMotivationText(), "You have been given a second chance");
  // Showing the window must set the countdown back to full at once; the 60 frames below then have
  // to take off at least a tenth.
  EXPECT_GT(game.Get<Image>("Ad Window/Card/Countdown").fillAmount(), 0.99f);
  game.Frames(60);
  EXPECT_LT(game.Get<Image>("Ad Window/Card/Countdown").fillAmount(), 0.9f);
  EXPECT_EQ(game.Get<CanvasGroupHelper>("Ad Window").FadeState(), FadeState::FadedIn);
}

TEST_F(InterfaceTest, WatchingTheAdClosesTheWindowAtOnceAndLeavesTheSpawnMenu) {
  AuthoredInterface& game = Start();
  InterfaceManager::ShowSpawnMenu();
  InterfaceManager::ShowAdSpawnMenu("You have been given a second chance");
  game.Frames(30);
  VideoAds& rewarded = *GameManager::RewardedVideoAds();
  // The count is kept as a baseline, so the check is for one more call whatever the launch has
  // already made.
  const int shows = rewarded.ShowCallsForTesting();
  Observed seen;
  game.Tap("Ad Window/Card/Watch Ad Button");
  EXPECT_EQ(seen.clicks, 1);
  EXPECT_EQ(rewarded.ShowCallsForTesting(), shows + 1);
  // No frames are run here after the tap, so the window must start closing by itself, without
  // waiting for the ad.
  EXPECT_EQ(game.Get<CanvasGroupHelper>("Ad Window").FadeState(), FadeState::FadingOut);
  game.Frames(30);
  EXPECT_EQ(game.Get<CanvasGroupHelper>("Ad Window").FadeState(), FadeState::FadedOut);
  EXPECT_EQ(InterfaceManager::SpawnMenu()->FadeState(), FadeState::FadedIn);
}

// The ways to turn the ad down: doing nothing until the time is up, or tapping either of two
// buttons. All must end alike.
enum class Cancel { CountdownEnds, CloseButton, NoThanksButton };

class InterfaceAdCancel : public InterfaceTest, public ::testing::WithParamInterface<Cancel> {};

TEST_P(InterfaceAdCancel, CancelsTheWindowAndReadiesTheBetweenRunsAd) {
  AuthoredInterface& game = Start();
  InterfaceManager::ShowSpawnMenu();
  InterfaceManager::ShowAdSpawnMenu("You have been given a second chance");
  game.Frames(30);
  VideoAds& skippable = *GameManager::VideoAds();
  // Taken with the window already open, so that only the cancelling counts.
  const int readies = skippable.MakeReadyCallsForTesting();
  switch (GetParam()) {
    case Cancel::CountdownEnds: {
      const float duration = game.Get<TimedProgress>("Ad Window/Card/Countdown")._Duration;
      // At 60 frames a second, the 30 already run plus these stop 10 short of the end, and the
      // next 20 go 10 past it. A duration of 5 s, for example, would give 30 + 260 = 290 of 300
      // frames, then 310.
      game.Frames(static_cast<int>(duration * 60) - 40);
      EXPECT_EQ(skippable.MakeReadyCallsForTesting(), readies);
      game.Frames(20);
      break;
    }
    case Cancel::CloseButton: game.Tap("Ad Window/Card/Close Button"); break;
    case Cancel::NoThanksButton: game.Tap("Ad Window/Card/No Thanks Button"); break;
  }
  // One more and no further: a cancel handled twice would ready the ad twice.
  EXPECT_EQ(skippable.MakeReadyCallsForTesting(), readies + 1);
  game.Frames(30);
  EXPECT_EQ(game.Get<CanvasGroupHelper>("Ad Window").FadeState(), FadeState::FadedOut);
  EXPECT_EQ(InterfaceManager::SpawnMenu()->FadeState(), FadeState::FadedIn);
}

INSTANTIATE_TEST_SUITE_P(Controls, InterfaceAdCancel,
                         ::testing::Values(Cancel::CountdownEnds, Cancel::CloseButton, Cancel::NoThanksButton));

// --- new-high-score prompt ----------------------------------------------------------------------

TEST_F(InterfaceTest, PromptFadesInBlinksTwiceAndFadesOut) {
  AuthoredInterface& game = Start();
  constexpr double Dt = 1.0 / 64;  // exact steps: 1/32 of a phase at rate 2, 3/64 at rate 3
  game.Frames(1, Dt);
  Text& prompt = game.Get<Text>("HUD/New High Score");
  ASSERT_FALSE(prompt.gameObject().activeSelf());
  ASSERT_FALSE(InterfaceManager::NewHighScorePromptShown());

  GameManager::OnNewHighScoreRecorded->Raise();
  EXPECT_TRUE(InterfaceManager::NewHighScorePromptShown());
  // The raise itself already takes the first step of the fade-in, so the colour is 1/32 of the way
  // before any frame has run.
  EXPECT_EQ(prompt.color(), Math::Lerp(InterfaceManager::Transparent, InterfaceManager::UIMain, 1.0f / 32));

  // Phase ends, in frames after the raise: fade-in 32 steps, four blink halves of 22 steps
  // (ceil(64 / 3)), fade-out 32 steps; the first step ran inside the raise.
  const struct {
    // Frames since the raise. The fade-in ends at 32 - 1 = 31, as one step is already done; each
    // blink half adds 22, giving 53, 75, 97 and 119, and the fade-out ends at 119 + 32 = 151.
    int frame;
    Color color;
  } marks[] = {{31, InterfaceManager::UIMain},  {53, InterfaceManager::HalfTransparent},
               {75, InterfaceManager::UIMain},  {97, InterfaceManager::HalfTransparent},
               {119, InterfaceManager::UIMain}, {151, InterfaceManager::Transparent}};
  int frame = 0;
  for (const auto& m : marks) {
    // Runs only the distance from the previous mark: 31 frames at first, then 22.
    game.Frames(m.frame - frame, Dt);
    frame = m.frame;
    EXPECT_EQ(prompt.color(), m.color) << "frame " << frame;
    EXPECT_TRUE(prompt.gameObject().activeSelf()) << "frame " << frame;
  }
  // At frame 151 the text is fully transparent but its object still active; it is switched off one
  // frame later.
  game.Frames(1, Dt);
  EXPECT_FALSE(prompt.gameObject().activeSelf());
  EXPECT_FALSE(InterfaceManager::NewHighScorePromptShown());
}

TEST_F(InterfaceTest, PromptHiddenAtDeathStaysHiddenWhileItsBlinkRunsOut) {
  AuthoredInterface& game = Start();
  Text& prompt = game.Get<Text>("HUD/New High Score");
  GameManager::OnNewHighScoreRecorded->Raise();
  // The fade-in takes half a second, about 30 frames, so 40 frames lead into the first blink.
  game.Frames(40);
  InterfaceManager::SetNewHighScorePromptShown(false);
  EXPECT_FALSE(prompt.gameObject().activeSelf());
  const Color before = prompt.color();
  game.Frames(10);
  EXPECT_NE(prompt.color(), before);  // the blink goes on with the hidden text
  EXPECT_FALSE(prompt.gameObject().activeSelf());
  // The whole sequence lasts about 2.3 s, or 140 frames, so this runs well past its end. Finishing
  // must not bring the hidden prompt back.
  game.Frames(200);
  EXPECT_FALSE(InterfaceManager::NewHighScorePromptShown());
}

}  // namespace
