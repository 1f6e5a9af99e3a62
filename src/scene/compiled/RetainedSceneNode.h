#pragma once

#include "bqge/Matrix3d.h"
#include "scene/BBox.h"

#include <cstdint>

class ISpatialDBBridgeNode;
class TNxCompileContext;
class TNxCompiledSceneNode;

/// The scene-data side of a node that the graphics system draws itself: one per compiled occurrence, made
/// by the graphics-system module (`TNxSpatialDBFactory::CreateRetainedSceneNode`) and deleted with its
/// compiled node. It hands the occurrence's transform and changes on to its bridge node.
class TNxRetainedSceneNode {
public:
    enum ESpatialNodeState : std::int32_t { eNoBridgeNode = 0, eBridgeNodeSet = 2 };

    TNxRetainedSceneNode() = default;
    TNxRetainedSceneNode(const TNxRetainedSceneNode&) = delete;
    TNxRetainedSceneNode& operator=(const TNxRetainedSceneNode&) = delete;
    /// Detaches and releases the bridge node.
    virtual ~TNxRetainedSceneNode();

    /// Counts the new node and releases the old one; nothing when it is the current one.
    void SetSpatialDBBridgeNode(ISpatialDBBridgeNode* node);
    ISpatialDBBridgeNode* GetSpatialDBBridgeNode() const { return m_bridgeNode; }
    ESpatialNodeState GetSpatialNodeState() const { return m_spatialNodeState; }
    void SetSpatialNodeState(ESpatialNodeState state) { m_spatialNodeState = state; }
    /// Leaf space to root space; ignored without a bridge node.
    void SetCompiledTransform(const BqGeMatrix3d& matrix);
    /// Tells the bridge node what the compiled node's own change bits say changed.
    void InvalidateBridgeNode(TNxCompileContext* context, TNxCompiledSceneNode* node);

    /// The box's six coordinates (the origin's for an empty box) are finite, and within the range of
    /// single precision while the graphics system is on.
    static bool IsExtentFinite(const BBox& box);

private:
    ISpatialDBBridgeNode* m_bridgeNode = nullptr; ///< counted
    ESpatialNodeState m_spatialNodeState = eNoBridgeNode;
};
