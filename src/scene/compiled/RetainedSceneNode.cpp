#include "scene/compiled/RetainedSceneNode.h"

#include "graphics/SpatialDBBridge.h"
#include "qg/DriverSettings.h"

#include <algorithm>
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

bool TNxRetainedSceneNode::QualifyForRender(TNxRenderContext*, TNxRenderParams::ERetainedRenderingType, int) {
    return IsVisible();
}

void TNxRetainedSceneNode::Clear(EClearType, int) { ClearAllAttribute(); }

TNxRetainedNodeAttr* TNxRetainedSceneNode::AcquireAttribue(TNxRetainedNodeAttr::EAttrType type,
                                                           const TNxRetainedAttrParam* param) {
    if (type != TNxRetainedNodeAttr::eVisibility)
        return nullptr;
    auto* attribute = new TNxRetainedNodeVisiblityAttr();
    attribute->SetParam(param);
    return attribute;
}

void TNxRetainedSceneNode::AddAttribute(TNxRetainedNodeAttr* attribute) {
    if (attribute)
        m_attributes.emplace_back(attribute);
}

void TNxRetainedSceneNode::PushAndSetAttribute(TNxRetainedNodeAttr::EAttrType type, const TNxRetainedAttrParam* param) {
    AddAttribute(AcquireAttribue(type, param));
}

TNxRetainedNodeAttr* TNxRetainedSceneNode::GetAttribute(TNxRetainedNodeAttr::EAttrType type,
                                                        const TNxRetainedAttrParam* param) const {
    for (const auto& attribute : m_attributes)
        if (attribute->IsMatchedAttr(type, param))
            return attribute.get();
    return nullptr;
}

void TNxRetainedSceneNode::UpdateAttribute(TNxRetainedNodeAttr::EAttrType type, const TNxRetainedAttrParam* param) {
    if (TNxRetainedNodeAttr* attribute = GetAttribute(type, param))
        attribute->SetParam(param);
}

void TNxRetainedSceneNode::RemoveAttribute(TNxRetainedNodeAttr::EAttrType type, const TNxRetainedAttrParam* param) {
    const auto it = std::find_if(m_attributes.begin(), m_attributes.end(),
                                 [&](const auto& attribute) { return attribute->IsMatchedAttr(type, param); });
    if (it != m_attributes.end())
        m_attributes.erase(it);
}
