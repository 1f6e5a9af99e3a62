/*
 * Builds and walks a tree of bounding boxes over display list items. An insert descends to the
 * leaf node whose box grows least; an overfull node splits, and the new sibling travels back up
 * the recursion until a parent takes it in or a new root is made. Walks ask the context about
 * boxes first and reach items only through the branches it accepts. Records link to each other by
 * raw pointers into blocks the tree owns, so they all go together in the cleanup.
 */
#include "displaylist/picking/RTree.h"

#include "displaylist/core/DisplayListItem.h"
#include "displaylist/picking/TraverserContext.h"

#include <cmath>

namespace {

// Shared by all trees, so a tree's shape also depends on the splits made before it; set the
// counter to a known value to repeat a build.
std::uint32_t g_splitCounter = 0;

/// The size measure: squared diagonal, 0 for an empty box.
double Size(const BBox& b) {
    if (b.IsEmpty())
        return 0.0;
    // Unlike a volume, this stays above zero for a flat box: extents 3, 4, 0 give 25.
    const BqGeVector3d d = b.Max() - b.Min();
    return d.lengthSqrd();
}

double SizeOfUnion(const BBox& a, const BBox& b) {
    BBox u = a;
    return Size(u.Extend(b));
}

// Overwrites `child->next`, so the child must not be in a list that is still being walked.
void AddChild(CRTreeNode* node, CRTreeNode* child) {
    if (node->count == 0)
        node->box = child->box;
    else
        node->box.Extend(child->box);
    if (!node->last) {
        // A lone child links to itself, which lets `First()` read `last->next` without a special
        // case.
        child->next = child;
        node->last = child;
    } else {
        child->next = node->last->next;
        node->last->next = child;
    }
    ++node->count;
}

void RecomputeBox(CRTreeNode* node) {
    node->box = BBox();
    ForEachRTreeChild(node, [node](const CRTreeNode* c) { node->box.Extend(c->box); });
}

} // namespace

TNxDisplayListItem* CRTreeNode::Item() const { return static_cast<TNxDisplayListItem*>(item.GetLoadedTarget()); }

std::uint32_t CRTree::SplitCounter() { return g_splitCounter; }
void CRTree::SetSplitCounter(std::uint32_t value) { g_splitCounter = value; }

CRTreeNode* CRTree::NewRecord() {
    // Blocks are never resized, so record pointers stay valit as more blocks are added.
    if (m_usedInLast == kBlockSize) {
        m_blocks.push_back(std::make_unique<CRTreeNode[]>(kBlockSize));
        m_usedInLast = 0;
    }
    CRTreeNode* r = &m_blocks.back()[m_usedInLast++];
    *r = CRTreeNode();
    return r;
}

void CRTree::Cleanup() {
    m_root = nullptr;
    m_count = 0;
    m_blocks.clear();
    // Marks the last block as full, so the next record allocates one instead of reading `back()`
    // of an empty vector.
    m_usedInLast = kBlockSize;
}

void CRTree::Insert(const BBox& box, TNxDisplayListItem* item) {
    CRTreeNode* entry = NewRecord();
    entry->flags = CRTreeNode::kDataEntry;
    entry->box = box;
    entry->item = item;
    if (!m_root) {
        m_root = NewRecord();
        m_root->flags = CRTreeNode::kHoldsEntries | CRTreeNode::kRoot;
    }
    // Non-null only when the root itself split. The tree gains height only here, which keeps all
    // leaf nodes at the same depth.
    if (CRTreeNode* split = InsertInto(m_root, entry)) {
        CRTreeNode* root = NewRecord();
        root->flags = CRTreeNode::kHoldsNodes | CRTreeNode::kRoot;
        m_root->flags &= ~CRTreeNode::kRoot;
        AddChild(root, m_root);
        AddChild(root, split);
        m_root = root;
    }
    ++m_count;
}

CRTreeNode* CRTree::InsertInto(CRTreeNode* node, CRTreeNode* entry) {
    const auto splitIfFull = [this, node]() -> CRTreeNode* {
        // Tested after the child is added: with a maximum of 32, the split happens at 33 children.
        if (std::uint32_t(node->count) < m_maximumFill + 1)
            return nullptr;
        CRTreeNode* sibling = NewRecord();
        Split(node, sibling);
        return sibling;
    };
    if (node->flags & CRTreeNode::kHoldsEntries) {
        AddChild(node, entry);
        return splitIfFull();
    }
    CRTreeNode* best = nullptr;
    double bestGrowth = 0.0;
    ForEachRTreeChild(node, [&](CRTreeNode* c) {
        const double growth = SizeOfUnion(c->box, entry->box) - Size(c->box);
        // The strict comparison leaves a tie with the earlier child.
        if (!best || growth < bestGrowth) {
            best = c;
            bestGrowth = growth;
        }
    });
    if (!best)
        return nullptr;
    CRTreeNode* split = InsertInto(best, entry);
    // Must precede the return below: the child's box changes even without a split, and after one
    // it no longer covers what moved to the sibling.
    RecomputeBox(node);
    if (!split)
        return nullptr;
    AddChild(node, split);
    return splitIfFull();
}

