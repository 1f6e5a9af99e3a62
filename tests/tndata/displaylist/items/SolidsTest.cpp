/*
 * Checks the solid items, which are cones, cylinders and spheres in unit and placed forms: their
 * tessellation, placement, picking, cloning, storage, dumps and XML. The triangles an item draws
 * serve as the reference, so ray and area picks are compared with a brute-force pass over what was
 * recorded. Several tests run over one shared list of sample solids whose order matters to the
 * reload test. The storage test edits the saved bytes directly and has to renew the closing hash
 * before loading them. The last test goes through whole nodes with a camera and a selector instead
 * of calling the items.
 */
#include "displaylist/items/Solids.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "displaylist/nodes/SpatialDLNode.h"
#include "pke/Clone.h"
#include "pke/Persist.h"
#include "qg/Camera.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "xmlexport/XMLContext.h"

#include <pugixml.hpp>
#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <numbers>
#include <random>
#include <set>

namespace {

using Triangle = std::array<BqGePoint3d, 3>;

/// A box turned about z by `angle`, as six half-spaces.
FrustumTraverserContext TurnedBox(const BqGePoint3d& c, const BqGeVector3d& half, double angle) {
    FrustumTraverserContext f;
    // Unit axes at right angles to each other, so the extents below are true distances from the
    // centre.
    const BqGeVector3d axes[3] = {
        {std::cos(angle), std::sin(angle), 0}, {-std::sin(angle), std::cos(angle), 0}, {0, 0, 1}};
    const double extent[3] = {half.x, half.y, half.z};
    for (int k = 0; k < 3; ++k) {
        // Each axis gives two planes whose normals point inward. With angle 0, the centre at the
        // origin and half.x = 2, they are x = -2 facing +x and x = 2 facing -x.
        f.AddHalfspace(c - axes[k] * extent[k], axes[k]);
        f.AddHalfspace(c + axes[k] * extent[k], -axes[k]);
    }
    return f;
}

using Bytes = std::vector<std::uint8_t>;

// Appends the raw bytes of each value from left to right. The argument's type sets the width, so
// 1.0f takes four bytes and 1.0 takes eight; a literal of the wrong type would never match the
// stored data.
template <class... V> Bytes Pack(V... values) {
    Bytes out;
    (
        [&] {
            const auto* p = reinterpret_cast<const std::uint8_t*>(&values);
            out.insert(out.end(), p, p + sizeof values);
        }(),
        ...);
    return out;
}

// Copies rather than casts, since the offset may not be aligned. Four bytes must be available at
// `at`.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

/// The own fields of the first object's class level in a saved segment: after the header (40 bytes) and
/// the class index come the level's length word, the parent level's length word and record, then the
/// class's own fields.
std::pair<std::size_t, std::size_t> OwnFields(const Bytes& stream) {
    // Returns the begin and end offsets of the own fields, the end exclusive. The level's length
    // word is at 44 and does not count itself, so with length L the level ends at 48 + L. The
    // parent's length word is at 48, so with length P the own fields start at 52 + P.
    const std::size_t at = 40 + 4;
    const std::size_t end = at + 4 + U32(stream, at);
    const std::size_t parent = at + 4;
    return {parent + 4 + U32(stream, parent), end};
}

/// Where `pattern` starts in `bytes` from `from`; npos when it is not there.
std::size_t Find(const Bytes& bytes, const Bytes& pattern, std::size_t from = 0) {
    // `from` must not lie beyond the end of `bytes`; the result counts from the start of the
    // buffer, not from `from`.
    const auto it =
        std::search(bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.end(), pattern.begin(), pattern.end());
    return it == bytes.end() ? std::string::npos : static_cast<std::size_t>(it - bytes.begin());
}

// The last 8 bytes of a saved segment are the XXH3 hash of all bytes before them. Any edit to the
// body has to be followed by this call, so the stored hash fits the changed content. The buffer
// must hold at least 8 bytes.
void Rehash(Bytes& bytes) {
    const std::size_t body = bytes.size() - 8;
    const std::uint64_t hash = XXH3_64bits(bytes.data(), body);
    std::memcpy(bytes.data() + body, &hash, 8);
}

// std::to_string prints six decimals, so two pictures are equal when their coordinates agree to
// that precision.
std::string Text(const BqGePoint3d& p) {
    return std::to_string(p.x) + "," + std::to_string(p.y) + "," + std::to_string(p.z);
}

} // namespace

