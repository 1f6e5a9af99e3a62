/*
 * Checks how meshes are split into points, lines and triangles, and how drawing calls pass through
 * targets that wrap other targets. A recording target stands at the end of the chain and keeps
 * each primitive in world space with the state in force, plus a list of events, so the tests can
 * compare data instead of pixels. Surrogates are bound to the target below them when they are
 * pushed on a stack, and calls made on the top travel down to the recorder. The last test covers
 * which targets the stack deletes.
 */
#include "qg/DrawTargetStack.h"
#include "qg/DrawTargetSurrogate.h"
#include "qg/LogicalContext.h"
#include "qg/PrimitiveWalk.h"
#include "support/RecordingDrawTarget.h"

#include <gtest/gtest.h>

namespace {

// Runs the walker and copies the vertex numbers of each primitive as it is reported, giving plain
// lists that compare directly with the expected ones. The two other callback arguments are
// ignored.
std::vector<std::vector<std::uint32_t>> Walk(std::int32_t kind, std::vector<std::uint32_t> indices,
                                             std::size_t vertices, std::int32_t first, std::int32_t count,
                                             std::vector<std::int32_t> lengths) {
    std::vector<std::vector<std::uint32_t>> out;
    QGxWalkPrimitives(kind, indices, vertices, first, count, lengths,
                      [&](const std::uint32_t* v, int n, std::int32_t, std::int32_t) { out.emplace_back(v, v + n); });
    return out;
}

using Prims = std::vector<std::vector<std::uint32_t>>;

TEST(PrimitiveWalk, SplitsEachKindAndSkipsWhatReachesOutside) {
    using T = QGxDrawTarget;
    // The got field is filled while the table is built, so every walk has run before the first
    // comparison; the name shows which one failed.
    struct Case {
        const char* name;
        Prims got;
        Prims want;
    };
    // A count of -1 means up to the end. Seven points make two triangles and the seventh is
    // dropped. Lengths {2, 3} split five points into 0-1 and 2-3-4, which gives three lines and
    // none across the break. In a strip the second triangle is listed as 2, 1, 3, so that it keeps
    // the winding of the first.
    const Case cases[] = {
        {"triangles", Walk(T::eTriangles, {}, 7, 0, -1, {}), {{0, 1, 2}, {3, 4, 5}}},
        {"strip keeps winding", Walk(T::eTriangleStrip, {}, 5, 0, -1, {}), {{0, 1, 2}, {2, 1, 3}, {2, 3, 4}}},
        {"fan", Walk(T::eTriangleFan, {}, 4, 0, -1, {}), {{0, 1, 2}, {0, 2, 3}}},
        {"line strip runs", Walk(T::eLineStrip, {}, 5, 0, -1, {2, 3}), {{0, 1}, {2, 3}, {3, 4}}},
        {"lines", Walk(T::eLines, {}, 5, 0, -1, {}), {{0, 1}, {2, 3}}},
        {"points", Walk(T::ePoints, {4, 1}, 5, 0, -1, {}), {{4}, {1}}},
        {"indexed first and count", Walk(T::eTriangles, {9, 9, 0, 1, 2, 9}, 3, 2, 3, {}), {{0, 1, 2}}},
        {"index out of range skips one triangle", Walk(T::eTriangles, {0, 1, 7, 0, 1, 2}, 3, 0, -1, {}), {{0, 1, 2}}},
        {"first past the end", Walk(T::eTriangles, {0, 1, 2}, 3, 4, -1, {}), {}},
        {"negative first", Walk(T::eTriangles, {}, 3, -1, -1, {}), {}},
        {"count beyond the end is cut", Walk(T::eTriangles, {}, 3, 0, 1000, {}), {{0, 1, 2}}},
        {"lengths beyond the points stop", Walk(T::eTriangleStrip, {}, 4, 0, -1, {3, 5}), {{0, 1, 2}}},
        {"negative length stops", Walk(T::eLineStrip, {}, 4, 0, -1, {-1, 2}), {}},
        {"unknown kind", Walk(9, {}, 4, 0, -1, {}), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.want) << c.name;
}

// The second triangle names vertex 5 of only three points, so one primitive is recorded, not two.
TEST(RecordingDrawTarget, ListsPrimitivesInWorldSpaceWithTheirState) {
    RecordingDrawTarget t;
    t.SetModelingMatrix(BqGeMatrix3d::translation(BqGeVector3d(10, 0, 0)));
    t.SetColor(QGxColor(1, 0, 0));
    const QGxPoint3f pts[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const std::uint32_t idx[] = {0, 1, 2, 0, 1, 5};
    t.DrawIndexedMesh(0x103, pts, idx, {}, {}, {}, 0, -1);
    ASSERT_EQ(t.m_primitives.size(), 1u);
    const RecordedPrimitive& p = t.m_primitives[0];
    EXPECT_EQ(p.m_kind, RecordedPrimitive::eTriangle);
    // Vertex 1 has x = 1, and the modelling matrix moves it by 10, so the recorded world x is 11.
    EXPECT_NEAR(p.m_world[1].x, 11.0, 1e-12);
    EXPECT_TRUE(p.m_state.m_colorEnabled);
    EXPECT_EQ(p.m_state.m_color, QGxColor(1, 0, 0));
}

// The counts add up over the calls: two triangles from the indexed mesh and two more from a
// four-point strip give 4, while the lines are counted on their own.
TEST(RecordingDrawTarget, DoublePrecisionAndIndexedFormsReachTheSinglePrecisionOnes) {
    RecordingDrawTarget t;
    const BqGePoint3d pts[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const std::uint32_t quad[] = {0, 1, 2, 0, 2, 3};
    t.DrawTriMesh(std::span<const BqGePoint3d>(pts), quad, {}, {}, {}, 0, -1);
    EXPECT_EQ(t.OfKind(RecordedPrimitive::eTriangle).size(), 2u);
    const std::uint32_t edges[] = {0, 1, 1, 2, 2, 9};
    t.DrawLineMesh(std::span<const BqGePoint3d>(pts), edges, {}, {}, {}, 0, -1);
    EXPECT_EQ(t.OfKind(RecordedPrimitive::eLine).size(), 2u) << "the edge to vertex 9 is skipped";
    t.DrawTriStrip(std::span<const BqGePoint3d>(pts), {}, {}, {}, {});
    EXPECT_EQ(t.OfKind(RecordedPrimitive::eTriangle).size(), 4u);
    // The recorded name is that of the strip call, although the points were passed in double
    // precision.
    EXPECT_EQ(t.m_primitives.back().m_call, "DrawTriStrip");
}

// Draws through a filter stacked on a recorder. Colour, Push, Pop and contexts must arrive below,
// while the modelling matrix must stop at the filter.
TEST(Surrogate, ForwardsEverythingAndTheFilterKeepsTheModellingMatrix) {
    RecordingDrawTarget inner;
    QGxDrawTargetStack stack;
    // Both targets are locals of the test, so they are pushed with false: the stack must not
    // delete them.
    stack.Push(&inner, false);
    QGxModelingMatrixFilter filter;
    stack.Push(&filter, false);
    EXPECT_EQ(filter.GetTarget(), &inner) << "Push binds a surrogate to the target below";
    QGxDrawTarget* top = stack.Top();
    top->SetColor(QGxColor(0, 1, 0));
    top->Push(QGxState::kColor);
    QGxNamedLogicalContext ctx(L"<Test>");
    top->ApplyLogicalContext(&ctx);
    // The filter holds this back, so the end of the line below is recorded at x = 1 instead of 3,
    // and the inner matrix stays the identity.
    top->SetModelingMatrix(BqGeMatrix3d::scaling(3));
    top->DrawLine(BqGePoint3d(0, 0, 0), BqGePoint3d(1, 0, 0));
    top->Pop();
    // Green was set before the Push, so the matching Pop brings back green.
    EXPECT_EQ(inner.GetColor(), QGxColor(0, 1, 0));
    EXPECT_TRUE(inner.GetModelingMatrix().isExactlyIdentity());
    ASSERT_EQ(inner.m_primitives.size(), 1u);
    EXPECT_NEAR(inner.m_primitives[0].m_world[1].x, 1.0, 1e-12);
    // The whole list is compared, so an extra, lost or reordered call would show. SetColor leaves
    // no entry in it.
    EXPECT_EQ(inner.m_events, (std::vector<std::string>{"Push 0x00000010 0x00000000", "Apply <Test>", "Pop"}));
    EXPECT_EQ(filter.GetInnermostTarget(), &inner);

    EXPECT_EQ(stack.Pop(), &filter);
    EXPECT_EQ(filter.GetTarget(), &inner) << "Pop leaves the binding";
    EXPECT_EQ(stack.Pop(), &inner);
    // Popping an empty stack gives null.
    EXPECT_EQ(stack.Pop(), nullptr);
}

TEST(DrawTargetStack, ResetDeletesOwnedTargetsAboveTheKeptOne) {
    // Counts destructions through a reference, so the number can still be read after the objects
    // are gone.
    struct Counted : QGxDrawTarget {
        explicit Counted(int& n) : m_n(n) {}
        ~Counted() override { ++m_n; }
        int& m_n;
    };
    // Declared before the stack, and so destroyed after it: a target that the stack deletes late
    // would still have a valid counter.
    int deleted = 0;
    QGxDrawTargetStack stack;
    auto* base = new Counted(deleted);
    stack.Push(base);
    stack.Push(new Counted(deleted));
    stack.Push(new Counted(deleted));
    // Takes off and deletes the two targets above base, which stays on top. Pop then hands base to
    // the test, which deletes it.
    stack.Reset(base);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(stack.Top(), base);
    QGxDrawTarget* popped = stack.Pop();
    EXPECT_EQ(deleted, 2) << "Pop does not delete";
    delete popped;
}

} // namespace
