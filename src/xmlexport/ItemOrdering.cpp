/*
 * Puts the items of a display list into a repeatable order that follows their type and geometry
 * rather than their position in the list. Gathering drops each item into a bucket through a table
 * of class tests and comparisons, sorts the buckets one by one with a stable merge and joins the
 * results into one sequence. Two nested lists are compared by a representative item taken from
 * their own sorted sequences, so sorting a list can recurse into gathering the lists inside it.
 * Finished sequences sit in a shared cache that is emptied when a nesting counter falls back to
 * zero, so pointers to them must not outlive the outermost scope.
 */
#include "xmlexport/ItemOrdering.h"

#include "displaylist/items/Arc.h"
#include "displaylist/items/EllipArc.h"
#include "displaylist/items/EllipArc2.h"
#include "displaylist/items/Line.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/Point.h"
#include "displaylist/items/PointSet.h"
#include "displaylist/items/PolyLine.h"
#include "displaylist/items/Spline2d.h"
#include "displaylist/items/Spline3d.h"
#include "displaylist/items/Text.h"
#include "pke/MetaType.h"
#include "primattr/PrimAttrStack.h"
#include "primattr/VisibilityAttrs.h"

#include <algorithm>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>

namespace {

// ---- Buckets: one row per class family, in the order of the sorted sequence ----

/// Whether an item belongs to the row's class (or a class derived from it), and whether a is before b, for
/// two items of that class.
struct BucketRow {
    bool (*belongs)(const TNxDisplayListItem* item) = nullptr;
    bool (*before)(const TNxDisplayListItem* a, const TNxDisplayListItem* b) = nullptr;
};

// Builds a table row from a class and its typed comparison. The comparison casts without a check,
// so it may be called only after the class test has held for both items; a null item fails that
// test.
template <class T, bool (*Before)(const T&, const T&)> constexpr BucketRow Row() {
    return {[](const TNxDisplayListItem* item) { return dynamic_cast<const T*>(item) != nullptr; },
            [](const TNxDisplayListItem* a, const TNxDisplayListItem* b) {
                return Before(static_cast<const T&>(*a), static_cast<const T&>(*b));
            }};
}

// Closes the recursion: ordering two nested lists gathers and sorts their items first.
bool ListBefore(const TNxDisplayList& a, const TNxDisplayList& b) { return CompareDisplayListItemsByType(&a, &b); }

bool TextBefore(const TNxDisplayListText& a, const TNxDisplayListText& b) {
    return TNxOrderPoints(a.GetPosition(), b.GetPosition()) < 0;
}

bool LineBefore(const TNxDisplayListLine& a, const TNxDisplayListLine& b) {
    // A line and its reverse compare alike: each line's ends in order first.
    const auto ends = [](const TNxDisplayListLine& line) {
        // Example: a line from (5,0,0) to (1,0,0) swaps, so it is compared as (1,0,0) then
        // (5,0,0), just like its reverse.
        const bool swap = TNxOrderPoints(line.GetEndPt(), line.GetStartPt()) < 0;
        return std::pair<const BqGePoint3d&, const BqGePoint3d&>(swap ? line.GetEndPt() : line.GetStartPt(),
                                                                 swap ? line.GetStartPt() : line.GetEndPt());
    };
    const auto [a0, a1] = ends(a);
    const auto [b0, b1] = ends(b);
    const int first = TNxOrderPoints(a0, b0);
    return first < 0 || (first == 0 && TNxOrderPoints(a1, b1) < 0);
}

/// Number lists compare number by number; the first pair that does not tie decides.
bool NumbersBefore(std::initializer_list<double> a, std::initializer_list<double> b) {
    for (auto x = a.begin(), y = b.begin(); x != a.end() && y != b.end(); ++x, ++y)
        if (const int order = TNxOrderNumbers(*x, *y))
            return order < 0;
    // All pairs tied, so neither side is before the other. Example: {2, 5} against {2, 4} ties on
    // 2, then 5 against 4 answers false; the reverse call answers true.
    return false;
}

bool PointBefore(const TNxDisplayListPoint& a, const TNxDisplayListPoint& b) {
    return TNxOrderPoints(a.GetPoint(), b.GetPoint()) < 0;
}

/// The coordinate set's points as a sequence, read in place; a point set without coordinates is empty.
bool PointSetBefore(const TNxDisplayListPointSet& a, const TNxDisplayListPointSet& b) {
    const auto points = [](const TNxDisplayListPointSet& set) {
        const TNxCoordinateSet* coords = set.GetCoordinateSet();
        // A missing coordinate set gives a span of length zero, which ties with every other point
        // set because no pair of points is compared.
        return coords ? std::span<const QGxPoint3f>(coords->GetRef()) : std::span<const QGxPoint3f>();
    };
    const std::span<const QGxPoint3f> pa = points(a), pb = points(b);
    const auto widen = [](std::span<const QGxPoint3f> p) {
        return [p](std::size_t i) { return BqGePoint3d(p[i].x, p[i].y, p[i].z); };
    };
    return TNxOrderPointSequences(pa.size(), widen(pa), pb.size(), widen(pb)) < 0;
}

// Centre, start point and end point decide in that order. Radius and normal are not looked at, so
// arcs that share these three points tie.
bool ArcBefore(const TNxDisplayListArc& a, const TNxDisplayListArc& b) {
    const BqGeCircArc3d &x = a.GetArc(), &y = b.GetArc();
    for (const auto& [p, q] : {std::pair{x.center(), y.center()}, std::pair{x.startPoint(), y.startPoint()},
                               std::pair{x.endPoint(), y.endPoint()}})
        if (const int order = TNxOrderPoints(p, q))
            return order < 0;
    return false;
}

bool CircleBefore(const TNxDisplayListCircle& a, const TNxDisplayListCircle& b) {
    const BqGeCircArc3d &x = a.GetCircle(), &y = b.GetCircle();
    const int centre = TNxOrderPoints(x.center(), y.center());
    // The radius matters only for circles whose centres tie, which puts concentric circles from
    // the smallest to the largest.
    return centre != 0 ? centre < 0 : NumbersBefore({x.radius()}, {y.radius()});
}

// Shared by elliptical arcs and full ellipses: centre, then minor radius, then major radius. Start
// and end angles take no part, so two arcs cut from the same ellipse tie and the stable sort
// leaves them in list order.
template <class Ellipse> bool EllipseOrder(const Ellipse& x, const Ellipse& y) {
    const int centre = TNxOrderPoints(x.center(), y.center());
    return centre != 0 ? centre < 0
                       : NumbersBefore({x.minorRadius(), x.majorRadius()}, {y.minorRadius(), y.majorRadius()});
}
bool EllipArcBefore(const TNxDisplayListEllipArc& a, const TNxDisplayListEllipArc& b) {
    return EllipseOrder(a.GetArc(), b.GetArc());
}
bool EllipseBefore(const TNxDisplayListEllipse& a, const TNxDisplayListEllipse& b) {
    return EllipseOrder(a.GetEllipse(), b.GetEllipse());
}
bool EllipArc2Before(const TNxDisplayListEllipArc2& a, const TNxDisplayListEllipArc2& b) {
    const BqGeEllipArc2d &x = a.GetArc(), &y = b.GetArc();
    // A 2d centre has no Z, so its coordinates join the radii in one number list; the order of
    // decision stays centre, minor radius, major radius.
    return NumbersBefore({x.center().x, x.center().y, x.minorRadius(), x.majorRadius()},
                         {y.center().x, y.center().y, y.minorRadius(), y.majorRadius()});
}

/// Fit points as a sequence, read in place.
template <class Curve> bool FitPointsBefore(const Curve& x, const Curve& y) {
    const auto at = [](const Curve& curve) {
        return [&curve](std::size_t i) {
            const auto p = curve.fitPointAt(static_cast<int>(i));
            // Lets one template serve both spline kinds: a 2d fit point has no z member and is
            // given Z = 0, so the same 3d point order applies. A curve without fit points ties
            // with every other curve.
            if constexpr (requires { p.z; })
                return BqGePoint3d(p.x, p.y, p.z);
            else
                return BqGePoint3d(p.x, p.y, 0.0);
        };
    };
    return TNxOrderPointSequences(static_cast<std::size_t>(x.numFitPoints()), at(x),
                                  static_cast<std::size_t>(y.numFitPoints()), at(y)) < 0;
}
bool Spline2dBefore(const TNxDisplayListSpline2d& a, const TNxDisplayListSpline2d& b) {
    return FitPointsBefore(a.GetSpline(), b.GetSpline());
}
bool Spline3dBefore(const TNxDisplayListSpline3d& a, const TNxDisplayListSpline3d& b) {
    return FitPointsBefore(a.GetSpline(), b.GetSpline());
}

// Only the vertex positions count; meshes with the same points but different faces tie.
bool MeshBefore(const TNxDisplayListMesh& a, const TNxDisplayListMesh& b) {
    const TNxDisplayListMesh::PointVector& pa = a.GetPointsRef();
    const TNxDisplayListMesh::PointVector& pb = b.GetPointsRef();
    const auto widen = [](const TNxDisplayListMesh::PointVector& points) {
        return [&points](std::size_t i) { return BqGePoint3d(points[i].x, points[i].y, points[i].z); };
    };
    return TNxOrderPointSequences(pa.size(), widen(pa), pb.size(), widen(pb)) < 0;
}

bool PolyLineBefore(const TNxDisplayListPolyLine& a, const TNxDisplayListPolyLine& b) {
    const TNxDisplayListPolyLine::PointVector& pa = a.GetPointsRef();
    const TNxDisplayListPolyLine::PointVector& pb = b.GetPointsRef();
    const auto widen = [](const TNxDisplayListPolyLine::PointVector& points) {
        return [&points](std::size_t i) { return points[i].ToPoint3d(); };
    };
    // The shorter sequence sets how far the comparison goes. Example: (0,0,0), (1,0,0) ties with
    // (0,0,0), (1,0,0), (2,0,0).
    return TNxOrderPointSequences(pa.size(), widen(pa), pb.size(), widen(pb)) < 0;
}

// The values index both the row table and the array of buckets used while gathering, so a new
// entry needs its row at the same position. Lists must stay first, since the search for other
// items starts at the texts.
enum Bucket : int {
    kLists,
    kTexts,
    kPoints,
    kPointSets,
    kLines,
    kPolyLines,
    kArcs,
    kCircles,
    kEllipArcs,
    kEllipArcs2d,
    kEllipses,
    kSplines2d,
    kSplines3d,
    kMeshes,
    // Doubles as the answer for an item that belongs to no bucket.
    kBucketCount,
};

/// Rows whose item class is not part of the library yet stay empty; such items are left out as items of
/// no bucket are.
const BucketRow kBuckets[kBucketCount] = {
    Row<TNxDisplayList, ListBefore>(),
    Row<TNxDisplayListText, TextBefore>(),
    Row<TNxDisplayListPoint, PointBefore>(),
    Row<TNxDisplayListPointSet, PointSetBefore>(),
    Row<TNxDisplayListLine, LineBefore>(),
    Row<TNxDisplayListPolyLine, PolyLineBefore>(),
    Row<TNxDisplayListArc, ArcBefore>(),
    Row<TNxDisplayListCircle, CircleBefore>(),
    Row<TNxDisplayListEllipArc, EllipArcBefore>(),
    Row<TNxDisplayListEllipArc2, EllipArc2Before>(),
    Row<TNxDisplayListEllipse, EllipseBefore>(),
    Row<TNxDisplayListSpline2d, Spline2dBefore>(),
    Row<TNxDisplayListSpline3d, Spline3dBefore>(),
    Row<TNxDisplayListMesh, MeshBefore>(),
};

/// The first bucket from `first` on that the item belongs to, else `kBucketCount`.
int BucketOf(const TNxDisplayListItem* item, int first = kLists) {
    // The first matching row wins, so an item whose class satisfies two rows lands in the earlier
    // one.
    for (int b = first; b < kBucketCount; ++b)
        if (kBuckets[b].belongs && kBuckets[b].belongs(item))
            return b;
    return kBucketCount;
}

/// A stable bottom-up merge sort. The orders compare within a tolerance and so are not strict weak orders;
/// merging stays within the range and ends for any answers of `before`.
template <class T, class Before> void MergeSort(std::vector<T>& items, Before before) {
    // Why ties are not transitive: with a tolerance of 0.000001, 0 ties with 0.0000008 and that
    // ties with 0.0000016, yet 0 is before 0.0000016.
    const std::size_t n = items.size();
    std::vector<T> buffer(n);
    for (std::size_t width = 1; width < n; width *= 2) {
        for (std::size_t lo = 0; lo < n; lo += 2 * width) {
            // Clamping to n handles a short tail. Example: with five items and width 1, the run at
            // 4 has mid = hi = 5 and is copied over alone; at width 4 it is merged with the first
            // four.
            const std::size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
            std::size_t i = lo, j = mid, k = lo;
            // The right item goes first only when it is strictly before the left one, so ties keep
            // their original order.
            while (i < mid && j < hi)
                buffer[k++] = before(items[j], items[i]) ? items[j++] : items[i++];
            while (i < mid)
                buffer[k++] = items[i++];
            while (j < hi)
                buffer[k++] = items[j++];
        }
        // Each pass fills the whole buffer, leftovers included, so the swap makes it the input of
        // the next pass.
        items.swap(buffer);
    }
}

// ---- The cache of sorted sequences ----

using SortedCache = std::unordered_map<const void*, std::unique_ptr<TNxSortedItems>>;

/// Made on first use; freed by `TNxFreeSortedDisplayLists`. Host user-interface thread only.
SortedCache*& Cache() {
    // Returned as a reference to the pointer, so callers can create the map and reset it in place.
    static SortedCache* cache = nullptr;
    return cache;
}

// Counts live scopes plus gatherings in progress; the cache is dropped when a scope's end brings
// it to zero.
int& ScopeDepth() {
    static int depth = 0;
    return depth;
}

TNxDisplayListItem* TargetOf(const PKeRef<TNxDisplayListItem>& ref) {
    return static_cast<TNxDisplayListItem*>(ref.GetLoadedTarget());
}

/// The first visible item of a sorted sequence, else its first item; null for an empty one.
const TNxDisplayListItem* Representative(const TNxSortedItems& items) {
    for (const PKeRef<TNxDisplayListItem>& ref : items)
        if (const TNxDisplayListItem* item = TargetOf(ref); item && IsItemVisibleForXML(item))
            return item;
    // When all items are hidden the first one still stands for the list, so a hidden list keeps a
    // definite place.
    return items.empty() ? nullptr : TargetOf(items.front());
}

} // namespace

