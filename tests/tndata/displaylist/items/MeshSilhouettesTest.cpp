/*
 * Checks the silhouette edges of display list meshes: which edges get a record, in which of four
 * storage forms, which of them a view selects, and when a mesh drops them. The expected edges come
 * from a brute-force facing test on the same solid. Both sides are compared as sets of rounded end
 * positions, because the same edge can go by different vertex numbers. Edges arrive either as
 * index pairs from Compute or as lines recorded by the drawing target. Driver options, the shadow
 * option and the frame counter outlive a mesh, so they are put back after use.
 */
#include "displaylist/items/MeshSilhouettes.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "displaylist/items/Mesh.h"
#include "graphics/DataUtil.h"
#include "graphics/RenderStyle.h"
#include "qg/Camera.h"
#include "qg/DriverSettings.h"
#include "tndata/displaylist/DisplayListTestSupport.h"

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <random>

namespace {

using Position = std::array<long long, 3>;
/// An edge by the positions of its ends, in either orientation.
using EdgeKey = std::pair<Position, Position>;

// Rounds to steps of 1e-5, so that points differing only by float noise get the same key. A
// coordinate of 4e-7 becomes 0.04 and rounds to 0, and -0.0 gives the same integer 0 as 0.0.
Position Quantised(const BqGePoint3d& p) {
    return {std::llround(p.x * 1e5), std::llround(p.y * 1e5), std::llround(p.z * 1e5)};
}
EdgeKey KeyOf(const BqGePoint3d& a, const BqGePoint3d& b) {
    Position pa = Quantised(a), pb = Quantised(b);
    // The smaller position goes first, so an edge walked from a to b by one face and from b to a
    // by its neighbour gives one key.
    if (pb < pa)
        std::swap(pa, pb);
    return {pa, pb};
}

struct Solid {
    std::vector<BqGePoint3d> points;
    std::vector<std::uint32_t> triangles; ///< counter-clockwise seen from outside
};

Solid Cube(double s = 1) {
    Solid c;
    // The bits of i choose the signs of x, y and z: corner 5, binary 101, is (s, -s, s). The quads
    // below rely on this numbering.
    for (int i = 0; i < 8; ++i)
        c.points.emplace_back(i & 1 ? s : -s, i & 2 ? s : -s, i & 4 ? s : -s);
    const std::uint32_t quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                       {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    // The cut along q[0] to q[2] adds an edge between two coplanar triangles. The cube therefore
    // has 12 outer edges and 6 diagonals, 18 in all, which is the record count expected further
    // down.
    for (const auto& q : quads)
        for (std::uint32_t v : {q[0], q[1], q[2], q[0], q[2], q[3]})
            c.triangles.push_back(v);
    return c;
}

/// A latitude-longitude sphere whose seam and poles repeat their points under other numbers.
Solid Sphere(int around, int along) {
    Solid s;
    const double pi = std::numbers::pi;
    for (int j = 0; j <= along; ++j)
        for (int i = 0; i <= around; ++i) {
            // The column i == around repeats column 0 up to rounding, and the rows j == 0 and j ==
            // along each collapse to a pole. Neighbouring faces there share positions but not
            // indices, so a mesh has to weld them to find the edge.
            const double t = pi * j / along, f = 2 * pi * i / around;
            s.points.emplace_back(std::sin(t) * std::cos(f), std::sin(t) * std::sin(f), std::cos(t));
        }
    // A row holds around + 1 points because of the repeated seam column.
    const auto at = [&](int i, int j) { return static_cast<std::uint32_t>(j * (around + 1) + i); };
    for (int j = 0; j < along; ++j)
        for (int i = 0; i < around; ++i) {
            // In the first row this triangle would have two corners on the pole and no area, and
            // in the last row the same holds for the second triangle. Leaving both out gives
            // Sphere(24, 12) 24 * 22 = 528 triangles and 792 edges.
            if (j > 0)
                for (std::uint32_t v : {at(i, j), at(i, j + 1), at(i + 1, j)})
                    s.triangles.push_back(v);
            if (j < along - 1)
                for (std::uint32_t v : {at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)})
                    s.triangles.push_back(v);
        }
    return s;
}

/// The silhouette by brute force: every pair of faces that share an edge by position, one facing the
/// viewer and the other away. Edges with a face within `margin` of edge-on are returned as unsure.
void BruteForce(const Solid& s, const BqGePoint3d& eye, const BqGeVector3d& direction, bool perspective, double margin,
                std::set<EdgeKey>& silhouette, std::set<EdgeKey>& unsure) {
    // Faces are gathered by edge position, so faces on the two sides of a seam land in the same
    // entry.
    std::map<EdgeKey, std::vector<std::size_t>> faces;
    std::vector<double> facing;
    for (std::size_t t = 0; t + 2 < s.triangles.size(); t += 3) {
        const BqGePoint3d& a = s.points[s.triangles[t]];
        const BqGePoint3d& b = s.points[s.triangles[t + 1]];
        const BqGePoint3d& c = s.points[s.triangles[t + 2]];
        const BqGeVector3d n = (b - a).crossProduct(c - a).normal();
        // In perspective the line of sight differs from face to face. One corner is enough for the
        // sign, since the dot product of the normal with (a - eye) is the same for every point of
        // the face's plane before scaling.
        const BqGeVector3d view = perspective ? (a - eye).normal() : direction.normal();
        // Both vectors have unit length, so the value lies in -1 to 1 and can be held against the
        // margin. With outward normals, a negative value means the face looks towards the viewer.
        facing.push_back(n.dotProduct(view));
        for (auto [p, q] : {std::pair{&a, &b}, std::pair{&b, &c}, std::pair{&c, &a}})
            faces[KeyOf(*p, *q)].push_back(t / 3);
    }
    for (const auto& [edge, on] : faces)
        for (std::size_t i = 0; i < on.size(); ++i)
            for (std::size_t j = i + 1; j < on.size(); ++j) {
                const double d1 = facing[on[i]], d2 = facing[on[j]];
                // A face close to edge-on can change sign through the rounding of a stored normal,
                // so its edges are set aside before the signs are compared.
                if (std::fabs(d1) < margin || std::fabs(d2) < margin)
                    unsure.insert(edge);
                else if (d1 * d2 < 0)
                    silhouette.insert(edge);
            }
}

} // namespace

