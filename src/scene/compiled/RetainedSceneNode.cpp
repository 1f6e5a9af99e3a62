#include "scene/compiled/RetainedSceneNode.h"

#include "graphics/SpatialDBBridge.h"
#include "qg/DriverSettings.h"

#include <cfloat>
#include <cmath>

TNxRetainedSceneNode::~TNxRetainedSceneNode() {
    if (m_bridgeNode) {
        m_bridgeNode->Detach();
        m_bridgeNode->Release();
        m_bridgeNode = nullptr;
    }
}

void TNxRetainedSceneNode::SetSpatialDBBridgeNode(ISpatialDBBridgeNode* node) {
    if (node == m_bridgeNode)
        return;
    if (node)
        node->AddRef();
    if (m_bridgeNode)
        m_bridgeNode->Release();
    m_bridgeNode = node;
    m_spatialNodeState = node ? eBridgeNodeSet : eNoBridgeNode;
}

void TNxRetainedSceneNode::SetCompiledTransform(const BqGeMatrix3d& matrix) {
    if (m_bridgeNode)
        m_bridgeNode->SetTransform(matrix);
}

bool TNxRetainedSceneNode::IsExtentFinite(const BBox& box) {
    const BqGePoint3d origin{};
    const BqGePoint3d& lo = box.IsEmpty() ? origin : box.Min();
    const BqGePoint3d& hi = box.IsEmpty() ? origin : box.Max();
    const double values[] = {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z};
    const bool singleRange = GetVXRSupport() != 0;
    for (const double v : values) {
        if (!std::isfinite(v))
            return false;
        if (singleRange && (v > static_cast<double>(FLT_MAX) || v < -static_cast<double>(FLT_MAX)))
            return false;
    }
    return true;
}
