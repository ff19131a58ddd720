#pragma once
#include <httplib.h>

#include <string>
#include <thread>

/// An HTTP server on a free loopback port, serving on its own thread from Start() until it is
/// destroyed. Add the routes to `server` before Start().
class LoopbackHttpServer {
 public:
  LoopbackHttpServer() = default;
  LoopbackHttpServer(const LoopbackHttpServer&) = delete;
  LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;
  ~LoopbackHttpServer();

  void Start();
  int port() const { return _port; }
  /// http://127.0.0.1:PORT followed by `path`.
  std::string Url(const std::string& path) const;

  httplib::Server server;

 private:
  int _port = 0;
  std::thread _thread;
};
