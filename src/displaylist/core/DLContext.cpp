/*
 * Carries the state of a pick and walks display lists with each node's transform and attributes in
 * force. A walk enters at Apply, which sends lists to _OnList and single items to _OnItem; _OnList
 * calls Apply again for its children, so nested lists are handled by recursion. What is set on the
 * way into a node is undone in reverse order on the way out. The selection context also remembers
 * the last matrix it inverted, and free functions map a pick segment or frustum into another
 * space.
 */
#include "displaylist/core/DLContext.h"

#include "displaylist/core/DisplayList.h"
#include "graphics/GraphicsContext.h"
#include "primattr/PrimAttrStack.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/SelectionContextBase.h"

#include <cmath>
#include <cstring>

TNxDLSelectionContext::TNxDLSelectionContext(TNxSelectionContextBase* selection, TNxPrimAttrCtx* attrs,
                                             const BqGeLineSeg3d& ray, const BqGePoint3d& eye, double tolerance)
    : TNxDLContext(selection ? selection->GraphicsContext() : nullptr, attrs), m_selection(selection), m_ray(ray),
      m_tolerance(tolerance), m_eye(eye) {}

TNxDLSelectionContext::TNxDLSelectionContext(TNxSelectionContextBase* selection, TNxPrimAttrCtx* attrs,
                                             const FrustumTraverserContext& frustum)
    : TNxDLContext(selection ? selection->GraphicsContext() : nullptr, attrs), m_selection(selection),
      m_frustum(frustum), m_areaSelect(true), m_selectingHidden(selection && selection->IsSelectingHidden()) {
    // In the other cases, a null selection included, the tolerance stays 0.
    if (selection && selection->IsUsingAreaSelect() && !m_selectingHidden)
        m_tolerance = selection->GetSelectionTol();
}

double TNxDLSelectionContext::GetTolerance(const BqGePoint3d& p) const {
    if (m_pointSelect)
        return m_tolerance;
    const BqGePoint3d start = m_ray.startPoint();
    // With the eye at the ray's start the division below would be by zero, so the tolerance is
    // taken as constant.
    if (m_eye.isEqualTo(start))
        return m_tolerance;
    // The tolerance holds at the ray's start and grows in proportion to the distance from the eye:
    // with 0.2 at a start 10 away, a point 50 away gets 0.2 * 50 / 10 = 1.0.
    return m_tolerance * p.distanceTo(m_eye) / start.distanceTo(m_eye);
}

bool TNxDLSelectionContext::InverseOf(const BqGeMatrix3d& matrix, BqGeMatrix3d& inverse) {
    // A singular matrix is remembered too, so asking about it again does not repeat the failed
    // inversion. `inverse` is left untouched when the answer is false.
    if (!m_inverseKept || std::memcmp(&matrix.entry, &m_invertedMatrix.entry, sizeof matrix.entry) != 0) {
        BqGeMatrix3d found;
        const bool invertible = matrix.inverse(found);
        KeepInverse(matrix, invertible, found);
    }
    if (m_inverseExists)
        inverse = m_inverse;
    return m_inverseExists;
}

void TNxDLSelectionContext::KeepInverse(const BqGeMatrix3d& matrix, bool invertible, const BqGeMatrix3d& inverse) {
    m_inverseKept = true;
    m_invertedMatrix = matrix;
    m_inverseExists = invertible;
    if (invertible)
        m_inverse = inverse;
}

// ---- Action ----

void TNxDisplayListAction::Apply(TNxDisplayListItem* item, TNxDLContext* context) {
    if (!item)
        return;
    if (item->is_display_list())
        _OnList(item->display_list(), context);
    else if (item->is_display_item())
        _OnItem(item, context);
}

void TNxDisplayListAction::_OnItem(TNxDisplayListItem* item, TNxDLContext* context) {
    ApplyAttributes(item, context);
    OnItem(item, context);
    UnApplyAttributes(item, context);
}

