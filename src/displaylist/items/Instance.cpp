/*
 * Draws and boxes a scene node as if it were a display list item, with an optional transform of
 * its own. Drawing pushes the transform on the underlying draw target, puts a filter on the
 * graphics context's target stack, renders the node through it and then undoes both in reverse
 * order. Drawing and boxing share one busy flag, which stops a node that leads back to the same
 * instance from recursing without end. Picking only asks whether there is a node.
 */
#include "displaylist/items/Instance.h"

#include "bqge/Tol.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/DisplayList.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "scene/nodes/SceneNode.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/SceneContext.h"
#include "xmlexport/XMLContext.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace {

/// The filter of one nesting level of instance drawing, made once per level and thread, so that a warm
/// draw allocates nothing.
class FilterLease {
public:
    // A filter is made only when this depth is reached for the first time on the thread. The first
    // draw finds size 0 at depth 0 and makes one, an instance nested in it finds size 1 at depth 1
    // and makes another, and the next draw reuses both. The pool holds pointers, so its growth
    // does not move a filter that an outer level is using.
    FilterLease() {
        if (Pool().size() <= Depth())
            Pool().push_back(std::make_unique<MMfilter>());
        m_filter = Pool()[Depth()++].get();
    }
    // The filter stays in the pool for the next draw. Leases must end in reverse order of their
    // making, as local variables do, or two levels would share a filter.
    ~FilterLease() { --Depth(); }
    FilterLease(const FilterLease&) = delete;
    FilterLease& operator=(const FilterLease&) = delete;
    MMfilter* Filter() const { return m_filter; }

private:
    static std::vector<std::unique_ptr<MMfilter>>& Pool() {
        thread_local std::vector<std::unique_ptr<MMfilter>> pool;
        return pool;
    }
    static std::size_t& Depth() {
        thread_local std::size_t depth = 0;
        return depth;
    }
    MMfilter* m_filter = nullptr;
};

/// Marks an item busy while it lives; `Entered` is false when the item was busy already.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : m_busy(busy), m_entered(!busy) { m_busy = true; }
    // Only the scope that set the flag clears it. Otherwise a refused inner call would unmark the
    // item while the outer call is still running.
    ~BusyScope() {
        if (m_entered)
            m_busy = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    bool Entered() const { return m_entered; }

private:
    bool& m_busy;
    bool m_entered = false;
};

} // namespace

TNxDisplayListInstance::TNxDisplayListInstance(PKeRef<TNxSceneNode> node) : m_instancedNode(std::move(node)) {}

TNxDisplayListInstance::TNxDisplayListInstance(const BqGeMatrix3d& transform, PKeRef<TNxSceneNode> node)
    : TNxDisplayListInstance(std::move(node)) {
    SetTransform(transform);
}

TNxDisplayListInstance::~TNxDisplayListInstance() = default;

// A transform equal to identity within tolerance is stored as null, so that drawing and boxing can
// skip the matrix work.
void TNxDisplayListInstance::SetTransform(const BqGeMatrix3d& transform) {
    Edited();
    if (transform.isEqualTo(BqGeMatrix3d::kIdentity, BqGeContext::gTol)) {
        m_pTransform.reset();
        return;
    }
    if (!m_pTransform)
        m_pTransform = std::make_unique<BqGeMatrix3d>();
    *m_pTransform = transform;
}

void TNxDisplayListInstance::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    TNxSceneNode* node = m_instancedNode.GetTarget();
    QGxDrawTarget* dt = graphics ? graphics->GetDrawTarget() : nullptr;
    const BusyScope busy(m_bBusy);
    if (!node || !dt || !busy.Entered())
        return;
    // Inside another instance's node the current target is that instance's filter: the transform goes to
    // the target it wraps, so that nested instances compose their transforms.
    while (auto* outer = dynamic_cast<MMfilter*>(dt))
        if (QGxDrawTarget* wrapped = outer->GetTarget())
            dt = wrapped;
        else
            break;
    if (m_pTransform) {
        // The matrix is multiplied on the right, so points go through this instance's transform
        // first and then through what was already in force. The push is undone at the end on this
        // same unwrapped target.
        dt->Push(QGxState::kModelingMatrix, 0);
        dt->SetModelingMatrix(dt->GetModelingMatrix() * *m_pTransform);
    }
    // The lease must outlive the filter's stay on the target stack; it ends after the pop below.
    const FilterLease filter;
    QGxDrawTargetStack& stack = graphics->GetDrawTargetStack();
    stack.Push(filter.Filter(), false);
    {
        // The inner block ends the render context while the filter is still on the stack.
        TNxRenderContext render(graphics);
        node->Render(&render);
    }
    stack.Pop();
    if (m_pTransform)
        dt->Pop(nullptr);
}