int TNxOrderPoints(const BqGePoint3d& a, const BqGePoint3d& b) {
    if (const int x = TNxOrderNumbers(a.x, b.x))
        return x;
    if (const int y = TNxOrderNumbers(a.y, b.y))
        return y;
    return TNxOrderNumbers(a.z, b.z);
}

TNxSortedListScope::TNxSortedListScope() { ++ScopeDepth(); }

TNxSortedListScope::~TNxSortedListScope() {
    // Inner scopes merely lower the count, so sequences stay usable for the code around them.
    if (--ScopeDepth() == 0)
        TNxFreeSortedDisplayLists();
}

void TNxFreeSortedDisplayLists() {
    delete Cache();
    // The reset lets the next gathering start a new cache; sequence pointers handed out earlier
    // are dangling from here on.
    Cache() = nullptr;
}

// The cache owns the sequence returned through out. The key is the address of the item vector, not
// its content, so a change to the list is not noticed until the cache is forgotten.
bool GatherSortedDisplayLists(const TNxDisplayList::ItemVector* items, const TNxSortedItems*& out) {
    SortedCache*& cache = Cache();
    if (!cache)
        cache = new SortedCache();
    if (auto found = cache->find(items); found != cache->end()) {
        out = found->second.get();
        return true;
    }
    // Entered before sorting, so that a list that reaches itself through its items finds it.
    auto& sequence = (*cache)[items];
    sequence = std::make_unique<TNxSortedItems>();
    // Nested gatherings may add entries to the map, but a rehash moves neither its elements nor
    // the sequence behind the pointer, so this stays valid throughout.
    TNxSortedItems* sorted = sequence.get();
    out = sorted;

    // The buckets point into the caller's vector, which must therefore not change until the
    // sequence is complete.
    std::vector<const PKeRef<TNxDisplayListItem>*> buckets[kBucketCount];
    for (const PKeRef<TNxDisplayListItem>& ref : *items)
        if (const TNxDisplayListItem* item = TargetOf(ref))
            if (const int b = BucketOf(item); b < kBucketCount)
                buckets[b].push_back(&ref);
    // The comparisons below gather nested lists; they must not forget the sequences being built.
    ++ScopeDepth();
    // Nested lists are sorted before anything is appended, so a list that meets itself during that
    // step sees its own sequence as still empty.
    for (int b = 0; b < kBucketCount; ++b) {
        MergeSort(buckets[b], [b](const PKeRef<TNxDisplayListItem>* x, const PKeRef<TNxDisplayListItem>* y) {
            return kBuckets[b].before(TargetOf(*x), TargetOf(*y));
        });
        for (const PKeRef<TNxDisplayListItem>* ref : buckets[b])
            sorted->push_back(*ref);
    }
    --ScopeDepth();
    return true;
}

