/*
 * Shares one server process across a suite and gives each test fresh settings and an emptied data
 * folder. SetUp skips the test when the server is not running.
 */
#include "support/OnlineTest.h"

#include <unistd.h>

#include "platform/AppServices.h"
#include "platform/Settings.h"
#include "platform/SocialClient.h"

LocalService* OnlineTest::service = nullptr;

void OnlineTest::SetUpTestSuite() { service = new LocalService(); }

void OnlineTest::TearDownTestSuite() {
  delete service;
  service = nullptr;
}

void OnlineTest::SetUp() {
  if (!service->running()) GTEST_SKIP() << service->error();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // The process id keeps test processes running at the same time out of each other's folders.
  dataDir = std::filesystem::temp_directory_path() /
            (std::string("flarewisp-online-") + info->test_suite_name() + "-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dataDir);
  AppServices::SetDataFolder(dataDir.string());
  Settings::ResetToDefaults();
  Settings::Set(Settings::GraphEndpoint, service->base() + "/graph");
  Settings::Set(Settings::LeaderboardBase, service->base() + "/flare_wisp/api");
  // Reads chosen when the dialog opens, so a test may change it after SetUp; TearDown removes the
  // callback because it holds this.
  SocialClient::SetLoginChooser([this](auto answer) { answer(chosen); });
}

void OnlineTest::TearDown() {
  SocialClient::SetLoginChooser(nullptr);
  std::error_code ec;
  std::filesystem::remove_all(dataDir, ec);
}
