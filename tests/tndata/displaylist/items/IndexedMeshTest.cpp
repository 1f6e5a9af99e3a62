/*
 * Checks an indexed mesh with its own drawing as the reference: a recording target captures lines
 * and triangles, and bounds, traversal and picks are compared with them over many random meshes.
 * Meshes builds the inputs, Drawn records a mesh, Walked collects its primitives through a mesh
 * action, and Sorted makes the two comparable. Smaller tests work through strip lengths, draw
 * calls, shared data sets, dumps and storage by hand. Drawn returns pointers into the target's
 * records, so a result is good only until the next draw.
 */
#include "displaylist/items/IndexedMesh.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/data/ImageSet.h"
#include "displaylist/items/MeshActions.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "pke/Clone.h"
#include "pke/Meta.h"
#include "pke/Persist.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "xmlexport/XMLContext.h"

#include <algorithm>
#include <random>

namespace {

/// A primitive as a sorted list of its corners, so that windings and directions compare equal.
using Corners = std::vector<std::array<double, 3>>;
// Orders corners by x, then y, then z: (1,0,0), (0,0,0), (0,1,0) becomes (0,0,0), (0,1,0),
// (1,0,0), whichever corner the drawing began with.
Corners Sorted(const std::vector<BqGePoint3d>& points) {
    Corners c;
    for (const BqGePoint3d& p : points)
        c.push_back({p.x, p.y, p.z});
    std::sort(c.begin(), c.end());
    return c;
}

// Turns the indices handed out by a traversal back into corners. The span does not own its points,
// so the coordinate set has to stay unchanged during the walk, and indices are used unchecked, so
// they must lie inside it.
struct Collect : TNxDisplayListMeshAction {
    std::span<const QGxPoint3f> points;
    std::vector<Corners> primitives;
    void OnTriangle(int a, int b, int c) override {
        primitives.push_back(Sorted({points[a].ToPoint3d(), points[b].ToPoint3d(), points[c].ToPoint3d()}));
    }
    void OnLine(int a, int b) override { primitives.push_back(Sorted({points[a].ToPoint3d(), points[b].ToPoint3d()})); }
};

} // namespace

class IndexedMeshTest : public DisplayListTest {
protected:
    TNxCoordinateSet* Coords(const std::vector<BqGePoint3d>& points) {
        auto* set = Make<TNxCoordinateSet>();
        set->Set(points);
        return set;
    }
    TNxIndexSet* Indices(const std::vector<std::uint32_t>& indices) {
        auto* set = Make<TNxIndexSet>();
        for (std::uint32_t i : indices)
            set->Add(i);
        return set;
    }
    std::vector<const RecordedPrimitive*> Drawn(TNxDisplayListIndexedMesh* mesh) {
        target->Forget();
        mesh->OnDraw(&graphics, nullptr);
        std::vector<const RecordedPrimitive*> out;
        for (const RecordedPrimitive& p : target->m_primitives)
            if (p.m_kind == RecordedPrimitive::eTriangle || p.m_kind == RecordedPrimitive::eLine)
                out.push_back(&p);
        return out;
    }
    std::vector<Corners> Walked(TNxDisplayListIndexedMesh* mesh) {
        Collect c;
        // The walk's indices refer to the coordinate set itself, even for a mesh with an index
        // set, so the points are passed in their stored order.
        c.points = std::span<const QGxPoint3f>(mesh->GetCoordinateSet()->GetRef().data(),
                                               mesh->GetCoordinateSet()->GetRef().size());
        mesh->TraverseDrawn(&c);
        return c.primitives;
    }

