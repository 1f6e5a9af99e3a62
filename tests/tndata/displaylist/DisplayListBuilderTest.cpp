/*
 * Checks the functions in TNxDisplayListBuilder that turn geometry into display list items and
 * append them to a list. One test runs a table of makers against a single list, then compares the
 * list with the returned items by class and position. The other sends curves of several kinds
 * through GenItem and follows the size of the list to see which kinds yield an item. Both look up
 * earlier results by index, so the order of the table rows is part of the test.
 */
#include "displaylist/DisplayListBuilder.h"

#include "bqge/CircArc2d.h"
#include "bqge/CircArc3d.h"
#include "bqge/EllipArc2d.h"
#include "bqge/EllipArc3d.h"
#include "bqge/ExternalCurve3d.h"
#include "bqge/LinearEnt3d.h"
#include "bqge/NurbCurve2d.h"
#include "bqge/NurbCurve3d.h"
#include "bqge/Polyline3d.h"
#include "displaylist/items/Arc.h"
#include "displaylist/items/Arc2.h"
#include "displaylist/items/EllipArc.h"
#include "displaylist/items/EllipArc2.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/Point.h"
#include "displaylist/items/PolyLine.h"
#include "displaylist/items/Spline2d.h"
#include "displaylist/items/Spline3d.h"
#include "displaylist/items/Text.h"
#include "tndata/displaylist/DisplayListTestSupport.h"

#include <functional>
#include <typeinfo>

namespace TB = TNxDisplayListBuilder;

namespace {

// The curve is built from three fit points, the count that the curve test reads back through
// numFitPoints(). The last point leaves the plane z = 0.
BqGeNurbCurve3d Spline3() {
    BqArray<BqGePoint3d> fit;
    for (const BqGePoint3d& p : {BqGePoint3d(0, 0, 0), BqGePoint3d(1, 1, 0), BqGePoint3d(2, 0, 1)})
        fit.append(p);
    return BqGeNurbCurve3d(fit);
}

// Has the x and y of Spline3 without its z.
BqGeNurbCurve2d Spline2() {
    BqArray<BqGePoint2d> fit;
    for (const BqGePoint2d& p : {BqGePoint2d(0, 0), BqGePoint2d(1, 1), BqGePoint2d(2, 0)})
        fit.append(p);
    return BqGeNurbCurve2d(fit);
}

// Adds one check of a whole list to the common fixture. It runs after the makers, and the vector
// it returns can be compared with the items they handed back, so an item that is missing, doubled
// or out of place shows as a difference.
class DisplayListBuilderTest : public DisplayListTest {
protected:
    /// The items of `list` in order, each checked for id 0, the list as parent and the list's segment.
    std::vector<TNxDisplayListItem*> Items(TNxDisplayList* list) {
        std::vector<TNxDisplayListItem*> items;
        for (std::size_t i = 0; i < list->Size(); ++i) {
            TNxDisplayListItem* item = list->ItemAt(i);
            EXPECT_EQ(item->GetItemID(), 0);
            EXPECT_EQ(item->GetParent().GetTarget(), list);
            EXPECT_EQ(PKe::SegmentOf(item), seg());
            items.push_back(item);
        }
        return items;
    }
};

} // namespace

