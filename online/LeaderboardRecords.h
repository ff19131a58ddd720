#pragma once
// The leaderboard service's JSON replies, read by field name. A missing (or null) field keeps
// its default; a field of the wrong type, or a body that is not JSON, fails the parse.
#include <string>
#include <string_view>
#include <vector>

/// One player on the board.
struct UserScoreInfo {
  std::string userID;
  /// Empty when the service has no record of the player.
  std::string userName;
  /// Points, whole.
  int bestScore = 0;
  int gamesPlayed = 0;
  /// The service has the record of the run of that best (run.php); services that keep no runs
  /// leave it out.
  bool hasRun = false;
};

/// Reply of the self check (getUserInfo.php).
struct GetUserInfo {
  UserScoreInfo data;
  std::string message;
  std::string error;
};

/// Reply of the top list (leaderboards.php): best first.
struct LeaderboardInfo {
  std::vector<UserScoreInfo> data;
  std::string message;
  std::string error;
};

/// Reply of run.php: the record of a top player's best run.
struct WatchedRun {
  std::string userID;
  int bestScore = 0;
  /// The run record's bytes (sent as base64url).
  std::string record;
};

/// Parses `body` into `out`; false (out left unspecified) when it is not the expected JSON.
/// Never throws.
bool ParseGetUserInfo(std::string_view body, GetUserInfo& out);
bool ParseLeaderboardInfo(std::string_view body, LeaderboardInfo& out);
/// False too when "data" lacks a run, or the run is not base64url.
bool ParseWatchedRun(std::string_view body, WatchedRun& out);
