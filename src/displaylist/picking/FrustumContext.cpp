/*
 * Builds pick and view volumes from side planes and answers the callbacks of an index walk over
 * them. Each constructor reduces its input to triples of points, which PlaneFrom3Points turns into
 * planes and AddPlane appends; picks around a ray or point go through FinishCtor, while a scene
 * area pick copies planes its context has filled. DataNodeCallback hands entries to the visitor
 * through one hook shared by all contexts, so SetVisitEntry has to run before a walk can visit
 * anything.
 */
#include "displaylist/picking/FrustumContext.h"

#include "displaylist/core/DLContext.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "qg/Camera.h"
#include "qg/DrawTarget.h"
#include "scene/SelectionController.h"
#include "scene/traversal/SelectionContextBase.h"
#include "wbx/Stopwatch.h"

namespace {
TNxFrustumContext::VisitEntry g_visitEntry = nullptr;
}

void TNxFrustumContext::SetVisitEntry(VisitEntry entry) { g_visitEntry = entry; }

// The order of the points decides which side is inside: swapping a and b flips the normal. With a
// = (2,0,1), b = (2,0,0), c = (2,3,1) the cross product is (-3,0,0), giving normal (-1,0,0) and
// offset -2, so x = 1 is inside because -1 > -2. Collinear points give no usable normal.
Halfspace3 TNxFrustumContext::PlaneFrom3Points(const BqGePoint3d& a, const BqGePoint3d& b, const BqGePoint3d& c) {
    const BqGeVector3d n = (c - a).crossProduct(b - a).normal();
    return {c, n, n.dotProduct(c.asVector())};
}

// Planes beyond kMaxHalfspaces are dropped silently, which leaves the volume larger rather than
// overrunning the storage.
void TNxFrustumContext::AddPlane(const Halfspace3& h) {
    const int i = Count();
    if (i >= kMaxHalfspaces)
        return;
    Halfspace(i) = h;
    SetCount(i + 1);
}

// Takes a square of half-width h across the direction and joins each edge to a third point: the
// apex, or the matching corner one unit back for a tube. This winding faces the normals inward
// only while the apex lies behind origin along direction. No plane closes the ends, so a tube runs
// on both ways.
void TNxFrustumContext::FinishCtor(const BqGeVector3d& direction, const BqGePoint3d& origin, double h,
                                   const BqGePoint3d& apex, bool useApex) {
    const BqGeVector3d n = direction.normal();
    const BqGeVector3d u = direction.perpVector().normal();
    const BqGeVector3d w = direction.crossProduct(u).normal();
    const BqGeVector3d A = u * -h;
    const BqGeVector3d B = w * h;
    const BqGePoint3d P = useApex ? origin : origin + n;
    const BqGePoint3d c[4] = {P + A - B, P + A + B, P - A + B, P - A - B};
    BqGePoint3d d[4] = {apex, apex, apex, apex};
    if (!useApex) {
        d[0] = origin + A - B;
        d[1] = origin + A + B;
        d[2] = origin - A + B;
        d[3] = origin - A - B;
    }
    SetCount(0);
    for (int i = 0; i < 4; ++i)
        AddPlane(PlaneFrom3Points(c[i], c[(i + 1) % 4], d[i]));
}

TNxFrustumContext::TNxFrustumContext(const BqGeVector3d& direction, const BqGePoint3d& origin, double halfWidth,
                                     const BqGePoint3d& apex, bool useApex) {
    FinishCtor(direction, origin, halfWidth, apex, useApex);
}

TNxFrustumContext::TNxFrustumContext(const CRect& rect, QGxDrawTarget* target) {
    if (!target)
        return;
    // A device corner taken at depths 0 and 1 gives two points on its line of sight, so the same
    // code serves parallel and perspective views.
    const auto W = [target](double x, double y, double z) { return target->DeviceToWorld({x, y, z}); };
    const double l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
    AddPlane(PlaneFrom3Points(W(r, b, 1), W(r, t, 1), W(r, b, 0)));
    AddPlane(PlaneFrom3Points(W(r, t, 1), W(l, t, 1), W(r, t, 0)));
    AddPlane(PlaneFrom3Points(W(l, t, 1), W(l, b, 1), W(l, t, 0)));
    AddPlane(PlaneFrom3Points(W(l, b, 1), W(r, b, 1), W(l, b, 0)));
}

