#include "displaylist/picking/SelectAction.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/core/DisplayList.h"
#include "displaylist/core/ItemPath.h"
#include "displaylist/picking/RTree.h"
#include "graphics/GraphicsContext.h"
#include "primattr/PrimAttrCtx.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/SelectionContextBase.h"

#include <vector>

void TNxDLSelectAction::Apply(CRTree& tree, TNxDLSelectionContext* context) {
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
    TNxDLSelectAction::SelectItem(m_action, static_cast<TNxDisplayListItem*>(data),
                                  static_cast<TNxDLSelectionContext*>(m_record->owner), this);
    return 1;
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
        if (modeling.inverse(inverse)) {
            const BqGeMatrix3d T = inverse * savedNet;
            if (context->IsUsingAreaSelect()) {
                const FrustumTraverserContext savedFrustum = context->GetFrustum();
                context->SetNetXform(modeling);
                if (TransformFrustum(savedFrustum, context->GetFrustum(), T))
                    r = item->OnQualify(context, hit);
                context->GetFrustum().SetHalfspaces(savedFrustum);
                context->SetNetXform(savedNet);
            } else {
                const BqGeLineSeg3d savedRay = context->GetRay();
                const double savedTol = context->GetTolerance();
                const BqGePoint3d savedEye = context->GetEyePt();
                context->SetRay(TransformPickSegment(savedRay, T));
                context->SetEyePt(T * savedEye);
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
