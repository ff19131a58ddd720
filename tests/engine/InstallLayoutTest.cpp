// Where a program finds its data: an override from the environment, the installed tree beside
// the executable, else the source tree it was built from.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/InstallLayout.h"

namespace fs = std::filesystem;

namespace {

class InstallLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::temp_directory_path() / ("install-layout-" + std::to_string(::getpid()));
    fs::create_directories(root / "override");
    fs::create_directories(root / "empty");
    std::ofstream(root / "override" / "interface.json") << "{}";
  }
  void TearDown() override {
    unsetenv("FLAREWISP_TEST_DATA_DIR");
    fs::remove_all(root);
  }
  fs::path root;
};

TEST_F(InstallLayoutTest, TheEnvironmentWinsWhenItHoldsTheFile) {
  setenv("FLAREWISP_TEST_DATA_DIR", (root / "override").c_str(), 1);
  EXPECT_EQ(InstallLayout::FindFolder("FLAREWISP_TEST_DATA_DIR", "content", "interface.json", "/built"),
            (root / "override").string());
}

TEST_F(InstallLayoutTest, AFolderWithoutTheFileIsPassedOver) {
  struct Case {
    const char* environment;
    const char* value;
  };
  for (const Case& c :
       {Case{"FLAREWISP_TEST_DATA_DIR", "empty"}, Case{"FLAREWISP_TEST_DATA_DIR", ""}, Case{nullptr, nullptr}}) {
    if (c.value) setenv(c.environment, c.value[0] ? (root / c.value).c_str() : "", 1);
    // The test program is not installed: nothing beside it, so the built-in folder it is.
    EXPECT_EQ(InstallLayout::FindFolder(c.environment, "content", "interface.json", "/built"), "/built")
        << (c.value ? c.value : "no variable");
    unsetenv("FLAREWISP_TEST_DATA_DIR");
  }
  EXPECT_EQ(InstallLayout::DataFolder(), "");
}

}  // namespace
