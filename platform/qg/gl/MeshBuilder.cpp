/*
 * Flattens an indexed batch of points, lines or triangles, with its attributes bound at different
 * rates, into parallel arrays that hold one entry per corner. Build decides which attributes take
 * part, cuts the vertex sequence into runs and names the corners of each primitive. Emit resolves
 * those corners through Pick and appends them. The has-flags must be set before the first Emit,
 * because they decide both what is checked and what is appended, and so keep the arrays the same
 * length in corners.
 */
#include "qg/gl/MeshBuilder.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kPerVertex = 0;
constexpr int kPerPrimitive = 1;
constexpr int kPerStrip = 2;

/// The element an attribute takes for one corner, or false when it names none in range.
bool Pick(const std::uint32_t* indices, std::size_t indexCount, std::size_t elementCount, int binding,
          std::size_t position, std::size_t vertex, std::size_t primitive, int strip, std::size_t& element) {
    std::size_t slot = 0;
    switch (binding) {
    // With an index set the corner's position in the sequence selects the entry; without one the
    // attribute follows the vertex number. If position 4 names vertex 9, the slot is 4 in the
    // first case and 9 in the second.
    case kPerVertex: slot = indices != nullptr ? position : vertex; break;
    case kPerPrimitive: slot = primitive; break;
    // A negative strip number counts as strip 0, since the cast to an unsigned type would make it
    // huge.
    case kPerStrip: slot = strip < 0 ? 0 : static_cast<std::size_t>(strip); break;
    default: slot = 0; break;
    }
    // An index set maps the slot, whichever the binding: by position, primitive or strip.
    if (indices != nullptr) {
        if (slot >= indexCount) {
            return false;
        }
        slot = indices[slot];
    }
    if (slot >= elementCount) {
        return false;
    }
    element = slot;
    return true;
}

} // namespace

