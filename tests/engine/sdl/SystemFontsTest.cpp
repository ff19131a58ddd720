// The system's font lookup: a family by name, only that family when asked, a substitute otherwise.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/sdl/FontLibrary.h"
#include "engine/sdl/SystemFonts.h"

namespace {

TEST(SystemFonts, FindsAnInstalledFamilyByName) {
  // fonts-dejavu-core is one of the build's dependencies.
  for (bool bold : {false, true}) {
    const std::string path = SystemFonts::Match("DejaVu Sans", bold, true);
    ASSERT_FALSE(path.empty()) << "bold " << bold;
    EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    EXPECT_NE(path.find("DejaVu"), std::string::npos) << path;
    EXPECT_EQ(path.find("Bold") != std::string::npos, bold) << path;
  }
}

TEST(SystemFonts, AnExactFamilyIsNeverASubstitute) {
  EXPECT_EQ(SystemFonts::Match("No Such Family Qx", false, true), "");
  // Without exactness the system answers with its nearest face.
  const std::string substitute = SystemFonts::Match("No Such Family Qx", false, false);
  EXPECT_TRUE(std::filesystem::is_regular_file(substitute)) << substitute;
}

TEST(SystemFonts, TheLabelsFontIsInter) {
  // fonts-inter is a dependency too: labels are set in it, regular and bold.
  EXPECT_NE(FontLibrary::FindFile(false).find("Inter"), std::string::npos) << FontLibrary::FindFile(false);
  EXPECT_NE(FontLibrary::FindFile(true).find("Inter"), std::string::npos) << FontLibrary::FindFile(true);
}

}  // namespace
