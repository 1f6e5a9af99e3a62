#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

/// Splits the vertex sequence of a draw call into its points, lines or triangles. The sequence is
/// `indices[first .. first + count)` (count -1: to the end), or the vertices 0 .. vertexCount - 1 when there
/// are no indices. With `lengths`, strips, fans and line strips restart after each length. A primitive that
/// names a vertex outside `vertexCount`, or a run that reaches past the sequence, is skipped.
///
/// `emit` receives the vertex indices of one primitive (1, 2 or 3 of them), the primitive's number among
/// those emitted and the number of the run (strip) it belongs to. Strip triangles keep one winding: every
/// second one has its first two vertices swapped.
void QGxWalkPrimitives(
    std::int32_t kind, std::span<const std::uint32_t> indices, std::size_t vertexCount, std::int32_t first,
    std::int32_t count, std::span<const std::int32_t> lengths,
    const std::function<void(const std::uint32_t* vertices, int n, std::int32_t primitive, std::int32_t run)>& emit);
