#include "server/StorePool.h"

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

namespace flarewisp::server {

struct StorePool::Impl {
  explicit Impl(int threads) : pool(static_cast<std::size_t>(threads)) {}
  boost::asio::thread_pool pool;
};

StorePool::StorePool(int threads, std::size_t maxQueued)
    : _impl(std::make_unique<Impl>(threads)), _threads(threads), _maxQueued(maxQueued) {}

StorePool::~StorePool() { Join(); }

bool StorePool::TryRun(std::function<void()> job) {
  if (_queued.fetch_add(1, std::memory_order_relaxed) >= _maxQueued) {
    _queued.fetch_sub(1, std::memory_order_relaxed);
    return false;
  }
  boost::asio::post(_impl->pool, [this, job = std::move(job)] {
    job();
    _queued.fetch_sub(1, std::memory_order_relaxed);
  });
  return true;
}

void StorePool::Join() { _impl->pool.join(); }

}  // namespace flarewisp::server
