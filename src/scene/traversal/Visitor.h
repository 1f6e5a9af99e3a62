#pragma once

#include "pke/Ref.h"
#include "scene/BBox.h"
#include "scene/traversal/SceneContext.h"
#include "scene/traversal/ScenePath.h"

#include <vector>

class ISpatialDBBridgeNode;
class TNxGraphicsContext;
class TNxGroupNode;
class TNxInstanceNode;
class TNxNodeVisitFilter;
class TNxRenderContext;
class TNxSceneNode;

/// A walk over the scene graph: handed to a node's `Accept`, it is told of every node by kind.
class TNxVisitor {
public:
    virtual ~TNxVisitor() = default;
    virtual TNxSceneContext* Context() = 0;
    virtual void Visit(PKeRef<TNxInstanceNode> node);
    virtual void Visit(PKeRef<TNxGroupNode> node);
    virtual void Visit(PKeRef<TNxSceneNode> node);

    TNxNodeVisitFilter* GetVisitFilter() const { return m_filter; }
    /// Not owned.
    void SetVisitFilter(TNxNodeVisitFilter* filter) { m_filter = filter; }

protected:
    /// False when a filter is set and the node does not pass it.
    bool Passes(TNxSceneNode* node) const;

private:
    TNxNodeVisitFilter* m_filter = nullptr;
};

/// Draws every visible node that passes the filter.
class TNxRenderVisitor : public TNxVisitor {
public:
    /// Not owned.
    explicit TNxRenderVisitor(TNxRenderContext* context) : m_context(context) {}
    TNxSceneContext* Context() override;
    void Visit(PKeRef<TNxInstanceNode> node) override;
    void Visit(PKeRef<TNxGroupNode> node) override;
    void Visit(PKeRef<TNxSceneNode> node) override;

private:
    void Draw(TNxSceneNode* node);
    TNxRenderContext* m_context = nullptr;
};

/// Widens a box over the boxes of the visible nodes, each in its own node's space as the node gives it.
class TNxBoundsVisitor : public TNxVisitor {
public:
    explicit TNxBoundsVisitor(TNxGraphicsContext* graphics) : m_context(graphics) {}
    TNxSceneContext* Context() override;
    void Visit(PKeRef<TNxInstanceNode> node) override;
    void Visit(PKeRef<TNxGroupNode> node) override;
    void Visit(PKeRef<TNxSceneNode> node) override;
    BBox GetBounds() const { return m_bounds; }

protected:
    virtual BBox BoxOf(TNxSceneNode* node);

private:
    void Add(TNxSceneNode* node);
    TNxSceneContext m_context;
    BBox m_bounds{};
};

/// The bounds visitor that asks the view-dependent box.
class TNxViewDependentBoundsVisitor : public TNxBoundsVisitor {
public:
    using TNxBoundsVisitor::TNxBoundsVisitor;

protected:
    BBox BoxOf(TNxSceneNode* node) override;
};

/// Finds whether one occurrence is visible; a path filter with the same path limits the walk to it.
class TNxVisibilityVisitor : public TNxVisitor {
public:
    explicit TNxVisibilityVisitor(TNxGraphicsContext* graphics) : m_context(graphics) {}
    TNxSceneContext* Context() override;
    void Visit(PKeRef<TNxInstanceNode> node) override;
    void Visit(PKeRef<TNxGroupNode> node) override;
    void Visit(PKeRef<TNxSceneNode> node) override;
    /// Also forgets what an earlier walk found.
    void SetTargetPath(const TNxScenePath& path);
    bool FoundTarget() const { return m_found; }
    bool IsVisible() const { return m_visible; }

private:
    void Check(TNxSceneNode* node);
    TNxSceneContext m_context;
    TNxScenePath m_target{};
    bool m_visible = false;
    bool m_found = false;
};

/// Collects the spatial-database bridge nodes of the visible compiled nodes it is walked over.
class TNxBridgeNodeVisitor : public TNxVisitor {
public:
    explicit TNxBridgeNodeVisitor(TNxGraphicsContext* graphics) : m_context(graphics) {}
    TNxSceneContext* Context() override;
    void Visit(PKeRef<TNxInstanceNode> node) override;
    void Visit(PKeRef<TNxGroupNode> node) override;
    void Visit(PKeRef<TNxSceneNode> node) override;
    std::vector<ISpatialDBBridgeNode*>& Nodes() { return m_nodes; }

private:
    void Collect(TNxSceneNode* node);
    TNxSceneContext m_context;
    std::vector<ISpatialDBBridgeNode*> m_nodes{};
};

/// Walks that may take the compiled occurrence tree in place of the graph.
namespace TNxVisitorUtils {
/// Walks the compiled tree below `path` when it is allowed, current and holds the path; else false.
bool VisitUsingOccTree(const TNxScenePath& path, TNxVisitor* visitor);
/// The same, also over a tree with pending changes.
bool VisitUsingOccTreeForPreview(const TNxScenePath& path, TNxVisitor* visitor);
} // namespace TNxVisitorUtils