    /// Meshes of every kind over random or grid points: direct or indexed (some indices out of range),
    /// with strip lengths of every sign (some reaching past the end), through the fast and the per-strip
    /// drawing paths.
    std::vector<TNxDisplayListIndexedMesh*> Meshes(std::mt19937& rng, bool grid) {
        std::uniform_real_distribution<double> u(-3, 3);
        std::uniform_int_distribution<int> g(-3, 3);
        std::vector<TNxDisplayListIndexedMesh*> meshes;
        for (int kind = 1; kind <= 5; ++kind)
            for (int variant = 0; variant < 6; ++variant) {
                std::vector<BqGePoint3d> points;
                // Gives 6 to 25 points. On the grid, x and y are whole numbers and z a multiple of
                // a half, which makes repeated points and degenerate triangles likely.
                const int n = 6 + int(rng() % 20);
                for (int i = 0; i < n; ++i)
                    points.push_back(grid ? BqGePoint3d(g(rng), g(rng), g(rng) * 0.5)
                                          : BqGePoint3d(u(rng), u(rng), u(rng)));
                auto* mesh = Make<TNxDisplayListIndexedMesh>();
                mesh->SetCoordinateSet(Coords(points));
                // The low byte is the kind of primitive, 1 to 5; the ray test reads it back with %
                // 256.
                mesh->SetStyle(0x100 | kind);
                // Odd variants are indexed, with twice as many indices as points. Variant 5 draws
                // from 0 to n + 1, so n and n + 1 name no point.
                if (variant % 2 == 1) {
                    std::vector<std::uint32_t> indices;
                    for (int i = 0; i < 2 * n; ++i)
                        indices.push_back(std::uint32_t(rng() % (variant == 5 ? n + 2 : n)));
                    mesh->SetCoordinateIndexSet(Indices(indices));
                }
                // Variants 0 and 1 have no strip lengths. The last length, 100, is more than even
                // the largest mesh can supply, which has 50 indices.
                if (variant >= 2)
                    mesh->SetStripLengths({4, 0, 3, -2, 2, 5, 100});
                // The colour index set is what sends variant 4 down the per-strip path.
                if (variant == 4)
                    mesh->SetColorIndexSet(Indices({0, 1, 2}));
                meshes.push_back(mesh);
            }
        return meshes;
    }
    bool RayPick(TNxDisplayListIndexedMesh* mesh, const BqGePoint3d& origin, const BqGeVector3d& dir,
                 BqGePoint3d& hit) {
        TestSelectionContext sc(&graphics);
        TNxDLSelectionContext context(&sc, nullptr, BqGeLineSeg3d(origin, origin + dir * 100.0), origin, 0.0);
        // Starts at the origin, so a pick that reports success without moving the point fails the
        // distance check.
        hit = origin;
        return mesh->OnQualify(&context, hit);
    }
};

TEST_F(IndexedMeshTest, WhatIsWalkedIsWhatIsDrawnAndLiesInTheBox) {
    std::mt19937 rng(21);
    for (bool grid : {false, true})
        for (TNxDisplayListIndexedMesh* mesh : Meshes(rng, grid)) {
            std::vector<Corners> drawn;
            const BBox box = mesh->BoundingBox(nullptr);
            for (const RecordedPrimitive* p : Drawn(mesh)) {
                drawn.push_back(Sorted(p->m_world));
                // There is no tolerance: the box has to hold the drawn points exactly, its faces
                // included.
                for (const BqGePoint3d& w : p->m_world)
                    EXPECT_TRUE(w.x >= box.Min().x && w.y >= box.Min().y && w.z >= box.Min().z && w.x <= box.Max().x &&
                                w.y <= box.Max().y && w.z <= box.Max().z)
                        << "style " << mesh->GetStyle();
            }
            std::vector<Corners> walked = Walked(mesh);
            // The order of primitives is not part of the check, but their number is, so a triangle
            // drawn twice must also be walked twice.
            std::sort(drawn.begin(), drawn.end());
            std::sort(walked.begin(), walked.end());
            EXPECT_EQ(walked, drawn) << "style " << mesh->GetStyle();
        }
}

