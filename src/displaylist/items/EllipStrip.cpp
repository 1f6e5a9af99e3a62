/*
 * Joins two elliptic arcs into one item that is drawn either as two outlines or as a filled
 * triangle strip between them. The first arc is the base class part; the second is a separate item
 * that the strip creates, owns and destroys. Filled drawing and picking run TryBuildStrip, which
 * tessellates both arcs and lets BuildStrip pair their points in `m_stripPoints`, the buffer that
 * DrawTriStrip and TraverseMesh then read. A strip may lack its second arc, and the methods that
 * use it then work on the first arc alone.
 */
#include "displaylist/items/EllipStrip.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/core/DisplayList.h"
#include "displaylist/items/CurveQueries.h"
#include "displaylist/items/MeshActions.h"
#include "graphics/GraphicsContext.h"
#include "pke/Segment.h"
#include "qg/DrawTarget.h"

#include <algorithm>
#include <span>
#include <typeinfo>

// The base gets `false` because the strip fills the area between the arcs, not the first arc
// itself; the wish to fill is kept in `m_bFilled`.
TNxDisplayListEllipStrip::TNxDisplayListEllipStrip(const BqGeEllipArc3d& first, const BqGeEllipArc3d& second,
                                                   bool filled)
    : TNxDisplayListEllipArc(first, false), m_bFilled(filled) {
    SetArc2(second);
}

TNxDisplayListEllipStrip::TNxDisplayListEllipStrip(const TNxDisplayListEllipStrip& other)
    : TNxDisplayListEllipArc(other), m_bFilled(other.m_bFilled) {
    // The base copy takes over the other item's fill flag, so the first arc's curve is set back to
    // unfilled.
    GetCurve().SetFilled(false);
    ReplaceArc2(other.GetArc2Item());
}

TNxDisplayListEllipStrip& TNxDisplayListEllipStrip::operator=(const TNxDisplayListEllipStrip& other) {
    if (this == &other)
        return *this;
    TNxDisplayListEllipArc::operator=(other);
    GetCurve().SetFilled(false);
    m_bFilled = other.m_bFilled;
    ReplaceArc2(other.GetArc2Item());
    // These points belong to the arcs held before the assignment; once cleared, TraverseMesh
    // reports no triangles until the next build.
    m_stripPoints.clear();
    return *this;
}

// The second arc belongs to this strip alone, so it is destroyed with it.
TNxDisplayListEllipStrip::~TNxDisplayListEllipStrip() { ReplaceArc2(nullptr); }

PKeMetaType* TNxDisplayListEllipStrip::GetMeta() const { return _GetMeta(this); }

TNxDisplayListEllipArc* TNxDisplayListEllipStrip::GetArc2Item() const {
    // Null when there is no target or when it is of another type; callers treat both as a strip
    // without a second arc.
    return dynamic_cast<TNxDisplayListEllipArc*>(m_arc2.GetLoadedTarget());
}

void TNxDisplayListEllipStrip::ReplaceArc2(const TNxDisplayListEllipArc* arc) {
    if (arc) {
        // Copies the geometry and not the reference, so two strips never share, and later destroy,
        // the same item.
        SetArc2(arc->GetArc());
        return;
    }
    // The item has to be destroyed before the reference is cleared, because the reference is how
    // it is found.
    if (TNxDisplayListEllipArc* old = GetArc2Item())
        TNxDestroyItem(old);
    m_arc2 = nullptr;
}

BqGeEllipArc3d TNxDisplayListEllipStrip::GetArc2() const {
    const TNxDisplayListEllipArc* arc = GetArc2Item();
    // A missing arc comes back as a default one, so a caller that must tell the two apart has to
    // ask GetArc2Item, as Clone does.
    return arc ? arc->GetArc() : BqGeEllipArc3d();
}

void TNxDisplayListEllipStrip::SetArc2(const BqGeEllipArc3d& arc) {
    Edited(); // the second arc has no list: the strip's own revision stands for it
    // An existing item is updated in place, and its SetArc drops the old tessellation.
    if (TNxDisplayListEllipArc* item = GetArc2Item()) {
        item->SetArc(arc);
        return;
    }
    // The new item is allocated in the strip's own segment, and unfilled, since the strip does the
    // filling.
    m_arc2 = PKeRef<TNxDisplayListEllipArc>(
        TNxNewIn<TNxDisplayListEllipArc>(PKe::SegmentOf(static_cast<const PKeVMeta*>(this)), arc, false));
}

// ---- Drawing ----

void TNxDisplayListEllipStrip::BuildStrip() {
    // Cleared before the early returns, so a strip that cannot be built ends up empty and does not
    // show old points.
    m_stripPoints.clear();
    const TNxDisplayListEllipArc* second = GetArc2Item();
    if (!second)
        return;
    // GetPoints is only read here; TryBuildStrip has to tessellate both curves first for the
    // points to be current.
    const std::vector<QGxPoint3f>& first = GetCurve().GetPoints();
    const std::vector<QGxPoint3f>& other = second->GetCurve().GetPoints();
    // The shorter tessellation's points pair with the longer one's; on a tie the second arc is the shorter.
    const bool firstShorter = first.size() < other.size();
    const std::vector<QGxPoint3f>& shorter = firstShorter ? first : other;
    const std::vector<QGxPoint3f>& longer = firstShorter ? other : first;
    if (shorter.empty())
        return; // nothing to pair the longer arc with
    m_stripPoints.reserve(2 * longer.size());
    for (std::size_t i = 0; i < longer.size(); ++i) {
        // Once the shorter arc runs out, its last point repeats and the rest becomes a fan. With 2
        // and 4 points the result is s0 l0 s1 l1 s1 l2 s1 l3: 8 points, where a triangle such as
        // s1 l1 s1 has no area. The subtraction cannot wrap, because an empty shorter arc has
        // returned above.
        m_stripPoints.push_back(shorter[std::min(i, shorter.size() - 1)]);
        m_stripPoints.push_back(longer[i]);
    }
}

