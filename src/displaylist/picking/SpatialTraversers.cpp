/*
 * Connects a ray walk of an R-tree to traversers that draw or select the items found. The
 * connector filters entries by the traverser's flags, writes each wanted one into the caller's
 * record and returns the traverser's answer to the walk. That one record is reused for the whole
 * walk, so a traverser must read box and data during its callback.
 */
#include "displaylist/picking/SpatialTraversers.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/DisplayListItem.h"
#include "displaylist/picking/RTree.h"
#include "displaylist/picking/SelectAction.h"
#include "graphics/GraphicsContext.h"
#include "qg/DrawTarget.h"

namespace {

/// A ray walk that forwards the wanted entries to a traverser.
class RTreeRayConnectorContext : public RayTraverserContext {
public:
    // The base class takes its segment and tolerance from the record here, so these must be set
    // before construction.
    RTreeRayConnectorContext(CRTreeTraverseContext& record, TNxDLSpatialDBTraverser& traverser)
        : RayTraverserContext(record.start, record.end, record.direction.asVector(), record.tolerance),
          m_record(record), m_traverser(traverser) {}

    int DataNodeCallback(const BBox& box, void* data) override {
        // An unwanted entry answers 1, so the walk goes on as if it had been handled.
        if (!(m_traverser.GetFlags() & TNxDLSpatialDBTraverser::kDataNodes))
            return 1;
        m_record.box = box;
        m_record.data = data;
        return m_traverser.OnDataNode(m_record);
    }
    int GroupNodeCallback(const BBox& box) override {
        if (!(m_traverser.GetFlags() & TNxDLSpatialDBTraverser::kGroupNodes))
            return 1;
        m_record.box = box;
        // Clears the payload left by an earlier data entry, so a group never appears to carry an
        // item.
        m_record.data = nullptr;
        return m_traverser.OnGroupNode(m_record);
    }

private:
    CRTreeTraverseContext& m_record;
    TNxDLSpatialDBTraverser& m_traverser;
};

} // namespace

void TraverseRTreeAlongSegment(TNxDLSpatialDBTraverser& traverser, const CRTree& tree, CRTreeTraverseContext& record) {
    RTreeRayConnectorContext connector(record, traverser);
    if (const CRTreeNode* root = tree.Root()) {
        const bool inside = (tree.Flags() & CRTree::kRootInside) != 0 || connector.ContainsBox(root->box);
        WalkRTreeNode(root, connector, inside);
    }
}

// The threshold is bits 4 to 7 of the options, so 0 to 15: options of 0x35 give 3. Zero turns the
// size test off.
TNxDLRenderSpatialDBTraverser::TNxDLRenderSpatialDBTraverser(std::uint8_t flags, TNxGraphicsContext* graphics,
                                                             TNxPrimAttrCtx* attrs)
    : TNxDLSpatialDBTraverser(flags), m_graphics(graphics), m_attrs(attrs),
      m_threshold((TNxDisplayPreferences::GetDisplayPreferences()->GetDisplayListOptions() >> 4) & 0xF) {}

int TNxDLRenderSpatialDBTraverser::OnDataNode(CRTreeTraverseContext& record) {
    if (m_threshold > 0) {
        const double d = record.box.DiagonalLength();
        QGxDrawTarget* target = m_graphics ? m_graphics->GetDrawTarget() : nullptr;
        // With a threshold of 3, a diagonal of 2 device units is left out and one of exactly 3 is
        // drawn. A zero diagonal or a missing target skips the test and the item is drawn.
        if (d > 0 && target && target->ModelToDevice(d, 0) < double(m_threshold))
            return 1;
    }
    if (auto* item = static_cast<TNxDisplayListItem*>(record.data))
        item->DrawInContext(m_graphics, m_attrs, 1);
    return 1;
}

int TNxDLSelectionSpatialDBTraverser::OnDataNode(CRTreeTraverseContext& record) {
    // The cast of owner is unchecked, so whoever starts the walk must store a
    // TNxDLSelectionContext there.
    TNxDLSelectAction::SelectItem(m_action, static_cast<TNxDisplayListItem*>(record.data),
                                  static_cast<TNxDLSelectionContext*>(record.owner), nullptr);
    return 1;
}

int TNxExcludeHiddenDLSelectionSpatialDBTraverser::OnDataNode(CRTreeTraverseContext& record) {
    TNxDLSelectAction::SelectItem(m_action, static_cast<TNxDisplayListItem*>(record.data),
                                  static_cast<TNxDLSelectionContext*>(record.owner), nullptr);
    return 1;
}
