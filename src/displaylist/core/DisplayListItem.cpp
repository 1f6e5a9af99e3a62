/*
 * Gives display items their common behaviour: attributes, flags, parent link, and the fixed steps
 * of drawing, picking and dumping into which item classes plug OnDraw and OnQualify. Draw and
 * Qualify apply the item's attributes to the context, work under them and take them off again, so
 * the two calls must stay paired. Placement comes from the chain of loaded parent lists, which
 * GetNetXform multiplies together and GetPath collects for DrawInContext, so that one item can be
 * drawn as if from its outermost list. Edited stamps a new revision on the item and its direct
 * parent. Multi-pass drawing shares one stack between all items.
 */
#include "displaylist/core/DisplayListItem.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/core/DisplayList.h"
#include "displaylist/core/ItemPath.h"
#include "displaylist/data/DataSets.h"
#include "displaylist/nodes/DisplayListSelector.h"
#include "displaylist/nodes/Selection.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "graphics/NamedValue.h"
#include "pke/Dump.h"
#include "pke/MetaType.h"
#include "pke/Segment.h"
#include "primattr/MultiPassPrimAttr.h"
#include "primattr/PrimAttrCtx.h"
#include "primattr/PrimAttrStack.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/SelectionContextBase.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/XMLContext.h"

#include <algorithm>

namespace {

/// The multi-pass attributes whose passes are being drawn, innermost last. Empty between frames.
std::vector<TNxMultiPassPrimAttr*, PKeAllocator<TNxMultiPassPrimAttr*>>& MultiPassStack() {
    // Built on the first call and shared by every item, so whoever pushes an attribute must pop it
    // before returning.
    static std::vector<TNxMultiPassPrimAttr*, PKeAllocator<TNxMultiPassPrimAttr*>> stack(
        PKeAllocator<TNxMultiPassPrimAttr*>(PKe::TransientSegment(1)));
    return stack;
}

// The setting is registered when the library loads, so that it can be set before the first mesh asks.
[[maybe_unused]] const bool g_useAccelRegistered = (TNxUseMeshPickAccelerators(), true);

QGxDrawTarget* TargetOf(TNxGraphicsContext* graphics) { return graphics ? graphics->GetDrawTarget() : nullptr; }

/// Applies the transforms and attribute stacks of `path[first..]` from the outermost down, and undoes them.
class ItemPathScope {
public:
    // The path is ordered as GetPath fills it, the item first and the outermost list last; only
    // the first `count` entries are used. It is held by reference and must outlive the scope
    // unchanged, because the destructor walks it again. A null `start` continues from the current
    // modelling matrix, and without a draw target the scope does nothing.
    ItemPathScope(std::vector<TNxDisplayListItem*>& path, std::size_t count, TNxGraphicsContext* graphics,
                  TNxPrimAttrCtx* attrs, const BqGeMatrix3d* start)
        : m_path(path), m_count(count), m_graphics(graphics), m_attrs(attrs), m_target(TargetOf(graphics)) {
        if (!m_target)
            return;
        m_target->Push(QGxState::kModelingMatrix, 0);
        if (start)
            m_target->SetModelingMatrix(*start);
        // Counts down so that outer entries act first: with a count of 3 it visits 2, 1, 0. Each
        // matrix is multiplied on the right, giving outer * inner, and inner attributes are
        // applied over the outer ones.
        for (std::size_t i = m_count; i-- > 0;) {
            TNxDisplayListItem* entry = m_path[i];
            BqGeMatrix3d m;
            if (entry->GetTransform(m))
                m_target->SetModelingMatrix(m_target->GetModelingMatrix() * m);
            entry->ApplyAttributes(m_graphics, m_attrs);
        }
    }
    ~ItemPathScope() {
        if (!m_target)
            return;
        // Innermost first, the reverse of the constructor, so that attributes come off in the
        // opposite order to how they went on. The modelling matrices need no such walk: the one
        // Pop brings back the matrix saved by the Push.
        for (std::size_t i = 0; i < m_count; ++i)
            m_path[i]->UnApplyAttributes(m_graphics, m_attrs);
        m_target->Pop(nullptr);
    }
    ItemPathScope(const ItemPathScope&) = delete;
    ItemPathScope& operator=(const ItemPathScope&) = delete;
    bool Active() const { return m_target != nullptr; }

private:
    std::vector<TNxDisplayListItem*>& m_path;
    std::size_t m_count = 0;
    TNxGraphicsContext* m_graphics = nullptr;
    TNxPrimAttrCtx* m_attrs = nullptr;
    QGxDrawTarget* m_target = nullptr;
};

// Indexed by bit number in Dump_Attributes, whose loop bound must change together with this table.
const wchar_t* const kFlagNames[] = {L"2DComponent", L"NeedReorderText", L"NeedHighlightPoint", L"IsComplexText",
                                     L"Clipped"};

} // namespace

