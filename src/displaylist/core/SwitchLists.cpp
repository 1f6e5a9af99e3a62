/*
 * Draws and picks a single item out of a list, the one whose slot the switch-case attribute on top
 * of the attribute context names. Drawing and picking share that lookup, so what can be hit is
 * what is shown. The level-of-detail list inherits the choice but answers extents from a stored
 * box instead of its items. Cloning runs through the constructors that take a source, with the
 * copy placed in the requested segment.
 */
#include "displaylist/core/SwitchLists.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "graphics/DataUtil.h"
#include "pke/Dump.h"
#include "pke/Segment.h"
#include "primattr/PrimAttrCtx.h"
#include "primattr/VisibilityAttrs.h"

#include <unordered_set>

// ---- Switch ----

TNxDisplayListSwitch::TNxDisplayListSwitch(PKeRef<TNxDisplayListSwitch> source) {
    if (TNxDisplayListSwitch* s = source.operator->()) {
        CopyItemsFrom(*s, true);
        BqGeMatrix3d m;
        if (s->GetTransform(m))
            SetTransform(m);
    }
}

// Called here because virtual calls in the base destructor no longer reach this class's override,
// which handles items held by several slots.
TNxDisplayListSwitch::~TNxDisplayListSwitch() { RemoveAll(true); }

PKeMetaType* TNxDisplayListSwitch::GetMeta() const { return _GetMeta(this); }

TNxDisplayListItem* TNxDisplayListSwitch::ChosenItem(TNxPrimAttrCtx* attrs) const {
    const auto* attr = static_cast<const TNxSwitchCasePrimAttr*>(
        attrs ? attrs->Top(TNxPrimitiveAttrType::eSwitchCase).Get() : nullptr);
    if (!attr)
        return nullptr;
    // The case is cut to its low 16 bits and read as unsigned, so -1 would ask for slot 65535.
    return ItemAt(std::size_t(std::uint16_t(attr->GetCase())));
}

void TNxDisplayListSwitch::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    if (TNxDisplayListItem* item = ChosenItem(attrs))
        item->Draw(graphics, attrs);
}

// Returns false whatever the chosen item finds; the item receives the caller's own context and hit
// point.
bool TNxDisplayListSwitch::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    if (TNxDisplayListItem* item = ChosenItem(context->GetPrimAttrCtx()))
        item->Qualify(context, hit);
    return false;
}

PKeRef<TNxDisplayListItem> TNxDisplayListSwitch::Clone(PKeSegment* segment) {
    return PKeRef<TNxDisplayListItem>(TNxNewIn<TNxDisplayListSwitch>(segment, PKeRef<TNxDisplayListSwitch>(this)));
}

void TNxDisplayListSwitch::RemoveAll(bool destroy) {
    // Each item once, however many slots hold it.
    std::unordered_set<const TNxDisplayListItem*> seen;
    // Repeats are nulled before the base removal runs: slots A, B, A become A, B, null, so A is
    // met once.
    for (std::size_t i = 0; i < Size(); ++i)
        if (TNxDisplayListItem* item = ItemAt(i); item && !seen.insert(item).second)
            Items()[i] = nullptr;
    TNxDisplayList::RemoveAll(destroy);
}

// ---- Level of detail ----

TNxDisplayListLOD::TNxDisplayListLOD(PKeRef<TNxDisplayListLOD> source) {
    // The switch base starts empty here, so items and transform are copied in this body; a null
    // source leaves an empty list.
    if (TNxDisplayListLOD* s = source.operator->()) {
        CopyItemsFrom(*s, true);
        BqGeMatrix3d m;
        if (s->GetTransform(m))
            SetTransform(m);
        m_box = s->m_box;
    }
}

PKeMetaType* TNxDisplayListLOD::GetMeta() const { return _GetMeta(this); }

BBox TNxDisplayListLOD::BoundingBox(TNxDLContext*) { return m_box; }

BBox TNxDisplayListLOD::BoundingBoxInWorld(TNxDLContext*) {
    BqGeMatrix3d net;
    GetNetXform(net);
    // An empty box is returned untransformed, since it has no corners to carry into world space.
    return m_box.IsEmpty() ? m_box : TNxDataUtil::BBoxTransformBy(m_box, net);
}

PKeRef<TNxDisplayListItem> TNxDisplayListLOD::Clone(PKeSegment* segment) {
    return PKeRef<TNxDisplayListItem>(TNxNewIn<TNxDisplayListLOD>(segment, PKeRef<TNxDisplayListLOD>(this)));
}

void TNxDisplayListLOD::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxDisplayListSwitch::Dump_Attributes(attrs);
    // An empty box is dumped with both corners at the origin.
    attrs.AddAttrPoint(L"BBox_Min", m_box.IsEmpty() ? BqGePoint3d::kOrigin : m_box.Min());
    attrs.AddAttrPoint(L"BBox_Max", m_box.IsEmpty() ? BqGePoint3d::kOrigin : m_box.Max());
}

// ---- Constraint bar and cross-section lists ----

PKeMetaType* TNxConstraintBarDL::GetMeta() const { return _GetMeta(this); }

PKeRef<TNxConstraintBarDL> TNxConstraintBarDL::GetDLNode(PKeRef<TNxDisplayListNode> node, bool create) {
    TNxDisplayListNode* n = node.operator->();
    TNxDisplayList* list = n ? n->GetDisplayList().operator->() : nullptr;
    if (!list)
        return {};
    // The first bar found wins, and empty slots fail the cast and are passed over.
    for (std::size_t i = 0; i < list->Size(); ++i)
        if (auto* bar = dynamic_cast<TNxConstraintBarDL*>(list->ItemAt(i)))
            return PKeRef<TNxConstraintBarDL>(bar);
    if (!create)
        return {};
    // The bar is allocated in the segment of the list that will hold it.
    auto* bar =
        new (_GetMeta(static_cast<const TNxConstraintBarDL*>(nullptr)), PKe::SegmentOf(list)) TNxConstraintBarDL();
    list->Add(PKeRef<TNxDisplayListItem>(bar), 0);
    return PKeRef<TNxConstraintBarDL>(bar);
}

PKeMetaType* TNxATCrossSectionDisplayList::GetMeta() const { return _GetMeta(this); }
