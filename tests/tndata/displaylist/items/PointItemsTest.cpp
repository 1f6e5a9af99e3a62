/*
 * Tests point markers and hot points through their whole life: bounds, drawing, picking, XML
 * output, cloning, saving and loading of older records. Drawing checks go through the fixture's
 * Draw, which clears the recording target, draws one item and reduces what was recorded to Marker
 * values that can be compared. Picking checks hand an item a ray, point or area context and then
 * read both the result and the highlight flag left on the parent list. Loading checks build raw
 * byte streams with OldPointDocument, load them into a fresh database and inspect the list that
 * comes out. Display preferences and the edition are shared state, so the fixture saves them and
 * puts them back around each test.
 */
#include "appearance/preferences/DisplayPreferences.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/HilitedDraw.h"
#include "displaylist/items/HotPoint.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/Point.h"
#include "displaylist/picking/RTree.h"
#include "pke/Clone.h"
#include "pke/Dump.h"
#include "pke/Persist.h"
#include "support/pke/RawStream.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "wbx/Host.h"
#include "xmlexport/XMLContext.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <random>
#include <typeinfo>

namespace {

/// The element marker of a stored vector of references.
constexpr std::uint32_t kUntypedElements = 0x4FFFFFFFu;

// The typed null pointer is there just to select the overload for T, so no object has to exist to
// get its class description.
template <class T> PKeMetaType* MetaOf() { return _InitMeta(static_cast<const T*>(nullptr)); }

/// The distance from `p` to the half-line from `start` along `dir`, by projection.
double HalfLineDistance(const BqGePoint3d& p, const BqGePoint3d& start, const BqGeVector3d& dir) {
    // The division by dir·dir makes the length of `dir` irrelevant, but it must not be zero. With
    // start (0, 0, 10), dir (0, 0, -2) and p (0, 3, 0), t is 20 / 4 = 5 and the remainder (0, 3,
    // 0) gives distance 3. Clamping t at 0 measures a point behind the start to the start itself.
    const BqGeVector3d v = p - start;
    const double t = std::max(0.0, v.dotProduct(dir) / dir.dotProduct(dir));
    return (v - dir * t).length();
}

/// A marker as drawn: kind, position, symbol and size.
struct Marker {
    RecordedPrimitive::EKind kind;
    BqGePoint3d at;
    std::int32_t symbol;
    float scale;
    // Positions go through isEqualTo, but the scale must match exactly, so an expected scale has
    // to be computed in double and cast to float as the tests do.
    bool operator==(const Marker& o) const {
        return kind == o.kind && at.isEqualTo(o.at) && symbol == o.symbol && scale == o.scale;
    }
};

// Fixture that fixes the screen-space scale to a known option value and offers Draw for comparing
// what items put on the recording target.
class PointItemsTest : public DisplayListTest {
protected:
    // The option is set to 1.5 before screenScale is read, so the expected marker sizes follow
    // whatever the preferences derive from it. A scale other than 1 also makes a marker that
    // ignores the factor show up.
    void SetUp() override {
        DisplayListTest::SetUp();
        prefs = TNxDisplayPreferences::GetDisplayPreferences();
        savedScale = prefs->GetAppOptionScreenSpaceScale();
        prefs->SetAppOptionScreenSpaceScale(1.5);
        screenScale = prefs->GetScreenSpaceScale();
    }
    // The preferences and the edition outlive the fixture, so leaving them changed would leak into
    // later tests.
    void TearDown() override {
        prefs->SetAppOptionScreenSpaceScale(savedScale);
        WBxUtil::SetEdition(savedEdition);
    }

    /// What `item` draws, through the highlight surrogate when `hilited`.
    std::vector<Marker> Draw(TNxDisplayListItem* item, bool hilited = false) {
        // Forgetting first limits the result to this one item. The recording stays on the target
        // afterwards, so a test can still look at the state of the last primitive.
        target->Forget();
        // The surrogate is pushed before the draw and popped and deleted after it, so the stack is
        // back as it was when Draw returns.
        if (hilited)
            graphics.GetDrawTargetStack().Push(new DLxHilitedDraw(true), true);
        item->OnDraw(&graphics, nullptr);
        if (hilited)
            delete graphics.GetDrawTargetStack().Pop();
        std::vector<Marker> out;
        // A primitive without world points is reported at the origin instead of indexing an empty
        // vector.
        for (const RecordedPrimitive& p : target->m_primitives)
            out.push_back({p.m_kind, p.m_world.empty() ? BqGePoint3d() : p.m_world[0], p.m_symbol, p.m_scale});
        return out;
    }