void TNxDisplayListEllipStrip::TryBuildStrip(TNxGraphicsContext* graphics) {
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    // An unfilled strip or a missing target leaves the points of the last build as they are.
    if (!m_bFilled || !target)
        return;
    // Both arcs are tessellated for the same target, so their points suit the same view when they
    // are paired.
    GetCurve().Tessellate(*target);
    if (TNxDisplayListEllipArc* second = GetArc2Item())
        second->GetCurve().Tessellate(*target);
    BuildStrip();
}

void TNxDisplayListEllipStrip::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!target)
        return;
    TNxDisplayListEllipArc* second = GetArc2Item();
    // A filled strip without a second arc has no area to fill and falls through to the outline of
    // the first.
    if (m_bFilled && second) {
        TryBuildStrip(graphics);
        target->DrawTriStrip(std::span<const QGxPoint3f>(m_stripPoints), {}, {}, {}, {}, nullptr);
        return;
    }
    target->DrawCurve(GetCurve());
    if (second)
        second->OnDraw(graphics, attrs);
}

void TNxDisplayListEllipStrip::TraverseMesh(TNxDisplayListMeshAction* action) const {
    const int n = static_cast<int>(m_stripPoints.size());
    // Reports indices into the strip points, n - 2 triangles for n points: four points give (0, 1,
    // 2) and (1, 2, 3). The order within a triangle is not swapped for every other one, and fewer
    // than three points give none.
    for (int k = 2; k < n; ++k)
        action->OnTriangle(k - 2, k - 1, k);
}

// ---- Bounds ----

BBox TNxDisplayListEllipStrip::BoundingBox(TNxDLContext*) {
    BBox box = TNxCurveQueries::BoxOf(GetArc());
    if (const TNxDisplayListEllipArc* second = GetArc2Item())
        box.Extend(TNxCurveQueries::BoxOf(second->GetArc()));
    return box;
}

BBox TNxDisplayListEllipStrip::BoundingBoxInWorld(TNxDLContext*) {
    // The second arc has no list of its own: it is carried by the strip's transforms.
    BqGeMatrix3d net;
    // One matrix serves both arcs; each is copied and transformed before boxing, which keeps the
    // joint box tight.
    GetNetXform(net);
    BqGeEllipArc3d first = GetArc();
    first.transformBy(net);
    BBox box = TNxCurveQueries::BoxOf(first);
    if (const TNxDisplayListEllipArc* second = GetArc2Item()) {
        BqGeEllipArc3d carried = second->GetArc();
        carried.transformBy(net);
        box.Extend(TNxCurveQueries::BoxOf(carried));
    }
    return box;
}

// ---- Picking ----

bool TNxDisplayListEllipStrip::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    const TNxDisplayListEllipArc* second = GetArc2Item();
    if (m_bFilled && second) {
        // Picked on what the next draw shows, not on the points of the last one.
        TryBuildStrip(context->GetGraphicsContext());
        MeshQualifyAction action(context->GetRay(), std::span<const QGxPoint3f>(m_stripPoints),
                                 &context->GetIntersectionSet(), context->GetTolerance(hit));
        // The traversal feeds the triangles to the action, so it must run before the nearest hit
        // is asked for.
        TraverseMesh(&action);
        return action.GetNearestHit(hit);
    }
    // Both arcs are tested in the strip's model space, the second too.
    if (RimQualify(GetArc(), context, hit))
        return true;
    return second && RimQualify(second->GetArc(), context, hit);
}

bool TNxDisplayListEllipStrip::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    // Each arc is tested against its own box, since the joint box could not settle the answer for
    // one curve. Both arcs have to qualify; a missing second arc does not count against the strip.
    if (!TNxCurveQueries::FrustumQualify(GetCurve(), TNxCurveQueries::BoxOf(GetArc()), context))
        return false;
    TNxDisplayListEllipArc* second = GetArc2Item();
    return !second ||
           TNxCurveQueries::FrustumQualify(second->GetCurve(), TNxCurveQueries::BoxOf(second->GetArc()), context);
}

// ---- Copies and debug forms ----

PKeRef<TNxDisplayListItem> TNxDisplayListEllipStrip::Clone(PKeSegment* segment) {
    auto* copy = TNxNewIn<TNxDisplayListEllipStrip>(segment, GetArc(), GetArc2(), m_bFilled);
    // GetArc2 gave the constructor a default arc, from which it made a second item; this removes
    // that item so the copy has none either.
    if (!GetArc2Item())
        copy->ReplaceArc2(nullptr);
    return PKeRef<TNxDisplayListItem>(copy);
}

void TNxDisplayListEllipStrip::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"dlitem");
    node[L"type"] = WBxString16(L"TNxDisplayListEllipStrip");
    context->nextIsBase();
    // Calls the root item's form and skips the direct base class, whose AddToXML would open a
    // second "dlitem" node with its own type. nextIsBase has to come just before it.
    TNxDisplayListItem::AddToXML(context);
    WriteMemberToXML(context, L"ellipse1", GetArc());
    if (const TNxDisplayListEllipArc* second = GetArc2Item())
        WriteMemberToXML(context, L"ellipse2", second->GetArc());
}