class MeshSilhouettesTest : public DisplayListTest {
protected:
    // These settings are not part of the fixture, so without the reset a later test would build
    // its records in another form or draw under another shadow option.
    void TearDown() override {
        QGxDriverSettings::SetUserOption(5, false);
        QGxDriverSettings::SetUserOption(6, false);
        TNxDisplayPreferences::GetDisplayPreferences()->SetShadowOption(7, false);
    }
    TNxDisplayListMesh* MeshOf(const Solid& s) { return Make<TNxDisplayListMesh>(s.points, &s.triangles, nullptr); }
    // Turns index pairs from Compute into position keys. The indices are used unchecked, so they
    // must come from this same mesh.
    static std::set<EdgeKey> Keys(const TNxDisplayListMesh* mesh, const std::vector<std::uint32_t>& pairs) {
        std::set<EdgeKey> out;
        const auto& p = mesh->GetPointsRef();
        for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
            out.insert(KeyOf(p[pairs[i]].ToPoint3d(), p[pairs[i + 1]].ToPoint3d()));
        return out;
    }
    // Uses the recorded world positions, so the modeling matrix is already applied. Primitives
    // other than lines are passed over.
    std::set<EdgeKey> DrawnEdges() {
        std::set<EdgeKey> out;
        for (const RecordedPrimitive& p : target->m_primitives)
            if (p.m_kind == RecordedPrimitive::eLine)
                out.insert(KeyOf(p.m_world[0], p.m_world[1]));
        return out;
    }
};