TNxFrustumContext::TNxFrustumContext(QGxCamera* camera, TNxVisitor* visitor, WBxStopwatch* stopwatch, int timeLimitMs,
                                     double minimumSize)
    : m_visitor(visitor), m_timeLimit(timeLimitMs), m_minimumSize(minimumSize), m_stopwatch(stopwatch) {
    if (!camera)
        return;
    for (int side = 1; side <= 4; ++side)
        AddPlane(Plane(camera, side));
}

// Points are laid out in view space, wound so that the normal faces into the volume. In
// perspective the sides pass through the eye: with w1 = 1 and distance 2, side 1 has a normal
// along (-2,0,-1) and offset 0, so (0,0,-2) is inside and x = 1 at that depth is on the plane.
Halfspace3 TNxFrustumContext::Plane(QGxCamera* camera, int side) {
    double w0 = 0, w1 = 0, w2 = 0, w3 = 0, A = 0, B = 0;
    camera->GetFieldOfView(w0, w1, w2, w3);
    camera->GetDepthLimits(A, B);
    const bool perspective = camera->GetProjectionType() == QGxCamera::ePerspective;
    // The field is measured at the target distance, in front of the eye (negative view-space z).
    const double z1 = perspective ? -camera->GetDistance() : B;
    const BqGePoint3d eye(0, 0, 0);
    BqGePoint3d p[3];
    switch (side) {
    case 1: p[0] = {w1, w2, z1}, p[1] = {w1, w3, z1}, p[2] = perspective ? eye : BqGePoint3d(w1, w2, A); break;
    case 2: p[0] = {w1, w3, z1}, p[1] = {w0, w3, z1}, p[2] = perspective ? eye : BqGePoint3d(w1, w3, A); break;
    case 3: p[0] = {w0, w3, z1}, p[1] = {w0, w2, z1}, p[2] = perspective ? eye : BqGePoint3d(w0, w3, A); break;
    case 4: p[0] = {w0, w2, z1}, p[1] = {w1, w2, z1}, p[2] = perspective ? eye : BqGePoint3d(w0, w2, A); break;
    case 5: p[0] = {0, 0, A}, p[1] = {0, 1, A}, p[2] = {-1, 0, A}; break;
    // Any side outside 1 to 5 ends up here, not just 6.
    default: p[0] = {0, 0, B}, p[1] = {0, 1, B}, p[2] = {1, 0, B}; break;
    }
    const BqGeMatrix3d toWorld = camera->GetViewingMatrix().inverse();
    return PlaneFrom3Points(toWorld * p[0], toWorld * p[1], toWorld * p[2]);
}

TNxFrustumContext::TNxFrustumContext(TNxDLSelectionContext* context) {
    if (!context)
        return;
    TNxSelectionContextBase* selection = context->GetSelectionContext();
    if (selection && selection->IsUsingAreaSelect()) {
        TNxGraphicsContext* graphics = context->GetGraphicsContext();
        QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
        if (!target)
            return;
        const CRect rect = selection->GetDeviceRect();
        const BqGeMatrix3d toModel = context->GetNetXform().inverse();
        const auto W = [&](double x, double y, double z) { return toModel * target->DeviceToWorld({x, y, z}); };
        // Held as doubles so that halving keeps the fraction: edges 3 and 4 give a middle of 3.5,
        // not a point on the edge.
        const double l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
        // A mirroring net transform turns the corners' winding round: face each side towards the middle.
        const BqGePoint3d middle = W((l + r) / 2, (t + b) / 2, 0.5);
        const auto inward = [&middle](Halfspace3 h) {
            if (!h.Contains(middle))
                h = {h.point, -h.normal, -h.offset};
            return h;
        };
        AddPlane(inward(PlaneFrom3Points(W(r, b, 1), W(r, t, 1), W(r, b, 0))));
        AddPlane(inward(PlaneFrom3Points(W(r, t, 1), W(l, t, 1), W(r, t, 0))));
        AddPlane(inward(PlaneFrom3Points(W(l, t, 1), W(l, b, 1), W(l, t, 0))));
        AddPlane(inward(PlaneFrom3Points(W(l, b, 1), W(r, b, 1), W(l, b, 0))));
        return;
    }
    const BqGeLineSeg3d& ray = context->GetRay();
    const BqGePoint3d start = ray.startPoint();
    const BqGePoint3d eye = context->GetEyePt();
    // An eye at the ray's start would lie in the square itself and make all four planes coincide,
    // so that case becomes a tube.
    FinishCtor(ray.endPoint() - start, start, context->GetTolerance(), eye, !eye.isEqualTo(start));
}

