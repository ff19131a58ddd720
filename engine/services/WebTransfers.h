#pragma once
#include <memory>
#include <vector>

class WebRequest;

/// The curl multi handle behind every request of one engine. Owned by the Engine, which polls
/// it once per frame (step 6): transfers advance without blocking, finished ones get their
/// status, body and error.
class WebTransfers {
 public:
  WebTransfers();
  ~WebTransfers();
  WebTransfers(const WebTransfers&) = delete;
  WebTransfers& operator=(const WebTransfers&) = delete;

  void Add(std::shared_ptr<WebRequest> r);
  void Remove(WebRequest& r);
  void Poll();

 private:
  void* _multi = nullptr;
  std::vector<std::shared_ptr<WebRequest>> _active;
};
