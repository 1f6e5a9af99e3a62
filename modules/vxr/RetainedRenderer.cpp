#include "vxr/RetainedRenderer.h"

#include "scene/compiled/CompiledSceneNode.h"
#include "scene/traversal/RenderContext.h"
#include "vxr/RetainedNode.h"

#include <algorithm>

void VXRRetainedRenderer::AddNode(TNxRetainedSceneNode* node) {
    if (auto* ours = dynamic_cast<VXRRetainedSceneNode*>(node))
        m_nodes.push_back(ours);
}

bool VXRRetainedRenderer::Render(TNxRetainedRenderContext* context, int) {
    TNxRenderContext* render = context ? context->GetRenderContext() : nullptr;
    if (!render || !render->GraphicsContext())
        return false;
    TNxCompiledSceneNode* const saved = render->GetCompiledNode();
    for (VXRRetainedSceneNode* node : m_nodes) {
        TNxCompiledSceneNode* compiled = node->CompiledNode();
        if (!compiled)
            continue;
        // The occurrence's transform and attributes come from its compiled node, as in a walk.
        render->SetCompiledNode(compiled);
        compiled->Render(render);
        if (VXRBridgeNode* bridge = node->BridgeNode())
            bridge->MarkDrawn();
    }
    render->SetCompiledNode(saved);
    m_nodes.clear();
    return true;
}

void VXRRetainedRenderer::RemoveNode(TNxRetainedSceneNode* node) { std::erase(m_nodes, node); }
