#include "pke/BulkCopy.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

void PKe::StreamingCopy(void* to, const void* from, std::size_t bytes) {
#if defined(__SSE2__)
    constexpr std::size_t kStore = sizeof(__m128i);
    constexpr std::size_t kLine = 4 * kStore;
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
    // Streaming stores need an aligned target: the bytes up to the first aligned one go the plain way.
    const std::size_t head = std::min(bytes, (kStore - reinterpret_cast<std::uintptr_t>(out) % kStore) % kStore);
    std::memcpy(out, in, head);
    out += head;
    in += head;
    bytes -= head;
    for (; bytes >= kLine; bytes -= kLine, in += kLine, out += kLine) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + kStore));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 2 * kStore));
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 3 * kStore));
        _mm_stream_si128(reinterpret_cast<__m128i*>(out), a);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + kStore), b);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + 2 * kStore), c);
        _mm_stream_si128(reinterpret_cast<__m128i*>(out + 3 * kStore), d);
    }
    // Streaming stores are not ordered with later ones: the fence makes the block visible before what follows.
    _mm_sfence();
    std::memcpy(out, in, bytes);
#else
    std::memcpy(to, from, bytes);
#endif
}

void PKe::CopyPastCaches(void* to, const void* from, std::size_t bytes) {
    if (bytes >= kPastCachesBytes)
        StreamingCopy(to, from, bytes);
    else
        std::memcpy(to, from, bytes);
}