// Fixture that records what one draw produces, as triangles or as text, runs single ray and area
// picks, and makes the sample solids. Items are drawn and picked directly, outside any list, so
// the drawn triangles and the pick results share one space.
class SolidsTest : public DisplayListTest {
protected:
    /// The world triangles one draw of `item` hands the target.
    std::vector<Triangle> Drawn(TNxDisplayListItem* item) {
        // Without this the target would still hold the triangles of the item drawn before.
        target->Forget();
        item->OnDraw(&graphics, nullptr);
        std::vector<Triangle> out;
        for (const RecordedPrimitive* p : target->OfKind(RecordedPrimitive::eTriangle))
            out.push_back({p->m_world[0], p->m_world[1], p->m_world[2]});
        return out;
    }
    /// What one draw records, normals included, as text.
    std::vector<std::string> Picture(TNxDisplayListItem* item) {
        target->Forget();
        item->OnDraw(&graphics, nullptr);
        std::vector<std::string> out;
        for (const RecordedPrimitive& p : target->m_primitives) {
            // The recorded call's name is part of the line, so two items that draw the same points
            // through different calls do not match.
            std::string line = p.m_call;
            for (const BqGePoint3d& w : p.m_world)
                line += " " + Text(w);
            for (const QGxVector3f& n : p.m_normals)
                line += " n" + Text(BqGePoint3d(n.x, n.y, n.z));
            out.push_back(line);
        }
        return out;
    }
    // The tolerance is 0, so only a true crossing counts. The segment is 100 times `dir` long,
    // which for the unit directions used here reaches far past every sample solid.
    bool RayPick(TNxDisplayListItem* item, const BqGePoint3d& origin, const BqGeVector3d& dir, BqGePoint3d& hit) {
        TestSelectionContext sc(&graphics);
        TNxDLSelectionContext context(&sc, nullptr, BqGeLineSeg3d(origin, origin + dir * 100.0), origin, 0.0);
        return item->OnQualify(&context, hit);
    }
    // The selection context is marked as an area selection to go with the frustum given to the
    // pick context.
    bool AreaPick(TNxDisplayListItem* item, const FrustumTraverserContext& frustum) {
        TestSelectionContext sc(&graphics);
        sc.area = true;
        TNxDLSelectionContext context(&sc, nullptr, frustum);
        BqGePoint3d hit;
        return item->OnQualify(&context, hit);
    }
    /// One item of every class, the placed ones under a non-uniform, turned placement.
    std::vector<TNxDisplayListItem*> Solids() {
        // Every call makes eight new items in the test's segment. Tests rely on the order: entry 2
        // is the refined cone with 5 segments and entry 3 the one with 8.
        return {Make<TNxDisplayListUnitCone>(),
                Make<TNxDisplayListCone>(BqGePoint3d(1, 2, 3), BqGeVector3d(0, 2, 1), 4.0f, 1.0f, 0.5f),
                Make<TNxDisplayListRefinedCone>(BqGePoint3d(-1, 0, 1), BqGeVector3d(1, 1, 0), 2.0f, 0.5f, 1.5f, 5),
                Make<TNxDisplayListRefinedCone>(BqGePoint3d(0, -2, 0), BqGeVector3d(0, 0, -1), 1.0f, 0.0f, 1.0f, 8),
                Make<TNxDisplayListUnitCylinder>(7),
                Make<TNxDisplayListCylinder>(BqGePoint3d(2, 0, -1), BqGeVector3d(1, 0, 1), 0.5f, 3.0f, 0.75f, 9),
                Make<TNxDisplayListUnitSphere>(2),
                Make<TNxDisplayListSphere>(BqGePoint3d(-2, 1, 0), 1.5f, 1)};
    }
};

