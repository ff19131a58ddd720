#include "support/LocalService.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <thread>
#include <vector>

LocalService::LocalService(bool verifiedScores) {
#ifndef FLAREWISP_SERVER_BINARY
  _error = "flarewisp-server is not part of this build";
#else
  std::string binary = FLAREWISP_SERVER_BINARY;
  if (!std::filesystem::exists(binary)) {
    _error = "no server binary at " + binary;
    return;
  }
  char pattern[] = "/tmp/flarewisp-service-XXXXXX";
  if (!mkdtemp(pattern)) {
    _error = "cannot make a temporary folder";
    return;
  }
  _dir = pattern;
  int pipefd[2];
  if (pipe(pipefd) != 0) {
    _error = "cannot make a pipe";
    return;
  }
  std::vector<std::string> args{binary, "--listen", "127.0.0.1:0", "--social-sandbox", "--db",
                                "sqlite:" + _dir + "/leaderboard.sqlite3", "--token-secret-file",
                                _dir + "/token-secret",
                                // one request per connection, so stopping waits for no idle client
                                "--keep-alive-requests", "1",
                                // the game's tests upload scores without runs to prove them
                                "--scores", verifiedScores ? "verified" : "any"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // The server must not outlive the test, nor hold the test's output open.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    int devnull = open("/dev/null", O_RDWR);
    dup2(devnull, STDIN_FILENO);
    dup2(devnull, STDOUT_FILENO);
    dup2(pipefd[1], STDERR_FILENO);
    close(pipefd[0]);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(pipefd[1]);
  if (pid < 0) {
    close(pipefd[0]);
    _error = "cannot start the server";
    return;
  }
  _pid = pid;
  // The server announces its address in its log once it listens.
  std::string log;
  std::regex address("https?://127\\.0\\.0\\.1:([0-9]+)");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  char buf[512];
  while (std::chrono::steady_clock::now() < deadline) {
    ssize_t n = read(pipefd[0], buf, sizeof buf);
    if (n <= 0) break;
    log.append(buf, static_cast<size_t>(n));
    // One JSON line per event; the listening one carries the address.
    std::size_t at = log.find("\"listening\"");
    std::size_t end = at == std::string::npos ? at : log.find('\n', at);
    if (end != std::string::npos) {
      std::size_t start = log.rfind('\n', at);
      std::string line =
          log.substr(start == std::string::npos ? 0 : start, end - (start == std::string::npos ? 0 : start));
      std::smatch m;
      if (std::regex_search(line, m, address)) _port = std::stoi(m[1]);
      break;
    }
  }
  // Keep draining the log in the background so the server never blocks on a full pipe.
  int fd = pipefd[0];
  std::thread([fd] {
    char sink[512];
    while (read(fd, sink, sizeof sink) > 0) {}
    close(fd);
  }).detach();
  if (_port == 0) _error = "the server did not start: " + log;
#endif
}

LocalService::~LocalService() {
  if (_pid > 0) {
    kill(_pid, SIGTERM);
    int status = 0;
    waitpid(_pid, &status, 0);
  }
  if (!_dir.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(_dir, ec);
  }
}

std::string LocalService::base() const { return "http://127.0.0.1:" + std::to_string(_port); }
