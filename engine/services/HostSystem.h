#pragma once
// The seam to what the operating system offers around the game: its per-user folder, the
// program's own folder, the browser. The SDL backend answers through SDL (engine/sdl); without
// a backend (the simulator, the service) the plain POSIX answers hold.
#include <string>

class HostSystem {
 public:
  virtual ~HostSystem() = default;
  /// The per-user folder the system keeps for the application, created, without a trailing
  /// separator; empty when it keeps none.
  virtual std::string PreferenceFolder(const char* organization, const char* application) = 0;
  /// The running program's folder; empty when unknown.
  virtual std::string ProgramFolder() = 0;
  /// Opens an http(s) address in the system's browser; false with the reason when it cannot.
  virtual bool OpenUrl(const std::string& url, std::string& error) = 0;

  /// The program's host (set before any engine starts; it must live until the end). Null
  /// restores the plain one.
  static void Set(HostSystem* host);
  static HostSystem& Get();
};
