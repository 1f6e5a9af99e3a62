#include "pke/Checksum.h"

#include <xxhash.h>

#if defined(__x86_64__) && defined(PKE_WIDE_CHECKSUM)
/// Built in its own file with AVX2 enabled (ChecksumWide.cpp); called only where the processor has it.
std::uint64_t PKeWideChecksum(const void* data, std::size_t size);
#endif

std::uint64_t PKe::StreamChecksumBaseline(const void* data, std::size_t size) { return XXH3_64bits(data, size); }

PKe::ChecksumForm PKe::WideStreamChecksum() {
#if defined(__x86_64__) && defined(PKE_WIDE_CHECKSUM)
    static const ChecksumForm form = __builtin_cpu_supports("avx2") ? &PKeWideChecksum : nullptr;
    return form;
#else
    return nullptr;
#endif
}

std::uint64_t PKe::StreamChecksum(const void* data, std::size_t size) {
    static const ChecksumForm form = WideStreamChecksum();
    return form ? form(data, size) : StreamChecksumBaseline(data, size);
}
