/*
 * Checks display-list curve items (arcs, circles, ellipses and splines, in space and in the plane)
 * against points sampled from the curves they were built from. The tests make items through the
 * fixture, pick them by ray, point or area, compare their boxes, or copy, save and reload them and
 * compare what comes back. The expected result is mostly computed from the samples, while
 * degenerate cases use values worked out by hand. The copy tests record what they need from a
 * source first, then destroy it, and only then look at the copies. A last group of concerns is the
 * stored layout: one test writes records by hand to load older versions.
 */
#include "bqge/EllipArc3d.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/items/Arc.h"
#include "displaylist/items/Arc2.h"
#include "displaylist/items/EllipArc.h"
#include "displaylist/items/EllipArc2.h"
#include "displaylist/items/Spline2d.h"
#include "displaylist/items/Spline3d.h"
#include "pke/Clone.h"
#include "pke/Dump.h"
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

// The null pointer is there for its static type alone, which selects the _InitMeta overload of T.
// The hand-written records below use the result to name their classes.
template <class T> PKeMetaType* MetaOf() { return _InitMeta(static_cast<const T*>(nullptr)); }

constexpr double kPi = std::numbers::pi;
// The sampling loops run from 0 to kSamples inclusive, so they give 20001 points with both ends
// included. On a full circle of radius 2, the largest made here, neighbours are about 6.3e-4
// apart, so a point of the curve is within about 3.2e-4 of a sample. The bounds of 1e-3 and 2e-3
// in the pick tests rely on that.
constexpr int kSamples = 20000;

/// Dense samples of the arc, independent of the geometry library's own queries.
std::vector<BqGePoint3d> Sample(const BqGeCircArc3d& arc, const BqGeMatrix3d& m = BqGeMatrix3d::kIdentity) {
    const BqGeVector3d x = arc.refVec().normal();
    // Normal cross reference direction gives the second axis, so that angles grow
    // counter-clockwise about the normal: with normal z and reference x, an angle of pi/2 lands on
    // y.
    const BqGeVector3d y = arc.normal().normal().crossProduct(x);
    double sweep = arc.endAng() - arc.startAng();
    // An arc may run through angle 0: from 5 to 1 the difference is -4, and adding a full turn
    // gives a sweep of about 2.28. Equal angles stay at a sweep of zero here, which repeats one
    // point.
    if (sweep < 0)
        sweep += 2 * kPi;
    std::vector<BqGePoint3d> points;
    for (int i = 0; i <= kSamples; ++i) {
        const double a = arc.startAng() + sweep * i / kSamples;
        points.push_back(m * (arc.center() + (x * std::cos(a) + y * std::sin(a)) * arc.radius()));
    }
    return points;
}

std::vector<BqGePoint3d> Sample(const BqGeEllipArc3d& e, const BqGeMatrix3d& m = BqGeMatrix3d::kIdentity) {
    double sweep = e.endAng() - e.startAng();
    // Unlike the circular overload, equal angles count as a full turn here, since the comparison
    // includes zero.
    if (sweep <= 0)
        sweep += 2 * kPi;
    std::vector<BqGePoint3d> points;
    for (int i = 0; i <= kSamples; ++i) {
        const double a = e.startAng() + sweep * i / kSamples;
        points.push_back(m * (e.center() + e.majorAxis().normal() * (e.majorRadius() * std::cos(a)) +
                              e.minorAxis().normal() * (e.minorRadius() * std::sin(a))));
    }
    return points;
}

// The z component of the major axis lies between 0.5 and 2.5, so normalising never meets a zero
// vector. Turning the perpendicular about the major axis keeps the two at right angles while
// tilting the plane freely. The minor radius is 0.2 to 0.9 of the major one, which keeps the
// ellipse from being a circle or collapsing to a line.
BqGeEllipArc3d RandomEllipse(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-1, 1), r(0.3, 2), a(0, 2 * kPi);
    const BqGeVector3d major = BqGeVector3d(u(rng), u(rng), u(rng) + 1.5).normal();
    const BqGeVector3d minor = major.perpVector().rotateBy(a(rng), major);
    const double big = r(rng);
    return BqGeEllipArc3d({u(rng), u(rng), u(rng)}, major, minor, big, big * (0.2 + 0.7 * (u(rng) + 1) / 2), a(rng),
                          a(rng));
}

// Distance from p to the ray that begins at start. The parameter t counts multiples of dir, so dir
// need not have unit length but must not be zero. Clamping t at 0 measures points behind the start
// to the start itself: with start at the origin and dir (0, 0, -2), the point (3, 0, -4) gives t =
// 2 and distance 3, while (3, 0, 4) gives t = -2, clamped to 0, and distance 5.
double HalfLineDistance(const BqGePoint3d& p, const BqGePoint3d& start, const BqGeVector3d& dir) {
    const BqGeVector3d v = p - start;
    const double t = std::max(0.0, v.dotProduct(dir) / dir.dotProduct(dir));
    return (v - dir * t).length();
}

// The two angles are drawn independently, so the end is often smaller than the start and the arc
// passes through angle 0. The reference vector is random too, and Sample reads it back from the
// finished arc instead of using the drawn one.
BqGeCircArc3d RandomArc(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-1, 1), r(0.3, 2), a(0, 2 * kPi);
    const BqGeVector3d normal = BqGeVector3d(u(rng), u(rng), u(rng) + 1.5).normal();
    return BqGeCircArc3d({u(rng), u(rng), u(rng)}, normal, BqGeVector3d(u(rng), u(rng), u(rng)), r(rng), a(rng),
                         a(rng));
}

// Joins the points of every recorded primitive in recording order, triangles included. Comparing
// two such lists therefore compares the fill as well as the outline.
std::vector<BqGePoint3d> Lines(const RecordingDrawTarget& target) {
    std::vector<BqGePoint3d> out;
    for (const RecordedPrimitive& p : target.m_primitives)
        out.insert(out.end(), p.m_world.begin(), p.m_world.end());
    return out;
}

/// A host pick whose tolerance is the same at every point.
class FixedToleranceSelection : public TestSelectionContext {
public:
    using TestSelectionContext::GetSelectionTol;
    using TestSelectionContext::TestSelectionContext;
    // The using-declaration above keeps any other base overloads of this name visible, which this
    // override would otherwise hide.
    double GetSelectionTol(const BqGePoint3d&) override { return tolerance; }
};

class CurveItemsTest : public DisplayListTest {
protected:
    // Forgetting earlier primitives before the draw makes the result belong to this item alone.
    // The points are returned by value, so they outlive the next draw and even the item.
    std::vector<BqGePoint3d> Drawn(TNxDisplayListItem* item) {
        target->Forget();
        item->OnDraw(&graphics, nullptr);
        return Lines(*target);
    }
    // Counts what the target holds now, which is the output of the latest Drawn call.
    std::size_t Triangles() const { return target->OfKind(RecordedPrimitive::eTriangle).size(); }
};

} // namespace

