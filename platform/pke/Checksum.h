#pragma once

#include <cstddef>
#include <cstdint>

/// The checksum a stream keeps in its trailer: the 64-bit XXH3 hash (seed 0) of every byte before the
/// trailer. Every form below answers the same value for the same bytes; they differ only in speed.
namespace PKe {

/// On the widest vector units the processor has, chosen once at run time. About twice as fast as the
/// baseline form where the processor has AVX2.
std::uint64_t StreamChecksum(const void* data, std::size_t size);

/// On the baseline instruction set of the build only: the reference the faster forms are held to.
std::uint64_t StreamChecksumBaseline(const void* data, std::size_t size);

/// The AVX2 form, or null when this build or this processor has none.
using ChecksumForm = std::uint64_t (*)(const void* data, std::size_t size);
ChecksumForm WideStreamChecksum();

} // namespace PKe
