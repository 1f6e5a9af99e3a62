/*
 * Holds a segment by its two end points in the item's own frame and draws, bounds, picks, clones
 * and dumps it from them. Drawing and the local box use the points as stored, while the world box
 * and the point pick first ask `GetNetXform` for the enclosing lists' transform. Picks enter
 * through `OnQualify`, which sends area and point selections to their own tests and does the ray
 * test itself. Two free functions at the end sort items by class through their meta types.
 */
#include "displaylist/items/Line.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/items/Arc.h"
#include "displaylist/picking/FrustumContext.h"
#include "graphics/GraphicsContext.h"
#include "pke/Dump.h"
#include "pke/MetaType.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/SelectionContextBase.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/XMLContext.h"

PKeMetaType* TNxDisplayListLine::GetMeta() const { return _GetMeta(this); }

void TNxDisplayListLine::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    if (QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr)
        target->DrawLine(m_start, m_end);
}

BBox TNxDisplayListLine::BoundingBox(TNxDLContext*) { return BBox(m_start, m_end); }

// The end points are transformed before the box is built, which keeps it tight: a diagonal turned
// by 45 degrees onto an axis gets a flat box, where turning its local box would give a wide one.
BBox TNxDisplayListLine::BoundingBoxInWorld(TNxDLContext*) {
    BqGeMatrix3d net;
    GetNetXform(net);
    return BBox(net * m_start, net * m_end);
}

bool TNxDisplayListLine::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    if (context->IsUsingPointSelect())
        return OnPointQualify(context, hit);
    const BqGeLineSeg3d& ray = context->GetRay();
    // The pick ray is taken as a half line, so a segment beyond the ray's end point can still be
    // hit, but nothing behind its start.
    const BqGeRay3d halfLine(ray.startPoint(), ray.endPoint() - ray.startPoint());
    BqGePoint3d onItem, onRay;
    // Coinciding end points give no direction to intersect with, so the item is then treated as a
    // point.
    if (m_start.isEqualTo(m_end)) {
        onItem = m_start;
        onRay = halfLine.closestPointTo(m_start);
    } else {
        const BqGeLineSeg3d segment(m_start, m_end);
        double tRay = 0, tSeg = 0;
        BqGeLinearEnt3d::closestParams(halfLine, segment, tRay, tSeg);
        onRay = halfLine.evalPoint(tRay);
        onItem = segment.evalPoint(tSeg);
    }
    // Set before the test because the tolerance is asked for at this point; `hit` is therefore
    // written on a miss too.
    hit = onItem;
    return onItem.distanceTo(onRay) <= context->GetTolerance(hit);
}

bool TNxDisplayListLine::OnPointQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    TNxSelectionContextBase* selection = context->GetSelectionContext();
    if (!selection)
        return false;
    BqGeMatrix3d net;
    GetNetXform(net);
    const TNxScenePath* path = selection->Path();
    const BqGeMatrix3d pathNet = path ? path->NetXform() : BqGeMatrix3d::kIdentity;
    // The inverse brings the pick point into the item's frame, undoing the path's transform first
    // and the lists' second.
    const BqGePoint3d p = (pathNet * net).inverse() * selection->GetSelectionPoint();
    const BqGeLineSeg3d segment(m_start, m_end);
    const BqGePoint3d closest = m_start.isEqualTo(m_end) ? m_start : segment.closestPointTo(p);
    if (closest.distanceTo(p) < selection->GetSelectionTol()) {
        // Unlike the ray pick, this reports the pick point itself, in the item's frame, and leaves
        // `hit` alone on a miss.
        hit = p;
        return true;
    }
    return false;
}

// The frustum comes from the selection context and the second argument is ignored, which is why
// `OnQualify` can pass null.
bool TNxDisplayListLine::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    return context->GetFrustum().IntersectsSegment(m_start, m_end);
}

PKeRef<TNxDisplayListItem> TNxDisplayListLine::Clone(PKeSegment* segment) {
    return PKeRef<TNxDisplayListItem>(TNxNewIn<TNxDisplayListLine>(segment, m_start, m_end));
}

void TNxDisplayListLine::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxDisplayListItem::Dump_Attributes(attrs);
    attrs.AddAttrPoint(L"Start", m_start);
    attrs.AddAttrPoint(L"End", m_end);
}

void TNxDisplayListLine::AddToDump(CStringArray& lines) const {
    TNxDisplayListItem::AddToDump(lines);
    CString v;
    lines.Add(CString(L"TNxDisplayListLine info"));
    lines.Add(CString());
    v.Format(L"{%f, %f, %f}", m_start.x, m_start.y, m_start.z);
    lines.Add(CString(L"m_start"));
    lines.Add(v);
    v.Format(L"{%f, %f, %f}", m_end.x, m_end.y, m_end.z);
    lines.Add(CString(L"m_end"));
    lines.Add(v);
}

void TNxDisplayListLine::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"dlitem");
    node[L"type"] = WBxString16(L"TNxDisplayListLine");
    context->nextIsBase();
    TNxDisplayListItem::AddToXML(context);
    WriteMemberToXML(context, L"m_start", m_start);
    WriteMemberToXML(context, L"m_end", m_end);
}

bool IsLineOrArc(const TNxDisplayListItem* item) {
    if (!item)
        return false;
    const PKeMetaType* meta = item->GetMeta();
    // The typed null pointers only choose the `_GetMeta` overload.
    return _GetMeta(static_cast<const TNxDisplayListLine*>(nullptr))->IsMetaBaseOf(meta) ||
           _GetMeta(static_cast<const TNxDisplayListArc*>(nullptr))->IsMetaBaseOf(meta);
}

bool IsNotLineOrArc(const TNxDisplayListItem* item) { return !IsLineOrArc(item); }