// Random circular and elliptic curves against random perspective rays: the hit agrees with the distance of the
// densely sampled curve to the half-line, and the hit point lies on the curve.
TEST_F(CurveItemsTest, RayPicksAgreeWithDenseSampling) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-2, 2);
    TestSelectionContext selection(&graphics);
    int hits = 0, misses = 0;
    for (int i = 0; i < 120; ++i) {
        // Arcs (every other one filled), circles, elliptic arcs and ellipses in turn.
        TNxDisplayListItem* item = nullptr;
        std::vector<BqGePoint3d> samples;
        if (i % 4 < 2) {
            const BqGeCircArc3d arc = RandomArc(rng);
            // The circle takes centre, normal and radius from the arc and drops its angles, so it
            // is closed.
            const BqGeCircArc3d circle(arc.center(), arc.normal(), arc.radius());
            samples = Sample(i % 4 == 0 ? arc : circle);
            // Circles are made unfilled because a filled one is hit across its whole disc, while
            // the samples only describe the rim. Filled arcs may take part, as a ray hits them on
            // the curve only.
            item = i % 4 == 0 ? static_cast<TNxDisplayListItem*>(Make<TNxDisplayListArc>(arc, i % 8 == 0))
                              : Make<TNxDisplayListCircle>(circle, false);
        } else {
            BqGeEllipArc3d ellipse = RandomEllipse(rng);
            // A full range of angles closes the random ellipse before it is sampled and handed to
            // the item.
            if (i % 4 == 3)
                ellipse.setAngles(0, 2 * kPi);
            samples = Sample(ellipse);
            // Every ellipse is filled and half the elliptic arcs are, yet the expected result
            // still comes from the outline samples. A ray through the inside of a filled ellipse
            // must therefore miss.
            item = i % 4 == 2 ? static_cast<TNxDisplayListItem*>(Make<TNxDisplayListEllipArc>(ellipse, i % 8 == 2))
                              : Make<TNxDisplayListEllipse>(ellipse, true);
        }
        const BqGePoint3d eye(u(rng), u(rng), 8);
        // Aimed near a point of the curve, so that about half the rays hit.
        const BqGePoint3d aim = samples[static_cast<std::size_t>(i * 7919) % samples.size()];
        // Starting three quarters of the way to the aim leaves the curve in front of the ray near
        // that point, but other parts can lie behind it. With the eye at z = 8 and an aim at z =
        // -1 the ray starts at z = 1.25, so higher parts of the curve are beyond its start. This
        // is why the distance is taken to a half-line and not to a whole line.
        const BqGePoint3d start = eye + (aim - eye) * 0.75;
        // The jitter is at most 0.12 on each axis, against a tolerance of about 0.04 at the aim,
        // so that rays fall on both sides of the limit.
        const BqGeVector3d dir = aim + BqGeVector3d(u(rng), u(rng), u(rng)) * 0.06 - start;
        const double tolerance = 0.03;
        TNxDLSelectionContext context(&selection, nullptr, BqGeLineSeg3d(start, start + dir), eye, tolerance);
        BqGePoint3d hit;
        const bool picked = item->OnQualify(&context, hit);

        // The smallest margin of a sample beyond its tolerance decides; cases too close to call are skipped.
        double margin = 1e300;
        for (const BqGePoint3d& p : samples) {
            // The tolerance holds at the start of the ray and widens with distance from the eye.
            // The start is at 0.75 of the way, so near the aim 0.03 grows by 4/3 to about 0.04.
            const double allowed = tolerance * p.distanceTo(eye) / start.distanceTo(eye);
            margin = std::min(margin, HalfLineDistance(p, start, dir) - allowed);
        }
        // Within this band the gaps between samples and the limits of rounding could decide the
        // outcome, so such a case counts neither as a hit nor as a miss.
        if (std::abs(margin) < 2e-3)
            continue;
        EXPECT_EQ(picked, margin < 0) << i;
        if (picked) {
            // The item is in no list and has no transform to undo, so the hit point can be
            // compared with the samples directly.
            double onCurve = 1e300;
            for (const BqGePoint3d& p : samples)
                onCurve = std::min(onCurve, p.distanceTo(hit));
            EXPECT_LT(onCurve, 1e-3) << i;
            hits++;
        } else {
            misses++;
        }
    }
    // These counts keep the test from passing when almost every ray was skipped or when all of
    // them gave the same answer.
    EXPECT_GT(hits, 5);
    EXPECT_GT(misses, 5);
}

