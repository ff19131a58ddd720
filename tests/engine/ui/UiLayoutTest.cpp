/*
 * Checks how a RectTransform's anchors, pivot, position and size become a rectangle on screen,
 * through the parent chain and the canvas scale. The first tests compare with rectangles worked
 * out by hand in reference units. The later ones use Chain, three nested elements: a placement is
 * read, an input is changed, and the next read must match, bit for bit, the one from a newly built
 * world with the same change.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/Screen.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

void ExpectRect(const Rect& r, float xMin, float yMin, float xMax, float yMax, float tol = 0.01f) {
  EXPECT_NEAR(r.xMin, xMin, tol);
  EXPECT_NEAR(r.yMin, yMin, tol);
  EXPECT_NEAR(r.xMax, xMax, tol);
  EXPECT_NEAR(r.yMax, yMax, tol);
}

struct LayoutCase {
  const char* name;
  Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
  Rect expected;  // reference units, canvas 1080×1920, origin bottom-left
};

// In the partial anchors row the anchors span x 270 to 810, so the width is 540 + 10 = 550. With
// pivot x = 1 the right edge goes to 810 + 5 = 815 and the left edge to 265. In y the anchors
// coincide at 960 and the pivot is at the bottom, which gives 960 to 1000.
const LayoutCase kCases[] = {
    {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {490, 935, 590, 985}},
    {"top-left corner", {0, 1}, {0, 1}, {0, 1}, {20, -30}, {200, 100}, {20, 1790, 220, 1890}},
    {"stretched with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20, 1060, 1900}},
    {"bottom bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 10}, {0, 150}, {0, 10, 1080, 160}},
    {"partial anchors, far pivot", {0.25f, 0.5f}, {0.75f, 0.5f}, {1, 0}, {5, 0}, {10, 40}, {265, 960, 815, 1000}},
    {"right edge, offset left", {1, 0.5f}, {1, 0.5f}, {1, 0.5f}, {-10, 100}, {300, 80}, {770, 1020, 1070, 1100}},
};

// The parameter is the screen size as width and height in pixels.
class LayoutTable : public ::testing::TestWithParam<std::pair<int, int>> {};

TEST_P(LayoutTable, AnchorsPivotAndSizeDeltaPlaceTheRectangle) {
  auto [w, h] = GetParam();
  UiWorld ui(w, h);
  const float s = Canvas::ScaleFactor();
  // Width alone gives the scale here because both sizes have the 9:16 shape of the reference
  // canvas.
  EXPECT_FLOAT_EQ(s, w / 1080.0f);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    GameObject& o = Ui::CreateElement(c.name, &ui.canvas);
    auto& rt = *o.GetComponent<RectTransform>();
    rt.anchorMin = c.anchorMin;
    rt.anchorMax = c.anchorMax;
    rt.pivot = c.pivot;
    rt.anchoredPosition = c.anchoredPosition;
    rt.sizeDelta = c.sizeDelta;
    // rect() is local: it is in reference units, without the canvas scale, and has its zero point
    // at the pivot. A 100 wide element with pivot 0.5 therefore starts at -50 on either screen,
    // whereas screenRect() is in pixels and needs the factor s.
    Rect r = rt.rect();
    EXPECT_NEAR(r.width(), c.expected.width(), 0.01f);
    EXPECT_NEAR(r.height(), c.expected.height(), 0.01f);
    EXPECT_NEAR(r.xMin, -c.pivot.x * c.expected.width(), 0.01f);
    ExpectRect(rt.screenRect(), c.expected.xMin * s, c.expected.yMin * s, c.expected.xMax * s, c.expected.yMax * s);
  }
}

INSTANTIATE_TEST_SUITE_P(TwoScreenSizes, LayoutTable, ::testing::Values(std::pair{1080, 1920}, std::pair{540, 960}));

TEST(UiLayout, NestedRectanglesUseTheParentRectangle) {
  UiWorld ui(540, 960);
  GameObject& parent = Ui::CreateElement("parent", &ui.canvas);
  auto& p = *parent.GetComponent<RectTransform>();
  // With anchors and pivot in the top-left corner the parent covers (20,1790)-(220,1890) in
  // reference units; the children below are placed inside that.
  p.anchorMin = p.anchorMax = p.pivot = {0, 1};
  p.anchoredPosition = {20, -30};
  p.sizeDelta = {200, 100};

  GameObject& fill = Ui::CreateElement("fill", &parent);
  auto& f = *fill.GetComponent<RectTransform>();
  f.Stretch();
  f.sizeDelta = {-20, -20};
  ExpectRect(f.screenRect(), 15, 900, 105, 940);  // (30,1800)-(210,1880) at half scale

  GameObject& corner = Ui::CreateElement("corner", &parent);
  auto& k = *corner.GetComponent<RectTransform>();
  // The corner of the child meets the parent's top-right corner at (220,1890), so it covers
  // (210,1880)-(220,1890), halved on this screen.
  k.anchorMin = k.anchorMax = k.pivot = {1, 1};
  k.sizeDelta = {10, 10};
  ExpectRect(k.screenRect(), 105, 940, 110, 945);
}

TEST(UiLayout, CanvasGrowsAlongTheLongerAxisOnOtherShapes) {
  {
    // The scale is the smaller of width / 1080 and height / 1920, here 1 against about 1.22, and
    // the spare height enlarges the canvas. Canvas is asked without naming a world, so each
    // UiWorld has its own block and is gone before the next one is made.
    UiWorld tall(1080, 2340);
    EXPECT_FLOAT_EQ(Canvas::ScaleFactor(), 1.0f);
    EXPECT_FLOAT_EQ(Canvas::CanvasSize().y, 2340.0f);
    GameObject& o = Ui::CreateElement("top-left", &tall.canvas);
    auto& rt = *o.GetComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = rt.pivot = {0, 1};
    rt.anchoredPosition = {20, -30};
    rt.sizeDelta = {200, 100};
    ExpectRect(rt.screenRect(), 20, 2210, 220, 2310);
  }
  {
    UiWorld wide(1920, 1080);
    EXPECT_FLOAT_EQ(Canvas::ScaleFactor(), 1080.0f / 1920.0f);
    // The height decides here: 1080 / 1920 = 0.5625, and 1920 pixels divided by that make a canvas
    // about 3413 units wide. The reference area takes 607.5 by 1080 pixels of it.
    EXPECT_NEAR(Canvas::CanvasSize().x, 1920.0f * 1920.0f / 1080.0f, 0.1f);
    // A 1080×1920 reference area still fits in full.
    GameObject& o = Ui::CreateElement("reference", &wide.canvas);
    o.GetComponent<RectTransform>()->sizeDelta = {1080, 1920};
    Rect r = o.GetComponent<RectTransform>()->screenRect();
    EXPECT_GE(r.xMin, -0.01f);
    EXPECT_LE(r.xMax, 1920.01f);
    EXPECT_NEAR(r.height(), 1080.0f, 0.01f);
  }
}

TEST(UiLayout, LocalScaleAndRotationApplyAboutThePivot) {
  UiWorld ui;
  GameObject& pulse = ui.Element("pulse", {0, 0}, {100, 50});
  // Twice the size about the centre (540,960) gives 200x100. The parent's scale applies to the
  // child's offset as well as to its size: its centre is at 540 + 10 * 2 = 560 and it is 20 wide.
  pulse.transform().SetLocalScale({2, 2, 1});
  ExpectRect(pulse.GetComponent<RectTransform>()->screenRect(), 440, 910, 640, 1010);
  GameObject& child = ui.Element("child", {10, 0}, {10, 10}, &pulse);
  ExpectRect(child.GetComponent<RectTransform>()->screenRect(), 550, 950, 570, 970);

  GameObject& turned = ui.Element("turned", {0, 0}, {100, 50});
  turned.transform().SetLocalRotation(90);
  auto& rt = *turned.GetComponent<RectTransform>();
  // After a quarter turn the sides swap: 50 wide and 100 tall about the same centre.
  ExpectRect(rt.screenRect(), 515, 910, 565, 1010);
  // The first point is inside only because of the rotation, and the second would be inside only
  // without it, so the test must use the turned shape.
  EXPECT_TRUE(rt.ContainsScreenPoint({540, 1000}));
  EXPECT_FALSE(rt.ContainsScreenPoint({580, 960}));

  turned.AddComponent<Image>();
  pulse.AddComponent<Image>();
  UiDrawList list = BuildUiDrawList();
  const UiDrawItem* t = FindItem(list, turned);
  ASSERT_NE(t, nullptr);
  // The draw item keeps the unrotated rectangle and gives the angle separately, unlike
  // screenRect(), which encloses the turned shape. Scale, in contrast, is already part of the
  // item's rectangle.
  ExpectRect(t->rect, 490, 935, 590, 985);
  EXPECT_NEAR(t->rotation, 90, 0.01f);
  const UiDrawItem* p = FindItem(list, pulse);
  ASSERT_NE(p, nullptr);
  ExpectRect(p->rect, 440, 910, 640, 1010);
  EXPECT_EQ(p->rotation, 0);
}

TEST(UiLayout, SizeAndOffsetHelpersKeepTheAnchors) {
  UiWorld ui;
  GameObject& tab = ui.Element("tab", {0, 0}, {300, 40});
  auto& rt = *tab.GetComponent<RectTransform>();
  // Both anchors are at one point, so the size is simply sizeDelta, and the other axis must stay
  // as it was.
  rt.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 50);
  EXPECT_FLOAT_EQ(rt.size().y, 50);
  EXPECT_FLOAT_EQ(rt.size().x, 300);

  GameObject& band = Ui::CreateElement("band", &ui.canvas);
  auto& b = *band.GetComponent<RectTransform>();
  b.Stretch();
  b.SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 50);
  // Stretched anchors already span 1920, so a height of 50 needs a sizeDelta of 50 - 1920 = -1870.
  EXPECT_FLOAT_EQ(b.sizeDelta.y, 50 - 1920);
  EXPECT_FLOAT_EQ(b.size().y, 50);
  EXPECT_FLOAT_EQ(b.size().x, 1080);

  GameObject& inset = Ui::CreateElement("inset", &ui.canvas);
  auto& i = *inset.GetComponent<RectTransform>();
  i.Stretch();
  i.sizeDelta = {-40, -40};
  // The 40 units taken off are split evenly by the centred pivot, 20 on each side; the upper
  // corner's offset is negative because it points inwards.
  EXPECT_EQ(i.offsetMin(), (Vector2{20, 20}));
  EXPECT_EQ(i.offsetMax(), (Vector2{-20, -20}));
  // Each setter moves one corner and must leave the opposite one in place, though both rewrite the
  // same position and size. The result runs from (10,30) to (1080 - 50, 1920 - 5).
  i.SetOffsetMin({10, 30});
  i.SetOffsetMax({-50, -5});
  ExpectRect(i.screenRect(), 10, 30, 1030, 1915);
}

// The layout keeps each rectangle's placement while what it is made from stays the same; every
// change to those inputs must show at the next read, exactly as in a world that never kept one.
struct Chain {
  // The values make leaf depend on both levels above it: middle is 0.8 * 600 - 20 = 460 wide and
  // 0.5 * 900 = 450 tall, so a change to outer reaches leaf through middle.
  explicit Chain(UiWorld& ui) {
    outer = &Ui::CreateElement("outer", &ui.canvas);
    middle = &Ui::CreateElement("middle", outer);
    leaf = &Ui::CreateElement("leaf", middle);
    Rt(*outer).sizeDelta = {600, 900};
    Rt(*outer).anchoredPosition = {-40, 120};
    Rt(*middle).anchorMin = {0.1f, 0.2f};
    Rt(*middle).anchorMax = {0.9f, 0.7f};
    Rt(*middle).sizeDelta = {-20, 0};
    Rt(*leaf).pivot = {0, 1};
    Rt(*leaf).sizeDelta = {120, 48};
    Rt(*leaf).anchoredPosition = {7, -9};
  }
  static RectTransform& Rt(GameObject& o) { return *o.GetComponent<RectTransform>(); }
  GameObject* outer;
  GameObject* middle;
  GameObject* leaf;
};

// apply is a plain function pointer, so its lambdas cannot capture; what they change is reached
// through the Chain or through static calls such as Screen::SetSize.
struct PlacementChange {
  const char* name;
  void (*apply)(Chain&);
};

const PlacementChange kChanges[] = {
    {"own position",
     [](Chain& c) {
       Chain::Rt(*c.leaf).anchoredPosition = {30, 5};
     }},
    {"own size", [](Chain& c) { Chain::Rt(*c.leaf).sizeDelta.x = 200; }},
    {"parent pivot",
     [](Chain& c) {
       Chain::Rt(*c.middle).pivot = {0.25f, 0.8f};
     }},
    {"grandparent anchors",
     [](Chain& c) {
       Chain::Rt(*c.outer).SetAnchors({0.1f, 0}, {0.6f, 1});
     }},
    {"parent scale",
     [](Chain& c) {
       c.middle->transform().SetLocalScale({1.5f, 0.75f, 1});
     }},
    {"grandparent rotation", [](Chain& c) { c.outer->transform().SetLocalRotation(12.5f); }},
    {"own rotation to zero and back",
     [](Chain& c) {
       // Negative zero equals zero in a comparison but has other bits. The read in between lets a
       // placement be kept for this rotation before the angle changes again.
       c.leaf->transform().SetLocalRotation(-0.0f);
       (void)Chain::Rt(*c.leaf).screenRect();
       c.leaf->transform().SetLocalRotation(33);
     }},
    {"screen size", [](Chain&) { Screen::SetSize(720, 1600); }},
    {"new parent", [](Chain& c) { c.leaf->SetParent(c.outer, false); }},
    {"parent loses its rectangle", [](Chain& c) { c.middle->RemoveComponent(Chain::Rt(*c.middle)); }},
    {"parent's rectangle becomes a root canvas",
     [](Chain& c) {
       // The parent link is cut first, so that the Canvas is added to an object at the top of its
       // own tree.
       c.middle->SetParent(nullptr, false);
       c.middle->AddComponent<Canvas>();
     }},
};

// Compared as raw bytes, so it must hold plain values without padding; a pointer or a gap could
// make equal placements look different. Read fills the members in the order declared here.
struct Placed {
  Rect screen, local;
  UiAffine toScreen, toParent;
};

Placed Read(const RectTransform& rt) { return {rt.screenRect(), rt.rect(), rt.LocalToScreen(), rt.LocalToParent()}; }

// No tolerance, and stricter than ==: even 0 and -0 differ. The message prints just the lower
// corner on screen, so the two printed pairs can be equal when another member differs.
void ExpectSameBits(const Placed& a, const Placed& b) {
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0)
      << "screen " << a.screen.xMin << "," << a.screen.yMin << " / " << b.screen.xMin << "," << b.screen.yMin;
}

TEST(UiLayout, AKeptPlacementFollowsEveryChangeOfWhatItIsMadeFrom) {
  for (const PlacementChange& change : kChanges) {
    SCOPED_TRACE(change.name);
    Placed expected;
    {
      // The reference result: the change is made before Read is called, so the placement is
      // computed from the final inputs.
      UiWorld fresh(1080, 1920);
      Chain c(fresh);
      change.apply(c);
      expected = Read(Chain::Rt(*c.leaf));
    }
    UiWorld ui(1080, 1920);
    Chain c(ui);
    // These reads come before the change on purpose. Without them nothing would be kept for leaf
    // or its parent, and an outdated placement could not show up.
    const Placed before = Read(Chain::Rt(*c.leaf));
    (void)Read(Chain::Rt(*c.middle));
    change.apply(c);
    const Placed after = Read(Chain::Rt(*c.leaf));
    ExpectSameBits(after, expected);
    // Guards the table itself: an entry that moved nothing would pass the comparison above even if
    // changes went unnoticed.
    EXPECT_NE(std::memcmp(&before, &after, sizeof before), 0) << "the change should move the leaf";
  }
}

TEST(UiLayout, ACopyIsPlacedUnderItsOwnParent) {
  UiWorld ui(1080, 1920);
  Chain c(ui);
  // Reading first means the source already has a kept placement when it is cloned, and the copy
  // must not go on using it under another parent.
  const Placed original = Read(Chain::Rt(*c.leaf));
  GameObject& copy = c.leaf->Clone(c.outer);
  // The reference world below leaves this assignment out, so matching bits also require Clone to
  // have carried the position over.
  Chain::Rt(copy).anchoredPosition = Chain::Rt(*c.leaf).anchoredPosition;
  const Placed copied = Read(Chain::Rt(copy));
  EXPECT_NE(std::memcmp(&original, &copied, sizeof original), 0);
  // What the copy's place is when nothing was kept before.
  Placed expected;
  {
    UiWorld fresh(1080, 1920);
    Chain f(fresh);
    GameObject& other = f.leaf->Clone(f.outer);
    expected = Read(Chain::Rt(other));
  }
  ExpectSameBits(copied, expected);
}

}  // namespace
