/*
 * Implements the visitors that draw, measure, test or collect nodes during a walk, and the entry
 * points that run such a walk over the compiled tree. In each concrete visitor the three Visit
 * overloads lead to one worker, which rejects null and filtered nodes before it asks the visitor's
 * context about visibility. That context describes the node being visited, so the walk has to keep
 * it in step.
 */
#include "scene/traversal/Visitor.h"

#include "appearance/preferences/DebugPreferences.h"
#include "scene/compiled/OccurrenceTree.h"
#include "scene/compiled/RetainedSceneNode.h"
#include "scene/nodes/GroupNode.h"
#include "scene/nodes/InstanceNode.h"
#include "scene/traversal/RenderContext.h"

void TNxVisitor::Visit(PKeRef<TNxInstanceNode>) {}
void TNxVisitor::Visit(PKeRef<TNxGroupNode>) {}
void TNxVisitor::Visit(PKeRef<TNxSceneNode>) {}

// Dereferences the node once a filter is set, so the workers test for null first.
bool TNxVisitor::Passes(TNxSceneNode* node) const { return !m_filter || node->PassesVisitFilter(m_filter); }

TNxSceneContext* TNxRenderVisitor::Context() { return m_context; }
void TNxRenderVisitor::Visit(PKeRef<TNxInstanceNode> node) { Draw(node.GetTarget()); }
void TNxRenderVisitor::Visit(PKeRef<TNxGroupNode> node) { Draw(node.GetTarget()); }
void TNxRenderVisitor::Visit(PKeRef<TNxSceneNode> node) { Draw(node.GetTarget()); }

void TNxRenderVisitor::Draw(TNxSceneNode* node) {
    if (!node || !Passes(node))
        return;
    if (m_context->IsVisible(PKeRef<TNxSceneNode>(node)))
        node->Render(m_context);
}

TNxSceneContext* TNxBoundsVisitor::Context() { return &m_context; }
void TNxBoundsVisitor::Visit(PKeRef<TNxInstanceNode> node) { Add(node.GetTarget()); }
void TNxBoundsVisitor::Visit(PKeRef<TNxGroupNode> node) { Add(node.GetTarget()); }
void TNxBoundsVisitor::Visit(PKeRef<TNxSceneNode> node) { Add(node.GetTarget()); }

// The virtual step of Add: a subclass changes which box is asked for, while filtering, visibility
// and accumulation stay the same.
BBox TNxBoundsVisitor::BoxOf(TNxSceneNode* node) { return node->BoundingBox(&m_context); }

void TNxBoundsVisitor::Add(TNxSceneNode* node) {
    if (!node || !Passes(node))
        return;
    if (!m_context.IsVisibleAsPlainContext(node))
        return;
    m_bounds.Extend(BoxOf(node));
}

BBox TNxViewDependentBoundsVisitor::BoxOf(TNxSceneNode* node) { return node->BoundingBoxViewDependent(Context()); }

TNxSceneContext* TNxVisibilityVisitor::Context() { return &m_context; }
void TNxVisibilityVisitor::Visit(PKeRef<TNxInstanceNode> node) { Check(node.GetTarget()); }
void TNxVisibilityVisitor::Visit(PKeRef<TNxGroupNode> node) { Check(node.GetTarget()); }
void TNxVisibilityVisitor::Visit(PKeRef<TNxSceneNode> node) { Check(node.GetTarget()); }

void TNxVisibilityVisitor::SetTargetPath(const TNxScenePath& path) {
    m_target = path;
    m_visible = false;
    m_found = false;
}

// The target is recognised by the context's whole path, not by the node, since one node can occur
// under several parents. m_found is set even when the occurrence is hidden, which tells "hidden"
// from "not reached"; if the path is met again, the later visibility stands.
void TNxVisibilityVisitor::Check(TNxSceneNode* node) {
    if (!node || !Passes(node))
        return;
    if (*m_context.Path() == m_target) {
        m_found = true;
        m_visible = m_context.IsVisible(PKeRef<TNxSceneNode>(node));
    }
}

TNxSceneContext* TNxBridgeNodeVisitor::Context() { return &m_context; }
void TNxBridgeNodeVisitor::Visit(PKeRef<TNxInstanceNode> node) { Collect(node.GetTarget()); }
void TNxBridgeNodeVisitor::Visit(PKeRef<TNxGroupNode> node) { Collect(node.GetTarget()); }
void TNxBridgeNodeVisitor::Visit(PKeRef<TNxSceneNode> node) { Collect(node.GetTarget()); }

void TNxBridgeNodeVisitor::Collect(TNxSceneNode* node) {
    // Bridge nodes hang on retained nodes of compiled nodes; over the plain graph there are none.
    TNxCompiledSceneNode* compiled = m_context.GetCompiledNode();
    if (!node || !Passes(node) || !compiled || !m_context.IsVisible(PKeRef<TNxSceneNode>(node)))
        return;
    if (const TNxRetainedSceneNode* retained = compiled->GetRetainedSceneNode())
        if (ISpatialDBBridgeNode* bridgeNode = retained->GetSpatialDBBridgeNode())
            m_nodes.push_back(bridgeNode);
}

namespace {
// False means that the visitor was not called at all, so a caller can still walk the graph without
// visiting anything twice. True means that the walk was started, whatever the visitor made of it.
bool VisitTree(const TNxScenePath& path, TNxVisitor* visitor, bool evenIfChanged) {
    if ((TNxDebugPreferences::UseOccurrenceTree32() & TNxDebugPreferences::kVisitOccurrenceTree) == 0 || path.Empty())
        return false;
    const PKeRef<TNxGroupNode> root = PKeRefCast<TNxGroupNode>(path.Root());
    TNxGroupNode* group = root.GetTarget();
    TNxOccurrenceTree* tree = group ? group->GetOccurrenceTree().GetTarget() : nullptr;
    // `evenIfChanged` lifts only the test for pending changes; an invalid tree is refused in
    // either case.
    if (!tree || !tree->IsValid() || (!evenIfChanged && tree->IsChanged()))
        return false;
    TNxCompiledNodeList* list = tree->GetCompiledNodeList().GetTarget();
    TNxCompiledSceneNode* node = list ? list->Find(path, 0) : nullptr;
    if (!node)
        return false;
    node->AcceptDirect(visitor, true);
    return true;
}
} // namespace

bool TNxVisitorUtils::VisitUsingOccTree(const TNxScenePath& path, TNxVisitor* visitor) {
    return VisitTree(path, visitor, false);
}

bool TNxVisitorUtils::VisitUsingOccTreeForPreview(const TNxScenePath& path, TNxVisitor* visitor) {
    return VisitTree(path, visitor, true);
}