// Checks point, index and triangle counts, including what the constructors do with counts and
// levels that are too small.
TEST_F(SolidsTest, TessellationsHaveTheirCounts) {
    // Asking for 2 segments gives 3. Each segment then has 4 points and 12 indices, which makes 12
    // and 36.
    const TNxDisplayListUnitCylinder two(2);
    EXPECT_EQ(two.GetNumSegments(), 3);
    EXPECT_EQ(two.GetPoints().size(), 12u);
    ASSERT_EQ(two.GetIndices().size(), 36u);
    EXPECT_EQ(std::vector<std::uint32_t>(two.GetIndices().begin() + 6, two.GetIndices().begin() + 9),
              (std::vector<std::uint32_t>{2, 6, 2})); // the first bottom-cap triangle is degenerate

    // Level -1 counts as level 0. Each further level has four times the points: 4, 16, 64. There
    // are three indices for every point, so the number of triangles equals the number of points.
    for (const auto& [level, count] : {std::pair{-1, 4u}, {0, 4u}, {1, 16u}, {2, 64u}}) {
        const TNxDisplayListUnitSphere sphere(level);
        EXPECT_EQ(sphere.GetPoints().size(), count) << level;
        EXPECT_EQ(sphere.GetIndices().size(), 3 * count) << level;
        ASSERT_EQ(sphere.GetNormals().size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            // On a unit sphere around the origin a point and its normal are the same vector.
            const BqGePoint3d p = sphere.GetPoints()[i].ToPoint3d();
            EXPECT_NEAR(p.asVector().length(), 1.0, 1e-6);
            EXPECT_NEAR(p.distanceTo(BqGePoint3d::kOrigin + sphere.GetNormals()[i].ToVector3d()), 0.0, 1e-6);
        }
    }

    const BqGePoint3d origin;
    // With 8 segments the refined cone keeps no points of its own, yet it still draws 8 triangles.
    // With 12 it holds 36 points, three for each triangle. Zero and negative counts draw nothing.
    for (const auto& [segments, points, raw] :
         {std::tuple{8, 0u, true}, {12, 36u, false}, {0, 0u, false}, {-3, 0u, false}}) {
        auto* cone = Make<TNxDisplayListRefinedCone>(origin, BqGeVector3d::kZAxis, 1.0f, 0.0f, 1.0f, segments);
        EXPECT_EQ(cone->UsingRawDLCone(), raw) << segments;
        EXPECT_EQ(cone->GetPoints().size(), points) << segments;
        EXPECT_EQ(Drawn(cone).size(), raw ? 8u : points / 3) << segments;
    }
    // Eight triangles of three points, the same count the 8-segment cone draws.
    EXPECT_EQ(TNxDisplayListUnitCone::SharedPoints().size(), 24u);
}