// The hit point is left as it was; any instance with a node qualifies. Area selection can pass a
// null frustum because the callee ignores it.
bool TNxDisplayListInstance::OnQualify(TNxDLSelectionContext* context, BqGePoint3d&) {
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    return m_instancedNode.GetTarget() != nullptr;
}

bool TNxDisplayListInstance::OnFrustumQualify(TNxDLSelectionContext*, TNxFrustumContext*) {
    return m_instancedNode.GetTarget() != nullptr;
}

// Gives the node's box in the item's own coordinates, or an empty box when there is no node or the
// call came back to this instance through its own node. An empty box is returned untransformed, as
// it has no corners to map.
BBox TNxDisplayListInstance::BoundingBox(TNxDLContext* context) {
    TNxSceneNode* node = m_instancedNode.GetTarget();
    const BusyScope busy(m_bBusy);
    if (!node || !busy.Entered())
        return {};
    TNxSceneContext scene(context ? context->GetGraphicsContext() : nullptr);
    const BBox box = node->BoundingBox(&scene);
    return m_pTransform && !box.IsEmpty() ? TNxDataUtil::BBoxTransformBy(box, *m_pTransform) : box;
}

// Searches with an explicit stack instead of recursion and stops at the first instance found. Null
// items are passed over, and a null list holds nothing.
bool TNxDisplayListInstance::IsHeldIn(TNxDisplayList* list) {
    std::vector<TNxDisplayList*> lists;
    if (list)
        lists.push_back(list);
    while (!lists.empty()) {
        TNxDisplayList* current = lists.back();
        lists.pop_back();
        for (std::size_t i = 0; i < current->Size(); ++i) {
            TNxDisplayListItem* item = current->ItemAt(i);
            if (dynamic_cast<const TNxDisplayListInstance*>(item))
                return true;
            if (TNxDisplayList* nested = item ? item->display_list() : nullptr)
                lists.push_back(nested);
        }
    }
    return false;
}

// Adds the net transform on top of the instance's own, which BoundingBox has already applied.
BBox TNxDisplayListInstance::BoundingBoxInWorld(TNxDLContext* context) {
    BqGeMatrix3d net;
    GetNetXform(net);
    const BBox box = BoundingBox(context);
    return box.IsEmpty() ? box : TNxDataUtil::BBoxTransformBy(box, net);
}

// The clone refers to the same node; only the transform is copied. An absent transform is passed
// as identity, which SetTransform turns back into null.
PKeRef<TNxDisplayListItem> TNxDisplayListInstance::Clone(PKeSegment* segment) {
    return PKeRef<TNxDisplayListItem>(
        TNxNewIn<TNxDisplayListInstance>(segment, GetTransformOrIdentity(), m_instancedNode));
}

void TNxDisplayListInstance::AddToDump(CStringArray& lines) const {
    TNxDisplayListItem::AddToDump(lines);
    CString v;
    // The matrix appears only when one is stored: four label and value pairs, the first labelled
    // "matrix" and the others "..".
    if (m_pTransform)
        for (int row = 0; row < 4; ++row) {
            const double* r = m_pTransform->entry[row];
            v.Format(L"%f, %f, %f, %f", r[0], r[1], r[2], r[3]);
            lines.Add(CString(row == 0 ? L"matrix" : L".."));
            lines.Add(v);
        }
    v.Format(L"0x%08x", std::uint32_t(reinterpret_cast<std::uintptr_t>(m_instancedNode.GetTarget())));
    lines.Add(CString(L"&instancedNode"));
    lines.Add(v);
}

void TNxDisplayListInstance::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"dlitem");
    node[L"type"] = WBxString16(L"TNxDisplayListInstance");
    context->nextIsBase();
    TNxDisplayListItem::AddToXML(context);
}
