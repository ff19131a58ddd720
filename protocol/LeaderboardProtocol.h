#pragma once
// The leaderboard service's wire contract, shared by the game (its requests and reply records)
// and flarewisp-server (its routes and replies). Header-only and free of any engine or server
// type, so that either side includes it without depending on the other.
//
// Every request is a form-encoded POST to the base address followed by one of the paths; every
// reply is a JSON object {"data", "message", "error"}.

struct LeaderboardProtocol {
  /// The path every base address ends in.
  static constexpr const char* ApiBase = "/flare_wisp/api";

  /// The player's own record (fields UserID, AccessToken).
  static constexpr const char* UserInfoPath = "/getUserInfo.php";
  /// Stores a best score (fields UserID, UserName, BestScore, GamesPlayed, AccessToken).
  static constexpr const char* InsertPath = "/insert.php";
  /// The best players, best first (field Count).
  static constexpr const char* TopPlayersPath = "/leaderboards.php";
  /// The record of a top player's best run, to watch it (field UserID).
  static constexpr const char* RunPath = "/run.php";

  // Form fields of the requests, and the fields of a player record in the replies.
  static constexpr const char* UserID = "userID";
  static constexpr const char* UserName = "userName";
  static constexpr const char* BestScore = "bestScore";
  static constexpr const char* GamesPlayed = "gamesPlayed";
  static constexpr const char* AccessToken = "accessToken";
  /// The record of the run that set the best score (base64url); a service that verifies scores
  /// re-simulates it, one that does not ignores it.
  static constexpr const char* Run = "run";
  static constexpr const char* Count = "count";
  /// In the top list's player records: whether the record of the run of that best can be had
  /// from RunPath (clients that do not know it ignore it).
  static constexpr const char* HasRun = "hasRun";

  // The members of every reply.
  static constexpr const char* Data = "data";
  static constexpr const char* Message = "message";
  static constexpr const char* Error = "error";
};