void TNxDisplayListAction::_OnList(TNxDisplayList* list, TNxDLContext* context) {
    ApplyTransform(list, context);
    ApplyAttributes(list, context);
    OnListPre(list, context);
    // The size is read again on each pass, so slots added or dropped by a callback are taken into
    // account.
    for (std::size_t i = 0; i < list->Size(); ++i)
        if (TNxDisplayListItem* item = list->ItemAt(i))
            Apply(item, context);
    OnListPost(list, context);
    UnApplyAttributes(list, context);
    UnApplyTransform(list, context);
}

void TNxDisplayListAction::ApplyAttributes(TNxDisplayListItem* item, TNxDLContext* context) {
    item->ApplyAttributes(context->GetGraphicsContext(), context->GetPrimAttrCtx());
}

void TNxDisplayListAction::UnApplyAttributes(TNxDisplayListItem* item, TNxDLContext* context) {
    item->UnApplyAttributes(context->GetGraphicsContext(), context->GetPrimAttrCtx());
}

void TNxDisplayListAction::ApplyTransform(TNxDisplayList* list, TNxDLContext* context) {
    BqGeMatrix3d m;
    QGxDrawTarget* target = context->GetGraphicsContext() ? context->GetGraphicsContext()->GetDrawTarget() : nullptr;
    // The decision to push is made again in UnApplyTransform from the same two conditions. A
    // visitor must therefore not give the list a transform or take it away during the visit, or
    // Push and Pop no longer pair up.
    if (target && list->GetTransform(m)) {
        target->Push(QGxState::kModelingMatrix, 0);
        target->SetModelingMatrix(target->GetModelingMatrix() * m);
    }
}

void TNxDisplayListAction::UnApplyTransform(TNxDisplayList* list, TNxDLContext* context) {
    BqGeMatrix3d m;
    QGxDrawTarget* target = context->GetGraphicsContext() ? context->GetGraphicsContext()->GetDrawTarget() : nullptr;
    if (target && list->GetTransform(m))
        target->Pop(nullptr);
}

// ---- Mappings of the pick state ----

bool IsAffineWithin(const BqGeMatrix3d& m) {
    return std::fabs(m[3][0]) <= 1e-14 && std::fabs(m[3][1]) <= 1e-14 && std::fabs(m[3][2]) <= 1e-14 &&
           std::fabs(m[3][3] - 1.0) <= 1e-14;
}

BqGeLineSeg3d TransformPickSegment(const BqGeLineSeg3d& segment, const BqGeMatrix3d& T) {
    const BqGePoint3d start = segment.startPoint(), end = segment.endPoint();
    const BqGePoint3d s = T * start;
    BqGePoint3d e = T * end;
    // Only a projective map of a segment whose ends lie on opposite sides of z = 0 is corrected:
    // the mapped direction is reversed and the length from before the mapping is used.
    if (!IsAffineWithin(T) && start.z * end.z < 0) {
        const BqGeVector3d u = (-(e - s)).normal();
        e = s + u * (end - start).length();
    }
    return BqGeLineSeg3d(s, e);
}

bool TransformFrustum(const FrustumTraverserContext& in, FrustumTraverserContext& out, const BqGeMatrix3d& T) {
    BqGeMatrix3d inverse;
    if (!T.inverse(inverse)) {
        out.SetCount(0);
        return false;
    }
    // A plane (n, -d) maps by the inverse transpose, so that what was inside stays inside.
    const BqGeMatrix3d planeMap = inverse.transpose();
    const int count = in.Count();
    for (int i = 0; i < count; ++i) {
        // Translating by 5 along x takes the plane x = 2, so v = (1, 0, 0, -2), to r = (1, 0, 0,
        // -5 - 2), which gives offset 7. The normal is not brought back to unit length, so a
        // scaling matrix changes its length and the offset with it.
        const Halfspace3& h = in.Halfspace(i);
        const double v[4] = {h.normal.x, h.normal.y, h.normal.z, -h.offset};
        double r[4];
        for (int row = 0; row < 4; ++row)
            r[row] =
                planeMap[row][0] * v[0] + planeMap[row][1] * v[1] + planeMap[row][2] * v[2] + planeMap[row][3] * v[3];
        Halfspace3& o = out.Halfspace(i);
        o.normal.set(r[0], r[1], r[2]);
        o.point = T * h.point;
        o.offset = -r[3];
    }
    out.SetCount(count);
    return true;
}
