/*
 * Keeps a binary tree of boxes and a table of its leaves in step, both over one pool whose nodes
 * name each other by number. Insert, Update and Remove consult the table first, then InsertLeaf or
 * RemoveLeaf changes the tree, and Refit climbs from the changed place to the root, letting
 * Balance rotate each level before its box and height are recomputed. A leaf keeps its number
 * while its key is held, so a move leaves the table alone. The table reads keys out of the nodes,
 * so a key must be set before its leaf enters and stay until it has left.
 */
#include "vxr/SpatialIndex.h"

#include "displaylist/picking/TraverserContext.h"

#include <algorithm>

namespace {

BBox Union(const BBox& a, const BBox& b) {
    BBox u = a;
    return u.Extend(b);
}

/// What choosing a subtree costs: the half surface area of a box, and its edge sum to decide between
/// flat or point-like boxes whose areas are all zero.
struct Cost {
    double area = 0.0;
    double margin = 0.0;

    static Cost Of(const BBox& b) {
        // A box of 1 by 2 by 3 has area 2 + 6 + 3 = 11 and margin 6. A flat box of 2 by 3 by 0
        // still has area 6, but a line has area 0 and is told from others by its margin alone.
        const double dx = b.Max().x - b.Min().x, dy = b.Max().y - b.Min().y, dz = b.Max().z - b.Min().z;
        return {dx * dy + dy * dz + dz * dx, dx + dy + dz};
    }
    Cost operator+(const Cost& o) const { return {area + o.area, margin + o.margin}; }
    Cost operator-(const Cost& o) const { return {area - o.area, margin - o.margin}; }
    Cost operator*(double s) const { return {area * s, margin * s}; }
    // The margin counts only when the areas are exactly equal.
    bool operator<(const Cost& o) const { return area < o.area || (area == o.area && margin < o.margin); }
};

} // namespace

bool VXRSpatialIndex::Insert(Key key, const BBox& box) {
    if (box.IsEmpty() || Contains(key))
        return false;
    const std::int32_t leaf = Allocate();
    // The reference stays good through the calls below, even if InsertLeaf allocates a parent,
    // because pool blocks do not move.
    Node& n = m_nodes[leaf];
    n.box = box;
    n.key = key;
    m_leaves.Insert(leaf, m_nodes);
    InsertLeaf(leaf);
    return true;
}

bool VXRSpatialIndex::Update(Key key, const BBox& box) {
    const std::int32_t leaf = m_leaves.Find(key, m_nodes);
    if (leaf == kNull || box.IsEmpty())
        return false;
    // An unchanged box costs one lookup and no change to the tree.
    if (m_nodes[leaf].box == box)
        return true;
    // RemoveLeaf takes the leaf out of the tree but does not free it. The parent it frees is the
    // first node InsertLeaf takes back, so a move does not grow the pool.
    RemoveLeaf(leaf);
    m_nodes[leaf].box = box;
    InsertLeaf(leaf);
    return true;
}

bool VXRSpatialIndex::Remove(Key key) {
    const std::int32_t leaf = m_leaves.Find(key, m_nodes);
    if (leaf == kNull)
        return false;
    // The table entry goes first: Erase compares the key in the node, and Free resets that node.
    m_leaves.Erase(key, m_nodes);
    RemoveLeaf(leaf);
    Free(leaf);
    return true;
}

void VXRSpatialIndex::Clear() {
    m_nodes.clear();
    m_leaves.Clear();
    m_root = kNull;
    m_free = kNull;
}

BBox VXRSpatialIndex::Extent() const { return m_root == kNull ? BBox() : m_nodes[m_root].box; }

BBox VXRSpatialIndex::BoxOf(Key key) const {
    const std::int32_t leaf = m_leaves.Find(key, m_nodes);
    return leaf == kNull ? BBox() : m_nodes[leaf].box;
}

int VXRSpatialIndex::Walk(TraverserContextBase& context) const {
    // An empty index counts as a walk that was not stopped, so a caller may go on with other
    // nodes.
    if (m_root == kNull)
        return 1;
    return Walk(m_root, context, context.ContainsBox(m_nodes[m_root].box));
}

int VXRSpatialIndex::Walk(std::int32_t index, TraverserContextBase& context, bool inside) const {
    const Node& node = m_nodes[index];
    if (node.IsLeaf()) {
        if (!inside && !context.IntersectsBox(node.box))
            return 1;
        // Only a stop answer ends the walk here; a leaf has nothing below it to skip.
        return context.DataNodeCallback(node.box, const_cast<void*>(node.key)) == kTraverseStop ? 0 : 1;
    }
    if (!inside && !context.MayIntersectBox(node.box))
        return 1;
    // Called even when the box lies wholly inside, so the context can still turn down a subtree or
    // stop.
    const int answer = context.GroupNodeCallback(node.box);
    if (answer == kTraverseStop)
        return 0;
    // The subtree is passed over, but the walk goes on with its siblings.
    if (answer != kTraverseContinue)
        return 1;
    for (const std::int32_t child : {node.child1, node.child2}) {
        // Once a box is inside, everything below it is too, and no further box tests are made on
        // that branch.
        const bool childInside = inside || context.ContainsBox(m_nodes[child].box);
        if (Walk(child, context, childInside) == 0)
            return 0;
    }
    return 1;
}