TEST_F(MeshSilhouettesTest, CubeAndSphereMatchABruteForceFacingTestInEveryForm) {
    struct Form {
        bool o5, o6;
        const char* name;
        double margin; ///< packed normals are a few bits coarse
    };
    // The fixed seed gives the same views on every run, so a failing view number can be
    // reproduced.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1, 1);
    int compared = 0;
    for (const Form& form : {Form{false, false, "packed", 0.01}, Form{true, false, "full", 1e-6},
                             Form{false, true, "compact", 1e-6}, Form{true, true, "raw", 1e-6}}) {
        // The options have to be set before GenerateSilhouettes, because the records are built
        // there and their form is checked right after.
        QGxDriverSettings::SetUserOption(5, form.o5);
        QGxDriverSettings::SetUserOption(6, form.o6);
        for (const Solid& solid : {Cube(), Sphere(24, 12)}) {
            TNxDisplayListMesh* mesh = MeshOf(solid);
            mesh->GenerateSilhouettes();
            const TNxDisplayListMeshSilhouettes* s = mesh->GetSilhouettes();
            ASSERT_NE(s, nullptr);
            // Each test for emptiness adds 0 or 1, so the sum is the number of forms in use. With
            // both options set the next three checks want the other lists empty, which leaves only
            // the raw one.
            const std::size_t forms = !s->GetRawEdges().empty() + !s->GetCompactEdges().empty() +
                                      !s->GetFullEdges().empty() + !s->GetPackedEdges().empty();
            EXPECT_EQ(forms, 1u) << form.name;
            EXPECT_EQ(s->GetPackedEdges().empty(), form.o5 || form.o6) << form.name;
            EXPECT_EQ(s->GetFullEdges().empty(), !form.o5 || form.o6) << form.name;
            EXPECT_EQ(s->GetCompactEdges().empty(), !form.o6 || form.o5) << form.name;
            // Every interior edge once: 3 per triangle, two triangles an edge.
            EXPECT_EQ(s->GetEdgeCount(), solid.triangles.size() / 2) << form.name;
            for (int view = 0; view < 40; ++view) {
                const bool perspective = view % 2 == 0;
                const BqGeVector3d d = BqGeVector3d(u(rng), u(rng), u(rng)).normal();
                // The eye lies 3 to 8 units from the centre, outside the cube, whose corners are
                // at 1.73, and outside the unit sphere.
                const BqGePoint3d eye = BqGePoint3d() + d * (3 + 5 * std::fabs(u(rng)));
                std::vector<std::uint32_t> pairs;
                s->Compute(eye, d, perspective, false, pairs);
                std::set<EdgeKey> expected, unsure, got = Keys(mesh, pairs);
                BruteForce(solid, eye, d, perspective, form.margin, expected, unsure);
                // Edges in doubt may be reported or not. Expected holds none of them, since an
                // edge of these solids has only two faces, so taking them out of the result is
                // enough.
                for (const EdgeKey& e : unsure)
                    got.erase(e);
                EXPECT_EQ(got, expected) << form.name << " view " << view;
                ++compared;
            }
            std::vector<std::uint32_t> every;
            // With the fourth argument true the view does not matter and each record yields its
            // pair of indices, 36 numbers for the cube.
            s->Compute({}, {0, 0, 1}, false, true, every);
            EXPECT_EQ(every.size(), 2 * s->GetEdgeCount());
        }
    }
    // 4 forms times 2 solids times 40 views. The count fails if a loop was left early or ran
    // empty.
    EXPECT_EQ(compared, 320);
}

TEST_F(MeshSilhouettesTest, EdgeRecordsOfSmallMeshes) {
    struct Case {
        const char* what;
        std::vector<BqGePoint3d> points;
        std::vector<std::uint32_t> triangles;
        std::size_t records;
    };
    // Only an edge shared by two faces gets a record. In the third case points 3 and 4 weld to
    // points 1 and 0, which gives one shared edge. Coincident triangles share three edges by
    // position and still yield none. In the last case the triangle naming point 9 of 4 is left
    // out, and edge 1-2 of the other two remains.
    const std::vector<Case> cases = {
        {"a closed cube", Cube().points, Cube().triangles, 18},
        {"one open triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}, 0},
        {"a shared edge through other vertex numbers, -0 and tiny coordinates welded",
         {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, -0.0, 4e-7}, {-0.0, 0, 0}, {1, -1, 0}},
         {0, 1, 2, 3, 4, 5},
         1},
        {"two coincident triangles", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}}, {0, 1, 2, 1, 0, 3}, 0},
        {"an index outside the points", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 1, 3, 2, 2, 9, 1}, 1},
    };
    for (const Case& c : cases) {
        TNxDisplayListMesh* mesh = Make<TNxDisplayListMesh>(c.points, &c.triangles, nullptr);
        mesh->GenerateSilhouettes();
        EXPECT_EQ(mesh->GetSilhouettes()->GetEdgeCount(), c.records) << c.what;
    }
}

