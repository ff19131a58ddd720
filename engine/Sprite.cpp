// Pictures made on first use: the maker runs once, on the first thread that asks (or ahead, from
// the queue of those nobody has asked for yet).
#include <atomic>
#include <deque>
#include <mutex>

#include "platform/Drawing2D.h"

struct Sprite::Later {
  std::once_flag once;
  std::function<std::vector<unsigned char>()> make;
  std::vector<unsigned char> pixels;
  std::atomic<bool> made{false};

  void Make() {
    std::call_once(once, [this] {
      pixels = make();
      make = nullptr;
      made = true;
    });
  }
};

namespace {
struct Pending {
  std::mutex mutex;
  std::deque<std::weak_ptr<Sprite::Later>> queue;
};
Pending& PendingPictures() {
  static Pending p;
  return p;
}
}  // namespace

const std::vector<unsigned char>& Sprite::Pixels() const {
  if (!_later) return pixels;
  _later->Make();
  return _later->pixels;
}

bool Sprite::PixelsMade() const { return !_later || _later->made; }

void Sprite::MakePixelsOnFirstUse(std::function<std::vector<unsigned char>()> make) {
  _later = std::make_shared<Later>();
  _later->make = std::move(make);
  pixels.clear();
  Pending& p = PendingPictures();
  std::lock_guard lock(p.mutex);
  // Pictures of scenes long gone (a simulator builds many) leave the queue as it grows.
  if (p.queue.size() >= 64 && (p.queue.size() & (p.queue.size() - 1)) == 0)
    std::erase_if(p.queue, [](const std::weak_ptr<Later>& w) {
      auto l = w.lock();
      return !l || l->made;
    });
  p.queue.push_back(_later);
}

bool Sprite::MakeOnePending() {
  Pending& p = PendingPictures();
  for (;;) {
    std::shared_ptr<Later> next;
    {
      std::lock_guard lock(p.mutex);
      if (p.queue.empty()) return false;
      next = p.queue.front().lock();
      p.queue.pop_front();
    }
    if (next && !next->made) {
      next->Make();
      return true;
    }
  }
}