void CRTree::Split(CRTreeNode* node, CRTreeNode* sibling) {
    m_group.clear();
    // The children are gathered first because `AddChild` relinks them.
    ForEachRTreeChild(node, [this](CRTreeNode* c) { m_group.push_back(c); });
    node->last = nullptr;
    node->count = 0;
    node->box = BBox();
    const bool entries = (node->flags & CRTreeNode::kHoldsEntries) != 0;

    // Positions count from the first child, with 0 and 1 both naming it.
    const std::size_t n = m_group.size();
    const std::size_t k = n < 4 ? 1 : n / 2;
    const auto index = [](std::size_t position) { return position == 0 ? 0 : position - 1; };
    std::size_t i1 = index(g_splitCounter % n);
    // With 33 children k is 16: counter 20 gives positions 20 and 3, hence indices 19 and 2.
    std::size_t i2 = index((g_splitCounter + k) % n);
    ++g_splitCounter;
    if (i1 == i2)
        i2 = (i1 + 1) % n;
    CRTreeNode* seed1 = m_group[i1];
    CRTreeNode* seed2 = m_group[i2];
    // The larger index goes first, so the smaller one still names its seed.
    m_group.erase(m_group.begin() + std::ptrdiff_t(std::max(i1, i2)));
    m_group.erase(m_group.begin() + std::ptrdiff_t(std::min(i1, i2)));

    const std::uint8_t kind = entries ? CRTreeNode::kHoldsEntries : CRTreeNode::kHoldsNodes;
    const std::uint8_t other = entries ? CRTreeNode::kHoldsNodes : CRTreeNode::kHoldsEntries;
    node->flags = std::uint8_t((node->flags & ~other) | kind);
    sibling->flags = std::uint8_t((sibling->flags & ~other & ~CRTreeNode::kRoot) | kind);
    AddChild(node, seed1);
    AddChild(sibling, seed2);

    while (!m_group.empty()) {
        const double sizeN = Size(node->box), sizeM = Size(sibling->box);
        std::size_t pick = 0;
        double bestDiff = -1.0;
        for (std::size_t i = 0; i < m_group.size(); ++i) {
            const double gN = SizeOfUnion(node->box, m_group[i]->box) - sizeN;
            const double gM = SizeOfUnion(sibling->box, m_group[i]->box) - sizeM;
            const double diff = std::fabs(gN - gM);
            // Takes the child with the strongest preference for one side; among equals the last
            // wins.
            if (diff >= bestDiff) {
                bestDiff = diff;
                pick = i;
            }
        }
        CRTreeNode* e = m_group[pick];
        const double uN = SizeOfUnion(node->box, e->box), uM = SizeOfUnion(sibling->box, e->box);
        const double gN = uN - sizeN, gM = uM - sizeM;
        bool toNode;
        // Least growth decides, then the smaller union, then the fewer children; a full tie goes
        // to the sibling.
        if (gN != gM)
            toNode = gN < gM;
        else if (uN != uM)
            toNode = uN < uM;
        else
            toNode = node->count < sibling->count;
        m_group.erase(m_group.begin() + std::ptrdiff_t(pick));
        AddChild(toNode ? node : sibling, e);
    }
}

int CRTree::Traverse(TraverserContextBase& context) const {
    if (!m_root)
        return 1;
    const bool inside = (m_flags & kRootInside) != 0 || context.ContainsBox(m_root->box);
    return WalkRTreeNode(m_root, context, inside);
}

int WalkRTreeNode(const CRTreeNode* node, TraverserContextBase& context, bool inside) {
    if (!node)
        return 1;
    if (!inside && !context.MayIntersectBox(node->box))
        return 1;
    if (node->IsDataEntry()) {
        TNxDisplayListItem* item = node->Item();
        if (!item)
            return 1;
        return context.DataNodeCallback(node->box, item) == 1 ? 1 : 0;
    }
    const int r = context.GroupNodeCallback(node->box);
    // 0 stops the whole walk, while another value skips only this subtree, since the parent's loop
    // tests for 0.
    if (r != 1)
        return r;
    const CRTreeNode* child = node->First();
    // Counted, because the circular list has no null end.
    for (int i = 0; i < node->count; ++i, child = child->next) {
        const bool childInside = inside || context.ContainsBox(child->box);
        if (WalkRTreeNode(child, context, childInside) == 0)
            return 0;
    }
    return 1;
}