TEST_F(IndexedMeshTest, RayPicksAgreeWithABruteForceCrossingOfWhatIsDrawn) {
    std::mt19937 rng(8);
    std::uniform_real_distribution<double> u(-3, 3);
    int hits = 0;
    for (bool grid : {false, true})
        for (TNxDisplayListIndexedMesh* mesh : Meshes(rng, grid)) {
            // Kinds 1 and 2 are left out because the loop below reads three corners from every
            // drawn primitive.
            if (mesh->GetStyle() % 256 < 3)
                continue;
            const std::vector<const RecordedPrimitive*> drawn = Drawn(mesh);
            for (int q = 0; q < 20; ++q) {
                const BqGePoint3d origin(u(rng), u(rng), 10);
                // Both directions have length 1, so s below is a distance along the ray.
                const BqGeVector3d dir =
                    grid ? BqGeVector3d(0, 0, -1) : BqGeVector3d(u(rng) * 0.1, u(rng) * 0.1, -1).normal();
                double best = -1;
                for (const RecordedPrimitive* t : drawn) {
                    const double s = BruteForceCrossing(t->m_world[0], t->m_world[1], t->m_world[2], origin, dir);
                    // Keeps the nearest crossing that is not behind the origin, with -1 for none
                    // so far. Crossings at 9.5, -1 and 7 leave best at 7.
                    if (s >= 0 && (best < 0 || s < best))
                        best = s;
                }
                BqGePoint3d hit;
                const bool picked = RayPick(mesh, origin, dir, hit);
                ASSERT_EQ(picked, best >= 0) << "style " << mesh->GetStyle() << " query " << q;
                if (picked) {
                    ++hits;
                    EXPECT_LT(hit.distanceTo(origin + dir * best), 1e-6);
                }
            }
        }
    // Guards against a pass in which nearly all rays miss: 36 meshes with 20 queries each make 720
    // tries.
    EXPECT_GT(hits, 50);
}

TEST_F(IndexedMeshTest, LineMeshesArePickedWithinTheTolerance) {
    auto* mesh = Make<TNxDisplayListIndexedMesh>();
    mesh->SetCoordinateSet(Coords({{0, 0, 0}, {2, 0, 0}, {2, 2, 0}}));
    mesh->SetStyle(QGxDrawTarget::eLineStrip);
    TestSelectionContext sc(&graphics);
    struct Case {
        double x, y;
        bool hit;
    };
    // The strip runs from (0,0) over (2,0) to (2,2). The first two rays pass 0.05 from a side,
    // within 0.1, and the third is 0.5 away. The last lies on the line from end to start, so it
    // would hit if the strip were closed.
    for (const Case& k : {Case{1.0, 0.05, true}, Case{2.05, 1.0, true}, Case{2.5, 1.0, false}, Case{1.0, 1.0, false}}) {
        TNxDLSelectionContext context(&sc, nullptr, BqGeLineSeg3d({k.x, k.y, 5}, {k.x, k.y, -5}), {k.x, k.y, 5}, 0.1);
        BqGePoint3d hit{k.x, k.y, 0};
        EXPECT_EQ(mesh->OnQualify(&context, hit), k.hit) << k.x << " " << k.y;
    }
}

TEST_F(IndexedMeshTest, AreaPicksMeetWhatIsDrawnStripByStrip) {
    std::mt19937 rng(4);
    std::uniform_real_distribution<double> u(-3, 3), w(0.05, 1.0);
    int hits = 0;
    for (TNxDisplayListIndexedMesh* mesh : Meshes(rng, false)) {
        const std::vector<const RecordedPrimitive*> drawn = Drawn(mesh);
        for (int q = 0; q < 10; ++q) {
            const double x = u(rng), y = u(rng), r = w(rng);
            const TNxFrustumContext frustum(BqGePoint3d(x - r, y - r, 0), BqGePoint3d(x + r, y + r, 0));
            TestSelectionContext sc(&graphics);
            sc.area = true;
            TNxDLSelectionContext context(&sc, nullptr, frustum);
            bool expected = false;
            // One drawn primitive meeting the area is enough for the mesh to be picked; it need
            // not lie inside.
            for (const RecordedPrimitive* p : drawn)
                expected = expected || (p->m_world.size() == 3
                                            ? frustum.IntersectsTriangle(p->m_world[0], p->m_world[1], p->m_world[2])
                                            : frustum.IntersectsSegment(p->m_world[0], p->m_world[1]));
            BqGePoint3d hit;
            EXPECT_EQ(mesh->OnQualify(&context, hit), expected);
            hits += expected;
        }
    }
    EXPECT_GT(hits, 10);

    // A coordinate of the shared set that no index names does not make the mesh qualify.
    auto* mesh = Make<TNxDisplayListIndexedMesh>();
    mesh->SetCoordinateSet(Coords({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 0}}));
    mesh->SetCoordinateIndexSet(Indices({0, 1, 2}));
    // The area surrounds (5, 5) alone. It is tried without strip lengths and then with a single
    // strip of 3, since a mesh is read differently in the two cases.
    for (const bool strips : {false, true}) {
        if (strips) {
            mesh->SetStyle(QGxDrawTarget::eTriangleStrip);
            mesh->SetStripLengths({3});
        }
        TestSelectionContext sc(&graphics);
        sc.area = true;
        TNxDLSelectionContext context(&sc, nullptr,
                                      TNxFrustumContext(BqGePoint3d(4.9, 4.9, 0), BqGePoint3d(5.1, 5.1, 0)));
        BqGePoint3d hit;
        EXPECT_FALSE(mesh->OnQualify(&context, hit)) << strips;
    }
}

