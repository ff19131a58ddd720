#include "engine/services/BackendModule.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>

#include "engine/services/HostSystem.h"

#ifndef FLAREWISP_MODULE_DIR
#define FLAREWISP_MODULE_DIR "../lib/flarewisp"
#endif

namespace fs = std::filesystem;

namespace BackendModule {

std::string Find(const std::string& file) {
  const fs::path program = HostSystem::Get().ProgramFolder();
  if (program.empty()) return {};
  std::error_code ec;
  for (const fs::path& folder : {program, program / FLAREWISP_MODULE_DIR})
    if (fs::is_regular_file(folder / file, ec)) return fs::weakly_canonical(folder / file, ec).string();
  return {};
}

void (*Load(const std::string& name, std::string& error, const std::string& folder))() {
  const std::string file = "flarewisp-" + name + ".so";
  std::error_code ec;
  const std::string path = folder.empty()                                     ? Find(file)
                           : fs::is_regular_file(fs::path(folder) / file, ec) ? (fs::path(folder) / file).string()
                                                                              : std::string();
  if (path.empty()) {
    error =
        "cannot find " + file + (folder.empty() ? " beside the program or in " FLAREWISP_MODULE_DIR : " in " + folder);
    return nullptr;
  }
  // RTLD_NOW: a module that does not fit the program fails here, not in the middle of a run.
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    const char* why = dlerror();
    error = "cannot load " + path + ": " + (why ? why : "unknown error");
    return nullptr;
  }
  const std::string symbol = "flarewisp_" + name + "_entry";
  void* entry = dlsym(module, symbol.c_str());
  if (!entry) {
    error = path + " has no " + symbol;
    return nullptr;
  }
  return reinterpret_cast<void (*)()>(entry);
}

}  // namespace BackendModule
