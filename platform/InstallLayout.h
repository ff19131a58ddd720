#pragma once
// Where an installed program finds its read-only data: beside the executable, in the usual
// prefix layout (PREFIX/bin/program, PREFIX/share/flarewisp/...).
#include <string>

namespace InstallLayout {
/// PREFIX/share/flarewisp for the running executable, when that folder exists; else empty.
std::string DataFolder();
/// The first folder holding `probeFile` among: $`environment` (when set), DataFolder()/`sub`,
/// then `fallback` (the source tree the program was built from). Returns `fallback` when none has it.
std::string FindFolder(const char* environment, const std::string& sub, const std::string& probeFile,
                       const std::string& fallback);
}  // namespace InstallLayout
