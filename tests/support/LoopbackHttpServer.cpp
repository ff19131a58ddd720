/*
 * Binds the port before the serving thread starts, then waits until the server runs, so Url()
 * works once Start() returns.
 */
#include "support/LoopbackHttpServer.h"

#include <chrono>

void LoopbackHttpServer::Start() {
  server.set_keep_alive_max_count(1);  // no idle connection holds up stop()
  _port = server.bind_to_any_port("127.0.0.1");
  _thread = std::thread([this] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer() {
  // Without a Start() there is no thread to join.
  if (!_thread.joinable()) return;
  server.stop();
  _thread.join();
}

std::string LoopbackHttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(_port) + path;
}
