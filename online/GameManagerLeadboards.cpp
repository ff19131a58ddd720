#include <string>
#include <utility>

#include "core/NumberText.h"
#include "game/GameManager.h"
#include "online/FacebookManager.h"
#include "platform/FrameScheduler.h"
#include "platform/WebRequests.h"
#include "protocol/LeaderboardProtocol.h"

namespace {

/// Polls on the wall clock until the transfer is done; the reply is not looked at, since the
/// next death or the next opening of the board sends the best score again.
TimedTask SendBestScore(FormFields fields) {
  std::shared_ptr<WebRequest> request = WebRequest::Post(GameManager::InsertLink(), fields);
  request->Send();
  while (!request->isDone()) co_await Delay{125};
  request->Release();
}

}  // namespace

void GameManager::InsertScoreIntoLeadboards() {
  // Without a login the service is never contacted.
  if (!FacebookManager::IsConnected()) return;
  FormFields fields = {
      {LeaderboardProtocol::UserID, FacebookManager::UserID()},
      {LeaderboardProtocol::UserName, FacebookManager::UserName()},
      {LeaderboardProtocol::BestScore, FormatGeneral(HighScore())},
      {LeaderboardProtocol::GamesPlayed, std::to_string(GamesPlayed())},
  };
  // The service accepts a score only with proof that the user id is the caller's own.
  fields.emplace_back(LeaderboardProtocol::AccessToken, FacebookManager::AccessToken());
  SendBestScore(std::move(fields));
}
