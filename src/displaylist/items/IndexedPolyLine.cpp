/*
 * Feeds one line strip to the draw target and computes its boxes straight from shared data sets,
 * which the item points at but does not own. Drawing, boxing, copying and the debug output all
 * work from the same eight set slots, and any slot may be null. A null slot becomes an empty span
 * when drawn, a null copy when cloned and a missing entry in the XML. Release and clear reach the
 * slots through ForEachSlot, so one rule covers them all.
 */
#include "displaylist/items/IndexedPolyLine.h"

#include "displaylist/core/DisplayList.h"
#include "displaylist/core/SwitchLists.h"
#include "displaylist/items/ListModelProxy.h"
#include "graphics/GraphicsContext.h"
#include "qg/DrawTarget.h"
#include "xmlexport/DataSetWriters.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/XMLContext.h"

namespace {

// Gives a view into the set's own storage without copying, so it holds only while the set lives
// and is not resized. The element type comes from an unevaluated expression, which is why a null
// set is fine here.
template <class V> auto SpanOf(const V* set) {
    using Element = typename std::remove_cvref_t<decltype(set->GetRef())>::value_type;
    return set ? std::span<const Element>(set->GetRef().data(), set->GetRef().size()) : std::span<const Element>();
}

// Carries over the id and the elements and nothing else; whatever more a set type holds must be
// copied by the caller. A null source gives null, so empty slots stay empty.
template <class T> T* CopySet(const T* source, PKeSegment* segment) {
    if (!source)
        return nullptr;
    T* copy = TNxNewIn<T>(segment);
    copy->SetId(source->GetId());
    copy->Set(source->GetRef());
    return copy;
}

} // namespace

// A null set lets go of every slot of the given kind. One index set may serve several roles, so
// all matching slots are tested: if coordinates and normals share it, both become null.
void TNxDisplayListIndexedPolyLine::ReleaseDataSet(EDataSetType type, const PKeIDed* set) {
    ForEachSlot([&](auto*& slot, EDataSetType kind) {
        // The kind is compared first, then the address as a PKeIDed, since the slots have
        // different static types.
        if (kind == type && slot && (!set || static_cast<const PKeIDed*>(slot) == set))
            slot = nullptr;
    });
    Replaced();
}

// The slots keep pointing at their sets, which are emptied in place.
void TNxDisplayListIndexedPolyLine::Clear() {
    ForEachSlot([](auto*& slot, EDataSetType) {
        if (slot)
            slot->Clear();
    });
}

// ---- Model proxy ----

SmartPtr<TNxModelProxy> TNxDisplayListIndexedPolyLine::GetModelProxy() const { return TNxListModelProxy::Get(*this); }

void TNxDisplayListIndexedPolyLine::SetModelProxy(SmartPtr<TNxModelProxy> proxy) {
    TNxListModelProxy::Set(*this, std::move(proxy));
}

// ---- Drawing and bounds ----

void TNxDisplayListIndexedPolyLine::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    QGxDrawTarget* dt = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!dt || !m_pCoordSet)
        return;
    dt->DrawIndexedMesh(QGxDrawTarget::eLineStrip, SpanOf(m_pCoordSet), SpanOf(m_pCoordIndexSet), SpanOf(m_pNormalSet),
                        SpanOf(m_pNormalIndexSet), QGxDrawTarget::ePerVertexNormals, SpanOf(m_pColorSet),
                        SpanOf(m_pColorIndexSet), QGxDrawTarget::ePerVertexColors, SpanOf(m_pTexCoordSet),
                        SpanOf(m_pTexCoordIndexSet), -1, 0, -1, nullptr);
}