// Every maker appends one item of its class, in call order, and returns it; 2D geometry lies in z = 0.
TEST_F(DisplayListBuilderTest, MakersAppendTheirItemInTheListsSegment) {
    auto* list = Make<TNxDisplayList>();
    // The makers take the list by reference object, while the raw pointer is kept for reading the
    // list afterwards.
    const PKeRef<TNxDisplayList> ref(list);
    const BqGeCircArc3d circle({1, 2, 3}, {0, 0, 1}, 2);
    const BqGeEllipArc3d ellipse({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3, 1, 0, 2);
    // The makers return references to different classes, so each is wrapped in a lambda that hands
    // back the common base pointer. The position of a row is its index in `made`, and the checks
    // further down use those numbers: 8 to 11 are the lines, 14 to 17 the points. A new row
    // therefore belongs at the end. The circle and the ellipse each go to two makers, which shows
    // that the maker called, not the geometry, decides the class.
    const struct {
        std::function<TNxDisplayListItem*()> make;
        const std::type_info& type;
    } cases[] = {
        {[&] {
             return TB::GenItemArc(ref, BqGeCircArc2d({1, 1}, 2, 0, 1)).GetTarget();
         },
         typeid(TNxDisplayListArc2)},
        {[&] { return TB::GenItemArc(ref, circle, true).GetTarget(); }, typeid(TNxDisplayListArc)},
        {[&] { return TB::GenItemCircle(ref, circle, true).GetTarget(); }, typeid(TNxDisplayListCircle)},
        {[&] {
             return TB::GenItemEllipArc(ref, BqGeEllipArc2d({0, 0}, {1, 0}, {0, 1}, 2, 1, 0, 1)).GetTarget();
         },
         typeid(TNxDisplayListEllipArc2)},
        {[&] { return TB::GenItemEllipArc(ref, ellipse, false).GetTarget(); }, typeid(TNxDisplayListEllipArc)},
        {[&] { return TB::GenItemEllipse(ref, ellipse, true).GetTarget(); }, typeid(TNxDisplayListEllipse)},
        {[&] { return TB::GenItemSpline2d(ref, Spline2()).GetTarget(); }, typeid(TNxDisplayListSpline2d)},
        {[&] { return TB::GenItemSpline3d(ref, Spline3()).GetTarget(); }, typeid(TNxDisplayListSpline3d)},
        {[&] {
             return TB::GenItemLine(ref, BqGeLineSeg3d({1, 2, 3}, {4, 5, 6})).GetTarget();
         },
         typeid(TNxDisplayListLine)},
        {[&] {
             return TB::GenItemLine(ref, BqGeLineSeg2d({1, 2}, {4, 5})).GetTarget();
         },
         typeid(TNxDisplayListLine)},
        {[&] { return TB::GenItemLine(ref, BqGePoint3d(1, 2, 3), BqGePoint3d(4, 5, 6)).GetTarget(); },
         typeid(TNxDisplayListLine)},
        {[&] { return TB::GenItemLine(ref, BqGePoint2d(1, 2), BqGePoint2d(4, 5)).GetTarget(); },
         typeid(TNxDisplayListLine)},
        {[&] {
             return TB::GenItemPolyLine(ref, std::vector<BqGePoint3d>{{0, 0, 0}, {1, 0, 0}}).GetTarget();
         },
         typeid(TNxDisplayListPolyLine)},
        {[&] {
             BqArray<BqGePoint3d> fit;
             for (const BqGePoint3d& p : {BqGePoint3d(0, 0, 0), BqGePoint3d(0, 1, 0), BqGePoint3d(0, 1, 1)})
                 fit.append(p);
             return TB::GenItemPolyLine(ref, BqGePolyline3d(fit)).GetTarget();
         },
         typeid(TNxDisplayListPolyLine)},
        {[&] { return TB::GenItemPoint(ref, BqGePoint3d(1, 2, 3)).GetTarget(); }, typeid(TNxDisplayListPoint)},
        {[&] { return TB::GenItemPoint(ref, BqGePoint2d(1, 2), 7).GetTarget(); }, typeid(TNxDisplayListPoint)},
        {[&] { return TB::GenItemHotPoint(ref, BqGePoint3d(1, 2, 3), 12).GetTarget(); }, typeid(TNxDisplayListPoint)},
        {[&] { return TB::GenItemHotPoint(ref, BqGePoint2d(1, 2), 13).GetTarget(); }, typeid(TNxDisplayListPoint)},
        {[&] {
             return TB::GenItemText(ref, WBxString16(L"hi"), BqGePoint3d(1, 2, 3), BqGeVector3d(0, 1, 0)).GetTarget();
         },
         typeid(TNxDisplayListText)},
        {[&] {
             // This vector dies when the lambda returns, while the connectivity of the mesh is
             // read much later, so the item has to hold its own copy of the indices.
             const std::vector<std::uint32_t> indices = {0, 1, 2};
             return TB::GenItemMesh(ref, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, &indices, nullptr).GetTarget();
         },
         typeid(TNxDisplayListMesh)},
    };
    std::vector<TNxDisplayListItem*> made;
    for (const auto& c : cases) {
        TNxDisplayListItem* item = c.make();
        // Stops on null, because the typeid of a dereferenced null pointer would throw.
        ASSERT_NE(item, nullptr);
        // typeid on the object compares the exact dynamic class. A class derived from the expected
        // one does not match, as it would with dynamic_cast.
        EXPECT_EQ(typeid(*item), c.type) << c.type.name();
        made.push_back(item);
    }
    // Comparing the pointers checks count, order and identity at once: the twenty calls must have
    // left exactly these twenty items.
    EXPECT_EQ(Items(list), made);

    EXPECT_TRUE(static_cast<TNxDisplayListArc*>(made[1])->GetFilled());
    EXPECT_TRUE(static_cast<TNxDisplayListCircle*>(made[2])->GetCircle().center().isEqualTo({1, 2, 3}));
    EXPECT_FALSE(static_cast<TNxDisplayListEllipArc*>(made[4])->GetFilled());
    EXPECT_TRUE(static_cast<TNxDisplayListEllipse*>(made[5])->GetFilled());
    // Rows 9 and 11 pass 2D input, a segment and a pair of points, and both must come out as (1,
    // 2, 0) to (4, 5, 0). Row 8 below passes a 3D segment and keeps its z of 6.
    for (std::size_t i : {9u, 11u}) {
        const auto* line = static_cast<TNxDisplayListLine*>(made[i]);
        EXPECT_TRUE(line->GetStartPt().isEqualTo({1, 2, 0}));
        EXPECT_TRUE(line->GetEndPt().isEqualTo({4, 5, 0}));
    }
    EXPECT_TRUE(static_cast<TNxDisplayListLine*>(made[8])->GetEndPt().isEqualTo({4, 5, 6}));
    // Row 14 gives no symbol and gets 0; the numbers 7, 12 and 13 of the other rows must arrive as
    // they were passed, for plain points and hot points alike.
    const struct {
        std::size_t at;
        BqGePoint3d point;
        std::int32_t symbol;
    } points[] = {{14, {1, 2, 3}, 0}, {15, {1, 2, 0}, 7}, {16, {1, 2, 3}, 12}, {17, {1, 2, 0}, 13}};
    for (const auto& p : points) {
        const auto* point = static_cast<TNxDisplayListPoint*>(made[p.at]);
        EXPECT_TRUE(point->GetPoint().isEqualTo(p.point)) << p.at;
        EXPECT_EQ(point->GetMarkerSymbol(), p.symbol) << p.at;
    }
    EXPECT_EQ(static_cast<TNxDisplayListPolyLine*>(made[12])->GetNumPoints(), 2);
    EXPECT_EQ(static_cast<TNxDisplayListPolyLine*>(made[13])->GetNumPoints(), 3);
    EXPECT_TRUE(static_cast<TNxDisplayListPolyLine*>(made[13])->GetEndPt().isEqualTo({0, 1, 1}));
    EXPECT_EQ(static_cast<TNxDisplayListText*>(made[18])->GetString(), WBxString16(L"hi"));
    EXPECT_EQ(static_cast<TNxDisplayListMesh*>(made[19])->GetConnectivityRef().size(), 3u);

    // Without a live list nothing is made.
    EXPECT_EQ(TB::GenItemPoint(PKeRef<TNxDisplayList>(), BqGePoint3d()).GetTarget(), nullptr);
}

// A curve becomes the item of its kind; kinds without one, and external curves without a native spline,
// give null and leave the list as it was.
TEST_F(DisplayListBuilderTest, CurvesBecomeTheItemOfTheirKind) {
    auto* list = Make<TNxDisplayList>();
    const PKeRef<TNxDisplayList> ref(list);
    const BqGeCircArc3d circle({0, 0, 0}, {0, 0, 1}, 2);
    const BqGeEllipArc3d ellipse({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 3, 1, 0, 2);
    const BqGeLineSeg3d segment({1, 0, 0}, {2, 0, 0});
    const BqGeNurbCurve3d spline = Spline3();
    // The content of an external curve decides. The one around a spline becomes a spline item,
    // while the one around a circle gives nothing, although the bare circle in the first row has
    // an item of its own. The third has no content.
    const BqGeExternalCurve3d external(spline);
    const BqGeExternalCurve3d externalArc(circle);
    const BqGeExternalCurve3d empty;
    const BqGeRay3d ray({0, 0, 0}, {1, 0, 0});
    BqArray<BqGePoint3d> fit;
    fit.append(BqGePoint3d(0, 0, 0));
    fit.append(BqGePoint3d(3, 0, 0));
    const BqGePolyline3d polyline(fit);
    // The expected class is held by pointer here, so that null can stand for no item. Five of the
    // eight rows have one.
    const struct {
        const BqGeCurve3d* curve;
        const std::type_info* type; // null: no item
    } cases3[] = {
        {&circle, &typeid(TNxDisplayListArc)},
        {&ellipse, &typeid(TNxDisplayListEllipArc)},
        {&segment, &typeid(TNxDisplayListLine)},
        {&spline, &typeid(TNxDisplayListSpline3d)},
        {&external, &typeid(TNxDisplayListSpline3d)},
        {&externalArc, nullptr},
        {&empty, nullptr},
        {&ray, nullptr},
    };
    std::size_t expectedSize = 0;
    for (const auto& c : cases3) {
        const PKeRef<TNxDisplayListItem> item = TB::GenItem(ref, *c.curve, true);
        // Compares presence with expected presence, and stops on a mismatch so that the typeid
        // below never sees a null item.
        ASSERT_EQ(item.GetTarget() != nullptr, c.type != nullptr) << c.curve->type();
        if (c.type) {
            EXPECT_EQ(typeid(*item.GetTarget()), *c.type);
            // The counter is the next free slot before the increment and the expected size after
            // it. The external spline, for example, is found at slot 4 and brings the size to 5.
            EXPECT_EQ(list->ItemAt(expectedSize++), item.GetTarget());
        }
        // Checked for the refused curves too: a null result must not have appended anything.
        EXPECT_EQ(list->Size(), expectedSize);
    }
    // A circle is passed on as a closed arc with the fill flag.
    const auto* arc = static_cast<TNxDisplayListArc*>(list->ItemAt(0));
    // The first five rows all yield items, so their row numbers are also their positions in the
    // list.
    EXPECT_TRUE(arc->GetFilled());
    EXPECT_DOUBLE_EQ(arc->GetArc().radius(), 2);
    EXPECT_TRUE(static_cast<TNxDisplayListEllipArc*>(list->ItemAt(1))->GetFilled());
    EXPECT_EQ(static_cast<TNxDisplayListSpline3d*>(list->ItemAt(4))->GetSpline().numFitPoints(), 3);

    const BqGeLineSeg2d flat({1, 2}, {3, 4});
    const BqGeNurbCurve2d spline2 = Spline2();
    const BqGeCircArc2d arc2({0, 0}, 1);
    EXPECT_EQ(typeid(*TB::GenItem(ref, flat, false).GetTarget()), typeid(TNxDisplayListLine));
    // GenItem appends, so the item just made is the last one in the list.
    EXPECT_TRUE(static_cast<TNxDisplayListLine*>(list->ItemAt(list->Size() - 1))->GetEndPt().isEqualTo({3, 4, 0}));
    EXPECT_EQ(typeid(*TB::GenItem(ref, spline2, false).GetTarget()), typeid(TNxDisplayListSpline2d));
    // Taken after the two successful calls, when the list holds 5 + 2 = 7 items. A 2D arc has a
    // maker of its own in GenItemArc, but GenItem returns null for it and must leave the size at
    // 7.
    const std::size_t before = list->Size();
    EXPECT_EQ(TB::GenItem(ref, arc2, false).GetTarget(), nullptr);
    EXPECT_EQ(list->Size(), before);
}
