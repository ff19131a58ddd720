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

}  // namespace flarewisp::server