// The map runs on each point before the box grows, so the world box fits the transformed points
// and not a transformed box. Without coordinates the box stays empty.
template <class Map> BBox TNxDisplayListIndexedPolyLine::Box(Map&& map) const {
    BBox box;
    if (!m_pCoordSet)
        return box;
    const auto& points = m_pCoordSet->GetRef();
    // Without indices, an empty index set included, the coordinates are drawn in order.
    if (!m_pCoordIndexSet || m_pCoordIndexSet->Size() == 0) {
        for (const QGxPoint3f& p : points)
            box.Extend(map(p.ToPoint3d()));
        return box;
    }
    for (const std::uint32_t stored : m_pCoordIndexSet->GetRef()) {
        // Indices are read as signed: a negative one names no coordinate.
        const auto index = static_cast<std::int32_t>(stored);
        // With 3 points, indices 0 to 2 count, while 3 and 0xFFFFFFFF (read as -1) are skipped.
        // The sign test must come before the cast to an unsigned size.
        if (index >= 0 && static_cast<std::size_t>(index) < points.size())
            box.Extend(map(points[static_cast<std::size_t>(index)].ToPoint3d()));
    }
    return box;
}

BBox TNxDisplayListIndexedPolyLine::BoundingBox(TNxDLContext*) {
    return Box([](const BqGePoint3d& p) { return p; });
}

BBox TNxDisplayListIndexedPolyLine::BoundingBoxInWorld(TNxDLContext*) {
    BqGeMatrix3d net;
    GetNetXform(net);
    return Box([&](const BqGePoint3d& p) { return net * p; });
}

// ---- Copies ----

PKeRef<TNxDisplayListItem> TNxDisplayListIndexedPolyLine::Clone(PKeSegment* segment) {
    auto* copy = TNxNewIn<TNxDisplayListIndexedPolyLine>(segment);
    // Each role gets its own copy, so an index set shared by two slots here becomes two separate
    // sets in the clone.
    copy->m_pCoordSet = CopySet(m_pCoordSet, segment);
    copy->m_pCoordIndexSet = CopySet(m_pCoordIndexSet, segment);
    copy->m_pNormalSet = CopySet(m_pNormalSet, segment);
    copy->m_pNormalIndexSet = CopySet(m_pNormalIndexSet, segment);
    copy->m_pColorSet = CopySet(m_pColorSet, segment);
    copy->m_pColorIndexSet = CopySet(m_pColorIndexSet, segment);
    copy->m_pTexCoordSet = CopySet(m_pTexCoordSet, segment);
    // CopySet does not carry the dimension, so it is set here.
    if (copy->m_pTexCoordSet)
        copy->m_pTexCoordSet->SetDimension(m_pTexCoordSet->GetDimension());
    copy->m_pTexCoordIndexSet = CopySet(m_pTexCoordIndexSet, segment);
    return PKeRef<TNxDisplayListItem>(copy);
}

// ---- Debug forms ----

void TNxDisplayListIndexedPolyLine::AddToDump(CStringArray& lines) const {
    TNxDisplayListItem::AddToDump(lines);
    const std::int32_t segments = m_pCoordIndexSet ? m_pCoordIndexSet->Size() : (m_pCoordSet ? m_pCoordSet->Size() : 0);
    CString v;
    v.Format(L"number of segments: %d", segments);
    lines.Add(CString(L"TNxDisplayListIndexedPolyLine"));
    lines.Add(v);
}

void TNxDisplayListIndexedPolyLine::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"dlitem");
    node[L"type"] = WBxString16(L"TNxDisplayListIndexedPolyLine");
    context->nextIsBase();
    TNxDisplayListItem::AddToXML(context);
    // Null slots are left out, so a name missing from the output means that the slot was empty.
    const auto set = [&](const wchar_t* name, const auto* s) {
        if (s)
            WriteMemberToXML(context, name, *s);
    };
    set(L"m_pCoordSet", m_pCoordSet);
    set(L"m_pCoordIndexSet", m_pCoordIndexSet);
    set(L"m_pNormalSet", m_pNormalSet);
    set(L"m_pNormalIndexSet", m_pNormalIndexSet);
    set(L"m_pColorSet", m_pColorSet);
    set(L"m_pColorIndexSet", m_pColorIndexSet);
    set(L"m_pTexCoordSet", m_pTexCoordSet);
    set(L"m_pTexCoordIndexSet", m_pTexCoordIndexSet);
}
