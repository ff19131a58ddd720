#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>

namespace flarewisp::server {

/// A fixed set of threads for work that waits on the store, with a bound on the work queued,
/// so a slow database never blocks an event loop and a backlog cannot grow without end.
class StorePool {
 public:
  StorePool(int threads, std::size_t maxQueued);
  ~StorePool();

  StorePool(const StorePool&) = delete;
  StorePool& operator=(const StorePool&) = delete;

  /// Queues `job`; false (and `job` dropped) when the queue is full.
  bool TryRun(std::function<void()> job);

  /// Waits for the queued jobs and stops the threads.
  void Join();

  int Threads() const { return _threads; }

 private:
  struct Impl;
  std::unique_ptr<Impl> _impl;
  int _threads;
  std::size_t _maxQueued;
  std::atomic<std::size_t> _queued{0};
};

}  // namespace flarewisp::server
