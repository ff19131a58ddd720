#pragma once

#include "server/HttpReply.h"
#include "server/HttpRequest.h"
#include "server/LeaderboardCache.h"
#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "server/Store.h"
#include "server/TokenVerifier.h"

namespace flarewisp::server {

class RunVerifier;

/// The insert limits: one bucket per verified player, and a much larger one per client
/// address, so players behind one carrier NAT do not share a player's allowance while one
/// address still cannot flood the store.
struct InsertLimiters {
  RateLimiter& player;
  RateLimiter& address;
};

/// The form-post endpoints the game calls: getUserInfo.php, insert.php, leaderboards.php and
/// run.php. Every reply is {"data", "message", "error"}. A failing store throws
/// StoreError out of the handler; the server turns it into a 503.
class LeaderboardApi {
 public:
  /// `runLimiter` holds each client address to its share of run.php.
  LeaderboardApi(Store& store, const TokenVerifier& verifier, InsertLimiters limiters, RateLimiter& runLimiter,
                 LeaderboardCache& cache, Metrics& metrics, RunVerifier* runs = nullptr)
      : _store(store),
        _verifier(verifier),
        _limiters(limiters),
        _runLimiter(runLimiter),
        _cache(cache),
        _metrics(metrics),
        _runs(runs) {}

  /// Fields "userID", "accessToken". Unknown players get 200 with an empty userName.
  void GetUserInfo(const HttpRequest& req, std::string_view body, HttpReply& res);

  /// Fields "userID", "userName", "bestScore", "gamesPlayed", "accessToken", and with verified
  /// scores "run" (the run record, base64url): a score above the stored best is accepted only as
  /// far as its run, re-simulated, reaches it (422 otherwise). The reply goes out after the write
  /// has committed and the cached boards it changes are dropped.
  void Insert(const HttpRequest& req, std::string_view body, HttpReply& res);

  /// Field "userID": the kept record of that player's best run, {"userID", "bestScore", "run"},
  /// for players among the best LeaderboardCache::kMaxCount only (403 beyond; 404 for a player
  /// without a run of the best score). A client address beyond its share gets 429 with the
  /// seconds to wait in Retry-After.
  void WatchRun(const HttpRequest& req, std::string_view body, HttpReply& res);

  /// Field "count" (1 to 100): answers from the cache (or with a 400) without the store and
  /// returns true; false when the reply has to be built by Leaderboards().
  bool LeaderboardsFromMemory(const HttpRequest& req, std::string_view body, HttpReply& res);

  /// Field "count" (1 to 100): the best players, best first, read from the store and cached.
  void Leaderboards(const HttpRequest& req, std::string_view body, HttpReply& res);

 private:
  /// Writes a 403 unless `accessToken` proves `userID`.
  bool CheckIdentity(std::string_view userID, std::string_view accessToken, HttpReply& res) const;

  /// The valid "count" of a leaderboard request; writes the error reply otherwise.
  std::optional<int> LeaderboardCount(const HttpRequest& req, std::string_view body, HttpReply& res) const;

  Store& _store;
  const TokenVerifier& _verifier;
  InsertLimiters _limiters;
  RateLimiter& _runLimiter;
  LeaderboardCache& _cache;
  Metrics& _metrics;
  /// Null: any score is taken as sent.
  RunVerifier* _runs;
};

}  // namespace flarewisp::server
