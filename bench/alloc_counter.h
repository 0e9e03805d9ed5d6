// Counts every heap allocation the benchmark binary makes, through replaced
// global operator new and the C allocation functions, so a benchmark can show
// how many allocations one frame makes (its steady state should make none).
#pragma once

#include <cstdint>

std::uint64_t AllocationCount();  // allocations since the process started
