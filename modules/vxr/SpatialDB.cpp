/*
 * Sorts compiled nodes by their boxes into two holders: the index for finite boxes, and a plain
 * list with a map of positions for the others. Place puts a node into one of them and Forget takes
 * it out of whichever has it, so a node is never in both. SetNodeBox remembers a single box, which
 * the next MarkNodeVisible for the same node uses up. Traverse walks the index first and goes on
 * to the list unless a callback stopped it. Nested views are stored apart and touch neither
 * holder.
 */
#include "vxr/SpatialDB.h"

#include "displaylist/picking/TraverserContext.h"
#include "scene/compiled/CompiledSceneNode.h"
#include "scene/compiled/RetainedSceneNode.h"

#include <limits>

namespace {

const BBox& AllSpace() {
    static const BBox box({-std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()},
                          {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::infinity()});
    return box;
}

} // namespace

VXRSpatialDB::VXRSpatialDB(int flag, BoxSource boxOf) : m_flag(flag), m_boxOf(boxOf) {}

VXRSpatialDB::~VXRSpatialDB() = default;

BBox VXRSpatialDB::CompiledNodeBox(TNxCompiledSceneNode* node) { return node ? node->BoundingBox() : BBox(); }

// The box goes unused because both holders find a node by its pointer.
void VXRSpatialDB::RemoveNode(TNxCompiledSceneNode* node, const BBox*) { Forget(node); }

void VXRSpatialDB::RemoveAllNodes() {
    m_index.Clear();
    m_unbounded.clear();
    m_unboundedAt.clear();
    m_pendingNode = nullptr;
}

bool VXRSpatialDB::IsEmpty() const { return m_index.IsEmpty() && m_unbounded.empty(); }

// Unbounded nodes do not count: with only those held, this answers the empty box although
// `IsEmpty` is false.
BBox VXRSpatialDB::Extent() const { return m_index.Extent(); }

BBox VXRSpatialDB::GroundPlaneExtent(TNxSceneContext*) { return m_index.Extent(); }

void VXRSpatialDB::Traverse(TraverserContextBase* context, TNxGraphicsContext*) {
    if (!context || m_index.Walk(*context) == 0)
        return;
    // By position, so that the list may be read while a callback runs.
    for (std::size_t i = 0; i < m_unbounded.size(); ++i)
        if (context->DataNodeCallback(AllSpace(), m_unbounded[i]) == kTraverseStop)
            return;
}

void VXRSpatialDB::SetNodeBox(const BBox& box, TNxCompiledSceneNode* node) {
    if (!node)
        return;
    // A node that takes part moves at once; the `MarkNodeVisible` that follows places any node by this box.
    if (TakesPart(node))
        Place(node, box);
    // Recorded after Place, since an empty box sends Place into Forget, which clears a pending
    // entry for this node. Only the latest call is remembered.
    m_pendingNode = node;
    m_pendingBox = box;
}

void VXRSpatialDB::MarkNodeVisible(TNxCompiledSceneNode* node) {
    if (!node)
        return;
    if (node == m_pendingNode) {
        // The box serves once: a second mark finds the node taking part and leaves it where it is.
        m_pendingNode = nullptr;
        Place(node, m_pendingBox);
        return;
    }
    if (TakesPart(node))
        return;
    // Without a box source the box is empty, so the node is not placed.
    Place(node, m_boxOf ? m_boxOf(node) : BBox());
}

void VXRSpatialDB::MarkNodeCulled(TNxCompiledSceneNode* node) { Forget(node); }

bool VXRSpatialDB::TakesPart(const TNxCompiledSceneNode* node) const {
    return m_index.Contains(node) || m_unboundedAt.count(node) != 0;
}

void VXRSpatialDB::Forget(TNxCompiledSceneNode* node) {
    if (node == m_pendingNode)
        m_pendingNode = nullptr;
    if (m_index.Remove(node))
        return;
    const auto it = m_unboundedAt.find(node);
    if (it == m_unboundedAt.end())
        return;
    // The last one takes the place of the one that goes.
    const std::size_t at = it->second;
    m_unboundedAt.erase(it);
    TNxCompiledSceneNode* last = m_unbounded.back();
    m_unbounded.pop_back();
    // With a, b, c in the list, forgetting a moves c to position 0 and updates its map entry. When
    // the node is itself the last one, position `at` no longer exists and nothing may be written.
    if (last != node) {
        m_unbounded[at] = last;
        m_unboundedAt[last] = at;
    }
}

void VXRSpatialDB::Place(TNxCompiledSceneNode* node, const BBox& box) {
    if (box.IsEmpty()) {
        Forget(node);
        return;
    }
    if (!TNxRetainedSceneNode::IsExtentFinite(box)) {
        // A node coming out of the index cannot be in the list yet; one already listed keeps its
        // position.
        if (m_index.Remove(node) || !m_unboundedAt.count(node)) {
            m_unboundedAt.emplace(node, m_unbounded.size());
            m_unbounded.push_back(node);
        }
        return;
    }
    // The box is not empty here, so false means the index lacks the node. It may still be in the
    // unbounded list, which Forget clears before the insertion.
    if (!m_index.Update(node, box)) {
        Forget(node);
        m_index.Insert(node, box);
    }
}

void VXRSpatialDB::RenderPreview(TNxPreviewContext* context) { VXRPreviewRenderer::Render(context, &m_nestedViews); }

void VXRSpatialDB::AddNestedView(PKeRef<TNxSceneNode> node, TNxSpatialDBBridge* target, const wchar_t* cacheId,
                                 const BqGeMatrix3d& placement, const BqGeMatrix3d& transform, bool flag) {
    auto* database = dynamic_cast<VXRSpatialDB*>(target);
    if (!database || node.IsNull() || !cacheId || !*cacheId)
        return;
    auto& entries = database->m_nestedViews[std::wstring(cacheId)];
    entries.push_back(VXRNestedViewEntry{std::move(node), placement, transform, flag});
}

const std::vector<VXRNestedViewEntry>* VXRSpatialDB::NestedView(const wchar_t* cacheId) const {
    const auto it = cacheId ? m_nestedViews.find(std::wstring_view(cacheId)) : m_nestedViews.end();
    return it == m_nestedViews.end() ? nullptr : &it->second;
}
