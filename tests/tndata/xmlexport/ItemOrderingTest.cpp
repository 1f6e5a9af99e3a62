/*
 * Checks the order in which display list items are exported to XML, both through whole lists and
 * through the comparison functions themselves. The fixture builds lists from indices into a fixed
 * table, and those indices double as item ids, so a sorted list can be read back as a sequence of
 * numbers. `Ids` asks for the sorted items directly, while `Sorted` exports the list and returns
 * its text. The shuffle tests compare that text over many stored orders, and the edit tests change
 * an item between two sorts or comparisons to show that the second one sees the change.
 */
#include "xmlexport/ItemOrdering.h"

#include "displaylist/items/Arc.h"
#include "displaylist/items/EllipStrip.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/Point.h"
#include "displaylist/items/PointSet.h"
#include "displaylist/items/Text.h"
#include "primattr/PrimAttrStack.h"
#include "primattr/VisibilityAttrs.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "xmlexport/XMLContext.h"

#include <algorithm>
#include <functional>
#include <random>
#include <string>

namespace {

/// One item of a test list, made afresh for every list: a text at a point, a line, or a nested list of
/// one text.
struct Spec {
    enum Kind { kText, kLine, kNested } kind;
    BqGePoint3d a, b;
};

// An entry's index is also the id that `ListOf` gives its item, so reordering this table changes
// the ids expected in the tests. Only the line entries use `b`.
const std::vector<Spec> kSpecs = {
    {Spec::kText, {3, 0, 0}, {}},        {Spec::kText, {0, 0, 0}, {}},        {Spec::kText, {0, 2, 0}, {}},
    {Spec::kLine, {1, 0, 0}, {0, 0, 0}}, {Spec::kLine, {0, 0, 5}, {0, 1, 0}}, {Spec::kLine, {-1, 0, 0}, {4, 4, 4}},
    {Spec::kNested, {2, 0, 0}, {}},      {Spec::kNested, {-2, 0, 0}, {}},     {Spec::kText, {0, 0, -7}, {}},
};

} // namespace

class ItemOrderingTest : public DisplayListTest {
protected:
    TNxDisplayListItem* MakeItem(const Spec& spec) {
        switch (spec.kind) {
        case Spec::kText: return Make<TNxDisplayListText>(WBxString16(L"t"), spec.a, BqGeVector3d(1, 0, 0));
        case Spec::kLine: return Line(spec.a, spec.b);
        case Spec::kNested: {
            // The inner text takes the spec's position, so two nested lists differ only in where
            // their text lies.
            auto* nested = Make<TNxDisplayList>();
            nested->Add(Make<TNxDisplayListText>(WBxString16(L"n"), spec.a, BqGeVector3d(1, 0, 0)), 50);
            return nested;
        }
        }
        // Reached only for a `kind` outside the enum, since the three cases above return.
        return nullptr;
    }
    /// The specs in `order`, each under its own id, with an empty slot first.
    TNxDisplayList* ListOf(const std::vector<std::size_t>& order) {
        auto* list = Make<TNxDisplayList>();
        // Putting the first item at slot 1 of a list that is still empty is what leaves slot 0
        // without an item. `order` must hold at least one index, because `order[0]` is read
        // unchecked.
        list->Add(1, MakeItem(kSpecs[order[0]]), static_cast<int>(order[0]));
        for (std::size_t i = 1; i < order.size(); ++i)
            list->Add(MakeItem(kSpecs[order[i]]), static_cast<int>(order[i]));
        return list;
    }
    // Uses a new context for each call, so the text holds this one export alone and two results
    // can be compared whole.
    static std::string Sorted(const TNxDisplayList* list) {
        TNxXMLContext context(nullptr);
        context.sortDisplayLists(true);
        list->AddToXML(&context);
        return context.RootXmlElement().ToXml(false);
    }
    static std::vector<std::int32_t> Ids(const TNxDisplayList* list) {
        const TNxSortedItems* sorted = nullptr;
        GatherSortedDisplayLists(&list->GetItemList(), sorted);
        std::vector<std::int32_t> ids;
        for (const auto& ref : *sorted)
            ids.push_back(ref.GetTarget()->GetItemID());
        // The ids have been copied out by now. `sorted` points at storage that this function does
        // not own, so it must not be read after this call.
        TNxFreeSortedDisplayLists();
        return ids;
    }
};

