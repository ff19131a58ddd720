/*
 * Starts the simulator binary as a child process and turns the files it leaves behind into values
 * a test can check. Both ways of running it send standard output and error to files in a temporary
 * folder. One blocks until the child ends and hands back its code and texts; the other keeps the
 * process id so that a test can signal it and then wait. The trace helpers work on a file that the
 * test named in the arguments, so that file must lie in a folder that is still alive.
 */
#ifdef FLAREWISP_SIM_BINARY
#include "sim/SimProcess.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <random>
#include <sstream>

extern char** environ;

SimFolder::SimFolder() {
  std::random_device rd;
  // Two random numbers in the name keep tests running at the same time out of each other's
  // folders.
  _path =
      std::filesystem::temp_directory_path() / ("flarewisp-sim-test-" + std::to_string(rd()) + std::to_string(rd()));
  std::filesystem::create_directories(_path);
}

SimFolder::~SimFolder() {
  // The error code overload reports a failed removal instead of throwing, which in a destructor
  // would end the test program.
  std::error_code ec;
  std::filesystem::remove_all(_path, ec);
}

std::string SimFolder::Write(const std::string& name, const std::string& text) const {
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // path is returned.
  std::ofstream(_path / name, std::ios::binary) << text;
  return File(name);
}

// A missing file gives an empty string, not an error.
std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

SimChild::SimChild(const std::vector<std::string>& args) {
  std::vector<std::string> all{FLAREWISP_SIM_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, so it must be complete before this loop and
  // outlive the spawn call.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string out = _io.File("stdout"), err = _io.File("stderr");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) _pid = pid;
  posix_spawn_file_actions_destroy(&actions);
}

// Kills and reaps a child that still runs; `_io` is destroyed only after this body, so the folder
// outlives the process.
SimChild::~SimChild() {
  if (_pid <= 0) return;
  ::kill(_pid, SIGKILL);
  Wait();
}

void SimChild::Signal(int signal) {
  if (_pid > 0) ::kill(_pid, signal);
}

int SimChild::Wait() {
  if (_pid <= 0) return -1;
  int status = 0;
  waitpid(_pid, &status, 0);
  // Forgetting the id makes a second call return -1 and keeps later signals from reaching a
  // process that reuses the number.
  _pid = -1;
  // A child ended by SIGKILL (9) gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

SimResult RunSim(const std::vector<std::string>& args) {
  SimFolder io;
  const std::string out = io.File("stdout"), err = io.File("stderr");
  std::vector<std::string> all{FLAREWISP_SIM_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  // The exit code stays -1 if the spawn fails.
  SimResult result;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  // Both files must be read before `io` goes out of scope and removes them.
  result.out = ReadText(out);
  result.err = ReadText(err);
  return result;
}

std::vector<nlohmann::json> ReadTrace(const std::string& path) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    // With exceptions off, a bad line comes back as a discarded value: the test is marked failed,
    // the line is left out and reading goes on.
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    EXPECT_FALSE(j.is_discarded()) << "not JSON: " << line;
    if (!j.is_discarded()) lines.push_back(std::move(j));
  }
  return lines;
}

std::vector<nlohmann::json> Events(const std::vector<nlohmann::json>& trace, const std::string& ev) {
  std::vector<nlohmann::json> out;
  for (const auto& e : trace)
    if (e.value("ev", "") == ev) out.push_back(e);
  return out;
}
#endif  // FLAREWISP_SIM_BINARY
