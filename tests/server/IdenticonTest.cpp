/*
 * Encodes a small image with the PNG writer and reads it back through the tests' own decoder, then
 * checks avatars pixel by pixel for size, mirroring, colour count and a stable result per id.
 */
#include <gtest/gtest.h>

#include <set>

#include "PngDecoder.h"
#include "server/Identicon.h"
#include "server/PngWriter.h"

namespace flarewisp::server {
namespace {

TEST(PngWriter, WritesAFileThatDecodesToTheSamePixels) {
  RgbImage image;
  image.width = 3;
  image.height = 2;
  // 3 x 2 pixels at 3 bytes each: 18 values, row by row.
  image.pixels = {255, 0, 0, 0, 255, 0, 0, 0, 255, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  const auto decoded = test::DecodeSimplePng(EncodePng(image));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 3);
  EXPECT_EQ(decoded->height, 2);
  EXPECT_EQ(decoded->pixels, image.pixels);
}

TEST(PngWriter, RefusesABufferOfTheWrongSize) {
  RgbImage image;
  image.width = 2;
  image.height = 2;
  // 2 x 2 pixels at 3 bytes each need 12 bytes, so 5 cannot match the size.
  image.pixels.resize(5);
  EXPECT_THROW(EncodePng(image), std::invalid_argument);
}

TEST(Identicon, IsSquareMirroredTwoColouredAndStablePerId) {
  const RgbImage a = MakeIdenticon("1234567890", 200);
  ASSERT_EQ(a.width, 200);
  ASSERT_EQ(a.height, 200);
  EXPECT_EQ(MakeIdenticon("1234567890", 200).pixels, a.pixels);
  EXPECT_NE(MakeIdenticon("1234567891", 200).pixels, a.pixels);

  std::set<std::array<std::uint8_t, 3>> colours;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) {
      const auto* p = &a.pixels[(y * 200 + x) * 3];
      // The mirror of column x is 199 - x, so column 0 is checked against column 199.
      const auto* q = &a.pixels[(y * 200 + (199 - x)) * 3];
      colours.insert({p[0], p[1], p[2]});
      ASSERT_TRUE(p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) << x << "," << y;
    }
  }
  EXPECT_LE(colours.size(), 2u);
}

}  // namespace
}  // namespace flarewisp::server
