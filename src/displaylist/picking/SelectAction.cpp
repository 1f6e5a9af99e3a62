/*
 * Runs a pick through an R-tree and separately tests whether a mesh blocks a view segment. Apply
 * builds the query region, and its walk passes each data entry through SelectItem to
 * QualifyInContext, which moves the pick into the item's own space, asks the item and puts the
 * context back. The hiding walk reads its segment and tolerance from the shared record, so the
 * caller must fill those before walking, and it keeps one result for IsHidden.
 */
#include "displaylist/picking/SelectAction.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/core/DisplayList.h"
#include "displaylist/core/ItemPath.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/MeshActions.h"
#include "displaylist/picking/RTree.h"
#include "graphics/GraphicsContext.h"
#include "primattr/PrimAttrCtx.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/SelectionContextBase.h"

#include <vector>

void TNxDLSelectAction::Apply(CRTree& tree, TNxDLSelectionContext* context) {
    // The walk holds a pointer to this record, so it must live until the walk returns. An area
    // pick leaves the segment fields as constructed.
    CRTreeTraverseContext record;
    record.owner = context;
    if (!context->IsUsingAreaSelect()) {
        const BqGeLineSeg3d& ray = context->GetRay();
        record.start = ray.startPoint();
        record.end = ray.endPoint();
        const BqGeVector3d d = ray.direction();
        record.direction = BqGePoint3d(d.x, d.y, d.z);
        record.tolerance = context->GetTolerance();
    }
    TNxFrustumContext frustum;
    if (context->IsUsingAreaSelect()) {
        if (TNxSelectionContextBase* selection = context->GetSelectionContext())
            selection->GetFrustum(frustum);
        // Runs after GetFrustum so that the context's half-spaces win; whatever else that call set
        // is kept.
        frustum.SetHalfspaces(context->GetFrustum());
    } else {
        frustum = TNxFrustumContext(context);
    }
    TNxRTreeFrustumSelectionContext walk(frustum, this, &record);
    if (const CRTreeNode* root = tree.Root()) {
        const bool inside = (tree.Flags() & CRTree::kRootInside) != 0 || walk.ContainsBox(root->box);
        WalkRTreeNode(root, walk, inside);
    }
}

int TNxRTreeFrustumSelectionContext::DataNodeCallback(const BBox& box, void* data) {
    m_record->box = box;
    m_record->data = data;
    // The selection result is dropped and 1 returned, so one pick can collect several items.
    TNxDLSelectAction::SelectItem(m_action, static_cast<TNxDisplayListItem*>(data),
                                  static_cast<TNxDLSelectionContext*>(m_record->owner), this);
    return 1;
}

int TNxExcludeHiddenRTreeFrustumSelectionContext::DataNodeCallback(const BBox& box, void* data) {
    // Once a blocker is found the answer cannot change, so later entries are not tested.
    if (m_hidden)
        return 1;
    m_record->box = box;
    m_record->data = data;
    auto* entry = static_cast<TNxDisplayListItem*>(data);
    if (auto* list = dynamic_cast<TNxDisplayList*>(entry)) {
        for (std::size_t i = 0; i < list->Size(); ++i) {
            // 0 means blocked and stops the walk; -1 leaves the rest of this list untested but
            // lets the walk go on to the next entry. Items that are not meshes cast to null and
            // count as 1.
            const int r = TestMesh(dynamic_cast<const TNxDisplayListMesh*>(list->ItemAt(i)));
            if (r <= 0)
                return r < 0 ? 1 : 0;
        }
        return 1;
    }
    return TestMesh(dynamic_cast<const TNxDisplayListMesh*>(entry)) == 0 ? 0 : 1;
}

