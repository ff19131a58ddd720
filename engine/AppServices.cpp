// Application services (platform/AppServices.h): data folder, directories, log, URL opening.
#include "platform/AppServices.h"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "engine/services/HostSystem.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kOrganization = "quillforge";
constexpr const char* kApplication = "FlareWisp";

// Shared by all threads; the mutex guards both the cached folder and the sink.
struct Services {
  std::mutex mutex;
  std::string dataFolder;  ///< the cached default
  std::function<void(std::string_view)> logSink;
};

// Built on first use, so it is ready even for a call made while other statics are being set up.
Services& State() {
  static Services services;
  return services;
}

/// What a host program sets for the engine it runs on a thread (the simulator's parallel runs
/// each their own folder and address recorder).
struct ThreadServices {
  std::string dataFolder;  ///< override; empty for the default
  std::function<bool(const std::string&)> urlHandler;
  std::function<bool(const std::string&, const std::string&)> watchHandler;
};
// Each thread sees only its own settings, so they need no lock, and a value set on one thread has
// no effect on another.
thread_local ThreadServices t_services;

// A single separator is kept so that the root stays a path: "/" is unchanged, while "/data//"
// becomes "/data".
std::string StripTrailingSeparators(std::string path) {
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  return path;
}

// Asks the host first, then tries XDG_DATA_HOME, HOME and the temporary directory. Only a folder
// built from the last three is created here; the host's answer is returned as it is, without
// trailing separators.
std::string DefaultDataFolder() {
  if (std::string path = StripTrailingSeparators(HostSystem::Get().PreferenceFolder(kOrganization, kApplication));
      !path.empty())
    return path;
  fs::path base;
  // A relative value is skipped, as it would make the folder depend on the working directory.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    base = xdg;
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    base = fs::path(home) / ".local" / "share";
  } else {
    base = fs::temp_directory_path();
  }
  const fs::path folder = base / kOrganization / kApplication;
  AppServices::CreateDirectories(folder.string());
  return folder.string();
}

bool HasWebScheme(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  std::string scheme = url.substr(0, colon);
  for (char& c : scheme) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return (scheme == "http" || scheme == "https") && url.compare(colon, 3, "://") == 0;
}

/// No backend: the data folder is found from the environment, the program's folder from /proc.
class PlainHost : public HostSystem {
 public:
  // An empty answer sends DefaultDataFolder on to the environment.
  std::string PreferenceFolder(const char*, const char*) override { return {}; }
  std::string ProgramFolder() override {
    // The error code form reports a failed read as an empty folder rather than an exception.
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
  }
  bool OpenUrl(const std::string&, std::string& error) override {
    error = "no browser in this program";
    return false;
  }
};

PlainHost g_plainHost;
// Atomic, so the host can be swapped while other threads read it. The pointer is not owned: a host
// must stay alive while it is set.
std::atomic<HostSystem*> g_host{&g_plainHost};

}  // namespace

// Null brings back the plain host, so Get has an object to return.
void HostSystem::Set(HostSystem* host) { g_host.store(host ? host : &g_plainHost); }
HostSystem& HostSystem::Get() { return *g_host.load(); }

namespace AppServices {

std::string DataFolder() {
  if (!t_services.dataFolder.empty()) return t_services.dataFolder;
  Services& s = State();
  {
    std::lock_guard lock(s.mutex);
    if (!s.dataFolder.empty()) return s.dataFolder;
  }
  // Worked out without the lock, because the host is called here and a Log from it would wait on
  // the same mutex. Two threads may both get this far; the first to store its folder wins and both
  // return that one.
  std::string folder = DefaultDataFolder();
  std::lock_guard lock(s.mutex);
  if (s.dataFolder.empty()) s.dataFolder = std::move(folder);
  return s.dataFolder;
}

void SetDataFolder(std::string folder) { t_services.dataFolder = StripTrailingSeparators(std::move(folder)); }

bool CreateDirectories(const std::string& path) {
  if (path.empty()) return false;
  std::error_code ec;
  fs::create_directories(path, ec);
  // Checks the outcome instead of the call's result, which is also false when the directory
  // already exists.
  return fs::is_directory(path, ec);
}

bool DirectoryExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_directory(path, ec);
}

char PathSeparator() { return static_cast<char>(fs::path::preferred_separator); }

void Log(std::string_view message) {
  std::string line(message);
  for (char& c : line)
    if (c == '\n' || c == '\r') c = ' ';

  const auto now = std::chrono::system_clock::now();
  // The time format stops at whole seconds as time_t does, so the milliseconds are taken
  // separately.
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  const std::string stamped =
      fmt::format("{:%Y-%m-%d %H:%M:%S}.{:03d} {}\n", fmt::localtime(std::chrono::system_clock::to_time_t(now)),
                  static_cast<int>(millis), line);

  Services& s = State();
  std::function<void(std::string_view)> sink;
  {
    std::lock_guard lock(s.mutex);
    // One write per line, so lines from different threads never interleave.
    std::fwrite(stamped.data(), 1, stamped.size(), stderr);
    // Copied so that it runs after the lock is released; a sink that itself calls Log or
    // SetLogSink would otherwise deadlock. It receives the line without the time stamp.
    sink = s.logSink;
  }
  if (sink) sink(line);
}

void SetLogSink(std::function<void(std::string_view)> sink) {
  Services& s = State();
  std::lock_guard lock(s.mutex);
  s.logSink = std::move(sink);
}

bool OpenURL(const std::string& url) {
  // A copy keeps the function alive through the call even if the handler replaces itself.
  const std::function<bool(const std::string&)> handler = t_services.urlHandler;
  // Checked before the handler is called, so the handler too receives only http and https
  // addresses.
  if (!HasWebScheme(url)) {
    Log(fmt::format("OpenURL: refused an address that is not http or https: {}", url));
    return false;
  }
  if (handler) return handler(url);
  std::string error;
  if (!HostSystem::Get().OpenUrl(url, error)) {
    Log(fmt::format("OpenURL: could not open {}: {}", url, error));
    return false;
  }
  return true;
}

void SetOpenURLHandler(std::function<bool(const std::string& url)> handler) {
  t_services.urlHandler = std::move(handler);
}

bool WatchRun(const std::string& record, const std::string& player) {
  const std::function<bool(const std::string&, const std::string&)> handler = t_services.watchHandler;
  // Without a handler on this thread the answer is false, in line with CanWatchRuns.
  return handler && handler(record, player);
}

bool CanWatchRuns() { return static_cast<bool>(t_services.watchHandler); }

void SetWatchRunHandler(std::function<bool(const std::string& record, const std::string& player)> handler) {
  t_services.watchHandler = std::move(handler);
}

}  // namespace AppServices
