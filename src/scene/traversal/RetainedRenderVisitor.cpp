/*
 * Gathers retained nodes during a walk for one later draw, and posts change events on nodes picked
 * by callbacks. The first visitor begins its renderer on construction, adds nodes as scene nodes
 * are visited, and draws in `RetainedRender`, which therefore belongs after the walk.
 */
#include "scene/traversal/RetainedRenderVisitor.h"

#include "graphics/SpatialDBFactory.h"
#include "scene/compiled/CompiledSceneNode.h"
#include "scene/compiled/RetainedRenderer.h"
#include "scene/compiled/RetainedSceneNode.h"
#include "scene/nodes/GroupNode.h"
#include "scene/nodes/InstanceNode.h"
#include "scene/traversal/RenderContext.h"

namespace {
/// The type the retained render of a view asks for.
constexpr auto kViewRendering = static_cast<TNxRenderParams::ERetainedRenderingType>(4);
} // namespace

TNxRetainedRenderVisitor::TNxRetainedRenderVisitor(TNxRenderContext* context)
    : m_renderer(TNxSpatialDBFactory::Instance()->GetRetainedRenderer(kViewRendering)), m_type(kViewRendering),
      m_context(context) {
    if (m_renderer)
        m_renderer->Begin();
}

TNxSceneContext* TNxRetainedRenderVisitor::Context() { return m_context; }

void TNxRetainedRenderVisitor::Visit(PKeRef<TNxSceneNode> node) {
    // The target is tested before `Passes` receives it, and the visibility question comes last,
    // once the other conditions hold.
    if (!m_renderer || !m_context || !node.GetTarget() || !Passes(node.GetTarget()) || !m_context->IsVisible(node))
        return;
    // What is added comes from the context's current compiled node, not from `node`, so the walk
    // has to set that compiled node before each visit; without one nothing is collected.
    TNxCompiledSceneNode* compiled = m_context->GetCompiledNode();
    TNxRetainedSceneNode* retained = compiled ? compiled->GetRetainedSceneNode() : nullptr;
    if (retained && retained->QualifyForRender(m_context, m_type, 0))
        m_renderer->AddNode(retained);
}

bool TNxRetainedRenderVisitor::RetainedRender() {
    if (!m_renderer)
        return false;
    TNxRetainedRenderContext context(m_context);
    return m_renderer->Render(&context, 0);
}

TNxRetainedNodeUpdateVisitor::TNxRetainedNodeUpdateVisitor(std::int32_t code, TNxGraphicsContext* graphics)
    : m_code(code), m_context(graphics) {}

void TNxRetainedNodeUpdateVisitor::Visit(PKeRef<TNxGroupNode> node) {
    // The callback runs before the target is resolved, so it can be handed a reference without
    // target and has to cope with that.
    if (m_groupQualify && m_groupQualify(node))
        if (TNxGroupNode* target = node.GetTarget())
            target->Invalidate(false, m_code);
}

void TNxRetainedNodeUpdateVisitor::Visit(PKeRef<TNxInstanceNode> node) {
    if (m_instanceQualify && m_instanceQualify(node))
        if (TNxInstanceNode* target = node.GetTarget())
            target->Invalidate(false, m_code);
}

void TNxRetainedNodeUpdateVisitor::Visit(PKeRef<TNxSceneNode> node) {
    if (m_sceneQualify && m_sceneQualify(node))
        if (TNxSceneNode* target = node.GetTarget())
            target->Invalidate(false, m_code);
}
