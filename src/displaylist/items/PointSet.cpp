/*
 * Draws, bounds and picks many markers that share one symbol and scale, reading positions from a
 * coordinate set and, if present, an index set. `ForEachPoint` is the common walk of bounds and
 * picks, so both see the same points. A point or ray pick offers these to `Nearest` and then
 * compares the winner with the tolerance, while the frustum test needs just one point inside.
 * `Clone` makes new sets instead of sharing the source's.
 */
#include "displaylist/items/PointSet.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "bqge/LinearEnt3d.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/DisplayList.h"
#include "graphics/GraphicsContext.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/SelectionContextBase.h"
#include "xmlexport/DataSetWriters.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/ValueWriters.h"
#include "xmlexport/XMLContext.h"

#include <limits>
#include <span>

namespace {
BqGePoint3d Widened(const QGxPoint3f& p) { return BqGePoint3d(p.x, p.y, p.z); }

/// The drawn point nearest to a point (the first of equals) by a distance measure.
struct Nearest {
    std::int32_t index = -1;
    QGxPoint3f point{};
    double distance = std::numeric_limits<double>::infinity();
    void Offer(std::int32_t i, const QGxPoint3f& p, double d) {
        // The first offer is taken whatever its distance; after that only a strictly smaller one
        // wins. Distances 3, 2, 2 for indices 0, 1, 2 leave index 1.
        if (index < 0 || d < distance) {
            index = i;
            point = p;
            distance = d;
        }
    }
};
} // namespace

PKeMetaType* TNxDisplayListPointSet::GetMeta() const { return _GetMeta(this); }

void TNxDisplayListPointSet::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!target || !m_pCoordSet || m_pCoordSet->Size() == 0)
        return;
    const double screenScale = TNxDisplayPreferences::GetDisplayPreferences()->GetScreenSpaceScale();
    // Stays empty without an index set, the state in which `ForEachPoint` visits every coordinate.
    std::span<const std::uint32_t> indices;
    if (m_pCoordIndexSet)
        indices = m_pCoordIndexSet->GetRef();
    target->DrawMarkers2D(m_pCoordSet->GetRef(), indices, m_markerSymbol,
                          static_cast<float>(m_scaleFactor * screenScale), false);
}

BBox TNxDisplayListPointSet::BoundingBox(TNxDLContext*) {
    BBox box;
    ForEachPoint([&](std::int32_t, const QGxPoint3f& p) { box.Extend(Widened(p)); });
    return box;
}

BBox TNxDisplayListPointSet::BoundingBoxInWorld(TNxDLContext*) {
    BqGeMatrix3d net;
    GetNetXform(net);
    BBox box;
    // Each point is transformed before it extends the box, which under rotation can give a tighter
    // fit than transforming the finished model-space box.
    ForEachPoint([&](std::int32_t, const QGxPoint3f& p) { box.Extend(net * Widened(p)); });
    return box;
}

void TNxDisplayListPointSet::SetParentHighlight(bool hit) {
    if (TNxDisplayList* parent = GetParent().GetTarget())
        parent->SetFlag(eNeedHighlightPoint, hit);
}

bool TNxDisplayListPointSet::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    Nearest best;
    double allowed = 0;
    if (context->IsUsingPointSelect()) {
        TNxSelectionContextBase* selection = context->GetSelectionContext();
        if (!selection) {
            // A pick that cannot be made counts as a miss, so the flag is cleared here too.
            SetParentHighlight(false);
            return false;
        }
        BqGeMatrix3d net;
        GetNetXform(net);
        const TNxScenePath* path = selection->Path();
        const BqGeMatrix3d full = (path ? path->NetXform() : BqGeMatrix3d::kIdentity) * net;
        const BqGePoint3d p = full.inverse() * selection->GetSelectionPoint();
        ForEachPoint([&](std::int32_t i, const QGxPoint3f& q) { best.Offer(i, q, Widened(q).distanceTo(p)); });
        allowed = selection->GetSelectionTol();
    } else {
        allowed = context->GetTolerance(hit);
        const BqGeLineSeg3d& ray = context->GetRay();
        const BqGeRay3d halfLine(ray.startPoint(), ray.endPoint() - ray.startPoint());
        ForEachPoint([&](std::int32_t i, const QGxPoint3f& q) {
            const BqGePoint3d w = Widened(q);
            best.Offer(i, q, w.distanceTo(halfLine.closestPointTo(w)));
        });
    }
    // With no points visited the index stays -1 and the distance infinite; the index test keeps
    // that a miss whatever the tolerance.
    const bool found = best.index >= 0 && allowed >= best.distance;
    if (found) {
        hit = Widened(best.point);
        // The index is the coordinate's number, not its place in the index set: with indices {7,
        // 2} and coordinate 2 nearest, the context receives 2.
        context->SetHitPoint(best.point, best.index);
    }
    SetParentHighlight(found);
    return found;
}

bool TNxDisplayListPointSet::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    const FrustumTraverserContext& frustum = context->GetFrustum();
    bool found = false;
    // Once `found` is true the walk goes on, but `||` skips the frustum test for the remaining
    // points.
    ForEachPoint([&](std::int32_t, const QGxPoint3f& p) { found = found || frustum.ContainsPoint(Widened(p)); });
    SetParentHighlight(found);
    return found;
}

PKeRef<TNxDisplayListItem> TNxDisplayListPointSet::Clone(PKeSegment* segment) {
    auto* copy = TNxNewIn<TNxDisplayListPointSet>(segment, m_markerSymbol);
    copy->m_scaleFactor = m_scaleFactor;
    if (m_pCoordSet)
        copy->m_pCoordSet = m_pCoordSet->Clone(segment);
    if (m_pCoordIndexSet) {
        // The index set is rebuilt by hand in `segment`, with the same id and entries as the
        // source's.
        auto* indices = TNxNewIn<TNxIndexSet>(segment);
        indices->SetId(m_pCoordIndexSet->GetId());
        indices->Set(m_pCoordIndexSet->GetRef());
        copy->m_pCoordIndexSet = indices;
    }
    return PKeRef<TNxDisplayListItem>(copy);
}

void TNxDisplayListPointSet::ReleaseDataSet(EDataSetType type, const PKeIDed* set) {
    const auto release = [&](auto*& slot) {
        // A null `set` empties the slot whatever it holds; otherwise the slot is emptied only if
        // it holds that very object.
        if (slot && (!set || static_cast<const PKeIDed*>(slot) == set))
            slot = nullptr;
    };
    if (type == eCoordinateDataSet)
        release(m_pCoordSet);
    else if (type == eIndexDataSet)
        release(m_pCoordIndexSet);
    // `GeometryRevision` no longer sees the revision of a set that was let go, so the change has
    // to be recorded on the item itself.
    Replaced();
}

void TNxDisplayListPointSet::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"dlitem");
    node[L"type"] = WBxString16(L"TNxDisplayListPointSet");
    context->nextIsBase();
    TNxDisplayListItem::AddToXML(context);
    if (m_pCoordSet)
        WriteMemberToXML(context, L"m_pCoordSet", *m_pCoordSet);
    WriteMemberToXML(context, L"m_scaleFactor", m_scaleFactor);
    WriteMemberToXML(context, L"m_markerSymbol", m_markerSymbol);
}