TEST_F(CurveItemsTest, RayPickRulesOfDegenerateArcsAndFilledCircles) {
    TestSelectionContext selection(&graphics);
    const BqGeLineSeg3d down({0, 0, 5}, {0, 0, 4});
    // The ray starts 1 unit from the eye and meets z = 0 at 6 units. With a tolerance that widens
    // by distance, 0.1 becomes 0.6 there, still less than the radius of 1 used for the picks
    // through the centre.
    TNxDLSelectionContext context(&selection, nullptr, down, {0, 0, 6}, 0.1);
    BqGePoint3d hit;
    // The ray passes through the rim point at angle 0 of both arcs.
    auto* degenerate = Make<TNxDisplayListArc>(BqGeCircArc3d({-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0, 0), false);
    // Both arcs have the centre (-1, 0, 0) and radius 1, so angle 0 falls on the origin, right on
    // the ray. The only geometric difference is the sweep: an arc whose angles are equal must not
    // be picked, even with a ray straight through its single point.
    auto* sweep = Make<TNxDisplayListArc>(BqGeCircArc3d({-1, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0, 1), true);
    EXPECT_FALSE(degenerate->OnQualify(&context, hit));
    EXPECT_TRUE(sweep->OnQualify(&context, hit));

    // Through the centre: only the filled circle is hit; the filled arc is hit only on its rim.
    auto* filled = Make<TNxDisplayListCircle>(BqGeCircArc3d({0, 0, 0}, {0, 0, 1}, 1), true);
    auto* rim = Make<TNxDisplayListCircle>(BqGeCircArc3d({0, 0, 0}, {0, 0, 1}, 1), false);
    auto* filledArc = Make<TNxDisplayListArc>(BqGeCircArc3d({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0, 3), true);
    EXPECT_TRUE(filled->OnQualify(&context, hit));
    EXPECT_FALSE(rim->OnQualify(&context, hit));
    EXPECT_FALSE(filledArc->OnQualify(&context, hit));
}

TEST_F(CurveItemsTest, PointPicksSetTheirOwnHitPoint) {
    auto* list = Make<TNxDisplayList>();
    // The items sit at z = 0 in their own coordinates and at z = 3 in the world, so a pick that
    // ignored the list transform would fail the cases below.
    list->SetTransform(BqGeMatrix3d::translation({0, 0, 3}));
    auto* circle = Make<TNxDisplayListCircle>(BqGeCircArc3d({0, 0, 0}, {0, 0, 1}, 1), false);
    auto* arc = Make<TNxDisplayListArc>(BqGeCircArc3d({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0, kPi / 2), false);
    list->Add(circle);
    list->Add(arc);
    FixedToleranceSelection selection(&graphics);
    selection.tolerance = 0.1;
    // The ray stays the same for all cases, so differing results can only come from the
    // selection's point.
    TNxDLSelectionContext context(&selection, nullptr, BqGeLineSeg3d({0, 0, 1}, {0, 0, 0}), {0, 0, 1}, 0.1);
    context.SetPointSelect(true);
    // The first point is 0.05 outside the rim, within the tolerance of 0.1. The third is 0.2 above
    // it and the last is 1 from it, so both miss, although the last is at the centre of the
    // circle.
    const struct {
        BqGePoint3d world;
        bool circleHit, arcHit;
    } cases[] = {
        {{1.05, 0, 3}, true, true},
        {{-1.05, 0, 3}, true, false}, // beyond the arc's sweep
        {{1, 0, 3.2}, false, false},
        {{0, 0, 3}, false, false},
    };
    for (const auto& c : cases) {
        selection.point = c.world;
        // The hit starts at a value that no case expects, so a pick that succeeds without setting
        // it is caught. The expected value is the picked point moved into the item's coordinates,
        // (1.05, 0, 0) in the first case, and not its projection (1, 0, 0) onto the rim.
        BqGePoint3d hit(9, 9, 9);
        EXPECT_EQ(circle->OnQualify(&context, hit), c.circleHit);
        if (c.circleHit) {
            EXPECT_TRUE(hit.isEqualTo(c.world - BqGeVector3d(0, 0, 3)));
        }
        BqGePoint3d arcHit;
        EXPECT_EQ(arc->OnQualify(&context, arcHit), c.arcHit);
    }
}

// Area picks: a frustum that holds the box, one that misses it, and boxes inside the circle's bounds
// that the rim does or does not cross.
TEST_F(CurveItemsTest, AreaPicksFollowTheCurveNotItsBox) {
    auto* circle = Make<TNxDisplayListCircle>(BqGeCircArc3d({0, 0, 0}, {0, 0, 1}, 1), true);
    auto* arc = Make<TNxDisplayListArc>(BqGeCircArc3d({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0, kPi / 2), false);
    TestSelectionContext selection(&graphics);
    // Each half-space is a point on its face and a normal that points inwards. There is no limit
    // in z, so the result is a column through the plane of the curves and only x and y decide.
    auto box = [](double x0, double x1, double y0, double y1) {
        FrustumTraverserContext f;
        f.AddHalfspace({x0, 0, 0}, {1, 0, 0});
        f.AddHalfspace({x1, 0, 0}, {-1, 0, 0});
        f.AddHalfspace({0, y0, 0}, {0, 1, 0});
        f.AddHalfspace({0, y1, 0}, {0, -1, 0});
        return f;
    };
    // The circle is filled, but an area pick still goes by the rim. The box of half-width 0.3
    // reaches 0.42 from the centre at its corners, short of radius 1, and must miss. The box from
    // 0.65 to 0.75 spans 0.92 to 1.06 along the diagonal and crosses the rim. Its mirror image
    // crosses it at 225 degrees, outside the quarter arc.
    const struct {
        FrustumTraverserContext frustum;
        bool circleHit, arcHit;
    } cases[] = {
        {box(-2, 2, -2, 2), true, true},
        {box(3, 4, 0, 1), false, false},
        {box(-0.3, 0.3, -0.3, 0.3), false, false}, // inside the disc, away from the rim: rim-only
        {box(0.65, 0.75, 0.65, 0.75), true, true}, // across the rim at 45 degrees
        {box(-0.75, -0.65, -0.75, -0.65), true, false},
    };
    for (const auto& c : cases) {
        TNxDLSelectionContext context(&selection, nullptr, c.frustum);
        BqGePoint3d hit;
        EXPECT_EQ(circle->OnQualify(&context, hit), c.circleHit);
        EXPECT_EQ(arc->OnQualify(&context, hit), c.arcHit);
    }
}

// World boxes under rotation, non-uniform scale and shear hold the sampled arcs tightly.
TEST_F(CurveItemsTest, WorldBoxesHoldTheTransformedArcTightly) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < 20; ++i) {
        auto* list = Make<TNxDisplayList>();
        // The axis has z = 1 before normalising, so it is never zero.
        BqGeMatrix3d m = BqGeMatrix3d::rotation(u(rng) * 3, BqGeVector3d(u(rng), u(rng), 1).normal());
        // Changing single coefficients after the rotation leaves a matrix that no longer keeps
        // angles or lengths. A box derived from a transformed centre and an unchanged radius would
        // fail here.
        m[0][0] *= 2.5;
        m[1][2] += 0.7 * u(rng);
        m[2][3] = 4;
        list->SetTransform(m);
        const BqGeCircArc3d geometry = RandomArc(rng);
        auto* arc = Make<TNxDisplayListArc>(geometry, false);
        // The item has to be in the list before its world box is asked for, since the transform
        // belongs to the list.
        list->Add(arc);
        // The samples include both end points, and near an extreme of the curve the error shrinks
        // with the square of the step. The sampled box is therefore far closer to the true one
        // than the 1e-4 allowed, and the check catches boxes that are too large as well as too
        // small.
        BBox sampled;
        for (const BqGePoint3d& p : Sample(geometry, m))
            sampled.Extend(p);
        const BBox world = arc->BoundingBoxInWorld(nullptr);
        EXPECT_LT(world.Min().distanceTo(sampled.Min()), 1e-4) << i;
        EXPECT_LT(world.Max().distanceTo(sampled.Max()), 1e-4) << i;

        const BqGeEllipArc3d ellipseGeometry = RandomEllipse(rng);
        auto* ellipse = Make<TNxDisplayListEllipArc>(ellipseGeometry, false);
        list->Add(ellipse);
        BBox sampledEllipse;
        for (const BqGePoint3d& p : Sample(ellipseGeometry, m))
            sampledEllipse.Extend(p);
        const BBox ellipseWorld = ellipse->BoundingBoxInWorld(nullptr);
        EXPECT_LT(ellipseWorld.Min().distanceTo(sampledEllipse.Min()), 1e-4) << i;
        EXPECT_LT(ellipseWorld.Max().distanceTo(sampledEllipse.Max()), 1e-4) << i;

        // The arc is still in the transformed list here, but BoundingBox must answer in the item's
        // own coordinates.
        BBox local;
        for (const BqGePoint3d& p : Sample(geometry))
            local.Extend(p);
        EXPECT_LT(arc->BoundingBox(nullptr).Min().distanceTo(local.Min()), 1e-4);
        EXPECT_LT(arc->BoundingBox(nullptr).Max().distanceTo(local.Max()), 1e-4);
    }
}

TEST_F(CurveItemsTest, ArcsDumpTheirAnglesOnlyWhenOpenAndCurvesWriteTheirMember) {
    // Built without angles, this arc is a full circle, which is the case where the dump leaves out
    // angles and end points. The open arc below has the same centre and radius.
    auto* full = Make<TNxDisplayListArc>(BqGeCircArc3d({1, 2, 3}, {0, 0, 1}, 2), false);
    auto* open = Make<TNxDisplayListArc>(BqGeCircArc3d({1, 2, 3}, {0, 0, 1}, {1, 0, 0}, 2, 0, 1.5), false);
    PKeDumpAttrs a, b;
    full->Dump_Attributes(a);
    open->Dump_Attributes(b);
    EXPECT_EQ(a.Find(L"Radius")->value, L"2.000");
    EXPECT_NE(a.Find(L"Center"), nullptr);
    for (const wchar_t* name : {L"StartAngle", L"EndAngle", L"StartPnt", L"EndPnt"}) {
        EXPECT_EQ(a.Find(name), nullptr) << name;
        EXPECT_NE(b.Find(name), nullptr) << name;
    }
    EXPECT_EQ(b.Find(L"EndAngle")->value, L"1.500");

    // Each row pairs an item with the class name and the name of the geometry member expected in
    // its XML.
    const struct {
        TNxDisplayListItem* item;
        const char* type;
        const char* member;
    } xmlCases[] = {
        {open, "TNxDisplayListArc", "m_arc"},
        {Make<TNxDisplayListCircle>(BqGeCircArc3d({0, 0, 0}, {0, 0, 1}, 1), true), "TNxDisplayListCircle", "m_circle"},
        {Make<TNxDisplayListEllipArc>(BqGeEllipArc3d(), false), "TNxDisplayListEllipArc", "m_ellipse"},
        {Make<TNxDisplayListEllipse>(BqGeEllipArc3d(), true), "TNxDisplayListEllipse", "m_ellipse"},
    };
    for (const auto& c : xmlCases) {
        TNxXMLContext context(nullptr);
        c.item->AddToXML(&context);
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(context.RootXmlElement().ToXml(false).c_str()));
        // In pugixml a missing child gives an empty node whose attributes read as empty strings,
        // so a wrong structure shows up as failed comparisons and not as a crash.
        const pugi::xml_node dl = doc.child("root").child("dlitem");
        EXPECT_STREQ(dl.attribute("type").value(), c.type);
        EXPECT_TRUE(dl.child("base"));
        EXPECT_TRUE(dl.find_child_by_attribute("member", "name", c.member)) << c.type;
    }
}

// Copies by constructor, assignment, the item's clone, the clone commander and a reload draw their own
// curve once the source is gone, and keep the fill flag.
TEST_F(CurveItemsTest, CopiesAndReloadsDrawTheirOwnCurve) {
    auto* list = Make<TNxDisplayList>();
    auto* arc = Make<TNxDisplayListArc>(BqGeCircArc3d({1, 0, 0}, {0, 1, 1}, {1, 0, 0}, 2, 0.5, 2), true);
    auto* circle = Make<TNxDisplayListCircle>(BqGeCircArc3d({0, 1, 0}, {1, 0, 0}, 1.5), true);
    const BqGeEllipArc3d ellipseGeometry({0, 0, 1}, {1, 0, 0}, {0, 0.6, 0.8}, 2, 0.5, 0.3, 4);
    auto* ellipArc = Make<TNxDisplayListEllipArc>(ellipseGeometry, true);
    auto* ellipse = Make<TNxDisplayListEllipse>(BqGeEllipArc3d({0, 0, 1}, {1, 0, 0}, {0, 0.6, 0.8}, 2, 0.5), false);
    // The order of these four calls fixes the indices 0 to 3 that ItemAt uses further down.
    list->Add(arc);
    list->Add(circle);
    list->Add(ellipArc);
    list->Add(ellipse);
    const std::vector<BqGePoint3d> ellipArcLines = Drawn(ellipArc);
    const std::vector<BqGePoint3d> ellipseLines = Drawn(ellipse);
    ASSERT_GT(ellipseLines.size(), 8u);
    // The circle is drawn last because Triangles() below counts the latest draw only. Drawing
    // another item after it would change what that check is about.
    const std::vector<BqGePoint3d> arcLines = Drawn(arc);
    const std::vector<BqGePoint3d> circleLines = Drawn(circle);
    ASSERT_GT(arcLines.size(), 8u);
    EXPECT_GT(Triangles(), 0u); // the filled circle

    std::vector<std::uint8_t> bytes;
    // The segment is saved while the source is alive, and the bytes are loaded only after it is
    // destroyed.
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase other(L"curves-other");
    PKeCloneCommander commander(other.GetSegment());
    const PKeRef<TNxDisplayList> copied = commander.Run(PKeRef<TNxDisplayList>(list));
    auto* byCopy = TNxNewIn<TNxDisplayListArc>(other.GetSegment(), *arc);
    // Made without geometry and then assigned, so the curve and the fill flag can only come from
    // the assignment.
    auto* byAssignment = TNxNewIn<TNxDisplayListCircle>(other.GetSegment());
    *byAssignment = *circle;
    const PKeRef<TNxDisplayListItem> arcClone = arc->Clone(other.GetSegment());
    const PKeRef<TNxDisplayListItem> circleClone = circle->Clone(other.GetSegment());
    const PKeRef<TNxDisplayListItem> ellipArcClone = ellipArc->Clone(other.GetSegment());
    const PKeRef<TNxDisplayListItem> ellipseClone = ellipse->Clone(other.GetSegment());
    auto* ellipseByCopy = TNxNewIn<TNxDisplayListEllipse>(other.GetSegment(), *ellipse);
    auto* ellipArcByAssignment = TNxNewIn<TNxDisplayListEllipArc>(other.GetSegment());
    *ellipArcByAssignment = *ellipArc;
    // From here on the pointers to the list and its items must not be used. The recorded points
    // stand in for them in the comparisons.
    TNxDestroyItem(list);

    PKeDatabase loaded(L"curves-loaded");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *loaded.GetSegment()).IsOk());
    TNxDisplayList* reloaded = nullptr;
    // The typeid test accepts only the exact list type, and this test makes a single list, so the
    // match is unambiguous.
    for (PKeVMeta* object : loaded.GetSegment()->Objects())
        if (typeid(*object) == typeid(TNxDisplayList))
            reloaded = static_cast<TNxDisplayList*>(object);
    ASSERT_NE(reloaded, nullptr);
    ASSERT_NE(copied.GetTarget(), nullptr);

    // The same arc arrives by four routes: clone commander, reload, copy constructor and the
    // item's own clone. The circles below use assignment in place of the copy constructor.
    const std::vector<TNxDisplayListItem*> arcs = {copied->ItemAt(0), reloaded->ItemAt(0), byCopy,
                                                   arcClone.GetTarget()};
    for (TNxDisplayListItem* copy : arcs) {
        ASSERT_EQ(typeid(*copy), typeid(TNxDisplayListArc));
        EXPECT_TRUE(static_cast<TNxDisplayListArc*>(copy)->GetFilled());
        EXPECT_EQ(Drawn(copy), arcLines);
    }
    const std::vector<TNxDisplayListItem*> circles = {copied->ItemAt(1), reloaded->ItemAt(1), byAssignment,
                                                      circleClone.GetTarget()};
    for (TNxDisplayListItem* copy : circles) {
        ASSERT_EQ(typeid(*copy), typeid(TNxDisplayListCircle));
        EXPECT_TRUE(static_cast<TNxDisplayListCircle*>(copy)->GetFilled());
        EXPECT_EQ(Drawn(copy), circleLines);
    }
    // The casts give all elements one pointer type, which the braced list needs to deduce its own.
    for (TNxDisplayListItem* copy :
         {copied->ItemAt(2), reloaded->ItemAt(2), static_cast<TNxDisplayListItem*>(ellipArcByAssignment),
          ellipArcClone.GetTarget()}) {
        ASSERT_EQ(typeid(*copy), typeid(TNxDisplayListEllipArc));
        EXPECT_TRUE(static_cast<TNxDisplayListEllipArc*>(copy)->GetFilled());
        EXPECT_EQ(Drawn(copy), ellipArcLines);
    }
    // This is the one unfilled source, so it shows that a false flag survives too and that copies
    // do not simply end up filled.
    for (TNxDisplayListItem* copy : {copied->ItemAt(3), reloaded->ItemAt(3),
                                     static_cast<TNxDisplayListItem*>(ellipseByCopy), ellipseClone.GetTarget()}) {
        ASSERT_EQ(typeid(*copy), typeid(TNxDisplayListEllipse));
        EXPECT_FALSE(static_cast<TNxDisplayListEllipse*>(copy)->GetFilled());
        EXPECT_EQ(Drawn(copy), ellipseLines);
    }
}