    TNxDisplayPreferences* prefs = nullptr;
    double savedScale = 1.0;
    double screenScale = 1.0;
    // Initialized when the fixture is constructed, before a test body can switch the edition.
    WBxUtil::EEdition savedEdition = WBxUtil::GetEdition();
};

} // namespace

// A point's box has no extent: min and max are both the point. The world box adds the list's
// transform, so x = 1 becomes 11.
TEST_F(PointItemsTest, PointsBoxDumpAndKeepAPositiveScale) {
    auto* list = Make<TNxDisplayList>();
    list->SetTransform(BqGeMatrix3d::translation({10, 0, 0}));
    auto* point = Make<TNxDisplayListPoint>(BqGePoint3d(1, 2, 3), 14);
    list->Add(point);
    const BBox box = point->BoundingBox(nullptr);
    EXPECT_TRUE(box.Min().isEqualTo({1, 2, 3}));
    EXPECT_TRUE(box.Max().isEqualTo({1, 2, 3}));
    EXPECT_TRUE(point->BoundingBoxInWorld(nullptr).Min().isEqualTo({11, 2, 3}));

    // Zero and negative factors must read back as 1, so a marker cannot vanish or be mirrored by
    // its scale.
    for (float bad : {0.0f, -2.0f}) {
        point->SetScaleFactor(bad);
        EXPECT_EQ(point->GetScaleFactor(), 1.0f);
    }
    point->SetScaleFactor(2.5f);
    EXPECT_EQ(point->GetScaleFactor(), 2.5f);

    PKeDumpAttrs attrs;
    point->Dump_Attributes(attrs);
    ASSERT_NE(attrs.Find(L"MarkerSymbol"), nullptr);
    // Symbol 14 lies just past the named range: 13 still has a name, while 14 and -1 give
    // "unknown".
    EXPECT_EQ(attrs.Find(L"MarkerSymbol")->value, L"unknown");
    EXPECT_EQ(attrs.Find(L"ScaleFactor")->value, L"2.500");
    EXPECT_EQ(attrs.Find(L"3DMarker")->value, L"false");
    point->SetMarkerSymbol(4);
    // A fresh attribute set is used so that Find cannot return the entry of the first dump.
    PKeDumpAttrs again;
    point->Dump_Attributes(again);
    EXPECT_EQ(again.Find(L"MarkerSymbol")->value, L"eFilledCircleSel(Cyan)");
    EXPECT_STREQ(TNxMarkerSymbolName(-1), L"unknown");
    EXPECT_STREQ(TNxMarkerSymbolName(13), L"eSymbolConnection");
}

// The 2D marker's size is the scale factor times the screen-space scale, whereas the 3D marker
// takes the scale factor as it is, here 2.
TEST_F(PointItemsTest, PointsDrawScreenSizedOr3DMarkers) {
    auto* point = Make<TNxDisplayListPoint>(BqGePoint3d(1, 2, 3), 5);
    point->SetScaleFactor(2);
    EXPECT_EQ(Draw(point),
              (std::vector<Marker>{{RecordedPrimitive::eMarker2D, {1, 2, 3}, 5, static_cast<float>(2 * screenScale)}}));
    point->Set3DMarker(true);
    EXPECT_EQ(Draw(point), (std::vector<Marker>{{RecordedPrimitive::eMarker3D, {1, 2, 3}, 5, 2.0f}}));
}