// The nearest attribute decides: an item marked visible inside a hidden list counts as visible. A
// stack without a visibility attribute passes the question on to the parent.
bool IsItemVisibleForXML(const TNxDisplayListItem* item) {
    while (item) {
        if (const SmartPtr<TNxPrimAttrStack> stack = item->GetAttributes()) {
            const SmartPtr<TNxPrimitiveAttr> top = stack->Find(TNxPrimitiveAttrType::eVisibility);
            if (const auto* visibility = dynamic_cast<const TNxVisibilityPrimAttr*>(top.Get()))
                return visibility->IsVisible();
        }
        item = item->GetParent().GetTarget();
    }
    return true;
}

bool CompareDisplayListItemsByType(const TNxDisplayList* a, const TNxDisplayList* b) {
    const TNxSortedListScope scope; // a comparison called on its own forgets its sequences when it returns
    const TNxSortedItems* sortedA = nullptr;
    const TNxSortedItems* sortedB = nullptr;
    GatherSortedDisplayLists(&a->GetItemList(), sortedA);
    GatherSortedDisplayLists(&b->GetItemList(), sortedB);
    const TNxDisplayListItem* ra = Representative(*sortedA);
    const TNxDisplayListItem* rb = Representative(*sortedB);
    if (!ra || !rb)
        return ra == nullptr && rb != nullptr; // an empty list first; two empty ones tie
    const auto* listA = dynamic_cast<const TNxDisplayList*>(ra);
    const auto* listB = dynamic_cast<const TNxDisplayList*>(rb);
    // A list whose representative is itself a list comes first; when both are, the comparison
    // descends one level into those lists.
    if (listA)
        return !listB || CompareDisplayListItemsByType(listA, listB);
    if (listB)
        return false;
    // Neither representative is a list here, so the search skips that row. Example: a list
    // represented by a text comes before one represented by a line, as the text bucket is the
    // lower number.
    const int ba = BucketOf(ra, kTexts), bb = BucketOf(rb, kTexts);
    if (ba != bb)
        return ba < bb;
    return ba < kBucketCount && kBuckets[ba].before(ra, rb);
}

