#pragma once
#include <cstdint>

/// Heap allocations made through operator new since start. Linking this file replaces the global
/// operator new and delete with counting ones: only the simulator and the benchmarks link it.
std::uint64_t HeapAllocationCount();
/// While on, the stack of each counted allocation is printed to stderr (up to `limit` of them):
/// the way to find which per-frame path allocates.
void TraceHeapAllocations(bool on, int limit = 8);
