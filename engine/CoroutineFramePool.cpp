// Free lists of coroutine frames by size class. Frames are only ever recycled, never returned to
// the heap: the pool holds about as many frames as were alive at once. Each thread keeps its
// own lists (routines live on the main thread; a frame freed elsewhere simply joins that
// thread's lists).
#include <array>
#include <cstddef>
#include <new>

#include "platform/FrameScheduler.h"

namespace {
constexpr std::size_t kGranule = 64;
constexpr std::size_t kClasses = 64;  // frames up to 4 KiB are pooled
constexpr std::size_t kSlabBlocks = 32;
constexpr std::size_t kPrefilledClasses = 8;  // up to 512 bytes: 32 × 2.3 KiB at start

struct FreeBlock {
  FreeBlock* next;
};

thread_local std::array<FreeBlock*, kClasses> t_free{};

std::size_t ClassOf(std::size_t size) { return (size + kGranule - 1) / kGranule; }

// Under AddressSanitizer every frame is a fresh allocation, so a use after the end is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kPooled = false;
#else
constexpr bool kPooled = true;
#endif

// A slab at a time: a burst of routines started together (a stage that regenerates the shaft)
// costs one allocation, not one each.
void AddSlab(std::size_t c) {
  auto* slab = static_cast<unsigned char*>(::operator new(kSlabBlocks* c* kGranule));
  for (std::size_t i = kSlabBlocks; i-- > 0;) {
    auto* b = reinterpret_cast<FreeBlock*>(slab + i * c * kGranule);
    b->next = t_free[c];
    t_free[c] = b;
  }
}

// The small classes, where the game's routines fall, get a slab each with the first frame (at
// load), so that a kind of routine first started in play still finds a block.
void FillSmallClasses() {
  thread_local bool filled = false;
  if (filled) return;
  filled = true;
  for (std::size_t c = 1; c <= kPrefilledClasses; ++c)
    if (!t_free[c]) AddSlab(c);
}
}  // namespace

void* AllocateCoroutineFrame(std::size_t size) {
  const std::size_t c = ClassOf(size);
  if (!kPooled || c == 0 || c >= kClasses) return ::operator new(size);
  FillSmallClasses();
  if (!t_free[c]) AddSlab(c);
  FreeBlock* b = t_free[c];
  t_free[c] = b->next;
  return b;
}

void FreeCoroutineFrame(void* frame, std::size_t size) noexcept {
  if (!frame) return;
  const std::size_t c = ClassOf(size);
  if (!kPooled || c == 0 || c >= kClasses) {
    ::operator delete(frame);
    return;
  }
  auto* b = static_cast<FreeBlock*>(frame);
  b->next = t_free[c];
  t_free[c] = b;
}
