// The one allocation counter of the benchmarks and the tests: the number of
// heap allocations the process has made, one per call of malloc, calloc,
// realloc, memalign, aligned_alloc, posix_memalign or any global operator
// new (frees are not counted), so a benchmark can show how many allocations
// one frame makes and a test that an operation makes none. Linking it
// replaces the C and C++ allocation functions; under AddressSanitizer it
// counts through the sanitizer's allocation hook instead.
#pragma once

#include <cstdint>

std::uint64_t AllocationCount();  // allocations since the process started
