/*
 * Checks the point set item: what it draws, how it is boxed and picked, how it is cloned, stored
 * and exported to XML, and what happens when one of its data sets goes away. The fixture pins the
 * screen space scale for each test and draws items straight into a recording target, so tests
 * compare lists of markers rather than pixels. Expected results come from plain lists or a
 * brute-force search over the same points. The clone and reload test records its pictures first,
 * then destroys the source and compares the copies with them. Stored records are built by hand to
 * check the field order and the refusal of wrongly typed pointers.
 */
#include "displaylist/items/PointSet.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/items/Point.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "pke/Clone.h"
#include "pke/Persist.h"
#include "support/pke/RawStream.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "xmlexport/XMLContext.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <typeinfo>

namespace {

// Projects the point on the ray and clamps the parameter at zero, so a point behind the start is
// measured to the start itself. With start (0,0,6) and dir (0,0,-6), the point (1,0,0) gives t =
// 36/36 = 1 and distance 1, while (0,0,8) gives t below zero, clamped to 0, and distance 2. `dir`
// need not be a unit vector but must not be zero.
double HalfLineDistance(const BqGePoint3d& p, const BqGePoint3d& start, const BqGeVector3d& dir) {
    const BqGeVector3d v = p - start;
    const double t = std::max(0.0, v.dotProduct(dir) / dir.dotProduct(dir));
    return (v - dir * t).length();
}

/// A marker as drawn: where, which symbol, how big.
struct Marker {
    BqGePoint3d at;
    std::int32_t symbol;
    float scale;
    // Positions compare through isEqualTo, but symbol and scale must match exactly, so an expected
    // scale has to be computed in double and narrowed to float just once.
    bool operator==(const Marker& o) const { return at.isEqualTo(o.at) && symbol == o.symbol && scale == o.scale; }
};

// Fixture that fixes the screen space scale, makes data sets in the test's segment and turns one
// draw into a list of markers.
class PointSetTest : public DisplayListTest {
protected:
    // The base sets up first. The effective scale is read back after the option is set, so the
    // expected sizes use what the preferences really report and not the raw 1.5.
    void SetUp() override {
        DisplayListTest::SetUp();
        prefs = TNxDisplayPreferences::GetDisplayPreferences();
        savedScale = prefs->GetAppOptionScreenSpaceScale();
        prefs->SetAppOptionScreenSpaceScale(1.5);
        screenScale = prefs->GetScreenSpaceScale();
    }
    // The preferences object is not owned by the fixture, so the old option has to go back or the
    // 1.5 would leak into later tests.
    void TearDown() override { prefs->SetAppOptionScreenSpaceScale(savedScale); }

    // Builds the set in `in`, or in the test's own segment when none is given.
    TNxCoordinateSet* Coords(const std::vector<BqGePoint3d>& points, PKeSegment* in = nullptr) {
        auto* set = TNxNewIn<TNxCoordinateSet>(in ? in : seg());
        set->Set(points);
        return set;
    }
    // Adds the indices one by one and in order, without checking them against any coordinates;
    // tests use this to pass indices that are out of range.
    TNxIndexSet* Indices(const std::vector<std::uint32_t>& indices, PKeSegment* in = nullptr) {
        auto* set = TNxNewIn<TNxIndexSet>(in ? in : seg());
        for (std::uint32_t i : indices)
            set->Add(i);
        return set;
    }
    // Clears the target first, since it would otherwise still hold the markers of the draw before.
    // OnDraw is called on the item itself and not through its list, so no list transform is
    // applied to the recorded positions.
    std::vector<Marker> Draw(TNxDisplayListItem* item) {
        target->Forget();
        item->OnDraw(&graphics, nullptr);
        std::vector<Marker> out;
        for (const RecordedPrimitive& p : target->m_primitives) {
            EXPECT_EQ(p.m_kind, RecordedPrimitive::eMarker2D);
            out.push_back({p.m_world.at(0), p.m_symbol, p.m_scale});
        }
        return out;
    }

    TNxDisplayPreferences* prefs = nullptr;
    // The option's value before the test, put back by TearDown.
    double savedScale = 1.0;
    // The effective scale while the test runs; a marker's size is the item's scale factor times
    // this.
    double screenScale = 1.0;
};

} // namespace

