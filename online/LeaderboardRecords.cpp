#include "online/LeaderboardRecords.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <limits>

#include "protocol/LeaderboardProtocol.h"

using nlohmann::json;

namespace {

/// The member `key` of an object, or null when it is absent.
const json* Member(const json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}

bool ReadText(const json& object, const char* key, std::string& out) {
  const json* v = Member(object, key);
  if (!v) return true;
  if (!v->is_string()) return false;
  out = v->get<std::string>();
  return true;
}

bool ReadInt(const json& object, const char* key, int& out) {
  const json* v = Member(object, key);
  if (!v) return true;
  if (v->is_number_unsigned()) {
    const auto n = v->get<std::uint64_t>();
    if (n > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
    out = static_cast<int>(n);
    return true;
  }
  if (v->is_number_integer()) {
    const auto n = v->get<std::int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return false;
    out = static_cast<int>(n);
    return true;
  }
  return false;
}

bool ReadUser(const json& j, UserScoreInfo& out) {
  if (!j.is_object()) return false;
  return ReadText(j, LeaderboardProtocol::UserID, out.userID) &&
         ReadText(j, LeaderboardProtocol::UserName, out.userName) &&
         ReadInt(j, LeaderboardProtocol::BestScore, out.bestScore) &&
         ReadInt(j, LeaderboardProtocol::GamesPlayed, out.gamesPlayed);
}

/// The body as a JSON object, or null (discarded) when it is anything else.
json ParseObject(std::string_view body) {
  json j = json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  return j.is_object() ? j : json(json::value_t::discarded);
}

}  // namespace

bool ParseGetUserInfo(std::string_view body, GetUserInfo& out) {
  const json j = ParseObject(body);
  if (j.is_discarded()) return false;
  if (const json* data = Member(j, LeaderboardProtocol::Data); data && !ReadUser(*data, out.data)) return false;
  return ReadText(j, LeaderboardProtocol::Message, out.message) && ReadText(j, LeaderboardProtocol::Error, out.error);
}

bool ParseLeaderboardInfo(std::string_view body, LeaderboardInfo& out) {
  const json j = ParseObject(body);
  if (j.is_discarded()) return false;
  if (const json* data = Member(j, LeaderboardProtocol::Data)) {
    if (!data->is_array()) return false;
    out.data.clear();
    out.data.reserve(data->size());
    for (const json& record : *data) {
      UserScoreInfo user;
      if (!ReadUser(record, user)) return false;
      out.data.push_back(std::move(user));
    }
  }
  return ReadText(j, LeaderboardProtocol::Message, out.message) && ReadText(j, LeaderboardProtocol::Error, out.error);
}
