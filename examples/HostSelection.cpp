/*
 * Picks boxes at a point by walking the scene. PickAt puts the context on the stack, the visitor
 * asks nodes that pass its tests to select themselves, and a box node answers by calling Consider,
 * which records the current path.
 */
#include "examples/HostSelection.h"

#include "examples/HostNodes.h"

void ExSelectionContext::Consider(ExBoxNode* node) {
    const BBox box = node->BoundingBox(this);
    if (box.IsEmpty())
        return;
    // With a node moved by 10 along x, a pick at x = 12 is tested at x = 2; the tolerance then
    // counts in the node's own units.
    const BqGePoint3d p = NetXform().inverse() * m_point;
    const auto inside = [&](double v, double lo, double hi) { return v >= lo - m_tolerance && v <= hi + m_tolerance; };
    if (inside(p.x, box.Min().x, box.Max().x) && inside(p.y, box.Min().y, box.Max().y) &&
        inside(p.z, box.Min().z, box.Max().z))
        m_hits.push_back(*Path());
}

void ExSelectionVisitor::Visit(PKeRef<TNxSceneNode> node) {
    TNxSceneNode* target = node.GetTarget();
    if (!target || !Passes(target))
        return;
    if (m_context->IsVisible(node) && m_context->IsSelectable(node))
        target->Select(m_context);
}

void ExPickVisitor::Visit(PKeRef<TNxInstanceNode> node) { Select(node.GetTarget()); }
void ExPickVisitor::Visit(PKeRef<TNxGroupNode> node) { Select(node.GetTarget()); }
void ExPickVisitor::Visit(PKeRef<TNxSceneNode> node) { Select(node.GetTarget()); }

void ExPickVisitor::Select(TNxSceneNode* node) {
    const PKeRef<TNxSceneNode> ref(node);
    if (node && Passes(node) && m_context->IsVisible(ref) && m_context->IsSelectable(ref))
        node->Select(m_context);
}

std::vector<TNxScenePath> ExSelector::PickAt(TNxSceneNode* root, const BqGePoint3d& point, double tolerance) {
    ExSelectionContext context(point, tolerance);
    ExSelectionVisitor visitor(&context);
    root->Accept(&visitor);
    // The hits are copied out, since the context ends with this call.
    return context.Hits();
}
