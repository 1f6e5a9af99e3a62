/*
 * Turns a draw call's vertex sequence into separate points, lines or triangles and hands each one
 * to a callback. The range is cut to what the sequence holds, then walked as one run or as
 * consecutive runs. Each run is decoded by primitive kind, and a shared step checks and numbers
 * what comes out.
 */
#include "qg/PrimitiveWalk.h"

#include "qg/DrawTarget.h"

void QGxWalkPrimitives(std::int32_t kind, std::span<const std::uint32_t> indices, std::size_t vertexCount,
                       std::int32_t first, std::int32_t count, std::span<const std::int32_t> lengths,
                       const std::function<void(const std::uint32_t*, int, std::int32_t, std::int32_t)>& emit) {
    const std::size_t total = indices.empty() ? vertexCount : indices.size();
    // A start equal to the total passes and leaves an empty range, so nothing is emitted.
    if (first < 0 || static_cast<std::size_t>(first) > total)
        return;
    std::size_t available = total - static_cast<std::size_t>(first);
    // With 10 entries, first 4 and count -1 or 20, 6 entries remain; count 3 leaves 3.
    if (count >= 0 && static_cast<std::size_t>(count) < available)
        available = static_cast<std::size_t>(count);
    const auto at = [&](std::size_t i) -> std::uint32_t {
        return indices.empty() ? static_cast<std::uint32_t>(first + i) : indices[first + i];
    };
    std::int32_t emitted = 0;
    const auto send = [&](std::uint32_t* v, int n, std::int32_t run) {
        // Checked before the number is taken, so dropped primitives leave no gap in the numbering.
        for (int i = 0; i < n; ++i)
            if (v[i] >= vertexCount)
                return;
        emit(v, n, emitted++, run);
    };
    // One run of `n` sequence entries from `start`.
    const auto walkRun = [&](std::size_t start, std::size_t n, std::int32_t run) {
        std::uint32_t v[3];
        switch (kind) {
        case QGxDrawTarget::ePoints:
            for (std::size_t i = 0; i < n; ++i) {
                v[0] = at(start + i);
                send(v, 1, run);
            }
            break;
        case QGxDrawTarget::eLines:
            // An unpaired last entry is dropped: 5 entries give 2 lines.
            for (std::size_t i = 0; i + 1 < n; i += 2) {
                v[0] = at(start + i);
                v[1] = at(start + i + 1);
                send(v, 2, run);
            }
            break;
        case QGxDrawTarget::eLineStrip:
            for (std::size_t i = 0; i + 1 < n; ++i) {
                v[0] = at(start + i);
                v[1] = at(start + i + 1);
                send(v, 2, run);
            }
            break;
        case QGxDrawTarget::eTriangles:
            for (std::size_t i = 0; i + 2 < n; i += 3) {
                v[0] = at(start + i);
                v[1] = at(start + i + 1);
                v[2] = at(start + i + 2);
                send(v, 3, run);
            }
            break;
        case QGxDrawTarget::eTriangleStrip:
            for (std::size_t i = 0; i + 2 < n; ++i) {
                // For i = 1 this reads entries 2, 1, 3, which undoes the flipped winding of odd
                // strip triangles.
                v[0] = at(start + i + (i % 2));
                v[1] = at(start + i + 1 - (i % 2));
                v[2] = at(start + i + 2);
                send(v, 3, run);
            }
            break;
        case QGxDrawTarget::eTriangleFan:
            for (std::size_t i = 1; i + 1 < n; ++i) {
                v[0] = at(start);
                v[1] = at(start + i);
                v[2] = at(start + i + 1);
                send(v, 3, run);
            }
            break;
        default: break;
        }
    };
    if (lengths.empty()) {
        walkRun(0, available, 0);
        return;
    }
    std::size_t start = 0;
    std::int32_t run = 0;
    for (std::int32_t length : lengths) {
        if (length < 0)
            return;
        // `start` never exceeds `available`, so the unsigned subtraction cannot wrap. A length
        // that does not fit ends the walk, while primitives already emitted stand.
        if (static_cast<std::size_t>(length) > available - start)
            return;
        // An empty run emits nothing but still uses up a run number.
        walkRun(start, static_cast<std::size_t>(length), run++);
        start += static_cast<std::size_t>(length);
    }
}
