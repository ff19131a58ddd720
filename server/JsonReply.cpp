/*
 * Builds JSON replies: SendData and SendError fill in the common shape, and both go through
 * SendJson, which serialises with DumpJson.
 */
#include "server/JsonReply.h"

#include "protocol/LeaderboardProtocol.h"

namespace flarewisp::server {

std::string DumpJson(const nlohmann::json& value) {
  // An indent of -1 gives compact one-line output. The replace handler writes U+FFFD for bad
  // bytes.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void SendJson(HttpReply& res, int status, const nlohmann::json& body) {
  res.status = status;
  res.SetContent(DumpJson(body), "application/json; charset=utf-8");
}

void SendData(HttpReply& res, const nlohmann::json& data, const std::string& message) {
  SendJson(
      res, 200,
      {{LeaderboardProtocol::Data, data}, {LeaderboardProtocol::Message, message}, {LeaderboardProtocol::Error, ""}});
}

void SendError(HttpReply& res, int status, const std::string& error) {
  SendJson(
      res, status,
      {{LeaderboardProtocol::Data, nullptr}, {LeaderboardProtocol::Message, ""}, {LeaderboardProtocol::Error, error}});
}

}  // namespace flarewisp::server