// Records of version 0 of the circular and elliptic items have no fill flag and load unfilled; version 1 keeps the
// stored flag.
TEST_F(CurveItemsTest, OldCurveRecordsLoadUnfilled) {
    for (std::uint16_t version : {0, 1}) {
        RawStream raw;
        // Classes are declared from the root downwards because each one takes the identifier of
        // its base. Only the four curve classes change version, and the bases stay at 0.
        const std::uint32_t vmeta = raw.Class(MetaOf<PKeVMeta>(), 0, RawStream::kNone);
        const std::uint32_t ided = raw.Class(MetaOf<PKeIDed>(), 0, vmeta);
        const std::uint32_t item = raw.Class(MetaOf<TNxDisplayListItem>(), 0, ided);
        const std::uint32_t arcClass = raw.Class(MetaOf<TNxDisplayListArc>(), version, item);
        const std::uint32_t circleClass = raw.Class(MetaOf<TNxDisplayListCircle>(), version, item);
        const std::uint32_t ellipArcClass = raw.Class(MetaOf<TNxDisplayListEllipArc>(), version, item);
        const std::uint32_t ellipseClass = raw.Class(MetaOf<TNxDisplayListEllipse>(), version, item);
        // Writes the base-class part that each record starts with. The blocks nest from derived to
        // base: the first two End calls close PKeVMeta and PKeIDed, the values after them belong
        // to TNxDisplayListItem, and the last End closes it. The caller must already have opened
        // the block of the curve class.
        auto itemPart = [&] {
            raw.Begin(); // TNxDisplayListItem
            raw.Begin(); // PKeIDed
            raw.Begin(); // PKeVMeta
            raw.End();
            raw.End();
            raw.I32(0);
            raw.U32(0);
            raw.U32(0);
            raw.U32(0);
            raw.U32(0);
            raw.End();
        };
        auto triple = [&](double x, double y, double z) {
            raw.F64(x);
            raw.F64(y);
            raw.F64(z);
        };
        raw.Object(arcClass);
        raw.Begin();
        itemPart();
        triple(1, 2, 3); // centre
        triple(0, 0, 1); // normal
        triple(0, 1, 0); // reference vector
        // Radius first, then start and end angle in radians. The radius and the end angle are read
        // back below.
        raw.F64(2);
        raw.F64(0.25);
        raw.F64(1.5);
        // The flag is the last value of a record and exists from version 1 on. A version 0 record
        // ends right after the geometry.
        if (version == 1)
            raw.U8(1);
        raw.End();
        raw.Object(circleClass);
        raw.Begin();
        itemPart();
        // Centre, normal and radius are all a circle stores: it has no reference vector and no
        // angles.
        triple(0, 0, 0);
        triple(1, 0, 0);
        raw.F64(3);
        if (version == 1)
            raw.U8(1);
        raw.End();

        // Both elliptic records have the same layout, except that only the arc carries two angles
        // between the axes and the flag.
        for (const bool withAngles : {true, false}) {
            raw.Object(withAngles ? ellipArcClass : ellipseClass);
            raw.Begin();
            itemPart();
            triple(0, 0, 1); // centre
            raw.F64(4);      // major radius
            raw.F64(1);      // minor radius
            triple(0, 1, 0); // major axis
            triple(0, 0, 1); // minor axis
            if (withAngles) {
                raw.F64(0.5);
                raw.F64(2.5);
            }
            if (version == 1)
                raw.U8(1);
            raw.End();
        }

        PKeDatabase into(L"old-curves");
        const WBxResult r = PKe::LoadSegment(raw.Finish(), *into.GetSegment());
        ASSERT_TRUE(r.IsOk()) << r.Describe().ToUtf8();
        TNxDisplayListArc* arc = nullptr;
        TNxDisplayListCircle* circle = nullptr;
        for (PKeVMeta* object : into.GetSegment()->Objects()) {
            if (auto* a = dynamic_cast<TNxDisplayListArc*>(object))
                arc = a;
            if (auto* c = dynamic_cast<TNxDisplayListCircle*>(object))
                circle = c;
        }
        ASSERT_NE(arc, nullptr);
        ASSERT_NE(circle, nullptr);
        // The checks inside the loop run only for objects that are found, so without this count
        // they would pass even if no elliptic item had been loaded.
        std::size_t elliptic = 0;
        for (PKeVMeta* object : into.GetSegment()->Objects()) {
            if (auto* e = dynamic_cast<TNxDisplayListEllipArc*>(object)) {
                EXPECT_EQ(e->GetFilled(), version == 1);
                EXPECT_DOUBLE_EQ(e->GetArc().majorRadius(), 4);
                EXPECT_DOUBLE_EQ(e->GetArc().endAng(), 2.5);
                EXPECT_TRUE(e->GetArc().majorAxis().isEqualTo({0, 1, 0}));
                ++elliptic;
            }
            if (auto* e = dynamic_cast<TNxDisplayListEllipse*>(object)) {
                EXPECT_EQ(e->GetFilled(), version == 1);
                EXPECT_DOUBLE_EQ(e->GetEllipse().minorRadius(), 1);
                // The record holds no angles, so a loaded ellipse has to be closed by itself.
                EXPECT_TRUE(e->GetEllipse().isClosed());
                ++elliptic;
            }
        }
        EXPECT_EQ(elliptic, 2u);
        EXPECT_EQ(arc->GetFilled(), version == 1);
        EXPECT_EQ(circle->GetFilled(), version == 1);
        EXPECT_TRUE(arc->GetArc().center().isEqualTo({1, 2, 3}));
        EXPECT_DOUBLE_EQ(arc->GetArc().radius(), 2);
        EXPECT_DOUBLE_EQ(arc->GetArc().endAng(), 1.5);
        EXPECT_TRUE(arc->GetArc().refVec().isEqualTo({0, 1, 0}));
        EXPECT_DOUBLE_EQ(circle->GetCircle().radius(), 3);
        EXPECT_TRUE(circle->GetCircle().normal().isEqualTo({1, 0, 0}));
        EXPECT_FALSE(Drawn(arc).empty());
    }
}

