#pragma once

#include "scene/BBox.h"

#include <cstdint>
#include <memory>
#include <vector>

class TraverserContextBase;

/// A dynamic box hierarchy over keyed, finite, non-empty boxes: every entry can be inserted, moved and
/// removed on its own at logarithmic cost, and walks hand each reached entry to a traversal context.
///
/// Leaves hold one key each; every inner node has two children and the exact union of their boxes.
/// Inserting descends towards the child whose box grows least, and rotations keep the heights of
/// siblings within one of each other, so the depth stays logarithmic whatever order boxes arrive in.
/// Nodes live in one pool, so nothing is allocated per entry once the pool has grown.
class VXRSpatialIndex {
public:
    using Key = const void*;

    /// False (and nothing kept) when the key is held already or the box is empty.
    bool Insert(Key key, const BBox& box);
    /// Moves an entry to a new box; false when the key is not held or the box is empty.
    bool Update(Key key, const BBox& box);
    /// False when the key is not held.
    bool Remove(Key key);
    void Clear();

    bool Contains(Key key) const { return m_leaves.Find(key, m_nodes) != kNull; }
    std::size_t Size() const { return m_leaves.Size(); }
    bool IsEmpty() const { return m_leaves.Size() == 0; }
    /// The union of all boxes; the empty box when there are none.
    BBox Extent() const;
    /// The box an entry was given; the empty box when the key is not held.
    BBox BoxOf(Key key) const;

    /// Walks the hierarchy. Unless an ancestor's box lies wholly inside the context (`ContainsBox`), a
    /// subtree whose box the context surely misses (`MayIntersectBox`) is skipped, and a leaf is handed
    /// over only when the context meets its box (`IntersectsBox`). An inner node is handed to
    /// `GroupNodeCallback` (0 stops the walk, 1 descends, 2 goes on without descending), a leaf to
    /// `DataNodeCallback` with its key (0 stops the walk, anything else goes on). Answers 0 when a
    /// callback stopped the walk, else 1. The callbacks must not change the index.
    int Walk(TraverserContextBase& context) const;

    /// Every node, parents before children: (box, depth from the root, leaf key or null for an inner node).
    template <class F> void ForEachNode(F&& f) const {
        if (m_root != kNull)
            ForEachNode(m_root, 0, f);
    }
    /// Levels from the root to the deepest leaf (0 without entries, 1 for a single leaf).
    int Height() const { return m_root == kNull ? 0 : HeightOf(m_nodes[m_root]) + 1; }

private:
    static constexpr std::int32_t kNull = -1;

    /// 64 bytes: a leaf's key shares its place with an inner node's second child and height.
    struct Node {
        BBox box;
        std::int32_t parent = kNull; ///< the next free node while the node is free
        std::int32_t child1 = kNull; ///< none for a leaf
        union {
            Key key = nullptr; ///< a leaf's
            struct {
                std::int32_t child2;
                std::int32_t height; ///< levels below; read through `HeightOf`, which answers 0 for a leaf
            };
        };
        bool IsLeaf() const { return child1 == kNull; }
    };
    static std::int32_t HeightOf(const Node& n) { return n.IsLeaf() ? 0 : n.height; }

    /// Nodes in blocks that never move: growing copies nothing and leaves at most one block part-used.
    class NodePool {
    public:
        Node& operator[](std::int32_t i) { return m_blocks[Block(i)][Offset(i)]; }
        const Node& operator[](std::int32_t i) const { return m_blocks[Block(i)][Offset(i)]; }
        std::size_t size() const { return m_size; }
        void emplace_back() {
            if (m_size == m_blocks.size() * kBlock)
                m_blocks.push_back(std::make_unique<Node[]>(kBlock));
            m_blocks[m_size / kBlock][m_size % kBlock] = Node();
            ++m_size;
        }
        void clear() {
            m_blocks.clear();
            m_size = 0;
        }

    private:
        static constexpr std::size_t kBlock = 4096;
        static std::size_t Block(std::int32_t i) { return static_cast<std::size_t>(i) / kBlock; }
        static std::size_t Offset(std::int32_t i) { return static_cast<std::size_t>(i) % kBlock; }
        std::vector<std::unique_ptr<Node[]>> m_blocks;
        std::size_t m_size = 0;
    };

    /// The leaves by key: open addressing over node numbers, the keys read from the nodes, so that an
    /// entry costs a few bytes. Removal shifts the entries that follow back, leaving no tombstones.
    class LeafTable {
    public:
        /// The leaf holding `key`; `kNull` when none does.
        std::int32_t Find(Key key, const NodePool& nodes) const;
        /// `key` must not be held; the leaf's key must be set already.
        void Insert(std::int32_t leaf, const NodePool& nodes);
        /// While the leaf still holds `key`.
        void Erase(Key key, const NodePool& nodes);
        void Clear();
        std::size_t Size() const { return m_size; }

    private:
        static std::size_t Hash(Key key);
        std::size_t Slot(Key key, const NodePool& nodes) const;
        std::vector<std::int32_t> m_slots;
        std::size_t m_size = 0;
    };

    std::int32_t Allocate();
    void Free(std::int32_t node);
    void InsertLeaf(std::int32_t leaf);
    void RemoveLeaf(std::int32_t leaf);
    /// Refits boxes and heights from `node` up to the root, rebalancing on the way.
    void Refit(std::int32_t node);
    std::int32_t Balance(std::int32_t node);
    int Walk(std::int32_t node, TraverserContextBase& context, bool inside) const;
    template <class F> void ForEachNode(std::int32_t node, int depth, F& f) const {
        const Node& n = m_nodes[node];
        f(n.box, depth, n.IsLeaf() ? n.key : nullptr);
        if (!n.IsLeaf()) {
            ForEachNode(n.child1, depth + 1, f);
            ForEachNode(n.child2, depth + 1, f);
        }
    }

    NodePool m_nodes;
    std::int32_t m_root = kNull;
    std::int32_t m_free = kNull;
    LeafTable m_leaves;
};
