#include "scene/ContentJson.h"

#include <fstream>
#include <vector>

#include "platform/AppServices.h"

using nlohmann::json;

namespace ContentJson {

json ReadFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    AppServices::Log("Content not found: " + path);
    return json::object();
  }
  json doc = json::parse(in, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    AppServices::Log("Content is not a JSON object: " + path);
    return json::object();
  }
  return doc;
}

const json& Member(const json& j, const char* key) {
  static const json none;
  if (!j.is_object()) return none;
  auto it = j.find(key);
  return it == j.end() ? none : *it;
}

const json& Section(const json& j, const char* key) {
  static const json empty = json::object();
  if (!j.is_object()) return empty;
  auto it = j.find(key);
  return it != j.end() && it->is_object() ? *it : empty;
}

float Number(const json& j, const char* key, float fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<float>() : fallback;
}

int Integer(const json& j, const char* key, int fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_number_integer() ? it->get<int>() : fallback;
}

bool Flag(const json& j, const char* key, bool fallback) {
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() ? it->get<bool>() : fallback;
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

Vector3 Vector(const json& j, const char* key, Vector3 fallback) {
  float v[4] = {0, 0, 0, 0};
  std::size_t n = 0;
  if (!Numbers(j, key, v, n) || n > 3) return fallback;
  return {v[0], v[1], n == 3 ? v[2] : 0.0f};
}

Curve CurveOf(const json& j, const char* key, const Curve& fallback) {
  auto it = j.find(key);
  if (it == j.end() || !it->is_array()) return fallback;
  std::vector<Curve::Key> keys;
  for (const json& k : *it)
    if (k.is_array() && k.size() == 2 && k[0].is_number() && k[1].is_number())
      keys.push_back({k[0].get<float>(), k[1].get<float>()});
  return keys.empty() ? fallback : Curve(std::move(keys));
}

}  // namespace ContentJson