namespace {
// Builds the curve from five fit points, with z kept to half the spread of x and y, so at most
// 0.75 from the plane.
BqGeNurbCurve3d RandomSpline(std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-1.5, 1.5);
    BqArray<BqGePoint3d> fit;
    for (int i = 0; i < 5; ++i)
        fit.append(BqGePoint3d(u(rng), u(rng), u(rng) * 0.5));
    return BqGeNurbCurve3d(fit);
}

// Takes its points from the curve's own evalPoint at even steps of the parameter, not of the
// length. Circular and elliptic arcs passed as their own types still go to the overloads above,
// since an exact match wins over a conversion to the base class.
std::vector<BqGePoint3d> Sample(const BqGeCurve3d& curve, const BqGeMatrix3d& m = BqGeMatrix3d::kIdentity) {
    double lo = 0, hi = 0;
    curve.getInterval(lo, hi);
    std::vector<BqGePoint3d> points;
    for (int i = 0; i <= kSamples; ++i)
        points.push_back(m * curve.evalPoint(lo + (hi - lo) * i / kSamples));
    return points;
}
} // namespace

// Splines: ray picks against the sampled curve (the tolerance taken at the ray's point), the world box
// under a non-uniform transform, and copies and reloads that draw the same curve with the source gone.
TEST_F(CurveItemsTest, SplinesPickBoxCopyAndReload) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-2, 2);
    TestSelectionContext selection(&graphics);
    int hits = 0, misses = 0;
    for (int i = 0; i < 40; ++i) {
        const BqGeNurbCurve3d spline = RandomSpline(rng);
        auto* item = Make<TNxDisplayListSpline3d>(spline);
        const std::vector<BqGePoint3d> samples = Sample(spline);
        // 20001 samples and a stride of 7919 share no factor, so each pass aims at a different
        // sample, spread over the whole curve: i = 3 gives 23757 and wraps to index 3756.
        const BqGePoint3d aim = samples[static_cast<std::size_t>(i * 7919) % samples.size()];
        const BqGePoint3d eye(u(rng), u(rng), 8);
        const BqGePoint3d start = eye + (aim - eye) * 0.75;
        const BqGeVector3d dir = aim + BqGeVector3d(u(rng), u(rng), u(rng)) * 0.06 - start;
        const double tolerance = 0.03;
        TNxDLSelectionContext context(&selection, nullptr, BqGeLineSeg3d(start, start + dir), eye, tolerance);
        BqGePoint3d hit;
        const bool picked = item->OnQualify(&context, hit);
        double margin = 1e300;
        for (const BqGePoint3d& p : samples) {
            const double d = HalfLineDistance(p, start, dir);
            // The allowance is taken at the nearest point on the ray, not at the sample as in the
            // arc test. The clamp at 0 matches the one in HalfLineDistance, so distance and
            // allowance refer to the same point.
            const BqGePoint3d onRay = start + dir * std::max(0.0, (p - start).dotProduct(dir) / dir.dotProduct(dir));
            margin = std::min(margin, d - tolerance * onRay.distanceTo(eye) / start.distanceTo(eye));
        }
        if (std::abs(margin) < 2e-3)
            continue;
        EXPECT_EQ(picked, margin < 0) << i;
        (picked ? hits : misses)++;
    }
    EXPECT_GT(hits, 3);
    EXPECT_GT(misses, 3);

    auto* list = Make<TNxDisplayList>();
    BqGeMatrix3d m = BqGeMatrix3d::rotation(0.7, BqGeVector3d(1, 2, 3).normal());
    m[1][1] *= 3;
    m[0][2] += 0.5;
    list->SetTransform(m);
    const BqGeNurbCurve3d spline = RandomSpline(rng);
    auto* item = Make<TNxDisplayListSpline3d>(spline);
    list->Add(item);
    BBox sampled;
    for (const BqGePoint3d& p : Sample(spline, m))
        sampled.Extend(p);
    const BBox world = item->BoundingBoxInWorld(nullptr);
    EXPECT_LT(world.Min().distanceTo(sampled.Min()), 1e-4);
    EXPECT_LT(world.Max().distanceTo(sampled.Max()), 1e-4);

    // Recorded with the item inside a transformed list. The copies made by constructor, assignment
    // and Clone are added to no list in this test, yet they must draw the same points.
    const std::vector<BqGePoint3d> drawn = Drawn(item);
    ASSERT_GT(drawn.size(), 8u);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase other(L"splines-other");
    PKeCloneCommander commander(other.GetSegment());
    const PKeRef<TNxDisplayList> copied = commander.Run(PKeRef<TNxDisplayList>(list));
    auto* byCopy = TNxNewIn<TNxDisplayListSpline3d>(other.GetSegment(), *item);
    auto* byAssignment = TNxNewIn<TNxDisplayListSpline3d>(other.GetSegment());
    *byAssignment = *item;
    const PKeRef<TNxDisplayListItem> clone = item->Clone(other.GetSegment());
    TNxDestroyItem(list);
    PKeDatabase loaded(L"splines-loaded");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *loaded.GetSegment()).IsOk());
    TNxDisplayListSpline3d* reloaded = nullptr;
    // The loop does not stop at a match, so it keeps the last spline in the segment. The item
    // saved with the list is also the last spline this test makes, after the 40 used for picking.
    for (PKeVMeta* object : loaded.GetSegment()->Objects())
        if (auto* s = dynamic_cast<TNxDisplayListSpline3d*>(object))
            reloaded = s;
    ASSERT_NE(reloaded, nullptr);
    ASSERT_NE(copied.GetTarget(), nullptr);
    for (TNxDisplayListItem* copy :
         {copied->ItemAt(0), static_cast<TNxDisplayListItem*>(reloaded), static_cast<TNxDisplayListItem*>(byCopy),
          static_cast<TNxDisplayListItem*>(byAssignment), clone.GetTarget()}) {
        ASSERT_EQ(typeid(*copy), typeid(TNxDisplayListSpline3d));
        const std::vector<BqGePoint3d> again = Drawn(copy);
        // Equal sizes must be certain before the loop below indexes both lists together.
        ASSERT_EQ(again.size(), drawn.size());
        for (std::size_t k = 0; k < drawn.size(); ++k)
            EXPECT_LT(again[k].distanceTo(drawn[k]), 1e-9);
    }
}