// What is drawn, boxed and picked is the same set of points: the indexed ones inside the coordinates, or
// all of them when there is no index set or an empty one.
TEST_F(PointSetTest, DrawsBoxesAndPicksTheIndexedPointsInsideTheCoordinates) {
    auto* list = Make<TNxDisplayList>();
    // The shift of 10 in x tells model space from world space: the markers and the plain box must
    // not show it, the world box must.
    list->SetTransform(BqGeMatrix3d::translation({10, 0, 0}));
    auto* set = Make<TNxDisplayListPointSet>(4);
    list->Add(set);
    set->SetScaleFactor(2);
    // Both ways of having no points are tried, first no coordinate set at all and then an empty
    // one. Each must give an empty box and no markers.
    EXPECT_TRUE(set->BoundingBox(nullptr).IsEmpty());
    EXPECT_TRUE(Draw(set).empty());
    set->SetCoordinateSet(Coords({}));
    EXPECT_TRUE(set->BoundingBox(nullptr).IsEmpty());
    EXPECT_TRUE(Draw(set).empty());

    set->SetCoordinateSet(Coords({{1, 0, 0}, {5, 5, 5}, {-1, 2, 3}}));
    const float size = static_cast<float>(2 * screenScale);
    // With three coordinates, the indices 2, 7, 0xFFFFFFFF and 0 leave only 2 and 0, drawn in
    // index order: (-1,2,3), then (1,0,0). The second case has an empty index set and draws all
    // three in coordinate order.
    const struct {
        std::vector<std::uint32_t> indices;
        std::vector<BqGePoint3d> drawn;
    } cases[] = {
        {{2, 7, 0xFFFFFFFFu, 0}, {{-1, 2, 3}, {1, 0, 0}}},
        {{}, {{1, 0, 0}, {5, 5, 5}, {-1, 2, 3}}},
    };
    for (const auto& c : cases) {
        // The same item takes a new index set in each round, so a box or drawing kept from the
        // earlier set would show up here.
        set->SetCoordinateIndexSet(Indices(c.indices));
        std::vector<Marker> expected;
        BBox box, world;
        for (const BqGePoint3d& p : c.drawn) {
            expected.push_back({p, 4, size}); // drawn in model space: the list's transform is not in force
            box.Extend(p);
            world.Extend(p + BqGeVector3d(10, 0, 0));
        }
        EXPECT_EQ(Draw(set), expected);
        // In the first case the box runs from (-1,0,0) to (1,2,3); a box over all the coordinates
        // would reach (5,5,5). In the world its maximum becomes (11,2,3).
        EXPECT_TRUE(set->BoundingBox(nullptr).Min().isEqualTo(box.Min()));
        EXPECT_TRUE(set->BoundingBox(nullptr).Max().isEqualTo(box.Max()));
        EXPECT_TRUE(set->BoundingBoxInWorld(nullptr).Max().isEqualTo(world.Max()));

        // A ray through a point that is not drawn picks nothing.
        TestSelectionContext selection(&graphics);
        // The segment ends at z = 8, short of the point (5,5,5), so a hit also shows that the pick
        // goes on past the segment's end.
        const BqGeLineSeg3d down({5, 5, 9}, {5, 5, 8});
        TNxDLSelectionContext context(&selection, nullptr, down, down.startPoint(), 0.1);
        BqGePoint3d hit = down.startPoint();
        EXPECT_EQ(set->OnQualify(&context, hit), c.indices.empty());
    }
    set->SetCoordinateIndexSet(nullptr);
    EXPECT_EQ(Draw(set).size(), 3u);
}