// Random points and perspective rays against the projected distance, with the tolerance widened by the
// distance from the eye; the parent's highlight flag follows every result.
TEST_F(PointItemsTest, RayPicksMatchTheDistanceToTheHalfLine) {
    // The fixed seed gives the same points and rays on each run, so a failing index can be
    // reproduced.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> u(-2, 2);
    auto* list = Make<TNxDisplayList>();
    TestSelectionContext selection(&graphics);
    int hits = 0, misses = 0;
    for (int i = 0; i < 400; ++i) {
        auto* point = Make<TNxDisplayListPoint>(BqGePoint3d(u(rng), u(rng), u(rng)));
        list->Add(point);
        const BqGePoint3d eye(u(rng), u(rng), 10);
        // The ray starts at z = 9, about one unit from the eye at z = 10, which gives the
        // perspective widening its reference distance.
        const BqGePoint3d start = eye + BqGeVector3d(u(rng) * 0.1, u(rng) * 0.1, -1);
        // The vector towards a spot near the origin is doubled, so the segment runs from z = 9 to
        // z = -9 and passes the depth of all the points, which lie between -2 and 2. It is
        // deliberately not a unit vector in the context or in the reference distance.
        const BqGeVector3d dir = (BqGePoint3d(u(rng) * 0.3, u(rng) * 0.3, 0) - start) * 2;
        const double tolerance = 0.05;
        TNxDLSelectionContext context(&selection, nullptr, BqGeLineSeg3d(start, start + dir), eye, tolerance);
        BqGePoint3d hit;
        const bool picked = point->OnQualify(&context, hit);
        // The tolerance holds at the ray's start and grows in proportion to the distance from the
        // eye. A point 10 units away with the start 1 unit away is allowed 0.05 * 10 / 1 = 0.5.
        const double allowed = tolerance * point->GetPoint().distanceTo(eye) / start.distanceTo(eye);
        const double d = HalfLineDistance(point->GetPoint(), start, dir);
        // Rounding may decide a point this close to the limit either way, so it is not judged.
        if (std::abs(d - allowed) < 1e-9)
            continue;
        EXPECT_EQ(picked, d < allowed) << i;
        // All points share one list, so the flag still holds the previous result when a pick
        // begins. A miss therefore has to clear it, not merely leave it alone.
        EXPECT_EQ(list->IsFlag(TNxDisplayListItem::eNeedHighlightPoint), picked);
        if (picked) {
            EXPECT_TRUE(hit.isEqualTo(point->GetPoint()));
        }
        (picked ? hits : misses)++;
    }
    // Both outcomes must occur often enough, or the comparison above would prove little.
    EXPECT_GT(hits, 10);
    EXPECT_GT(misses, 10);
}

TEST_F(PointItemsTest, PointAndAreaPicksSetAndClearTheParentFlag) {
    auto* list = Make<TNxDisplayList>();
    list->SetTransform(BqGeMatrix3d::translation({5, 0, 0}));
    auto* point = Make<TNxDisplayListPoint>(BqGePoint3d(0.5, 0.5, 0.5));
    list->Add(point);
    TestSelectionContext selection(&graphics);
    selection.tolerance = 0.1;
    TNxDLSelectionContext byPoint(&selection, nullptr, BqGeLineSeg3d({0, 0, 1}, {0, 0, 0}), {0, 0, 1}, 0.1);
    byPoint.SetPointSelect(true);
    BqGePoint3d hit;
    // In list coordinates this is x = 0.55, which is 0.05 from the point and inside the tolerance
    // of 0.1.
    selection.point = {5.55, 0.5, 0.5}; // world space: the list moves the point by 5
    EXPECT_TRUE(point->OnQualify(&byPoint, hit));
    // The hit is the picked position brought into list coordinates, not the position of the point
    // item.
    EXPECT_TRUE(hit.isEqualTo({0.55, 0.5, 0.5}));
    EXPECT_TRUE(list->IsFlag(TNxDisplayListItem::eNeedHighlightPoint));
    // Now x = 0.65 in the list, 0.15 away and outside the tolerance. The flag set by the previous
    // pick must go.
    selection.point = {5.65, 0.5, 0.5};
    EXPECT_FALSE(point->OnQualify(&byPoint, hit));
    EXPECT_FALSE(list->IsFlag(TNxDisplayListItem::eNeedHighlightPoint));

    // Each half-space is a point on its plane and a normal pointing inwards. The four together
    // keep x and y between 0 and 1 and leave z open.
    FrustumTraverserContext cube;
    cube.AddHalfspace({0, 0, 0}, {1, 0, 0});
    cube.AddHalfspace({1, 0, 0}, {-1, 0, 0});
    cube.AddHalfspace({0, 0, 0}, {0, 1, 0});
    cube.AddHalfspace({0, 1, 0}, {0, -1, 0});
    TNxDLSelectionContext area(&selection, nullptr, cube);
    // The area is tested in the list's coordinates: the point's x of 0.5 is inside, while its
    // world x of 5.5 would not be.
    EXPECT_TRUE(point->OnQualify(&area, hit));
    EXPECT_TRUE(list->IsFlag(TNxDisplayListItem::eNeedHighlightPoint));
    // Moving x to 1.5 puts the point outside the area, and the direct frustum call must clear the
    // flag just as OnQualify does.
    point->SetPoint({1.5, 0.5, 0});
    EXPECT_FALSE(point->OnFrustumQualify(&area, nullptr));
    EXPECT_FALSE(list->IsFlag(TNxDisplayListItem::eNeedHighlightPoint));

    // A point outside any list is picked all the same.
    auto* loose = Make<TNxDisplayListPoint>(BqGePoint3d(0.5, 0.5, 0));
    // There is no parent to carry the highlight flag here, and the pick must succeed without one.
    EXPECT_TRUE(loose->OnFrustumQualify(&area, nullptr));
}