TEST_F(SolidsTest, PlacementsPutTheShapeWhereItsSizesSay) {
    // The cone's apex lies at distance a along the axis, its base circle of radius c at distance b.
    auto* cone = Make<TNxDisplayListCone>(BqGePoint3d(1, 2, 3), BqGeVector3d(0, 2, 0), 4.0f, 1.0f, 0.5f);
    // The axis (0,2,0) is used as a direction only. From y = 2 the apex lies at 2 + 4 = 6 and the
    // base circle at 2 + 1 = 3, around (1,3,3). The first corner of each triangle is the apex.
    for (const Triangle& t : Drawn(cone)) {
        EXPECT_NEAR(t[0].distanceTo({1, 6, 3}), 0.0, 1e-6);
        for (int k = 1; k < 3; ++k) {
            EXPECT_NEAR(t[k].y, 3.0, 1e-6);
            EXPECT_NEAR(t[k].distanceTo({1, 3, 3}), 0.5, 1e-6);
        }
    }
    // Apex distance 1, base distance 0 and radius 1 along z describe the unit cone itself, so the
    // placement must be the identity.
    EXPECT_TRUE(Make<TNxDisplayListCone>(BqGePoint3d(), BqGeVector3d::kZAxis, 1.0f, 0.0f, 1.0f)
                    ->GetPlacement()
                    .isEqualTo(BqGeMatrix3d::kIdentity));
    // The cylinder runs from distance a to distance b with radius c.
    auto* cylinder = Make<TNxDisplayListCylinder>(BqGePoint3d(0, 0, 1), BqGeVector3d(-1, 0, 0), 0.5f, 3.0f, 2.0f, 6);
    for (const Triangle& t : Drawn(cylinder))
        for (const BqGePoint3d& p : t) {
            // The axis points to -x, so the ends lie at x = -0.5 and x = -3, and every corner is
            // on one of them. The distance from the axis is taken about z = 1, where the cylinder
            // starts.
            EXPECT_TRUE(std::fabs(p.x + 0.5) < 1e-6 || std::fabs(p.x + 3.0) < 1e-6) << Text(p);
            EXPECT_LE(std::hypot(p.y, p.z - 1), 2.0 + 1e-6);
        }
    for (const Triangle& t : Drawn(Make<TNxDisplayListSphere>(BqGePoint3d(5, 0, 0), 2.0f, 1)))
        for (const BqGePoint3d& p : t)
            EXPECT_NEAR(p.distanceTo({5, 0, 0}), 2.0, 1e-5);
}

// Uses the drawn triangles as the reference for picking, and checks on the way that no drawn
// corner leaves the item's bounding box. The small allowance covers rounding.
TEST_F(SolidsTest, RayPicksHitTheNearestDrawnTriangleAndDrawingStaysInTheBox) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-4, 4);
    int hits = 0;
    for (TNxDisplayListItem* item : Solids()) {
        const std::vector<Triangle> drawn = Drawn(item);
        ASSERT_FALSE(drawn.empty());
        const BBox box = item->BoundingBox(nullptr);
        for (const Triangle& t : drawn)
            for (const BqGePoint3d& p : t)
                for (int k = 0; k < 3; ++k) {
                    EXPECT_GE(p[k], box.Min()[k] - 1e-6);
                    EXPECT_LE(p[k], box.Max()[k] + 1e-6);
                }
        for (int q = 0; q < 150; ++q) {
            // Origins have z between 6 and 14 and aim points lie within 2.4 of the centre on each
            // axis, so the rays give both hits and misses.
            const BqGePoint3d origin(u(rng), u(rng), 10 + u(rng));
            const BqGePoint3d aim(u(rng) * 0.6, u(rng) * 0.6, u(rng) * 0.6);
            // A unit direction makes the crossing parameter a distance, so `origin + dir * best`
            // is the expected hit.
            const BqGeVector3d dir = (aim - origin).normal();
            // Negative means no crossing so far; a crossing counts only when it is not behind the
            // origin.
            double best = -1;
            for (const Triangle& t : drawn) {
                const double s = BruteForceCrossing(t[0], t[1], t[2], origin, dir);
                if (s >= 0 && (best < 0 || s < best))
                    best = s;
            }
            BqGePoint3d hit;
            const bool picked = RayPick(item, origin, dir, hit);
            ASSERT_EQ(picked, best >= 0) << item->GetMeta()->GetName().ToUtf8() << " ray " << q;
            if (picked) {
                ++hits;
                EXPECT_NEAR(hit.distanceTo(origin + dir * best), 0.0, 1e-4) << item->GetMeta()->GetName().ToUtf8();
            }
        }
    }
    // The eight items get 1200 rays in all, and enough of them must hit for the comparison of
    // positions to mean something.
    EXPECT_GT(hits, 100);
}

