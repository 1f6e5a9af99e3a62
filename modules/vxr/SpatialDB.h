#pragma once

#include "graphics/SpatialDBBridge.h"
#include "vxr/PreviewRenderer.h"
#include "vxr/SpatialIndex.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

/// The spatial database of one occurrence tree: the compiled nodes that take part in its walks.
///
/// A node marked visible is placed by its box: the box given just before by `SetNodeBox`, else the
/// node's own. A finite, non-empty box puts it in the box hierarchy, where a walk meets it when the
/// walk's region meets the box. A box that is not finite makes it unbounded: every walk meets it, after
/// the hierarchy, with the box of all space. A node whose box is empty takes part in no walk, and the
/// database keeps no pointer to it; nor to a culled or removed node, which may be deleted at any time
/// afterwards.
class VXRSpatialDB : public TNxSpatialDBBridge {
public:
    /// The box a node is placed by when none was given.
    using BoxSource = BBox (*)(TNxCompiledSceneNode* node);

    /// Placed by the compiled node's `BoundingBox` when no box is given.
    explicit VXRSpatialDB(int flag, BoxSource boxOf = &CompiledNodeBox);
    static BBox CompiledNodeBox(TNxCompiledSceneNode* node);
    VXRSpatialDB(const VXRSpatialDB&) = delete;
    VXRSpatialDB& operator=(const VXRSpatialDB&) = delete;
    ~VXRSpatialDB() override;

    void RemoveNode(TNxCompiledSceneNode* node, const BBox* box) override;
    void RemoveAllNodes() override;
    bool IsEmpty() const override;
    BBox Extent() const override;
    void Traverse(TraverserContextBase* context, TNxGraphicsContext* graphics) override;
    bool PrepareVisit() override { return true; }
    /// The extent of the bounded nodes.
    BBox GroundPlaneExtent(TNxSceneContext* context) override;
    void SetNodeBox(const BBox& box, TNxCompiledSceneNode* node) override;
    void MarkNodeVisible(TNxCompiledSceneNode* node) override;
    void MarkNodeCulled(TNxCompiledSceneNode* node) override;
    /// Nothing is kept per style: every frame is drawn from the scene.
    void InvalidateStyle(void*) override {}
    void SetDocumentFlag(bool drawing) override { m_drawingDocument = drawing; }
    /// Draws the context's nodes, then this database's nested view of the context's hidden-line view
    /// (`VXRPreviewRenderer`).
    void RenderPreview(TNxPreviewContext* context) override;
    /// Appends the node to `target`'s nested view `cacheId`. Nothing without a node, a cache id or a
    /// target of this module. The entry keeps a reference that does not own: a node deleted later is
    /// skipped.
    void AddNestedView(PKeRef<TNxSceneNode> node, TNxSpatialDBBridge* target, const wchar_t* cacheId,
                       const BqGeMatrix3d& placement, const BqGeMatrix3d& transform, bool flag) override;
    /// The entries of a nested view; null for a cache id without one.
    const std::vector<VXRNestedViewEntry>* NestedView(const wchar_t* cacheId) const;

    int Flag() const { return m_flag; }
    bool IsDrawingDocument() const { return m_drawingDocument; }
    /// Whether a walk meets the node.
    bool TakesPart(const TNxCompiledSceneNode* node) const;
    std::size_t BoundedCount() const { return m_index.Size(); }
    std::size_t UnboundedCount() const { return m_unbounded.size(); }
    const VXRSpatialIndex& Index() const { return m_index; }

private:
    /// Takes the node out of every walk and forgets it.
    void Forget(TNxCompiledSceneNode* node);
    void Place(TNxCompiledSceneNode* node, const BBox& box);

    int m_flag = 0;
    bool m_drawingDocument = false;
    BoxSource m_boxOf = nullptr;
    VXRSpatialIndex m_index;
    /// The unbounded nodes in the order they came, and where each stands.
    std::vector<TNxCompiledSceneNode*> m_unbounded;
    std::unordered_map<const TNxCompiledSceneNode*, std::size_t> m_unboundedAt;
    /// The box of the last `SetNodeBox`, for the `MarkNodeVisible` that follows it.
    TNxCompiledSceneNode* m_pendingNode = nullptr;
    BBox m_pendingBox{};
    /// Kept while the database lives: they are not index nodes, so clearing the index keeps them.
    VXRNestedViews m_nestedViews;
};
