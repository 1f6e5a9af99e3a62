/*
 * Hands the scene walks (draw, pick, box) over to one display list, with the node's own primitive
 * attributes in force. Drawing, picking and world boxing each lease a node stack, fill it through
 * ChooseNodeStack, apply it with a NodeStackScope and then call the matching On... hook. Locals
 * end in reverse order, so the attributes are undone before the leased stack is emptied. Picking
 * also turns the scene's pick into model space, and a null selector in the pick context means that
 * nothing can be hit. Compile stores the translated attributes so that later walks can copy them
 * instead of translating again.
 */
#include "displaylist/nodes/DisplayListNode.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/core/DisplayListMask.h"
#include "displaylist/nodes/CompiledPrimAttribute.h"
#include "displaylist/nodes/DisplayListSelector.h"
#include "displaylist/picking/FrustumContext.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "pke/Dump.h"
#include "primattr/PrimAttrCtx.h"
#include "primattr/VisibilityAttrs.h"
#include "qg/Camera.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "scene/SelectionController.h"
#include "scene/compiled/CompileContext.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/SelectionContextBase.h"
#include "xmlexport/XMLContext.h"
#include "xmlexport/XMLObjectId.h"

#include <cmath>
#include <optional>

// ---- Node attribute stack ----

void TNxDLNodePrimAttrStack::Push(SmartPtr<TNxPrimitiveAttr> attr, PKeRef<TNxDisplayListItem> item) {
    // Both vectors grow together; every method here relies on index i meaning the same entry in
    // each.
    m_attrs.push_back(std::move(attr));
    m_items.push_back(std::move(item));
}

// Attributes are compared by pointer, not by value. With entries A, B, A, aiming A at an item
// changes index 2 and leaves index 0 alone.
void TNxDLNodePrimAttrStack::ResetItem(SmartPtr<TNxPrimitiveAttr> attr, TNxDisplayListItem* item) {
    if (!item)
        return;
    for (std::size_t i = m_attrs.size(); i-- > 0;)
        if (m_attrs[i].Get() == attr.Get()) {
            m_items[i] = PKeRef<TNxDisplayListItem>(item);
            return;
        }
}

SmartPtr<TNxPrimitiveAttr> TNxDLNodePrimAttrStack::ClearItem(TNxDisplayListItem* item) {
    if (!item)
        return {};
    for (std::size_t i = m_items.size(); i-- > 0;)
        if (m_items[i].GetLoadedTarget() == item) {
            // The entry stays, now without an item, so the next Apply puts its attribute around
            // the whole list. CleanItem is the one that drops the entry.
            m_items[i] = nullptr;
            return m_attrs[i];
        }
    return {};
}

// Returns false when no entry is aimed at the item. The flag behind visible is written only for a
// visibility attribute, so the caller has to set it to a default first.
bool TNxDLNodePrimAttrStack::CleanItem(TNxDisplayListItem* item, bool* visible) {
    if (!item)
        return false;
    for (std::size_t i = m_items.size(); i-- > 0;)
        if (m_items[i].GetLoadedTarget() == item) {
            if (visible)
                if (const auto* v = dynamic_cast<const TNxVisibilityPrimAttr*>(m_attrs[i].Get()))
                    *visible = v->IsVisible();
            // The flag is read before this, since the erase may release the last reference to the
            // attribute. Both vectors lose the same index, which keeps the later pairs matched.
            m_attrs.erase(m_attrs.begin() + std::ptrdiff_t(i));
            m_items.erase(m_items.begin() + std::ptrdiff_t(i));
            return true;
        }
    return false;
}

// An entry takes one of three ways: pushed onto its loaded item, applied to the target when it has
// no item, or skipped when its reference is set but has no loaded target. UnApply makes the same
// choice again from the current state, so entries must not change between the two calls.
void TNxDLNodePrimAttrStack::Apply(QGxDrawTarget* target, TNxPrimAttrCtx* attrs) const {
    for (std::size_t i = 0; i < m_attrs.size(); ++i) {
        if (auto* item = static_cast<TNxDisplayListItem*>(m_items[i].GetLoadedTarget())) {
            // An item without a stack of its own gets one, which the undo leaves empty.
            SmartPtr<TNxPrimAttrStack> stack = item->GetAttributes(true);
            // One mark per entry answers to one Pop in UnApply, so two entries aimed at the same
            // item are undone one at a time.
            stack->Mark();
            stack->Push(m_attrs[i]);
        } else if (m_items[i].IsNull() && m_attrs[i]) {
            m_attrs[i]->Apply(target, attrs);
        }
    }
}

