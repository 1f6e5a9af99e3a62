#include "pke/Checksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

/// Random bytes with room to start anywhere in a 64-byte line.
std::vector<std::uint8_t> RandomBytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint8_t> bytes(size + 64);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(rng());
    return bytes;
}

// Every length up to past two of the hash's 1 KiB blocks covers its short forms, its stripes and the
// block ends; the odd starts cover loads that straddle lines.
TEST(StreamChecksum, FasterFormsAnswerTheBaselineOnRandomBuffersOfEveryLength) {
    const PKe::ChecksumForm wide = PKe::WideStreamChecksum();
    const std::vector<std::uint8_t> bytes = RandomBytes(2200, 7);
    for (std::size_t size = 0; size <= 2200 - 64; ++size) {
        const std::uint8_t* start = bytes.data() + size % 61;
        const std::uint64_t baseline = PKe::StreamChecksumBaseline(start, size);
        ASSERT_EQ(PKe::StreamChecksum(start, size), baseline) << size;
        if (wide) {
            ASSERT_EQ(wide(start, size), baseline) << size;
        }
    }
}

TEST(StreamChecksum, FasterFormsAnswerTheBaselineOnLargeBuffers) {
    const PKe::ChecksumForm wide = PKe::WideStreamChecksum();
    std::mt19937 rng(11);
    for (std::size_t size : {std::size_t{65536}, std::size_t{1} << 20, std::size_t{3'000'017}}) {
        const std::vector<std::uint8_t> bytes = RandomBytes(size, static_cast<std::uint32_t>(size));
        const std::uint8_t* start = bytes.data() + rng() % 64;
        const std::uint64_t baseline = PKe::StreamChecksumBaseline(start, size);
        EXPECT_EQ(PKe::StreamChecksum(start, size), baseline) << size;
        if (wide) {
            EXPECT_EQ(wide(start, size), baseline) << size;
        }
        // One flipped bit anywhere changes the sum.
        std::vector<std::uint8_t> flipped(start, start + size);
        flipped[rng() % size] ^= std::uint8_t(1u << (rng() % 8));
        EXPECT_NE(PKe::StreamChecksum(flipped.data(), size), baseline) << size;
    }
}

} // namespace
