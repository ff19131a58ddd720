/*
 * Checks how settings are loaded from a JSON file: an unusable path makes Load return false with
 * an error naming the path and the reason, while a readable file changes what Get returns.
 * Settings are shared by the whole process, so teardown restores the defaults as well as deleting
 * the folder.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Settings.h"

namespace {

namespace fs = std::filesystem;

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run side by side out of each other's folder.
    folder = fs::temp_directory_path() / ("flarewisp-settings-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  void TearDown() override {
    Settings::ResetToDefaults();
    fs::remove_all(folder);
  }
  fs::path folder;
};

TEST_F(SettingsFileTest, AFileThatCannotBeReadIsAClearErrorNotACrash) {
  struct Case {
    std::string name;
    std::string mentions;
  };
  // A directory passes an existence check but cannot be read as a file, so it has its own message.
  fs::create_directories(folder / "as-directory.json");
  for (const Case& c : {Case{"as-directory.json", "is a directory"}, Case{"missing.json", "cannot be read"}}) {
    SCOPED_TRACE(c.name);
    std::string error;
    const std::string path = (folder / c.name).string();
    EXPECT_FALSE(Settings::Load(path, {}, &error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
  }
}

TEST_F(SettingsFileTest, AReadableFileIsApplied) {
  std::ofstream(folder / "ok.json") << R"({"ads.gameId": "4242"})";
  std::string error;
  ASSERT_TRUE(Settings::Load((folder / "ok.json").string(), {}, &error)) << error;
  EXPECT_EQ(Settings::Get(Settings::AdGameId), "4242");
}

}  // namespace
