// The largest score and coin count the game can show fit their labels on one line, measured in
// the font the labels are drawn with.
#include <SDL_ttf.h>
#include <gtest/gtest.h>

#include <climits>

#include "core/NumberText.h"
#include "engine/sdl/FontLibrary.h"
#include "platform/Preferences.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "ui/AuthoredInterface.h"

namespace {
TEST(ScoreLabels, TheLargestNumberFitsOnOneLine) {
  if (TTF_Init() != 0) GTEST_SKIP() << "no SDL_ttf";
  {
    FontLibrary fonts;
    if (fonts.boldPath().empty()) GTEST_SKIP() << "no font installed";
    Preferences::Close();
    SetCurrentCulture(InvariantCulture());
    AuthoredInterface game;
    const std::string largest = FormatN0(INT_MAX);
    ASSERT_EQ(largest, "2,147,483,647");
    for (const char* path : {"HUD/Score", "HUD/Coins", "Main Menu/Best", "Spawn Menu/Card/Score",
                             "Spawn Menu/Card/Best", "Customization/Card/Coins"}) {
      SCOPED_TRACE(path);
      const Text& label = game.Get<Text>(path);
      TTF_Font* font = fonts.Get(static_cast<int>(label.fontSize()), label.bold());
      ASSERT_NE(font, nullptr);
      int w = 0, h = 0;
      ASSERT_EQ(TTF_SizeUTF8(font, largest.c_str(), &w, &h), 0);
      // Both in reference units: the font size is, and so is the label's own width.
      EXPECT_LE(static_cast<float>(w), game.Get<RectTransform>(path).size().x);
    }
    Preferences::Close();
  }
  TTF_Quit();
}
}  // namespace
