#pragma once

#include "bqge/LinearEnt3d.h"
#include "bqge/Point3d.h"
#include "displaylist/core/DisplayList.h"

#include <cstddef>
#include <vector>

/// A list's items in the export's stable order; the items are shared, not owned.
using TNxSortedItems = std::vector<PKeRef<TNxDisplayListItem>>;

/// The tolerance of every number the stable order compares.
inline constexpr double kTNxOrderTolerance = 1e-6;

/// -1 when a is before b, 1 when b is before a, 0 when they tie within the tolerance.
inline int TNxOrderNumbers(double a, double b) {
    if (b - a > kTNxOrderTolerance)
        return -1;
    if (a - b > kTNxOrderTolerance)
        return 1;
    return 0;
}
/// X, then Y, then Z.
int TNxOrderPoints(const BqGePoint3d& a, const BqGePoint3d& b);
/// Point by point from the first; when either runs out first neither is before the other (0). Read in
/// place: `point(i)` of each sequence gives its i-th point.
template <class A, class B>
int TNxOrderPointSequences(std::size_t countA, const A& pointA, std::size_t countB, const B& pointB) {
    for (std::size_t i = 0; i < countA && i < countB; ++i)
        if (const int order = TNxOrderPoints(pointA(i), pointB(i)))
            return order;
    return 0;
}

/// The sorted sequence of a list's items: lists first, then texts, points, lines and the other geometry
/// buckets, each sorted by its geometry; items of no bucket and empty slots are left out. Sequences are
/// kept while a `TNxSortedListScope` (or, outside any, until the next `TNxFreeSortedDisplayLists`) lives,
/// keyed by `items`. Always true.
bool GatherSortedDisplayLists(const TNxDisplayList::ItemVector* items, const TNxSortedItems*& out);
/// Forgets every sorted sequence.
void TNxFreeSortedDisplayLists();

/// Keeps the sorted sequences while the outermost scope lives and forgets them when it ends, so that an
/// edited list, or a new list at a dead list's address, is sorted afresh by the next export.
class TNxSortedListScope {
public:
    TNxSortedListScope();
    ~TNxSortedListScope();
    TNxSortedListScope(const TNxSortedListScope&) = delete;
    TNxSortedListScope& operator=(const TNxSortedListScope&) = delete;
};

/// Whether list a comes before list b: by the first visible item of each sorted sequence. The sequences
/// it sorts are forgotten when the outermost comparison or export returns.
bool CompareDisplayListItemsByType(const TNxDisplayList* a, const TNxDisplayList* b);
/// The first visibility attribute on the way from the item up through its lists, else visible.
bool IsItemVisibleForXML(const TNxDisplayListItem* item);

namespace TNxXMLContextUtil {
/// Items of one bucket by its order; others by their meta type names. Both references have targets.
bool CompareTNxDisplayListItems(const PKeRef<TNxDisplayListItem>& a, const PKeRef<TNxDisplayListItem>& b);
} // namespace TNxXMLContextUtil

namespace ValidationAPI2 {
/// 1 when a is before b by start point, then end point (as stored); else 0.
int CompareElementLessThan(const BqGeLineSeg3d& a, const BqGeLineSeg3d& b);
} // namespace ValidationAPI2
