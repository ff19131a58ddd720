#pragma once
// Reading authored content: whole files, and the few values read outside the field tables
// (scene/FieldJson.h); a missing or mistyped value keeps the default passed in, so a broken
// file degrades to the class defaults instead of failing the build of the scene.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "core/Color.h"

namespace ContentJson {

/// The whole file as a JSON object; nothing (after a log line) when it is missing or malformed.
std::optional<nlohmann::json> ReadFileIfThere(const std::string& path);
/// The whole file as a JSON object; an empty object (after a log line) when it is missing or
/// malformed.
nlohmann::json ReadFile(const std::string& path);

float Number(const nlohmann::json& j, const char* key, float fallback);
std::string Text(const nlohmann::json& j, const char* key, const std::string& fallback);
/// [r, g, b] or [r, g, b, a], each 0 to 1.
Color ColorOf(const nlohmann::json& j, const char* key, Color fallback);

}  // namespace ContentJson
