#pragma once
#include <string>

#include "core/Event.h"
#include "platform/SceneStatic.h"
#include "platform/SocialClient.h"

/// The social login: the identity the leaderboard knows the player by. The identity is kept in
/// the preferences ("UserID", "UserName") so it survives restarts without a new login.
class FacebookManager {
 public:
  /// The graph endpoint's square profile picture of user {0}.
  static std::string ProfilePictureURL();

  /// Loads the stored identity and starts the social network's client.
  static void Initialize();
  /// Starts a login that asks for the public profile only.
  static void Login();

  static const std::string& UserID();
  static const std::string& UserName();
  /// A stored user id and a name other than "You".
  static bool IsConnected();
  /// The social client's own logged-in state.
  static bool IsLoggedIn();
  /// The social client's current access token, proof of UserID for the leaderboard service;
  /// empty while logged out. Kept by the client, never in the preferences.
  static std::string AccessToken();

  /// Raised after every login attempt.
  static SceneStatic<Event<const SocialLoginResult&>> OnLoginResult;
  /// Raised when the name request has finished: the name, or empty text on failure.
  static SceneStatic<Event<const std::string&>> OnNameRecieved;

 private:
  static void SetUserID(const std::string& id);
  static void SetUserName(const std::string& name);
  static void InitCallback();
  static void AuthCallback(const SocialLoginResult& result);
  static void ResultsRecieved(const SocialGraphResult& result);
};