TEST_F(ItemOrderingTest, ShuffledItemsGiveTheSameSortedXml) {
    std::vector<std::size_t> order(kSpecs.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const TNxDisplayList* first = ListOf(order);
    // Nested lists first (the one whose text lies further left first), then texts by position, then lines
    // with their ends in order; the empty slot is left out.
    EXPECT_EQ(Ids(first), (std::vector<std::int32_t>{7, 6, 8, 1, 2, 0, 5, 3, 4}));
    const std::string expected = Sorted(first);
    // An empty slot is written as this element, as the unsorted export at the end shows, so its
    // absence means that the slot was dropped.
    EXPECT_EQ(expected.find("<dlitem/>"), std::string::npos);
    // The fixed seed repeats the same shuffles on each run. Each round shuffles the order left by
    // the round before, and the round number is printed on failure.
    std::mt19937 rng(7);
    for (int round = 0; round < 12; ++round) {
        std::shuffle(order.begin(), order.end(), rng);
        EXPECT_EQ(Sorted(ListOf(order)), expected) << round;
    }
    // Unsorted, the stored order with the empty slot.
    TNxXMLContext plain(nullptr);
    first->AddToXML(&plain);
    EXPECT_NE(plain.RootXmlElement().ToXml(false).find("<dlitem/>"), std::string::npos);
}

TEST_F(ItemOrderingTest, AnEditedListIsSortedAfreshThroughTheSameContext) {
    auto* list = Make<TNxDisplayList>();
    auto* a = Make<TNxDisplayListText>(WBxString16(L"a"), BqGePoint3d(0, 0, 0), BqGeVector3d(1, 0, 0));
    auto* b = Make<TNxDisplayListText>(WBxString16(L"b"), BqGePoint3d(1, 0, 0), BqGeVector3d(1, 0, 0));
    list->Add(a, 1);
    list->Add(b, 2);
    TNxXMLContext context(nullptr);
    context.sortDisplayLists(true);
    const auto firstText = [&]() -> std::string {
        list->AddToXML(&context);
        const std::string xml = context.RootXmlElement().ToXml(false);
        // Both exports go into the same context, so the second text still contains the first.
        // Searching from the last list element looks at the newest export alone, and the closing
        // quote keeps `TNxDisplayListText` from matching.
        const std::size_t last = xml.rfind("\"TNxDisplayList\"");
        return xml.find(">a<", last) < xml.find(">b<", last) ? "a" : "b";
    };
    EXPECT_EQ(firstText(), "a");
    // Moves `a` from x 0 to x 5, past `b` at x 1. The order turns round only if the second export
    // does not reuse the first sort.
    a->SetPosition({5, 0, 0});
    EXPECT_EQ(firstText(), "b");
}

TEST_F(ItemOrderingTest, ACalledComparisonSeesAnEditedList) {
    auto* a = Make<TNxDisplayList>();
    auto* b = Make<TNxDisplayList>();
    auto* textA = Make<TNxDisplayListText>(WBxString16(L"a"), BqGePoint3d(0, 0, 0), BqGeVector3d(1, 0, 0));
    a->Add(textA, 1);
    b->Add(Make<TNxDisplayListText>(WBxString16(L"b"), BqGePoint3d(1, 0, 0), BqGeVector3d(1, 0, 0)), 1);
    EXPECT_TRUE(CompareDisplayListItemsByType(a, b));
    textA->SetPosition({5, 0, 0});
    // The lists are compared by what they hold: first x 0 against 1, now 5 against 1. Asking in
    // both directions tells a reversed order from a tie, which would give false twice.
    EXPECT_FALSE(CompareDisplayListItemsByType(a, b));
    EXPECT_TRUE(CompareDisplayListItemsByType(b, a));
}

TEST_F(ItemOrderingTest, ComparisonsWithinTheTolerance) {
    const auto text = [&](const BqGePoint3d& p) {
        return PKeRef<TNxDisplayListItem>(Make<TNxDisplayListText>(WBxString16(L"t"), p, BqGeVector3d(1, 0, 0)));
    };
    const auto line = [&](const BqGePoint3d& p, const BqGePoint3d& q) {
        return PKeRef<TNxDisplayListItem>(Line(p, q));
    };
    const auto list = [&](std::vector<PKeRef<TNxDisplayListItem>> items) {
        auto* l = Make<TNxDisplayList>();
        for (auto& item : items)
            l->Add(item);
        return PKeRef<TNxDisplayListItem>(l);
    };
    // This text lies at x -9, further left than anything else in the table. In "first visible" it
    // must be passed over, so that 3 is compared with 1 and the second list comes first. If it
    // counted, the first list would win.
    auto hidden = text({-9, 0, 0});
    hidden->GetAttributes(true)->Push(Make<TNxVisibilityPrimAttr>(false, 1));
    // In "y decides" the x values differ by 0.5e-6, which counts as equal, so y 0 against 5
    // settles it. In "names" the line comes before the text although its points lie further out,
    // which is the reverse of how texts and lines are sorted inside one list.
    struct Case {
        const char* what;
        PKeRef<TNxDisplayListItem> a, b;
        // Expected answers for (a, b) and for (b, a). Both false means a tie, and no case expects
        // both to be true.
        bool aFirst, bFirst;
    } cases[] = {
        {"y decides", text({0, 0, 0}), text({0.5e-6, 5, 0}), true, false},
        {"tie", text({0, 0, 0}), text({0.5e-6, 0, 0.9e-6}), false, false},
        {"reversed line", line({1, 0, 0}, {0, 0, 0}), line({0, 0, 0}, {1, 0, 0}), false, false},
        {"second end", line({0, 0, 0}, {1, 0, 0}), line({0, 0, 0}, {2, 0, 0}), true, false},
        {"names", line({9, 9, 9}, {9, 9, 9}), text({0, 0, 0}), true, false},
        {"empty list", list({}), list({text({0, 0, 0})}), true, false},
        {"two empty", list({}), list({}), false, false},
        {"text before line", list({text({9, 0, 0})}), list({line({0, 0, 0}, {1, 0, 0})}), true, false},
        {"first visible", list({hidden, text({3, 0, 0})}), list({text({1, 0, 0})}), false, true},
        {"nested first", list({list({line({0, 0, 0}, {0, 0, 1})})}), list({text({0, 0, 0})}), true, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TNxXMLContextUtil::CompareTNxDisplayListItems(c.a, c.b), c.aFirst) << c.what;
        EXPECT_EQ(TNxXMLContextUtil::CompareTNxDisplayListItems(c.b, c.a), c.bFirst) << c.what;
    }
}

TEST_F(ItemOrderingTest, MeshesComeLastByTheirPoints) {
    const auto mesh = [&](std::vector<BqGePoint3d> points) {
        return Make<TNxDisplayListMesh>(points, nullptr, nullptr);
    };
    auto* list = Make<TNxDisplayList>();
    list->Add(mesh({{0, 0, 0}, {1, 0, 0}, {3, 0, 0}}), 1);
    list->Add(Line({0, 0, 0}, {1, 0, 0}), 2);
    list->Add(mesh({{0, 0, 0}, {0.5, 0, 0}}), 3);
    list->Add(Make<TNxDisplayListText>(WBxString16(L"t"), BqGePoint3d(), BqGeVector3d(1, 0, 0)), 4);
    // Mesh 3 comes before mesh 1 because their first points are equal and 0.5 is less than 1 at
    // the second. The text and the line precede both, though they begin at the same origin.
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{4, 2, 3, 1}));
    // A mesh whose points start another's ties with it.
    const PKeRef<TNxDisplayListItem> shorter(mesh({{0, 0, 0}, {1, 0, 0}}));
    const PKeRef<TNxDisplayListItem> longer(mesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}));
    // The extra point (2, 0, 0) decides nothing. A plain lexicographic comparison would put the
    // shorter sequence first, so it cannot stand in for this one.
    EXPECT_FALSE(TNxXMLContextUtil::CompareTNxDisplayListItems(shorter, longer));
    EXPECT_FALSE(TNxXMLContextUtil::CompareTNxDisplayListItems(longer, shorter));
}

