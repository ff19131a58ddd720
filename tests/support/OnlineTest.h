#pragma once
// Base of tests of the game's online side: one real flarewisp-server per test suite (with the
// social sandbox), a private data folder, settings pointing at the server, and a login dialog
// answered with `chosen`.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "support/LocalService.h"

class OnlineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  /// Runs `frame` (one frame of the test's engine) until `done`, with real time passing, bounded.
  template <typename Pred, typename Frame>
  static bool RunUntil(Pred done, Frame frame) {
    for (int i = 0; i < 3000 && !done(); ++i) {
      frame();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }

  static LocalService* service;
  std::filesystem::path dataDir;
  /// The account the login dialog picks; nullopt cancels it.
  std::optional<std::string> chosen = std::string("Ada");
};
