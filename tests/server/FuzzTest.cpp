// Deterministic random input for the parsers and the live service: nothing may crash,
// every reply is JSON, and nothing malformed gets stored.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <random>

#include "ServiceHarness.h"
#include "server/FormFields.h"
#include "server/InputRules.h"

namespace flarewisp::server {
namespace {

/// Random text biased toward the characters the parsers care about.
std::string RandomText(std::mt19937& random, std::size_t maxLength) {
  static const std::string kInteresting = "0123456789.,eE+-%&=_ abcXYZ\x00\x7f\xff\xc3\xa9\xe2\x98\x83";
  std::uniform_int_distribution<std::size_t> length(0, maxLength);
  std::uniform_int_distribution<int> pick(0, 9);
  std::string text(length(random), '\0');
  for (char& c : text) {
    // About seven characters in ten come from the chosen set and the rest are any byte from 0 to
    // 255, so control bytes and broken UTF-8 turn up as well.
    c = pick(random) < 7 ? kInteresting[random() % kInteresting.size()] : static_cast<char>(random() & 0xFF);
  }
  return text;
}

TEST(Fuzz, ParsersAcceptOrRejectRandomInputConsistently) {
  // The fixed seed repeats the same inputs on every run with the same standard library, so a
  // failure can be reproduced.
  std::mt19937 random(20240611);
  for (int i = 0; i < 50000; ++i) {
    const std::string text = RandomText(random, 48);
    std::string error;
    if (const auto form = FormFields::Parse(text, error)) {
      EXPECT_LE(form->Size(), FormFields::MaxFields);
    } else {
      // A rejected form must explain itself: error starts empty on each pass, so text in it can
      // only come from this call.
      EXPECT_FALSE(error.empty());
    }
    if (const auto score = ParseBestScore(text)) {
      EXPECT_GE(*score, 0);
      EXPECT_LE(*score, MaxStoredCount);
      // Checks the input and not just the result: a score must not be accepted from text with
      // stray characters, such as digits followed by a letter.
      EXPECT_EQ(text.find_first_not_of("0123456789.,eE+-"), std::string::npos) << text;
    }
    if (const auto count = ParseCount(text, 100)) {
      EXPECT_LE(*count, 100);
    }
    if (IsValidUserName(text)) {
      EXPECT_TRUE(IsValidUtf8(text));
    }
    // User IDs are held to be a subset of valid names, so with the check above an accepted ID is
    // also valid UTF-8.
    if (IsValidUserID(text)) {
      EXPECT_TRUE(IsValidUserName(text));
    }
  }
}

TEST(Fuzz, ServiceAnswersRandomBodiesWithJsonAndStoresNothingInvalid) {
  test::ServiceHarness service;
  const test::Login who = service.SandboxLogin("Fuzzer");
  std::mt19937 random(7);
  const char* paths[] = {"/flare_wisp/api/insert.php", "/flare_wisp/api/getUserInfo.php",
                         "/flare_wisp/api/leaderboards.php", "/graph/sandbox/login"};
  const char* fields[] = {"userID", "userName", "bestScore", "gamesPlayed", "count", "accessToken", "name"};
  auto client = service.Client();
  // Body kind repeats every 3 requests and path every 4, so each of the 12 pairings is sent 25
  // times.
  for (int i = 0; i < 300; ++i) {
    std::string body;
    if (i % 3 == 0) {
      body = RandomText(random, 200);
    } else {
      // Mostly well-formed forms with random values, some with the real identity.
      test::Form form;
      for (const char* field : fields) {
        if (random() % 3 == 0) continue;
        form.emplace_back(field, RandomText(random, 24));
      }
      if (i % 3 == 1) {
        // The real identity is appended after the random fields, so userID and accessToken may
        // occur twice in one form.
        form.emplace_back("userID", who.userID);
        form.emplace_back("accessToken", who.accessToken);
      }
      body = test::EncodeForm(form);
    }
    const auto res = client->Post(paths[i % 4], body, "application/x-www-form-urlencoded");
    ASSERT_TRUE(res) << "no reply to " << body;
    ASSERT_LT(res->status, 500) << body;
    // With exceptions turned off, invalid JSON comes back as a discarded value, which the next
    // line can report along with the body.
    const auto reply = nlohmann::json::parse(res->body, nullptr, false);
    ASSERT_FALSE(reply.is_discarded()) << res->body;
  }
  // Reads the store directly, so a bad record is found even if no reply ever showed it.
  for (const auto& record : service.GetStore().TopPlayers(100)) {
    EXPECT_TRUE(IsValidUserID(record.userID));
    EXPECT_TRUE(IsValidUserName(record.userName));
    EXPECT_GE(record.bestScore, 0);
  }
}

}  // namespace
}  // namespace flarewisp::server