bool TNxUseMeshPickAccelerators() {
    // Created once and kept for the life of the process; the setting is on unless something
    // changes it.
    static const auto* setting = new Corvane::Graphics::Utility::NamedValue<bool>(L"UseAccel", true);
    return setting->GetValue();
}

// ---- Model proxies ----

PKeMetaType* TNxModelProxy::GetMeta() const { return _GetMeta(this); }
PKeMetaType* TNxDLModelProxy::GetMeta() const { return _GetMeta(this); }

void TNxDLModelProxy::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    TNxModelProxy::Dump_Children(type, label, children);
    if (type == eOwnedChildren)
        if (TNxDisplayListItem* item = m_item.operator->())
            children.push_back(item);
}

// Leaves out no outer level, so the item appears under the transforms and attributes of all its
// loaded parent lists.
void TNxDLModelProxy::Draw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    if (TNxDisplayListItem* item = m_item.operator->())
        item->DrawInContext(graphics, attrs, 0);
}

// The item's box is in its parent's space, so the parent lists' net transform is still to be
// applied. Without an item the box is empty.
BBox TNxDLModelProxy::BoundingBox() {
    TNxDisplayListItem* item = m_item.operator->();
    if (!item)
        return {};
    BBox box = item->BoundingBox(nullptr);
    BqGeMatrix3d net;
    if (GetNetXform(net))
        box = TNxDataUtil::BBoxTransformBy(box, net);
    return box;
}

// False means either that there is no item, and the matrix is untouched, or that no parent list
// has a transform, and the matrix is the identity.
bool TNxDLModelProxy::GetNetXform(BqGeMatrix3d& matrix) const {
    TNxDisplayListItem* item = m_item.operator->();
    return item && item->GetNetXform(matrix);
}

// ---- Item ----

TNxDisplayListItem::TNxDisplayListItem(const TNxDisplayListItem& other)
    : PKeIDed(other), m_itemID(other.m_itemID), m_attributes(other.m_attributes), m_spModelProxy(other.m_spModelProxy),
      m_parent(other.m_parent), m_flags(other.m_flags) {}

TNxDisplayListItem& TNxDisplayListItem::operator=(const TNxDisplayListItem& other) {
    // The assignments of the item classes take the other item's geometry too: the list the item was in and
    // the one it names now both see it changed.
    Edited();
    m_itemID = other.m_itemID;
    m_attributes = other.m_attributes;
    m_spModelProxy = other.m_spModelProxy;
    m_parent = other.m_parent;
    m_flags = other.m_flags;
    Edited();
    return *this;
}

// Item and parent get the same new revision, so a reader of the list's revision notices a change
// in one of its items. Only the direct parent is stamped, not the lists above it, and a parent
// that isn't loaded is left alone.
void TNxDisplayListItem::Edited() {
    m_revision = TNxDataSet::NextRevision();
    PKeVMeta* parent = m_parent.GetLoadedTarget();
    if (parent && parent != this)
        static_cast<TNxDisplayListItem*>(static_cast<TNxDisplayList*>(parent))->m_revision = m_revision;
}

