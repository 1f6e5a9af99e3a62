#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

/// One indexed primitive batch as a draw target receives it. Every array is optional except the points and is
/// read only within its count. Bindings: 0 per vertex, 1 per primitive, 2 per strip, 3 overall.
struct QGxGLMeshSource {
    int kind = 3; ///< 0 points, 1 segments, 2 line strip, 3 triangles, 4 triangle strip, 5 triangle fan
    const float* points = nullptr; ///< x, y, z per point
    std::size_t pointCount = 0;
    const std::uint32_t* indices = nullptr; ///< vertex numbers; null: the points in order
    std::size_t indexCount = 0;

    const float* normals = nullptr; ///< x, y, z per normal
    std::size_t normalCount = 0;
    const std::uint32_t* normalIndices = nullptr;
    std::size_t normalIndexCount = 0;
    int normalBinding = 0;

    const float* colors = nullptr; ///< r, g, b, a per colour
    std::size_t colorCount = 0;
    const std::uint32_t* colorIndices = nullptr;
    std::size_t colorIndexCount = 0;
    int colorBinding = 0;

    const float* uvs = nullptr; ///< u, v per coordinate, `uvStride` coordinates a group
    std::size_t uvCount = 0;    ///< groups
    std::size_t uvStride = 1;
    std::size_t uvOffset = 0; ///< the coordinate taken from each group
    const std::uint32_t* uvIndices = nullptr;
    std::size_t uvIndexCount = 0;

    /// Strip lengths that split the vertex sequence; null: one primitive sequence.
    const std::int32_t* lengths = nullptr;
    std::size_t lengthCount = 0;
    int strip = 0;  ///< strip number of the first strip, for per-strip bindings
    int first = 0;  ///< first position of the vertex sequence
    int count = -1; ///< positions used; -1: all from `first` on
};

/// Turns a batch into independent triangles or segments with one normal, colour and texture coordinate per
/// corner, so that every binding maps onto flat GL arrays. A primitive that names anything out of range is
/// skipped. The buffers are kept between calls, so that a warm builder does not allocate.
class QGxGLMeshBuilder {
public:
    /// Answers false when the batch is empty or its kind is unknown. `faceNormals` supplies a flat normal for each
    /// triangle that has none.
    bool Build(const QGxGLMeshSource& source, bool faceNormals);

    /// 1 for points, 2 for segments, 3 for triangles.
    int Corners() const { return m_corners; }
    std::size_t VertexCount() const { return m_xyz.size() / 3; }
    const float* Points() const { return m_xyz.data(); }
    const float* Normals() const { return m_hasNormals ? m_normals.data() : nullptr; }
    const float* Colors() const { return m_hasColors ? m_colors.data() : nullptr; }
    const float* Uvs() const { return m_hasUvs ? m_uvs.data() : nullptr; }

private:
    /// Appends one primitive whose corners are at sequence positions `corners`; false when it was skipped.
    bool Emit(const QGxGLMeshSource& source, const std::size_t* corners, int cornerCount, std::size_t primitive,
              int strip, bool faceNormals);

    std::vector<float> m_xyz;
    std::vector<float> m_normals;
    std::vector<float> m_colors;
    std::vector<float> m_uvs;
    int m_corners = 3;
    bool m_hasNormals = false;
    bool m_hasColors = false;
    bool m_hasUvs = false;
};