namespace {

// Differs from its base just in refusing hidden geometry, so a pair of cases can isolate that one
// setting.
class HiddenExcludingContext : public TestSelectionContext {
public:
    using TestSelectionContext::TestSelectionContext;
    bool IsSelectingHidden() override { return false; }
};

// Lends a spatial index to the selector, which is where the area pick looks for covering geometry.
// The tree is not owned and must outlive the selector.
class TreeSelector : public RecordingSelector {
public:
    TreeSelector(std::set<const TNxDisplayListItem*>* hits, const CRTree* tree)
        : RecordingSelector(hits), m_tree(tree) {}
    const CRTree* GetSpatialDB() const override { return m_tree; }

private:
    const CRTree* m_tree;
};

} // namespace

// An area pick that excludes hidden geometry skips a point behind a mesh of the selector's index.
TEST_F(PointItemsTest, AreaPicksThatExcludeHiddenGeometrySkipPointsBehindMeshes) {
    // Two triangles form a square at z = 1 that spans -2 to 2 in x and y.
    auto* cover = Make<TNxDisplayListMesh>(
        std::vector<BqGePoint3d>{{-2, -2, 1}, {2, -2, 1}, {2, 2, 1}, {-2, -2, 1}, {2, 2, 1}, {-2, 2, 1}}, nullptr,
        nullptr);
    CRTree tree;
    tree.Insert(cover->BoundingBox(nullptr), cover);
    // The camera looks straight down from z = 20, so the square covers what lies below it near the
    // origin.
    graphics.GetCamera()->SetView({0, 0, 20}, {0, 0, 0}, {0, 1, 0});
    std::set<const TNxDisplayListItem*> picked;
    TreeSelector selector(&picked, &tree);
    // The origin is hidden by the square and is hit only while hidden geometry may be selected.
    // The point at z = 2 is in front of the square. The sight line to (3, 3, 0) crosses z = 1 at
    // least 2.85 from the axis in x and y, so it passes outside the square.
    const struct {
        BqGePoint3d point;
        bool selectingHidden, hit;
    } cases[] = {
        {{0, 0, 0}, true, true}, {{0, 0, 0}, false, false}, {{0, 0, 2}, false, true}, {{3, 3, 0}, false, true}};
    for (const auto& c : cases) {
        std::unique_ptr<TestSelectionContext> sc = c.selectingHidden
                                                       ? std::make_unique<TestSelectionContext>(&graphics)
                                                       : std::make_unique<HiddenExcludingContext>(&graphics);
        sc->area = true;
        // The box from -5 to 5 contains all the case points, so hiding alone decides the result.
        TNxDLSelectionContext context(sc.get(), nullptr,
                                      TNxFrustumContext(BqGePoint3d(-5, -5, -5), BqGePoint3d(5, 5, 5)));
        context.SetSelector(&selector);
        auto* point = Make<TNxDisplayListPoint>(c.point);
        BqGePoint3d hit;
        EXPECT_EQ(point->OnQualify(&context, hit), c.hit) << c.point.z << c.selectingHidden;
    }
}

