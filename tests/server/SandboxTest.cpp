// The social network's stand-in, as the game's social login and leaderboard page use it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "PngDecoder.h"
#include "ServiceHarness.h"

namespace flarewisp::server {
namespace {

using nlohmann::json;
using test::ServiceHarness;

class SandboxTest : public ::testing::Test {
 protected:
  static ServiceHarness::Def Tls() {
    ServiceHarness::Def def;
    def.tls = true;
    return def;
  }
  ServiceHarness _service{Tls()};
};

TEST_F(SandboxTest, LoginGivesIdTokenAndNameAndTheSameNameTheSameId) {
  const auto res = _service.Post("/graph/sandbox/login", {{"name", "Zoë"}});
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  const json reply = json::parse(res->body);
  EXPECT_EQ(reply["name"], "Zoë");
  EXPECT_FALSE(reply["accessToken"].get<std::string>().empty());
  const std::string id = reply["userID"];
  EXPECT_EQ(_service.SandboxLogin("Zoë").userID, id);
  EXPECT_NE(_service.SandboxLogin("Zoe").userID, id);
}

TEST_F(SandboxTest, LoginRefusesMissingOrBadNames) {
  for (const auto& form :
       std::vector<test::Form>{{}, {{"name", ""}}, {{"name", "a\tb"}}, {{"name", std::string(65, 'x')}}}) {
    const auto res = _service.Post("/graph/sandbox/login", form);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << test::EncodeForm(form);
    EXPECT_TRUE(json::parse(res->body).contains("error"));
  }
}

TEST_F(SandboxTest, MeAnswersTheTokensUserAndOnlyWithAValidBearerToken) {
  const test::Login login = _service.SandboxLogin("Grace");
  auto client = _service.Client();
  const auto ok = client->Get("/graph/me?fields=name", {{"Authorization", "Bearer " + login.accessToken}});
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->status, 200);
  const json me = json::parse(ok->body);
  EXPECT_EQ(me["id"], login.userID);
  EXPECT_EQ(me["name"], "Grace");

  const std::vector<httplib::Headers> refused = {
      {},
      {{"Authorization", "Bearer "}},
      {{"Authorization", "Bearer not-a-token"}},
      {{"Authorization", "Basic " + login.accessToken}},
      {{"Authorization", "Bearer " + login.accessToken + "x"}},
  };
  for (const auto& headers : refused) {
    const auto res = client->Get("/graph/me?fields=name", headers);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 401);
    EXPECT_TRUE(json::parse(res->body).contains("error"));
  }
}

TEST_F(SandboxTest, PictureIsASquare200PixelPngPerId) {
  auto client = _service.Client();
  const auto a = client->Get("/graph/1234567890123456/picture?type=square");
  ASSERT_TRUE(a);
  ASSERT_EQ(a->status, 200);
  EXPECT_EQ(a->get_header_value("Content-Type"), "image/png");
  const auto image = test::DecodeSimplePng(a->body);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 200);
  EXPECT_EQ(image->height, 200);

  const auto again = client->Get("/graph/1234567890123456/picture?type=square");
  ASSERT_TRUE(again);
  EXPECT_EQ(again->body, a->body);
  const auto other = client->Get("/graph/6543210987654321/picture?type=square");
  ASSERT_TRUE(other);
  EXPECT_NE(other->body, a->body);

  const auto badType = client->Get("/graph/1234/picture?type=large");
  ASSERT_TRUE(badType);
  EXPECT_EQ(badType->status, 400);
  const auto badId = client->Get("/graph/bad%20id/picture");
  ASSERT_TRUE(badId);
  EXPECT_EQ(badId->status, 400);
}

TEST_F(SandboxTest, ATokenFromTheSandboxIsWhatTheLeaderboardAccepts) {
  const test::Login login = _service.SandboxLogin("Heidi");
  EXPECT_EQ(_service.Insert(login, "Heidi", "77", "1"), 200);
  test::Login wrong = login;
  wrong.userID = _service.SandboxLogin("Ivan").userID;
  EXPECT_EQ(_service.Insert(wrong, "Heidi", "78", "1"), 403);
}

}  // namespace
}  // namespace flarewisp::server
