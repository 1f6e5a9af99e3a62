#pragma once

#include <cstddef>

/// Copies of large blocks into memory that is read again only later (arrays that a load fills).
namespace PKe {

/// Blocks from this size on go past the caches: none of them would keep such a block until it is read again.
constexpr std::size_t kPastCachesBytes = std::size_t{1} << 20;

/// `bytes` from `from` to `to` (which do not overlap), as `std::memcpy` does. A block of `kPastCachesBytes`
/// or more is written past the caches where the processor can: memory that no cache holds is then written
/// without being read first, and the block does not push out of the caches what is read next.
void CopyPastCaches(void* to, const void* from, std::size_t bytes);

/// The copy past the caches whatever the size (a plain copy where the processor has no such stores): the
/// form `CopyPastCaches` takes for large blocks, held to `std::memcpy` by the tests.
void StreamingCopy(void* to, const void* from, std::size_t bytes);

} // namespace PKe