TEST_F(IndexedMeshTest, StripsBoundsAndDrawCalls) {
    const std::vector<BqGePoint3d> line{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}, {5, 0, 0}, {6, 0, 0}};
    auto* mesh = Make<TNxDisplayListIndexedMesh>();
    mesh->SetCoordinateSet(Coords(line));
    mesh->SetStyle(QGxDrawTarget::eTriangleStrip);
    mesh->SetStripLengths({3, 0, -2});
    // The strip of 3 takes coordinates 0 to 2; the zero and the negative length neither extend nor
    // shorten that range.
    EXPECT_EQ(mesh->BoundingBox(nullptr).Max().x, 2.0);
    // An index equal to the coordinate count is skipped but counts toward the limit.
    mesh->SetCoordinateIndexSet(Indices({5, 7, 6, 1}));
    // The limit is still 3 entries, 5, 7 and 6. The 7 names none of the seven coordinates, which
    // leaves 5 and 6, and the 1 is not reached.
    EXPECT_EQ(mesh->BoundingBox(nullptr).Max().x, 6.0);
    EXPECT_EQ(mesh->BoundingBox(nullptr).Min().x, 5.0);

    mesh->SetCoordinateIndexSet(nullptr);
    mesh->SetStripLengths({3, 0, 4});
    mesh->SetColorIndexSet(Indices({0}));
    target->m_events.clear();
    Drawn(mesh);
    std::set<std::int32_t> runs;
    for (const RecordedPrimitive& p : target->m_primitives) {
        EXPECT_EQ(p.m_call, "DrawIndexedMesh");
        runs.insert(p.m_run);
    }
    // The empty strip takes no run number, so the strip of 4 is run 1 and not 2.
    EXPECT_EQ(runs, (std::set<std::int32_t>{0, 1}));
    EXPECT_EQ(target->m_primitives.size(), 3u); // one triangle of the first strip, two of the second

    // Without index sets and bindings the strips go in one call.
    mesh->SetColorIndexSet(nullptr);
    mesh->SetColorBinding(QGxDrawTarget::ePerVertexColors);
    Drawn(mesh);
    ASSERT_FALSE(target->m_primitives.empty());
    EXPECT_EQ(target->m_primitives[0].m_call, "DrawTriStrip");
    EXPECT_EQ(target->m_primitives.size(), 3u);

    // Translucent colours push and enable transparency around the draw.
    auto* colors = Make<TNxColorSet>();
    // An alpha of 0.5 in the only colour is enough for the mesh to count as translucent.
    colors->Add(QGxColor(1, 0, 0, 0.5f));
    mesh->SetColorSet(colors);
    target->m_events.clear();
    Drawn(mesh);
    ASSERT_GE(target->m_events.size(), 2u);
    EXPECT_EQ(target->m_events.front(), "Push 0x00180000 0x00000000");
    EXPECT_EQ(target->m_events.back(), "Pop");
}