namespace {
// Steps through the curve's own parameter interval, so clockwise arcs and arcs through angle 0
// need no special handling.
std::vector<BqGePoint2d> Sample2d(const BqGeCircArc2d& arc) {
    double lo = 0, hi = 0;
    arc.getInterval(lo, hi);
    std::vector<BqGePoint2d> points;
    for (int i = 0; i <= kSamples; ++i)
        points.push_back(arc.evalPoint(lo + (hi - lo) * i / kSamples));
    return points;
}
} // namespace

// 2D arcs: ray picks where the ray meets z = 0 against the sampled arc, no hit for rays parallel to the
// plane, the world box of the whole transformed circle, and the dump of an open arc.
TEST_F(CurveItemsTest, PlaneArcsPickAndBoxInTheirPlane) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-2, 2), a(0, 2 * kPi), r(0.3, 2);
    TestSelectionContext selection(&graphics);
    int hits = 0, misses = 0;
    for (int i = 0; i < 60; ++i) {
        // Every second arc is clockwise, and the random reference vector turns the direction from
        // which its angles count.
        const BqGeCircArc2d arc({u(rng), u(rng)}, r(rng), a(rng), a(rng), BqGeVector2d(u(rng), u(rng)), i % 2 == 1);
        auto* item = Make<TNxDisplayListArc2>(arc);
        const std::vector<BqGePoint2d> samples = Sample2d(arc);
        const BqGePoint2d aim = samples[static_cast<std::size_t>(i * 7919) % samples.size()];
        const BqGePoint3d eye(u(rng), u(rng), 8);
        // The target lies in the plane z = 0 and the ray is aimed exactly at it, so the expected
        // result needs only the distance in x and y from target to arc, however slanted the ray
        // is.
        const BqGePoint3d target(aim.x + u(rng) * 0.05, aim.y + u(rng) * 0.05, 0);
        const BqGePoint3d start = eye + (target - eye) * 0.75;
        const double tolerance = 0.03;
        TNxDLSelectionContext context(&selection, nullptr, BqGeLineSeg3d(start, target), eye, tolerance);
        BqGePoint3d hit;
        const bool picked = item->OnQualify(&context, hit);
        double nearest = 1e300;
        for (const BqGePoint2d& p : samples)
            nearest = std::min(nearest, std::hypot(p.x - target.x, p.y - target.y));
        // The start is measured towards the target itself, so the ratio is 4/3 and the allowance
        // 0.04 in every pass.
        const double allowed = tolerance * target.distanceTo(eye) / start.distanceTo(eye);
        if (std::abs(nearest - allowed) < 2e-3)
            continue;
        EXPECT_EQ(picked, nearest <= allowed) << i;
        // This is checked for misses as well, so a failed pick may not leave a point off the
        // plane.
        EXPECT_DOUBLE_EQ(hit.z, 0);
        (picked ? hits : misses)++;
    }
    EXPECT_GT(hits, 3);
    EXPECT_GT(misses, 3);

    auto* quarter = Make<TNxDisplayListArc2>(BqGeCircArc2d({5, 0}, 1, 0, kPi / 2));
    // The ray runs along the x axis inside the plane and reaches (6, 0, 0), the very start of the
    // arc. It must still miss, because a parallel ray has no single point where it meets the
    // plane.
    TNxDLSelectionContext parallel(&selection, nullptr, BqGeLineSeg3d({0, 0, 0}, {6, 0, 0}), {-1, 0, 0}, 0.5);
    BqGePoint3d hit;
    EXPECT_FALSE(quarter->OnQualify(&parallel, hit));

    auto* list = Make<TNxDisplayList>();
    list->Add(quarter);
    // The world box covers the whole circle, not the quarter. Moved by 10, the centre is at x = 15
    // and radius 1 gives 14 to 16 and -1 to 1. Scaled by 2, the centre is at 10 and radius 2 gives
    // 8 to 12 and -2 to 2. The shift of 7 in z must not appear.
    const struct {
        BqGeMatrix3d m;
        BqGePoint3d min, max;
    } boxes[] = {
        {BqGeMatrix3d::translation({10, 0, 7}), {14, -1, 0}, {16, 1, 0}},
        {BqGeMatrix3d::scaling(2), {8, -2, 0}, {12, 2, 0}},
    };
    for (const auto& b : boxes) {
        list->SetTransform(b.m);
        const BBox world = quarter->BoundingBoxInWorld(nullptr);
        EXPECT_LT(world.Min().distanceTo(b.min), 1e-9);
        EXPECT_LT(world.Max().distanceTo(b.max), 1e-9);
    }
    // The local box, in contrast, fits the quarter arc: 5 to 6 in x and 0 to 1 in y.
    const BBox local = quarter->BoundingBox(nullptr);
    EXPECT_LT(local.Min().distanceTo({5, 0, 0}), 1e-9);
    EXPECT_LT(local.Max().distanceTo({6, 1, 0}), 1e-9);

    PKeDumpAttrs attrs;
    quarter->Dump_Attributes(attrs);
    EXPECT_NE(attrs.Find(L"EndPnt"), nullptr);
    // Pi/2 is 1.5708, shown with three decimals.
    EXPECT_EQ(attrs.Find(L"EndAngle")->value, L"1.571");
}