// Unlike the sorted sequence, this does not use the bucket order between different classes.
// Example: for a text and a line, the text row matches just one of them, the loop stops and the
// type names decide.
bool TNxXMLContextUtil::CompareTNxDisplayListItems(const PKeRef<TNxDisplayListItem>& a,
                                                   const PKeRef<TNxDisplayListItem>& b) {
    const TNxSortedListScope scope;
    const TNxDisplayListItem* x = a.GetTarget();
    const TNxDisplayListItem* y = b.GetTarget();
    for (const BucketRow& row : kBuckets) {
        if (!row.belongs)
            continue;
        const bool inX = row.belongs(x), inY = row.belongs(y);
        if (inX && inY)
            return row.before(x, y);
        if (inX || inY)
            break;
    }
    const std::u16string nameX = x->GetMeta()->GetName().ToUtf16();
    const std::u16string nameY = y->GetMeta()->GetName().ToUtf16();
    return nameX < nameY;
}

// The ends are not swapped as they are for line items, so a segment and its reverse differ:
// (0,0,0) to (1,0,0) against (1,0,0) to (0,0,0) gives 1, and the opposite call gives 0.
int ValidationAPI2::CompareElementLessThan(const BqGeLineSeg3d& a, const BqGeLineSeg3d& b) {
    const int start = TNxOrderPoints(a.startPoint(), b.startPoint());
    return start < 0 || (start == 0 && TNxOrderPoints(a.endPoint(), b.endPoint()) < 0) ? 1 : 0;
}