// For cones an area pick must agree with the drawn triangles. Cylinders and spheres must refuse
// every area, even one that cuts through them.
TEST_F(SolidsTest, AreaPicksOfConesMeetWhatIsDrawnAndTheOthersNeverQualify) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-3, 3), w(0.3, 2.0), turn(0, std::numbers::pi);
    int hits = 0, misses = 0;
    for (TNxDisplayListItem* item : Solids()) {
        // The cast succeeds for the placed and the refined cones as well, so one test covers every
        // cone class in the list.
        const bool cone = dynamic_cast<TNxDisplayListUnitCone*>(item) != nullptr;
        const std::vector<Triangle> drawn = Drawn(item);
        for (int q = 0; q < 120; ++q) {
            const FrustumTraverserContext frustum =
                TurnedBox(BqGePoint3d(u(rng), u(rng), u(rng)), BqGeVector3d(w(rng), w(rng), w(rng)), turn(rng));
            bool expected = false;
            // A triangle that lies wholly inside the box is already settled by its first corner;
            // the second test covers those that only cross it.
            for (const Triangle& t : drawn)
                expected = expected || frustum.ContainsPoint(t[0]) || frustum.IntersectsTriangle(t[0], t[1], t[2]);
            // For an item that is not a cone the expected value is false whatever the box meets.
            // The tallies below likewise grow only for cones.
            EXPECT_EQ(AreaPick(item, frustum), cone && expected) << item->GetMeta()->GetName().ToUtf8() << " " << q;
            (expected ? hits : misses) += cone;
        }
    }
    EXPECT_GT(hits, 20);
    EXPECT_GT(misses, 20);
}

// Zero radius or zero height squashes a shape so that its placement has no inverse, and neither a
// ray nor an area may then pick it.
TEST_F(SolidsTest, AFlatPlacementIsNeverHit) {
    const BqGePoint3d origin;
    // The first cone shrinks to a line, the sphere to a point and the cylinder, running from
    // distance 1 to 1, to a disc of radius 1.
    for (TNxDisplayListItem* item : std::vector<TNxDisplayListItem*>{
             Make<TNxDisplayListCone>(origin, BqGeVector3d::kZAxis, 1.0f, 0.0f, 0.0f),
             Make<TNxDisplayListSphere>(origin, 0.0f, 1),
             Make<TNxDisplayListCylinder>(origin, BqGeVector3d::kZAxis, 1.0f, 1.0f, 1.0f, 4)}) {
        BqGePoint3d hit;
        // This ray goes straight through the cylinder's disc and still must not hit.
        EXPECT_FALSE(RayPick(item, {0.001, 0.002, 5}, {0, 0, -1}, hit));
        // The box reaches 2 from the origin on each axis and holds the whole flat cone, so the
        // refusal is not for lack of contact.
        EXPECT_FALSE(AreaPick(item, TurnedBox(origin, {2, 2, 2}, 0)));
    }
}

