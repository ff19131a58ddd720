/*
 * Builds small UI trees in a UiWorld, flattens them with BuildUiDrawList and checks the items that
 * come out: colour, kind, order, rectangle and fill. A list is a snapshot, so after changing a
 * component the tests rebuild it, into the same UiDrawList, and look the item up again with
 * FindItem, which gives null for an object that is not drawn. The UiText test builds no list; it
 * watches the version number that a text item carries along.
 */
#include <gtest/gtest.h>

#include "tests/engine/ui/UiTestSupport.h"

namespace {

// Group alphas multiply along the path to the root, and the element's own colour alpha is applied
// on top. For deep that is 0.5 * 0.5 = 0.25 from the groups, times 0.8 = 0.2; direct sits under
// the outer group alone and gets 0.5 * 0.8 = 0.4.
TEST(UiDrawList, OpacityIsMultipliedDownTheTree) {
  UiWorld ui;
  GameObject& panel = ui.Element("panel", {0, 0}, {800, 800});
  auto& outer = panel.AddComponent<CanvasGroup>();
  outer.SetAlpha(0.5f);
  GameObject& direct = ui.Element("direct", {0, 0}, {100, 100}, &panel);
  direct.AddComponent<Image>().SetColor({1, 0, 0, 0.8f});
  GameObject& sub = ui.Element("sub", {0, 0}, {400, 400}, &panel);
  sub.AddComponent<CanvasGroup>().SetAlpha(0.5f);
  GameObject& deep = ui.Element("deep", {0, 0}, {100, 100}, &sub);
  deep.AddComponent<Image>().SetColor({0, 1, 0, 0.8f});

  // The groups alone make up this value; the image's own 0.8 is not part of it.
  EXPECT_FLOAT_EQ(Ui::EffectiveAlpha(deep), 0.25f);
  UiDrawList list = BuildUiDrawList();
  ASSERT_NE(FindItem(list, direct), nullptr);
  ASSERT_NE(FindItem(list, deep), nullptr);
  EXPECT_FLOAT_EQ(FindItem(list, direct)->color.a, 0.4f);
  EXPECT_FLOAT_EQ(FindItem(list, deep)->color.a, 0.2f);
  EXPECT_FLOAT_EQ(FindItem(list, deep)->color.g, 1.0f) << "opacity does not darken the colour";

  // One zero on the path makes the whole product zero. The call refills the list of the previous
  // build, so the old items have to be gone too.
  outer.SetAlpha(0);
  BuildUiDrawList(list);
  EXPECT_TRUE(list.items.empty()) << "a transparent panel draws nothing";
  // The setter limits the value to 1; a stored 1.7 would make children more opaque than their own
  // colour says.
  outer.SetAlpha(1.7f);
  EXPECT_FLOAT_EQ(outer.alpha(), 1.0f);
  outer.SetEnabled(false);
  EXPECT_FLOAT_EQ(Ui::EffectiveAlpha(deep), 0.5f) << "a disabled group does not count";
}

TEST(UiDrawList, ListsVisibleElementsBackToFrontWithTheirKinds) {
  // Half the 1080x1920 reference size, so lengths in the list are 0.5 times the values set on the
  // components.
  UiWorld ui(540, 960);
  GameObject& back = ui.Element("back", {0, 0}, {1080, 1920});
  back.AddComponent<Image>();
  GameObject& label = ui.Element("label", {0, 100}, {600, 80}, &back);
  Text& text = label.AddComponent<Text>();
  text.SetText("Best 1,234");
  text.SetAlignment(TextAnchor::MiddleCenter);
  text.SetBold(true);
  GameObject& picture = ui.Element("picture", {0, -100}, {128, 128}, &back);
  picture.AddComponent<RawImage>();
  // A Text without a string gives no item, and neither does the inactive object below, so five
  // elements lead to three items.
  GameObject& empty = ui.Element("empty label", {0, 0}, {10, 10}, &back);
  empty.AddComponent<Text>();
  GameObject& hidden = ui.Element("hidden", {0, 0}, {10, 10}, &back);
  hidden.AddComponent<Image>();
  hidden.SetActive(false);

  UiDrawList list = BuildUiDrawList();
  // An ASSERT, since the indexed reads below would run past the end of a shorter list. A parent
  // comes before its children, and siblings keep the order in which they were created.
  ASSERT_EQ(list.items.size(), 3u);
  EXPECT_EQ(list.items[0].object, &back);
  EXPECT_EQ(list.items[0].kind, UiDrawKind::Image);
  EXPECT_EQ(list.items[1].object, &label);
  EXPECT_EQ(list.items[1].kind, UiDrawKind::Text);
  EXPECT_EQ(list.items[1].text, "Best 1,234");
  EXPECT_FLOAT_EQ(list.items[1].fontSize, text.fontSize() * 0.5f);
  EXPECT_EQ(list.items[1].alignment, TextAnchor::MiddleCenter);
  EXPECT_TRUE(list.items[1].bold);
  EXPECT_EQ(list.items[1].textVersion, text.version());
  EXPECT_EQ(list.items[1].source, &text);
  EXPECT_EQ(list.items[2].kind, UiDrawKind::Picture);
  // The label's centre lies 100 above the canvas centre at 960 and its half height is 40: (960 +
  // 100 - 40) * 0.5 = 510 pixels.
  EXPECT_FLOAT_EQ(list.items[1].rect.yMin, (960 + 100 - 40) * 0.5f);
  EXPECT_FALSE(list.items[0].clipped);

  // The object's own scale multiplies the canvas scale: 1.5 * 0.5 = 0.75.
  label.transform().SetLocalScale({1.5f, 1.5f, 1});
  BuildUiDrawList(list);
  EXPECT_FLOAT_EQ(FindItem(list, label)->fontSize, text.fontSize() * 0.75f) << "a pulse scales the text";
}

TEST(UiDrawList, PreserveAspectFitsTheSpriteInsideTheRectangle) {
  UiWorld ui;
  auto sprite = std::make_shared<Sprite>();
  // A 2:1 sprite in a 400x400 square is limited by the width: it is enlarged by 2 to 400x200 and
  // centred, so its lower edge is at 960 - 100 = 860.
  sprite->pixelWidth = 200;
  sprite->pixelHeight = 100;
  GameObject& o = ui.Element("icon", {0, 0}, {400, 400});
  Image& image = o.AddComponent<Image>();
  image.sprite = sprite;
  image.preserveAspect = true;
  UiDrawList list = BuildUiDrawList();
  const UiDrawItem* item = FindItem(list, o);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->sprite, sprite.get());
  EXPECT_FLOAT_EQ(item->rect.width(), 400);
  EXPECT_FLOAT_EQ(item->rect.height(), 200);
  EXPECT_FLOAT_EQ(item->rect.yMin, 860);
}

