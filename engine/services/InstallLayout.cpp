#include "platform/InstallLayout.h"

#include <cstdlib>
#include <filesystem>

#include "engine/services/HostSystem.h"

namespace fs = std::filesystem;

namespace {
bool Holds(const fs::path& folder, const std::string& probeFile) {
  std::error_code ec;
  return !folder.empty() && fs::is_regular_file(folder / probeFile, ec);
}
}  // namespace

std::string InstallLayout::DataFolder() {
  const std::string base = HostSystem::Get().ProgramFolder();
  if (base.empty()) return {};
  fs::path bin(base);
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