TEST_F(SolidsTest, ClonesAndReloadsDrawTheSameWithTheSourceGone) {
    // Taken from a first round of items; the copies below are made from a second, equal round.
    std::vector<std::vector<std::string>> pictures;
    for (TNxDisplayListItem* item : Solids())
        pictures.push_back(Picture(item));
    PKeDatabase other(L"solids-clones");
    std::vector<PKeRef<TNxDisplayListItem>> copies;
    PKeCloneCommander commander(other.GetSegment());
    for (TNxDisplayListItem* item : Solids()) {
        // Each item is copied in two ways, by its own Clone and by the clone commander, so copies
        // 2i and 2i + 1 both belong to picture i.
        copies.push_back(item->Clone(other.GetSegment()));
        copies.push_back(PKeRef<TNxDisplayListItem>(dynamic_cast<TNxDisplayListItem*>(commander.Run(item))));
    }
    std::vector<std::uint8_t> bytes;
    // The saved segment holds both rounds, 16 items; it has to be written before the source goes.
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    // Destroys the source database, so a copy that still leaned on its data could not draw the
    // right picture below.
    doc.reset();

    PKeDatabase loaded(L"solids-loaded");
    const WBxResult r = PKe::LoadSegment(bytes, *loaded.GetSegment());
    ASSERT_TRUE(r.IsOk()) << r.Describe().ToUtf8();
    std::vector<TNxDisplayListItem*> back;
    for (PKeVMeta* object : loaded.GetSegment()->Objects())
        if (auto* item = dynamic_cast<TNxDisplayListItem*>(object))
            back.push_back(item);
    // The copies come in pairs; the reload holds both rounds of items in the order they were made.
    ASSERT_EQ(copies.size(), 2 * pictures.size());
    ASSERT_EQ(back.size(), 2 * pictures.size());
    for (std::size_t i = 0; i < copies.size(); ++i) {
        ASSERT_NE(copies[i].GetTarget(), nullptr) << i;
        // Copies 4 and 5 both go with picture 2.
        EXPECT_EQ(Picture(copies[i].GetTarget()), pictures[i / 2]) << i;
    }
    // The second round repeats the first, so item 10 is compared with picture 10 % 8 = 2.
    for (std::size_t i = 0; i < back.size(); ++i)
        EXPECT_EQ(Picture(back[i]), pictures[i % pictures.size()]) << back[i]->GetMeta()->GetName().ToUtf8();
    // The text of a picture does not show the segment count or whether the shared cone is in use,
    // so both are checked on the two refined cones.
    auto* refined = dynamic_cast<TNxDisplayListRefinedCone*>(back[2]);
    ASSERT_NE(refined, nullptr);
    EXPECT_EQ(refined->GetNumSegments(), 5);
    EXPECT_TRUE(dynamic_cast<TNxDisplayListRefinedCone*>(back[3])->UsingRawDLCone());
}

TEST_F(SolidsTest, DumpsAndXmlNameTheShape) {
    // `head` holds the lines the dump must start with, and `type` the type attribute in the XML.
    // The two differ for placed shapes: the dump names the item's own class, the XML the unit
    // shape.
    struct Case {
        TNxDisplayListItem* item;
        std::vector<std::string> head;
        std::string type;
    };
    const BqGePoint3d o;
    // The refined cone shows the nesting best: its dump goes through its own class, then the cone
    // class, then the item info, with an empty line after each of the first two names.
    for (const Case& k : {
             Case{Make<TNxDisplayListUnitCone>(),
                  {"TNxDisplayListUnitCone", "TNxDisplayListItem info"},
                  "TNxDisplayListUnitCone"},
             Case{Make<TNxDisplayListCone>(o, BqGeVector3d::kZAxis, 1.0f, 0.0f, 1.0f),
                  {"TNxDisplayListCone", "", "TNxDisplayListItem info"},
                  "TNxDisplayListUnitCone"},
             Case{Make<TNxDisplayListRefinedCone>(o, BqGeVector3d::kZAxis, 1.0f, 0.0f, 1.0f, 4),
                  {"TNxDisplayListRefinedCone", "", "TNxDisplayListCone", "", "TNxDisplayListItem info"},
                  "TNxDisplayListUnitCone"},
             Case{Make<TNxDisplayListUnitCylinder>(3),
                  {"TNxDisplayListUnitCylinder", "TNxDisplayListItem info"},
                  "TNxDisplayListUnitCylinder"},
             Case{Make<TNxDisplayListCylinder>(o, BqGeVector3d::kZAxis, 0.0f, 1.0f, 1.0f, 3),
                  {"TNxDisplayListCylinder", "", "TNxDisplayListItem info"},
                  "TNxDisplayListUnitCylinder"},
             Case{Make<TNxDisplayListUnitSphere>(0),
                  {"TNxDisplayListUnitSphere", "TNxDisplayListItem info"},
                  "TNxDisplayListUnitSphere"},
             Case{Make<TNxDisplayListSphere>(o, 1.0f, 0),
                  {"TNxDisplayListSphere", "", "TNxDisplayListItem info"},
                  "TNxDisplayListUnitSphere"},
         }) {
        CStringArray lines;
        k.item->AddToDump(lines);
        // Guards the indexing below. Lines after the expected head are not compared.
        ASSERT_GE(static_cast<std::size_t>(lines.GetSize()), k.head.size());
        for (std::size_t i = 0; i < k.head.size(); ++i)
            EXPECT_EQ(WBxString16(lines[static_cast<int>(i)].GetString()).ToUtf8(), k.head[i])
                << k.type << " line " << i;

        TNxXMLContext xml(nullptr);
        k.item->AddToXML(&xml);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(xml.RootXmlElement().ToXml(false).c_str()));
        const pugi::xml_node item = doc.child("root").child("dlitem");
        EXPECT_EQ(std::string(item.attribute("type").value()), k.type);
        EXPECT_STREQ(item.child("base").attribute("type").value(), "TNxDisplayListItem");
        EXPECT_FALSE(item.child("member")); // no members of its own
    }
}

