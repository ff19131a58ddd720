/*
 * Runs the software composer over a small image in memory and checks its vignette and bloom
 * separately, then with both off. Each test paints a Frame, lets Compose change those pixels in
 * place and looks at the same buffer afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/sdl/SoftwareComposer.h"

namespace {
constexpr int kW = 64, kH = 96;

struct Frame {
  // Starts opaque black. Alpha sits in the top byte and red in the next, which is what the shifts
  // by 24 and 16 rely on.
  std::vector<std::uint32_t> px = std::vector<std::uint32_t>(kW * kH, 0xFF000000u);
  std::uint32_t& at(int x, int y) { return px[static_cast<std::size_t>(y) * kW + x]; }
  static int Red(std::uint32_t p) { return static_cast<int>((p >> 16) & 255); }
  static int Alpha(std::uint32_t p) { return static_cast<int>(p >> 24); }
  // The end corner is excluded: 28 to 36 fills columns 28 through 35.
  void Fill(int x0, int y0, int x1, int y1, std::uint32_t c) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) at(x, y) = c;
  }
};

PostProcessProfile Profile(bool bloom, bool vignette) {
  PostProcessProfile p;
  p.bloom = bloom;
  p.vignette = vignette;
  return p;
}
}  // namespace

TEST(SoftwareComposerTest, TheVignetteDarkensTheCornersAndLeavesTheMiddleAndAlphaAlone) {
  Frame f;
  f.Fill(0, 0, kW, kH, 0xFFC8C8C8u);
  SoftwareComposer c;
  c.Compose(f.px.data(), kW, kH, kW * 4, Profile(false, true));
  EXPECT_EQ(Frame::Red(f.at(kW / 2, kH / 2)), 200) << "untouched in the middle";
  // 0xC8 is 200, so the corner must land between 100 and 150; darkening by 0.35 would give 130.
  const int corner = Frame::Red(f.at(0, 0));
  EXPECT_LT(corner, 200 * 0.75) << "darkened at the corners";
  EXPECT_GT(corner, 200 * 0.5) << "by about the profile's 0.35";
  EXPECT_LT(Frame::Red(f.at(0, 0)), Frame::Red(f.at(kW / 4, kH / 4))) << "more toward the corners";
  EXPECT_EQ(Frame::Alpha(f.at(0, 0)), 255);
}

TEST(SoftwareComposerTest, ABrightSpotGlowsIntoTheDarkAroundItAndDimOnesDoNot) {
  Frame f;
  f.Fill(28, 44, 36, 52, 0xFFFFFFFFu);  // a bright 8×8 square in the middle
  f.Fill(0, 0, 8, 8, 0xFF1E1E1Eu);      // a dim one in a corner
  SoftwareComposer c;
  c.Compose(f.px.data(), kW, kH, kW * 4, Profile(true, false));
  EXPECT_EQ(Frame::Red(f.at(32, 48)), 255) << "the spot stays white";
  // Row 40 is four above the square's top row 44, and column 24 four left of its edge at 28. Both
  // were black before, so whatever red they hold came from the bloom.
  EXPECT_GT(Frame::Red(f.at(32, 40)), 10) << "glow above the spot";
  EXPECT_GT(Frame::Red(f.at(24, 48)), 10) << "glow beside it";
  EXPECT_EQ(Frame::Red(f.at(32, 10)), 0) << "far away stays black";
  EXPECT_EQ(Frame::Red(f.at(12, 4)), 0) << "a dim patch does not glow";
  EXPECT_EQ(Frame::Red(f.at(4, 4)), 0x1E);
}

TEST(SoftwareComposerTest, AProfileWithoutEffectsChangesNothing) {
  Frame f;
  f.Fill(10, 10, 30, 30, 0xFF8040FFu);
  const std::vector<std::uint32_t> before = f.px;
  SoftwareComposer c;
  c.Compose(f.px.data(), kW, kH, kW * 4, Profile(false, false));
  // Whole pixels are compared, so a change in alpha or in a single colour channel fails too.
  EXPECT_EQ(f.px, before);
}
