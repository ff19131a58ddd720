#pragma once
// Reading authored content: missing or mistyped fields keep the default passed in, so a broken
// file degrades to the class defaults instead of failing the build of the scene.
#include <nlohmann/json.hpp>

#include <string>

#include "core/Color.h"
#include "core/Curve.h"
#include "core/Vector.h"

namespace ContentJson {

/// The whole file as a JSON object; an empty object (after a log line) when it is missing or
/// malformed.
nlohmann::json ReadFile(const std::string& path);

/// The member `key`, or null when there is none (or `j` is not an object).
const nlohmann::json& Member(const nlohmann::json& j, const char* key);
/// The member `key` when it is an object, else an empty object.
const nlohmann::json& Section(const nlohmann::json& j, const char* key);
float Number(const nlohmann::json& j, const char* key, float fallback);
int Integer(const nlohmann::json& j, const char* key, int fallback);
bool Flag(const nlohmann::json& j, const char* key, bool fallback);
std::string Text(const nlohmann::json& j, const char* key, const std::string& fallback);
/// [r, g, b] or [r, g, b, a], each 0 to 1.
Color ColorOf(const nlohmann::json& j, const char* key, Color fallback);
/// [x, y] or [x, y, z].
Vector3 Vector(const nlohmann::json& j, const char* key, Vector3 fallback);
/// [[time, value], ...]; the fallback when absent or when no key is well formed.
Curve CurveOf(const nlohmann::json& j, const char* key, const Curve& fallback);

}  // namespace ContentJson