// The world box is built from the turned corners of the model box and not from the cone's round
// outline. The base circle alone would stay within 1 after the turn, but the corners at (1,1) and
// (-1,-1) swing out to the square root of 2.
TEST_F(SolidsTest, AWorldBoxHoldsTheTurnedCorners) {
    auto* list = Make<TNxDisplayList>();
    list->SetTransform(BqGeMatrix3d::rotation(std::numbers::pi / 4, BqGeVector3d::kZAxis));
    auto* cone = Make<TNxDisplayListUnitCone>();
    list->Add(PKeRef<TNxDisplayListItem>(cone));
    const BBox world = cone->BoundingBoxInWorld(nullptr);
    const double r = std::sqrt(2.0);
    EXPECT_NEAR(world.Min().x, -r, 1e-9);
    EXPECT_NEAR(world.Max().y, r, 1e-9);
    EXPECT_NEAR(world.Min().z, 0, 1e-9);
    EXPECT_NEAR(world.Max().z, 1, 1e-9);
}

TEST_F(SolidsTest, StoredFieldsFollowTheRecordLayout) {
    // A cone's own record is its placement, sixteen doubles row by row: a hand-written one loads.
    Make<TNxDisplayListCone>(BqGePoint3d(), BqGeVector3d::kZAxis, 1.0f, 0.0f, 1.0f);
    Bytes bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    const auto [begin, end] = OwnFields(bytes);
    // Sixteen doubles of 8 bytes make 128.
    ASSERT_EQ(end - begin, 128u);
    Bytes record;
    // Different scales 2, 3 and 4 on the diagonal and the shift 1, 2, 3 in the last column, so
    // swapped rows and columns or reordered values would be noticed.
    const double rows[16] = {2, 0, 0, 1, 0, 3, 0, 2, 0, 0, 4, 3, 0, 0, 0, 1};
    for (double v : rows) {
        const Bytes d = Pack(v);
        record.insert(record.end(), d.begin(), d.end());
    }
    // The new record has the same size as the old one, so the length words in the stream stay
    // right and only the hash has to be renewed.
    std::copy(record.begin(), record.end(), bytes.begin() + static_cast<std::ptrdiff_t>(begin));
    Rehash(bytes);
    PKeDatabase loaded(L"solids-record");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *loaded.GetSegment()).IsOk());
    TNxDisplayListCone* cone = nullptr;
    for (PKeVMeta* object : loaded.GetSegment()->Objects())
        if (auto* c = dynamic_cast<TNxDisplayListCone*>(object))
            cone = c;
    ASSERT_NE(cone, nullptr);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(cone->GetPlacement()(r, c), rows[4 * r + c]);

    // A unit cylinder stores its points, its indices, its normals and its count, in that order.
    doc = std::make_unique<PKeDatabase>(L"solids-cylinder");
    Make<TNxDisplayListUnitCylinder>(3);
    Bytes cylinder;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), cylinder).IsOk());
    const auto [from, to] = OwnFields(cylinder);
    const std::size_t points = Find(cylinder, Pack(1.0f, 0.0f, 1.0f), from);
    // Four triangles: two for the side, 0 4 1 and 1 4 5, and one for each cap, 2 6 2 and 3 3 7. In
    // the first segment both cap triangles have a repeated corner.
    const std::size_t indices =
        Find(cylinder, Pack(0u, 4u, 1u, 1u, 4u, 5u, 2u, 6u, 2u, 3u, 3u, 7u), from); // the first segment's
    const std::size_t normals = Find(cylinder, Pack(0.0f, 0.0f, -1.0f), from);
    // Find gives the largest possible offset when a pattern is missing, so the chain up to `to`
    // also fails if one of the three was not found.
    EXPECT_LT(points, indices);
    EXPECT_LT(indices, normals);
    EXPECT_LT(normals, to);
    // The segment count is the last field, so it fills the final four bytes.
    EXPECT_EQ(U32(cylinder, to - 4), 3u);
}

