/*
 * Checks two small interface components. Screenshot is tested through the folder it creates beside
 * the data folder, named after the current screen size, and through its removal from its own
 * object; PhoneSpecificUI through the layout rectangle it brings along. The screenshot tests share
 * a fixture that points AppServices at a temporary data folder and resets it afterwards, since
 * that setting is static.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Engine.h"
#include "platform/AppServices.h"
#include "platform/GameObject.h"
#include "platform/InterfaceToolkit.h"
#include "platform/Screen.h"
#include "ui/PhoneSpecificUI.h"
#include "ui/Screenshot.h"

namespace fs = std::filesystem;

namespace {

class ScreenshotFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() /
           ("flarewisp-shots-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    // The data folder sits one level down because screenshots go beside it, which keeps them
    // inside the folder that TearDown removes.
    fs::create_directories(root / "data");
    AppServices::SetDataFolder((root / "data").string());
  }
  void TearDown() override {
    AppServices::SetDataFolder("");
    fs::remove_all(root);
  }
  // The expected name is relative and uses the platform's separator, as in Screenshots/1080x1920
  // where that is a slash.
  static std::string Expected(int w, int h) {
    return std::string("Screenshots") + AppServices::PathSeparator() + std::to_string(w) + "x" + std::to_string(h);
  }
  // Built with the fixture, before SetUp runs, so the screen size is known when a test asks for
  // the folder.
  Engine engine{EngineConfig{.screenWidth = 1080, .screenHeight = 1920}};
  fs::path root;
};

TEST_F(ScreenshotFolder, CreatesTheNestedFolderOnceAndNamesItTheSameWay) {
  const fs::path folder = root / "Screenshots" / "1080x1920";
  ASSERT_FALSE(fs::exists(folder));
  EXPECT_EQ(Screenshot::Folder(), Expected(1080, 1920));
  ASSERT_TRUE(fs::is_directory(folder));
  // Nested folders, not one directory whose name holds the separators.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "Screenshots"), fs::directory_iterator()), 1);
  // A marker file: if the second call recreated the folder, it would be lost.
  std::ofstream(folder / "shot.png") << "x";

  EXPECT_EQ(Screenshot::Folder(), Expected(1080, 1920));
  EXPECT_TRUE(fs::exists(folder / "shot.png"));
  // The data folder holds nothing but what was there.
  EXPECT_TRUE(fs::is_empty(root / "data"));
}

TEST_F(ScreenshotFolder, ARotatedScreenGetsASecondFolder) {
  Screenshot::Folder();
  Screen::SetSize(1920, 1080);
  EXPECT_EQ(Screenshot::Folder(), Expected(1920, 1080));
  EXPECT_TRUE(fs::is_directory(root / "Screenshots" / "1080x1920"));
  EXPECT_TRUE(fs::is_directory(root / "Screenshots" / "1920x1080"));
}

TEST_F(ScreenshotFolder, TheComponentRemovesItselfAndLeavesItsObject) {
  GameObject& o = Ui::CreateElement("Shots");
  o.AddComponent<Screenshot>();
  // The component is gone as soon as AddComponent returns, before any step. The step afterwards
  // shows that its object was not removed with it.
  EXPECT_EQ(o.GetComponent<Screenshot>(), nullptr);
  engine.Step(1.0 / 60);
  EXPECT_TRUE(o.activeSelf());
  EXPECT_NE(o.GetComponent<RectTransform>(), nullptr);
}

TEST(PhoneSpecificUI, ItsObjectCarriesALayoutRectangle) {
  Engine engine;
  // Created through the scene and not through Ui, so it starts without a RectTransform and the
  // component must be what adds one.
  GameObject& o = engine.scene().CreateObject("Plain");
  ASSERT_EQ(o.GetComponent<RectTransform>(), nullptr);
  o.AddComponent<PhoneSpecificUI>();
  EXPECT_NE(o.GetComponent<RectTransform>(), nullptr);
}

}  // namespace
