/*
 * Checks the band between two elliptic arcs: how it draws, is picked, is bounded, is copied, is
 * stored and is written to XML. Most tests use the band between half circles of radii 1 and 2, and
 * compare what the target recorded with picks or with geometry worked out by hand. Draw goes
 * straight to the item, so recorded points are in the item's own space, while point picks and
 * world boxes pass through the lists above it. The copy test depends on order: the source is drawn
 * and saved, then destroyed, and only then are its copies drawn.
 */
#include "displaylist/items/EllipStrip.h"

#include "displaylist/core/DLContext.h"
#include "pke/Clone.h"
#include "pke/Persist.h"
#include "support/pke/RawStream.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "xmlexport/XMLContext.h"

#include <pugixml.hpp>

#include <cmath>
#include <numbers>
#include <random>
#include <typeinfo>

namespace {

constexpr double kPi = std::numbers::pi;

template <class T> PKeMetaType* MetaOf() { return _InitMeta(static_cast<const T*>(nullptr)); }

/// A half circle of radius `r` about the origin in the plane z = 0, from angle 0 to pi.
BqGeEllipArc3d HalfCircle(double r) { return BqGeEllipArc3d({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, r, r, 0, kPi); }

std::vector<BqGePoint3d> Sample(const BqGeEllipArc3d& e, const BqGeMatrix3d& m) {
    std::vector<BqGePoint3d> points;
    for (int i = 0; i <= 4000; ++i) {
        const double a = e.startAng() + (e.endAng() - e.startAng()) * i / 4000;
        points.push_back(m * (e.center() + e.majorAxis().normal() * (e.majorRadius() * std::cos(a)) +
                              e.minorAxis().normal() * (e.minorRadius() * std::sin(a))));
    }
    return points;
}

/// A host pick whose tolerance is the same at every point.
class FixedToleranceSelection : public TestSelectionContext {
public:
    using TestSelectionContext::GetSelectionTol;
    using TestSelectionContext::TestSelectionContext;
    // Overriding one overload hides the others of that name, which is why the class also brings
    // them back with a using declaration.
    double GetSelectionTol(const BqGePoint3d&) override { return tolerance; }
};

/// What an item draws: the vertices of its lines and of its triangles, in order.
struct Drawing {
    std::vector<BqGePoint3d> lines, triangles;
    bool operator==(const Drawing&) const = default;
};

class EllipStripTest : public DisplayListTest {
protected:
    Drawing Draw(TNxDisplayListItem* item) {
        // Drops what earlier draws recorded, which would otherwise be counted as this item's.
        target->Forget();
        item->OnDraw(&graphics, nullptr);
        Drawing d;
        for (const RecordedPrimitive& p : target->m_primitives) {
            // Whatever is not a triangle goes to lines, so a primitive of another kind would show
            // up there rather than vanish.
            auto& into = p.m_kind == RecordedPrimitive::eTriangle ? d.triangles : d.lines;
            into.insert(into.end(), p.m_world.begin(), p.m_world.end());
        }
        return d;
    }
    // Both arcs share centre, plane and angles, so the true band is 1 < r < 2 with y > 0 at z = 0.
    TNxDisplayListEllipStrip* Band(bool filled) {
        return Make<TNxDisplayListEllipStrip>(HalfCircle(1), HalfCircle(2), filled);
    }
};

} // namespace

// The filled band between half circles of radii 1 and 2: vertical rays hit exactly where the half annulus
// is; the strip pairs the shorter tessellation's points with the longer one's, closing on the shorter's
// last point.
TEST_F(EllipStripTest, AFilledStripCoversTheBandBetweenItsArcs) {
    TNxDisplayListEllipStrip* strip = Band(true);
    const Drawing drawn = Draw(strip);
    EXPECT_TRUE(drawn.lines.empty());
    ASSERT_GT(drawn.triangles.size(), 30u);

    const std::vector<QGxPoint3f>& first = strip->GetCurve().GetPoints();
    const std::vector<QGxPoint3f>& second = strip->GetArc2Item()->GetCurve().GetPoints();
    const bool firstShorter = first.size() < second.size();
    const std::vector<QGxPoint3f>& shorter = firstShorter ? first : second;
    const std::vector<QGxPoint3f>& longer = firstShorter ? second : first;
    const auto& points = strip->GetStripPoints();
    ASSERT_EQ(points.size(), 2 * longer.size());
    for (std::size_t i = 0; i < longer.size(); ++i) {
        // With 3 points s0 to s2 against 5 points l0 to l4 the strip runs s0 l0 s1 l1 s2 l2 s2 l3
        // s2 l4: the index into the shorter curve stops at its last point.
        EXPECT_EQ(points[2 * i], shorter[std::min(i, shorter.size() - 1)]) << i;
        EXPECT_EQ(points[2 * i + 1], longer[i]) << i;
    }

    // The half annulus has area 4.71 in a square of 25, so about 75 of the 400 points fall inside
    // before the skips, well over the 30 asked for below.
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(-2.5, 2.5);
    TestSelectionContext selection(&graphics);
    int hits = 0, misses = 0;
    for (int i = 0; i < 400; ++i) {
        const double x = u(rng), y = u(rng);
        const double r = std::hypot(x, y);
        // Rays close to a rim or to the straight edges are left out: the drawn band has flat
        // facets, so there it may differ from the exact test on r.
        if (std::abs(r - 1) < 0.05 || std::abs(r - 2) < 0.05 || std::abs(y) < 0.05)
            continue;
        const bool inside = r > 1 && r < 2 && y > 0;
        // The segment ends at z = 4 and the band lies at z = 0, so a hit shows that the pick
        // follows the ray beyond the segment.
        TNxDLSelectionContext context(&selection, nullptr, BqGeLineSeg3d({x, y, 5}, {x, y, 4}), {x, y, 6}, 0.01);
        BqGePoint3d hit(x, y, 5);
        EXPECT_EQ(strip->OnQualify(&context, hit), inside) << x << " " << y;
        if (inside) {
            EXPECT_NEAR(hit.z, 0, 1e-9);
            ++hits;
        } else {
            ++misses;
        }
    }
    EXPECT_GT(hits, 30);
    EXPECT_GT(misses, 30);
}

// A filled strip is picked on its arcs as they are now, not as they were when it was last drawn.
TEST_F(EllipStripTest, AFilledStripIsPickedOnItsCurrentArcs) {
    TNxDisplayListEllipStrip* strip = Band(true);
    // Drawing first builds strip points from the old arcs, which the pick must then not rely on.
    Draw(strip);
    strip->SetArc2(HalfCircle(4));
    TestSelectionContext selection(&graphics);
    // The ray passes at radius 3, outside the old band of 1 to 2 but inside the new one of 1 to 4.
    TNxDLSelectionContext context(&selection, nullptr, BqGeLineSeg3d({0, 3, 5}, {0, 3, 4}), {0, 3, 6}, 0.01);
    BqGePoint3d hit(0, 3, 5);
    EXPECT_TRUE(strip->OnQualify(&context, hit));
}

// Unfilled, the strip is its two arcs: drawn as two curves, never built, hit on either rim, by a ray and by
// a point pick, with the second arc carried by the strip's lists like the first.
TEST_F(EllipStripTest, AnUnfilledStripIsItsTwoArcs) {
    auto* list = Make<TNxDisplayList>();
    // The shift matters only to the point picks below; the draws and the rays address the strip in
    // its own space.
    list->SetTransform(BqGeMatrix3d::translation({0, 0, 3}));
    TNxDisplayListEllipStrip* strip = Band(false);
    list->Add(strip);
    const Drawing drawn = Draw(strip);
    EXPECT_TRUE(drawn.triangles.empty());
    // Draw returns its vertices by value, so drawn survives these later calls, which make the
    // target forget.
    const std::vector<BqGePoint3d> inner = Draw(Make<TNxDisplayListEllipArc>(HalfCircle(1), false)).lines;
    const std::vector<BqGePoint3d> outer = Draw(Make<TNxDisplayListEllipArc>(HalfCircle(2), false)).lines;
    std::vector<BqGePoint3d> both = inner;
    both.insert(both.end(), outer.begin(), outer.end());
    EXPECT_EQ(drawn.lines, both);
    EXPECT_TRUE(strip->GetStripPoints().empty());

    TestSelectionContext rays(&graphics);
    const struct {
        double y;
        bool hit;
    } rayCases[] = {{1.005, true}, {1.5, false}, {2.005, true}, {2.5, false}};
    // With a tolerance of 0.01 the rays at 1.005 and 2.005 pass 0.005 from a rim and hit, while
    // 1.5 falls in the gap.
    for (const auto& c : rayCases) {
        TNxDLSelectionContext context(&rays, nullptr, BqGeLineSeg3d({0, c.y, 5}, {0, c.y, 4}), {0, c.y, 6}, 0.01);
        BqGePoint3d hit(0, c.y, 5);
        EXPECT_EQ(strip->OnQualify(&context, hit), c.hit) << c.y;
    }

    FixedToleranceSelection selection(&graphics);
    selection.tolerance = 0.1;
    TNxDLSelectionContext byPoint(&selection, nullptr, BqGeLineSeg3d({0, 0, 1}, {0, 0, 0}), {0, 0, 1}, 0.1);
    byPoint.SetPointSelect(true);
    const struct {
        BqGePoint3d world;
        bool hit;
    } pointCases[] = {{{0, 1.05, 3}, true}, {{0, 2.05, 3}, true}, {{0, 2.05, 0}, false}, {{0, 1.5, 3}, false}};
    // The list moves the rims to z = 3, so (0, 2.05, 3) is 0.05 from the outer rim and within 0.1,
    // whereas (0, 2.05, 0) is 3 away.
    for (const auto& c : pointCases) {
        selection.point = c.world;
        BqGePoint3d hit;
        EXPECT_EQ(strip->OnQualify(&byPoint, hit), c.hit) << c.world.y << " " << c.world.z;
    }
}

// An area takes the strip only when it meets both rims, and filling the band does not change that.
TEST_F(EllipStripTest, AreaPicksNeedBothArcs) {
    const auto box = [](double x0, double x1, double y0, double y1) {
        FrustumTraverserContext f;
        // Each half space is a point and a normal pointing into the box. There is none for z, so
        // the box is open in that direction.
        f.AddHalfspace({x0, 0, 0}, {1, 0, 0});
        f.AddHalfspace({x1, 0, 0}, {-1, 0, 0});
        f.AddHalfspace({0, y0, 0}, {0, 1, 0});
        f.AddHalfspace({0, y1, 0}, {0, -1, 0});
        return f;
    };
    TestSelectionContext selection(&graphics);
    for (const bool filled : {false, true}) {
        TNxDisplayListEllipStrip* strip = Band(filled);
        const struct {
            FrustumTraverserContext frustum;
            bool hit;
        } cases[] = {
            {box(-3, 3, -1, 3), true},
            {box(-0.2, 0.2, 0.5, 3), true},   // across both rims at the top
            {box(1.5, 2.5, 0.2, 0.6), false}, // the outer rim only
            {box(-0.2, 0.2, 1.2, 1.8), false} // inside the band, away from both rims
        };
        // At y = 0.4 the outer rim is at x = 1.96, inside the third box, while the inner rim never
        // passes x = 1. The fourth box starts above the inner rim's top at 1 and ends at 1.8,
        // below the outer rim.
        for (const auto& c : cases) {
            TNxDLSelectionContext context(&selection, nullptr, c.frustum);
            BqGePoint3d hit;
            EXPECT_EQ(strip->OnQualify(&context, hit), c.hit) << filled;
        }
    }
}

// The world box holds both arcs carried through the lists' transforms (rotation, non-uniform scale,
// translation), tightly.
TEST_F(EllipStripTest, TheWorldBoxCarriesBothArcs) {
    auto* outer = Make<TNxDisplayList>();
    auto* inner = Make<TNxDisplayList>();
    BqGeMatrix3d scale = BqGeMatrix3d::kIdentity;
    scale[0][0] = 3;
    // Scaling after the inner rotation skews the arcs' axes, so they are in general no longer
    // perpendicular in the world.
    outer->SetTransform(BqGeMatrix3d::translation({5, -2, 1}) * scale);
    inner->SetTransform(BqGeMatrix3d::rotation(0.7, BqGeVector3d(1, 1, 0).normal()));
    outer->Add(inner);
    const BqGeEllipArc3d a({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 1, 0.5, 0.2, 2.5);
    const BqGeEllipArc3d b({0, 0, 1}, {0, 1, 0}, {0, 0, 1}, 2, 1.5, 0.1, 3);
    auto* strip = Make<TNxDisplayListEllipStrip>(a, b, true);
    inner->Add(strip);
    BqGeMatrix3d net;
    strip->GetNetXform(net);
    BBox expected;
    for (const auto& arc : {a, b})
        for (const BqGePoint3d& p : Sample(arc, net))
            expected.Extend(p);
    BBox expectedModel;
    for (const auto& arc : {a, b})
        for (const BqGePoint3d& p : Sample(arc, BqGeMatrix3d::kIdentity))
            expectedModel.Extend(p);
    // Both corners are compared from both sides, because a box grown from the transformed corners
    // of the model box also holds the arcs but is generally too loose.
    for (const auto& [box, want] : {std::pair{strip->BoundingBoxInWorld(nullptr), expected},
                                    std::pair{strip->BoundingBox(nullptr), expectedModel}})
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR(box.Min()[axis], want.Min()[axis], 1e-3) << axis;
            EXPECT_NEAR(box.Max()[axis], want.Max()[axis], 1e-3) << axis;
        }
}

// Every copy is a strip with its source's fill flag and a second arc of its own, and draws what the source
// drew after the source and its second arc are gone.
TEST_F(EllipStripTest, CopiesAndReloadsAreStripsWithTheirOwnSecondArc) {
    auto* list = Make<TNxDisplayList>();
    TNxDisplayListEllipStrip* filled = Band(true);
    TNxDisplayListEllipStrip* open = Band(false);
    list->Add(filled, 1);
    list->Add(open, 2);
    const Drawing drawnFilled = Draw(filled), drawnOpen = Draw(open);
    // Only the addresses are kept. The arcs are gone when these are compared, so they must not be
    // followed.
    const std::set<const TNxDisplayListEllipArc*> sourceArcs = {filled->GetArc2Item(), open->GetArc2Item()};

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase other(L"strips-other");
    PKeCloneCommander commander(other.GetSegment());
    const PKeRef<TNxDisplayList> copied = commander.Run(PKeRef<TNxDisplayList>(list));
    ASSERT_NE(copied.GetTarget(), nullptr);
    const PKeRef<TNxDisplayListItem> filledClone = filled->Clone(other.GetSegment());
    const PKeRef<TNxDisplayListItem> openClone = open->Clone(other.GetSegment());
    auto* byCopy = TNxNewIn<TNxDisplayListEllipStrip>(other.GetSegment(), *filled);
    // Starts as a copy of the open strip, so that the assignment has a fill flag and a second arc
    // to replace.
    auto* byAssignment = TNxNewIn<TNxDisplayListEllipStrip>(other.GetSegment(), *open);
    *byAssignment = *filled;
    // From here on list, filled and open must not be used; the reload works from the saved bytes
    // alone.
    TNxDestroyItem(list);

    PKeDatabase loaded(L"strips-loaded");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *loaded.GetSegment()).IsOk());
    TNxDisplayList* reloaded = nullptr;
    for (PKeVMeta* object : loaded.GetSegment()->Objects())
        if (typeid(*object) == typeid(TNxDisplayList))
            reloaded = static_cast<TNxDisplayList*>(object);
    ASSERT_NE(reloaded, nullptr);

    const struct {
        TNxDisplayListItem* copy;
        bool filled;
    } cases[] = {
        {copied->ItemAt(0), true},
        {copied->ItemAt(1), false},
        {reloaded->ItemAt(0), true},
        {reloaded->ItemAt(1), false},
        {filledClone.GetTarget(), true},
        {openClone.GetTarget(), false},
        {byCopy, true},
        {byAssignment, true},
    };
    for (const auto& c : cases) {
        // A strip derives from the elliptic arc, so only an exact type check catches a copy that
        // came out as a plain arc.
        ASSERT_EQ(typeid(*c.copy), typeid(TNxDisplayListEllipStrip));
        auto* strip = static_cast<TNxDisplayListEllipStrip*>(c.copy);
        EXPECT_EQ(strip->GetFilled(), c.filled);
        ASSERT_NE(strip->GetArc2Item(), nullptr);
        EXPECT_EQ(sourceArcs.count(strip->GetArc2Item()), 0u);
        EXPECT_EQ(PKe::SegmentOf(strip->GetArc2Item()), PKe::SegmentOf(strip));
        EXPECT_EQ(Draw(strip), c.filled ? drawnFilled : drawnOpen);
    }
    EXPECT_NE(byCopy->GetArc2Item(), byAssignment->GetArc2Item());
}