void TNxDLNodePrimAttrStack::UnApply(QGxDrawTarget* target, TNxPrimAttrCtx* attrs) const {
    for (std::size_t i = m_attrs.size(); i-- > 0;) {
        if (auto* item = static_cast<TNxDisplayListItem*>(m_items[i].GetLoadedTarget())) {
            // Unlike Apply, this does not ask for a stack to be made: an item without one has
            // nothing to pop.
            if (SmartPtr<TNxPrimAttrStack> stack = item->GetAttributes())
                stack->Pop();
        } else if (m_items[i].IsNull() && m_attrs[i]) {
            m_attrs[i]->UnApply(target, attrs);
        }
    }
}

namespace {

/// Applies a node stack for the length of a scope (also when the scope is left early).
class NodeStackScope {
public:
    // Keeps a reference, so the stack must outlive the scope and stay unchanged meanwhile. The
    // callers declare the lease first for that reason.
    NodeStackScope(const TNxDLNodePrimAttrStack& stack, QGxDrawTarget* target, TNxPrimAttrCtx* attrs)
        : m_stack(stack), m_target(target), m_attrs(attrs) {
        m_stack.Apply(m_target, m_attrs);
    }
    ~NodeStackScope() { m_stack.UnApply(m_target, m_attrs); }
    NodeStackScope(const NodeStackScope&) = delete;
    NodeStackScope& operator=(const NodeStackScope&) = delete;

private:
    const TNxDLNodePrimAttrStack& m_stack;
    QGxDrawTarget* m_target = nullptr;
    TNxPrimAttrCtx* m_attrs = nullptr;
};

/// The node stack of one draw, pick or box of a node. The outermost of a thread uses a stack kept for the
/// thread, emptied after each use, so that a walk makes no stack (nor finds a segment for one) per node; one
/// asked for while that is in use is made for the step.
class NodeStackLease {
public:
    NodeStackLease() {
        // One instance per thread, shared by all leases made on it. If node A holds it and drawing
        // A reaches node B on the same thread, B finds inUse set and gets a stack in m_own.
        thread_local Kept kept;
        if (!kept.inUse) {
            kept.inUse = true;
            m_kept = &kept;
            m_stack = &kept.stack;
        } else {
            m_stack = &m_own.emplace();
        }
    }
    ~NodeStackLease() {
        if (!m_kept)
            return;
        // Emptied on return, not on the next lease, so that the thread does not hold on to
        // attributes and item references between walks.
        m_kept->stack.Clear();
        m_kept->inUse = false;
    }
    NodeStackLease(const NodeStackLease&) = delete;
    NodeStackLease& operator=(const NodeStackLease&) = delete;
    TNxDLNodePrimAttrStack& Stack() { return *m_stack; }

private:
    struct Kept {
        TNxDLNodePrimAttrStack stack{};
        bool inUse = false;
    };
    // Null when the lease uses m_own; the destructor then has nothing to hand back.
    Kept* m_kept = nullptr;
    std::optional<TNxDLNodePrimAttrStack> m_own{};
    // Points at the kept stack or into m_own, so a copied lease would share or outlive its
    // source's stack.
    TNxDLNodePrimAttrStack* m_stack = nullptr;
};

/// The depth used when the camera's two limits coincide.
constexpr double kDefaultPickDepth = 0.111;

} // namespace

// ---- Node ----

TNxDisplayListNode::TNxDisplayListNode() {
    m_displayList = PKeRef<TNxDisplayList>(TNxNewIn<TNxDisplayList>(PKe::SegmentOf(this)));
}

// Makes no list: m_displayList stays null until one is set, which is why the walks test for it.
TNxDisplayListNode::TNxDisplayListNode(const PKeStream* stream) : TNxGroupNode(stream) {}