// Random point sets against random rays: the pick is the point nearest the half-line, when it is within
// the tolerance; the context names it and its coordinate index, and the parent flag follows the result.
TEST_F(PointSetTest, RayPicksTakeTheNearestPointWithinTheTolerance) {
    // The fixed seed repeats the same rounds on each run, so a failing round number can be found
    // again.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-2, 2);
    // The points number 8, so values 8 to 14 name no coordinate and must be passed over.
    std::uniform_int_distribution<std::uint32_t> index(0, 14);
    auto* list = Make<TNxDisplayList>();
    TestSelectionContext selection(&graphics);
    int hits = 0, misses = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<BqGePoint3d> points(8);
        for (BqGePoint3d& p : points)
            p = BqGePoint3d(u(rng), u(rng), u(rng));
        std::vector<std::uint32_t> indices;
        if (round % 2)
            for (int i = 0; i < 5; ++i)
                indices.push_back(index(rng)); // some beyond the coordinates
        auto* set = Make<TNxDisplayListPointSet>();
        set->SetCoordinateSet(Coords(points));
        if (!indices.empty())
            set->SetCoordinateIndexSet(Indices(indices));
        list->Add(set);

        // Rays start at z = 6, above all the points, which lie within 2 of the origin on each
        // axis. They aim at the plane z = 0, so the direction's z is -6 and its length is never
        // zero.
        const BqGePoint3d start(u(rng), u(rng), 6);
        const BqGeVector3d dir = BqGePoint3d(u(rng) * 0.5, u(rng) * 0.5, 0) - start;
        const double tolerance = 0.4;
        // The segment ends at z = 0 while points go down to z = -2, so some candidates lie beyond
        // its end.
        TNxDLSelectionContext context(&selection, nullptr, BqGeLineSeg3d(start, start + dir), start, tolerance);

        // Brute force over the candidates, in order; the first of equals stays.
        std::vector<std::uint32_t> candidates = indices;
        if (candidates.empty())
            for (std::uint32_t i = 0; i < points.size(); ++i)
                candidates.push_back(i);
        // If no index is in range, both distances stay at 1e300, their difference is 0 and the
        // closeness check below skips the round.
        int best = -1;
        double bestDistance = 1e300, second = 1e300;
        for (std::uint32_t i : candidates) {
            if (i >= points.size())
                continue;
            // Goes through the single precision point type, as the expected hit position does, so
            // both sides round the same way.
            const double d = HalfLineDistance(QGxPoint3f(points[i]).ToPoint3d(), start, dir);
            // An index that repeats the current best is not counted as a runner-up. Otherwise the
            // list 3, 3 would look like a tie and the round would be dropped.
            if (d < bestDistance) {
                second = bestDistance;
                bestDistance = d;
                best = static_cast<int>(i);
            } else if (static_cast<int>(i) != best) {
                second = std::min(second, d);
            }
        }
        // Near ties, and distances almost at the tolerance, could go either way through rounding,
        // so they are not judged.
        if (std::abs(bestDistance - tolerance) < 1e-6 || second - bestDistance < 1e-6)
            continue;
        BqGePoint3d hit = start;
        const bool picked = set->OnQualify(&context, hit);
        EXPECT_EQ(picked, bestDistance <= tolerance) << round;
        // All rounds share one list, so this also shows that a miss clears the flag a former hit
        // had set.
        EXPECT_EQ(list->IsFlag(TNxDisplayListItem::eNeedHighlightPoint), picked);
        if (picked) {
            EXPECT_EQ(context.GetHitPointIndex(), best);
            EXPECT_TRUE(hit.isEqualTo(QGxPoint3f(points[static_cast<std::size_t>(best)]).ToPoint3d()));
            ++hits;
        } else {
            ++misses;
        }
    }
    // Keeps the test from passing on hits alone or misses alone.
    EXPECT_GT(hits, 20);
    EXPECT_GT(misses, 20);
}