TEST_F(EllipStripTest, XmlWritesBothArcs) {
    TNxDisplayListEllipStrip* strip = Band(true);
    TNxXMLContext context(nullptr);
    strip->AddToXML(&context);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(context.RootXmlElement().ToXml(false).c_str()));
    const pugi::xml_node dl = doc.child("root").child("dlitem");
    EXPECT_STREQ(dl.attribute("type").value(), "TNxDisplayListEllipStrip");
    EXPECT_TRUE(dl.child("base"));
    std::vector<std::string> names;
    for (pugi::xml_node m : dl.children("member"))
        names.emplace_back(m.attribute("name").value());
    EXPECT_EQ(names, (std::vector<std::string>{"ellipse1", "ellipse2"}));
}

namespace {

/// A stored strip (object 1) and a loose elliptic arc (object 2), written by hand.
std::vector<std::uint8_t> StripRecord(bool arcFlag, bool stripFlag, std::uint32_t secondArc) {
    // Classes are registered base first, since each names its base by the number returned for it.
    RawStream raw;
    const std::uint32_t vmeta = raw.Class(MetaOf<PKeVMeta>(), 0, RawStream::kNone);
    const std::uint32_t ided = raw.Class(MetaOf<PKeIDed>(), 0, vmeta);
    const std::uint32_t item = raw.Class(MetaOf<TNxDisplayListItem>(), 0, ided);
    const std::uint32_t arcClass = raw.Class(MetaOf<TNxDisplayListEllipArc>(), 1, item);
    const std::uint32_t stripClass = raw.Class(MetaOf<TNxDisplayListEllipStrip>(), 0, arcClass);
    // Writes the elliptic arc part with its bases nested inside: a level's own fields follow once
    // its base has been closed. The strip uses this for its base part, the loose arc for its whole
    // content.
    const auto arcLevel = [&](double radius, bool flag) {
        raw.Begin(); // TNxDisplayListEllipArc
        raw.Begin(); // TNxDisplayListItem
        raw.Begin(); // PKeIDed
        raw.Begin(); // PKeVMeta
        raw.End();
        raw.End();
        for (std::uint32_t field : {0u, 0u, 0u, 0u, 0u}) // id, attributes, model proxy, parent, flags
            raw.U32(field);
        raw.End();
        for (double v : {0.0, 0.0, 0.0}) // centre
            raw.F64(v);
        raw.F64(radius);                                // major radius
        raw.F64(radius);                                // minor radius
        for (double v : {1.0, 0.0, 0.0, 0.0, 1.0, 0.0}) // major and minor axes
            raw.F64(v);
        raw.F64(0);
        raw.F64(kPi);
        raw.U8(flag);
        raw.End();
    };
    raw.Object(stripClass);
    raw.Begin();
    arcLevel(1, arcFlag);
    // An object number: 2 is the loose arc, 1 the strip itself and 0 none.
    raw.U32(secondArc);
    raw.U8(stripFlag);
    raw.End();
    raw.Object(arcClass);
    arcLevel(2, false);
    return raw.Finish();
}

} // namespace

