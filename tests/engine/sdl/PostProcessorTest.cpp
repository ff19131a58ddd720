#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/sdl/PostProcessor.h"

namespace {
// Every pixel worked out on its own, as the vignette is defined.
Uint32 VignettePixel(int x, int y, int w, int h) {
  float u = (x + 0.5f) / w * 2 - 1, v = (y + 0.5f) / h * 2 - 1;
  float r = std::sqrt(u * u + v * v) / std::sqrt(2.0f);
  float t = std::clamp((r - 0.35f) / 0.65f, 0.0f, 1.0f);
  float a = t * t * (3 - 2 * t);
  return static_cast<Uint32>(std::lround(std::clamp(a, 0.0f, 1.0f) * 255.0f)) << 24;
}

struct Size {
  int w, h;
};
class VignetteSize : public ::testing::TestWithParam<Size> {};
}  // namespace

// Odd and even sides, tiny ones, and a phone's view at three device pixels per point.
INSTANTIATE_TEST_SUITE_P(PostProcessorTest, VignetteSize,
                         ::testing::Values(Size{1, 1}, Size{2, 3}, Size{7, 5}, Size{405, 720}, Size{1080, 2340},
                                           Size{1081, 2339}));

TEST_P(VignetteSize, TheMirroredVignetteHasEveryPixelOfTheOneWorkedOutPixelByPixel) {
  const auto [w, h] = GetParam();
  const std::vector<Uint32> px = PostProcessor::VignettePixels(w, h);
  ASSERT_EQ(px.size(), static_cast<std::size_t>(w) * h);
  int different = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (px[static_cast<std::size_t>(y) * w + x] != VignettePixel(x, y, w, h)) ++different;
  EXPECT_EQ(different, 0);
  if (w > 2 && h > 2) {
    EXPECT_EQ(px[static_cast<std::size_t>(h / 2) * w + w / 2], 0u) << "clear in the middle";
    EXPECT_GT(px[0] >> 24, 200u) << "dark in the corner";
  }
}