TEST_F(MeshSilhouettesTest, PackingAndTheChoiceOfForm) {
    using S = TNxDisplayListMeshSilhouettes;
    // The low ten bits hold x, where 1 becomes 1022. The zeros of y and z become 1023, the middle
    // of 0 to 2046, in the two fields of eleven bits above it.
    const std::uint32_t p = S::PackNormal(QGxVector3f(1, 0, 0));
    EXPECT_EQ(p & 0x3FF, 1022u);
    EXPECT_EQ((p >> 10) & 0x7FF, 1023u);
    EXPECT_EQ(p >> 21, 1023u);
    const QGxVector3f back = S::UnpackNormal(p);
    EXPECT_EQ(back.x, 1.0f);
    EXPECT_EQ(back.y, 0.0f);
    EXPECT_EQ(back.z, 0.0f);
    const QGxVector3f minusZ = S::UnpackNormal(S::PackNormal(QGxVector3f(0, 0, -1)));
    EXPECT_EQ(minusZ.z, -1.0f);
    S::UnpackNormal(S::PackNormal(QGxVector3f(NAN, 2, -7))); // clamped, never converted as it stands

    // One index above 65535 keeps the normals unpacked.
    std::vector<BqGePoint3d> points(65537, BqGePoint3d(5, 5, 5));
    // The two triangles share edge 1-2, and only the index 65536 goes beyond sixteen bits. Neither
    // option is set here, so it is the index alone that rules out the packed form.
    points[0] = {0, 0, 0}, points[1] = {1, 0, 0}, points[2] = {0, 1, 0}, points[65536] = {1, 1, 0};
    const std::vector<std::uint32_t> big{0, 1, 2, 1, 65536, 2};
    TNxDisplayListMesh* mesh = Make<TNxDisplayListMesh>(points, &big, nullptr);
    mesh->GenerateSilhouettes();
    EXPECT_EQ(mesh->GetSilhouettes()->GetFullEdges().size(), 1u);
    // Without normals a degenerate face takes the (missing) vertex normal: zero, never read past the end.
    QGxVector3f n1, n2;
    // The four indices name only points 0 and 1, so no face with an area can be made from them.
    mesh->GetSilhouettes()->ComputeEdgeNormals(0, 1, 1, 0, n1, n2);
    EXPECT_EQ(n1.x, 0.0f);
    EXPECT_EQ(n2.z, 0.0f);
}

TEST_F(MeshSilhouettesTest, EdgeOnFacesCountOnlyBesideAFaceTowardsTheViewer) {
    // Looking straight down on the cube: the sides are edge-on, the top faces the viewer.
    TNxDisplayListMesh* mesh = MeshOf(Cube());
    mesh->GenerateSilhouettes();
    std::vector<std::uint32_t> pairs;
    // Along -z the top has a facing of -1, the bottom +1 and the sides 0. The bottom's outline
    // lies between edge-on faces and one turned away, and the upright edges lie between two
    // edge-on faces, so neither counts.
    mesh->GetSilhouettes()->Compute({}, {0, 0, -1}, false, false, pairs);
    std::set<EdgeKey> top;
    const double s = 1;
    top.insert(KeyOf({-s, -s, s}, {s, -s, s}));
    top.insert(KeyOf({s, -s, s}, {s, s, s}));
    top.insert(KeyOf({s, s, s}, {-s, s, s}));
    top.insert(KeyOf({-s, s, s}, {-s, -s, s}));
    EXPECT_EQ(Keys(mesh, pairs), top);
}