// A clockwise arc is stored as the counter-clockwise arc over the same points; copies keep it as it is.
TEST_F(CurveItemsTest, PlaneArcsReloadAndCopyOverTheSamePoints) {
    // Covers a clockwise arc with a slanted reference vector, a clockwise one whose start angle is
    // larger than its end, a counter-clockwise one and a full circle.
    const BqGeCircArc2d arcs[] = {
        BqGeCircArc2d({1, 2}, 1.5, 0.3, 2.0, BqGeVector2d(1, 1), true),
        BqGeCircArc2d({1, 2}, 1.5, 5.0, 1.0, BqGeVector2d(0, 1), true),
        BqGeCircArc2d({1, 2}, 1.5, 0.3, 2.0, BqGeVector2d(1, 0), false),
        BqGeCircArc2d({0, 0}, 2),
    };
    auto* list = Make<TNxDisplayList>();
    for (const BqGeCircArc2d& arc : arcs)
        list->Add(Make<TNxDisplayListArc2>(arc));
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase other(L"arcs2-other");
    std::vector<PKeRef<TNxDisplayListItem>> clones;
    for (std::size_t i = 0; i < 4; ++i)
        clones.push_back(list->ItemAt(i)->Clone(other.GetSegment()));
    TNxDestroyItem(list);
    PKeDatabase loaded(L"arcs2-loaded");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *loaded.GetSegment()).IsOk());
    TNxDisplayList* reloaded = nullptr;
    for (PKeVMeta* object : loaded.GetSegment()->Objects())
        if (typeid(*object) == typeid(TNxDisplayList))
            reloaded = static_cast<TNxDisplayList*>(object);
    ASSERT_NE(reloaded, nullptr);
    for (std::size_t i = 0; i < 4; ++i) {
        for (TNxDisplayListItem* copy : {reloaded->ItemAt(i), clones[i].GetTarget()}) {
            // A reloaded arc may run the other way, so its samples can come in a different order.
            // The comparison therefore asks for the closest point and does not match samples by
            // index.
            const BqGeCircArc2d& back = static_cast<TNxDisplayListArc2*>(copy)->GetArc();
            // Every point of either arc lies on the other.
            for (const BqGePoint2d& p : Sample2d(arcs[i]))
                ASSERT_LT(back.closestPointTo(p).distanceTo(p), 1e-7) << i;
            // One direction alone is not enough: if the arc came back as the full circle, every
            // original point would still lie on it, and only this second loop would notice.
            for (const BqGePoint2d& p : Sample2d(back))
                ASSERT_LT(arcs[i].closestPointTo(p).distanceTo(p), 1e-7) << i;
            EXPECT_FALSE(Drawn(copy).empty());
        }
    }
}

