#pragma once
// The social-network client. No social network is reachable from this build: the engine's client
// speaks to the social sandbox of the local service (graph.endpoint), shows its own login dialog
// (pick or name a sandbox user, or cancel) and keeps the session's access token itself, in a
// private file of the data folder, never in the game's preferences.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct SocialLoginResult {
  bool cancelled = false;
  /// Empty on success.
  std::string error;
  /// The logged-in user's identifier on success.
  std::string userId;
};

struct SocialGraphResult {
  /// Empty on success.
  std::string error;
  /// The reply's top-level values, as text.
  std::map<std::string, std::string> result;
};

class SocialClient {
 public:
  static bool IsInitialized();
  /// Initialises the client; `onComplete` runs on the main thread in a later frame.
  static void Init(std::function<void()> onComplete);
  /// Reports that the app was started (counted by the sandbox's log only).
  static void ActivateApp();
  /// Shows the login dialog; the callback runs once, on the main thread.
  static void LogInWithReadPermissions(const std::vector<std::string>& permissions,
                                       std::function<void(const SocialLoginResult&)> onComplete);
  static bool IsLoggedIn();
  /// The user identifier of the current access token (empty when logged out).
  static std::string AccessTokenUserId();
  /// The current access token, for services that need proof of the identity.
  static std::string AccessToken();
  /// A GET or POST to the graph endpoint, e.g. "/me?fields=name".
  static void GraphRequest(const std::string& path, const std::string& method,
                           std::function<void(const SocialGraphResult&)> onComplete);
  static void LogOut();

  /// How the login dialog is answered: with a user name, or nullopt for cancel. The default
  /// shows the dialog on screen; tests and the simulator answer it themselves.
  using LoginChooser = std::function<void(std::function<void(std::optional<std::string>)> answer)>;
  static void SetLoginChooser(LoginChooser chooser);
  /// The names the dialog offers.
  static const std::vector<std::string>& SandboxUsers();
};
