#include "online/LeaderboardsUI.h"

#include <memory>
#include <string>

#include "game/GameManager.h"
#include "online/FacebookManager.h"
#include "online/LeaderboardRecords.h"
#include "online/PlayerScoreUI.h"
#include "platform/GameObject.h"
#include "platform/WebRequests.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "protocol/LeaderboardProtocol.h"
#include "ui/CanvasGroupHelper.h"

namespace {
bool Failed(const WebRequest& request) { return request.isNetworkError() || request.isHttpError(); }
}  // namespace

LeaderboardsUI::~LeaderboardsUI() {
  FacebookManager::OnLoginResult.Unsubscribe(_loginSubscription);
  FacebookManager::OnNameRecieved.Unsubscribe(_nameSubscription);
}

void LeaderboardsUI::OnCreated() {
  _CanvasGroupHelper = GetComponent<::CanvasGroupHelper>();
  if (_CanvasGroupHelper) _CanvasGroupHelper->OnFadeOut.Subscribe([this] { CanvasGroupHelper_OnFadeOut(); });

  _loginSubscription =
      FacebookManager::OnLoginResult.Subscribe([this](const SocialLoginResult& r) { FacebookManager_OnLoginResult(r); });
  _nameSubscription =
      FacebookManager::OnNameRecieved.Subscribe([this](const std::string& n) { FacebookManager_OnNameRecieved(n); });

  if (_FacebookLoginButton) _FacebookLoginButton->onClick.Subscribe([this] { LoginWithFacebook(); });

  if (!_PlayerScoreUITemplate) return;
  GameObject* content = _ViewportContent ? &_ViewportContent->gameObject() : nullptr;
  for (int k = 0; k < PlayerScoresToDisplay; ++k) {
    GameObject& copy = _PlayerScoreUITemplate->gameObject().Clone(content);
    copy.SetName("Row " + std::to_string(k + 1));
    if (auto* rect = copy.GetComponent<RectTransform>()) rect->anchoredPosition = {0, -RowHeight * static_cast<float>(k)};
    PlayerScoreUI* row = copy.GetComponent<PlayerScoreUI>();
    row->SetPlace(k + 1);
    _OtherPlayerScores[static_cast<std::size_t>(k)] = row;
  }
}

void LeaderboardsUI::OnFirstFrame() {
  if (!_LocalPlayerScoreUI) return;
  _LocalPlayerScoreUI->SetName(FacebookManager::UserName());
  if (FacebookManager::IsConnected()) _LocalPlayerScoreUI->SetUserID(FacebookManager::UserID());
}

void LeaderboardsUI::FadeIn() {
  if (!_CanvasGroupHelper) _CanvasGroupHelper = GetComponent<::CanvasGroupHelper>();
  const bool connected = FacebookManager::IsConnected();
  SetLoginButtonShown(!connected);
  SetContentShown(connected);
  if (connected) StartRoutine(ReloadData(false));
  if (_CanvasGroupHelper) _CanvasGroupHelper->FadeIn();
}

void LeaderboardsUI::CanvasGroupHelper_OnFadeOut() {
  // Ends a running reload and any retry it has scheduled; the rows' downloads are their own.
  StopAllRoutines();
}

void LeaderboardsUI::LoginWithFacebook() {
  SetLoadingIndicatorShown(true);
  SetLoginButtonShown(false);
  FacebookManager::Login();
}

void LeaderboardsUI::FacebookManager_OnLoginResult(const SocialLoginResult& /*result*/) {
  // The client's own state says whether the login went through, whatever the result reports.
  const bool loggedIn = FacebookManager::IsLoggedIn();
  SetLoginButtonShown(!loggedIn);
  SetLoadingIndicatorShown(loggedIn);
  if (loggedIn && _LocalPlayerScoreUI) _LocalPlayerScoreUI->SetUserID(FacebookManager::UserID());
}

void LeaderboardsUI::FacebookManager_OnNameRecieved(const std::string& name) {
  if (name.empty()) {
    SetLoginButtonShown(true);
    SetLoadingIndicatorShown(false);
    return;
  }
  if (_LocalPlayerScoreUI) _LocalPlayerScoreUI->SetName(FacebookManager::UserName());
  StartRoutine(ReloadData(false));
}

