#pragma once
// Backends a program loads only when a run needs them (the simulator's offscreen pictures, the
// desktop's network), built as modules of their own so the program does not link their
// libraries. A module resolves the engine's functions from the program that loads it.
#include <string>

namespace BackendModule {

/// The folders a module is looked for in: the program's own (the build tree), then the
/// installed modules' folder relative to it.
std::string Find(const std::string& file);

/// Loads `flarewisp-<name>.so` (from `folder` when given, else from Find's folders) and returns
/// its entry point `flarewisp_<name>_entry`, or null with the reason. A module stays loaded for
/// the rest of the process.
void (*Load(const std::string& name, std::string& error, const std::string& folder = {}))();

/// The entry point as the function type the module declares for it.
template <class Function>
Function* Entry(const std::string& name, std::string& error, const std::string& folder = {}) {
  return reinterpret_cast<Function*>(Load(name, error, folder));
}

}  // namespace BackendModule
