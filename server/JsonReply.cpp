#include "server/JsonReply.h"

#include <httplib.h>

#include "protocol/LeaderboardProtocol.h"

namespace flarewisp::server {

std::string DumpJson(const nlohmann::json& value) {
    return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

void SendJson(httplib::Response& res, int status, const nlohmann::json& body) {
    res.status = status;
    res.set_content(DumpJson(body), "application/json; charset=utf-8");
}

void SendData(httplib::Response& res, const nlohmann::json& data, const std::string& message) {
    SendJson(res, 200, {{LeaderboardProtocol::Data, data}, {LeaderboardProtocol::Message, message}, {LeaderboardProtocol::Error, ""}});
}

void SendError(httplib::Response& res, int status, const std::string& error) {
    SendJson(res, status, {{LeaderboardProtocol::Data, nullptr}, {LeaderboardProtocol::Message, ""}, {LeaderboardProtocol::Error, error}});
}

} // namespace flarewisp::server
