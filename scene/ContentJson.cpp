#include "scene/ContentJson.h"

#include <fstream>

#include "platform/AppServices.h"

using nlohmann::json;

namespace ContentJson {

std::optional<json> ReadFileIfThere(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    AppServices::Log("Content not found: " + path);
    return std::nullopt;
  }
  json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    AppServices::Log("Content is not a JSON object: " + path);
    return std::nullopt;
  }
  return doc;
}

json ReadFile(const std::string& path) { return ReadFileIfThere(path).value_or(json::object()); }

float Number(const json& j, const char* key, float fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<float>() : fallback;
}

std::string Text(const json& j, const char* key, const std::string& fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : fallback;
}

namespace {
/// The numbers of an array of 2 to 4 numbers, or nothing.
bool Numbers(const json& j, const char* key, float (&out)[4], std::size_t& count) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array() || it->size() < 2 || it->size() > 4) return false;
  count = it->size();
  for (std::size_t i = 0; i < count; ++i) {
    if (!(*it)[i].is_number()) return false;
    out[i] = (*it)[i].get<float>();
  }
  return true;
}
}  // namespace

Color ColorOf(const json& j, const char* key, Color fallback) {
  float v[4] = {0, 0, 0, 1};
  std::size_t n = 0;
  if (!Numbers(j, key, v, n) || n < 3) return fallback;
  return {v[0], v[1], v[2], n == 4 ? v[3] : 1.0f};
}

}  // namespace ContentJson
