// Counting replacements of the global operator new/delete, for the allocations-per-frame figures
// of the engine benchmark and flarewisp-sim --bench.
#include "CountingAllocator.h"

#ifndef __EMSCRIPTEN__
#include <execinfo.h>
#endif
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::uint64_t> g_allocations{0};
std::atomic<int> g_traceLeft{0};
thread_local bool t_inTrace = false;

void Trace(std::size_t size) {
  if (t_inTrace || g_traceLeft.load(std::memory_order_relaxed) <= 0) return;
  t_inTrace = true;  // backtrace may allocate on first use
  --g_traceLeft;
  char line[64];
  int n = std::snprintf(line, sizeof line, "-- allocation of %zu bytes:\n", size);
  if (n > 0) (void)!write(2, line, static_cast<std::size_t>(n));
#ifndef __EMSCRIPTEN__  // WebAssembly has no stack to walk
  void* frames[24];
  int depth = backtrace(frames, 24);
  backtrace_symbols_fd(frames, depth, 2);
#endif
  t_inTrace = false;
}

void* Allocate(std::size_t size, std::size_t align) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  Trace(size);
  if (size == 0) size = 1;
  void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                              : std::malloc(size);
  if (!p) throw std::bad_alloc();
  return p;
}
}  // namespace

std::uint64_t HeapAllocationCount() { return g_allocations.load(std::memory_order_relaxed); }
void TraceHeapAllocations(bool on, int limit) { g_traceLeft = on ? limit : 0; }

void* operator new(std::size_t size) { return Allocate(size, 0); }
void* operator new[](std::size_t size) { return Allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return Allocate(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, 0);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size, 0);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
