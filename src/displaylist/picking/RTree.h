#pragma once

#include "pke/Ref.h"
#include "scene/BBox.h"

#include <cstdint>
#include <memory>
#include <vector>

class TNxDisplayListItem;
class TraverserContextBase;

/// One record of an R-tree: an inner node, a leaf node (whose children are data entries) or a data entry.
struct CRTreeNode {
    enum Flags : std::uint8_t { kDataEntry = 1, kHoldsNodes = 2, kHoldsEntries = 4, kRoot = 8 };

    BBox box;                          ///< an entry's box; a node's is the union of its children's
    CRTreeNode* next = nullptr;        ///< next sibling; siblings form a circular list
    CRTreeNode* last = nullptr;        ///< a node's last child (the first is `last->next`); null when none
    PKeRef<TNxDisplayListItem> item{}; ///< a data entry's item; a handle, since the user may destroy it
    std::int16_t count = 0;            ///< a node's number of children
    std::uint8_t flags = kHoldsEntries;

    bool IsDataEntry() const { return (flags & kDataEntry) != 0; }
    /// A data entry's item while it lives; null once it has been destroyed (the entry is then an empty
    /// slot, which walks pass over).
    TNxDisplayListItem* Item() const;
    CRTreeNode* First() const { return last ? last->next : nullptr; }
};

/// Calls `f(child)` for each child of `node`, from the first.
template <class F> void ForEachRTreeChild(const CRTreeNode* node, F&& f) {
    CRTreeNode* child = node->First();
    for (int i = 0; i < node->count; ++i, child = child->next)
        f(child);
}

/// A Guttman R-tree over item boxes with a quadratic-style split. Nodes split when they reach one more child
/// than the maximum fill; the size of a box is the squared length of its diagonal; split seeds come from a
/// process-wide rotating counter; no minimum fill is enforced. Transient: built from a display list, never
/// stored. Records come from pools of the tree's own, so that building costs no allocation per entry.
class CRTree {
public:
    static constexpr std::uint32_t kMinimumFill = 2;
    static constexpr std::uint32_t kMaximumFill = 32;
    /// The root counts as wholly inside every query.
    static constexpr std::uint8_t kRootInside = 1;

    CRTree() = default;
    CRTree(const CRTree&) = delete;
    CRTree& operator=(const CRTree&) = delete;
    ~CRTree() = default;

    const CRTreeNode* Root() const { return m_root; }
    /// The root's box; empty without a root.
    BBox RootBox() const { return m_root ? m_root->box : BBox(); }
    /// Data entries inserted since the last cleanup.
    std::uint32_t Count() const { return m_count; }
    std::uint32_t MinimumFill() const { return m_minimumFill; }
    std::uint32_t MaximumFill() const { return m_maximumFill; }
    std::uint8_t Flags() const { return m_flags; }
    void SetFlags(std::uint8_t flags) { m_flags = flags; }

    /// Adds one data entry for `item` with `box` (in the tree's space).
    void Insert(const BBox& box, TNxDisplayListItem* item);
    /// Frees every record: no root, count 0.
    void Cleanup();

    /// Walks the tree with `context` from the root (see `WalkRTreeNode`). 1 when the walk ran to its end.
    int Traverse(TraverserContextBase& context) const;

    /// The process-wide split counter that rotates the seeds of every split of every tree.
    static std::uint32_t SplitCounter();
    static void SetSplitCounter(std::uint32_t value);

private:
    CRTreeNode* NewRecord();
    CRTreeNode* InsertInto(CRTreeNode* node, CRTreeNode* entry);
    void Split(CRTreeNode* node, CRTreeNode* sibling);

    CRTreeNode* m_root = nullptr;
    std::uint32_t m_count = 0;
    std::uint32_t m_minimumFill = kMinimumFill;
    std::uint32_t m_maximumFill = kMaximumFill;
    std::uint8_t m_flags = 0;

    static constexpr std::size_t kBlockSize = 1024;
    std::vector<std::unique_ptr<CRTreeNode[]>> m_blocks;
    std::size_t m_usedInLast = kBlockSize;
    std::vector<CRTreeNode*> m_group; ///< scratch of `Split`
};

/// Walks the subtree at `node`: a null node goes on; a subtree the context surely misses is skipped
/// (unless `inside`); a data entry whose item has been destroyed is passed over; a data entry calls
/// `DataNodeCallback` with its item and stops the walk unless it answers 1; a node
/// calls `GroupNodeCallback` and descends only on 1; each child is inside when its parent was or when the
/// context contains its box. Returns 0 when the walk was stopped, else 1 (or the group's answer).
int WalkRTreeNode(const CRTreeNode* node, TraverserContextBase& context, bool inside);
