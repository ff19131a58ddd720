#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "server/HttpService.h"

namespace flarewisp::server {

/// Transport settings of the HTTP core.
struct HttpServerDef {
  std::string host = "127.0.0.1";
  int port = 8443;                                   ///< 0 picks a free port; Port() tells which.
  std::string tlsCertPath;                           ///< PEM certificate chain; empty for plain HTTP (loopback only).
  std::string tlsKeyPath;                            ///< PEM private key.
  int loops = 0;                                     ///< Event loops; 0: one per core it may run on.
  int storeThreads = 0;                              ///< Threads for store work; 0: twice the cores, at least 8.
  std::size_t maxQueuedStoreJobs = 4096;             ///< Beyond this, requests that need the store get 503.
  std::chrono::milliseconds readTimeout{5000};       ///< Whole-request deadline from its first byte.
  std::chrono::milliseconds writeTimeout{5000};      ///< A client that stops reading this long is dropped.
  std::chrono::milliseconds keepAliveTimeout{5000};  ///< Idle time before a kept-alive connection closes.
  std::size_t keepAliveMaxRequests = 1000;           ///< Requests per connection.
  std::size_t maxBodyBytes = 16 * 1024;              ///< Larger bodies get 413.
  std::size_t maxHeaderBytes = 8 * 1024;             ///< Larger request heads get 431.
};

/// An event-driven HTTP/1.1 server (Boost.Beast on Boost.Asio, C++20 coroutines, OpenSSL):
/// a fixed set of event loops, one thread each, share the connections; an open connection
/// costs a socket and a little memory, never a thread. Requests on one connection are
/// answered in order (pipelining). Work that needs the store runs on a bounded pool of its
/// own threads, so a slow database never stalls a loop.
class HttpServer {
 public:
  HttpServer(HttpServerDef def, HttpService& service);
  ~HttpServer();

  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  /// Loads the certificate and opens the listening socket. Throws std::runtime_error (bad
  /// certificate, port taken, plain HTTP on a non-loopback host).
  void Bind();

  /// Serves until Stop(); the calling thread runs one of the loops.
  void Run();

  /// Makes Run() return; safe from any thread.
  void Stop();

  /// Loads the certificate and key again: new connections use them, open ones keep theirs.
  /// Throws std::runtime_error and keeps the old ones when the files are bad.
  void ReloadTls();

  int Port() const;
  bool UsesTls() const { return !_def.tlsCertPath.empty(); }

  /// Connections open right now.
  std::size_t OpenConnections() const;

  int Loops() const;
  int StoreThreads() const;

 private:
  struct Impl;
  HttpServerDef _def;
  std::unique_ptr<Impl> _impl;
};

}  // namespace flarewisp::server
