/*
 * Checks the static AppServices calls against real files in a scratch folder: where data is kept,
 * how directories are made, and where log lines and URLs go. The folder override, log sink and URL
 * handler outlast a single test, so the fixture clears them after each one and deletes the folder.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/AppServices.h"

namespace fs = std::filesystem;

namespace {

class AppServicesTest : public testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's files.
    _root = fs::path(testing::TempDir()) / ("appservices-" + std::to_string(::getpid()));
    fs::remove_all(_root);
    fs::create_directories(_root);
  }
  void TearDown() override {
    AppServices::SetDataFolder("");
    // Sinks and handlers set by the tests capture locals by reference, so they must not stay
    // installed once the test body has returned.
    AppServices::SetLogSink({});
    AppServices::SetOpenURLHandler({});
    fs::remove_all(_root);
  }
  fs::path _root;
};

TEST_F(AppServicesTest, DataFolderCanBeOverriddenAndRestored) {
  AppServices::SetDataFolder((_root / "data/").string());
  EXPECT_EQ(AppServices::DataFolder(), (_root / "data").string());

  const char* oldXdg = std::getenv("XDG_DATA_HOME");
  // Copied because setenv may invalidate the pointer from getenv; nullopt keeps "unset" apart from
  // "set but empty".
  const std::optional<std::string> saved = oldXdg ? std::optional<std::string>(oldXdg) : std::nullopt;
  setenv("XDG_DATA_HOME", (_root / "xdg").c_str(), 1);
  // An empty path drops the override, so the folder is worked out from XDG_DATA_HOME again. The
  // answer is kept so the environment can be restored before anything is checked.
  AppServices::SetDataFolder("");
  const std::string folder = AppServices::DataFolder();
  if (saved)
    setenv("XDG_DATA_HOME", saved->c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");

  EXPECT_EQ(folder, (_root / "xdg" / "quillforge" / "FlareWisp").string());
  EXPECT_TRUE(AppServices::DirectoryExists(folder));
  EXPECT_NE(folder.back(), AppServices::PathSeparator());
}

TEST_F(AppServicesTest, CreatesNestedDirectories) {
  const fs::path nested = _root / "a" / "b" / "c";
  EXPECT_FALSE(AppServices::DirectoryExists(nested.string()));
  EXPECT_TRUE(AppServices::CreateDirectories(nested.string()));
  EXPECT_TRUE(AppServices::DirectoryExists(nested.string()));
  EXPECT_TRUE(AppServices::CreateDirectories(nested.string()));  // already there

  std::ofstream(_root / "file") << "x";
  // A regular file cannot be a parent directory.
  EXPECT_FALSE(AppServices::CreateDirectories((_root / "file" / "sub").string()));
  EXPECT_FALSE(AppServices::DirectoryExists((_root / "file").string()));
  EXPECT_FALSE(AppServices::CreateDirectories(""));
}

TEST_F(AppServicesTest, LogReachesTheSinkAsOneLine) {
  std::vector<std::string> lines;
  AppServices::SetLogSink([&](std::string_view line) { lines.emplace_back(line); });
  AppServices::Log("Failed to Initialize the Facebook SDK");
  // Each line-break character becomes one space, so the closing "\r\n" leaves two.
  AppServices::Log("two\nlines\r\n");
  AppServices::SetLogSink({});
  AppServices::Log("not recorded");
  EXPECT_EQ(lines, (std::vector<std::string>{"Failed to Initialize the Facebook SDK", "two lines  "}));
}

TEST_F(AppServicesTest, OpenURLGoesToTheHandler) {
  std::vector<std::string> opened;
  bool result = true;
  AppServices::SetOpenURLHandler([&](const std::string& url) {
    opened.push_back(url);
    return result;
  });
  EXPECT_TRUE(AppServices::OpenURL("http://store.example/store/apps/details?id=com.quillforge.FlareWisp"));
  result = false;
  // The scheme matches in any case and the URL arrives unchanged; false here is the handler's own
  // answer.
  EXPECT_FALSE(AppServices::OpenURL("HTTPS://example.org/"));
  EXPECT_EQ(opened, (std::vector<std::string>{"http://store.example/store/apps/details?id=com.quillforge.FlareWisp",
                                              "HTTPS://example.org/"}));
}

TEST_F(AppServicesTest, OpenURLRefusesOtherSchemes) {
  std::vector<std::string> opened, logged;
  AppServices::SetOpenURLHandler([&](const std::string& url) {
    opened.push_back(url);
    return true;
  });
  AppServices::SetLogSink([&](std::string_view line) { logged.emplace_back(line); });
  // The last two are near misses: one slash short, and a longer scheme that merely starts with
  // "http".
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "/usr/bin/xterm", "", "http:/x", "httpx://a"}) {
    SCOPED_TRACE(url);
    EXPECT_FALSE(AppServices::OpenURL(url));
  }
  EXPECT_TRUE(opened.empty());
  // One logged line per refused URL.
  EXPECT_EQ(logged.size(), 6u);
}

}  // namespace
