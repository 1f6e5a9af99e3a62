#pragma once

#include "bqge/Matrix3d.h"
#include "pke/IDed.h"
#include "pke/Ref.h"
#include "scene/BBox.h"

struct CRTreeTraverseContext;
class ITNxOffScreenRenderer;
class TNxCompiledSceneNode;
class TNxGraphicsContext;
class TNxPreviewContext;
class TNxSceneContext;
class TNxSceneNode;
class TraverserContextBase;

/// The graphics system's node for one retained scene node: what it draws for that occurrence. Counted
/// through its own `AddRef`/`Release`; the graphics system deletes it when the last holder releases it.
class ISpatialDBBridgeNode {
public:
    virtual void AddRef() = 0;
    virtual void Release() = 0;
    /// Its retained scene node lets go of it: from now on it must not reach that node.
    virtual void Detach() = 0;
    /// Leaf space to root space of the occurrence.
    virtual void SetTransform(const BqGeMatrix3d& matrix) = 0;
    /// Everything it holds must be made again.
    virtual void Invalidate() = 0;
    /// Only the drawn content changed.
    virtual void InvalidateContent() = 0;
    virtual void InvalidateAttributes() = 0;
    /// A cached-graphics node: its full graphics must be made again.
    virtual void InvalidateFullNode() = 0;
    virtual void InvalidateCache() = 0;
    virtual bool NeedsCacheInvalidation() const = 0;

protected:
    virtual ~ISpatialDBBridgeNode() = default;
};

/// The spatial index and retained scene of one occurrence tree, made by the graphics-system module
/// (`TNxSpatialDBFactory::CreateSpatialDBBridge`) and deleted with its tree.
///
/// The index holds compiled nodes. A node takes part once it is marked visible: with the box given by
/// `SetNodeBox` it is found by the walks whose region meets that box. A node marked visible without a box
/// is judged by its own `BoundingBox()`: an empty one (groups) is met by no walk, one that is not finite
/// (`TNxRetainedSceneNode::IsExtentFinite`) by every walk, with the box of all space. A culled node takes part in no
/// walk. The bridge keeps no pointer to a node whose box is empty, nor after `MarkNodeCulled`,
/// `RemoveNode` or `RemoveAllNodes`.
class TNxSpatialDBBridge : public PKeIDed {
public:
    TNxSpatialDBBridge() = default;
    TNxSpatialDBBridge(const TNxSpatialDBBridge& other) = default;
    TNxSpatialDBBridge& operator=(const TNxSpatialDBBridge& other) = default;
    ~TNxSpatialDBBridge() override = default;
    PKeMetaType* GetMeta() const override;

    /// Forgets the node, whatever `box` says: it may be null, empty or no longer the node's box.
    virtual void RemoveNode(TNxCompiledSceneNode* node, const BBox* box) = 0;
    /// Forgets every node.
    virtual void RemoveAllNodes() = 0;
    /// No node takes part in the walks (unbounded nodes count).
    virtual bool IsEmpty() const = 0;
    /// The box of the bounded nodes that take part; empty when there are none.
    virtual BBox Extent() const = 0;
    /// Walks the index: an inner entry is handed to the context's `GroupNodeCallback` when its box
    /// may meet the region (`MayIntersectBox`; inside a box the region contains, without further tests);
    /// 0 stops the walk, 1 descends, 2 passes over the entry. A node that passes is handed to
    /// `DataNodeCallback` with its box and the `TNxCompiledSceneNode*` as data; 0 stops the walk. The
    /// unbounded nodes are handed over after the indexed ones, without a box test.
    virtual void Traverse(TraverserContextBase* context, TNxGraphicsContext* graphics) = 0;
    /// Called before an update pass of the tree; the answer means nothing to the caller.
    virtual bool PrepareVisit() = 0;
    /// The box a ground plane below the scene is fitted to.
    virtual BBox GroundPlaneExtent(TNxSceneContext* context) = 0;
    /// The node's box in root space, finite and not empty.
    virtual void SetNodeBox(const BBox& box, TNxCompiledSceneNode* node) = 0;
    /// The node takes part in the walks (added when unknown).
    virtual void MarkNodeVisible(TNxCompiledSceneNode* node) = 0;
    /// The node takes part in no walk and is forgotten: it may be deleted without `RemoveNode`.
    virtual void MarkNodeCulled(TNxCompiledSceneNode* node) = 0;
    /// Whatever was drawn with the style must be made again. `style` is a style object or an interned
    /// string (`TNxBridgeUtility::MakeUniqueString`).
    virtual void InvalidateStyle(void* style) = 0;
    /// Whether the tree's document is a drawing document.
    virtual void SetDocumentFlag(bool drawing) = 0;
    virtual void PreRenderSelectedNodes(TNxPreviewContext*) {}
    /// Draws the context's bridge nodes as its settings say.
    virtual void RenderPreview(TNxPreviewContext* context) = 0;
    virtual void PostRenderSelectedNodes(TNxPreviewContext*) {}
    virtual void ClearTraverser() {}
    /// Adds the node to `target`'s nested view `cacheId`.
    virtual void AddNestedView(PKeRef<TNxSceneNode> node, TNxSpatialDBBridge* target, const wchar_t* cacheId,
                               const BqGeMatrix3d& first, const BqGeMatrix3d& second, bool flag) = 0;
    /// Null when the graphics system draws no off-screen pictures.
    virtual ITNxOffScreenRenderer* GetOffScreenRenderer() { return nullptr; }
};

PKeMetaType* _InitMeta(const TNxSpatialDBBridge*);
PKeMetaType* _GetMeta(const TNxSpatialDBBridge*);

/// Runs a walk of a bridge's index and answers its entries. The R-tree form hands each entry to the two
/// callbacks in the record a display-list R-tree walk fills (box and compiled node); a callback answers 0
/// to stop, 1 to go on (a group: descend), 2 to go on without descending into the group.
class TNxSpatialDBBridgeTraverser {
public:
    virtual ~TNxSpatialDBBridgeTraverser() = default;
    virtual int TraverseDataCallback(CRTreeTraverseContext& record);
    virtual int TraverseGroupCallback(CRTreeTraverseContext& record);

    /// Walks the bridge along the record's segment (start, end, tolerance); nothing for a null bridge.
    void Traverse(TNxSpatialDBBridge* bridge, CRTreeTraverseContext& record, TNxGraphicsContext* graphics);
    /// Walks the bridge with a ready context; nothing for a null bridge.
    void Traverse(TNxSpatialDBBridge* bridge, TraverserContextBase& context, TNxGraphicsContext* graphics);

    /// The context of the walk that runs now; null between walks. One walk at a time.
    static TraverserContextBase* BaseContext() { return m_baseContext; }

private:
    inline static TraverserContextBase* m_baseContext = nullptr;
};
