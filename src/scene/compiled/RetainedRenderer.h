#pragma once

#include "bqge/Matrix3d.h"

#include <cstdint>
#include <map>

class ISpatialDBBridgeNode;
class TNxRenderContext;
class TNxRetainedSceneNode;

/// What a retained renderer draws with: the render context of the walk that collected the nodes, and
/// flags for the graphics system.
class TNxRetainedRenderContext {
public:
    explicit TNxRetainedRenderContext(TNxRenderContext* context = nullptr) : m_context(context) {}
    virtual ~TNxRetainedRenderContext() = default;

    TNxRenderContext* GetRenderContext() const { return m_context; }
    /// Any bit of the mask is set.
    bool IsPrivateFlagsOn(std::uint32_t mask) const { return (m_privateFlags & mask) != 0; }
    void SetPrivateFlags(std::uint32_t mask, bool on) {
        m_privateFlags = on ? m_privateFlags | mask : m_privateFlags & ~mask;
    }

private:
    TNxRenderContext* m_context = nullptr;
    std::uint32_t m_privateFlags = 0;
};

/// The bridge nodes of a spatial database by node id.
using TNxSpatialDBBridgeNodeMap = std::map<std::int32_t, ISpatialDBBridgeNode*>;

/// A retained render context for drawing into an id buffer: it also names the bridge nodes the ids stand
/// for and the model matrix they are drawn under. Neither is owned.
class TNxRetainedIDBufferRenderContext : public TNxRetainedRenderContext {
public:
    explicit TNxRetainedIDBufferRenderContext(TNxRenderContext* context = nullptr,
                                              TNxSpatialDBBridgeNodeMap* nodes = nullptr,
                                              const BqGeMatrix3d& model = BqGeMatrix3d::kIdentity)
        : TNxRetainedRenderContext(context), m_nodes(nodes), m_model(model) {}

    TNxSpatialDBBridgeNodeMap* GetBridgeNodes() const { return m_nodes; }
    BqGeMatrix3d ModelMatrix() const { return m_model; }

private:
    TNxSpatialDBBridgeNodeMap* m_nodes = nullptr;
    BqGeMatrix3d m_model = BqGeMatrix3d::kIdentity;
};

/// A renderer of the graphics system that draws retained scene nodes in one go: a walk starts it
/// (`Begin`), hands it the nodes to draw (`AddNode`) and lets it draw them (`Render`). The graphics system
/// keeps it; callers never delete it.
class TNxRetainedRenderer {
public:
    virtual ~TNxRetainedRenderer() = default;
    /// Collects a node for the next `Render`; not owned.
    virtual void AddNode(TNxRetainedSceneNode* node) = 0;
    /// Draws the collected nodes through the context's draw target; false when nothing could be drawn.
    virtual bool Render(TNxRetainedRenderContext* context, int flags) = 0;
    /// Forgets a node that is going away.
    virtual void RemoveNode(TNxRetainedSceneNode* node) = 0;
    /// Starts a new collection.
    virtual void Begin() = 0;
};
