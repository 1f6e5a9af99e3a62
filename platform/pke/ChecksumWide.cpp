// The stream checksum on AVX2: this file alone is built for it (see CMakeLists.txt), and its one entry
// is called only after the processor was seen to have it. The hash's code comes inline from the
// library's header, so that it is compiled for these units; everything else of it stays file-local.

#include <cstddef>
#include <cstdint>

#if !defined(__AVX2__)
#error "ChecksumWide.cpp must be built with AVX2 enabled"
#endif

#define XXH_INLINE_ALL
#define XXH_VECTOR XXH_AVX2
#include <xxhash.h>

std::uint64_t PKeWideChecksum(const void* data, std::size_t size);
std::uint64_t PKeWideChecksum(const void* data, std::size_t size) { return XXH3_64bits(data, size); }
