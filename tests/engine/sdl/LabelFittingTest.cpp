// Labels that must stay inside their rectangle: long names cut with an ellipsis, long numbers
// made smaller, characters the font lacks shown as a visible mark.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/sdl/FontLibrary.h"
#include "engine/sdl/LabelCache.h"
#include "engine/sdl/LabelFitting.h"
#include "engine/sdl/SdlTestSupport.h"

namespace {

class LabelFitting : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!sdl.ok()) GTEST_SKIP() << sdl.error();
    if (!fonts.Get(44, false)) GTEST_SKIP() << "no interface font installed";
  }
  OffscreenSdl sdl{64, 64};
  FontLibrary fonts;
};

TEST_F(LabelFitting, LongTextIsCutWithAnEllipsisAtACharacterBoundary) {
  TTF_Font* font = fonts.Get(44, false);
  struct Case {
    std::string text;
    int width;
  };
  const Case cases[] = {{std::string(64, 'W'), 360}, {"Zoë Zoë Zoë Zoë Zoë Zoë Zoë Zoë Zoë", 200}, {"Ada", 360}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string shown = Ellipsized(font, c.text, c.width);
    EXPECT_LE(LineWidth(font, shown), c.width);
    if (LineWidth(font, c.text) <= c.width) {
      EXPECT_EQ(shown, c.text);
      continue;
    }
    ASSERT_GE(shown.size(), 3u);
    EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
    EXPECT_EQ(c.text.compare(0, shown.size() - 3, shown, 0, shown.size() - 3), 0) << "a start of the text";
    EXPECT_GT(LineWidth(font, Ellipsized(font, c.text, c.width + 60)), LineWidth(font, shown)) << "as much as fits";
  }
}

TEST_F(LabelFitting, CharactersTheFontLacksBecomeAVisibleReplacement) {
  TTF_Font* font = fonts.Get(44, false);
  const std::string shown = WithVisibleGlyphs(font, "Ada \xF0\x9F\x98\x80 \xFF!");  // an emoji, a stray byte
  const std::string mark = TTF_GlyphIsProvided32(font, 0xFFFD) ? "\uFFFD" : "?";
  EXPECT_EQ(shown, "Ada " + mark + " " + mark + "!");
  EXPECT_EQ(WithVisibleGlyphs(font, "Zoë\nNext"), "Zoë\nNext") << "what the font has stays";
  // The stand-in face draws what it has (its emoji smiley) and the standard mark for the rest
  // (a Han character).
  if (TTF_Font* standIn = fonts.GetFallback(44, false)) {
    EXPECT_EQ(WithVisibleGlyphs(standIn, "\xF0\x9F\x98\x80 \xE6\xBC\xA2"), "\xF0\x9F\x98\x80 \uFFFD");
    EXPECT_FALSE(CoversText(font, "Ada \xF0\x9F\x98\x80"));
    EXPECT_TRUE(CoversText(font, "Zoë"));
  }
  LabelCache labels(sdl.renderer(), fonts);
  LabelCache::Label alone = labels.Get(this, 1, "\xF0\x9F\x98\x80", 44, false);
  ASSERT_NE(alone.texture, nullptr);
  EXPECT_GT(alone.width, 10);
}

TEST_F(LabelFitting, OneLineLabelsStayInsideTheirWidthAndShrinkOnlyWhenAsked) {
  LabelCache labels(sdl.renderer(), fonts);
  const int line = TTF_FontLineSkip(fonts.Get(44, true));
  struct Case {
    std::string text;
    int width;
    TextOverflow overflow;
  };
  const Case cases[] = {{std::string(64, 'W'), 360, TextOverflow::Ellipsis},
                        {"2,147,483,647", 260, TextOverflow::Shrink},
                        {"2,147,483,647", 120, TextOverflow::Shrink}};
  int owner = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " in " + std::to_string(c.width));
    LabelCache::Label l = labels.Get(&c, 1, c.text, 44, true, c.width, 2, c.overflow);
    ASSERT_NE(l.texture, nullptr);
    EXPECT_LE(l.width, c.width);
    EXPECT_LE(l.height, line + 2) << "one line";
    ++owner;
  }
  // Wrapping labels keep wrapping.
  LabelCache::Label wrapped = labels.Get(&owner, 1, std::string(64, 'W'), 44, true, 360, 0);
  EXPECT_GT(wrapped.height, 2 * line);
}

}  // namespace

namespace {
TEST_F(LabelFitting, EachFaceIsOpenedOnceAndEverySizeMeasuresAsIfOpenedAtIt) {
  for (int size : {12, 44, 90, 44}) {
    SCOPED_TRACE(size);
    TTF_Font* shared = fonts.Get(size, false);
    TTF_Font* own = TTF_OpenFont(fonts.regularPath().c_str(), size);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(TTF_FontHeight(shared), TTF_FontHeight(own));
    EXPECT_EQ(LineWidth(shared, "Zoë scored 1,234"), LineWidth(own, "Zoë scored 1,234"));
    TTF_CloseFont(own);
  }
  fonts.Get(20, true);
  EXPECT_EQ(fonts.Get(12, false), fonts.Get(90, false)) << "one face for every size";
  EXPECT_EQ(fonts.openFaces(), fonts.boldPath() == fonts.regularPath() ? 1u : 2u);
}
}  // namespace
