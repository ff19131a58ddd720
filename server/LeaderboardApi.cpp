/*
 * Answers the player, insert, run and leaderboard requests on top of the store. The form readers
 * and Check helpers get the reply object and a handler simply returns when one fails, so the error
 * reply is theirs to write. Insert goes from rate limit to field checks, identity, proof of the
 * run, store and cache, and that order matters. A leaderboard is read in two steps:
 * LeaderboardsFromMemory tries the cache, and Leaderboards reads the store and hands its finished
 * body to the cache.
 */
#include "server/LeaderboardApi.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "protocol/LeaderboardProtocol.h"
#include "server/Crypto.h"
#include "server/FormRequest.h"
#include "server/InputRules.h"
#include "server/JsonReply.h"
#include "server/RunVerifier.h"

namespace flarewisp::server {

namespace {

nlohmann::json ToJson(const PlayerRecord& record) {
  return {{LeaderboardProtocol::UserID, record.userID},
          {LeaderboardProtocol::UserName, record.userName},
          {LeaderboardProtocol::BestScore, record.bestScore},
          {LeaderboardProtocol::GamesPlayed, record.gamesPlayed}};
}

/// The key of one session of the game: the seeds of both its random sources.
std::string SessionKey(const std::pair<std::uint64_t, std::uint64_t>& session) {
  // Fixed width keeps different pairs apart: unpadded, the seeds 0x1 and 0x23 would give the same
  // "123" as 0x12 and 0x3.
  return fmt::format("{:016x}{:016x}", session.first, session.second);
}

bool CheckUserID(std::string_view userID, HttpReply& res) {
  if (IsValidUserID(userID)) return true;
  SendError(res, 400, "userID must be 1 to 64 characters of 0-9, A-Z, a-z, _ and -");
  return false;
}

}  // namespace

// The userID in a form is only a claim until this returns true: the token must verify and must
// name that same user. On false the 403 is already written.
bool LeaderboardApi::CheckIdentity(std::string_view userID, std::string_view accessToken, HttpReply& res) const {
  const auto identity = _verifier.Verify(accessToken);
  if (identity && identity->userID == userID) return true;
  SendError(res, 403, identity ? "accessToken belongs to another user" : "accessToken is invalid or expired");
  return false;
}

void LeaderboardApi::GetUserInfo(const HttpRequest& req, std::string_view body, HttpReply& res) {
  const auto form = ReadFormBody(req, body, res);
  if (!form) return;
  const auto userID = RequireField(*form, LeaderboardProtocol::UserID, res);
  if (!userID || !CheckUserID(*userID, res)) return;
  const auto token = RequireField(*form, LeaderboardProtocol::AccessToken, res);
  if (!token || !CheckIdentity(*userID, *token, res)) return;

  if (const auto record = _store.FindPlayer(*userID)) {
    SendData(res, ToJson(*record), "ok");
  } else {
    // A player without a record gets a 200 with an empty name and zeros, not a 404, so the reply
    // has the same fields either way.
    SendData(res, ToJson(PlayerRecord{std::string(*userID), "", 0, 0}), "unknown player");
  }
}

void LeaderboardApi::Insert(const HttpRequest& req, std::string_view body, HttpReply& res) {
  const auto refuse = [&](Metrics::Refusal cause) {
    _metrics.RecordRefusal(cause);
    res.SetHeader("Retry-After", "1");
    SendError(res, 429, "too many inserts; slow down");
  };
  // The address ceiling comes first and is cheap: a flood is turned away before any parsing.
  if (!_limiters.address.Allow(req.remoteAddress)) {
    refuse(Metrics::Refusal::AddressRate);
    return;
  }
  // Only counts the refusal; the error reply must already be in `res` when this is called.
  const auto invalid = [&] { _metrics.RecordRefusal(Metrics::Refusal::Invalid); };
  const auto form = ReadFormBody(req, body, res);
  if (!form) return invalid();
  const auto userID = RequireField(*form, LeaderboardProtocol::UserID, res);
  if (!userID) return invalid();
  const auto userName = RequireField(*form, LeaderboardProtocol::UserName, res);
  if (!userName) return invalid();
  const auto bestScoreText = RequireField(*form, LeaderboardProtocol::BestScore, res);
  if (!bestScoreText) return invalid();
  const auto gamesPlayedText = RequireField(*form, LeaderboardProtocol::GamesPlayed, res);
  if (!gamesPlayedText) return invalid();
  const auto token = RequireField(*form, LeaderboardProtocol::AccessToken, res);
  if (!token) return invalid();
  if (!CheckUserID(*userID, res)) return invalid();
  if (!IsValidUserName(*userName)) {
    SendError(res, 400,
              "userName must be 1 to 64 characters of visible UTF-8 text without control or bidirectional "
              "override characters");
    return invalid();
  }
  const auto bestScore = ParseBestScore(*bestScoreText);
  if (!bestScore) {
    SendError(res, 400,
              "bestScore must be a finite number from 0 to 2147483647, with \".\" or \",\" as decimal separator");
    return invalid();
  }
  const auto gamesPlayed = ParseCount(*gamesPlayedText, MaxStoredCount);
  if (!gamesPlayed) {
    SendError(res, 400, "gamesPlayed must be a whole number from 0 to 2147483647");
    return invalid();
  }
  // Has to pass before the player limiter below, which counts by user id. Otherwise requests that
  // merely name another player would use up that player's allowance.
  if (!CheckIdentity(*userID, *token, res)) {
    _metrics.RecordRefusal(Metrics::Refusal::Token);
    return;
  }
  // Keyed on the verified player, not the address.
  if (!_limiters.player.Allow(*userID)) {
    refuse(Metrics::Refusal::PlayerRate);
    return;
  }
  // Starts as the claimed score and is replaced by the verified one when a run is checked. Without
  // a verifier (`_runs` unset) the claim goes to the store as it is.
  std::int64_t score = *bestScore;
  if (_runs) {
    // Only a score that would raise the stored best needs its proof; most deaths do not.
    const std::optional<PlayerRecord> known = _store.FindPlayer(*userID);
    // With a stored best of 500, a claim of 500 skips the proof and 501 needs one. A player
    // without a record needs one for any score, even 0.
    if (!known || score > known->bestScore) {
      const auto unprovable = [&](int status, const std::string& error) {
        _metrics.RecordRefusal(Metrics::Refusal::Invalid);
        SendError(res, status, error);
      };
      const auto runText = form->Get(LeaderboardProtocol::Run);
      std::string record;
      if (!runText || runText->empty())
        return unprovable(422, "run is missing: a verified score comes with the record of its run");
      if (!Base64UrlDecode(*runText, record)) return unprovable(400, "run must be base64url without padding");
      const RunVerdict verdict = _runs->Verify(record);
      switch (verdict.kind) {
        // Says nothing about the run itself, so it is counted apart from invalid input and the
        // client is told to retry.
        case RunVerdict::Kind::Busy:
          _metrics.RecordRefusal(Metrics::Refusal::Busy);
          res.SetHeader("Retry-After", "5");
          SendError(res, 503, "too many runs to verify; try again");
          return;
        case RunVerdict::Kind::Malformed: return unprovable(422, "run is not a run record: " + verdict.detail);
        case RunVerdict::Kind::OtherVersion: return unprovable(422, "run from another game version");
        case RunVerdict::Kind::TooLong: return unprovable(422, "run cannot be verified: " + verdict.detail);
        case RunVerdict::Kind::Reached: break;
      }
      // A run may beat the claim but not fall short of it: if it reaches 950, a claim of 900 is
      // stored as 950 and a claim of 960 is refused. This comes before the session is claimed, so
      // a run that fails here does not tie the session to the player.
      if (verdict.score < score) return unprovable(422, "run does not reach the score");
      // A session's runs belong to the first player who had one accepted, as the store
      // remembers it (restarts and other servers on the database included).
      if (_store.ClaimRunSession(SessionKey(verdict.session), *userID) != *userID)
        return unprovable(422, "run already used by another player");
      // What the run reaches is the score, whatever was claimed.
      score = verdict.score;
      // Kept before the best is written: a board that shows the new best can offer its run.
      _store.KeepRun(*userID, score, *runText);
    }
  }
  // Also reached when the score needed no proof, since the name and games count are submitted too.
  // The cache and the reply use the record that comes back, not the submitted values.
  const PlayerRecord stored =
      _store.Submit(ScoreSubmission{std::string(*userID), std::string(*userName), score, *gamesPlayed});
  // Only after the store has the record, so the cache is never told of a write that then failed.
  _cache.OnWrite(stored.userID, stored.bestScore);
  SendData(res, ToJson(stored), "saved");
}

void LeaderboardApi::WatchRun(const HttpRequest& req, std::string_view body, HttpReply& res) {
  // Before any work: each reply carries a whole run record.
  if (const double wait = _runLimiter.Take(req.remoteAddress); wait > 0) {
    _metrics.RecordRunRefusal();
    // Rounded up to whole seconds: a wait of 0.2 becomes 1, where truncation would send 0 and
    // invite an immediate retry.
    res.SetHeader("Retry-After", std::to_string(static_cast<long long>(std::ceil(wait))));
    SendError(res, 429, "too many runs asked for from this address; try again later");
    return;
  }
  const auto form = ReadFormBody(req, body, res);
  if (!form) return;
  const auto userID = RequireField(*form, LeaderboardProtocol::UserID, res);
  if (!userID || !CheckUserID(*userID, res)) return;
  // Runs are public for the players on the longest board a client can ask for.
  const std::vector<PlayerRecord> top = _store.TopPlayers(LeaderboardCache::kMaxCount);
  const auto placed = std::find_if(top.begin(), top.end(), [&](const PlayerRecord& r) { return r.userID == *userID; });
  if (placed == top.end()) {
    // Looked up only to choose the error: a known player outside the top gets 403, an unknown one
    // 404.
    if (_store.FindPlayer(*userID))
      SendError(res, 403, fmt::format("runs are public for the top {} players only", LeaderboardCache::kMaxCount));
    else
      SendError(res, 404, "unknown player");
    return;
  }
  const std::optional<StoredRun> run = _store.FindRun(*userID);
  // Insert keeps the run before it submits the score, so for a moment a run of 900 can sit beside
  // a best of 800. The comparison stops such a run from being shown as the proof of the older
  // best.
  if (!run || run->score != placed->bestScore) {
    SendError(res, 404, "no run kept for this player's best score");
    return;
  }
  SendData(res,
           {{LeaderboardProtocol::UserID, placed->userID},
            {LeaderboardProtocol::BestScore, run->score},
            {LeaderboardProtocol::Run, run->record}},
           "ok");
}

// Shared by both leaderboard steps so that they accept the same requests. An empty result means
// the request was refused and the reply is written.
std::optional<int> LeaderboardApi::LeaderboardCount(const HttpRequest& req, std::string_view body,
                                                    HttpReply& res) const {
  const auto form = ReadFormBody(req, body, res);
  if (!form) return std::nullopt;
  const auto countText = RequireField(*form, LeaderboardProtocol::Count, res);
  if (!countText) return std::nullopt;
  const auto count = ParseCount(*countText, MaxLeaderboardCount);
  // ParseCount checks only the upper bound, so 0 has to be refused here.
  if (!count || *count < 1) {
    SendError(res, 400, "count must be a whole number from 1 to 100");
    return std::nullopt;
  }
  return static_cast<int>(*count);
}

bool LeaderboardApi::LeaderboardsFromMemory(const HttpRequest& req, std::string_view body, HttpReply& res) {
  const auto count = LeaderboardCount(req, body, res);
  // True means the reply is complete, and that includes an error reply. False is kept for a cache
  // miss, after which Leaderboards must answer.
  if (!count) return true;
  const auto cached = _cache.Find(*count);
  if (!cached) return false;
  res.status = 200;
  res.SetContent(*cached, "application/json; charset=utf-8");
  return true;
}

void LeaderboardApi::Leaderboards(const HttpRequest& req, std::string_view body, HttpReply& res) {
  const auto count = LeaderboardCount(req, body, res);
  if (!count) return;
  // Taken before the store is read and passed to Keep at the end, so that a write landing in
  // between can be noticed. Taken after the reads, it would already include that write and hide
  // that the list may be stale.
  const std::uint64_t mark = _cache.WriteMark();
  const std::vector<PlayerRecord> players = _store.TopPlayers(*count);
  // Indexed by user id to spare a scan per row. The scores come from a second read and may be
  // newer than `players`: a best of 800 beside a run of 900 gives false for HasRun.
  std::unordered_map<std::string, std::int64_t> runs;
  for (auto& [userID, score] : _store.TopRunScores(*count)) runs.emplace(std::move(userID), score);
  nlohmann::json data = nlohmann::json::array();
  for (const PlayerRecord& record : players) {
    nlohmann::json row = ToJson(record);
    // Only a run that reaches the best shown is that best's run.
    const auto run = runs.find(record.userID);
    row[LeaderboardProtocol::HasRun] = run != runs.end() && run->second == record.bestScore;
    data.push_back(std::move(row));
  }
  SendData(res, data, "ok");
  // Must follow SendData, because what is kept is the serialised body it wrote to `res`;
  // LeaderboardsFromMemory later sends that text unchanged.
  _cache.Keep(*count, mark, std::make_shared<const std::string>(res.body), players);
}

}  // namespace flarewisp::server
