#include "online/FacebookManager.h"

#include "game/PreferenceKeys.h"
#include "online/ScoreUpload.h"
#include "platform/AppServices.h"
#include "platform/Preferences.h"
#include "platform/SceneStatic.h"
#include "platform/Settings.h"

SceneStatic<Event<const SocialLoginResult&>> FacebookManager::OnLoginResult;
SceneStatic<Event<const std::string&>> FacebookManager::OnNameRecieved;

namespace {
struct State {
  std::string userId;
  std::string userName = "You";
  /// The id of a login whose name has not arrived yet.
  std::string loggingInId;
};
State& S() {
  static SceneStatic<State> s;
  return s;
}
}  // namespace

std::string FacebookManager::ProfilePictureURL() {
  std::string endpoint = Settings::Get(Settings::GraphEndpoint);
  while (!endpoint.empty() && endpoint.back() == '/') endpoint.pop_back();
  return endpoint + "/{0}/picture?type=square";
}

void FacebookManager::SetUserID(const std::string& id) {
  S().userId = id;
  Preferences::SetString(PreferenceKeys::UserID, id);
}

void FacebookManager::SetUserName(const std::string& name) {
  S().userName = name;
  Preferences::SetString(PreferenceKeys::UserName, name);
}

void FacebookManager::Initialize() {
  SetUserID(Preferences::GetString(PreferenceKeys::UserID, ""));
  SetUserName(Preferences::GetString(PreferenceKeys::UserName, "You"));
  if (SocialClient::IsInitialized()) {
    SocialClient::ActivateApp();
    return;
  }
  SocialClient::Init(&FacebookManager::InitCallback);
}

void FacebookManager::InitCallback() {
  if (SocialClient::IsInitialized())
    SocialClient::ActivateApp();
  else
    AppServices::Log("Failed to Initialize the Facebook SDK");
}

void FacebookManager::Login() {
  SocialClient::LogInWithReadPermissions({"public_profile"}, &FacebookManager::AuthCallback);
}

void FacebookManager::AuthCallback(const SocialLoginResult& result) {
  if (SocialClient::IsLoggedIn()) {
    // The new id is stored only together with its name: storing it alone would send the next
    // scores under the previous player's name if the name request failed.
    S().loggingInId = SocialClient::AccessTokenUserId();
    SocialClient::GraphRequest("/me?fields=name", "GET", &FacebookManager::ResultsRecieved);
  }
  OnLoginResult->Raise(result);
}

void FacebookManager::ResultsRecieved(const SocialGraphResult& result) {
  if (result.error.empty()) {
    auto it = result.result.find("name");
    SetUserID(S().loggingInId);
    SetUserName(it == result.result.end() ? std::string() : it->second);
    // A best score kept while the session was gone can go now.
    ScoreUpload::OnLoggedIn();
    OnNameRecieved->Raise(UserName());
  } else {
    OnNameRecieved->Raise(std::string());
  }
}

const std::string& FacebookManager::UserID() { return S().userId; }
const std::string& FacebookManager::UserName() { return S().userName; }
bool FacebookManager::IsConnected() { return !S().userId.empty() && S().userName != "You"; }
bool FacebookManager::IsLoggedIn() { return SocialClient::IsLoggedIn(); }
std::string FacebookManager::AccessToken() { return SocialClient::AccessToken(); }
