/*
 * Runs walks over a spatial bridge on behalf of a traverser. Given a record, it wraps the record
 * in a connector context whose callbacks fill in each entry and pass it to the traverser's virtual
 * methods; given a ready context, it hands that to the bridge directly. In both cases the
 * traverser's base context is set only while the walk runs.
 */
#include "graphics/SpatialDBBridge.h"

#include "displaylist/picking/TraverserContext.h"

PKeMetaType* TNxSpatialDBBridge::GetMeta() const { return _GetMeta(this); }

namespace {

/// Serves a bridge walk along the record's segment and hands each entry to the traverser in the record.
class BridgeRTreeRayConnectorContext : public RayTraverserContext {
public:
    BridgeRTreeRayConnectorContext(CRTreeTraverseContext& record, TNxSpatialDBBridgeTraverser& traverser)
        : RayTraverserContext(record.start, record.end, record.direction.asVector(), record.tolerance),
          m_record(record), m_traverser(traverser) {}

    int DataNodeCallback(const BBox& box, void* data) override {
        // The one record is reused for the whole walk, so a traverser that needs an entry's box or
        // data later must copy it.
        m_record.box = box;
        m_record.data = data;
        return m_traverser.TraverseDataCallback(m_record);
    }
    int GroupNodeCallback(const BBox& box) override {
        m_record.box = box;
        // Reset so that a group does not appear with the data of the entry visited before it.
        m_record.data = nullptr;
        return m_traverser.TraverseGroupCallback(m_record);
    }

private:
    CRTreeTraverseContext& m_record;
    TNxSpatialDBBridgeTraverser& m_traverser;
};

/// Publishes the walk's context for its length.
class BaseContextScope {
public:
    BaseContextScope(TraverserContextBase*& slot, TraverserContextBase* context) : m_slot(slot) { m_slot = context; }
    // Being a destructor, this clears the slot on every exit from the walk, exceptions included.
    ~BaseContextScope() { m_slot = nullptr; }
    BaseContextScope(const BaseContextScope&) = delete;
    BaseContextScope& operator=(const BaseContextScope&) = delete;

private:
    TraverserContextBase*& m_slot;
};

} // namespace

int TNxSpatialDBBridgeTraverser::TraverseDataCallback(CRTreeTraverseContext&) { return kTraverseContinue; }
int TNxSpatialDBBridgeTraverser::TraverseGroupCallback(CRTreeTraverseContext&) { return kTraverseContinue; }

void TNxSpatialDBBridgeTraverser::Traverse(TNxSpatialDBBridge* bridge, CRTreeTraverseContext& record,
                                           TNxGraphicsContext* graphics) {
    if (!bridge)
        return;
    BridgeRTreeRayConnectorContext connector(record, *this);
    // Declared after `connector`, so it is destroyed first and the slot never points to a dead
    // context.
    const BaseContextScope scope(m_baseContext, &connector);
    bridge->Traverse(&connector, graphics);
}

void TNxSpatialDBBridgeTraverser::Traverse(TNxSpatialDBBridge* bridge, TraverserContextBase& context,
                                           TNxGraphicsContext* graphics) {
    if (!bridge)
        return;
    // No connector is made here, so entries reach the callbacks of `context` rather than being
    // routed to this traverser's own.
    const BaseContextScope scope(m_baseContext, &context);
    bridge->Traverse(&context, graphics);
}
