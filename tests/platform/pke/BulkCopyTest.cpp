#include "pke/BulkCopy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

std::vector<std::uint8_t> RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    return bytes;
}

/// Copies `size` bytes from `from` + `fromOffset` to `to` + `toOffset` with `copy` and with `std::memcpy`:
/// the targets must hold the same bytes, those around the copied ones untouched.
template <class Copy>
void ExpectAsMemcpy(Copy copy, const std::vector<std::uint8_t>& from, std::size_t fromOffset, std::size_t toOffset,
                    std::size_t size) {
    std::vector<std::uint8_t> expected(size + 2 * 64, 0xA5), actual(expected);
    std::memcpy(expected.data() + toOffset, from.data() + fromOffset, size);
    copy(actual.data() + toOffset, from.data() + fromOffset, size);
    ASSERT_EQ(actual, expected) << "size " << size << ", from +" << fromOffset << ", to +" << toOffset;
}

// Every length up to past a few of the 64-byte blocks, from and to every offset in a line: the head before
// the first aligned target, the blocks and the tail.
TEST(BulkCopy, StreamingCopyWritesWhatMemcpyWritesAtEveryLengthAndAlignment) {
    const std::vector<std::uint8_t> from = RandomBytes(256 + 64, 3);
    for (std::size_t size = 0; size <= 256; ++size)
        for (std::size_t fromOffset : {0, 1, 7, 16, 33})
            for (std::size_t toOffset = 0; toOffset < 64; toOffset += size % 2 ? 5 : 3)
                ExpectAsMemcpy(&PKe::StreamingCopy, from, fromOffset, toOffset, size);
}

TEST(BulkCopy, LargeBlocksGoPastTheCachesAndComeOutWhole) {
    std::mt19937 rng(5);
    for (std::size_t size : {PKe::kPastCachesBytes - 1, PKe::kPastCachesBytes, std::size_t{3'000'017}}) {
        const std::vector<std::uint8_t> from = RandomBytes(size + 64, static_cast<std::uint32_t>(size));
        ExpectAsMemcpy(&PKe::CopyPastCaches, from, rng() % 64, rng() % 64, size);
    }
}

} // namespace
