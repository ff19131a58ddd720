/*
 * Sends touches into small UI trees and checks which element receives them. The canvas is
 * 1080x1920 with its centre at (540, 960), so an element placed at {0, 0} is hit there. Buttons
 * add to a counter when clicked, and Ui::Raycast, Ui::Click and the draw list are checked against
 * the same trees, because what is drawn on top must also be what is touched.
 */
#include <gtest/gtest.h>

#include "tests/engine/ui/UiTestSupport.h"

namespace {

// The panel is made after the button and so covers it. It takes the touch only if its group blocks
// raycasts and its image is a touch target; either one switched off lets the tap reach the button.
TEST(UiDispatch, TopmostBlockingElementTakesTheTouch) {
  struct Case {
    const char* name;
    bool coverBlocks;
    bool coverIsTarget;
    int expectedBackClicks;
  };
  const Case cases[] = {
      {"blocking cover takes the touch", true, true, 0},
      {"non-blocking group lets it through", false, true, 1},
      {"cover that is no touch target lets it through", true, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    UiWorld ui;
    int back = 0;
    Button& backButton = ui.MakeButton("back", {0, 0}, {400, 400}, nullptr, &back);
    GameObject& panel = ui.Element("panel", {0, 0}, {1080, 1920});
    auto& group = panel.AddComponent<CanvasGroup>();
    group.blocksRaycasts = c.coverBlocks;
    panel.AddComponent<Image>().raycastTarget = c.coverIsTarget;
    ui.Tap({540, 960});
    EXPECT_EQ(back, c.expectedBackClicks);
    // The raycast must name the same winner as the tap: the button when it was clicked, otherwise
    // the panel.
    EXPECT_EQ(Ui::Raycast({540, 960}), c.expectedBackClicks ? &backButton.gameObject() : &panel);
  }
}

TEST(UiDispatch, CoveredButtonGetsNothingAndTheCoverIsTheHit) {
  UiWorld ui;
  int back = 0, front = 0;
  Button& b = ui.MakeButton("back", {0, 0}, {400, 400}, nullptr, &back);
  Button& f = ui.MakeButton("front", {100, 0}, {400, 400}, nullptr, &front);
  // The back button spans x 340 to 740 and the front one 440 to 840, so 540 lies on both and 380
  // on the back one alone.
  EXPECT_EQ(Ui::Raycast({540, 960}), &f.gameObject());
  EXPECT_EQ(Ui::Raycast({380, 960}), &b.gameObject());  // only the back button is there
  EXPECT_EQ(Ui::Raycast({10, 10}), nullptr);
  ui.Tap({540, 960});
  EXPECT_EQ(back, 0);
  EXPECT_EQ(front, 1);
  // Moving the back button last among its siblings puts it on top.
  b.transform().SetAsLastSibling();
  // Only the back count may rise now; the front one keeps its 1 from the first tap.
  ui.Tap({540, 960});
  EXPECT_EQ(back, 1);
  EXPECT_EQ(front, 1);
}

TEST(UiDispatch, HigherSortingOrderCanvasIsOnTop) {
  UiWorld ui;
  GameObject& overlay = Ui::CreateCanvas("overlay", 5);
  int under = 0, over = 0;
  // Made first, this button would lie underneath if creation order decided; the canvas's sorting
  // order of 5 outranks that.
  ui.MakeButton("over", {0, 0}, {300, 300}, &overlay, &over);
  // Made later but on the lower canvas: still below.
  ui.MakeButton("under", {0, 0}, {300, 300}, nullptr, &under);
  ui.Tap({540, 960});
  EXPECT_EQ(over, 1);
  EXPECT_EQ(under, 0);
  UiDrawList list = BuildUiDrawList();
  ASSERT_EQ(list.items.size(), 2u);
  // The list runs from bottom to top, so the last item is painted over the others and is the one
  // that gets the tap.
  EXPECT_EQ(list.items[0].object->name(), "under");
  EXPECT_EQ(list.items[1].object->name(), "over");
}

TEST(UiDispatch, LabelsTakeTouchesOnlyWhenMarked) {
  UiWorld ui;
  int clicks = 0;
  ui.MakeButton("button", {0, 0}, {400, 200}, nullptr, &clicks);
  GameObject& label = ui.Element("label", {0, 0}, {400, 200});
  Text& text = label.AddComponent<Text>();
  text.SetText("Play");
  ui.Tap({540, 960});
  EXPECT_EQ(clicks, 1);
  // The label covers the button exactly. Once it is a touch target it takes the tap itself, and
  // the count stays at 1.
  text.raycastTarget = true;
  ui.Tap({540, 960});
  EXPECT_EQ(clicks, 1);
}

TEST(UiDispatch, ClickNeedsPressAndReleaseOverTheSameButton) {
  UiWorld ui;
  int a = 0, b = 0;
  Button& buttonA = ui.MakeButton("A", {-300, 0}, {200, 200}, nullptr, &a);
  ui.MakeButton("B", {300, 0}, {200, 200}, nullptr, &b);
  // The buttons are centred at 540 - 300 = 240 and 540 + 300 = 840, each 200 wide, so they do not
  // touch; the third point misses both.
  const Vector2 overA{240, 960}, overB{840, 960}, nowhere{540, 100};

  ui.Down(overA);
  EXPECT_EQ(a, 0) << "a press alone is no click";
  EXPECT_TRUE(buttonA.isPressed());
  ui.Move(overB);
  EXPECT_FALSE(buttonA.isPressed()) << "the pressed look follows the finger";
  ui.Up();
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 0) << "release over another button clicks neither";

  ui.Down(overA);
  // Leaving the button only drops its pressed look. The press still belongs to it, so returning
  // brings the look back and the release counts.
  ui.Move(nowhere);
  ui.Move(overA);
  EXPECT_TRUE(buttonA.isPressed());
  ui.Up();
  EXPECT_EQ(a, 1) << "coming back before release still clicks";

  ui.Down(nowhere);
  ui.Move(overA);
  ui.Up();
  EXPECT_EQ(a, 1) << "a press that began elsewhere never clicks";

  // Press and release within one frame still clicks once.
  Input::FeedDown(0, overA);
  // Both are fed before a step runs, so the release must not cancel a press that no frame has seen
  // yet. The count goes from 1 to 2.
  Input::FeedUp(0);
  ui.Step(2);
  EXPECT_EQ(a, 2);
}

TEST(UiDispatch, PressedTintShowsInTheDrawListWhileHeld) {
  UiWorld ui;
  Button& button = ui.MakeButton("button", {0, 0}, {200, 200});
  button.GetComponent<Image>()->SetColor({1, 0.5f, 1, 1});
  ui.Down({540, 960});
  UiDrawList list = BuildUiDrawList();
  const UiDrawItem* item = FindItem(list, button.gameObject());
  ASSERT_NE(item, nullptr);
  // The tint multiplies the image's own colour: red is 1 and shows the tint as it is, green is 0.5
  // and shows half of it.
  EXPECT_NEAR(item->color.r, button.pressedColor.r, 1e-5f);
  EXPECT_NEAR(item->color.g, 0.5f * button.pressedColor.g, 1e-5f);
  ui.Up();
  // A draw list is a snapshot, so it is rebuilt after the release and the item looked up again
  // instead of reusing the pointer into the old contents. The exact colour shows that the tint
  // never changed the image itself.
  BuildUiDrawList(list);
  EXPECT_EQ(FindItem(list, button.gameObject())->color, (Color{1, 0.5f, 1, 1}));
}

TEST(UiDispatch, DeactivatedOrNonInteractableControlsDoNotClick) {
  UiWorld ui;
  int clicks = 0;
  Button& button = ui.MakeButton("button", {0, 0}, {200, 200}, nullptr, &clicks);
  ui.Down({540, 960});
  // Shown again before the release, so the missing click comes from the forgotten press and not
  // from the button being hidden at that moment.
  button.gameObject().SetActive(false);
  button.gameObject().SetActive(true);
  ui.Up();
  EXPECT_EQ(clicks, 0) << "a press is forgotten when the control is hidden";

  button.SetInteractable(false);
  ui.Tap({540, 960});
  EXPECT_EQ(clicks, 0);
  // Clicking from code obeys the same rule as a finger and reports the refusal by returning false.
  EXPECT_FALSE(Ui::Click(button.gameObject()));
  EXPECT_FALSE(Ui::IsPointerOverInteractable({540, 960}));
  EXPECT_TRUE(Ui::IsPointerOverUi({540, 960})) << "a disabled button still catches the touch";
  button.SetInteractable(true);
  EXPECT_TRUE(Ui::IsPointerOverInteractable({540, 960}));
  EXPECT_TRUE(Ui::Click(button.gameObject()));
  EXPECT_EQ(clicks, 1);
}

TEST(UiDispatch, InteractableIsAndedDownTheTree) {
  UiWorld ui;
  GameObject& outer = ui.Element("outer", {0, 0}, {800, 800});
  auto& outerGroup = outer.AddComponent<CanvasGroup>();
  GameObject& inner = ui.Element("inner", {0, 0}, {600, 600}, &outer);
  // Set to true explicitly to show that an inner group cannot switch back on what an outer one has
  // switched off.
  inner.AddComponent<CanvasGroup>().interactable = true;
  int clicks = 0;
  Button& button = ui.MakeButton("button", {0, 0}, {200, 200}, &inner, &clicks);

  outerGroup.interactable = false;
  EXPECT_FALSE(Ui::GroupsInteractable(button.gameObject()));
  EXPECT_FALSE(button.IsInteractable());
  ui.Tap({540, 960});
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(Ui::Click(button.gameObject()));

  outerGroup.interactable = true;
  ui.Tap({540, 960});
  EXPECT_EQ(clicks, 1);

  // The button is interactable again here, so this flag alone is what stops both the click from
  // code and the tap.
  outerGroup.blocksRaycasts = false;
  EXPECT_FALSE(Ui::Click(button.gameObject())) << "a panel that lets touches through is not tappable";
  ui.Tap({540, 960});
  EXPECT_EQ(clicks, 1);
}

TEST(UiToggle, NotifiesEveryChangeFromCodeOrTapAndNothingElse) {
  UiWorld ui;
  GameObject& o = ui.Element("switch", {0, 0}, {200, 100});
  o.AddComponent<Image>();
  Toggle& toggle = o.AddComponent<Toggle>();
  std::vector<bool> seen;
  // The new state has to be stored before subscribers are called, or a handler reading isOn()
  // would see the old one.
  toggle.onValueChanged.Subscribe([&](bool on) {
    EXPECT_EQ(toggle.isOn(), on) << "subscribers read the new state";
    seen.push_back(on);
  });
  ASSERT_TRUE(toggle.isOn());

  toggle.SetIsOn(true);
  EXPECT_TRUE(seen.empty()) << "unchanged: no notification";
  toggle.SetIsOn(false);
  toggle.SetIsOn(false);
  EXPECT_EQ(seen, (std::vector<bool>{false}));
  // Changes the state silently: the toggle is on again, but the list still holds one entry.
  toggle.SetIsOnWithoutNotify(true);
  EXPECT_TRUE(toggle.isOn());
  EXPECT_EQ(seen.size(), 1u);

  ui.Tap({540, 960});
  EXPECT_FALSE(toggle.isOn());
  EXPECT_TRUE(Ui::Click(o));
  EXPECT_TRUE(toggle.isOn());
  // The first false came from SetIsOn, the second from the tap and the true from Ui::Click; the
  // silent change in between left no entry.
  EXPECT_EQ(seen, (std::vector<bool>{false, false, true}));
}

TEST(UiDispatch, CopiesStartWithoutTheOriginalsSubscribers) {
  UiWorld ui;
  int clicks = 0;
  Button& original = ui.MakeButton("row", {0, 0}, {200, 200}, nullptr, &clicks);
  GameObject& copy = original.gameObject().Clone(&ui.canvas);
  // The copy is a working button, so the click succeeds, yet the original's counter stays at 0
  // because its subscriber was not copied.
  EXPECT_TRUE(Ui::Click(copy));
  EXPECT_EQ(clicks, 0);
  std::vector<RectTransform*> rects;
  copy.GetComponents(rects);
  // A second rectangle here would mean that the copied graphic had added its own instead of using
  // the one cloned with it.
  EXPECT_EQ(rects.size(), 1u) << "the copy's graphic finds the copied rectangle";
  EXPECT_EQ(copy.GetComponent<Button>()->ResolvedTargetGraphic(), copy.GetComponent<Image>());
}

TEST(UiDispatch, WorksAgainInAFreshEngine) {
  // The first world is destroyed before the second is built in the same process, so UI state
  // outliving its engine would make round 1 fail.
  for (int round = 0; round < 2; ++round) {
    UiWorld ui;
    int clicks = 0;
    ui.MakeButton("button", {0, 0}, {200, 200}, nullptr, &clicks);
    ui.Tap({540, 960});
    EXPECT_EQ(clicks, 1) << "round " << round;
  }
}

}  // namespace
