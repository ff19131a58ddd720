#include "server/LeaderboardApi.h"

#include "server/FormRequest.h"
#include "server/InputRules.h"
#include "server/JsonReply.h"
#include "protocol/LeaderboardProtocol.h"

#include <httplib.h>

namespace flarewisp::server {

namespace {

nlohmann::json ToJson(const PlayerRecord& record) {
    return {{LeaderboardProtocol::UserID, record.userID},
            {LeaderboardProtocol::UserName, record.userName},
            {LeaderboardProtocol::BestScore, record.bestScore},
            {LeaderboardProtocol::GamesPlayed, record.gamesPlayed}};
}

bool CheckUserID(std::string_view userID, httplib::Response& res) {
    if (IsValidUserID(userID)) return true;
    SendError(res, 400, "userID must be 1 to 64 characters of 0-9, A-Z, a-z, _ and -");
    return false;
}

} // namespace

bool LeaderboardApi::CheckIdentity(std::string_view userID, std::string_view accessToken, httplib::Response& res) const {
    const auto identity = verifier_.Verify(accessToken);
    if (identity && identity->userID == userID) return true;
    SendError(res, 403, identity ? "accessToken belongs to another user" : "accessToken is invalid or expired");
    return false;
}

void LeaderboardApi::GetUserInfo(const httplib::Request& req, std::string_view body, httplib::Response& res) {
    const auto form = ReadFormBody(req, body, res);
    if (!form) return;
    const auto userID = RequireField(*form, LeaderboardProtocol::UserID, res);
    if (!userID || !CheckUserID(*userID, res)) return;
    const auto token = RequireField(*form, LeaderboardProtocol::AccessToken, res);
    if (!token || !CheckIdentity(*userID, *token, res)) return;

    if (const auto record = store_.FindPlayer(*userID)) {
        SendData(res, ToJson(*record), "ok");
    } else {
        SendData(res, ToJson(PlayerRecord{std::string(*userID), "", 0, 0}), "unknown player");
    }
}

void LeaderboardApi::Insert(const httplib::Request& req, std::string_view body, httplib::Response& res) {
    if (!insertLimiter_.Allow(req.remote_addr)) {
        res.set_header("Retry-After", "1");
        SendError(res, 429, "too many inserts; slow down");
        return;
    }
    const auto form = ReadFormBody(req, body, res);
    if (!form) return;
    const auto userID = RequireField(*form, LeaderboardProtocol::UserID, res);
    if (!userID) return;
    const auto userName = RequireField(*form, LeaderboardProtocol::UserName, res);
    if (!userName) return;
    const auto bestScoreText = RequireField(*form, LeaderboardProtocol::BestScore, res);
    if (!bestScoreText) return;
    const auto gamesPlayedText = RequireField(*form, LeaderboardProtocol::GamesPlayed, res);
    if (!gamesPlayedText) return;
    const auto token = RequireField(*form, LeaderboardProtocol::AccessToken, res);
    if (!token) return;

    if (!CheckUserID(*userID, res)) return;
    if (!IsValidUserName(*userName)) {
        SendError(res, 400, "userName must be 1 to 64 characters of UTF-8 text without control characters");
        return;
    }
    const auto bestScore = ParseBestScore(*bestScoreText);
    if (!bestScore) {
        SendError(res, 400, "bestScore must be a finite number from 0 to 2147483647, with \".\" or \",\" as decimal separator");
        return;
    }
    const auto gamesPlayed = ParseCount(*gamesPlayedText, MaxStoredCount);
    if (!gamesPlayed) {
        SendError(res, 400, "gamesPlayed must be a whole number from 0 to 2147483647");
        return;
    }
    if (!CheckIdentity(*userID, *token, res)) return;

    const PlayerRecord stored =
        store_.Submit(ScoreSubmission{std::string(*userID), std::string(*userName), *bestScore, *gamesPlayed});
    SendData(res, ToJson(stored), "saved");
}

void LeaderboardApi::Leaderboards(const httplib::Request& req, std::string_view body, httplib::Response& res) {
    const auto form = ReadFormBody(req, body, res);
    if (!form) return;
    const auto countText = RequireField(*form, LeaderboardProtocol::Count, res);
    if (!countText) return;
    const auto count = ParseCount(*countText, MaxLeaderboardCount);
    if (!count || *count < 1) {
        SendError(res, 400, "count must be a whole number from 1 to 100");
        return;
    }
    nlohmann::json data = nlohmann::json::array();
    for (const PlayerRecord& record : store_.TopPlayers(static_cast<int>(*count))) data.push_back(ToJson(record));
    SendData(res, data, "ok");
}

} // namespace flarewisp::server