TEST_F(ItemOrderingTest, PointsAndCirclesSortByTheirGeometry) {
    const auto circle = [&](const BqGePoint3d& c, double r) {
        return Make<TNxDisplayListCircle>(BqGeCircArc3d(c, BqGeVector3d::kZAxis, r), false);
    };
    auto* list = Make<TNxDisplayList>();
    // The centre outranks the radius: circle 6 has radius 9 but comes first among the circles at x
    // -1, while 3 and 1 share a centre and go by radius 1, then 2.
    list->Add(circle({0, 0, 0}, 2), 1);
    list->Add(Make<TNxDisplayListPoint>(BqGePoint3d(1, 0, 0)), 2);
    list->Add(circle({0, 0, 0}, 1), 3);
    list->Add(Make<TNxDisplayListArc>(BqGeCircArc3d({5, 0, 0}, BqGeVector3d::kZAxis, 1), false), 4);
    list->Add(Make<TNxDisplayListPoint>(BqGePoint3d(0, 3, 0)), 5);
    list->Add(circle({-1, 0, 0}, 9), 6);
    // Points, then arcs, then circles by centre and radius.
    EXPECT_EQ(Ids(list), (std::vector<std::int32_t>{5, 2, 4, 6, 3, 1}));
}

TEST_F(ItemOrderingTest, SegmentsCompareByStartThenEnd) {
    // `b` shares its start with `a` and is told apart by its end, x 2 against 1. `c` is off by
    // 0.5e-6 at both ends, so neither direction may report less.
    const BqGeLineSeg3d a({0, 0, 0}, {1, 0, 0}), b({0, 0, 0}, {2, 0, 0}), c({0.5e-6, 0, 0}, {1, 0, 0.5e-6});
    EXPECT_EQ(ValidationAPI2::CompareElementLessThan(a, b), 1);
    EXPECT_EQ(ValidationAPI2::CompareElementLessThan(b, a), 0);
    EXPECT_EQ(ValidationAPI2::CompareElementLessThan(a, c), 0);
    EXPECT_EQ(ValidationAPI2::CompareElementLessThan(c, a), 0);
}

