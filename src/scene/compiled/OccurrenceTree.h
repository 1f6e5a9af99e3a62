#pragma once

#include "graphics/SpatialDBBridge.h"
#include "qg/Color.h"
#include "scene/compiled/CompiledSceneNode.h"

#include <cstdint>
#include <vector>

struct CRTreeTraverseContext;
class TNxGraphicsContext;
class TNxSceneContext;
class TraverserContextBase;

/// Milliseconds since its first reading, from the high-resolution counter.
struct Stopwatch {
    std::int64_t start = 0;
    std::int64_t frequency = 0;

    /// Latches the start on the first call.
    std::int32_t ElapsedMilliseconds();
    /// Latches the start now.
    void Start();
};

/// The compiled scene of a root group: the compiled node lists with a spatial index of the visible 3D
/// occurrences (held by a bridge of the graphics system) and a list of the visible 2D occurrences. Drawing
/// and picking walk it in place of the scene graph while it is valid and current. Transient; its builder
/// (`TNxRenderDataUtil::GetOccurrenceTree`) replaces it once it is invalid.
class TNxOccurrenceTree : public TNxCompiledNodeList {
public:
    /// Render states: 1 turns the spatial walks off, 2 makes a render walk take the whole compiled scene.
    enum ETreeUpdateState : std::int32_t { eNoSpatialWalks = 1, eWalkWholeScene = 2, eDefault = 4 };

    TNxOccurrenceTree();
    /// The root list's dependent becomes the tree.
    explicit TNxOccurrenceTree(PKeRef<TNxCompiledNodeList> root);
    /// Deletes the root list with every compiled node, then the bridge.
    ~TNxOccurrenceTree() override;
    PKeMetaType* GetMeta() const override;

    void Accept(TNxOccTreeVisitor* visitor) override;
    void Accept(TNxVisitor* visitor) override;
    void AcceptDirect(TNxVisitor* visitor, bool recurse) override;
    void Invalidate() override;
    /// False without a root list.
    bool IsValid() const override;
    bool IsChanged() const override;
    void Remove(TNxCompiledSceneNode*) override {}
    void RemoveAllChildren() override {}
    TNxOccurrenceTree* AsOccurrenceTree() override { return this; }

    virtual void SetCompiledNodeList(PKeRef<TNxCompiledNodeList> root);
    virtual PKeRef<TNxCompiledNodeList> GetCompiledNodeList() const;
    /// Places every visible occurrence afresh, after taking in the pending changes.
    virtual void Initialize(TNxGraphicsContext* graphics);
    /// Walks the index with the caller's region.
    virtual void TraverseRTree(TNxVisitor* visitor, TraverserContextBase* context);
    /// Visits the occurrences along the ray (in the tube of `tolerance`), skipping those whose box diagonal is
    /// below `sizeCut` and stopping once `seconds` have passed (0: no limit).
    virtual void TraverseRTree(TNxVisitor* visitor, const BqGePoint3d& point, const BqGeVector3d& direction,
                               double tolerance, double seconds, double sizeCut);
    virtual BBox GetSpatialDBExtent(TNxSceneContext* context);
    /// The box of the indexed occurrences near the ray; grows the cached extent, which never shrinks.
    virtual BBox GetSpatialDBExtent(TNxSceneContext* context, const BqGePoint3d& point, const BqGeVector3d& direction,
                                    double tolerance);
    virtual BBox GetGroundPlaneExtent(TNxSceneContext* context);
    /// Visits the 2D occurrences in order until `budgetMs` (0: no limit) has passed on `stopwatch`.
    virtual void Traverse2DNodes(TNxVisitor* visitor, Stopwatch* stopwatch, int budgetMs);
    virtual void SetRenderState(ETreeUpdateState state) { m_renderState = state; }
    /// Draws, for debugging, the index boxes that a walk along the ray meets on the graphics context's draw
    /// target: group outlines, data outlines and data solids, each in its colour and in a walk of its own.
    /// The counts (when given) are the group and data entries the walks met together.
    void DrawSpatialDB(TNxGraphicsContext* graphics, const BqGePoint3d& point, const BqGeVector3d& direction,
                       const double& tolerance, bool dataOutlines, bool dataSolids, bool groups,
                       const QGxColor& dataColor, const QGxColor& solidColor, const QGxColor& groupColor,
                       int* groupCount, int* dataCount);
    /// Compiles `node`, newly attached below the occurrence `path` names, into that occurrence's list.
    virtual void AddNode(TNxGraphicsContext* graphics, const TNxScenePath& path, PKeRef<TNxSceneNode> node);

