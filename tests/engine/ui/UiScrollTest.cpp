/*
 * Drives a ScrollRect through simulated touches and direct position calls. ScrollWorld puts a
 * 400x600 view on the default screen, with content whose anchoredPosition.y is the scroll offset:
 * 0 at the top, growing as the content moves up. Touches go Down, Move, Up, and Step then lets
 * time pass so that inertia and the spring can act. Several tests reuse 1500 units of content,
 * which hide 1500 - 600 = 900.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/ui/UiTestSupport.h"

namespace {

/// A 400×600 scroll view in the middle of the screen whose content is anchored to its top.
struct ScrollWorld : UiWorld {
  explicit ScrollWorld(float contentHeight, ScrollRect::MovementType type = ScrollRect::MovementType::Elastic)
      : view(Element("view", {0, 0}, {400, 600})), scroll(view.AddComponent<ScrollRect>()) {
    // Gives the view a draw item of its own, which the clipping test looks up.
    view.AddComponent<Image>();
    GameObject& c = Ui::CreateElement("content", &view);
    content = c.GetComponent<RectTransform>();
    // Anchors along the top edge make the content as wide as the view, and the pivot at its top
    // makes y = 0 the unscrolled position.
    content->anchorMin = {0, 1};
    content->anchorMax = {1, 1};
    content->pivot = {0.5f, 1};
    content->sizeDelta = {0, contentHeight};
    scroll.SetContent(content);
    scroll.movementType = type;
  }
  float y() const { return content->anchoredPosition.y; }

  // Must stay declared before scroll: members are initialised in declaration order, and scroll is
  // made by adding a component to view.
  GameObject& view;
  ScrollRect& scroll;
  RectTransform* content = nullptr;
};

TEST(UiScroll, NormalisedPositionMapsToTheHiddenLength) {
  ScrollWorld ui(1500);  // 900 units hidden
  EXPECT_FLOAT_EQ(ui.scroll.verticalNormalizedPosition(), 1.0f) << "starts at the top";
  struct Case {
    float set, expectedY, expectedGet;
  };
  // The offset is (1 - value) * 900, so 0.25 gives 675. Values outside 0 to 1 are clamped: 1.5
  // acts as 1 and -1 as 0.
  const Case cases[] = {{0, 900, 0}, {0.5f, 450, 0.5f}, {1, 0, 1}, {0.25f, 675, 0.25f}, {1.5f, 0, 1}, {-1, 900, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set);
    ui.scroll.SetVerticalNormalizedPosition(c.set);
    EXPECT_NEAR(ui.y(), c.expectedY, 0.01f);
    EXPECT_NEAR(ui.scroll.verticalNormalizedPosition(), c.expectedGet, 1e-4f);
  }
}

TEST(UiScroll, ContentThatFitsStaysAtTheTop) {
  // 300 units in a 600 high view hide nothing, so there is no range to divide by; the position
  // reads 1 and setting it to 0 moves nothing.
  ScrollWorld ui(300);
  EXPECT_FLOAT_EQ(ui.scroll.verticalNormalizedPosition(), 1.0f);
  ui.scroll.SetVerticalNormalizedPosition(0);
  EXPECT_FLOAT_EQ(ui.y(), 0);
  // A drag down springs back to the top.
  ui.Down({540, 960});
  for (int i = 1; i <= 5; ++i) ui.Move({540, 960.0f - 40 * i});
  EXPECT_LT(ui.y(), 0);
  ui.Up();
  // The spring closes in gradually, hence the wait and the tolerance of half a unit.
  ui.Step(120);
  EXPECT_NEAR(ui.y(), 0, 0.5f);
}

TEST(UiScroll, DragScrollsInsteadOfClickingAndCoasts) {
  ScrollWorld ui(1500);
  int clicks = 0;
  GameObject& row = ui.Element("row", {0, -100}, {400, 100}, &ui.content->gameObject());
  // Moves the anchor to the content's top edge, so that the -100 above is measured from there.
  row.GetComponent<RectTransform>()->anchorMin = row.GetComponent<RectTransform>()->anchorMax = {0.5f, 1};
  row.AddComponent<Image>();
  row.AddComponent<Button>().onClick.Subscribe([&] { ++clicks; });
  // A fixed screen point taken before scrolling; the moves below are offsets from it, not from the
  // moving row.
  Vector2 onRow = UiWorld::CentreOf(row);

  // A small wobble under the threshold is still a tap.
  ui.Down(onRow);
  ui.Move(onRow + Vector2{0, 5});
  ui.Up();
  EXPECT_EQ(clicks, 1);
  EXPECT_FLOAT_EQ(ui.y(), 0);

  ui.Down(onRow);
  for (int i = 1; i <= 10; ++i) ui.Move(onRow + Vector2{0, 20.0f * i});
  // The full 10 * 20 = 200 counts: the distance spent on reaching the drag threshold is not lost.
  EXPECT_NEAR(ui.y(), 200, 0.01f) << "the content follows the finger";
  // Once the touch becomes a drag the button gives up its press, so the release after it cannot
  // click.
  EXPECT_FALSE(row.GetComponent<Button>()->isPressed());
  ui.Up();
  EXPECT_EQ(clicks, 1) << "a scroll is no click";
  float atRelease = ui.y();
  ui.Step(10);
  EXPECT_GT(ui.y(), atRelease) << "inertia carries on";
  ui.Step(600);
  float rest = ui.y();
  ui.Step(10);
  EXPECT_FLOAT_EQ(ui.y(), rest) << "and decelerates to a stop";
  EXPECT_LE(rest, 900.01f);
}

TEST(UiScroll, BoundsHoldWhileDraggingPastTheEnd) {
  for (auto type : {ScrollRect::MovementType::Clamped, ScrollRect::MovementType::Elastic}) {
    bool clamped = type == ScrollRect::MovementType::Clamped;
    SCOPED_TRACE(clamped ? "clamped" : "elastic");
    ScrollWorld ui(1500, type);
    ui.scroll.SetVerticalNormalizedPosition(0.1f);  // 810, near the bottom end
    ui.Down({540, 960});
    float most = 0;
    for (int i = 1; i <= 20; ++i) {
      // Starting at 810, just 90 units are left. The finger travels 290, from 960 to 1250, and
      // stays inside the view, whose top is at 1260; unhindered, the content would reach 1100.
      ui.Move({540, std::min(1250.0f, 960.0f + 30 * i)});
      most = std::max(most, ui.y());
    }
    if (clamped) {
      EXPECT_NEAR(most, 900, 0.01f);
    } else {
      EXPECT_GT(most, 900) << "an elastic view overshoots";
      EXPECT_LT(most, 900 + 290) << "but less than the finger moved";
    }
    ui.Up();
    // After the release both types must rest at the end: the elastic one springs back, the clamped
    // one stays.
    ui.Step(120);
    EXPECT_NEAR(ui.y(), 900, 0.5f);
    EXPECT_NEAR(ui.scroll.verticalNormalizedPosition(), 0, 1e-3f);
  }
}

TEST(UiScroll, ViewportClipsDrawingAndTouches) {
  ScrollWorld ui(1500);
  int clicks = 0;
  // A row below the viewport's bottom edge (the viewport spans y 660..1260 on screen).
  GameObject& low = ui.Element("low", {0, -1000}, {400, 100}, &ui.content->gameObject());
  low.GetComponent<RectTransform>()->anchorMin = low.GetComponent<RectTransform>()->anchorMax = {0.5f, 1};
  low.AddComponent<Image>();
  low.AddComponent<Button>().onClick.Subscribe([&] { ++clicks; });

  UiDrawList list = BuildUiDrawList();
  const UiDrawItem* item = FindItem(list, low);
  // The row lies wholly outside the viewport, its centre at 1260 - 1000 = 260, yet it stays in the
  // list with a clip rectangle.
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->clipped);
  EXPECT_FLOAT_EQ(item->clip.yMin, 660);
  EXPECT_FLOAT_EQ(item->clip.yMax, 1260);
  EXPECT_FALSE(FindItem(list, ui.view)->clipped) << "the scroll view itself is not clipped";

  Vector2 centre = UiWorld::CentreOf(low);
  EXPECT_LT(centre.y, 660);
  EXPECT_EQ(Ui::Raycast(centre), nullptr);
  ui.Tap(centre);
  EXPECT_EQ(clicks, 0);

  ui.scroll.SetVerticalNormalizedPosition(0);
  // Scrolling by 900 lifts the row's centre to 1160, inside the viewport, so the tap point has to
  // be computed again.
  centre = UiWorld::CentreOf(low);
  EXPECT_GT(centre.y, 660);
  ui.Tap(centre);
  EXPECT_EQ(clicks, 1);
}

TEST(UiScroll, SwitchingContentKeepsEachViewsPosition) {
  ScrollWorld ui(1500);
  GameObject& other = Ui::CreateElement("other", &ui.view);
  auto* second = other.GetComponent<RectTransform>();
  second->anchorMin = {0, 1};
  second->anchorMax = {1, 1};
  second->pivot = {0.5f, 1};
  second->sizeDelta = {0, 2600};
  ui.scroll.SetVerticalNormalizedPosition(0.5f);
  ui.scroll.SetContent(second);
  EXPECT_EQ(ui.scroll.content(), second);
  EXPECT_FLOAT_EQ(ui.scroll.verticalNormalizedPosition(), 1.0f);
  ui.scroll.SetVerticalNormalizedPosition(0);
  EXPECT_NEAR(second->anchoredPosition.y, 2000, 0.01f);
  // ui.content still points to the first content, which keeps its 450 although the ScrollRect now
  // moves the second.
  EXPECT_NEAR(ui.y(), 450, 0.01f);
}

}  // namespace
