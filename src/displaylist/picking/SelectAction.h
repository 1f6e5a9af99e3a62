#pragma once

#include "bqge/Point3d.h"
#include "displaylist/picking/FrustumContext.h"

class CRTree;
class TNxDisplayListMesh;
class TNxDisplayListItem;
class TNxDLSelectionContext;

/// Selects the items a spatial index yields for a pick: each entry the walk reaches is qualified out of its
/// list, under its ancestors' transforms and attributes, and its hits go to the selector.
class TNxDLSelectAction {
public:
    virtual ~TNxDLSelectAction() = default;

    /// Walks `tree` with the pick frustum (area pick) or a thin frustum around the ray (ray pick).
    void Apply(CRTree& tree, TNxDLSelectionContext* context);
    /// The pick test of one item out of its list; the frustum argument is not read.
    bool QualifyInContext(TNxDisplayListItem* item, TNxDLSelectionContext* context, BqGePoint3d& hit,
                          TNxFrustumContext* frustum);
    /// `QualifyInContext`, then the hit reported to the selector; true when a selection was added.
    static bool SelectItem(TNxDLSelectAction* action, TNxDisplayListItem* item, TNxDLSelectionContext* context,
                           TNxFrustumContext* frustum);
};

/// The frustum walk of an R-tree pick: each data entry is selected by the action.
class TNxRTreeFrustumSelectionContext : public TNxFrustumContext {
public:
    TNxRTreeFrustumSelectionContext(const TNxFrustumContext& frustum, TNxDLSelectAction* action,
                                    CRTreeTraverseContext* record)
        : TNxFrustumContext(frustum), m_action(action), m_record(record) {}

    int DataNodeCallback(const BBox& box, void* data) override;

private:
    TNxDLSelectAction* m_action = nullptr;
    CRTreeTraverseContext* m_record = nullptr;
};

/// The occlusion test of area picks that exclude hidden geometry: a walk along the record's segment that
/// stops at the first mesh (other than the one left out) that the segment meets within its tolerance. An
/// entry is a list, whose meshes are tested, or a mesh itself.
class TNxExcludeHiddenRTreeFrustumSelectionContext : public TNxFrustumContext {
public:
    TNxExcludeHiddenRTreeFrustumSelectionContext(const TNxFrustumContext& frustum, CRTreeTraverseContext* record,
                                                 TNxDisplayListMesh* leftOut)
        : TNxFrustumContext(frustum), m_record(record), m_leftOut(leftOut) {}

    int DataNodeCallback(const BBox& box, void* data) override;
    bool IsHidden() const { return m_hidden; }

private:
    /// 0 when `mesh` blocks the segment, 1 to go on, -1 when the entry's test ends without a hit.
    int TestMesh(const TNxDisplayListMesh* mesh);

    CRTreeTraverseContext* m_record = nullptr;
    TNxDisplayListMesh* m_leftOut = nullptr;
    bool m_hidden = false;
};