TEST_F(PointItemsTest, HotPointsDrawOnlyThroughAHighlightThatDrawsThem) {
    auto* hot = Make<DUxDisplayListHotPoint>(BqGePoint3d(1, 1, 0), 6);
    hot->SetScaleFactor(4); // the point's own size does not count
    EXPECT_TRUE(Draw(hot).empty());

    // A highlight surrogate alone is not enough: built with false, it must keep hot points from
    // drawing. The target is still empty from the Draw above, so it needs no clearing here.
    graphics.GetDrawTargetStack().Push(new DLxHilitedDraw(false), true);
    hot->OnDraw(&graphics, nullptr);
    delete graphics.GetDrawTargetStack().Pop();
    EXPECT_TRUE(target->m_primitives.empty());

    // Pairs of kind and drawn symbol. Kinds 1, 5 and 7 share symbol 10, kinds 2 and 6 share 11,
    // and kinds without an entry of their own, such as 9 and -1, fall back to 3.
    const std::pair<std::int32_t, std::int32_t> kinds[] = {{0, 3},  {1, 10}, {2, 11}, {3, 12}, {4, 13},
                                                           {5, 10}, {6, 11}, {7, 10}, {9, 3},  {-1, 3}};
    for (auto [kind, symbol] : kinds) {
        hot->SetType(kind);
        EXPECT_EQ(
            Draw(hot, true),
            (std::vector<Marker>{{RecordedPrimitive::eMarker2D, {1, 1, 0}, symbol, static_cast<float>(screenScale)}}))
            << kind;
    }
    // Drawn in front, and the depth range is put back.
    ASSERT_EQ(target->m_primitives.size(), 1u);
    // The far depth recorded with the primitive is 0.1, while the target itself reads 1 again
    // below. Without the restore, whatever is drawn next would be squeezed to the front as well.
    EXPECT_EQ(target->m_primitives[0].m_state.m_depthFar, 0.1f);
    float nearDepth = 0, farDepth = 0;
    target->GetDepthRange(nearDepth, farDepth);
    EXPECT_EQ(farDepth, 1.0f);
}

TEST_F(PointItemsTest, HotPointsAreAppendedOrPrepended) {
    auto* list = Make<TNxDisplayList>();
    for (int i = 0; i < 3; ++i)
        list->Add(Line({0, 0, 0}, {1, 0, 0}), i + 1);
    // The list already holds three lines, so the appended hot point lands at index 3. Prepending
    // another later shifts it to 4.
    const PKeRef<DUxDisplayListHotPoint> last = DUxSceneUtilities::GenItemHotPoint(list, {1, 2, 3}, 4);
    ASSERT_EQ(static_cast<int>(list->Size()), 4);
    EXPECT_EQ(list->ItemAt(3), last.GetTarget());
    EXPECT_EQ(last->GetType(), 4);
    EXPECT_EQ(PKe::SegmentOf(last.GetTarget()), seg());
    const PKeRef<DUxDisplayListHotPoint> first = DUxSceneUtilities::PrependItemHotPoint(list, {0, 0, 0}, 1);
    EXPECT_EQ(list->ItemAt(0), first.GetTarget());
    EXPECT_EQ(list->ItemAt(4), last.GetTarget());
    // Without a list no hot point is made, and the returned reference is null.
    EXPECT_EQ(DUxSceneUtilities::GenItemHotPoint(nullptr, {0, 0, 0}, 0).GetTarget(), nullptr);
}

TEST_F(PointItemsTest, XmlFormsNameTheSymbolOrTheKind) {
    auto* point = Make<TNxDisplayListPoint>(BqGePoint3d(1, 2, 3), 9);
    point->SetMarkerColorable(true);
    auto* hot = Make<DUxDisplayListHotPoint>(BqGePoint3d(1, 2, 3), 1); // kind 1 is not a symbol number
    auto* scaleHandle = Make<DUxDisplayListHotPoint>(BqGePoint3d(1, 2, 3), 11);
    const struct {
        TNxDisplayListItem* item;
        const char* type;
        const char* symbol;
        const char* colorable;
    } cases[] = {{point, "TNxDisplayListPoint", "eEndPoint", "true"},
                 {hot, "DUxDisplayListHotPoint", "eFilledCircle(default)", "false"},
                 {scaleHandle, "DUxDisplayListHotPoint", "eSymbolScale", "false"}};
    for (const auto& c : cases) {
        TNxXMLContext context(nullptr);
        c.item->AddToXML(&context);
        pugi::xml_document doc;
        // The text is parsed again so the checks depend on structure rather than on formatting.
        ASSERT_TRUE(doc.load_string(context.RootXmlElement().ToXml(false).c_str()));
        const pugi::xml_node dl = doc.child("root").child("dlitem");
        EXPECT_STREQ(dl.attribute("type").value(), c.type);
        EXPECT_TRUE(dl.child("base"));
        std::vector<std::string> names;
        for (pugi::xml_node m : dl.children("member"))
            names.emplace_back(m.attribute("name").value());
        // The comparison covers order as well as names, and hot points must write the same four
        // members as plain points.
        EXPECT_EQ(names, (std::vector<std::string>{"m_point", "m_scaleFactor", "m_markerSymbol", "m_bColorable"}));
        const pugi::xml_node symbol = dl.find_child_by_attribute("member", "name", "m_markerSymbol");
        EXPECT_STREQ(symbol.attribute("type").value(), "enum");
        // The enum is written by name. Kind 1 gets the default name here although it is drawn with
        // symbol 10, so the XML name does not follow the drawn symbol.
        EXPECT_STREQ(symbol.text().get(), c.symbol);
        EXPECT_STREQ(dl.find_child_by_attribute("member", "name", "m_bColorable").text().get(), c.colorable);
    }
}

