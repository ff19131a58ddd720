#pragma once
#include <string>

/// The real flarewisp-server, started as a child process on a free loopback port with the social
/// sandbox and a fresh SQLite file, for tests of the game's online side. Stopped on destruction.
class LocalService {
 public:
  /// `verifiedScores`: the service re-simulates the runs that come with scores (its default);
  /// otherwise it stores scores as sent, as most of the game's tests need.
  explicit LocalService(bool verifiedScores = false);
  ~LocalService();
  LocalService(const LocalService&) = delete;
  LocalService& operator=(const LocalService&) = delete;

  /// False when the server binary is not built or did not come up; `error()` says why.
  bool running() const { return _port > 0; }
  const std::string& error() const { return _error; }
  int port() const { return _port; }
  /// e.g. http://127.0.0.1:PORT
  std::string base() const;

 private:
  int _pid = -1;
  int _port = 0;
  std::string _dir;
  std::string _error;
};
