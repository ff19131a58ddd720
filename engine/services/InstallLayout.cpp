#include "platform/InstallLayout.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {
bool Holds(const fs::path& folder, const std::string& probeFile) {
  std::error_code ec;
  return !folder.empty() && fs::is_regular_file(folder / probeFile, ec);
}
}  // namespace

std::string InstallLayout::DataFolder() {
  // SDL knows the executable's folder on every platform it runs on (no /proc lookup here).
  char* base = SDL_GetBasePath();
  if (!base) return {};
  fs::path bin(base);
  SDL_free(base);
  std::error_code ec;
  fs::path data = fs::weakly_canonical(bin / ".." / "share" / "flarewisp", ec);
  if (ec || !fs::is_directory(data, ec)) return {};
  return data.string();
}

std::string InstallLayout::FindFolder(const char* environment, const std::string& sub, const std::string& probeFile,
                                      const std::string& fallback) {
  if (environment)
    if (const char* env = std::getenv(environment); env && *env && Holds(env, probeFile)) return env;
  if (std::string data = DataFolder(); !data.empty() && Holds(fs::path(data) / sub, probeFile))
    return (fs::path(data) / sub).string();
  return fallback;
}