// OnDisplayListReplaced is not called here, as a virtual call from this destructor could not reach
// a derived override. A derived class with indexes over the list must drop them in its own
// destructor.
TNxDisplayListNode::~TNxDisplayListNode() {
    delete m_selector;
    m_selector = nullptr;
    if (TNxDisplayList* list = m_displayList.operator->())
        TNxDestroyItem(list);
    m_displayList = nullptr;
}

PKeMetaType* TNxDisplayListNode::GetMeta() const { return _GetMeta(this); }

void TNxDisplayListNode::SetDisplayList(PKeRef<TNxDisplayList> list) {
    if (list == m_displayList)
        return;
    // Must come before the old list is destroyed, while indexes over it can still reach its items.
    OnDisplayListReplaced();
    if (TNxDisplayList* old = m_displayList.operator->())
        TNxDestroyItem(old);
    m_displayList = std::move(list);
    // A compiled tree boxes the node again: the list given may be older than anything it noted.
    NotifyChanges(kContentChanged);
}

void TNxDisplayListNode::ClearDisplayList() {
    if (TNxDisplayList* list = m_displayList.operator->()) {
        // The list object stays and only its items go, but indexes over those items have to let go
        // all the same.
        OnDisplayListReplaced();
        list->RemoveAll(true);
    }
}

// Null is allowed and turns picking off, since Select and OnSelect return without a selector. The
// test for the same pointer keeps the held selector from being deleted and then stored again.
void TNxDisplayListNode::SetSelector(TNxDisplayListSelector* selector) {
    if (selector == m_selector)
        return;
    delete m_selector;
    m_selector = selector;
}

bool TNxDisplayListNode::Has2DComponent() const {
    if (TNxSceneNode::Has2DComponent())
        return true;
    const TNxDisplayList* list = m_displayList.operator->();
    return list && list->Has2DComponent();
}

void TNxDisplayListNode::Invalidate(bool flag, std::int32_t code) { TNxGroupNode::Invalidate(flag, code); }

// Asks TNxSceneNode directly, passing over any answer TNxGroupNode would give.
bool TNxDisplayListNode::IsCompilable() const { return TNxSceneNode::IsCompilable(); }

// The stack must come in empty: with a compiled attribute of another kind it is left untouched.
void TNxDisplayListNode::ChooseNodeStack(TNxSceneContext* context, TNxDLNodePrimAttrStack& stack) {
    // A compiled attribute of another kind stands for an empty stack. The compiled node attribute derives
    // from the primitive one in C++ but not in its meta type, hence the run-time type test.
    if (TNxCompiledAttribute* compiled = context->GetCompiledAttribute()) {
        if (const auto* prim = dynamic_cast<const TNxCompiledPrimAttribute*>(compiled))
            stack = *prim->GetAttributeStack();
        // Returns for either kind of compiled attribute, so translation runs only when the context
        // has none.
        return;
    }
    OnTranslateAttributes(context, &stack);
}

void TNxDisplayListNode::Render(TNxRenderContext* context) {
    if (m_displayList.IsNull() || !m_displayList.operator->())
        return;
    TNxGraphicsContext* graphics = context->GraphicsContext();
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!target)
        return;
    NodeStackLease lease;
    TNxDLNodePrimAttrStack& stack = lease.Stack();
    ChooseNodeStack(context, stack);
    // Restores the modeling matrix on leaving. The attribute scope is declared later and so ends
    // earlier, which means attributes are undone while the node's matrix is still set.
    const QGxStateScope saved(target, QGxState::kModelingMatrix);
    target->SetModelingMatrix(context->NetXform());
    TNxPrimAttrCtx* attrs = &graphics->GetPrimAttrCtx();
    const NodeStackScope scope(stack, target, attrs);
    OnRender(context, attrs);
}

void TNxDisplayListNode::OnRender(TNxRenderContext* context, TNxPrimAttrCtx* attrs) {
    if (TNxDisplayList* list = m_displayList.operator->())
        list->Draw(context->GraphicsContext(), attrs);
}

void TNxDisplayListNode::Select(TNxSelectionContextBase* context) {
    // The selector is asked first, so a path it refuses costs no stack and no attribute changes.
    if (!m_selector || !m_selector->IsPathSelectable(context->GetSelectionFilter(), context->Path()))
        return;
    TNxGraphicsContext* graphics = context->GraphicsContext();
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!target)
        return;
    NodeStackLease lease;
    TNxDLNodePrimAttrStack& stack = lease.Stack();
    ChooseNodeStack(context, stack);
    TNxPrimAttrCtx* attrs = &graphics->GetPrimAttrCtx();
    const NodeStackScope scope(stack, target, attrs);
    OnSelect(context, m_displayList.operator->(), attrs);
}