// Copies of every kind, made by the item and by the clone commander, and a saved and reloaded segment,
// draw what the source drew after the source is gone.
TEST_F(PointItemsTest, ClonesAndReloadsKeepClassAndData) {
    auto* list = Make<TNxDisplayList>();
    auto* point = Make<TNxDisplayListPoint>(BqGePoint3d(1, 2, 3), 7, true);
    point->SetMarkerColorable(true);
    point->SetScaleFactor(2);
    auto* flat = Make<TNxDisplayListPoint>(BqGePoint3d(-1, 0, 4), 2);
    flat->SetScaleFactor(3);
    auto* hot = Make<DUxDisplayListHotPoint>(BqGePoint3d(0, 1, 0), 4);
    list->Add(point, 1);
    list->Add(flat, 2);
    list->Add(hot, 3);
    // Drawn while the source still exists. The hot point needs the highlight surrogate.
    const std::vector<std::vector<Marker>> drawn = {Draw(point), Draw(flat), Draw(hot, true)};
    // If the hot point had drawn nothing, comparing its copies would succeed on empty lists and
    // prove nothing.
    ASSERT_FALSE(drawn[2].empty());

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase other(L"points-other");
    PKeCloneCommander commander(other.GetSegment());
    const PKeRef<TNxDisplayList> copiedList = commander.Run(PKeRef<TNxDisplayList>(list));
    ASSERT_NE(copiedList.GetTarget(), nullptr);
    std::vector<PKeRef<TNxDisplayListItem>> byItem = {point->Clone(other.GetSegment()), flat->Clone(other.GetSegment()),
                                                      hot->Clone(other.GetSegment())};
    // The source goes after all the copies and the saved bytes are made, so a copy that still
    // leaned on it would no longer draw the same.
    TNxDestroyItem(list);

    PKeDatabase loaded(L"points-loaded");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *loaded.GetSegment()).IsOk());
    TNxDisplayList* reloaded = nullptr;
    // typeid matches the exact class, so an object of a class derived from the list would not be
    // taken.
    for (PKeVMeta* object : loaded.GetSegment()->Objects())
        if (typeid(*object) == typeid(TNxDisplayList))
            reloaded = static_cast<TNxDisplayList*>(object);
    ASSERT_NE(reloaded, nullptr);

    // Held as pointers because type_info objects cannot be copied. The order matches the items:
    // two plain points, then the hot point.
    const std::vector<const std::type_info*> types = {&typeid(TNxDisplayListPoint), &typeid(TNxDisplayListPoint),
                                                      &typeid(DUxDisplayListHotPoint)};
    for (TNxDisplayList* copy : {copiedList.GetTarget(), reloaded}) {
        ASSERT_EQ(static_cast<int>(copy->Size()), 3);
        for (int i = 0; i < 3; ++i) {
            TNxDisplayListItem* item = copy->ItemAt(static_cast<std::size_t>(i));
            EXPECT_EQ(typeid(*item), *types[i]);
            EXPECT_EQ(Draw(item, i == 2), drawn[i]) << i;
        }
        // A Marker carries no colorable flag, so the comparison of drawings would miss its loss.
        EXPECT_TRUE(static_cast<TNxDisplayListPoint*>(copy->ItemAt(0))->IsMarkerColorable());
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(typeid(*byItem[i].GetTarget()), *types[i]);
        EXPECT_EQ(Draw(byItem[i].GetTarget(), i == 2), drawn[i]) << i;
    }
    EXPECT_TRUE(static_cast<TNxDisplayListPoint*>(byItem[0].GetTarget())->IsMarkerColorable());
}

