/*
 * Draws a preview in two passes through one graphics context: first the occurrences behind the
 * bridge nodes, then the nested view whose cache id the preview's view node names. Both passes put
 * the preview's matrix in front of what they draw by means of a render context that multiplies it
 * in. An opacity override, when asked for, is set up before the first pass and stays in force
 * until both are done.
 */
#include "vxr/PreviewRenderer.h"

#include "graphics/GraphicsContext.h"
#include "graphics/RenderContexts.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/PrimAttrCtx.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "scene/compiled/CompiledSceneNode.h"
#include "scene/nodes/SceneNode.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/Visitor.h"
#include "vxr/RetainedNode.h"

#include <optional>

namespace {

/// A render context whose occurrences all lie below one more matrix.
class PlacedRenderContext : public TNxRenderContext {
public:
    PlacedRenderContext(TNxGraphicsContext* graphics, const BqGeMatrix3d& placement)
        : TNxRenderContext(graphics), m_placement(placement) {}
    // The placement stands on the left, so an occurrence's own transform applies first and the
    // placement after it.
    BqGeMatrix3d NetXform() override { return m_placement * TNxRenderContext::NetXform(); }

private:
    BqGeMatrix3d m_placement;
};

/// Puts the preview's opacity in force on the draw target and over the scene's own colours, and takes
/// it away again.
class OpacityScope {
public:
    // The state scope is built before the body touches transparency, colour or material, so it
    // covers the values from before the preview.
    OpacityScope(QGxDrawTarget* target, TNxPrimAttrCtx& attrs, float opacity)
        : m_state(target, QGxState::kColor | QGxState::kMaterial | QGxState::kTransparency), m_attrs(attrs) {
        // An opacity of 0.5 turns transparency on; 1.0 turns it off for the preview, even if it
        // was on before.
        target->EnableTransparency(opacity < 1.0f);
        if (target->IsColorEnabled()) {
            QGxColor color = target->GetColor();
            color.a = opacity;
            target->SetColor(color);
        } else {
            QGxMaterial material = target->GetMaterial();
            material.SetOpacity(opacity);
            target->SetMaterial(material);
        }
        m_attrs.Push(SmartPtr<TNxPrimitiveAttr>(
            new TNxTransparencyOverridePrimAttr(opacity, false, VXRPreviewRenderer::kOpacityPriority)));
    }
    ~OpacityScope() { m_attrs.Pop(); }
    OpacityScope(const OpacityScope&) = delete;
    OpacityScope& operator=(const OpacityScope&) = delete;

private:
    QGxStateScope m_state;
    TNxPrimAttrCtx& m_attrs;
};

void DrawBridgeNodes(const TNxPreviewContext& preview, TNxGraphicsContext* graphics) {
    const std::vector<ISpatialDBBridgeNode*>* nodes = preview.NodeList();
    if (!nodes)
        return;
    PlacedRenderContext context(graphics, preview.Matrix());
    for (ISpatialDBBridgeNode* node : *nodes) {
        // A node of another implementation fails the cast, and a detached one has no owner; both
        // are skipped.
        auto* ours = dynamic_cast<VXRBridgeNode*>(node);
        VXRRetainedSceneNode* retained = ours ? ours->Owner() : nullptr;
        TNxCompiledSceneNode* compiled = retained ? retained->CompiledNode() : nullptr;
        if (!compiled || !compiled->IsVisible())
            continue;
        context.SetCompiledNode(compiled);
        compiled->Render(&context);
    }
}

void DrawNestedView(const TNxPreviewContext& preview, TNxGraphicsContext* graphics, const VXRNestedViews& views) {
    const TNxSceneNode* view = preview.HLRViewNode();
    if (!view || !view->IsCachedNode())
        return;
    // The map's transparent `std::less<>` lets a view be the key, without building a string for
    // the lookup.
    const auto it = views.find(std::wstring_view(view->CacheId().c_str()));
    if (it == views.end())
        return;
    for (const VXRNestedViewEntry& entry : it->second) {
        if (!entry.node.GetTarget())
            continue;
        // A point passes through the entry's transform, then its placement, then the preview's
        // matrix. The placement is fixed at construction, so each entry needs its own context.
        PlacedRenderContext context(graphics, preview.Matrix() * entry.placement * entry.transform);
        TNxRenderVisitor visitor(&context);
        entry.node->Accept(&visitor);
    }
}

} // namespace

void VXRPreviewRenderer::Render(const TNxPreviewContext* preview, const VXRNestedViews* views) {
    TNxGraphicsContext* graphics = preview ? preview->GraphicsContext() : nullptr;
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!target)
        return;
    // Declared at function level so that it outlives both drawing calls; inside the `if` it would
    // end before anything was drawn.
    std::optional<OpacityScope> opacity;
    if (preview->OverrideOpacity())
        opacity.emplace(target, graphics->GetPrimAttrCtx(), preview->Opacity());
    DrawBridgeNodes(*preview, graphics);
    if (views)
        DrawNestedView(*preview, graphics, *views);
}
