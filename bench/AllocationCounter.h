#pragma once

#include <cstddef>

/// The number of allocations made through the global `operator new` so far in this process. The bench
/// executable replaces the global allocation functions to count them; nothing else does.
std::size_t TndAllocationCount();