// Runs the same scene under a plain and a spatial node and expects each pick to report exactly the
// solid under the point, or nothing in a gap.
TEST_F(SolidsTest, NodesOfBothKindsPickTheSolidUnderTheRay) {
    std::set<const TNxDisplayListItem*> hits;
    QGxWorldCamera* camera = graphics.GetCamera();
    // With a parallel camera looking straight down z, a selection point's x and y alone decide
    // which solid the ray meets.
    camera->SetPerspective(false);
    camera->SetView({10, 0, 30}, {10, 0, 0}, {0, 1, 0});
    for (TNxDisplayListNode* node :
         std::vector<TNxDisplayListNode*>{Make<TNxDisplayListNode>(), Make<TNxSpatialDLNode>()}) {
        TNxDisplayList* list = node->GetDisplayList().GetTarget();
        // Moves the solids to x = 10, 13 and 7 in the world, so the node has to take the list's
        // transform into account to find them.
        list->SetTransform(BqGeMatrix3d::translation({10, 0, 0}));
        auto* sphere = Make<TNxDisplayListSphere>(BqGePoint3d(0, 0, 0), 1.0f, 2);
        auto* cylinder = Make<TNxDisplayListCylinder>(BqGePoint3d(3, 0, 0), BqGeVector3d::kZAxis, 0.0f, 1.0f, 0.5f, 8);
        auto* cone = Make<TNxDisplayListCone>(BqGePoint3d(-3, 0, 0), BqGeVector3d::kZAxis, 1.0f, 0.0f, 1.0f);
        for (TNxDisplayListItem* item : std::vector<TNxDisplayListItem*>{sphere, cylinder, cone})
            list->Add(PKeRef<TNxDisplayListItem>(item));
        node->SetSelector(new RecordingSelector(&hits));
        // The cone covers x from 6 to 8, so 7.2 hits it. The sphere ends at 11 and the cylinder
        // starts at 12.5, so 11.6 falls in the gap.
        for (const auto& [x, expected] : std::vector<std::pair<double, const TNxDisplayListItem*>>{
                 {10, sphere}, {13, cylinder}, {7.2, cone}, {11.6, nullptr}}) {
            TestSelectionContext sc(&graphics);
            // The small offset in y keeps the ray off the solids' axes, where several triangles
            // meet.
            sc.point = {x, 0.05, 5};
            sc.tolerance = 0.01;
            // Both nodes' selectors record into this one set, so it has to be emptied before each
            // pick.
            hits.clear();
            node->Select(&sc);
            EXPECT_EQ(hits.size(), expected ? 1u : 0u) << x;
            if (expected) {
                EXPECT_EQ(hits.count(expected), 1u) << x;
            }
        }
    }
}