void LeaderboardsUI::AskForLogin() {
  SetLoadingIndicatorShown(false);
  SetLoginButtonShown(true);
}

Routine LeaderboardsUI::ReloadData(bool skipSelfCheck) {
  SetLoadingIndicatorShown(true);
  SetContentShown(false);

  if (!skipSelfCheck) {
    // The access token proves the user id: the service tells a player's record only to them.
    // Without a session (it ended, or the stored identity outlived it) no retry can succeed:
    // the player has to log in again.
    if (FacebookManager::AccessToken().empty()) {
      AskForLogin();
      co_return;
    }
    std::shared_ptr<WebRequest> check = WebRequest::Post(
        GameManager::GetUserInfoLink(),
        {{LeaderboardProtocol::UserID, FacebookManager::UserID()}, {LeaderboardProtocol::AccessToken, FacebookManager::AccessToken()}});
    check->Send();
    co_await WaitUntilDone{*check};
    if (check->responseCode() == IdentityRefused) {
      check->Release();
      AskForLogin();
      co_return;
    }
    if (Failed(*check)) {
      check->Release();
      co_await WaitRealSeconds{RetryDelay};
      StartRoutine(ReloadData(false));
      co_return;
    }
    GetUserInfo info;
    const bool parsed = ParseGetUserInfo(check->text(), info);
    check->Release();
    if (!parsed) co_return;  // the next opening of the page tries again
    if (info.data.userName.empty()) {
      // Unknown to the service: upload the local best and give it a moment to land.
      GameManager::InsertScoreIntoLeadboards();
      co_await WaitRealSeconds{InsertGrace};
    } else {
      // The service's values win only when larger; the local ones never go down here.
      if (GameManager::HighScore() < static_cast<float>(info.data.bestScore))
        GameManager::SetHighScore(info.data.bestScore);
      if (info.data.gamesPlayed > GameManager::GamesPlayed()) GameManager::SetGamesPlayed(info.data.gamesPlayed);
    }
  }

  std::shared_ptr<WebRequest> top =
      WebRequest::Post(GameManager::GetTopPlayersLink(), {{LeaderboardProtocol::Count, std::to_string(PlayerScoresToDisplay)}});
  top->Send();
  co_await WaitUntilDone{*top};
  if (Failed(*top)) {
    top->Release();
    co_await WaitRealSeconds{RetryDelay};
    StartRoutine(ReloadData(true));  // the self check went through already
    co_return;
  }
  LeaderboardInfo board;
  const bool parsed = ParseLeaderboardInfo(top->text(), board);
  top->Release();
  if (!parsed) co_return;

  const std::size_t n = board.data.size();
  for (std::size_t k = 0; k < _OtherPlayerScores.size(); ++k) {
    PlayerScoreUI* row = _OtherPlayerScores[k];
    if (!row) continue;
    row->gameObject().SetActive(k < n);
    if (k >= n) continue;
    const UserScoreInfo& record = board.data[k];
    row->SetName(record.userName);
    row->SetScore(record.bestScore);
    row->SetUserID(record.userID);
  }
  // Every record of the reply counts, also those beyond the rows.
  if (_ViewportContent) _ViewportContent->sizeDelta = {0, RowHeight * static_cast<float>(n)};

  SetLoadingIndicatorShown(false);
  SetContentShown(true);
}

void LeaderboardsUI::SetLoadingIndicatorShown(bool shown) {
  if (_LoadingIndicator) _LoadingIndicator->SetActive(shown);
}

void LeaderboardsUI::SetLoginButtonShown(bool shown) {
  if (_FacebookLoginButton) _FacebookLoginButton->gameObject().SetActive(shown);
}

void LeaderboardsUI::SetContentShown(bool shown) {
  if (_ViewportContent) _ViewportContent->gameObject().SetActive(shown);
}

void LeaderboardsUI::RemapReferences(const CloneMap& map) {
  _LoadingIndicator = map.Remap(_LoadingIndicator);
  _FacebookLoginButton = map.Remap(_FacebookLoginButton);
  _LocalPlayerScoreUI = map.Remap(_LocalPlayerScoreUI);
  _PlayerScoreUITemplate = map.Remap(_PlayerScoreUITemplate);
  _ViewportContent = map.Remap(_ViewportContent);
}