std::int32_t VXRSpatialIndex::Allocate() {
    if (m_free == kNull) {
        m_nodes.emplace_back();
        return static_cast<std::int32_t>(m_nodes.size() - 1);
    }
    const std::int32_t node = m_free;
    // Free nodes form a chain through `parent`. The next link must be read before the node is
    // reset.
    m_free = m_nodes[node].parent;
    m_nodes[node] = Node{};
    return node;
}

void VXRSpatialIndex::Free(std::int32_t node) {
    m_nodes[node] = Node{};
    m_nodes[node].parent = m_free;
    m_free = node;
}

void VXRSpatialIndex::InsertLeaf(std::int32_t leaf) {
    if (m_root == kNull) {
        m_root = leaf;
        m_nodes[leaf].parent = kNull;
        return;
    }
    const BBox leafBox = m_nodes[leaf].box;
    std::int32_t index = m_root;
    while (!m_nodes[index].IsLeaf()) {
        const Node& n = m_nodes[index];
        const Cost area = Cost::Of(n.box);
        const Cost combined = Cost::Of(Union(n.box, leafBox));
        // Making a new parent here costs the combined box; every level below pays the growth.
        const Cost here = combined * 2.0;
        // Say this box has area 10 and its union with the new box 12. Stopping here costs 24, and
        // descending adds 4 to a child's own cost. A leaf child whose union with the new box is 9
        // then costs 13, an inner child growing from 6 to 7 costs 5, and the descent takes the
        // inner child.
        const Cost inherited = (combined - area) * 2.0;
        auto descend = [&](std::int32_t child) {
            const Node& c = m_nodes[child];
            const Cost grown = Cost::Of(Union(c.box, leafBox));
            return (c.IsLeaf() ? grown : grown - Cost::Of(c.box)) + inherited;
        };
        const Cost cost1 = descend(n.child1);
        const Cost cost2 = descend(n.child2);
        // Stopping must beat both children; on a tie the descent goes on, and equal children lead
        // to the second.
        if (here < cost1 && here < cost2)
            break;
        index = cost1 < cost2 ? n.child1 : n.child2;
    }

    const std::int32_t sibling = index;
    const std::int32_t oldParent = m_nodes[sibling].parent;
    const std::int32_t parent = Allocate();
    Node& p = m_nodes[parent];
    p.parent = oldParent;
    p.box = Union(m_nodes[sibling].box, leafBox);
    // Needed before Refit, because Balance reads this height to decide whether to look at the
    // children. Beside a sibling of height 2 it is 3, so Balance compares 2 with the leaf's 0 and
    // rotates; left at 0, the node would be passed over.
    p.height = HeightOf(m_nodes[sibling]) + 1;
    p.child1 = sibling;
    p.child2 = leaf;
    if (oldParent == kNull) {
        m_root = parent;
    } else if (m_nodes[oldParent].child1 == sibling) {
        m_nodes[oldParent].child1 = parent;
    } else {
        m_nodes[oldParent].child2 = parent;
    }
    m_nodes[sibling].parent = parent;
    m_nodes[leaf].parent = parent;
    Refit(parent);
}

void VXRSpatialIndex::RemoveLeaf(std::int32_t leaf) {
    if (leaf == m_root) {
        m_root = kNull;
        return;
    }
    const std::int32_t parent = m_nodes[leaf].parent;
    const std::int32_t grand = m_nodes[parent].parent;
    // An inner node must have two children, so the parent goes with the leaf and the sibling moves
    // up into its place.
    const std::int32_t sibling = m_nodes[parent].child1 == leaf ? m_nodes[parent].child2 : m_nodes[parent].child1;
    m_nodes[sibling].parent = grand;
    Free(parent);
    if (grand == kNull) {
        m_root = sibling;
        return;
    }
    if (m_nodes[grand].child1 == parent)
        m_nodes[grand].child1 = sibling;
    else
        m_nodes[grand].child2 = sibling;
    Refit(grand);
}

void VXRSpatialIndex::Refit(std::int32_t index) {
    while (index != kNull) {
        // A rotation puts another node at this level. Refit must continue from that one, whose
        // parent link leads on upwards.
        index = Balance(index);
        Node& n = m_nodes[index];
        const Node& a = m_nodes[n.child1];
        const Node& b = m_nodes[n.child2];
        n.height = 1 + std::max(HeightOf(a), HeightOf(b));
        n.box = Union(a.box, b.box);
        index = n.parent;
    }
}