TEST_F(IndexedMeshTest, CopiesAndClearsAndReleases) {
    auto* coords = Coords({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    auto* indices = Indices({0, 1, 2});
    auto* mesh = Make<TNxDisplayListIndexedMesh>();
    mesh->SetCoordinateSet(coords);
    mesh->SetCoordinateIndexSet(indices);
    // One set fills two slots, which matters twice below: the clone splits it, and its removal has
    // to empty both.
    mesh->SetNormalIndexSet(indices);
    mesh->SetStripLengths({3});
    mesh->SetColorBinding(QGxDrawTarget::ePerPrimitiveColors);
    mesh->SetEnableSilhouettes(true);
    // The top bit is the silhouette flag, so the value needs a cast to the signed parameter and is
    // read back as an unsigned word.
    mesh->SetStyle(static_cast<std::int32_t>(0x80000004u));
    EXPECT_EQ(mesh->GetStyleWord(), 0x80000004u);

    const auto* copy = Make<TNxDisplayListIndexedMesh>(static_cast<const TNxDisplayListIndexedMesh*>(mesh));
    EXPECT_EQ(copy->GetColorBinding(), QGxDrawTarget::ePerPrimitiveColors);
    std::vector<std::int32_t> lengths;
    copy->GetStripLengths(lengths);
    EXPECT_EQ(lengths, std::vector<std::int32_t>{3});
    EXPECT_EQ(copy->GetCoordinateSet(), coords);

    PKeDatabase other(L"indexed-clone");
    const PKeRef<TNxDisplayListItem> cloneRef = mesh->Clone(other.GetSegment());
    auto* clone = dynamic_cast<TNxDisplayListIndexedMesh*>(cloneRef.GetTarget());
    ASSERT_NE(clone, nullptr);
    // A clone into another database gets a set of its own for each slot, although the source used
    // one set for both.
    EXPECT_NE(clone->GetCoordinateIndexSet(), clone->GetNormalIndexSet());
    EXPECT_EQ(clone->GetCoordinateIndexSet()->Size(), 3);
    EXPECT_EQ(clone->GetStyleWord(), 0x80000004u);
    EXPECT_EQ(clone->GetColorBinding(), QGxDrawTarget::ePerPrimitiveColors);

    // Clear empties the shared sets for every mesh that uses them.
    mesh->Clear();
    EXPECT_EQ(copy->GetCoordinateSet()->Size(), 0);
    EXPECT_EQ(clone->GetCoordinateSet()->Size(), 3);

    // A set that goes away leaves exactly the slots that held it.
    auto* list = Make<TNxDisplayList>();
    auto* node = Make<TNxDisplayListNode>();
    node->SetDisplayList(list);
    list->Add(PKeRef<TNxDisplayListItem>(mesh));
    PKeRef<TNxSceneNode> user(node);
    // Gives the set a route to the mesh: the set knows the node, the node holds the list and the
    // list holds the mesh.
    indices->AddSceneNode(user);
    indices->RemoveAllSceneNode(eIndexDataSet, indices);
    EXPECT_EQ(mesh->GetCoordinateIndexSet(), nullptr);
    EXPECT_EQ(mesh->GetNormalIndexSet(), nullptr);
    // Clear emptied this set but left it in its slot, and removing the index set must not disturb
    // it.
    EXPECT_EQ(mesh->GetCoordinateSet(), coords);
}

TEST_F(IndexedMeshTest, SharesItsImageSetAndForgetsItOnceDeleted) {
    // Lives in the transient segment and is deleted by hand below; the meshes refer to it without
    // owning it.
    auto* images = new (PKeMeta<TNxImageSet>::Get(), PKe::TransientSegment()) TNxImageSet();
    auto* mesh = Make<TNxDisplayListIndexedMesh>();
    mesh->SetImageSet(images);
    mesh->SetImageIndex(2);
    const auto* copy = Make<TNxDisplayListIndexedMesh>(static_cast<const TNxDisplayListIndexedMesh*>(mesh));
    PKeDatabase other(L"indexed-images");
    const PKeRef<TNxDisplayListItem> cloneRef = mesh->Clone(other.GetSegment());
    auto* clone = dynamic_cast<TNxDisplayListIndexedMesh*>(cloneRef.GetTarget());
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(copy->GetImageSet(), images);
    // Unlike the coordinate set, the image set is not duplicated by a clone into another database.
    EXPECT_EQ(clone->GetImageSet(), images);
    EXPECT_EQ(clone->GetImageIndex(), 2);

    delete images;
    // After the delete the slot reads as null, in the source and in the clone, instead of giving
    // the old address.
    EXPECT_EQ(mesh->GetImageSet(), nullptr);
    EXPECT_EQ(clone->GetImageSet(), nullptr);
    mesh->Clear(); // a dead image set is no image set
}

TEST_F(IndexedMeshTest, DumpAndXmlNameTheStyleAndBindings) {
    auto* mesh = Make<TNxDisplayListIndexedMesh>();
    auto* coords = Coords({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    coords->SetId(42);
    mesh->SetCoordinateSet(coords);
    // Combines eTriangleStrip, which is 4, with the eMeshEdges bit, 0x200; the dump spells out
    // both.
    mesh->SetStyle(0x204);
    CStringArray lines;
    mesh->AddToDump(lines);
    const int n = lines.GetSize();
    // Lines are counted back from the end, as far as n - 7, so this has to stop the test before a
    // short dump is indexed.
    ASSERT_GE(n, 8);
    EXPECT_STREQ(lines[n - 7].GetString(), L"number of segments: 3");
    EXPECT_STREQ(lines[n - 5].GetString(), L"eTriangleStrip  eMeshEdges");
    EXPECT_STREQ(lines[n - 3].GetString(), L"eOverallColor ePerVertexNormals");
    EXPECT_STREQ(lines[n - 1].GetString(), L"42");

    mesh->SetEnableSilhouettes(true);
    TNxXMLContext context(nullptr);
    mesh->AddToXML(&context);
    const std::string xml = context.RootXmlElement().ToXml(false);
    // The silhouette flag adds the top bit: 0x80000204 as a signed 32-bit number is -2147483648 +
    // 516 = -2147483132.
    EXPECT_NE(xml.find("-2147483132"), std::string::npos) << xml;
    EXPECT_NE(xml.find("m_pCoordSet"), std::string::npos);
    // A slot without a set is left out of the XML altogether.
    EXPECT_EQ(xml.find("m_pNormalSet"), std::string::npos);
    EXPECT_NE(xml.find("eOverallColor"), std::string::npos);
}

TEST_F(IndexedMeshTest, ReloadsAndStoredClonesKeepWhatIsDrawn) {
    auto* mesh = Make<TNxDisplayListIndexedMesh>();
    mesh->SetCoordinateSet(Coords({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}));
    mesh->SetCoordinateIndexSet(Indices({0, 1, 2, 3, 4}));
    mesh->SetStyle(QGxDrawTarget::eTriangleStrip | 0x100);
    mesh->SetStripLengths({3, -1, 2});
    mesh->SetNormalBinding(QGxDrawTarget::ePerStripNormals);
    const auto picture = [&](TNxDisplayListIndexedMesh* m) {
        std::vector<Corners> out;
        for (const RecordedPrimitive* p : Drawn(m))
            out.push_back(Sorted(p->m_world));
        return out;
    };
    const std::vector<Corners> before = picture(mesh);
    // Of the lengths 3, -1 and 2 only the first draws: 3 points make one triangle, the negative
    // length makes none and 2 points are too few.
    ASSERT_EQ(before.size(), 1u);

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase other(L"indexed-copy");
    PKeCloneCommander commander(other.GetSegment());
    auto* stored = dynamic_cast<TNxDisplayListIndexedMesh*>(commander.Run(mesh));
    ASSERT_NE(stored, nullptr);
    // Drops the source document once it has been saved and cloned. The mesh must not be used after
    // this, and both copies have to draw without it.
    doc.reset();

    PKeDatabase loaded(L"indexed-loaded");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *loaded.GetSegment()).IsOk());
    TNxDisplayListIndexedMesh* back = nullptr;
    for (PKeVMeta* object : loaded.GetSegment()->Objects())
        if (auto* m = dynamic_cast<TNxDisplayListIndexedMesh*>(object))
            back = m;
    ASSERT_NE(back, nullptr);
    for (TNxDisplayListIndexedMesh* m : {back, stored}) {
        // Asked before picture draws the copy for the first time.
        EXPECT_TRUE(m->IsPreCheckPending());
        EXPECT_EQ(picture(m), before);
        EXPECT_EQ(m->GetNormalBinding(), QGxDrawTarget::ePerStripNormals);
        EXPECT_EQ(m->GetStyleWord(), 0x104u);
        ASSERT_NE(m->GetCoordinateSet(), nullptr);
    }
}
