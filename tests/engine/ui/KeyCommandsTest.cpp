// Keys press the controls a finger would: the topmost visible close control, the quit question
// when there is nothing to close, the music switch wherever it is.
#include <gtest/gtest.h>

#include "engine/services/QuitDialog.h"
#include "engine/ui/KeyCommands.h"
#include "platform/FrameScheduler.h"
#include "platform/ui/KeyShortcut.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

// A UI world with pages to close and keys to press. A page made later lies over the earlier ones,
// which is how the tests decide what is topmost.
struct KeyWorld : UiWorld {
  /// A full-screen panel with its own group and a close button bound to "back".
  GameObject& Page(const std::string& name, float alpha, int* closes) {
    GameObject& page = Element(name, {0, 0}, {1080, 1920});
    page.AddComponent<CanvasGroup>().SetAlpha(alpha);
    // Parented to the page, so the page's group decides whether the button counts as shown and
    // tappable.
    Button& close = MakeButton(name + " Close", {400, 800}, {130, 130}, &page, closes);
    close.gameObject().AddComponent<KeyShortcut>("back");
    return page;
  }
  // Queue only stores the command; the step after it lets the frame act on it, so results can be
  // checked right after Key.
  void Key(const std::string& command) {
    KeyCommands::Get().Queue(command);
    Step();
  }
  bool QuitShowing() {
    const QuitDialog* q = KeyCommands::Get().quitDialog();
    // No dialog at all counts as not showing.
    return q && q->isShowing();
  }
};

// One key press must close exactly one page. The fading cases place the switch-over somewhere
// between alpha 0.3, where the upper page is passed over, and 0.7, where it still takes the key.
TEST(KeyCommands, BackPressesTheCloseControlOfTheTopmostShownPage) {
  struct Case {
    const char* name;
    float lowerAlpha, upperAlpha;
    int lowerCloses, upperCloses;
  };
  for (const Case& c : {Case{"both shown: the upper one", 1, 1, 0, 1}, Case{"upper hidden: the lower one", 1, 0, 1, 0},
                        Case{"upper fading, mostly gone: the lower one", 1, 0.3f, 1, 0},
                        Case{"upper fading, mostly there: the upper one", 1, 0.7f, 0, 1}}) {
    // A new world for each case, so no page or dialog carries over.
    KeyWorld w;
    int lower = 0, upper = 0;
    w.Page("Lower", c.lowerAlpha, &lower);
    w.Page("Upper", c.upperAlpha, &upper);
    w.Step();
    w.Key("back");
    EXPECT_EQ(lower, c.lowerCloses) << c.name;
    EXPECT_EQ(upper, c.upperCloses) << c.name;
    EXPECT_FALSE(w.QuitShowing()) << c.name;
  }
}

TEST(KeyCommands, ACloseControlThatCannotBeTappedIsPassedOver) {
  KeyWorld w;
  int lower = 0, upper = 0;
  w.Page("Lower", 1, &lower);
  GameObject& upperPage = w.Page("Upper", 1, &upper);
  // The upper page keeps alpha 1, so it is passed over for this flag alone and not for being
  // invisible.
  upperPage.GetComponent<CanvasGroup>()->interactable = false;  // as while it fades out
  w.Step();
  w.Key("back");
  EXPECT_EQ(upper, 0);
  EXPECT_EQ(lower, 1);
}

TEST(KeyCommands, BackWithNothingToCloseAsksBeforeQuitting) {
  KeyWorld w;
  int closes = 0;
  // Its close button is bound to "back" as well, but at alpha 0 it must not swallow the key, or
  // the question would never appear.
  w.Page("Hidden", 0, &closes);
  w.Step();
  w.Key("back");
  EXPECT_EQ(closes, 0);
  ASSERT_TRUE(w.QuitShowing());
  EXPECT_FALSE(w.engine->quitRequested());
  // Back again answers "keep playing".
  w.Key("back");
  EXPECT_FALSE(w.QuitShowing());
  EXPECT_FALSE(w.engine->quitRequested());
  // Asked again, Enter answers "quit".
  w.Key("back");
  ASSERT_TRUE(w.QuitShowing());
  w.Key("confirm");
  EXPECT_TRUE(w.engine->quitRequested());
}

TEST(KeyCommands, TheGameStandsStillWhileTheQuitQuestionIsAsked) {
  KeyWorld w;
  // Starting from 0.5 rather than 1 tells restoring the earlier scale apart from simply setting it
  // to normal.
  Time::SetTimeScale(0.5f);
  w.Step();
  w.Key("back");
  ASSERT_TRUE(w.QuitShowing());
  EXPECT_EQ(Time::timeScale(), 0.0f);
  w.Key("back");
  EXPECT_EQ(Time::timeScale(), 0.5f);
  // Something that set the time scale meanwhile (an ad ending) keeps its value.
  w.Key("back");
  // Set while the question holds the scale at 0. Closing may put back the remembered 0.5 only if
  // the scale is still the one the question set, so 1 has to survive.
  Time::SetTimeScale(1);
  w.Key("back");
  EXPECT_FALSE(w.QuitShowing());
  EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST(KeyCommands, TheQuitQuestionTakesTapsToo) {
  KeyWorld w;
  w.Step();
  w.Key("back");
  ASSERT_TRUE(w.QuitShowing());
  // The answer button is found by its object name, so renaming it in the dialog breaks this
  // lookup.
  GameObject* stay = w.engine->scene().Find("Keep Playing");
  ASSERT_NE(stay, nullptr);
  w.Tap(KeyWorld::CentreOf(*stay));
  EXPECT_FALSE(w.QuitShowing());
  EXPECT_FALSE(w.engine->quitRequested());
}

TEST(KeyCommands, MusicFlipsTheBoundSwitchEvenOnAHiddenPage) {
  KeyWorld w;
  GameObject& page = w.Element("Settings", {0, 0}, {1080, 1920});
  auto& group = page.AddComponent<CanvasGroup>();
  // Either setting would rule out a close control under "back"; the music command has to ignore
  // both.
  group.SetAlpha(0);
  group.interactable = false;
  GameObject& sw = w.Element("Music Switch", {0, 0}, {200, 100}, &page);
  sw.AddComponent<Image>();
  Toggle& toggle = sw.AddComponent<Toggle>();
  sw.AddComponent<KeyShortcut>("music");
  std::vector<bool> changes;
  toggle.onValueChanged.Subscribe([&changes](bool on) { changes.push_back(on); });
  // Another switch, not bound, stays as it is.
  GameObject& other = w.Element("Sounds Switch", {0, -200}, {200, 100}, &page);
  other.AddComponent<Image>();
  Toggle& sounds = other.AddComponent<Toggle>();
  w.Step();
  w.Key("music");
  w.Key("music");
  // The switch starts on, so two presses report off and then on.
  EXPECT_EQ(changes, (std::vector<bool>{false, true}));
  EXPECT_TRUE(sounds.isOn());
  EXPECT_FALSE(w.QuitShowing());
}

TEST(KeyCommands, UnknownCommandsAndConfirmWithoutAControlDoNothing) {
  KeyWorld w;
  int closes = 0;
  // A page that "back" could close is showing, so a command wrongly treated as "back" would raise
  // the count.
  w.Page("Shown", 1, &closes);
  w.Step();
  w.Key("confirm");
  w.Key("jump");
  EXPECT_EQ(closes, 0);
  EXPECT_FALSE(w.QuitShowing());
  EXPECT_FALSE(w.engine->quitRequested());
}

}  // namespace