// Only coordinate 1 can be picked, because index 5 names nothing and coordinates 0 and 2 are not
// indexed. Point selection and area selection are both tried against that one point.
TEST_F(PointSetTest, PointAndAreaPicksTestOnlyTheIndexedPoints) {
    auto* list = Make<TNxDisplayList>();
    // Lifts the points to z = 4 in the world, so the test points below are given in world space
    // while the reported hit is in model space.
    list->SetTransform(BqGeMatrix3d::translation({0, 0, 4}));
    auto* set = Make<TNxDisplayListPointSet>();
    set->SetCoordinateSet(Coords({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
    set->SetCoordinateIndexSet(Indices({5, 1}));
    list->Add(set);

    TestSelectionContext selection(&graphics);
    selection.tolerance = 0.2;
    // The segment runs through coordinate 0, but with point selection on it is the selection's
    // point that counts.
    TNxDLSelectionContext byPoint(&selection, nullptr, BqGeLineSeg3d({0, 0, 1}, {0, 0, 0}), {0, 0, 1}, 0.2);
    byPoint.SetPointSelect(true);
    // The only candidate lies at (1,0,4) in the world. The first point is 0.1 away and hits; the
    // third is 0.3 away, beyond the 0.2 tolerance. The second and fourth are close to coordinates
    // 0 and 2, which are not indexed.
    const struct {
        BqGePoint3d world;
        bool hit;
    } cases[] = {{{1.1, 0, 4}, true}, {{0.05, 0, 4}, false}, {{1, 0, 4.3}, false}, {{2, 0, 4}, false}};
    for (const auto& c : cases) {
        selection.point = c.world;
        BqGePoint3d hit;
        EXPECT_EQ(set->OnQualify(&byPoint, hit), c.hit);
        EXPECT_EQ(list->IsFlag(TNxDisplayListItem::eNeedHighlightPoint), c.hit);
        if (c.hit) {
            EXPECT_TRUE(hit.isEqualTo({1, 0, 0}));
            EXPECT_EQ(byPoint.GetHitPointIndex(), 1);
        }
    }

    // Two half-spaces facing each other keep what lies between x0 and x1; y and z stay unbounded,
    // so the list's shift in z plays no part.
    const auto slab = [](double x0, double x1) {
        FrustumTraverserContext f;
        f.AddHalfspace({x0, 0, 0}, {1, 0, 0});
        f.AddHalfspace({x1, 0, 0}, {-1, 0, 0});
        return f;
    };
    // Each slab holds just one coordinate: x = 0, then 1, then 2. Only the middle one is indexed.
    for (const auto& [frustum, hit] :
         {std::pair{slab(-0.5, 0.5), false}, std::pair{slab(0.5, 1.5), true}, std::pair{slab(1.5, 2.5), false}}) {
        TNxDLSelectionContext area(&selection, nullptr, frustum);
        BqGePoint3d at;
        EXPECT_EQ(set->OnQualify(&area, at), hit);
        EXPECT_EQ(list->IsFlag(TNxDisplayListItem::eNeedHighlightPoint), hit);
    }
}

// A point set's own copy has sets of its own in the target segment; the clone commander maps the sets
// (one clone for a set two items share); a reload draws the same. All of them after the source is gone.
TEST_F(PointSetTest, ClonesAndReloadsDrawTheSameWithTheSourceGone) {
    auto* list = Make<TNxDisplayList>();
    TNxCoordinateSet* coords = Coords({{0, 0, 0}, {1, 2, 3}, {4, 5, 6}});
    TNxIndexSet* indices = Indices({2, 0});
    // An id to recognise the index set by after cloning and loading.
    indices->SetId(17);
    auto* a = Make<TNxDisplayListPointSet>(6);
    a->SetScaleFactor(3);
    a->SetCoordinateSet(coords);
    a->SetCoordinateIndexSet(indices);
    auto* b = Make<TNxDisplayListPointSet>(1);
    b->SetCoordinateSet(coords);
    list->Add(a, 1);
    list->Add(b, 2);
    // Recorded while the source still exists; the copies are compared with these after it has been
    // destroyed.
    const std::vector<Marker> drawnA = Draw(a), drawnB = Draw(b);
    ASSERT_EQ(drawnA.size(), 2u);

    std::vector<std::uint8_t> bytes;
    // Saved before the source list is destroyed, so the reload has the complete data.
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase other(L"point-sets-other");
    PKeCloneCommander commander(other.GetSegment());
    const PKeRef<TNxDisplayList> copied = commander.Run(PKeRef<TNxDisplayList>(list));
    ASSERT_NE(copied.GetTarget(), nullptr);
    const PKeRef<TNxDisplayListItem> own = a->Clone(other.GetSegment());
    auto* ownSet = static_cast<TNxDisplayListPointSet*>(own.GetTarget());
    ASSERT_NE(ownSet->GetCoordinateSet(), coords);
    ASSERT_NE(ownSet->GetCoordinateIndexSet(), indices);
    EXPECT_EQ(PKe::SegmentOf(ownSet->GetCoordinateSet()), other.GetSegment());
    EXPECT_EQ(ownSet->GetCoordinateIndexSet()->GetId(), 17);
    // Index set {2, 0} draws coordinate 0, so if the copy still shared the source's points, this
    // change would show in the drawing of `a`.
    ownSet->GetCoordinateSet()->Set(0, QGxPoint3f(9, 9, 9));
    EXPECT_EQ(Draw(a), drawnA); // the source's points are its own
    // Puts the copy's point back, because the copy is compared with the source's picture at the
    // end.
    ownSet->GetCoordinateSet()->Set(0, QGxPoint3f(0, 0, 0));
    TNxDestroyItem(list);

    PKeDatabase loaded(L"point-sets-loaded");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *loaded.GetSegment()).IsOk());
    TNxDisplayList* reloaded = nullptr;
    // Looks for the exact class, since the loaded segment also holds the items and their data
    // sets.
    for (PKeVMeta* object : loaded.GetSegment()->Objects())
        if (typeid(*object) == typeid(TNxDisplayList))
            reloaded = static_cast<TNxDisplayList*>(object);
    ASSERT_NE(reloaded, nullptr);
    for (TNxDisplayList* copy : {copied.GetTarget(), reloaded}) {
        auto* ca = dynamic_cast<TNxDisplayListPointSet*>(copy->ItemAt(0));
        auto* cb = dynamic_cast<TNxDisplayListPointSet*>(copy->ItemAt(1));
        ASSERT_TRUE(ca && cb);
        EXPECT_EQ(Draw(ca), drawnA);
        EXPECT_EQ(Draw(cb), drawnB);
        EXPECT_EQ(ca->GetCoordinateSet(), cb->GetCoordinateSet()); // still shared
        EXPECT_EQ(ca->GetCoordinateIndexSet()->GetId(), 17);
    }
    EXPECT_EQ(Draw(ownSet), drawnA);
}

// A single item is exported twice, first without coordinates and then with one. The coordinate
// member must be missing the first time and come first the second time, ahead of the scale factor
// and the symbol.
TEST_F(PointSetTest, XmlWritesTheCoordinatesOnlyWhenThereAreSome) {
    auto* set = Make<TNxDisplayListPointSet>(12);
    for (const bool withCoords : {false, true}) {
        if (withCoords)
            set->SetCoordinateSet(Coords({{1, 2, 3}}));
        TNxXMLContext context(nullptr);
        set->AddToXML(&context);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(context.RootXmlElement().ToXml(false).c_str()));
        const pugi::xml_node dl = doc.child("root").child("dlitem");
        EXPECT_STREQ(dl.attribute("type").value(), "TNxDisplayListPointSet");
        EXPECT_TRUE(dl.child("base"));
        std::vector<std::string> names;
        for (pugi::xml_node m : dl.children("member"))
            names.emplace_back(m.attribute("name").value());
        std::vector<std::string> expected = {"m_scaleFactor", "m_markerSymbol"};
        if (withCoords)
            expected.insert(expected.begin(), "m_pCoordSet");
        EXPECT_EQ(names, expected);
        EXPECT_STREQ(dl.find_child_by_attribute("member", "name", "m_markerSymbol").text().get(), "12");
    }
}

