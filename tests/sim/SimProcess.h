#pragma once
// Runs the built flarewisp-sim and reads what it wrote: exit code, standard output and error,
// and its trace as parsed JSON lines.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <vector>

struct SimResult {
  int exitCode = -1;
  std::string out;
  std::string err;
};

/// A folder of its own for one test, removed afterwards.
class SimFolder {
 public:
  SimFolder();
  ~SimFolder();
  SimFolder(const SimFolder&) = delete;
  SimFolder& operator=(const SimFolder&) = delete;
  std::filesystem::path path() const { return _path; }
  std::string File(const std::string& name) const { return (_path / name).string(); }
  /// Writes text to a file in the folder; returns its path.
  std::string Write(const std::string& name, const std::string& text) const;

 private:
  std::filesystem::path _path;
};

/// Runs the simulator with the arguments (no shell involved).
SimResult RunSim(const std::vector<std::string>& args);

/// The simulator started in the background, to be stopped from outside.
class SimChild {
 public:
  explicit SimChild(const std::vector<std::string>& args);
  ~SimChild();
  SimChild(const SimChild&) = delete;
  SimChild& operator=(const SimChild&) = delete;
  bool started() const { return _pid > 0; }
  void Signal(int signal);
  /// Waits for the end; the exit code, or 128 + the signal that ended it.
  int Wait();

 private:
  int _pid = -1;
  SimFolder _io;
};
/// One run of a table of simulator runs: its name in the test's and its arguments.
struct SimCase {
  const char* name;
  std::vector<std::string> args;
};
/// Names a parameterised test after its SimCase.
inline std::string SimCaseName(const ::testing::TestParamInfo<SimCase>& info) { return info.param.name; }

/// The lines of a trace file, each parsed (a line that is not JSON fails the test).
std::vector<nlohmann::json> ReadTrace(const std::string& path);
/// The whole file as text.
std::string ReadText(const std::string& path);
/// The trace lines whose "ev" is `ev`.
std::vector<nlohmann::json> Events(const std::vector<nlohmann::json>& trace, const std::string& ev);
