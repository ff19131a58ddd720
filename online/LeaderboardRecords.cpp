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

bool ReadBool(const json& object, const char* key, bool& out) {
  const json* v = Member(object, key);
  if (!v) return true;
  if (!v->is_boolean()) return false;
  out = v->get<bool>();
  return true;
}

bool ReadUser(const json& j, UserScoreInfo& out) {
  if (!j.is_object()) return false;
  return ReadText(j, LeaderboardProtocol::UserID, out.userID) &&
         ReadText(j, LeaderboardProtocol::UserName, out.userName) &&
         ReadInt(j, LeaderboardProtocol::BestScore, out.bestScore) &&
         ReadInt(j, LeaderboardProtocol::GamesPlayed, out.gamesPlayed) &&
         ReadBool(j, LeaderboardProtocol::HasRun, out.hasRun);
}

/// Base64 with the URL alphabet, padding optional; false on any other character.
bool DecodeBase64Url(std::string_view text, std::string& out) {
  out.clear();
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int count = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    int v;
    if (c >= 'A' && c <= 'Z')
      v = c - 'A';
    else if (c >= 'a' && c <= 'z')
      v = c - 'a' + 26;
    else if (c >= '0' && c <= '9')
      v = c - '0' + 52;
    else if (c == '-')
      v = 62;
    else if (c == '_')
      v = 63;
    else if (c == '=')
      return text.find_first_not_of('=', i) == std::string_view::npos;
    else
      return false;
    bits = bits << 6 | static_cast<std::uint32_t>(v);
    if (++count == 4) {
      out += static_cast<char>(bits >> 16 & 0xFF);
      out += static_cast<char>(bits >> 8 & 0xFF);
      out += static_cast<char>(bits & 0xFF);
      bits = 0;
      count = 0;
    }
  }
  if (count == 1) return false;
  if (count == 2) out += static_cast<char>(bits >> 4 & 0xFF);
  if (count == 3) {
    out += static_cast<char>(bits >> 10 & 0xFF);
    out += static_cast<char>(bits >> 2 & 0xFF);
  }
  return true;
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

bool ParseWatchedRun(std::string_view body, WatchedRun& out) {
  const json j = ParseObject(body);
  if (j.is_discarded()) return false;
  const json* data = Member(j, LeaderboardProtocol::Data);
  if (!data || !data->is_object()) return false;
  std::string run;
  if (!ReadText(*data, LeaderboardProtocol::UserID, out.userID) ||
      !ReadInt(*data, LeaderboardProtocol::BestScore, out.bestScore) ||
      !ReadText(*data, LeaderboardProtocol::Run, run) || run.empty())
    return false;
  return DecodeBase64Url(run, out.record);
}
