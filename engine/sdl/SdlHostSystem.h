#pragma once
// HostSystem through SDL, which knows these on every platform it runs on.
#include "engine/services/HostSystem.h"

class SdlHostSystem : public HostSystem {
 public:
  std::string PreferenceFolder(const char* organization, const char* application) override;
  std::string ProgramFolder() override;
  bool OpenUrl(const std::string& url, std::string& error) override;

  /// Makes SDL the program's host (one instance for the whole program).
  static void Use();
};