void TNxDisplayListItem::SetFlags(std::uint32_t flags) {
    // Only a change of the 2D bit counts as an edit. Setting it when it is already set gives a
    // zero XOR, and changes to other flags leave the revision as it was.
    const bool moved = ((flags ^ m_flags) & e2DComponent) != 0;
    m_flags = flags;
    if (moved)
        Edited();
}

void TNxForgetPendingPointers(const TNxDisplayListItem* item);

TNxDisplayListItem::~TNxDisplayListItem() {
    TNxForgetPendingPointers(this);
    m_attributes = nullptr;
    // A list that names itself as its parent (a damaged document, refused on load) is already gone.
    PKeVMeta* parent = m_parent.GetLoadedTarget();
    // Takes the item out of its list without deleting it, since its destruction is already under
    // way. This must come before the parent link is cleared.
    if (parent && parent != this)
        static_cast<TNxDisplayList*>(parent)->Remove(Ref(), false);
    m_parent = nullptr;
    m_spModelProxy = nullptr;
}

PKeMetaType* TNxDisplayListItem::GetMeta() const { return _GetMeta(this); }

bool TNxDisplayListItem::GetTransform(BqGeMatrix3d&) const { return false; }

void TNxDisplayListItem::Enable2DComponent(bool on) { SetFlag(e2DComponent, on); }

// An item is two-dimensional through its own flag or through an attribute in its stack; parents
// aren't consulted.
bool TNxDisplayListItem::Is2DByItself() const {
    return (m_flags & e2DComponent) != 0 || (m_attributes && m_attributes->Contains(k2DAttributeMask));
}

bool TNxDisplayListItem::Has2DComponent() const { return Is2DByItself(); }

// Without `create` the result may be null. A new stack is made in the item's own segment, so the
// two are stored together.
SmartPtr<TNxPrimAttrStack> TNxDisplayListItem::GetAttributes(bool create) {
    if (!m_attributes && create)
        m_attributes = TNxNewIn<TNxPrimAttrStack>(PKe::SegmentOf(this));
    return m_attributes;
}

// A stack may hold the attributes that draw the item in screen space, or a switch case: each edit of it
// through the item counts as an edit of the item.
void TNxDisplayListItem::SetAttributes(SmartPtr<TNxPrimAttrStack> stack) {
    m_attributes = std::move(stack);
    Edited();
}

void TNxDisplayListItem::PushAttribute(SmartPtr<TNxPrimitiveAttr> attr) {
    GetAttributes(true)->Push(std::move(attr));
    Edited();
}

// Neither creates a stack nor counts as an edit, unlike PushAttribute, which does both.
void TNxDisplayListItem::MarkAttributes() {
    if (m_attributes)
        m_attributes->Mark();
}

void TNxDisplayListItem::PopAttributes() {
    if (m_attributes) {
        m_attributes->Pop();
        Edited();
    }
}

SmartPtr<TNxPrimitiveAttr> TNxDisplayListItem::FindAttribute(EPrimitiveAttrType kind) const {
    return m_attributes ? m_attributes->Find(kind) : SmartPtr<TNxPrimitiveAttr>();
}

// Does nothing without a stack, as does UnApplyAttributes. The stack must not be replaced between
// the two calls, or what is undone won't match what was applied.
void TNxDisplayListItem::ApplyAttributes(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    if (m_attributes)
        m_attributes->Apply(TargetOf(graphics), attrs);
}

void TNxDisplayListItem::UnApplyAttributes(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    if (m_attributes)
        m_attributes->UnApply(TargetOf(graphics), attrs);
}