namespace {

/// Writes documents as older versions did: one display list and its point items.
class OldPointDocument {
public:
    // Registers the classes base first, because each call returns the index that the next class
    // names as its base. Only the point and hot point versions vary; the other classes are stored
    // as version 0.
    OldPointDocument(std::uint16_t pointVersion, std::uint16_t hotPointVersion) {
        const std::uint32_t vmeta = m_raw.Class(MetaOf<PKeVMeta>(), 0, RawStream::kNone);
        const std::uint32_t ided = m_raw.Class(MetaOf<PKeIDed>(), 0, vmeta);
        m_item = m_raw.Class(MetaOf<TNxDisplayListItem>(), 0, ided);
        m_list = m_raw.Class(MetaOf<TNxDisplayList>(), 0, m_item);
        m_point = m_raw.Class(MetaOf<TNxDisplayListPoint>(), pointVersion, m_item);
        m_hot = m_raw.Class(MetaOf<DUxDisplayListHotPoint>(), hotPointVersion, m_point);
        m_pointVersion = pointVersion;
        m_hotPointVersion = hotPointVersion;
    }
    /// Object 1: the list of objects 2 … count + 1.
    void List(std::uint32_t count) {
        // List has to be called first, followed by exactly `count` points, since the references
        // written here are object numbers fixed by that order: element 0 is object 2.
        m_raw.Object(m_list);
        m_raw.Begin();
        ItemPart(0);
        m_raw.U32(PKeTypeCode::kVector);
        m_raw.U32(count);
        // An empty vector ends after its first count. Otherwise the count is repeated, followed by
        // the element marker and the references.
        if (count) {
            m_raw.U32(count);
            m_raw.U32(kUntypedElements); // references carry no element class
            for (std::uint32_t i = 0; i < count; ++i)
                m_raw.U32(i + 2);
        }
        m_raw.U8(0); // no transform
        m_raw.End();
    }
    void Point(double x, float scale, std::int32_t symbol, bool colorable, bool marker3D) {
        m_raw.Object(m_point);
        PointLevel(m_pointVersion, x, scale, symbol, colorable, marker3D);
    }
    // The hot point's level encloses the point's level, with the kind after it. The point part is
    // written in version 2 form, so the document must be constructed with point version 2 for the
    // record to match its class table.
    void HotPoint(double x, std::int32_t kind) {
        m_raw.Object(m_hot);
        m_raw.Begin();
        PointLevel(2, x, 1.0f, 0, false, false);
        // Version 0 records end without a kind.
        if (m_hotPointVersion != 0)
            m_raw.I32(kind);
        m_raw.End();
    }
    std::vector<std::uint8_t> Bytes() const { return m_raw.Finish(); }

private:
    // Writes the base levels from the outside in: the item level opens, then the two empty levels
    // nested in it, and the item's own fields follow once those are closed. `parent` is an object
    // number, 0 for none.
    void ItemPart(std::uint32_t parent) {
        m_raw.Begin(); // TNxDisplayListItem
        m_raw.Begin(); // PKeIDed
        m_raw.Begin(); // PKeVMeta
        m_raw.End();
        m_raw.End();
        m_raw.I32(0); // id
        m_raw.U32(0); // attributes
        m_raw.U32(0); // model proxy
        m_raw.U32(parent);
        m_raw.U32(0); // flags
        m_raw.End();
    }
    // Fields accumulate by version: 0 stops after the symbol, 1 adds the colorable flag and 2 the
    // 3D flag. The parent is object 1, the list. y and z are zero, so x alone identifies a point
    // after loading.
    void PointLevel(std::uint16_t version, double x, float scale, std::int32_t symbol, bool colorable, bool marker3D) {
        m_raw.Begin();
        ItemPart(1);
        m_raw.F64(x);
        m_raw.F64(0);
        m_raw.F64(0);
        m_raw.F32(scale);
        m_raw.I32(symbol);
        if (version >= 1)
            m_raw.U8(colorable);
        if (version >= 2)
            m_raw.U8(marker3D);
        m_raw.End();
    }

