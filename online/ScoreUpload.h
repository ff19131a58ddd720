#pragma once
// The upload of the local best score to the leaderboard. A score the board has not
// acknowledged stays pending in the preferences (PendingKey), across restarts, until a session
// can prove the player's identity and the service has taken it.
#include <string>

#include "game/PreferenceKeys.h"

/// What the game hands the board: its best score as whole points (as the store keeps it), the
/// games played, and where the board takes them.
struct BestScoreReport {
  int points = 0;
  int gamesPlayed = 0;
  std::string address;
};

/// The game reaches the upload only through Report, Send and SendPending, with its values; the upload
/// keeps the latest report for the sends it makes on its own (after a login, for the board's
/// page) and never asks the game.
class ScoreUpload {
 public:
  /// Preference holding the best score not yet on the board (an int, points); absent when none.
  static constexpr const char* PendingKey = PreferenceKeys::PendingBestScore;
  /// Attempts per upload: the first and the retries after transient failures.
  static constexpr int MaxAttempts = 4;
  /// Wait before the first retry, milliseconds; doubled for each further one.
  static constexpr int FirstRetryDelayMs = 1000;
  /// The longest wait a "Retry-After" may ask for, milliseconds.
  static constexpr int MaxRetryDelayMs = 60000;
  /// Shown where the player can act on it while a best score waits for a login.
  static constexpr const char* LoginReminderText = "Log in again to post your best";

  /// Sends the game's best score (the death's upload), or keeps it pending when no session can
  /// prove the identity. Without a stored identity nothing is sent or kept.
  static void Send(const BestScoreReport& best);
  /// The game's best changed outside a run (the board knew a better one): kept, not sent.
  static void Report(const BestScoreReport& best);
  /// The game's best at start: sends it if a best score is pending from an earlier launch.
  static void SendPending(const BestScoreReport& best);
  /// Sends the latest best the game reported again (the board does not know the player yet).
  static void SendLatest();
  /// A login has completed: a session refused before is replaced; the pending best goes.
  static void OnLoggedIn();
  static bool HasPending();
  /// A best score is pending and only a new login can bring it to the board: the session is
  /// gone, or the service refused it.
  static bool NeedsLogin();
};
