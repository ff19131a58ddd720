#include "online/LeaderboardsUI.h"

#include <memory>
#include <string>
#include <string_view>

#include "game/GameManager.h"
#include "online/FacebookManager.h"
#include "online/LeaderboardRecords.h"
#include "online/PlayerScoreUI.h"
#include "online/ScoreUpload.h"
#include "platform/AppServices.h"
#include "platform/BackgroundJob.h"
#include "platform/GameObject.h"
#include "platform/WebRequests.h"
#include "platform/ui/Button.h"
#include "platform/ui/RectTransform.h"
#include "platform/ui/Text.h"
#include "protocol/LeaderboardProtocol.h"
#include "ui/CanvasGroupHelper.h"

namespace {
bool Failed(const WebRequest& request) { return request.isNetworkError() || request.isHttpError(); }

/// A reply read into its record on a worker thread: a reply may be up to the size cap, and
/// reading that much JSON would cost a frame several times its budget.
template <typename Record>
struct ParsedReply {
  bool parsed = false;
  Record record;
};
template <typename Record>
using ReplyJob = std::shared_ptr<BackgroundJob<ParsedReply<Record>>>;

/// A finished request's reply, being read on a worker; null when the request failed. The request
/// is released either way.
template <typename Record>
ReplyJob<Record> ReadReply(WebRequest& request, bool (*parse)(std::string_view, Record&)) {
  if (Failed(request)) {
    request.Release();
    return nullptr;
  }
  auto job = BackgroundJob<ParsedReply<Record>>::Start([body = request.TakeText(), parse] {
    ParsedReply<Record> reply;
    reply.parsed = parse(body, reply.record);
    return reply;
  });
  request.Release();
  return job;
}

/// A reply that cannot be read (a proxy's error page, a cut-off body) is no better than none.
template <typename Record>
bool Read(const ReplyJob<Record>& job) {
  return job && job->result().parsed;
}
}  // namespace

LeaderboardsUI::~LeaderboardsUI() {
  FacebookManager::OnLoginResult->Unsubscribe(_loginSubscription);
  FacebookManager::OnNameRecieved->Unsubscribe(_nameSubscription);
}

void LeaderboardsUI::OnCreated() {
  _CanvasGroupHelper = GetComponent<::CanvasGroupHelper>();
  if (_CanvasGroupHelper) _CanvasGroupHelper->OnFadeOut.Subscribe([this] { CanvasGroupHelper_OnFadeOut(); });

  _loginSubscription = FacebookManager::OnLoginResult->Subscribe(
      [this](const SocialLoginResult& r) { FacebookManager_OnLoginResult(r); });
  _nameSubscription =
      FacebookManager::OnNameRecieved->Subscribe([this](const std::string& n) { FacebookManager_OnNameRecieved(n); });

  if (_FacebookLoginButton) _FacebookLoginButton->onClick.Subscribe([this] { LoginWithFacebook(); });

  if (!_PlayerScoreUITemplate) return;
  GameObject* content = _ViewportContent ? &_ViewportContent->gameObject() : nullptr;
  for (int k = 0; k < PlayerScoresToDisplay; ++k) {
    GameObject& copy = _PlayerScoreUITemplate->gameObject().Clone(content);
    copy.SetName("Row " + std::to_string(k + 1));
    if (auto* rect = copy.GetComponent<RectTransform>())
      rect->anchoredPosition = {0, -RowHeight * static_cast<float>(k)};
    PlayerScoreUI* row = copy.GetComponent<PlayerScoreUI>();
    row->SetPlace(k + 1);
    row->SetHasRun(false);
    if (row->_PlayMark) row->_PlayMark->onClick.Subscribe([this, k] { StartRoutine(WatchRun(k)); });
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
  // The local row takes the new id with its name (FacebookManager_OnNameRecieved): the id is
  // stored only once the name has come.
}

void LeaderboardsUI::FacebookManager_OnNameRecieved(const std::string& name) {
  if (name.empty()) {
    SetLoginButtonShown(true);
    SetLoadingIndicatorShown(false);
    return;
  }
  if (_LocalPlayerScoreUI) {
    _LocalPlayerScoreUI->SetName(FacebookManager::UserName());
    _LocalPlayerScoreUI->SetUserID(FacebookManager::UserID());
  }
  StartRoutine(ReloadData(false));
}

void LeaderboardsUI::AskForLogin() {
  SetOfflineShown(false);
  SetLoadingIndicatorShown(false);
  SetLoginButtonShown(true);
}

Routine LeaderboardsUI::ReloadData(bool skipSelfCheck) {
  SetRunNotice(nullptr);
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
        GameManager::GetUserInfoLink(), {{LeaderboardProtocol::UserID, FacebookManager::UserID()},
                                         {LeaderboardProtocol::AccessToken, FacebookManager::AccessToken()}});
    check->CarriesSecret();
    check->SetMaxReplyBytes(MaxReplyBytes);
    check->Send();
    co_await WaitUntilDone{*check};
    if (check->responseCode() == IdentityRefused) {
      check->Release();
      AskForLogin();
      co_return;
    }
    SetOfflineShown(check->isNetworkError());
    auto reading = ReadReply<GetUserInfo>(*check, &ParseGetUserInfo);
    if (reading) co_await WaitUntilDone{*reading};
    if (!Read(reading)) {
      // Wait and try again.
      co_await WaitRealSeconds{RetryDelay};
      StartRoutine(ReloadData(false));
      co_return;
    }
    const GetUserInfo& info = reading->result().record;
    if (info.data.userName.empty()) {
      // Unknown to the service: upload the local best and give it a moment to land.
      ScoreUpload::SendLatest();
      co_await WaitRealSeconds{InsertGrace};
    } else {
      // The service's values win only when larger; the local ones never go down here.
      if (GameManager::HighScore() < static_cast<float>(info.data.bestScore))
        GameManager::SetHighScore(info.data.bestScore);
      if (info.data.gamesPlayed > GameManager::GamesPlayed()) GameManager::SetGamesPlayed(info.data.gamesPlayed);
    }
  }

  std::shared_ptr<WebRequest> top = WebRequest::Post(
      GameManager::GetTopPlayersLink(), {{LeaderboardProtocol::Count, std::to_string(PlayerScoresToDisplay)}});
  top->SetMaxReplyBytes(MaxReplyBytes);
  top->Send();
  co_await WaitUntilDone{*top};
  SetOfflineShown(top->isNetworkError());
  auto reading = ReadReply<LeaderboardInfo>(*top, &ParseLeaderboardInfo);
  if (reading) co_await WaitUntilDone{*reading};
  if (!Read(reading)) {
    co_await WaitRealSeconds{RetryDelay};
    StartRoutine(ReloadData(true));  // the self check went through already
    co_return;
  }
  const LeaderboardInfo& board = reading->result().record;
  SetOfflineShown(false);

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
    // A run can be watched where the service has one and this program can show it.
    row->SetHasRun(record.hasRun && AppServices::CanWatchRuns());
  }
  // Every record of the reply counts, also those beyond the rows.
  if (_ViewportContent) _ViewportContent->sizeDelta = {0, RowHeight * static_cast<float>(n)};

  SetLoadingIndicatorShown(false);
  SetContentShown(true);
}