// A rotation lifts the taller grandchild of the heavier side one level, so that sibling heights never
// differ by more than one.
std::int32_t VXRSpatialIndex::Balance(std::int32_t iA) {
    if (m_nodes[iA].IsLeaf() || m_nodes[iA].height < 2)
        return iA;
    const std::int32_t iB = m_nodes[iA].child1;
    const std::int32_t iC = m_nodes[iA].child2;
    const std::int32_t balance = HeightOf(m_nodes[iC]) - HeightOf(m_nodes[iB]);
    // Past this test the heavier child is at least 2 high, so it is an inner node and has two
    // children to share out.
    if (balance >= -1 && balance <= 1)
        return iA;

    // The heavier child X (C or B) takes A's place; A keeps the lighter child and X's shorter child.
    const bool liftC = balance > 1;
    const std::int32_t iX = liftC ? iC : iB;
    const std::int32_t iKeep = liftC ? iB : iC;
    Node& A = m_nodes[iA];
    Node& X = m_nodes[iX];
    const std::int32_t i1 = X.child1;
    const std::int32_t i2 = X.child2;
    X.child1 = iA;
    // Must precede the next line, which overwrites the parent link that is being handed over.
    X.parent = A.parent;
    A.parent = iX;
    if (X.parent == kNull) {
        m_root = iX;
    } else if (m_nodes[X.parent].child1 == iA) {
        m_nodes[X.parent].child1 = iX;
    } else {
        m_nodes[X.parent].child2 = iX;
    }
    // With a leaf B and a C of height 2 whose children have heights 1 and 0, A keeps B and the
    // child of height 0 and becomes 1 high. C holds A and the child of height 1, so the subtree
    // shrinks from height 3 to 2.
    const bool firstTaller = HeightOf(m_nodes[i1]) > HeightOf(m_nodes[i2]);
    const std::int32_t iTall = firstTaller ? i1 : i2;
    const std::int32_t iShort = firstTaller ? i2 : i1;
    X.child2 = iTall;
    if (liftC)
        A.child2 = iShort;
    else
        A.child1 = iShort;
    m_nodes[iShort].parent = iA;
    // A is now below X, so its box and height must be ready before those of X are built from them.
    A.box = Union(m_nodes[iKeep].box, m_nodes[iShort].box);
    A.height = 1 + std::max(HeightOf(m_nodes[iKeep]), HeightOf(m_nodes[iShort]));
    X.box = Union(A.box, m_nodes[iTall].box);
    X.height = 1 + std::max(HeightOf(A), HeightOf(m_nodes[iTall]));
    return iX;
}

// ---- leaf table ----

std::size_t VXRSpatialIndex::LeafTable::Hash(Key key) {
    // Nodes lie at least 16 bytes apart: the low bits carry nothing.
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15ULL >> 16);
}

std::size_t VXRSpatialIndex::LeafTable::Slot(Key key, const NodePool& nodes) const {
    // The mask works as a remainder only because the slot count is a power of two: 16 at first,
    // then doubled. The table must not be empty.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t i = Hash(key) & mask;
    while (m_slots[i] != kNull && nodes[m_slots[i]].key != key)
        i = (i + 1) & mask;
    return i;
}

std::int32_t VXRSpatialIndex::LeafTable::Find(Key key, const NodePool& nodes) const {
    return m_slots.empty() ? kNull : m_slots[Slot(key, nodes)];
}

void VXRSpatialIndex::LeafTable::Insert(std::int32_t leaf, const NodePool& nodes) {
    // At most seven eighths full, so that every probe ends at an empty slot soon.
    if ((m_size + 1) * 8 > m_slots.size() * 7) {
        // With 16 slots, 14 entries fit (14 * 8 = 112 = 16 * 7); the fifteenth doubles the table.
        // Each old entry is placed anew because its home depends on the mask.
        std::vector<std::int32_t> old(std::max<std::size_t>(16, m_slots.size() * 2), kNull);
        old.swap(m_slots);
        for (const std::int32_t each : old)
            if (each != kNull)
                m_slots[Slot(nodes[each].key, nodes)] = each;
    }
    m_slots[Slot(nodes[leaf].key, nodes)] = leaf;
    ++m_size;
}

void VXRSpatialIndex::LeafTable::Erase(Key key, const NodePool& nodes) {
    if (m_slots.empty())
        return;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t hole = Slot(key, nodes);
    if (m_slots[hole] == kNull)
        return;
    // Each entry after the hole, up to the next empty slot, moves into it unless its home lies cyclically
    // after the hole (then it is already reachable).
    for (std::size_t j = (hole + 1) & mask; m_slots[j] != kNull; j = (j + 1) & mask) {
        const std::size_t home = Hash(nodes[m_slots[j]].key) & mask;
        // With the hole at 3 and an entry at 5, home 4 stays, while home 2 must move or its probe
        // would end at the hole. Across the end of 16 slots, with the hole at 14 and an entry at
        // 1, homes 15, 0 and 1 stay.
        const bool reachable = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
        if (!reachable) {
            m_slots[hole] = m_slots[j];
            hole = j;
        }
    }
    m_slots[hole] = kNull;
    --m_size;
}

void VXRSpatialIndex::LeafTable::Clear() {
    m_slots.clear();
    m_size = 0;
}
