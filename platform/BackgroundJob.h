#pragma once
// Work too big for one frame (parsing a large reply, decoding a picture), run on a worker thread
// so no frame waits for it. A routine waits with `co_await WaitUntilDone{*job}` and reads the
// result on the main thread. The work owns everything it touches; a job dropped early (its
// routine ended) finishes on its own and frees itself.
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "platform/FrameScheduler.h"

template <typename Result>
class BackgroundJob : public PendingOperation {
 public:
  static std::shared_ptr<BackgroundJob> Start(std::function<Result()> work) {
    std::shared_ptr<BackgroundJob> job(new BackgroundJob());
#ifdef __EMSCRIPTEN__
    // A browser page has no worker threads: the work runs now, and the routine finds it done.
    job->_result = work();
    job->_done.store(true, std::memory_order_release);
#else
    std::thread([job, work = std::move(work)] {
      job->_result = work();
      job->_done.store(true, std::memory_order_release);
    }).detach();
#endif
    return job;
  }

  bool IsDone() const override { return _done.load(std::memory_order_acquire); }
  /// The work's result; read only once IsDone().
  Result& result() { return _result; }

 private:
  BackgroundJob() = default;
  std::atomic<bool> _done{false};
  Result _result{};
};