std::unique_ptr<TNxDLSelectionContext> TNxDisplayListNode::MakeSelectionContext(TNxSelectionContextBase* sc,
                                                                                TNxPrimAttrCtx* attrs,
                                                                                TNxDisplayListSelector* selector) {
    const BqGeMatrix3d M = sc->NetXform();
    BqGeMatrix3d Minv;
    const bool invertible = M.inverse(Minv);
    std::unique_ptr<TNxDLSelectionContext> result;
    if (sc->IsUsingAreaSelect()) {
        TNxFrustumContext frustum;
        sc->GetFrustum(frustum);
        FrustumTraverserContext model;
        // Under a singular net transform nothing of the node can be hit: the context gets no selector.
        if (invertible)
            TransformFrustum(frustum, model, Minv);
        result = std::make_unique<TNxDLSelectionContext>(sc, attrs, model);
        // OnSelect stops on the null selector, so the frustum left at its default is not used
        // there.
        result->SetSelector(invertible ? selector : nullptr);
        result->SetNetXform(M);
        result->KeepInverse(M, invertible, Minv);
        return result;
    }
    BqGePoint3d p = sc->GetSelectionPoint();
    BqGeVector3d dir = sc->GetViewDirection();
    const double tol = sc->GetSelectionTol();
    p = Minv * p;
    dir = Minv * dir;
    // The tolerance follows the geometry into model space: where Minv.scale() gives 0.1, a
    // tolerance of 5 becomes 0.5.
    const double tolM = tol * Minv.scale();
    TNxGraphicsContext* graphics = sc->GraphicsContext();
    QGxWorldCamera* camera = graphics ? graphics->GetCamera() : nullptr;
    double depth = kDefaultPickDepth;
    bool perspective = false;
    BqGePoint3d eye;
    if (camera) {
        double a = 0, b = 0;
        camera->GetDepthLimits(a, b);
        // Limits of 2 and 10 give a depth of 8 in either order. Equal limits would give a ray
        // without length, hence the default.
        depth = std::fabs(b - a);
        if (depth == 0.0)
            depth = kDefaultPickDepth;
        perspective = camera->GetProjectionType() == QGxCamera::ePerspective;
        eye = Minv * camera->GetPosition();
    }
    // Comes after the camera's depth so that the replayed value wins.
    if (const TNxSelectionController* controller = TNxSelectionController::Get();
        controller && controller->IsReplaying())
        depth = controller->GetReplayCameraDepth();
    // The direction is not normalized after Minv, so this vector carries the transform's scale as
    // well as the depth.
    const BqGeVector3d v = dir * depth;
    BqGePoint3d start = p;
    // Without perspective, or without a camera, the ray reaches both ways from the pick point and
    // the eye moves to its start. With a unit direction and depth 8 it runs from 16 behind to 16
    // ahead; in perspective it runs from the point to 16 ahead.
    if (!perspective) {
        start = p - v * 2.0;
        eye = start;
    }
    const BqGeLineSeg3d ray(start, p + v * 2.0);
    result = std::make_unique<TNxDLSelectionContext>(sc, attrs, ray, eye, tolM);
    result->SetSelector(invertible ? selector : nullptr);
    result->SetNetXform(M);
    result->KeepInverse(M, invertible, Minv);
    result->SetPointSelect(sc->IsUsingPointSelect());
    return result;
}

void TNxDisplayListNode::OnSelect(TNxSelectionContextBase* context, TNxDisplayList* list, TNxPrimAttrCtx* attrs) {
    if (!m_selector || !list)
        return;
    TNxGraphicsContext* graphics = context->GraphicsContext();
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!target)
        return;
    const std::unique_ptr<TNxDLSelectionContext> dlsc = MakeSelectionContext(context, attrs, m_selector);
    // The node's own selector was tested above, so null here means a net transform that cannot be
    // inverted.
    if (!dlsc->GetSelector())
        return;
    const QGxStateScope saved(target, QGxState::kModelingMatrix);
    target->SetModelingMatrix(context->NetXform());
    BqGePoint3d scratch;
    list->Qualify(dlsc.get(), scratch);
}