int TNxExcludeHiddenRTreeFrustumSelectionContext::TestMesh(const TNxDisplayListMesh* mesh) {
    if (!mesh || mesh == m_leftOut)
        return 1;
    // The segment is in the index's space; the mesh's points are in its own.
    BqGeMatrix3d net;
    mesh->GetNetXform(net);
    if (net.isSingular())
        return 1;
    const BqGeMatrix3d inverse = net.inverse();
    const BqGePoint3d start = inverse * m_record->start;
    const auto& points = mesh->GetPointsRef();
    if (!m_leftOut) {
        // The candidate's own mesh does not hide it.
        const QGxPoint3f own(float(start.x), float(start.y), float(start.z));
        // Compared as floats, the type of the stored points; all three coordinates must match
        // exactly.
        for (const QGxPoint3f& p : points)
            if (p.x == own.x && p.y == own.y && p.z == own.z)
                return -1;
    }
    MeshQualifyAction::PointVector hits;
    MeshQualifyAction action(BqGeLineSeg3d(start, inverse * m_record->end),
                             std::span<const QGxPoint3f>(points.data(), points.size()), &hits, m_record->tolerance);
    mesh->TraverseMesh(&action);
    BqGePoint3d nearest;
    if (!action.GetNearestHit(nearest))
        return 1;
    m_hidden = true;
    return 0;
}

bool TNxDLSelectAction::QualifyInContext(TNxDisplayListItem* item, TNxDLSelectionContext* context, BqGePoint3d& hit,
                                         TNxFrustumContext*) {
    TNxGraphicsContext* graphics = context->GetGraphicsContext();
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!item || !target)
        return false;
    TNxPrimAttrCtx* attrs = context->GetPrimAttrCtx();
    TNxItemPathLease lease;
    std::vector<TNxDisplayListItem*>& path = lease.Path();
    item->GetPath(path);

    target->Push(QGxState::kModelingMatrix, 0);
    target->SetModelingMatrix(context->GetNetXform());
    // Goes from the last path entry to the first, so the last entry's transform is outermost and
    // the first one's acts closest to the geometry.
    for (std::size_t i = path.size(); i-- > 0;) {
        BqGeMatrix3d m;
        if (path[i]->GetTransform(m))
            target->SetModelingMatrix(target->GetModelingMatrix() * m);
        path[i]->ApplyAttributes(graphics, attrs);
    }
    bool r = false;
    if (attrs->IsSelectable()) {
        const BqGeMatrix3d savedNet = context->GetNetXform();
        const BqGeMatrix3d modeling = target->GetModelingMatrix();
        BqGeMatrix3d inverse;
        if (context->InverseOf(modeling, inverse)) {
            // Maps the context's current net space to the item's own. With an identity net and one
            // path translation of 10 along x, a ray start at x = 12 becomes x = 2.
            const BqGeMatrix3d T = inverse * savedNet;
            if (context->IsUsingAreaSelect()) {
                const FrustumTraverserContext savedFrustum = context->GetFrustum();
                context->SetNetXform(modeling);
                if (TransformFrustum(savedFrustum, context->GetFrustum(), T))
                    r = item->OnQualify(context, hit);
                // Restored even when the transform fails, since TransformFrustum writes into the
                // context's own frustum.
                context->GetFrustum().SetHalfspaces(savedFrustum);
                context->SetNetXform(savedNet);
            } else {
                const BqGeLineSeg3d savedRay = context->GetRay();
                const double savedTol = context->GetTolerance();
                const BqGePoint3d savedEye = context->GetEyePt();
                context->SetRay(TransformPickSegment(savedRay, T));
                context->SetEyePt(T * savedEye);
                // The tolerance takes the length T gives a vector along x: for an item scaled by
                // 2, T scales by 0.5 and a tolerance of 4 becomes 2. If the check fails, it stays
                // unscaled.
                if (IsAffineWithin(T))
                    context->SetTolerance((T * BqGeVector3d(savedTol, 0, 0)).length());
                context->SetNetXform(modeling);
                r = item->OnQualify(context, hit);
                context->SetRay(savedRay);
                context->SetEyePt(savedEye);
                context->SetTolerance(savedTol);
                context->SetNetXform(savedNet);
            }
        }
    }
    // Undoes the attributes in the reverse of the order they were applied, also when the item was
    // not selectable, so each apply is matched before the matrix state is popped.
    for (TNxDisplayListItem* entry : path)
        entry->UnApplyAttributes(graphics, attrs);
    target->Pop(nullptr);
    return r;
}

bool TNxDLSelectAction::SelectItem(TNxDLSelectAction* action, TNxDisplayListItem* item, TNxDLSelectionContext* context,
                                   TNxFrustumContext* frustum) {
    BqGePoint3d hit;
    if (!action || !action->QualifyInContext(item, context, hit, frustum))
        return false;
    return TNxDisplayListItem::ReportHit(item, context, hit);
}
