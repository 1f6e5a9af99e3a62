#pragma once

#include "pke/Ref.h"

#include <unordered_map>
#include <utility>
#include <vector>

class TNxDisplayList;
class TNxDisplayListItem;

/// Which items of the tree being rewritten are held by more than one slot (a remote item and its owner's
/// slot, or two remote slots), and so are drawn in more than one place. A pass may rewrite such an item
/// only in ways that keep its own picture: it never dissolves, moves, merges, fills or replaces it.
/// Counted before each pass; what a pass makes or moves is held once, so the counts stay on the safe side.
class DisplayListSharing {
public:
    /// Counts the slots of every list reachable from `root` (special lists included), each list once.
    void Count(TNxDisplayList* root);
    bool IsShared(const TNxDisplayListItem* item) const;

private:
    std::unordered_map<const TNxDisplayListItem*, int> m_slots{};
};

/// One rewrite of a list's items: of item i alone, or of the sibling pair (i, j). Rewrites leave empty
/// slots behind, which the traverser compacts once a list is done.
class DisplayListTransformer {
public:
    virtual ~DisplayListTransformer() = default;
    /// True when something changed.
    virtual bool Apply(TNxDisplayList& list, int i, int j);
    /// How many times a pairwise pass runs over one list.
    virtual int Iterations(TNxDisplayList& list);
    /// How many failed partners in a row end the search for partners of one item.
    virtual int Window(TNxDisplayList& list);
    /// The sharing of the tree the transformer works on; without it, nothing counts as shared.
    void SetSharing(const DisplayListSharing* sharing) { m_sharing = sharing; }

protected:
    bool IsShared(const TNxDisplayListItem* item) const { return m_sharing && m_sharing->IsShared(item); }

private:
    const DisplayListSharing* m_sharing = nullptr;
};

/// Moves the transforms of two sibling lists with equal attributes down into new lists of their own.
class DisplayListTransformer_demote1 : public DisplayListTransformer {
public:
    bool Apply(TNxDisplayList& list, int i, int j) override;
};

/// Puts two sibling items with equal attributes into a new list that holds the attributes once.
class DisplayListTransformer_share1 : public DisplayListTransformer {
public:
    bool Apply(TNxDisplayList& list, int i, int j) override;
    int Iterations(TNxDisplayList& list) override;
    int Window(TNxDisplayList& list) override;
};

/// Joins two sibling lists with the same transform and attributes.
class DisplayListTransformer_share2 : public DisplayListTransformer_share1 {
public:
    bool Apply(TNxDisplayList& list, int i, int j) override;
};

/// Moves an item into a sibling list without a transform whose attributes equal its own.
class DisplayListTransformer_share3 : public DisplayListTransformer_share1 {
public:
    bool Apply(TNxDisplayList& list, int i, int j) override;
};

/// Merges lines and disjoint polylines with equal attributes into one disjoint polyline.
class DisplayListTransformer_merge12 : public DisplayListTransformer {
public:
    bool Apply(TNxDisplayList& list, int i, int j) override;
    int Window(TNxDisplayList& list) override;
};

/// Drops text items that show nothing: empty, or only spaces and tabs.
class DisplayListTransformer_text1 : public DisplayListTransformer {
public:
    bool Apply(TNxDisplayList& list, int i, int j) override;
};

/// A depth-first walk over a display-list tree, children before their parent, that hands each list to
/// `Process`. The walk sees items appended while it runs. Switch, level-of-detail, mask and other special
/// lists are items here: no walk enters them.
class DisplayListTransformerTraverser {
public:
    virtual ~DisplayListTransformerTraverser() = default;
    virtual void Traverse(DisplayListTransformer* transformer, PKeRef<TNxDisplayList> list);
    virtual void Visit(DisplayListTransformer* transformer, PKeRef<TNxDisplayList> list);
    /// Applies the transformer to each item; compacts the list when that changed it.
    virtual void Process(DisplayListTransformer* transformer, PKeRef<TNxDisplayList> list);
    /// The sharing of the tree walked; without it, nothing counts as shared.
    void SetSharing(const DisplayListSharing* sharing) { m_sharing = sharing; }

protected:
    /// The list being processed in the list that holds it in this walk (`up` levels higher): that list
    /// and the slot, or a null list above the root.
    std::pair<TNxDisplayList*, int> Where(std::size_t up = 0) const;
    bool IsShared(const TNxDisplayListItem* item) const { return m_sharing && m_sharing->IsShared(item); }

private:
    std::vector<std::pair<TNxDisplayList*, int>> m_path{};
    const DisplayListSharing* m_sharing = nullptr;
};

/// Applies the transformer to pairs of items within its window, as many times as it asks.
class DisplayListPairwiseTransformerTraverser : public DisplayListTransformerTraverser {
public:
    explicit DisplayListPairwiseTransformerTraverser(bool adjacentOnly = false) : m_adjacentOnly(adjacentOnly) {}
    void Visit(DisplayListTransformer* transformer, PKeRef<TNxDisplayList> list) override;
    void Process(DisplayListTransformer* transformer, PKeRef<TNxDisplayList> list) override;

private:
    bool m_adjacentOnly = false;
};

/// Dissolves a list whose only item is a list into it.
class DisplayListFlatten1Traverser : public DisplayListTransformerTraverser {
public:
    void Process(DisplayListTransformer* transformer, PKeRef<TNxDisplayList> list) override;
};

/// Hands the only item of a plain list (no transform, no attributes) to the list's parent.
class DisplayListFlatten2Traverser : public DisplayListTransformerTraverser {
public:
    void Process(DisplayListTransformer* transformer, PKeRef<TNxDisplayList> list) override;
};

/// Moves every list below the root's children up one level, with its parent's transform and attributes.
class DisplayListPromote1Traverser : public DisplayListTransformerTraverser {
public:
    explicit DisplayListPromote1Traverser(PKeRef<TNxDisplayList> root) : m_root(std::move(root)) {}
    void Process(DisplayListTransformer* transformer, PKeRef<TNxDisplayList> list) override;

private:
    PKeRef<TNxDisplayList> m_root;
};

/// Compacts each list and removes the empty ones.
class DisplayListCompact1Traverser : public DisplayListTransformerTraverser {
public:
    void Process(DisplayListTransformer* transformer, PKeRef<TNxDisplayList> list) override;
};

/// Rewrites a display list into one that draws the same and costs less to draw. The list given is never
/// touched: the passes work on a transient copy, which is the result.
class TNxDisplayListOptimizer {
public:
    enum EPasses : int {
        eFlatten1 = 1,
        eFlatten2 = 2,
        ePromote1 = 3,
        eDemote1 = 4,
        eShare1 = 5,
        eShare2 = 6,
        eShare3 = 7,
        eMerge12 = 8,
        eText1 = 9,
        eCompact1 = 10,
    };

    TNxDisplayListOptimizer() = default;
    virtual ~TNxDisplayListOptimizer() = default;

    /// The optimised copy of `list`, after the passes of the zero-terminated `passes` in order (unknown
    /// numbers are skipped; passes may repeat). The copy lives in transient storage and has no parent.
    /// Null for a null list; a null pass list gives the plain copy.
    PKeRef<TNxDisplayList> Apply(PKeRef<TNxDisplayList> list, const EPasses* passes);

    PKeRef<TNxDisplayList> GetSource() const { return m_source; }
    PKeRef<TNxDisplayList> GetResult() const { return m_result; }

private:
    PKeRef<TNxDisplayList> m_source{};
    PKeRef<TNxDisplayList> m_result{};
};