namespace {
// Places the plane curve at z = 0 before applying the matrix, so the result can have a height when
// the matrix has one.
std::vector<BqGePoint3d> SamplePlane(const BqGeCurve2d& curve, const BqGeMatrix3d& m = BqGeMatrix3d::kIdentity) {
    double lo = 0, hi = 0;
    curve.getInterval(lo, hi);
    std::vector<BqGePoint3d> points;
    for (int i = 0; i <= kSamples; ++i) {
        const BqGePoint2d p = curve.evalPoint(lo + (hi - lo) * i / kSamples);
        points.push_back(m * BqGePoint3d(p.x, p.y, 0));
    }
    return points;
}
} // namespace

// Plane elliptic arcs (either sense) and plane splines: world boxes hold the rotated, scaled curve (tightly
// for the ellipse), ray picks meet the plane, and copies and reloads keep every point.
TEST_F(CurveItemsTest, PlaneEllipsesAndSplinesBoxPickCopyAndReload) {
    BqArray<BqGePoint2d> fit;
    for (const BqGePoint2d& p : {BqGePoint2d(0, 0), BqGePoint2d(1, 2), BqGePoint2d(2, -1), BqGePoint2d(4, 0.5)})
        fit.append(p);
    const BqGeNurbCurve2d splineGeometry(fit);
    // The sense comes from the axes: with (1, 1) and (-1, 1) the minor axis is a left turn from
    // the major one, with (1, 1) and (1, -1) a right turn. Radii and angles are the same.
    const BqGeEllipArc2d ccw({1, 1}, BqGeVector2d(1, 1), BqGeVector2d(-1, 1), 2, 0.5, 0.4, 3.5);
    const BqGeEllipArc2d cw({1, 1}, BqGeVector2d(1, 1), BqGeVector2d(1, -1), 2, 0.5, 0.4, 3.5);
    auto* list = Make<TNxDisplayList>();
    std::vector<TNxDisplayListItem*> items = {Make<TNxDisplayListEllipArc2>(ccw), Make<TNxDisplayListEllipArc2>(cw),
                                              Make<TNxDisplayListSpline2d>(splineGeometry)};
    // Runs parallel to items and to the order in the list, so one index serves all three.
    const std::vector<const BqGeCurve2d*> curves = {&ccw, &cw, &splineGeometry};
    for (TNxDisplayListItem* item : items)
        list->Add(item);

    BqGeMatrix3d m = BqGeMatrix3d::rotation(kPi / 4, BqGeVector3d(0, 0, 1));
    m[0][0] *= 1.5;
    m[2][3] = 3;
    list->SetTransform(m);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const BBox world = items[i]->BoundingBoxInWorld(nullptr);
        // The matrix lifts the curve to z = 3, but the world box of a plane item stays at z = 0.
        // The samples are flattened below for the same reason.
        EXPECT_DOUBLE_EQ(world.Min().z, 0);
        EXPECT_DOUBLE_EQ(world.Max().z, 0);
        BBox sampled;
        for (const BqGePoint3d& p : SamplePlane(*curves[i], m))
            sampled.Extend(BqGePoint3d(p.x, p.y, 0));
        EXPECT_LE(world.Min().x, sampled.Min().x + 1e-9) << i;
        EXPECT_LE(world.Min().y, sampled.Min().y + 1e-9) << i;
        EXPECT_GE(world.Max().x, sampled.Max().x - 1e-9) << i;
        EXPECT_GE(world.Max().y, sampled.Max().y - 1e-9) << i;
        // Only the two ellipses must fit tightly. The box of the spline may be larger than the
        // curve, as long as it holds it.
        if (i < 2) {
            EXPECT_LT(world.Min().distanceTo(sampled.Min()), 1e-4) << i;
            EXPECT_LT(world.Max().distanceTo(sampled.Max()), 1e-4) << i;
        }
    }
    // The rays below are aimed at untransformed points of the plane, so the transform has to go
    // first. The copies and the saved bytes are also made from the list in this state.
    list->SetTransform(BqGeMatrix3d::kIdentity);

    TestSelectionContext selection(&graphics);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::vector<BqGePoint3d> samples = SamplePlane(*curves[i]);
        const BqGePoint3d on = samples[kSamples / 3];
        const struct {
            BqGeVector3d offset;
            bool hit;
        } rays[] = {{{0, 0, 0}, true}, {{0.02, 0, 0}, true}, {{0, 0.5, 0}, false}};
        for (const auto& r : rays) {
            const BqGePoint3d target = on + r.offset;
            double nearest = 1e300;
            for (const BqGePoint3d& p : samples)
                nearest = std::min(nearest, p.distanceTo(target));
            // The expected result comes from the nearest sample, because a shifted target may land
            // close to another part of the curve. The ray starts at the eye itself, so the bound
            // is the plain tolerance, without the scaling by distance used in the other tests.
            const bool expected = nearest <= 0.05;
            TNxDLSelectionContext context(&selection, nullptr, BqGeLineSeg3d(target + BqGeVector3d(0.3, 0, 2), target),
                                          target + BqGeVector3d(0.3, 0, 2), 0.05);
            BqGePoint3d hit;
            EXPECT_EQ(items[i]->OnQualify(&context, hit), expected) << i;
        }
    }

    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase other(L"plane-curves-other");
    PKeCloneCommander commander(other.GetSegment());
    const PKeRef<TNxDisplayList> copied = commander.Run(PKeRef<TNxDisplayList>(list));
    std::vector<PKeRef<TNxDisplayListItem>> clones;
    for (TNxDisplayListItem* item : items)
        clones.push_back(item->Clone(other.GetSegment()));
    TNxDestroyItem(list);
    PKeDatabase loaded(L"plane-curves-loaded");
    ASSERT_TRUE(PKe::LoadSegment(bytes, *loaded.GetSegment()).IsOk());
    TNxDisplayList* reloaded = nullptr;
    for (PKeVMeta* object : loaded.GetSegment()->Objects())
        if (typeid(*object) == typeid(TNxDisplayList))
            reloaded = static_cast<TNxDisplayList*>(object);
    ASSERT_NE(reloaded, nullptr);
    ASSERT_NE(copied.GetTarget(), nullptr);
    for (std::size_t i = 0; i < items.size(); ++i) {
        for (TNxDisplayListItem* copy : {reloaded->ItemAt(i), copied->ItemAt(i), clones[i].GetTarget()}) {
            // The two item types share no accessor for their curve here, so a base pointer
            // collects either one. It stays null for any other type, which the assertion below
            // catches.
            const BqGeCurve2d* back = nullptr;
            if (auto* e = dynamic_cast<TNxDisplayListEllipArc2*>(copy))
                back = &e->GetArc();
            else if (auto* sp = dynamic_cast<TNxDisplayListSpline2d*>(copy))
                back = &sp->GetSpline();
            ASSERT_NE(back, nullptr) << i;
            const std::vector<BqGePoint3d> a = SamplePlane(*curves[i]), b = SamplePlane(*back);
            // Points are compared at the same step, so direction and parameter range must survive
            // along with the shape, for the clockwise ellipse too. Every 97th sample makes 207
            // comparisons per copy.
            for (std::size_t k = 0; k < a.size(); k += 97)
                ASSERT_LT(a[k].distanceTo(b[k]), 1e-9) << i;
            EXPECT_FALSE(Drawn(copy).empty());
        }
    }
}
