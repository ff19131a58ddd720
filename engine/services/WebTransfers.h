#pragma once
#include <memory>
#include <vector>

class NetworkBackend;
class WebRequest;

/// The transfers of every request of one engine, carried by the program's network backend
/// (engine/services/NetworkBackend.h). Owned by the Engine, which polls it once per frame
/// (step 6): transfers advance without blocking, finished ones get their status, body and error.
class WebTransfers {
 public:
  WebTransfers();
  ~WebTransfers();
  WebTransfers(const WebTransfers&) = delete;
  WebTransfers& operator=(const WebTransfers&) = delete;

  /// Starts r's transfer; a request that cannot start is done at once, as a network error.
  void Start(const std::shared_ptr<WebRequest>& r);
  /// Stops a transfer still running.
  void Remove(WebRequest& r);
  void Poll();

 private:
  /// Made on the first request: a run that sends none never starts the network.
  std::unique_ptr<NetworkBackend> _backend;
  std::vector<std::shared_ptr<WebRequest>> _active;
};