TNxFrustumContext::TNxFrustumContext(TNxSelectionContextBase* context, TNxVisitor* visitor) : m_visitor(visitor) {
    if (!context)
        return;
    if (context->IsUsingAreaSelect()) {
        TNxFrustumContext filled;
        context->GetFrustum(filled);
        // Copies the planes alone; assigning the whole object would also replace the visitor set
        // above.
        SetHalfspaces(filled);
        return;
    }
    const BqGePoint3d p = context->GetSelectionPoint();
    const double h = context->GetSelectionTol();
    TNxGraphicsContext* graphics = context->GraphicsContext();
    QGxWorldCamera* camera = graphics ? graphics->GetCamera() : nullptr;
    if (!camera)
        return;
    BqGePoint3d eye = camera->GetPosition();
    BqGeVector3d dir = TNxDataUtil::GetPickRayDir(p, camera);
    bool perspective = camera->GetProjectionType() == QGxCamera::ePerspective;
    // A replay substitutes the recorded eye, direction and projection, but the point and tolerance
    // still come from the context, and a live camera is still required above.
    if (const TNxSelectionController* controller = TNxSelectionController::Get();
        controller && controller->IsReplaying()) {
        eye = controller->GetReplayCameraPoint();
        dir = controller->GetReplaySelectionDir();
        perspective = controller->IsReplayPerspective();
    }
    FinishCtor(dir, p, h, eye, perspective);
}

TNxFrustumContext::TNxFrustumContext(BqGePoint3d a, BqGePoint3d b) {
    // The z extent only gives the vertical edges a length; at zero every cross product below would
    // vanish. Both points are copies, so the caller's stay unchanged.
    if (b.z == a.z)
        b.z += 1.0;
    const BqGePoint3d lo(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    const BqGePoint3d hi(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    AddPlane(PlaneFrom3Points({hi.x, lo.y, hi.z}, {hi.x, lo.y, lo.z}, hi));
    AddPlane(PlaneFrom3Points(hi, {hi.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}));
    AddPlane(PlaneFrom3Points({lo.x, hi.y, hi.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}));
    AddPlane(PlaneFrom3Points({lo.x, lo.y, hi.z}, lo, {hi.x, lo.y, hi.z}));
}

int TNxFrustumContext::DataNodeCallback(const BBox& box, void* data) {
    if (!m_visitor)
        return 0;
    // A limit of zero or a null stopwatch means no time limit.
    if (m_timeLimit > 0 && m_stopwatch && double(m_stopwatch->GetTicksSinceStart()) > m_timeLimit)
        return 0;
    const double s = box.DiagonalLength();
    // A zero diagonal is exempt from the size test: with a minimum of 2, a diagonal of 1.5 is
    // skipped, while 0 and 2 go on to the visitor.
    if (m_minimumSize > s && s != 0.0)
        return 1;
    if (!data || !g_visitEntry)
        return 0;
    g_visitEntry(data, m_visitor);
    return 1;
}

int TNxFrustumContext::GroupNodeCallback(const BBox& box) {
    const double s = box.DiagonalLength();
    return s != 0.0 && m_minimumSize > s ? 2 : 1;
}
