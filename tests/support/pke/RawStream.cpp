/*
 * Overwrites a stream's last eight bytes with the XXH3 hash of all the bytes before them.
 */
#include "support/pke/RawStream.h"

#include <xxhash.h>

#include <cstring>

void RawStream::RepairChecksum(std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < 8)
        return;
    const std::uint64_t sum = XXH3_64bits(bytes.data(), bytes.size() - 8);
    std::memcpy(bytes.data() + bytes.size() - 8, &sum, 8);
}
