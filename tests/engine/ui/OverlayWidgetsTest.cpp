#include <gtest/gtest.h>

#include <cmath>

#include "engine/services/OverlayWidgets.h"
#include "platform/Content.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

/// The alpha of the sprite's pixel (x, y), row 0 at the top.
int Alpha(const Sprite& s, int x, int y) {
  return s.Pixels()[(static_cast<std::size_t>(y) * s.pixelWidth + x) * 4 + 3];
}

TEST(OverlayWidgets, DialogButtonsHaveHalfCirclesForEnds) {
  // The pill is a disc sliced at its radius: drawn with corners of half the button's height, the
  // two halves of the disc are the ends.
  const SpriteRef pill = ContentLibrary::Sprite("pill");
  const int size = pill->pixelWidth;
  ASSERT_EQ(pill->pixelHeight, size);
  EXPECT_EQ(pill->borderLeft, size / 2 - 1);
  EXPECT_EQ(pill->borderTop, pill->borderLeft);
  const float c = (size - 1) / 2.0f, r = size / 2.0f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const float d = std::hypot(x - c, y - c);
      if (d < r - 2) {
        ASSERT_GT(Alpha(*pill, x, y), 200) << "inside the disc at " << x << "," << y;
      }
      if (d > r + 1) {
        ASSERT_LT(Alpha(*pill, x, y), 40) << "outside the disc at " << x << "," << y;
      }
    }

  for (Vector2 box : {Vector2{640, 120}, Vector2{420, 120}, Vector2{640, 200}}) {
    UiWorld ui(540, 960);
    Button& b = OverlayWidgets::AddButton(ui.canvas, "Quit", "Quit", {0, 0}, box, Color::White());
    UiDrawList list = BuildUiDrawList();
    const UiDrawItem* item = FindItem(list, b.gameObject());
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->sprite, pill.get()) << box.x << "x" << box.y;
    EXPECT_FLOAT_EQ(item->sliceBorder, item->rect.height() / 2) << box.x << "x" << box.y;
  }
}

}  // namespace