// Covers the parent lists only, not a transform of the item itself. Each list further out is
// multiplied on the left: with parent P and grandparent G the matrix becomes P, then G * P. When
// no list has a transform it returns false, but the matrix is still set to the identity.
bool TNxDisplayListItem::GetNetXform(BqGeMatrix3d& matrix) const {
    matrix = BqGeMatrix3d::kIdentity;
    bool any = false;
    for (auto* list = static_cast<TNxDisplayList*>(m_parent.GetLoadedTarget()); list;
         list = static_cast<TNxDisplayList*>(list->GetParent().GetLoadedTarget())) {
        BqGeMatrix3d m;
        if (list->GetTransform(m)) {
            matrix = m * matrix;
            any = true;
        }
    }
    return any;
}

// The item comes first and the outermost loaded list last, so the path is never empty;
// DrawInContext relies on that.
void TNxDisplayListItem::GetPath(std::vector<TNxDisplayListItem*>& path) const {
    path.clear();
    path.push_back(const_cast<TNxDisplayListItem*>(this));
    for (auto* list = static_cast<TNxDisplayList*>(m_parent.GetLoadedTarget()); list;
         list = static_cast<TNxDisplayList*>(list->GetParent().GetLoadedTarget())) {
        // A chain that comes back to itself ends at the repeat.
        if (std::find(path.begin(), path.end(), list) != path.end())
            break;
        path.push_back(list);
    }
}

BBox TNxDisplayListItem::BoundingBox2d(TNxDLContext* context) {
    TNxGraphicsContext* graphics = context ? context->GetGraphicsContext() : nullptr;
    QGxDrawTarget* target = TargetOf(graphics);
    if (!target)
        return {};
    const BBox model = BoundingBox(context);
    // An empty model box is treated as the single point at the origin, so with a target the result
    // is that point in device space, not an empty box.
    const BqGePoint3d lo = model.IsEmpty() ? BqGePoint3d::kOrigin : model.Min();
    const BqGePoint3d hi = model.IsEmpty() ? BqGePoint3d::kOrigin : model.Max();
    BBox device;
    // All eight corners are needed, because after rotation or projection any of them may be the
    // outermost. The bits of i choose the corner: i = 5 (binary 101) takes hi.x, lo.y, hi.z.
    for (int i = 0; i < 8; ++i)
        device.Extend(target->ModelToDevice({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z}));
    return device;
}

// ---- Drawing ----

void TNxDisplayListItem::Draw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    // Applied before the tests, since the item's own attributes may hide it or stop it printing.
    // The unapply stands outside the test, so it also runs when nothing is drawn.
    ApplyAttributes(graphics, attrs);
    if (attrs->IsVisible() && attrs->IsPrintable() && attrs->IsDrawable(*this))
        DrawMultiPass(graphics, attrs);
    UnApplyAttributes(graphics, attrs);
}

void TNxDisplayListItem::DrawMultiPass(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    auto* multiPass = static_cast<TNxMultiPassPrimAttr*>(attrs->Top(TNxPrimitiveAttrType::eMultiPass).Get());
    auto& stack = MultiPassStack();
    // While a list is drawn in passes, its children find the same attribute on top and must draw
    // just once per pass. Without this test, three passes would draw a child 3 * 3 = 9 times. A
    // different multi-pass attribute further in still starts passes of its own.
    if (!multiPass || (!stack.empty() && stack.back() == multiPass)) {
        OnDraw(graphics, attrs);
        return;
    }
    QGxDrawTarget* target = TargetOf(graphics);
    stack.push_back(multiPass);
    const int suppress = multiPass->GetSuppressMasking();
    // Saved once for the whole loop, so the single Pop after it undoes the mask change. A negative
    // index means masking is left alone.
    if (suppress >= 0 && target)
        target->Push(QGxState::kMaskFunction, 0);
    int pass = 0;
    for (const auto& passStack : multiPass->GetAttrStacks()) {
        // Nothing in this loop restores the mask before the final Pop: with index 1 of three
        // passes, pass 0 starts with the old mask function and the ignore setting is made for
        // passes 1 and 2.
        if (suppress >= 0 && pass == suppress && target)
            target->SetMaskFunc(QGxDrawTarget::eMaskIgnore);
        if (passStack) {
            passStack->Apply(target, attrs);
            OnDraw(graphics, attrs);
            passStack->UnApply(target, attrs);
        }
        // Empty pass stacks draw nothing but are counted, so the suppress index refers to the
        // position in the full sequence.
        ++pass;
    }
    if (suppress >= 0 && target)
        target->Pop(nullptr);
    stack.pop_back();
}