TEST_F(ItemOrderingTest, ChainsOfTiesSortCompletely) {
    // Neighbours tie, the ends do not: the order is not transitive, and every item must still come out once.
    auto* list = Make<TNxDisplayList>();
    // Each value is both an item's id and its x in steps of 0.6e-6. Ids 0 and 1 tie, while 0 and
    // 299 lie about 1.8e-4 apart.
    std::vector<int> xs(300);
    for (int i = 0; i < 300; ++i)
        xs[static_cast<std::size_t>(i)] = i;
    std::shuffle(xs.begin(), xs.end(), std::mt19937(3));
    for (int x : xs)
        list->Add(Make<TNxDisplayListText>(WBxString16(L"c"), BqGePoint3d(x * 0.6e-6, 0, 0), BqGeVector3d(1, 0, 0)), x);
    std::vector<std::int32_t> ids = Ids(list);
    // Stops the test here on a wrong count, since the loop below would read past the end of a
    // shorter result.
    ASSERT_EQ(ids.size(), 300u);
    // Ties leave the sorted positions open, so only completeness is checked: once put in order,
    // the ids must be exactly 0 to 299, with none lost or doubled.
    std::sort(ids.begin(), ids.end());
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(ids[static_cast<std::size_t>(i)], i);
}

// Point sets sort by their coordinates as a sequence and strips among the elliptic arcs by their own arc,
// whatever the stored order; an edited coordinate set is sorted afresh. A point set without coordinates
// ties with every other one, so it is left out of the shuffled lists.
TEST_F(ItemOrderingTest, PointSetsAndStripsSortByTheirGeometryWhateverTheirOrder) {
    const auto pointSet = [&](std::vector<BqGePoint3d> points) {
        auto* set = Make<TNxDisplayListPointSet>();
        auto* coords = Make<TNxCoordinateSet>();
        coords->Set(points);
        set->SetCoordinateSet(coords);
        return set;
    };
    const auto ellipse = [](double x, double minor) {
        return BqGeEllipArc3d({x, 0, 0}, {1, 0, 0}, {0, 1, 0}, 2, minor, 0, 1);
    };
    // The index of a maker is the id of its item, and each call makes a new item, so the lists
    // share none. If the second ellipse of a strip counted, strip 3 (x -9) would come before arc 4
    // (x 1) and strip 5 (x 9), the reverse of the expected order.
    const std::vector<std::function<TNxDisplayListItem*()>> makers = {
        [&] {
            return pointSet({{0, 0, 0}, {2, 0, 0}});
        },
        [&] {
            return pointSet({{0, 0, 0}, {1, 0, 0}, {5, 5, 5}});
        },
        [&] {
            return pointSet({{-1, 9, 9}});
        },
        [&] { return Make<TNxDisplayListEllipStrip>(ellipse(1, 0.5), ellipse(-9, 1.9), true); },
        [&] { return Make<TNxDisplayListEllipArc>(ellipse(1, 0.2), false); },
        [&] { return Make<TNxDisplayListEllipStrip>(ellipse(0, 1), ellipse(9, 0.1), false); },
        [&] { return Make<TNxDisplayListPoint>(BqGePoint3d(7, 0, 0)); },
    };
    const auto listOf = [&](const std::vector<std::size_t>& order) {
        auto* list = Make<TNxDisplayList>();
        for (std::size_t i : order)
            list->Add(makers[i](), static_cast<int>(i));
        return list;
    };
    std::vector<std::size_t> order = {0, 1, 2, 3, 4, 5, 6};
    TNxDisplayList* first = listOf(order);
    // The point, the point sets, then the elliptic arcs and strips by centre and minor radius.
    EXPECT_EQ(Ids(first), (std::vector<std::int32_t>{6, 2, 1, 0, 5, 4, 3}));
    const std::string expected = Sorted(first);
    std::mt19937 rng(5);
    for (int round = 0; round < 8; ++round) {
        std::shuffle(order.begin(), order.end(), rng);
        EXPECT_EQ(Sorted(listOf(order)), expected) << round;
    }

    // `first` was built before `order` was shuffled, so slot 1 still holds the item of maker 1.
    // The cast relies on that item being a point set.
    auto* moved = static_cast<TNxDisplayListPointSet*>(first->ItemAt(1));
    EXPECT_EQ(Ids(first)[1], 2);
    // Replaces the first coordinate (0, 0, 0) of set 1. With x -5 it now precedes set 2, which
    // starts at x -1.
    moved->GetCoordinateSet()->Set(0, QGxPoint3f(-5, 0, 0));
    EXPECT_EQ(Ids(first), (std::vector<std::int32_t>{6, 1, 2, 0, 5, 4, 3}));

    // A point set without coordinates is an empty sequence: before nothing, and nothing before it.
    const PKeRef<TNxDisplayListItem> none(Make<TNxDisplayListPointSet>());
    const PKeRef<TNxDisplayListItem> some(pointSet({{0, 0, 0}}));
    EXPECT_FALSE(TNxXMLContextUtil::CompareTNxDisplayListItems(none, some));
    EXPECT_FALSE(TNxXMLContextUtil::CompareTNxDisplayListItems(some, none));
    auto* withEmpty = listOf({0, 1});
    withEmpty->Add(Make<TNxDisplayListPointSet>(), 9);
    // The empty set ties with both others, so its position is open and only the count is checked.
    EXPECT_EQ(Ids(withEmpty).size(), 3u);
}