    /// Places a visible occurrence in the index or the 2D list (culled when slicing cuts it away).
    void AddToVisibleList(TNxCompiledSceneNode* node);
    void RemoveFromVisibleList(TNxCompiledSceneNode* node);
    void RemoveFromSpatialDB(TNxCompiledSceneNode* node);
    void RemoveFrom2DList(TNxCompiledSceneNode* node);
    /// Null without a graphics system that keeps spatial databases; then the index is empty.
    TNxSpatialDBBridge* GetSpatialDBBridge() const { return m_bridge; }
    ETreeUpdateState GetRenderState() const { return m_renderState; }
    bool IsInitialized() const { return m_initialized != 0; }
    /// The live 2D occurrences in order.
    std::vector<TNxCompiledSceneNode*> TwoDNodes() const;
    /// The newest data-set revision the tree's boxes have seen: the compiled leaves over sets changed since
    /// are to be boxed and placed again (sets are edited in place without telling anyone).
    std::uint64_t GetSetsRevision() const { return m_setsRevision; }
    void SetSetsRevision(std::uint64_t revision) { m_setsRevision = revision; }
    /// Likewise the revision of the text styles: the compiled leaves that draw text are to be boxed again
    /// when the styles have changed since.
    std::uint64_t GetTextStylesRevision() const { return m_textStylesRevision; }
    void SetTextStylesRevision(std::uint64_t revision) { m_textStylesRevision = revision; }
    /// Likewise the newest revision of the scene attributes (`TNxAttribute::LatestRevision`): the occurrences
    /// below a node whose stack, or an attribute on it, changed since take their attributes in again. A stack
    /// several nodes hold and an attribute several stacks hold may be edited through one holder, or in
    /// place, with no announcement to the others.
    std::uint64_t GetAttributesRevision() const { return m_attributesRevision; }
    void SetAttributesRevision(std::uint64_t revision) { m_attributesRevision = revision; }
    /// Likewise the scene's revision (`TNxSceneNode::MatrixRevision`, moved by every announcement of any
    /// scene node): the compiled leaves that draw other scene nodes are to be boxed again when it has moved.
    std::uint64_t GetSceneRevision() const { return m_sceneRevision; }
    void SetSceneRevision(std::uint64_t revision) { m_sceneRevision = revision; }
    /// Notes a compiled node whose display list draws other scene nodes (through instance items), whose box
    /// therefore follows nodes that may lie outside its own subtree or outside the scene. Noted once; the
    /// note goes with the node.
    void NoteDrawsOtherNodes(TNxCompiledSceneNode* node);
    /// Calls `f` for each live noted node; a node for which `f` answers false is no longer noted.
    template <class F> void ForEachDrawingOtherNodes(F&& f) {
        std::size_t out = 0;
        for (std::size_t i = 0; i < m_drawsOtherNodes.size(); ++i) {
            TNxCompiledSceneNode* node = m_drawsOtherNodes[i].GetTarget();
            if (!node)
                continue;
            if (!f(node)) {
                node->SetDrawsOtherNodes(false);
                continue;
            }
            m_drawsOtherNodes[out++] = m_drawsOtherNodes[i];
        }
        m_drawsOtherNodes.resize(out);
    }
    /// True while the tree is being deleted: its nodes then leave no container one by one.
    bool IsTearingDown() const { return m_tearingDown; }

protected:
    /// Empties the index and the 2D list; every node forgets where it was held.
    void Shutdown();

private:
    void MakeBridge();
    /// The bridge holds no walkable node (also without a bridge).
    bool BridgeIsEmpty() const;
    void EnsureInitialized(TNxGraphicsContext* graphics);
    void Compact2D();

    PKeRef<TNxCompiledNodeList> m_rootList{};
    std::vector<PKeRef<TNxCompiledSceneNode>, PKeAllocator<PKeRef<TNxCompiledSceneNode>>> m_2DNodes{};
    std::uint32_t m_2DHoles = 0;
    TNxSpatialDBBridge* m_bridge = nullptr; ///< owned
    std::int32_t m_initialized = 0;
    ETreeUpdateState m_renderState = eDefault;
    BBox m_extent{};
    std::uint64_t m_setsRevision = 0;
    std::uint64_t m_textStylesRevision = 0;
    std::uint64_t m_attributesRevision = 0;
    std::uint64_t m_sceneRevision = 0;
    /// The compiled nodes noted by `NoteDrawsOtherNodes`; a dead one is dropped at the next pass over them.
    std::vector<PKeRef<TNxCompiledSceneNode>> m_drawsOtherNodes{};
    bool m_tearingDown = false;
};

PKeMetaType* _InitMeta(const TNxOccurrenceTree*);
PKeMetaType* _GetMeta(const TNxOccurrenceTree*);

/// The walk of the occurrences along a ray: visits each one with the visitor, within a time budget and
/// above a size cut.
class TNxOccurrenceTreeTraverser : public TNxSpatialDBBridgeTraverser {
public:
    TNxOccurrenceTreeTraverser(TNxVisitor* visitor, std::int32_t budgetMs, double sizeCut);
    int TraverseDataCallback(CRTreeTraverseContext& record) override;
    int TraverseGroupCallback(CRTreeTraverseContext& record) override;

private:
    bool OutOfTime();
    TNxVisitor* m_visitor = nullptr;
    Stopwatch m_stopwatch{};
    std::int32_t m_budgetMs = 0;
    double m_sizeCut = 0.0;
};

/// The walk that gathers the box of the occurrences along a ray.
class TNxBBoxTraverser : public TNxSpatialDBBridgeTraverser {
public:
    explicit TNxBBoxTraverser(const BBox& start) : m_box(start) {}
    int TraverseDataCallback(CRTreeTraverseContext& record) override;
    int TraverseGroupCallback(CRTreeTraverseContext& record) override;

    const BBox& Box() const { return m_box; }
    bool Found() const { return m_found; }
    bool Reset() const { return m_reset; }

private:
    BBox m_box{};
    bool m_found = false;
    bool m_reset = false;
};
