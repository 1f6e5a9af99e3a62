#pragma once

#include "bqge/Matrix3d.h"
#include "pke/Allocator.h"
#include "pke/Ref.h"
#include "scene/BBox.h"
#include "scene/traversal/ScenePath.h"

class TNxAttributeStack;
class TNxCompiledAttribute;
class TNxCompiledSceneNode;
class TNxGraphicsContext;
class TNxSceneNode;
class TNxTraversalAttributeStack;

/// The state of one walk over the scene graph: the graphics context it serves, the path of the node being
/// visited, the scene attributes in force there, and, while the compiled occurrence tree is walked, the
/// current compiled node. Made on the caller's stack for one walk.
class TNxSceneContext {
public:
    explicit TNxSceneContext(TNxGraphicsContext* graphics);
    TNxSceneContext(const BBox& bounds, TNxGraphicsContext* graphics);
    TNxSceneContext(const TNxSceneContext&) = delete;
    TNxSceneContext& operator=(const TNxSceneContext&) = delete;
    /// Deletes the traversal attribute stack.
    virtual ~TNxSceneContext();

    /// Enters a node with its attributes; nothing for a reference without target.
    virtual void Push(PKeRef<TNxSceneNode> node);
    /// Leaves the current node; null when the path is empty.
    virtual PKeRef<TNxSceneNode> Pop();
    virtual void Precompile(PKeRef<TNxSceneNode> node);
    /// The scene attributes in force: the compiled node's, else the traversal stack's active stack.
    virtual TNxAttributeStack* GetAttributeStack();
    /// Replaces the pointer; the previous stack is not deleted.
    virtual void SetTraversalAttributeStack(TNxTraversalAttributeStack* stack);
    virtual TNxTraversalAttributeStack* GetTraversalAttributeStack();
    virtual void SetCompiledAttribute(TNxCompiledAttribute* attribute);
    virtual TNxCompiledAttribute* GetCompiledAttribute();
    /// `IsVisible()`, and the node's own answer while no compiled node is set.
    virtual bool IsVisible(PKeRef<TNxSceneNode> node);
    virtual bool IsVisible();
    /// What this class's `IsVisible(node)` answers, without a handle or a dispatch: for a walk that holds the
    /// context itself, not a derived one.
    bool IsVisibleAsPlainContext(TNxSceneNode* node);
    virtual bool IsSelectable(PKeRef<TNxSceneNode> node);
    virtual bool IsSelectable();
    virtual bool IsLightWeightScene();
    /// Leaf space to root space of the current occurrence. Off the compiled tree, the products of the path's
    /// leading nodes are kept from one call to the next, so that a walk multiplies once per node it enters.
    virtual BqGeMatrix3d NetXform();
    /// Stores the compiled node and clears the path.
    virtual void SetCompiledNode(TNxCompiledSceneNode* node);
    virtual TNxCompiledSceneNode* GetCompiledNode();
    /// Places a node on the path, so that attributes waiting for that occurrence become active, without the
    /// node's own attributes; also a reference without target.
    virtual void PretendToPush(PKeRef<TNxSceneNode> node);

    /// The current path (filled from the compiled node when empty).
    TNxScenePath* Path();
    void SetPath(const TNxScenePath& path) {
        m_path = path;
        m_nets.clear();
    }
    TNxGraphicsContext* GraphicsContext() const { return m_graphics; }
    const BBox& Bounds() const { return m_bounds; }

private:
    void RefreshPath();
    TNxTraversalAttributeStack* TraversalStack() { return m_traversalStack ? m_traversalStack : MakeTraversalStack(); }
    TNxTraversalAttributeStack* MakeTraversalStack();
    /// `stack` is the traversal stack's active stack and holds only marks: it has no attribute to find.
    bool HoldsOnlyMarks(const TNxAttributeStack* stack) const;
    /// `m_path.NetXformDirect()`, through the kept products.
    BqGeMatrix3d KeptNetXform();

    /// The product root × … × the node at one level of the path, and that node's handle record (not reused
    /// while the revision stands: no scene node was deleted).
    struct KeptNet {
        const PKeIRef* node = nullptr;
        BqGeMatrix3d net{};
    };
    using KeptNetVector = std::vector<KeptNet, PKeAllocator<KeptNet>>;

    TNxGraphicsContext* m_graphics = nullptr;
    TNxScenePath m_path{};
    /// The products for the leading nodes of `m_path` that hold none whose matrix depends on the context; as
    /// of the scene nodes' matrix revision `m_netsRevision`. Checked against the path on use, since a caller
    /// may change it through `Path()`.
    KeptNetVector m_nets{};
    std::uint64_t m_netsRevision = 0;
    BBox m_bounds{};
    TNxTraversalAttributeStack* m_traversalStack = nullptr; ///< owned
    TNxCompiledSceneNode* m_compiledNode = nullptr;
};
