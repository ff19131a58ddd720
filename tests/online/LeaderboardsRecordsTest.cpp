#include <gtest/gtest.h>

#include <string>

#include "online/LeaderboardRecords.h"

namespace {

TEST(LeaderboardsRecords, ASelfCheckReplyIsReadByFieldName) {
  GetUserInfo info;
  ASSERT_TRUE(ParseGetUserInfo(
      R"({"data":{"userID":"42","userName":"Ada","bestScore":1234,"gamesPlayed":7,"extra":true},
          "message":"ok","error":"","other":[1]})",
      info));
  EXPECT_EQ(info.data.userID, "42");
  EXPECT_EQ(info.data.userName, "Ada");
  EXPECT_EQ(info.data.bestScore, 1234);
  EXPECT_EQ(info.data.gamesPlayed, 7);
  EXPECT_EQ(info.message, "ok");
}

TEST(LeaderboardsRecords, AnErrorTextBesideAFilledNameIsAKnownPlayer) {
  GetUserInfo info;
  ASSERT_TRUE(ParseGetUserInfo(R"({"data":{"userName":"Ada","bestScore":5},"error":"stale cache"})", info));
  EXPECT_EQ(info.data.userName, "Ada");
  EXPECT_EQ(info.error, "stale cache");
}

TEST(LeaderboardsRecords, MissingOrNullFieldsKeepTheirDefaults) {
  for (const char* body : {R"({})", R"({"data":{}})", R"({"data":null})", R"({"data":{"userName":null}})"}) {
    GetUserInfo info;
    ASSERT_TRUE(ParseGetUserInfo(body, info)) << body;
    EXPECT_EQ(info.data.userName, "") << body;
    EXPECT_EQ(info.data.bestScore, 0) << body;
  }
}

TEST(LeaderboardsRecords, WrongTypesAndNonJsonFailWithoutThrowing) {
  for (const char* body :
       {"", "<html>busy</html>", "[1,2]", "\"text\"", R"({"data":[]})", R"({"data":{"bestScore":"12"}})",
        R"({"data":{"bestScore":12.5}})", R"({"data":{"bestScore":3000000000}})", R"({"data":{"userName":7}})",
        R"({"message":1})", R"({"data":{"gamesPlayed":true}})", "{\"data\":"}) {
    GetUserInfo info;
    EXPECT_FALSE(ParseGetUserInfo(body, info)) << body;
  }
}

TEST(LeaderboardsRecords, ATopListKeepsTheServicesOrder) {
  LeaderboardInfo board;
  ASSERT_TRUE(ParseLeaderboardInfo(
      R"({"data":[{"userID":"1","userName":"A","bestScore":30},{"userID":"2","userName":"","bestScore":20},
                  {"userID":"3","bestScore":-4}],"message":""})",
      board));
  ASSERT_EQ(board.data.size(), 3u);
  EXPECT_EQ(board.data[0].userName, "A");
  EXPECT_EQ(board.data[1].userName, "");
  EXPECT_EQ(board.data[2].bestScore, -4);

  LeaderboardInfo empty;
  ASSERT_TRUE(ParseLeaderboardInfo(R"({"data":[]})", empty));
  EXPECT_TRUE(empty.data.empty());
}

TEST(LeaderboardsRecords, ABadTopListFails) {
  for (const char* body : {"not json", R"({"data":{}})", R"({"data":[1]})", R"({"data":[{"userID":5}]})",
                           R"({"data":[{"userName":"A"},{"bestScore":"x"}]})"}) {
    LeaderboardInfo board;
    EXPECT_FALSE(ParseLeaderboardInfo(body, board)) << body;
  }
}

}  // namespace