namespace {

// The null pointer carries only the type, which selects the matching _InitMeta overload; nothing
// is read through it.
template <class T> PKeMetaType* MetaOf() { return _InitMeta(static_cast<const T*>(nullptr)); }

/// A stored point set (object 1) whose set pointers name `coords` and `indices`, and a point (object 2).
std::vector<std::uint8_t> PointSetRecord(std::uint32_t coords, std::uint32_t indices) {
    RawStream raw;
    // Base classes are entered before the classes derived from them, because each entry names its
    // parent by the number the earlier call returned.
    const std::uint32_t vmeta = raw.Class(MetaOf<PKeVMeta>(), 0, RawStream::kNone);
    const std::uint32_t ided = raw.Class(MetaOf<PKeIDed>(), 0, vmeta);
    const std::uint32_t item = raw.Class(MetaOf<TNxDisplayListItem>(), 0, ided);
    const std::uint32_t setClass = raw.Class(MetaOf<TNxDisplayListPointSet>(), 0, item);
    const std::uint32_t pointClass = raw.Class(MetaOf<TNxDisplayListPoint>(), 2, item);
    // Each class level is a nested record with its base level first, so the innermost and first
    // complete level is PKeVMeta.
    const auto itemPart = [&] {
        raw.Begin(); // TNxDisplayListItem
        raw.Begin(); // PKeIDed
        raw.Begin(); // PKeVMeta
        raw.End();
        raw.End();
        for (std::uint32_t field : {0u, 0u, 0u, 0u, 0u}) // id, attributes, model proxy, parent, flags
            raw.U32(field);
        raw.End();
    };
    // The order of the Object calls sets the numbers a pointer field uses: the point set is 1, the
    // point is 2, and 0 reads back as null.
    raw.Object(setClass);
    raw.Begin();
    itemPart();
    raw.U32(coords);
    raw.U32(indices);
    raw.F32(2.5f);
    raw.I32(9);
    raw.End();
    raw.Object(pointClass);
    raw.Begin();
    itemPart();
    for (double v : {1.0, 2.0, 3.0})
        raw.F64(v);
    raw.F32(1.0f);
    raw.I32(0);
    raw.U8(0);
    raw.U8(0);
    raw.End();
    return raw.Finish();
}

} // namespace