// Draws one item outside a walk of its lists. `outerLevels` drops lists from the outer end: for a
// path of 4, a value of 2 keeps 2 entries, and 9 drops only 3 so that the item stays.
void TNxDisplayListItem::DrawInContext(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs, int outerLevels) {
    TNxItemPathLease lease;
    std::vector<TNxDisplayListItem*>& path = lease.Path();
    GetPath(path);
    // The item itself is always kept, however many levels the caller leaves out.
    const std::size_t drop = outerLevels > 0 ? std::min<std::size_t>(std::size_t(outerLevels), path.size() - 1) : 0;
    // The scope has already applied the item's own attributes, so DrawMultiPass is called
    // directly; going through Draw would apply them twice. The scope must stay alive until the
    // drawing is done.
    const ItemPathScope scope(path, path.size() - drop, graphics, attrs, nullptr);
    if (scope.Active() && attrs->IsVisible() && attrs->IsPrintable())
        DrawMultiPass(graphics, attrs);
}

// ---- Picking ----

bool TNxDisplayListItem::OnQualify(TNxDLSelectionContext*, BqGePoint3d&) { return false; }

bool TNxDisplayListItem::OnFrustumQualify(TNxDLSelectionContext*, TNxFrustumContext*) { return false; }

// Offers the hit to the selector in two forms, once with the scene path (an empty one if there is
// none) and once with the context. Each accepted offer adds a selection, so one hit can add two.
bool TNxDisplayListItem::ReportHit(TNxDisplayListItem* item, TNxDLSelectionContext* context, BqGePoint3d& hit) {
    TNxDisplayListSelector* selector = context->GetSelector();
    TNxSelectionContextBase* selection = context->GetSelectionContext();
    if (!selector || !selection)
        return false;
    bool added = false;
    SmartPtr<TNxSelection> sel;
    TNxScenePath* path = selection->Path();
    TNxScenePath empty;
    if (selector->OnSelection(&sel, item, path ? *path : empty, selection->GetSelectionFilter(), hit)) {
        selection->AddSelectionToSelectionSet(sel);
        added = true;
    }
    if (selector->OnSelection(&sel, item, context, hit)) {
        selection->AddSelectionToSelectionSet(sel);
        added = true;
    }
    return added;
}

