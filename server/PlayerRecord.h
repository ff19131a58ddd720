#pragma once

#include <cstdint>
#include <string>

namespace flarewisp::server {

/// One player on the board, as the service stores it.
struct PlayerRecord {
  std::string userID;
  std::string userName;
  std::int64_t bestScore = 0;    ///< Whole points; never goes down.
  std::int64_t gamesPlayed = 0;  ///< Never goes down.
};

/// What one insert asks the store to merge into a player's record.
struct ScoreSubmission {
  std::string userID;
  std::string userName;
  std::int64_t bestScore = 0;
  std::int64_t gamesPlayed = 0;
};

/// The record of the run that set a player's best score, kept as the service accepted it.
struct StoredRun {
  std::int64_t score = 0;  ///< What the run reaches, re-simulated.
  std::string record;      ///< The run record, base64url (as the game sends it).
};

}  // namespace flarewisp::server