// The stored form in its field order; a set pointer that names an object of another class fails the load.
TEST_F(PointSetTest, HandWrittenRecordsLoad) {
    {
        PKeDatabase into(L"stored-point-sets");
        const WBxResult r = PKe::LoadSegment(PointSetRecord(0, 0), *into.GetSegment());
        ASSERT_TRUE(r.IsOk()) << r.Describe().ToUtf8();
        TNxDisplayListPointSet* set = nullptr;
        // Searches by type, because the segment also holds the point that PointSetRecord writes as
        // its second object.
        for (PKeVMeta* object : into.GetSegment()->Objects())
            if (auto* s = dynamic_cast<TNxDisplayListPointSet*>(object))
                set = s;
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->GetScaleFactor(), 2.5f);
        EXPECT_EQ(set->GetMarkerSymbol(), 9);
        EXPECT_EQ(set->GetCoordinateSet(), nullptr);
        EXPECT_EQ(set->GetCoordinateIndexSet(), nullptr);
        EXPECT_TRUE(Draw(set).empty());
        EXPECT_TRUE(set->BoundingBox(nullptr).IsEmpty());
    }
    // Object 2 is a point and not a data set. It is put in the coordinate slot first and then in
    // the index slot; either way the load must fail and leave no objects behind.
    for (const auto& [coords, indices] : {std::pair{2u, 0u}, std::pair{0u, 2u}}) {
        PKeDatabase into(L"mistyped-point-sets");
        EXPECT_FALSE(PKe::LoadSegment(PointSetRecord(coords, indices), *into.GetSegment()).IsOk());
        EXPECT_TRUE(into.GetSegment()->Objects().empty());
    }
}

// A set that goes away leaves exactly the slot that held it.
TEST_F(PointSetTest, ASetThatGoesAwayLeavesItsSlot) {
    auto* list = Make<TNxDisplayList>();
    auto* node = Make<TNxDisplayListNode>();
    node->SetDisplayList(list);
    auto* set = Make<TNxDisplayListPointSet>();
    TNxCoordinateSet* coords = Coords({{0, 0, 0}, {1, 0, 0}});
    TNxIndexSet* indices = Indices({1});
    TNxIndexSet* other = Indices({0});
    set->SetCoordinateSet(coords);
    set->SetCoordinateIndexSet(indices);
    list->Add(set);
    PKeRef<TNxSceneNode> user(node);
    // `other` is given the node as a user as well, although the point set does not hold it.
    for (TNxDataSet* data : std::initializer_list<TNxDataSet*>{coords, indices, other})
        data->AddSceneNode(user);

    // The slot holds `indices`, so the removal of another set of the same kind must leave it
    // alone.
    other->RemoveAllSceneNode(eIndexDataSet, other);
    EXPECT_EQ(set->GetCoordinateIndexSet(), indices);
    indices->RemoveAllSceneNode(eIndexDataSet, indices);
    EXPECT_EQ(set->GetCoordinateIndexSet(), nullptr);
    EXPECT_EQ(set->GetCoordinateSet(), coords);
    // Without an index set the item falls back to all its coordinates, so two markers appear where
    // {1} gave one.
    EXPECT_EQ(Draw(set).size(), 2u);
    // No particular set is named here, and the coordinate slot must still be emptied.
    coords->RemoveAllSceneNode(eCoordinateDataSet, nullptr);
    EXPECT_EQ(set->GetCoordinateSet(), nullptr);
    EXPECT_TRUE(Draw(set).empty());
}