// Picks in device space when the item's 2D flag is set, otherwise with the ray or frustum moved
// into the item's modelling space, where OnQualify does the geometry. A 2D attribute alone doesn't
// choose the device branch.
bool TNxDisplayListItem::Qualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    TNxGraphicsContext* graphics = context->GetGraphicsContext();
    TNxPrimAttrCtx* attrs = context->GetPrimAttrCtx();
    QGxDrawTarget* target = TargetOf(graphics);
    ApplyAttributes(graphics, attrs);
    bool result = false;
    // Point selection also tests items whose attributes make them unselectable.
    if (target && (attrs->IsSelectable() || context->IsUsingPointSelect())) {
        TNxSelectionContextBase* selection = context->GetSelectionContext();
        if (IsFlag(e2DComponent)) {
            BqGePoint3d p = selection->GetSelectionPoint2d();
            const double tol = selection->GetSelectionTol2d();
            // In this mode the point is taken back through the scene path's and the parent lists'
            // transforms before it is compared with the box.
            if (selection->IsUsingPointSelect()) {
                BqGeMatrix3d net;
                GetNetXform(net);
                const TNxScenePath* path = selection->Path();
                const BqGeMatrix3d pathNet = path ? path->NetXform() : BqGeMatrix3d::kIdentity;
                p = (pathNet * net).inverse() * p;
            }
            TNxDLContext boxContext(graphics, attrs);
            const BBox box = BoundingBox2d(&boxContext);
            const BqGePoint3d lo = box.IsEmpty() ? BqGePoint3d::kOrigin : box.Min();
            const BqGePoint3d hi = box.IsEmpty() ? BqGePoint3d::kOrigin : box.Max();
            // Tests whether the square of half-width tol around the point touches the box, edges
            // included. With lo.x = 10, hi.x = 20 and tol = 2, p.x passes from 8 to 22.
            if (p.x + tol >= lo.x && p.y + tol >= lo.y && hi.x >= p.x - tol && hi.y >= p.y - tol) {
                hit = target->DeviceToWorld({p.x, p.y, box.IsEmpty() ? 0.0 : lo.z});
                result = ReportHit(this, context, hit);
            }
        } else {
            // The context is shared with the items tested next, so its ray, eye, tolerance and net
            // transform are saved here and put back after OnQualify.
            const BqGeLineSeg3d savedRay = context->GetRay();
            const double savedTol = context->GetTolerance();
            const BqGePoint3d savedEye = context->GetEyePt();
            const BqGeMatrix3d savedNet = context->GetNetXform();
            const BqGeMatrix3d modeling = target->GetModelingMatrix();
            BqGeMatrix3d inverse;
            // A singular modelling matrix squashes the item flat: nothing of it can be hit. The matrix is
            // mostly the node's net transform, whose inverse the context keeps.
            if (context->InverseOf(modeling, inverse)) {
                // Takes coordinates from the space the context is in to world space, then into
                // this item's space. If the saved net moves x by 10 and the modelling matrix by
                // 15, x = 7 becomes 17 and then 2.
                const BqGeMatrix3d T = inverse * savedNet;
                context->SetRay(TransformPickSegment(savedRay, T));
                context->SetEyePt(T * savedEye);
                // The tolerance is a length, so it is scaled as a vector along x: if T halves
                // sizes, 4 becomes 2. When the test fails the old tolerance stays.
                if (IsAffineWithin(T))
                    context->SetTolerance((T * BqGeVector3d(savedTol, 0, 0)).length());
                // Must match the space of the new ray, because a nested Qualify builds its own T
                // from this value.
                context->SetNetXform(modeling);
                context->GetIntersectionSet().clear();
                bool r = false;
                if (context->IsUsingAreaSelect()) {
                    const FrustumTraverserContext savedFrustum = context->GetFrustum();
                    // The context's frustum is overwritten in place. If it can't be transformed
                    // the item counts as missed, and the saved half-spaces are put back either
                    // way.
                    if (TransformFrustum(savedFrustum, context->GetFrustum(), T))
                        r = OnQualify(context, hit);
                    context->GetFrustum().SetHalfspaces(savedFrustum);
                } else {
                    r = OnQualify(context, hit);
                }
                context->SetRay(savedRay);
                context->SetEyePt(savedEye);
                context->SetTolerance(savedTol);
                context->SetNetXform(savedNet);
                // Reported only after the context is restored, so the selector sees the caller's
                // ray and net transform, not this item's.
                if (r)
                    result = ReportHit(this, context, hit);
            }
        }
    }
    UnApplyAttributes(graphics, attrs);
    return result;
}

// ---- Debug forms ----

void TNxDisplayListItem::Dump_Name(std::vector<WBxString16>& names) const {
    PKeIDed::Dump_Name(names);
    if (m_attributes && m_attributes->GetStackSize() > 0) {
        CString s;
        s.Format(L"attrs=%d", std::int32_t(m_attributes->GetStackSize()));
        names.push_back(WBxString16(s.GetString()));
    }
}

