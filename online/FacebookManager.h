#pragma once
#include <string>

/// The social login: the identity the leaderboard knows the player by.
class FacebookManager {
 public:
  /// Loads the stored identity and starts the social network's client.
  static void Initialize();
  static const std::string& UserID();
  static const std::string& UserName();
  /// The social client's current access token, proof of UserID for the leaderboard service;
  /// empty while logged out. Kept by the client, never in the preferences.
  static std::string AccessToken();
  /// A stored user id and a name other than "You".
  static bool IsConnected();

  /// Back to the state of a fresh process (a new scene).
  static void ResetStatics();
};