// The strip flag is stored twice and the second one is kept; a record whose second arc is missing, or is
// not a loose elliptic arc, loads a strip without one, which is then its first arc.
TEST_F(EllipStripTest, HandWrittenRecordsLoad) {
    const struct {
        bool arcFlag, stripFlag;
        std::uint32_t secondArc;
        bool withArc;
    } cases[] = {{false, true, 2, true}, {true, false, 2, true}, {true, true, 0, false}, {false, true, 1, false}};
    // The first two rows give the flags opposite values, which tells which one was kept. The last
    // points the strip at itself: an elliptic arc by derivation, but not a loose one.
    for (const auto& c : cases) {
        PKeDatabase into(L"old-strips");
        const WBxResult r = PKe::LoadSegment(StripRecord(c.arcFlag, c.stripFlag, c.secondArc), *into.GetSegment());
        ASSERT_TRUE(r.IsOk()) << r.Describe().ToUtf8();
        TNxDisplayListEllipStrip* strip = nullptr;
        for (PKeVMeta* object : into.GetSegment()->Objects())
            if (auto* s = dynamic_cast<TNxDisplayListEllipStrip*>(object))
                strip = s;
        ASSERT_NE(strip, nullptr);
        EXPECT_EQ(strip->GetFilled(), c.stripFlag);
        // The arc part comes out unfilled even where its stored flag is true, as in the second and
        // third rows.
        EXPECT_FALSE(strip->GetCurve().GetFilled());
        ASSERT_EQ(strip->GetArc2Item() != nullptr, c.withArc) << c.secondArc;
        EXPECT_DOUBLE_EQ(strip->GetArc2().majorRadius(), c.withArc ? 2 : BqGeEllipArc3d().majorRadius());
        const BBox box = strip->BoundingBox(nullptr);
        EXPECT_NEAR(box.Max().y, c.withArc ? 2 : 1, 1e-9);

        const Drawing drawn = Draw(strip);
        // The fill flag alone does not fill: the last two rows have it set but no second arc, so
        // they draw lines.
        if (c.withArc && c.stripFlag) {
            EXPECT_FALSE(drawn.triangles.empty());
        } else {
            EXPECT_FALSE(drawn.lines.empty());
            EXPECT_TRUE(drawn.triangles.empty());
        }
        TestSelectionContext selection(&graphics);
        TNxDLSelectionContext context(&selection, nullptr, BqGeLineSeg3d({0, 1.5, 5}, {0, 1.5, 4}), {0, 1.5, 6}, 0.01);
        BqGePoint3d hit(0, 1.5, 5);
        // Radius 1.5 lies between the rims, so only a filled strip with both arcs is hit.
        EXPECT_EQ(strip->OnQualify(&context, hit), c.withArc && c.stripFlag);
    }
}
