/*
 * Runs small flat shapes through QGxGLMeshBuilder and checks the plain triangle list that comes
 * out, three vertices to a triangle. One test checks that strips and fans keep their winding, the
 * other which colour a corner gets and which triangles are dropped for want of one. The shapes lie
 * in the plane z = 0, so the sign of a 2D area gives the winding.
 */
#include "qg/gl/MeshBuilder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

/// Twice the signed area in the xy plane of each built triangle.
std::vector<float> Windings(const QGxGLMeshBuilder& builder) {
    std::vector<float> out;
    const float* p = builder.Points();
    // Adding 2 on the left keeps an empty build out of the loop, where VertexCount() - 2 would
    // wrap around.
    for (std::size_t t = 0; t + 2 < builder.VertexCount(); t += 3) {
        const float* a = p + 3 * t;
        const float* b = a + 3;
        const float* c = b + 3;
        out.push_back((b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]));
    }
    return out;
}

TEST(GLMeshBuilder, StripsAndFansKeepOneWindingAcrossLengths) {
    // A zig-zag strip of 6 points and, after it, a fan of 4: every triangle counter-clockwise.
    const float points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0, 2, 0, 1, 2, 0, 5, 5, 0, 6, 5, 0, 6, 6, 0, 5, 6, 0};
    // The empty run adds nothing; the second takes points 0 to 5 and gives 6 - 2 = 4 triangles.
    const std::int32_t lengths[] = {0, 6};
    QGxGLMeshSource strip;
    strip.kind = 4;
    strip.points = points;
    strip.pointCount = 10;
    strip.lengths = lengths;
    strip.lengthCount = 2;
    QGxGLMeshBuilder builder;
    ASSERT_TRUE(builder.Build(strip, false));
    EXPECT_EQ(builder.VertexCount(), 4u * 3u);
    // In plain order the second triangle, (1,0), (0,1), (1,1), would give -1, so alternate
    // triangles need two corners swapped.
    for (const float w : Windings(builder)) {
        EXPECT_GT(w, 0.0f);
    }

    QGxGLMeshSource fan = strip;
    fan.kind = 5;
    fan.first = 6;
    // Without lengths the fan runs from first to the end, points 6 to 9, although lengthCount is
    // still 2 from the copy.
    fan.lengths = nullptr;
    ASSERT_TRUE(builder.Build(fan, true));
    EXPECT_EQ(builder.VertexCount(), 2u * 3u);
    for (const float w : Windings(builder)) {
        EXPECT_GT(w, 0.0f);
    }
    ASSERT_NE(builder.Normals(), nullptr) << "faces without normals get flat ones";
    EXPECT_GT(builder.Normals()[2], 0.0f);
}

TEST(GLMeshBuilder, BindingsPickTheirElementAndSkipWhatIsOutOfRange) {
    const float points[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const std::uint32_t indices[] = {0, 1, 2, 0, 2, 3, 0, 3, 1};
    const float colors[] = {1, 0, 0, 1, 0, 1, 0, 1};
    struct Case {
        const char* name;
        int binding;
        std::vector<std::uint32_t> colorIndices;
        std::size_t triangles;
        float firstGreen; ///< green of the first corner of the last built triangle
    };
    // Colour 0 is red and colour 1 green. In the last case corner 3 reads colorIndices[3] = 1;
    // looked up by its point index, 0, it would be red. Corner 8 asks for colour 7, which drops
    // the third triangle.
    const Case cases[] = {
        {"per primitive: a third triangle has no colour", 1, {}, 2, 1.0f},
        {"per primitive through indices", 1, {1, 0, 1}, 3, 1.0f},
        {"per primitive index past the colours", 1, {1, 0, 5}, 2, 0.0f},
        {"overall", 3, {}, 3, 0.0f},
        {"per strip", 2, {}, 3, 0.0f},
        {"per vertex through indices by position", 0, {0, 1, 0, 1, 1, 1, 0, 0, 7}, 2, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QGxGLMeshSource source;
        source.kind = 3;
        source.points = points;
        source.pointCount = 4;
        source.indices = indices;
        source.indexCount = std::size(indices);
        source.colors = colors;
        source.colorCount = 2;
        source.colorBinding = c.binding;
        source.colorIndices = c.colorIndices.empty() ? nullptr : c.colorIndices.data();
        source.colorIndexCount = c.colorIndices.size();
        QGxGLMeshBuilder builder;
        ASSERT_TRUE(builder.Build(source, false));
        ASSERT_EQ(builder.VertexCount(), c.triangles * 3);
        ASSERT_NE(builder.Colors(), nullptr);
        // Each triangle has 3 corners of 4 floats, so for two triangles this reads element 12 + 1
        // = 13.
        EXPECT_EQ(builder.Colors()[(c.triangles - 1) * 12 + 1], c.firstGreen);
    }
}

} // namespace