Routine LeaderboardsUI::WatchRun(int k) {
  PlayerScoreUI* row = Row(k);
  if (!row || !row->HasRun()) co_return;
  // The name as the row shows it now: the board may be read again while the run loads.
  const std::string player = row->_Name ? row->_Name->text() : "";
  SetRunNotice(nullptr);
  SetLoadingIndicatorShown(true);
  std::shared_ptr<WebRequest> request = WebRequest::Post(GameManager::HostLink() + LeaderboardProtocol::RunPath,
                                                         {{LeaderboardProtocol::UserID, row->UserID()}});
  request->SetMaxReplyBytes(MaxRunReplyBytes);
  request->Send();
  co_await WaitUntilDone{*request};
  const long status = request->responseCode();
  const char* failure = request->isNetworkError()   ? RunOfflineText
                        : status == TooManyRequests ? RunBusyText
                        // Not kept, or no longer public: the board was read before it changed.
                        : status == 404 || status == 403 ? RunGoneText
                                                         : RunFailedText;
  auto reading = ReadReply<WatchedRun>(*request, &ParseWatchedRun);
  if (reading) co_await WaitUntilDone{*reading};
  SetLoadingIndicatorShown(false);
  if (!Read(reading)) {
    SetRunNotice(failure);
    co_return;
  }
  // The run plays in place of the game from the next frame; leaving it comes back here.
  AppServices::WatchRun(reading->result().record.record, player);
}

void LeaderboardsUI::SetLoadingIndicatorShown(bool shown) {
  if (_LoadingIndicator) _LoadingIndicator->SetActive(shown);
}

void LeaderboardsUI::SetRunNotice(const char* line) {
  if (!line && !_runNoticeShown) return;
  _runNoticeShown = line;
  if (_RunNoticeText && line) _RunNoticeText->SetText(line);
  if (_RunNotice) _RunNotice->SetActive(line != nullptr);
  if (line) StartRoutine(HideRunNoticeLater(++_runNoticeCount));
}

Routine LeaderboardsUI::HideRunNoticeLater(int shown) {
  co_await WaitRealSeconds{RunNoticeSeconds};
  if (shown == _runNoticeCount) SetRunNotice(nullptr);
}

void LeaderboardsUI::SetOfflineShown(bool shown) {
  if (_OfflineNotice) _OfflineNotice->SetActive(shown);
}

void LeaderboardsUI::SetLoginButtonShown(bool shown) {
  if (_FacebookLoginButton) _FacebookLoginButton->gameObject().SetActive(shown);
}

void LeaderboardsUI::SetContentShown(bool shown) {
  if (_ViewportContent) _ViewportContent->gameObject().SetActive(shown);
}