void TNxDisplayListItem::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    PKeIDed::Dump_Children(type, label, children);
    if (type != eOwnedChildren)
        return;
    if (m_attributes)
        children.push_back(m_attributes.Get());
    if (m_spModelProxy)
        children.push_back(m_spModelProxy.Get());
}

void TNxDisplayListItem::Dump_Attributes(PKeDumpAttrs& attrs) const {
    PKeIDed::Dump_Attributes(attrs);
    attrs.AddAttr(L"ItemID", m_itemID);
    // Each set bit gives an entry of its own: flags of 0x11 list 2DComponent and Clipped.
    for (int bit = 0; bit < 5; ++bit)
        if (m_flags & (1u << bit))
            attrs.AddAttr(L"Flags", kFlagNames[bit]);
}

void TNxDisplayListItem::AddToDump(CStringArray& lines) const {
    // The output is a flat sequence of pairs, so every label needs a value line, even an empty
    // one.
    const auto add = [&lines](const wchar_t* label, const CString& value) {
        lines.Add(CString(label));
        lines.Add(value);
    };
    CString v;
    add(L"TNxDisplayListItem info", CString());
    // Addresses are cut to 32 bits to fit the format, so on a 64-bit platform only the low half is
    // shown.
    v.Format(L"0x%0lx", std::uint32_t(reinterpret_cast<std::uintptr_t>(PKe::SegmentOf(this))));
    add(L"segment", v);
    v.Format(L"0x%0lx", std::uint32_t(reinterpret_cast<std::uintptr_t>(m_spModelProxy.Get())));
    add(L"m_spModelProxy", v);
    // The stack and the proxy are counted at fixed sizes, whatever the stack holds.
    const std::uint32_t size = GetMeta()->GetObjectSize() + (m_attributes ? 56u : 0u) + (m_spModelProxy ? 24u : 0u);
    v.Format(L"%d bytes incl. attrs, proxy", std::int32_t(size));
    add(L"size", v);
    v.Format(L"0x%0lx", std::uint32_t(m_itemID));
    add(L"m_itemID", v);
    v.Format(L"%s", (m_flags & e2DComponent) ? L"1" : L"0");
    add(L"m_flags & e2DComponent", v);
    if (m_attributes)
        m_attributes->AddToDump(lines);
    else
        add(L"primitive attrs", CString(L"none"));
    // BoundingBox isn't const, hence the cast, and it is called here without a context, so
    // overrides must accept null. An empty box prints as zeros, just like a point at the origin.
    const BBox box = const_cast<TNxDisplayListItem*>(this)->BoundingBox(nullptr);
    const BqGePoint3d lo = box.IsEmpty() ? BqGePoint3d::kOrigin : box.Min();
    const BqGePoint3d hi = box.IsEmpty() ? BqGePoint3d::kOrigin : box.Max();
    v.Format(L"(min={%f, %f, %f}, max={%f, %f, %f})", lo.x, lo.y, lo.z, hi.x, hi.y, hi.z);
    add(L"BBox", v);
}

void TNxDisplayListItem::AddToXML(TNxXMLContext* context) const {
    RecordNotHandledType(context, this);
    TNxXMLContext::XMLNode node = context->makeNewNode(L"dlitem");
    node[L"rtti"] = GetRuntimeTypeName(this);
    node[L"type"] = WBxString16(L"TNxDisplayListItem");
    node[L"itemid"] = IntToXMLText(m_itemID);
    BqGeMatrix3d m;
    // The transform node is written for every item, with the identity standing for none.
    if (!GetTransform(m))
        m = BqGeMatrix3d::kIdentity;
    WriteValueToXML(context, L"transform", m);
    // An item without attributes still gets an empty stack node, so the element is present in both
    // cases.
    if (m_attributes)
        m_attributes->AddToXML(context);
    else
        context->makeNewNode(L"primattrstack");
}
