#include "online/ScoreUpload.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "online/BestRun.h"
#include "online/FacebookManager.h"
#include "platform/FrameScheduler.h"
#include "platform/Preferences.h"
#include "platform/SceneStatic.h"
#include "platform/WebRequests.h"
#include "protocol/LeaderboardProtocol.h"

namespace {

/// The session the service refused; a new login brings a new token.
std::string& RefusedToken() {
  static SceneStatic<std::string> token;
  return token;
}

/// The best the game reported last.
BestScoreReport& Latest() {
  static SceneStatic<BestScoreReport> latest;
  return latest;
}

int Pending() {
  static const std::string key = ScoreUpload::PendingKey;  // made once: no text built per check
  return Preferences::GetInt(key, -1);
}

enum class Outcome { Taken, Refused, Transient, Rejected };

Outcome Judge(const WebRequest& r) {
  if (r.isTooLarge()) return Outcome::Taken;  // the service answered; its reply is not read
  if (r.isNetworkError()) return Outcome::Transient;
  const long status = r.responseCode();
  if (status == 401 || status == 403) return Outcome::Refused;
  if (status == 429 || status >= 500) return Outcome::Transient;
  if (r.isHttpError()) return Outcome::Rejected;
  return Outcome::Taken;
}

/// The wait before the next attempt: what a 429 asks for (bounded), else a doubling back-off.
std::int64_t RetryDelayMs(const WebRequest& r, int attempt) {
  std::int64_t delay = std::int64_t{ScoreUpload::FirstRetryDelayMs} << (attempt - 1);
  if (r.responseCode() == 429) {
    const std::string after = r.responseHeader("Retry-After");
    char* end = nullptr;
    const long seconds = std::strtol(after.c_str(), &end, 10);
    if (!after.empty() && end && *end == '\0' && seconds >= 0) delay = std::int64_t{seconds} * 1000;
  }
  return std::clamp<std::int64_t>(delay, 0, ScoreUpload::MaxRetryDelayMs);
}

/// Posts the fields until the service has taken them, refused them, or the attempts are spent.
/// Waits are wall-clock timers: no frame ever waits for the service.
TimedTask Upload(std::string address, FormFields fields, int points) {
  const std::string token = FacebookManager::AccessToken();
  for (int attempt = 1; attempt <= ScoreUpload::MaxAttempts; ++attempt) {
    std::shared_ptr<WebRequest> request = WebRequest::Post(address, fields);
    request->CarriesSecret();
    request->SetMaxReplyBytes(64 * 1024);
    request->Send();
    while (!request->isDone()) co_await Delay{125};
    const Outcome outcome = Judge(*request);
    const std::int64_t wait = RetryDelayMs(*request, attempt);
    request->Release();
    switch (outcome) {
      case Outcome::Taken:
        if (Pending() >= 0 && Pending() <= points) Preferences::SetInt(ScoreUpload::PendingKey, -1);
        co_return;
      case Outcome::Refused: RefusedToken() = token; co_return;
      case Outcome::Rejected: co_return;  // kept pending; this service will not take it as it stands
      case Outcome::Transient:
        if (attempt < ScoreUpload::MaxAttempts) co_await Delay{wait};
        break;
    }
  }
}

// Copied into the kept report's own storage: once it holds an address, a report of the same
// length (every death's) makes no new text.
void Keep(const BestScoreReport& best) {
  BestScoreReport& latest = Latest();
  latest.points = best.points;
  latest.gamesPlayed = best.gamesPlayed;
  latest.address = best.address;
}
}  // namespace

void ScoreUpload::Send(const BestScoreReport& best) {
  Keep(best);
  SendLatest();
}

void ScoreUpload::SendLatest() {
  if (!FacebookManager::IsConnected()) return;
  const BestScoreReport& best = Latest();
  const int points = std::max(best.points, 0);
  if (points > Pending()) Preferences::SetInt(PendingKey, points);
  // Without a live session the service refuses the score: keep it for the next login.
  const std::string token = FacebookManager::AccessToken();
  if (token.empty() || token == RefusedToken()) return;
  FormFields fields = {
      {LeaderboardProtocol::UserID, FacebookManager::UserID()},
      {LeaderboardProtocol::UserName, FacebookManager::UserName()},
      {LeaderboardProtocol::BestScore, std::to_string(points)},
      {LeaderboardProtocol::GamesPlayed, std::to_string(best.gamesPlayed)},
  };
  // The service accepts a score only with proof that the user id is the caller's own.
  fields.emplace_back(LeaderboardProtocol::AccessToken, token);
  // And, where it verifies scores, with the run that reached it.
  if (std::string run = BestRun::EncodedFor(points); !run.empty()) fields.emplace_back(LeaderboardProtocol::Run, run);
  Upload(best.address, std::move(fields), points);
}

void ScoreUpload::Report(const BestScoreReport& best) { Keep(best); }

void ScoreUpload::SendPending(const BestScoreReport& best) {
  Keep(best);
  if (HasPending()) SendLatest();
}

void ScoreUpload::OnLoggedIn() {
  RefusedToken().clear();
  if (HasPending()) SendLatest();
}

bool ScoreUpload::HasPending() { return Pending() >= 0; }

bool ScoreUpload::NeedsLogin() {
  // The login first: it is in memory, while the pending score is a read of the store.
  if (!FacebookManager::IsConnected() || !HasPending()) return false;
  const std::string token = FacebookManager::AccessToken();
  return token.empty() || token == RefusedToken();
}