TEST(UiText, VersionBumpsOnlyOnRealChanges) {
  UiWorld ui;
  GameObject& o = ui.Element("score", {0, 0}, {300, 80});
  Text& t = o.AddComponent<Text>();
  auto v = t.version();
  struct Step {
    const char* what;
    std::function<void()> change;
    bool bumps;
  };
  // The steps run in order on one Text and build on each other: each "same" step repeats the value
  // its predecessor set, so reordering the table changes what is expected.
  const Step steps[] = {
      {"new text", [&] { t.SetText("12"); }, true},
      {"same text", [&] { t.SetText("12"); }, false},
      {"new size", [&] { t.SetFontSize(60); }, true},
      {"same size", [&] { t.SetFontSize(60); }, false},
      {"new colour",
       [&] {
         t.SetColor({1, 0.4784f, 0.1765f, 1});
       },
       true},
      {"same colour",
       [&] {
         t.SetColor({1, 0.4784f, 0.1765f, 1});
       },
       false},
      {"bold", [&] { t.SetBold(true); }, true},
      {"still bold", [&] { t.SetBold(true); }, false},
      {"alignment", [&] { t.SetAlignment(TextAnchor::LowerRight); }, true},
      {"same alignment", [&] { t.SetAlignment(TextAnchor::LowerRight); }, false},
      {"moving the label",
       [&] {
         o.GetComponent<RectTransform>()->anchoredPosition = {5, 5};
       },
       false},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    auto now = t.version();
    // A real change counts exactly one up. The baseline then moves along, so one wrong step does
    // not make the following ones fail as well.
    EXPECT_EQ(now, s.bumps ? v + 1 : v);
    v = now;
  }
}

TEST(UiImage, FillAmountIsClampedAndReachesTheDrawList) {
  UiWorld ui;
  GameObject& ring = ui.Element("ring", {0, 0}, {200, 200});
  Image& image = ring.AddComponent<Image>();
  // These settings are written to the fields directly, while the amount goes through a setter that
  // keeps it within 0 to 1.
  image.fillMethod = FillMethod::Radial360;
  image.fillOrigin = static_cast<int>(Origin360::Top);
  image.fillClockwise = false;
  image.SetFillAmount(0.4f);
  UiDrawList list = BuildUiDrawList();
  const UiDrawItem* item = FindItem(list, ring);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->fillMethod, FillMethod::Radial360);
  EXPECT_FLOAT_EQ(item->fillAmount, 0.4f);
  EXPECT_EQ(item->fillOrigin, static_cast<int>(Origin360::Top));
  EXPECT_FALSE(item->fillClockwise);

  image.SetFillAmount(1.5f);
  EXPECT_FLOAT_EQ(image.fillAmount(), 1.0f);
  image.SetFillAmount(-0.2f);
  EXPECT_FLOAT_EQ(image.fillAmount(), 0.0f);
  BuildUiDrawList(list);
  EXPECT_EQ(FindItem(list, ring), nullptr) << "an empty ring draws nothing";
  // The stored amount is still 0 here. With no fill method the item is drawn whole and reports 1
  // in place of the stored value.
  image.fillMethod = FillMethod::None;
  BuildUiDrawList(list);
  ASSERT_NE(FindItem(list, ring), nullptr) << "without a fill method the amount is ignored";
  EXPECT_FLOAT_EQ(FindItem(list, ring)->fillAmount, 1.0f);
}

}  // namespace
