/*
 * Draws, bounds, picks, copies and writes out a single marker held in model space. A pick enters
 * through `OnQualify`, which branches into the frustum, point or ray test; each branch ends in
 * `SetParentHighlight`, so the parent list's flag follows the latest test, misses included.
 * Distances are measured in model space, so a selection point is first taken through the inverse
 * of the net transforms. The copy and XML helpers handle the point's own fields and leave out the
 * item part.
 */
#include "displaylist/items/Point.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "bqge/LinearEnt3d.h"
#include "bqge/Plane.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/DisplayList.h"
#include "displaylist/items/MeshActions.h"
#include "displaylist/picking/FrustumContext.h"
#include "graphics/GraphicsContext.h"
#include "pke/Dump.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/SelectionContextBase.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/XMLContext.h"

#include <array>

namespace {
// A marker symbol number is an index into this table, so the order of the entries matters: 0 is eX
// and 13 is eSymbolConnection. An entry inserted in the middle would rename all later numbers in
// dumps and XML.
constexpr std::array<const wchar_t*, 14> kMarkerSymbolNames = {
    L"eX",
    L"eCircle",
    L"eDimCircular",
    L"eFilledCircle(Green)",
    L"eFilledCircleSel(Cyan)",
    L"ePointWithCross",
    L"ePointWithCrossFilled",
    L"eOnCurve",
    L"eNoSnap",
    L"eEndPoint",
    L"eSymbolRotation",
    L"eSymbolScale",
    L"eSymbolInsertion",
    L"eSymbolConnection",
};
} // namespace

const wchar_t* TNxMarkerSymbolName(std::int32_t symbol) {
    // The sign is tested before the cast to an unsigned index, where -1 would become a huge
    // number. With 14 names, 13 is the last accepted symbol and 14 yields "unknown".
    if (symbol < 0 || symbol >= static_cast<std::int32_t>(kMarkerSymbolNames.size()))
        return L"unknown";
    return kMarkerSymbolNames[static_cast<std::size_t>(symbol)];
}

PKeMetaType* TNxDisplayListPoint::GetMeta() const { return _GetMeta(this); }

void TNxDisplayListPoint::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!target)
        return;
    const double screenScale = TNxDisplayPreferences::GetDisplayPreferences()->GetScreenSpaceScale();
    // The screen-space scale goes into the 2D marker alone; the 3D marker is sized by
    // `m_scaleFactor` as it stands.
    if (m_b3DMarker)
        target->DrawMarker3D(m_point, BqGePlane::kXYPlane, m_markerSymbol, m_scaleFactor);
    else
        target->DrawMarker2D(m_point, m_markerSymbol, static_cast<float>(m_scaleFactor * screenScale), m_bColorable);
}

BBox TNxDisplayListPoint::BoundingBox(TNxDLContext*) { return BBox().Extend(m_point); }

BBox TNxDisplayListPoint::BoundingBoxInWorld(TNxDLContext*) {
    BqGeMatrix3d net;
    GetNetXform(net);
    return BBox().Extend(net * m_point);
}

void TNxDisplayListPoint::SetParentHighlight(bool hit) {
    // A point outside any list has no flag to keep.
    if (TNxDisplayList* parent = GetParent().GetTarget())
        parent->SetFlag(eNeedHighlightPoint, hit);
}

bool TNxDisplayListPoint::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    bool found = false;
    if (context->IsUsingPointSelect()) {
        found = PointQualify(context, hit);
    } else {
        const BqGeLineSeg3d& ray = context->GetRay();
        // Only the direction is taken from the ray's end, so the half-line runs on past it and a
        // marker beyond the end can still be hit.
        const BqGeRay3d halfLine(ray.startPoint(), ray.endPoint() - ray.startPoint());
        // Written before the test, so `hit` holds the marker's position even when the result is
        // false.
        hit = m_point;
        found = m_point.distanceTo(halfLine.closestPointTo(m_point)) <= context->GetTolerance(m_point);
    }
    SetParentHighlight(found);
    return found;
}

bool TNxDisplayListPoint::PointQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    TNxSelectionContextBase* selection = context->GetSelectionContext();
    if (!selection)
        return false;
    BqGeMatrix3d net;
    GetNetXform(net);
    const TNxScenePath* path = selection->Path();
    const BqGeMatrix3d pathNet = path ? path->NetXform() : BqGeMatrix3d::kIdentity;
    // `net` acts first and `pathNet` second, so the inverse of their product carries the selection
    // point back into the space of `m_point`.
    const BqGePoint3d p = (pathNet * net).inverse() * selection->GetSelectionPoint();
    if (m_point.distanceTo(p) < selection->GetSelectionTol()) {
        // The caller gets the pick point in model space, not the marker's own position as in the
        // ray case.
        hit = p;
        return true;
    }
    return false;
}

bool TNxDisplayListPoint::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    // The hidden-point query runs only for a point inside the frustum, and only when hidden items
    // are not being selected.
    const bool found = context->GetFrustum().ContainsPoint(m_point) &&
                       (context->IsSelectingHidden() || !TNxIsPointHidden(context, this, m_point));
    SetParentHighlight(found);
    return found;
}

void TNxDisplayListPoint::CopyPointTo(TNxDisplayListPoint& copy) const {
    copy.m_point = m_point;
    copy.m_scaleFactor = m_scaleFactor;
    copy.m_markerSymbol = m_markerSymbol;
    copy.m_bColorable = m_bColorable;
    copy.m_b3DMarker = m_b3DMarker;
}

PKeRef<TNxDisplayListItem> TNxDisplayListPoint::Clone(PKeSegment* segment) {
    // The constructor takes just the point and symbol; `CopyPointTo` then brings over the scale
    // and both flags.
    auto* copy = TNxNewIn<TNxDisplayListPoint>(segment, m_point, m_markerSymbol);
    CopyPointTo(*copy);
    return PKeRef<TNxDisplayListItem>(copy);
}

void TNxDisplayListPoint::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxDisplayListItem::Dump_Attributes(attrs);
    attrs.AddAttrPoint(L"Point", m_point);
    attrs.AddAttr(L"ScaleFactor", static_cast<double>(m_scaleFactor), 3);
    attrs.AddAttr(L"MarkerSymbol", TNxMarkerSymbolName(m_markerSymbol));
    attrs.AddAttrBool(L"Colorable", m_bColorable);
    attrs.AddAttrBool(L"3DMarker", m_b3DMarker);
}

void TNxDisplayListPoint::PointMembersToXML(TNxXMLContext* context, const wchar_t* symbolName) const {
    WriteMemberToXML(context, L"m_point", m_point);
    WriteMemberToXML(context, L"m_scaleFactor", m_scaleFactor);
    {
        TNxXMLContext::XMLNode member = context->makeNewNode(L"member");
        member[L"name"] = WBxString16(L"m_markerSymbol");
        member[L"type"] = WBxString16(L"enum");
        member.setText(WBxString16(symbolName));
    }
    TNxXMLContext::XMLNode member = context->makeNewNode(L"member");
    member[L"name"] = WBxString16(L"m_bColorable");
    member[L"type"] = WBxString16(L"enum");
    member.setText(WBxString16(m_bColorable ? L"true" : L"false"));
}

void TNxDisplayListPoint::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"dlitem");
    node[L"type"] = WBxString16(L"TNxDisplayListPoint");
    context->nextIsBase();
    TNxDisplayListItem::AddToXML(context);
    PointMembersToXML(context, TNxMarkerSymbolName(m_markerSymbol));
}
