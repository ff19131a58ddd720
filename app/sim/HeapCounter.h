#pragma once
#include <cstdint>

/// Heap allocations made through operator new since start; flarewisp-sim replaces the global
/// operator new to count them (the benchmark's allocations per frame).
std::uint64_t HeapAllocations();
