/*
 * Collects retained nodes in the order they are added, draws them through their compiled nodes and
 * then empties the collection, so nodes must be added again for each drawing. Renderers register
 * under small numbers, which lets a node name its collector in one byte and be removed by slot
 * without a search. Nodes that cannot be tracked this way are counted, and removal then scans the
 * list.
 */
#include "vxr/RetainedRenderer.h"

#include "scene/compiled/CompiledSceneNode.h"
#include "scene/traversal/RenderContext.h"
#include "vxr/RetainedNode.h"

#include <algorithm>

namespace {
/// The live renderers by number (slot 0 stays empty). Made on first use and never destroyed.
std::vector<VXRRetainedRenderer*>& Numbered() {
    static auto* renderers = new std::vector<VXRRetainedRenderer*>(1, nullptr);
    return *renderers;
}
constexpr std::size_t kNumbers = 256;
} // namespace

// Takes the lowest free number from 1 to 255, the range a byte holds beside 0. With all of them in
// use the renderer stays unregistered and its nodes are untracked.
VXRRetainedRenderer::VXRRetainedRenderer(TNxRenderParams::ERetainedRenderingType type) : m_type(type) {
    std::vector<VXRRetainedRenderer*>& all = Numbered();
    for (std::size_t i = 1; i < kNumbers; ++i) {
        if (i == all.size())
            all.push_back(nullptr);
        if (!all[i]) {
            all[i] = this;
            m_number = static_cast<std::uint8_t>(i);
            return;
        }
    }
}

VXRRetainedRenderer::~VXRRetainedRenderer() {
    // Must come before the number is freed: `ForgetCollection` recognises its nodes by looking
    // that number up.
    ForgetCollection();
    if (m_number)
        Numbered()[m_number] = nullptr;
}

VXRRetainedRenderer* VXRRetainedRenderer::ByNumber(std::uint8_t number) {
    const std::vector<VXRRetainedRenderer*>& all = Numbered();
    return number < all.size() ? all[number] : nullptr;
}

void VXRRetainedRenderer::AddNode(TNxRetainedSceneNode* node) {
    auto* ours = dynamic_cast<VXRRetainedSceneNode*>(node);
    if (!ours)
        return;
    // The slot is the index the node is about to get: with three entries present it is 3. A node
    // already collected, here or by another renderer, keeps its first mark and counts as
    // untracked.
    if (!ours->Collector() && m_number)
        ours->SetCollected(this, static_cast<std::uint32_t>(m_nodes.size()));
    else
        ++m_untracked;
    m_nodes.push_back(ours);
}

bool VXRRetainedRenderer::Render(TNxRetainedRenderContext* context, int) {
    TNxRenderContext* render = context ? context->GetRenderContext() : nullptr;
    if (!render || !render->GraphicsContext())
        return false;
    // The caller's compiled node is put back after the loop, since each drawn node replaces it.
    TNxCompiledSceneNode* const saved = render->GetCompiledNode();
    // By position: drawing one node may delete another, which then leaves its slot empty.
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        VXRRetainedSceneNode* node = m_nodes[i];
        TNxCompiledSceneNode* compiled = node ? node->CompiledNode() : nullptr;
        if (!compiled)
            continue;
        // The occurrence's transform and attributes come from its compiled node, as in a walk.
        render->SetCompiledNode(compiled);
        compiled->Render(render);
        if (VXRBridgeNode* bridge = node->BridgeNode())
            bridge->MarkDrawn();
    }
    render->SetCompiledNode(saved);
    ForgetCollection();
    return true;
}

void VXRRetainedRenderer::RemoveNode(TNxRetainedSceneNode* node) {
    auto* ours = dynamic_cast<VXRRetainedSceneNode*>(node);
    if (!ours)
        return;
    if (ours->Collector() == this) {
        // The slot is emptied rather than erased, because erasing would shift the slots recorded
        // in later nodes.
        m_nodes[ours->CollectedSlot()] = nullptr;
        ours->SetCollected(nullptr, 0);
    }
    // Untracked entries have no recorded slot, so the whole list is searched, but only when there
    // are some.
    if (m_untracked)
        std::replace(m_nodes.begin(), m_nodes.end(), ours, static_cast<VXRRetainedSceneNode*>(nullptr));
}

// Emptied slots are left out; a node added twice counts twice.
std::size_t VXRRetainedRenderer::CollectedCount() const {
    return static_cast<std::size_t>(std::count_if(m_nodes.begin(), m_nodes.end(), [](auto* n) { return n; }));
}

void VXRRetainedRenderer::ForgetCollection() {
    // A node marked by another renderer keeps its mark, which that renderer still needs to remove
    // it.
    for (VXRRetainedSceneNode* node : m_nodes)
        if (node && node->Collector() == this)
            node->SetCollected(nullptr, 0);
    m_nodes.clear();
    m_untracked = 0;
}