BBox TNxDisplayListNode::BoundingBox(TNxSceneContext* context) {
    TNxGraphicsContext* graphics = context->GraphicsContext();
    if (!graphics)
        return {};
    NodeStackLease lease;
    TNxDLNodePrimAttrStack& stack = lease.Stack();
    ChooseNodeStack(context, stack);
    TNxPrimAttrCtx* attrs = &graphics->GetPrimAttrCtx();
    const NodeStackScope scope(stack, graphics->GetDrawTarget(), attrs);
    return OnBoundingBox(context, attrs);
}

BBox TNxDisplayListNode::OnBoundingBox(TNxSceneContext* context, TNxPrimAttrCtx* attrs) {
    TNxDisplayList* list = m_displayList.operator->();
    if (!list)
        return {};
    TNxDLContext dl(context->GraphicsContext(), attrs);
    // The list gives its box in model space; the net transform takes it to world space.
    return TNxDataUtil::BBoxTransformBy(list->BoundingBox(&dl), context->NetXform());
}

// Applies neither the node stack nor the net transform: the list is asked with the primitive
// attributes as they stand.
BBox TNxDisplayListNode::BoundingBox2d(TNxSceneContext* context) {
    TNxGraphicsContext* graphics = context ? context->GraphicsContext() : nullptr;
    TNxDisplayList* list = m_displayList.operator->();
    if (!graphics || !list)
        return {};
    TNxDLContext dl(graphics, &graphics->GetPrimAttrCtx());
    return list->BoundingBox2d(&dl);
}

void TNxDisplayListNode::Compile(TNxCompileContext* context) {
    TNxGroupNode::Compile(context);
    TNxDLNodePrimAttrStack stack;
    OnTranslateAttributes(context, &stack);
    if (stack.Empty())
        return;
    PKeSegment* transient = PKe::TransientSegment(0);
    // The attribute copies the stack, so the local one may end here. An empty stack returns
    // earlier and attaches nothing.
    context->SetCompiledAttribute(TNxNewIn<TNxCompiledPrimAttribute>(transient, stack));
}

PKeMetaType* TNxCompiledPrimAttribute::GetMeta() const { return _GetMeta(this); }

void TNxDisplayListNode::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    TNxGroupNode::Dump_Children(type, label, children);
    if (type == eOwnedChildren)
        if (TNxDisplayList* list = m_displayList.operator->())
            children.push_back(list);
}

void TNxDisplayListNode::AddToXML(TNxXMLContext* context) const {
    RecordNotHandledType(context, this);
    TNxXMLContext::XMLNode node = context->makeNewNode(L"node");
    node[L"type"] = WBxString16(L"TNxDisplayListNode");
    context->nextIsBase();
    TNxGroupNode::AddToXML(context);
    const TNxDisplayList* list = m_displayList.operator->();
    if (!list)
        return;
    // A list masked by windows is written as its clipped copy, whose objects are forgotten afterwards.
    auto* mask = dynamic_cast<TNxDisplayListMask*>(const_cast<TNxDisplayList*>(list));
    TNxGraphicsContext* graphics = context->GraphicsContext();
    if (mask && mask->IsFlag(TNxDisplayListItem::eMaskByStencilWindows) && graphics) {
        const PKeRef<TNxDisplayListMask> copy =
            mask->CreateClippedDisplayListCopy(graphics->GetCamera()->GetViewingMatrix());
        if (TNxDisplayListMask* clipped = copy.operator->()) {
            PushXMLIdScope(context->SavedIdMaps(), context->ObjectIds());
            clipped->AddToXML(context);
            // Has to precede the pop, which ends the saved map. It drops the ids given to the
            // clipped copy's objects, which are about to be destroyed; the address test avoids
            // assigning a map to itself.
            if (&context->SavedIdMaps().back() != &context->ObjectIds())
                context->ObjectIds() = context->SavedIdMaps().back();
            PopXMLIdScope(context->SavedIdMaps());
            TNxDestroyItem(clipped);
            return;
        }
    }
    // Also reached when a masked list yields no clipped copy; the list is then written whole.
    list->AddToXML(context);
}
