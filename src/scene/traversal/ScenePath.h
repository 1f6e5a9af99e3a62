#pragma once

#include "bqge/Matrix3d.h"
#include "pke/Allocator.h"
#include "pke/Ref.h"
#include "wbx/HierPath.h"

#include <cstddef>
#include <vector>

class JPxPath;
class TNxSceneNode;

/// One occurrence of a node: the nodes from a root down to it (root first, the named node last).
class TNxScenePath : public WBxHierPath {
public:
    using NodeVector = std::vector<PKeRef<TNxSceneNode>, PKeAllocator<PKeRef<TNxSceneNode>>>;

    TNxScenePath() = default;
    TNxScenePath(const TNxScenePath& other);
    TNxScenePath& operator=(const TNxScenePath& other);
    /// The scene-node references (kind 1) of a framework path.
    explicit TNxScenePath(const JPxPath& path);

    /// At least one node.
    bool IsValid() const override;
    ~TNxScenePath() override;

    void ConvertTo(JPxPath* path) const;

    void Push(PKeRef<TNxSceneNode> node) { m_nodes.push_back(std::move(node)); }
    /// The last node, removed; null when empty.
    PKeRef<TNxSceneNode> Pop();
    PKeRef<TNxSceneNode> Top() const;
    PKeRef<TNxSceneNode> Root() const;
    bool Empty() const { return m_nodes.empty(); }
    std::size_t Size() const { return m_nodes.size(); }
    const PKeRef<TNxSceneNode>& operator[](std::size_t i) const { return m_nodes[i]; }
    const NodeVector& Nodes() const { return m_nodes; }
    void Clear() { m_nodes.clear(); }
    void Reserve(std::size_t size) { m_nodes.reserve(size); }
    void Reverse();
    /// Exchanges the nodes of two paths held in the same segment; copies through a temporary otherwise.
    void Swap(TNxScenePath& other);
    void Append(const TNxScenePath& other);
    /// Drops the nodes from position `size` on.
    void Truncate(std::size_t size);

    friend bool operator==(const TNxScenePath& a, const TNxScenePath& b);
    friend bool operator!=(const TNxScenePath& a, const TNxScenePath& b) { return !(a == b); }

    /// The longest common leading part.
    TNxScenePath GetCommonRoot(const TNxScenePath& other) const;
    /// Equal position by position over the shorter length, a leading view node skipped on each side.
    bool HasSameRootPath(const TNxScenePath& other) const;
    /// The shorter path equals the end of the longer one.
    bool HasSameTailPath(const TNxScenePath& other) const;
    /// Removes as many leading nodes as `path` has (also when a view node was skipped in the comparison).
    bool MakeRelativeTo(const TNxScenePath& path);
    /// Keeps the nodes below the first occurrence of `node`; clears the path when there is none.
    bool MakeRelativeTo(PKeRef<TNxSceneNode> node);
    /// Removes the first node when it is a view node.
    void RemoveViewNodes();
    /// Leaf space to root space. Served from the compiled tree while that is current and allowed.
    BqGeMatrix3d NetXform() const;
    /// The transform the compiled tree keeps for this occurrence, while the tree is current and allowed to
    /// serve it; false otherwise.
    bool NetXformFromTree(BqGeMatrix3d& net) const;
    /// Leaf space to root space, from the node matrices: root × … × leaf.
    BqGeMatrix3d NetXformDirect() const;

    /// The process-wide empty path, for operations that must return a path when they have none.
    static const TNxScenePath& EmptyPath();

private:
    NodeVector m_nodes{};
};
