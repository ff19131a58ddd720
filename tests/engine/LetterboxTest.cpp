// The game's 9:16 area inside windows of any shape, and touches mapped through it.
#include <gtest/gtest.h>

#include "engine/Letterbox.h"

namespace {
struct FitCase {
  int outW, outH;
  int x, y, w, h;
};

TEST(Letterbox, FitsTheGameCentredWithBarsBesideOrAbove) {
  const FitCase cases[] = {
      {540, 960, 0, 0, 540, 960},      // the game's own size
      {1080, 1920, 0, 0, 1080, 1920},  // twice as large
      {900, 700, 253, 0, 394, 700},    // landscape: bars left and right
      {540, 1200, 0, 120, 540, 960},   // taller than 9:16: bars above and below
      {270, 480, 0, 0, 270, 480},      // smaller
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.outW << "x" << c.outH);
    const Letterbox b = Letterbox::Fit(540, 960, c.outW, c.outH);
    EXPECT_EQ(b.x, c.x);
    EXPECT_EQ(b.y, c.y);
    EXPECT_EQ(b.w, c.w);
    EXPECT_EQ(b.h, c.h);
    EXPECT_EQ(b.gameW, 540);
    EXPECT_EQ(b.gameH, 960);
  }
}

TEST(Letterbox, TheGameScreenIsTheLargestNineBySixteenArea) {
  struct Case {
    int outW, outH;
    bool taller;
    int w, h;
  } cases[] = {{540, 960, false, 540, 960},  {900, 700, false, 394, 700},    {540, 1200, false, 540, 960},
               {540, 1200, true, 540, 1200}, {1080, 1920, true, 1080, 1920}, {1200, 900, true, 506, 900}};
  for (const Case& c : cases) {
    int w = 0, h = 0;
    Letterbox::ScreenFor(c.outW, c.outH, w, h, c.taller);
    EXPECT_EQ(w, c.w) << c.outW << "x" << c.outH;
    EXPECT_EQ(h, c.h) << c.outW << "x" << c.outH;
  }
}

TEST(Letterbox, MapsOutputPointsToGamePixelsFromTheBottomLeft) {
  // 540×960 shown at 394×700 with 253 px bars: 700/960 output pixels per game pixel.
  const Letterbox b = Letterbox::Fit(540, 960, 900, 700);
  struct Case {
    Vector2 output;
    bool inside;
    Vector2 game;
  } cases[] = {
      {{253, 0}, true, {0, 960}},            // top-left corner of the area
      {{253 + 197, 350}, true, {270, 480}},  // its centre
      {{253 + 394 - 0.5f, 699.5f}, true, {539.31f, 0.69f}},
      {{100, 350}, false, {0, 480}},          // the left bar: edge of the area
      {{800, 350}, false, {540, 480}},        // the right bar
      {{253 + 394, 350}, false, {540, 480}},  // just past the right edge
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.output.x << "," << c.output.y);
    Vector2 game{-1, -1};
    EXPECT_EQ(b.ToGame(c.output, game), c.inside);
    const Vector2 clamped = b.ToGameClamped(c.output);
    EXPECT_NEAR(clamped.x, c.game.x, 0.02f);
    EXPECT_NEAR(clamped.y, c.game.y, 0.02f);
    if (c.inside) {
      EXPECT_NEAR(game.x, c.game.x, 0.02f);
      EXPECT_NEAR(game.y, c.game.y, 0.02f);
    }
  }
}

TEST(Letterbox, ASwipeIsTheSameFractionOfTheGameWhateverTheWindow) {
  for (const auto& [w, h] : {std::pair{540, 960}, std::pair{900, 700}, std::pair{1080, 1920}, std::pair{2000, 600}}) {
    const Letterbox b = Letterbox::Fit(540, 960, w, h);
    const float cx = b.x + b.w / 2.0f, top = b.y + b.h * 0.3f, bottom = b.y + b.h * 0.5f;
    const float dy = b.ToGameClamped({cx, top}).y - b.ToGameClamped({cx, bottom}).y;
    EXPECT_NEAR(dy / 960, 0.2f, 0.002f) << w << "x" << h;
  }
}
}  // namespace
