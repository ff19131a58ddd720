/*
 * Makes small pictures in memory, encodes them as PNG or JPEG and feeds the bytes to
 * ReadPictureSize, DecodePicture and RawImage::SetPictureFromEncodedBytes. PNG keeps pixels
 * exactly and can be compared byte for byte; JPEG is lossy and gets a tolerance. Other tests hand
 * in damaged or oversized data and expect a refusal that leaves the picture already shown in
 * place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/EncodedPicture.h"
#include "tests/engine/ui/UiTestSupport.h"

namespace {

/// Encodes a w×h RGBA picture (row 0 at the top); png false means JPEG.
std::string Encode(int w, int h, const std::vector<unsigned char>& rgba, bool png) {
  std::string bytes = EncodePicture(w, h, rgba, png ? PictureFormat::Png : PictureFormat::Jpeg);
  // EXPECT and not ASSERT, because ASSERT returns without a value and needs a void function.
  EXPECT_FALSE(bytes.empty()) << "the picture could not be encoded";
  return bytes;
}

std::vector<unsigned char> Checker(int w, int h) {
  std::vector<unsigned char> px(static_cast<std::size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Four bytes per pixel, row by row. Pixel (2,1) of a 5 wide picture starts at (1 * 5 + 2) *
      // 4 = 28 and holds 80, 60, 255, 235. Red, green and alpha vary with position, so swapped
      // axes or channels show; sizes must stay small, as x * 40 leaves the byte range from x = 7.
      unsigned char* p = &px[(y * w + x) * 4];
      p[0] = static_cast<unsigned char>(x * 40);
      p[1] = static_cast<unsigned char>(y * 60);
      p[2] = (x + y) % 2 ? 255 : 0;
      p[3] = static_cast<unsigned char>(255 - x * 10);
    }
  return px;
}

TEST(UiPicture, DecodesPngIntoExactRgbaPixels) {
  UiWorld ui;
  GameObject& o = ui.Element("picture", {0, 0}, {128, 128});
  RawImage& picture = o.AddComponent<RawImage>();
  auto pixels = Checker(5, 3);
  ASSERT_TRUE(picture.SetPictureFromEncodedBytes(Encode(5, 3, pixels, true)));
  ASSERT_NE(picture.texture, nullptr);
  EXPECT_EQ(picture.texture->pixelWidth, 5);
  EXPECT_EQ(picture.texture->pixelHeight, 3);
  // Alpha is below 255 in most columns, so this also fails if colours come back multiplied by
  // alpha.
  EXPECT_EQ(picture.texture->Pixels(), pixels);

  UiDrawList list = BuildUiDrawList();
  ASSERT_NE(FindItem(list, o), nullptr);
  EXPECT_EQ(FindItem(list, o)->kind, UiDrawKind::Picture);
  EXPECT_EQ(FindItem(list, o)->sprite, picture.texture.get());
}

TEST(UiPicture, DecodesJpeg) {
  std::vector<unsigned char> grey(16 * 16 * 4, 128);
  // Every fourth byte from index 3 is alpha; the colour bytes keep the 128.
  for (std::size_t i = 3; i < grey.size(); i += 4) grey[i] = 255;
  std::string jpeg = Encode(16, 16, grey, false);
  SpriteRef s = DecodePicture(jpeg.data(), jpeg.size());
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->pixelWidth, 16);
  EXPECT_EQ(s->pixelHeight, 16);
  // An even grey may still shift a little in JPEG. The format stores no alpha, so decoding has to
  // supply 255.
  EXPECT_NEAR(s->Pixels()[0], 128, 4);
  EXPECT_EQ(s->Pixels()[3], 255);
}

TEST(UiPicture, BadBytesAreRejectedAndKeepThePreviousPicture) {
  UiWorld ui;
  RawImage& picture = ui.Element("picture", {0, 0}, {128, 128}).AddComponent<RawImage>();
  std::string good = Encode(4, 4, Checker(4, 4), true);
  ASSERT_TRUE(picture.SetPictureFromEncodedBytes(good));
  const Sprite* before = picture.texture.get();

  // The first 8 bytes are the PNG signature, so the data is recognised as PNG and must fail later
  // on.
  std::string pngHeaderThenJunk = good.substr(0, 8) + std::string(64, '\x5a');
  const std::string bad[] = {
      "",
      "<html>404 Not Found</html>",
      good.substr(0, good.size() / 2),
      pngHeaderThenJunk,
      std::string(18, '\0') + std::string(100, '\x7f'),  // could pass for a headerless picture format
  };
  for (const auto& bytes : bad) {
    EXPECT_FALSE(picture.SetPictureFromEncodedBytes(bytes)) << bytes.size() << " bytes";
    // Comparing addresses shows that the old texture was kept, not cleared or replaced by an equal
    // one.
    EXPECT_EQ(picture.texture.get(), before);
  }
}

TEST(UiPicture, HeadersTellTheSizeBeforeDecoding) {
  struct Case {
    int w, h;
    bool png;
  };
  // 1025 and 1030 do not fit in one byte, so a reader that took a single byte or the wrong byte
  // order would get them wrong.
  for (const Case& c : {Case{3, 2, true}, Case{3, 2, false}, Case{1025, 7, true}, Case{640, 1030, false}}) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + (c.png ? " png" : " jpeg"));
    const std::string bytes =
        Encode(c.w, c.h, std::vector<unsigned char>(static_cast<std::size_t>(c.w) * c.h * 4), c.png);
    int w = 0, h = 0;
    ASSERT_TRUE(ReadPictureSize(bytes.data(), bytes.size(), w, h));
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
  }
  int w = 0, h = 0;
  EXPECT_FALSE(ReadPictureSize("GIF89a", 6, w, h));
  // The JPEG start marker alone: the frame header that holds the size never comes.
  EXPECT_FALSE(ReadPictureSize("\xFF\xD8\xFF", 3, w, h));
}

TEST(UiPicture, PicturesAboveTheSideLimitAreRefusedFromTheirHeader) {
  const int side = 1024;
  const std::string fits = Encode(side, side, std::vector<unsigned char>(side * side * 4), true);
  // One side over the limit is enough for a refusal, however few pixels there are.
  const std::string wide = Encode(side + 1, 1, std::vector<unsigned char>((side + 1) * 4), true);
  EXPECT_TRUE(DecodePicture(fits.data(), fits.size(), side));
  EXPECT_FALSE(DecodePicture(wide.data(), wide.size(), side));
  EXPECT_TRUE(DecodePicture(wide.data(), wide.size())) << "no limit asked, none applied";
  // A header alone that claims a huge picture is refused without reading on.
  std::string claim = wide.substr(0, 24);
  // In PNG the width is a big-endian number at offset 16, after the signature and the chunk's
  // length and type: 0x1F40 = 8000. The 24 bytes end right after the height, before any pixel
  // data.
  claim[16] = 0, claim[17] = 0, claim[18] = 0x1F, claim[19] = 0x40;  // width 8000
  EXPECT_FALSE(DecodePicture(claim.data(), claim.size(), side));
}

}  // namespace
