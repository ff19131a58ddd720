#pragma once

#include "server/RateLimiter.h"
#include "server/Store.h"
#include "server/TokenVerifier.h"

namespace httplib {
struct Request;
struct Response;
} // namespace httplib

namespace flarewisp::server {

/// The three form-post endpoints the game calls: getUserInfo.php, insert.php and
/// leaderboards.php. Every reply is {"data", "message", "error"}. A failing store throws
/// StoreError out of the handler; the server turns it into a 503.
class LeaderboardApi {
public:
    LeaderboardApi(Store& store, const TokenVerifier& verifier, RateLimiter& insertLimiter)
        : store_(store), verifier_(verifier), insertLimiter_(insertLimiter) {}

    /// Fields "userID", "accessToken". Unknown players get 200 with an empty userName.
    void GetUserInfo(const httplib::Request& req, std::string_view body, httplib::Response& res);

    /// Fields "userID", "userName", "bestScore", "gamesPlayed", "accessToken".
    void Insert(const httplib::Request& req, std::string_view body, httplib::Response& res);

    /// Field "count" (1 to 100): the best players, best first.
    void Leaderboards(const httplib::Request& req, std::string_view body, httplib::Response& res);

private:
    /// Writes a 403 unless `accessToken` proves `userID`.
    bool CheckIdentity(std::string_view userID, std::string_view accessToken, httplib::Response& res) const;

    Store& store_;
    const TokenVerifier& verifier_;
    RateLimiter& insertLimiter_;
};

} // namespace flarewisp::server
