#include "vxr/RetainedNode.h"

#include "vxr/GraphicsSystem.h"

VXRRetainedSceneNode::VXRRetainedSceneNode(TNxCompiledSceneNode* compiled) : m_compiled(compiled) {
    SetSpatialDBBridgeNode(new VXRBridgeNode(this));
}

VXRRetainedSceneNode::~VXRRetainedSceneNode() { VXRGraphicsSystem::ForgetRetainedNode(this); }

bool VXRRetainedSceneNode::QualifyForRender(TNxRenderContext*, TNxRenderParams::ERetainedRenderingType, int) {
    if (!IsVisible())
        return false;
    for (std::size_t i = 0; i < AttributeCount(); ++i) {
        const auto* visibility = dynamic_cast<const TNxRetainedNodeVisiblityAttr*>(AttributeAt(i));
        if (visibility && !visibility->IsVisible())
            return false;
    }
    return true;
}