    RawStream m_raw;
    std::uint32_t m_item = 0, m_list = 0, m_point = 0, m_hot = 0;
    std::uint16_t m_pointVersion = 0, m_hotPointVersion = 0;
};

TNxDisplayList* LoadedList(PKeDatabase& into, const std::vector<std::uint8_t>& bytes) {
    const WBxResult r = PKe::LoadSegment(bytes, *into.GetSegment());
    // EXPECT is used because gtest's ASSERT macros cannot be used in a function that returns a
    // value. The caller has to check for null.
    EXPECT_TRUE(r.IsOk()) << r.Describe().ToUtf8();
    for (PKeVMeta* object : into.GetSegment()->Objects())
        if (typeid(*object) == typeid(TNxDisplayList))
            return static_cast<TNxDisplayList*>(object);
    return nullptr;
}

/// The kinds of the hot points in `list`, in order, and -1 for each other item.
std::vector<std::int32_t> Kinds(TNxDisplayList* list) {
    std::vector<std::int32_t> kinds;
    for (int i = 0; i < static_cast<int>(list->Size()); ++i) {
        auto* hot = dynamic_cast<DUxDisplayListHotPoint*>(list->ItemAt(static_cast<std::size_t>(i)));
        kinds.push_back(hot ? hot->GetType() : -1);
    }
    return kinds;
}

} // namespace

TEST_F(PointItemsTest, OldPointRecordsLoadWithTheFlagsTheyLack) {
    const struct {
        std::uint16_t version;
        bool colorable, marker3D;
    } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const auto& c : cases) {
        // The hot point version plays no part, as the document holds no hot point.
        OldPointDocument old(c.version, 3);
        old.List(1);
        old.Point(4, 2.5f, 6, true, true);
        PKeDatabase into(L"old-points");
        TNxDisplayList* list = LoadedList(into, old.Bytes());
        ASSERT_NE(list, nullptr);
        auto* point = dynamic_cast<TNxDisplayListPoint*>(list->ItemAt(0));
        ASSERT_NE(point, nullptr) << c.version;
        EXPECT_TRUE(point->GetPoint().isEqualTo({4, 0, 0}));
        EXPECT_EQ(point->GetScaleFactor(), 2.5f);
        EXPECT_EQ(point->GetMarkerSymbol(), 6);
        EXPECT_EQ(point->IsMarkerColorable(), c.colorable) << c.version;
        EXPECT_EQ(point->Is3DMarker(), c.marker3D) << c.version;
        // The stored parent number must resolve to the loaded list itself.
        EXPECT_EQ(point->GetParent().GetTarget(), list);
    }
}

// Block hot points (kinds 5 and 6) of versions 1 and 2 leave their lists when the edition drops them;
// version 0 has no kind and version 3 keeps every kind.
TEST_F(PointItemsTest, OldBlockHotPointsLeaveTheirListsInTheEditionThatDropsThem) {
    // The hot points are written with kinds 5, 2, 6, 4, and the plain point shows as -1. In the
    // dropping edition, versions 1 and 2 lose 5 and 6, which leaves 2, 4, -1. Version 0 stores no
    // kind, so all four read as 0 and none is dropped.
    const struct {
        std::uint16_t version;
        bool dropping;
        std::vector<std::int32_t> kinds;
    } cases[] = {
        {0, true, {0, 0, 0, 0, -1}},  {1, true, {2, 4, -1}},        {2, true, {2, 4, -1}},
        {1, false, {5, 2, 6, 4, -1}}, {2, false, {5, 2, 6, 4, -1}}, {3, true, {5, 2, 6, 4, -1}},
    };
    for (const auto& c : cases) {
        // The edition must be set before loading, because the list is already filtered when the
        // loaded result is read. TearDown puts the edition back.
        WBxUtil::SetEdition(c.dropping ? WBxUtil::EEdition::kX : WBxUtil::EEdition::kClassic);
        ASSERT_EQ(WBxUtil::IsCorvaneX(), c.dropping);
        OldPointDocument old(2, c.version);
        old.List(5);
        old.HotPoint(1, 5);
        old.HotPoint(2, 2);
        old.HotPoint(3, 6);
        old.HotPoint(4, 4);
        old.Point(5, 1.0f, 0, false, false);
        PKeDatabase into(L"old-hot-points");
        TNxDisplayList* list = LoadedList(into, old.Bytes());
        ASSERT_NE(list, nullptr);
        // The x written for the plain point is 5, so the check tells it apart from the hot points
        // at 1 to 4.
        EXPECT_EQ(Kinds(list), c.kinds) << c.version << c.dropping;
        // What stays keeps its order: the plain point is last.
        EXPECT_TRUE(static_cast<TNxDisplayListPoint*>(list->ItemAt(list->Size() - 1))->GetPoint().isEqualTo({5, 0, 0}));
    }
}