// Works in two passes: the first resolves and checks each corner, the second appends. A failure
// can only happen in the first, so a skipped primitive leaves no half-written corners behind.
bool QGxGLMeshBuilder::Emit(const QGxGLMeshSource& source, const std::size_t* corners, int cornerCount,
                            std::size_t primitive, int strip, bool faceNormals) {
    std::size_t vertex[3] = {0, 0, 0};
    std::size_t normal[3] = {0, 0, 0};
    std::size_t color[3] = {0, 0, 0};
    std::size_t uv[3] = {0, 0, 0};
    for (int c = 0; c < cornerCount; ++c) {
        const std::size_t position = corners[c];
        if (source.indices != nullptr) {
            if (position >= source.indexCount) {
                return false;
            }
            vertex[c] = source.indices[position];
        } else {
            vertex[c] = position;
        }
        // The points are read at three times this number, so the range check has to come before
        // the second pass.
        if (vertex[c] >= source.pointCount) {
            return false;
        }
        if (m_hasNormals && !Pick(source.normalIndices, source.normalIndexCount, source.normalCount,
                                  source.normalBinding, position, vertex[c], primitive, strip, normal[c])) {
            return false;
        }
        if (m_hasColors && !Pick(source.colorIndices, source.colorIndexCount, source.colorCount, source.colorBinding,
                                 position, vertex[c], primitive, strip, color[c])) {
            return false;
        }
        // Texture coordinates have no binding of their own and are looked up per vertex.
        if (m_hasUvs && !Pick(source.uvIndices, source.uvIndexCount, source.uvCount, kPerVertex, position, vertex[c],
                              primitive, strip, uv[c])) {
            return false;
        }
    }
    float flat[3] = {0.0f, 0.0f, 1.0f};
    if (!m_hasNormals && faceNormals && cornerCount == 3) {
        const float* a = source.points + 3 * vertex[0];
        const float* b = source.points + 3 * vertex[1];
        const float* c = source.points + 3 * vertex[2];
        const float u[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
        const float v[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
        // The cross product of the edges a-b and a-c, not scaled to unit length. For (0,0,0),
        // (1,0,0), (0,1,0) it gives (0,0,1), so the normal faces the side from which the corners
        // run counter-clockwise.
        flat[0] = u[1] * v[2] - u[2] * v[1];
        flat[1] = u[2] * v[0] - u[0] * v[2];
        flat[2] = u[0] * v[1] - u[1] * v[0];
    }
    for (int c = 0; c < cornerCount; ++c) {
        m_xyz.insert(m_xyz.end(), source.points + 3 * vertex[c], source.points + 3 * vertex[c] + 3);
        if (m_hasNormals) {
            m_normals.insert(m_normals.end(), source.normals + 3 * normal[c], source.normals + 3 * normal[c] + 3);
        } else if (faceNormals) {
            // The same normal goes to each corner, which gives the face one even shade.
            m_normals.insert(m_normals.end(), flat, flat + 3);
        }
        if (m_hasColors) {
            m_colors.insert(m_colors.end(), source.colors + 4 * color[c], source.colors + 4 * color[c] + 4);
        }
        if (m_hasUvs) {
            // Skips whole groups, then steps to the wanted coordinate. Group 5 with a stride of 2
            // and an offset of 1 is coordinate 11, which starts at float 22.
            const float* coordinate = source.uvs + 2 * (uv[c] * source.uvStride + source.uvOffset);
            m_uvs.insert(m_uvs.end(), coordinate, coordinate + 2);
        }
    }
    return true;
}

bool QGxGLMeshBuilder::Build(const QGxGLMeshSource& source, bool faceNormals) {
    m_xyz.clear();
    m_normals.clear();
    m_colors.clear();
    m_uvs.clear();
    if (source.kind < 0 || source.kind > 5 || source.points == nullptr) {
        return false;
    }
    // Kind 0 has one corner, 1 and 2 have two, and 3 to 5 have three.
    m_corners = source.kind == 0 ? 1 : source.kind <= 2 ? 2 : 3;
    const bool faces = m_corners == 3;
    // Normals are used for triangles only; points and segments drop the ones supplied.
    m_hasNormals = faces && source.normals != nullptr && source.normalCount > 0;
    m_hasColors = source.colors != nullptr && source.colorCount > 0;
    // An offset at or beyond the stride would reach into the next group, so such a source counts
    // as having no texture coordinates.
    m_hasUvs = source.uvs != nullptr && source.uvCount > 0 && source.uvOffset < source.uvStride;
    const bool flatNormals = faces && faceNormals && !m_hasNormals;

    // Ranges and strip lengths count positions in the sequence: entries of the index array when
    // there is one, otherwise points.
    const std::size_t available = source.indices != nullptr ? source.indexCount : source.pointCount;
    const std::size_t begin = source.first < 0 ? 0 : static_cast<std::size_t>(source.first);
    if (begin >= available) {
        return false;
    }
    std::size_t end = available;
    // The range is cut to the data: first 2 and count 5 over 6 positions gives positions 2 to 5.
    if (source.count >= 0) {
        end = std::min(available, begin + static_cast<std::size_t>(source.count));
    }

    // The runs of the sequence: each strip length, or the whole range.
    std::size_t primitive = 0;
    int strip = source.strip;
    std::size_t runStart = begin;
    const std::size_t runs = source.lengths != nullptr ? source.lengthCount : 1;
    for (std::size_t r = 0; r < runs && runStart < end; ++r) {
        std::size_t runEnd = end;
        if (source.lengths != nullptr) {
            if (source.lengths[r] <= 0) {
                continue;
            }
            // Runs lie end to end: from position 0, lengths 4 and 3 cover positions 0 to 3 and 4
            // to 6.
            runEnd = runStart + static_cast<std::size_t>(source.lengths[r]);
            if (runEnd > end) {
                break; // a length past the data: this strip and the rest are not followed
            }
        }
        const std::size_t n = runEnd - runStart;
        std::size_t corners[3] = {0, 0, 0};
        switch (source.kind) {
        case 0:
            for (std::size_t i = 0; i < n; ++i) {
                corners[0] = runStart + i;
                // The primitive number advances even when Emit skips the primitive, and carries on
                // from run to run, so per-primitive attributes stay matched to the primitives that
                // follow.
                Emit(source, corners, 1, primitive++, strip, false);
            }
            break;
        case 1:
            // An odd position left at the end has no partner and is dropped; the triangle case
            // drops one or two in the same way.
            for (std::size_t i = 0; i + 1 < n; i += 2) {
                corners[0] = runStart + i;
                corners[1] = runStart + i + 1;
                Emit(source, corners, 2, primitive++, strip, false);
            }
            break;
        case 2:
            for (std::size_t i = 1; i < n; ++i) {
                corners[0] = runStart + i - 1;
                corners[1] = runStart + i;
                Emit(source, corners, 2, primitive++, strip, false);
            }
            break;
        case 3:
            for (std::size_t i = 0; i + 2 < n; i += 3) {
                corners[0] = runStart + i;
                corners[1] = runStart + i + 1;
                corners[2] = runStart + i + 2;
                Emit(source, corners, 3, primitive++, strip, flatNormals);
            }
            break;
        case 4:
            // Odd triangles swap their first two corners, so that the whole strip keeps one winding.
            for (std::size_t i = 2; i < n; ++i) {
                // Positions 0 to 4 give the triangles (0,1,2), (2,1,3) and (2,3,4).
                const bool odd = (i % 2) == 1;
                corners[0] = runStart + (odd ? i - 1 : i - 2);
                corners[1] = runStart + (odd ? i - 2 : i - 1);
                corners[2] = runStart + i;
                Emit(source, corners, 3, primitive++, strip, flatNormals);
            }
            break;
        default:
            for (std::size_t i = 2; i < n; ++i) {
                // The run's first position is shared by the whole fan: 0 to 3 give (0,1,2) and
                // (0,2,3).
                corners[0] = runStart;
                corners[1] = runStart + i - 1;
                corners[2] = runStart + i;
                Emit(source, corners, 3, primitive++, strip, flatNormals);
            }
            break;
        }
        runStart = runEnd;
        ++strip;
    }
    // Set only after the loop: while the flag is false, Emit appends the computed normals instead
    // of looking up supplied ones. From here on Normals() hands them out.
    if (flatNormals) {
        m_hasNormals = true;
    }
    return !m_xyz.empty();
}
