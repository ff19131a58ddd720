#pragma once

#include <nlohmann/json.hpp>

#include <string>

#include "server/HttpReply.h"

namespace flarewisp::server {

/// Writes `body` as the JSON reply with `status`.
void SendJson(HttpReply& res, int status, const nlohmann::json& body);

/// The protocol's reply shape: {"data": data, "message": message, "error": ""}.
void SendData(HttpReply& res, const nlohmann::json& data, const std::string& message);

/// An error reply: {"data": null, "message": "", "error": error}.
void SendError(HttpReply& res, int status, const std::string& error);

/// Text JSON for outside strings: invalid UTF-8 is replaced instead of throwing.
std::string DumpJson(const nlohmann::json& value);

}  // namespace flarewisp::server