TEST_F(MeshSilhouettesTest, MeshesDrawTheSilhouetteOfTheViewAndDropItWhenEdited) {
    TNxDisplayListMesh* mesh = MeshOf(Cube());
    QGxWorldCamera* camera = graphics.GetCamera();
    camera->SetView({0.3, 0.2, 10}, {0.3, 0.2, 0}, {0, 1, 0});
    camera->SetPerspective(true);
    // The cube drawn moved to one side: the eye sees its side too.
    BqGeMatrix3d move;
    // Unmoved, the cube would show this eye only its top, with 4 outline edges. Moved to x = 3 to
    // 5 it also shows the side at x = 3, which makes 6. A silhouette computed without the matrix
    // would therefore fail the comparison.
    move.setToTranslation(BqGeVector3d(4, 0, 0));
    target->SetModelingMatrix(move);
    Solid moved = Cube();
    for (BqGePoint3d& p : moved.points)
        p = move * p;
    std::set<EdgeKey> expected, unsure;
    BruteForce(moved, camera->GetPosition(), {}, true, 1e-6, expected, unsure);
    // The drawn edges are compared without taking out doubtful ones, so the view must not produce
    // any.
    ASSERT_TRUE(unsure.empty());

    mesh->DrawSilhouettes(&graphics); // not enabled: nothing
    EXPECT_EQ(mesh->GetSilhouettes(), nullptr);
    // Once enabled, the draw itself builds the records; GenerateSilhouettes is not called in this
    // test.
    mesh->SetEnableSilhouettes(true);
    target->Forget();
    mesh->DrawSilhouettes(&graphics);
    ASSERT_NE(mesh->GetSilhouettes(), nullptr);
    EXPECT_EQ(DrawnEdges(), expected);

    // Render style 0x1000 hides silhouettes unless shadow option 7 is set.
    graphics.SetRenderStyle(TNxRenderStyle::e2DRetainedText, true);
    target->Forget();
    mesh->DrawSilhouettes(&graphics);
    EXPECT_TRUE(DrawnEdges().empty());
    TNxDisplayPreferences::GetDisplayPreferences()->SetShadowOption(7, true);
    mesh->DrawSilhouettes(&graphics);
    EXPECT_EQ(DrawnEdges(), expected);
    graphics.SetRenderStyle(TNxRenderStyle::e2DRetainedText, false);

    CStringArray dump;
    mesh->AddToDump(dump);
    bool listed = false;
    // The dump puts the name and its value on consecutive entries. The 18 counts all records with
    // the diagonals, not the 6 edges of the view.
    for (int i = 0; i + 1 < dump.GetSize(); ++i)
        listed = listed || (dump[i] == CString(L"silhouette segments") && dump[i + 1] == CString(L"18"));
    EXPECT_TRUE(listed);

    // Setting the current object again keeps it; new points or connectivity drop it.
    TNxDisplayListMeshSilhouettes* current = mesh->GetSilhouettes();
    mesh->SetSilhouettes(current);
    EXPECT_EQ(mesh->GetSilhouettes(), current);
    // Reading the count shows that the object survived being replaced by itself.
    EXPECT_EQ(current->GetEdgeCount(), 18u);
    // The mesh stays enabled after an edit, so the next draw builds new records from the new
    // points.
    mesh->SetPoints(Cube(2).points);
    EXPECT_EQ(mesh->GetSilhouettes(), nullptr);
    mesh->DrawSilhouettes(&graphics);
    ASSERT_NE(mesh->GetSilhouettes(), nullptr);
    mesh->SetConnectivity({0, 1, 2});
    EXPECT_EQ(mesh->GetSilhouettes(), nullptr);
    mesh->DrawSilhouettes(&graphics);
    // A lone triangle has no shared edge. The object exists all the same, only without records.
    EXPECT_EQ(mesh->GetSilhouettes()->GetEdgeCount(), 0u);

    // A copy and a clone start without silhouettes.
    const auto* copy = Make<TNxDisplayListMesh>(static_cast<const TNxDisplayListMesh*>(mesh));
    // The source has a silhouettes object at this point, so a null here shows that it was not
    // carried over.
    EXPECT_EQ(copy->GetSilhouettes(), nullptr);
    const PKeRef<TNxDisplayListItem> clone = mesh->Clone(seg());
    EXPECT_EQ(dynamic_cast<TNxDisplayListMesh*>(clone.GetTarget())->GetSilhouettes(), nullptr);
}

TEST_F(MeshSilhouettesTest, CachedViewsLiveThirtyFramesOutsideTheDocument) {
    TNxDisplayListMesh* mesh = MeshOf(Cube());
    mesh->SetEnableSilhouettes(true);
    graphics.SetRenderStyle(TNxRenderStyle::eCompiledScene, true);
    QGxWorldCamera* camera = graphics.GetCamera();
    camera->SetPerspective(false);
    // Counted before the first draw, so neither the silhouettes object nor its cached views may
    // add an object to the document segment.
    const std::size_t objects = seg()->ObjectCount();
    // The frame counter is set by hand, so the age of a cached view does not depend on real
    // drawing.
    const auto drawFrom = [&](const BqGePoint3d& eye, int frame) {
        TNxDataUtil::SetFrameCounter(frame);
        camera->SetView(eye, {0, 0, 0}, {0, 1, 0});
        target->Forget();
        mesh->DrawSilhouettes(&graphics);
        return DrawnEdges();
    };
    // From this direction three faces of the cube are seen, and their outline has 6 edges.
    const std::set<EdgeKey> first = drawFrom({1, 2, 10}, 100);
    EXPECT_EQ(first.size(), 6u);
    TNxDisplayListMeshSilhouettes* s = mesh->GetSilhouettes();
    EXPECT_EQ(s->GetCachedViewCount(), 1u);
    // This draw also renews the view's age. Counted from frame 100 the view would be 40 frames old
    // at 140 and already dropped; counted from 110 it is 30 and stays.
    EXPECT_EQ(drawFrom({1, 2, 10}, 110), first); // from the cache
    drawFrom({10, 1, 2}, 140);                   // 30 frames after the first view's last draw: kept
    EXPECT_EQ(s->GetCachedViewCount(), 2u);
    drawFrom({10, 1, 2}, 141); // 31: gone
    EXPECT_EQ(s->GetCachedViewCount(), 1u);
    EXPECT_EQ(seg()->ObjectCount(), objects);
    // TearDown does not cover the frame counter, so it is cleared here together with the style.
    graphics.SetRenderStyle(TNxRenderStyle::eCompiledScene, false);
    TNxDataUtil::SetFrameCounter(0);
}
