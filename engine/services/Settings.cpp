#include "platform/Settings.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace {
/// The whole of a regular file; false (with why) for anything else. Reads through stdio, which
/// reports a directory as an error instead of throwing from inside the JSON reader.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& why) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) return (why = "is a directory"), false;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return (why = "cannot be read"), false;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return (why = "cannot be read"), false;
  return true;
}

const std::map<std::string, std::string>& Defaults() {
  static const std::map<std::string, std::string> d{
      {Settings::LeaderboardBase, "https://127.0.0.1:8443/flare_wisp/api"},
      {Settings::GraphEndpoint, "https://127.0.0.1:8443/graph"},
      {Settings::StoreHost, "https://127.0.0.1:8443"},  // the local service's own page
      {Settings::AdGameId, "1000001"},
      {Settings::AdFillDelay, "2"},
      {Settings::AdFailureRate, "0"},
      {Settings::CaBundle, ""},
  };
  return d;
}
std::atomic<unsigned> g_version{1};

std::map<std::string, std::string>& Values() {
  static std::map<std::string, std::string> v = Defaults();
  return v;
}
}  // namespace

std::string Settings::Get(const std::string& key) {
  auto it = Values().find(key);
  return it == Values().end() ? std::string() : it->second;
}

double Settings::GetNumber(const std::string& key) {
  const std::string v = Get(key);
  char* end = nullptr;
  double d = std::strtod(v.c_str(), &end);
  return end && end != v.c_str() ? d : 0.0;
}

void Settings::Set(const std::string& key, const std::string& value) {
  Values()[key] = value;
  g_version.fetch_add(1, std::memory_order_relaxed);
}

void Settings::ResetToDefaults() {
  Values() = Defaults();
  g_version.fetch_add(1, std::memory_order_relaxed);
}

unsigned Settings::Version() { return g_version.load(std::memory_order_relaxed); }

std::vector<std::string> Settings::Keys() {
  std::vector<std::string> k;
  for (auto& [key, value] : Defaults()) k.push_back(key);
  return k;
}

std::string Settings::EnvironmentName(const std::string& key) {
  std::string name = "FLAREWISP_";
  for (char c : key) name += c == '.' ? '_' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

bool Settings::Load(const std::string& file, const std::vector<std::string>& setArgs, std::string* error) {
  ResetToDefaults();
  std::string path = file;
  if (path.empty())
    if (const char* env = std::getenv("FLAREWISP_SETTINGS")) path = env;
  if (!path.empty()) {
    std::string text, why;
    if (!ReadWholeFile(path, text, why)) {
      if (error) *error = "settings file " + path + " " + why;
      return false;
    }
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) {
      if (error) *error = "settings file " + path + " is not a JSON object";
      return false;
    }
    for (auto& [k, v] : j.items()) {
      if (!Defaults().count(k)) continue;  // keys of newer builds are ignored
      Set(k, v.is_string() ? v.get<std::string>() : v.dump());
    }
  }
  for (auto& [key, value] : Defaults())
    if (const char* env = std::getenv(EnvironmentName(key).c_str())) Set(key, env);
  for (const std::string& arg : setArgs) {
    auto eq = arg.find('=');
    std::string key = arg.substr(0, eq);
    if (eq == std::string::npos || !Defaults().count(key)) {
      if (error) {
        std::string known;
        for (const std::string& k : Keys()) known += (known.empty() ? "" : ", ") + k;
        *error = "unknown setting '" + key + "' (known: " + known + ")";
      }
      return false;
    }
    Set(key, arg.substr(eq + 1));
  }
  return true;
}
