// The transforms along scene paths and the camera fit of `TNxDataUtil` and `TNxCameraUtil`.

#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "graphics/SceneViewer.h"
#include "pke/MetaType.h"
#include "scene/BBox.h"
#include "scene/nodes/GroupNode.h"
#include "scene/nodes/SceneNode.h"
#include "scene/traversal/NodeVisitFilter.h"
#include "scene/traversal/SceneContext.h"
#include "scene/traversal/ScenePath.h"
#include "scene/traversal/Visitor.h"
#include "wbx/Exception.h"

namespace {

// Share of the box's diagonal added on every side: a diagonal of 100 moves each face out by 2.5.
constexpr double kFitMargin = 0.025;

/// The product of the transforms of `path`'s nodes [begin, end), root side first. Nodes up to the last
/// context-sensitive one are pushed on a scene context first, so that their matrices can read it.
BqGeMatrix3d PathProduct(const TNxScenePath& path, std::size_t begin, std::size_t end) {
    // Stays -1 when no node on the whole path reads the context; the matrices are then taken
    // without building one.
    std::ptrdiff_t last = -1;
    for (std::size_t i = 0; i < path.Size(); ++i)
        if (TNxSceneNode* node = path[i].GetTarget(); node && node->IsMatrixContextSensitive())
            last = static_cast<std::ptrdiff_t>(i);
    BqGeMatrix3d product = BqGeMatrix3d::kIdentity;
    if (last < 0) {
        for (std::size_t i = begin; i < end; ++i)
            if (TNxSceneNode* node = path[i].GetTarget())
                product = product * node->Matrix(nullptr);
        return product;
    }
    TNxSceneContext context(nullptr);
    // Starts at the root even when `begin` is further down, because the context needs the
    // ancestors too. With begin 1, end 4 and last 2, nodes 0 to 2 are pushed and nodes 1 to 3
    // multiplied.
    for (std::size_t i = 0; i < end; ++i) {
        if (static_cast<std::ptrdiff_t>(i) <= last)
            context.Push(path[i]);
        // The node is pushed before its matrix is asked for, so a context-sensitive node finds
        // itself and its ancestors on the context.
        if (i >= begin)
            if (TNxSceneNode* node = path[i].GetTarget())
                product = product * node->Matrix(&context);
    }
    return product;
}

} // namespace

// Multiplies the transforms below the first match of `node`, leaving out the node's own. For a
// path A, B, C, node A gives B * C, and node C gives the identity with true. When the node is not
// found the result is false and the matrix is the identity.
bool TNxDataUtil::LeafNetXform(const TNxScenePath* path, const PKeRef<TNxSceneNode>& node, BqGeMatrix3d& matrix) {
    matrix = BqGeMatrix3d::kIdentity;
    if (!path)
        return false;
    for (std::size_t i = 0; i < path->Size(); ++i) {
        if ((*path)[i] == node) {
            matrix = PathProduct(*path, i + 1, path->Size());
            return true;
        }
    }
    return false;
}

// Drops the last `trim` nodes and multiplies the rest from the root. On a path of four nodes, trim
// 1 uses nodes 0 to 2, trim 4 gives the identity with true, and trim 5 gives false.
bool TNxDataUtil::NetXformTrimN(const TNxScenePath* path, int trim, BqGeMatrix3d& matrix) {
    matrix = BqGeMatrix3d::kIdentity;
    if (!path || trim < 0)
        return false;
    const std::ptrdiff_t keep = static_cast<std::ptrdiff_t>(path->Size()) - trim;
    if (keep < 0)
        return false;
    if (keep > 0)
        matrix = PathProduct(*path, 0, static_cast<std::size_t>(keep));
    return true;
}

// Finds the bounds of the group, takes their centre as target, adds the margin and measures the
// result along the camera's view axes. Null arguments leave the outputs untouched, but an
// exception may come after some were set.
bool TNxCameraUtil::CameraGetFitTarget(TNxGroupNode* group, TNxGraphicsContext* gc, const QGxWorldCamera& camera,
                                       BqGePoint3d& target, double& width, double& height, BBox& box) {
    if (!group || !gc)
        return false;
    try {
        // A sheet knows its own extent; the host registers its class when it has sheets.
        static PKeMetaType* const sheet = PKeMetaType::FindByName(L"DLxSheetInstanceNode");
        // The class lookup runs once and its result is kept, null included, so the class must be
        // registered before the first fit. Classes derived from it take this branch too.
        if (sheet && sheet->IsMetaBaseOf(group->GetMeta())) {
            TNxSceneContext context(gc);
            box = group->BoundingBox(&context);
        } else {
            TNxBoundsVisitor visitor(gc);
            TNxNodeVisitFilter filter;
            // Nodes marked as excluded from fit-all must not enlarge the bounds.
            filter.SetFilterFlag(TNxNodeVisitFilter::eExcludeFromFitAll, true);
            visitor.SetVisitFilter(&filter);
            group->Accept(&visitor);
            box = visitor.GetBounds();
        }
        // The margin added next is equal on all sides, so the centre holds for the grown box as
        // well. An empty box targets the origin.
        target = box.IsEmpty() ? BqGePoint3d(0.0, 0.0, 0.0)
                               : BqGePoint3d((box.Min().x + box.Max().x) / 2.0, (box.Min().y + box.Max().y) / 2.0,
                                             (box.Min().z + box.Max().z) / 2.0);
        if (!box.IsEmpty()) {
            const double grow = kFitMargin * box.DiagonalLength();
            box = BBox(box.Min() - BqGeVector3d(grow, grow, grow), box.Max() + BqGeVector3d(grow, grow, grow));
        }
        // Width and height are measured across the view, so they depend on how the camera is
        // turned, not just on the world box.
        const BBox view = TNxDataUtil::BBoxTransformBy(box, camera.GetViewingMatrix());
        width = view.IsEmpty() ? 0.0 : view.Max().x - view.Min().x;
        height = view.IsEmpty() ? 0.0 : view.Max().y - view.Min().y;
        if (camera.GetProjectionType() == QGxCamera::ePerspective && !view.IsEmpty()) {
            // The field grows with depth in proportion to its size at the target distance.
            const double distance = camera.GetDistance();
            // A view height of 10 at distance 20 gives 0.5, so a box 4 deep adds 2 to both width
            // and height. A distance of zero or less adds nothing.
            const double depthFactor = distance > 0.0 ? camera.GetViewHeight() / distance : 0.0;
            const double depth = depthFactor * (view.Max().z - view.Min().z);
            width += depth;
            height += depth;
        }
        return true;
    } catch (const WBxException& failure) {
        // The exception ends here, marked as handled, and the caller sees just false.
        failure.SetHandled();
        return false;
    }
}

bool TNxCameraUtil::CameraFit(TNxGroupNode* group, TNxGraphicsContext* gc, QGxWorldCamera& camera) {
    BqGePoint3d target;
    double width = 0.0;
    double height = 0.0;
    BBox box;
    // A zero size comes from an empty box or one shrunk to a point, since the margin gives a flat
    // box some thickness. The camera is not changed then.
    if (!CameraGetFitTarget(group, gc, camera, target, width, height, box) || width == 0.0 || height == 0.0)
        return false;
    // Read before the target moves, so that the fitted camera keeps its line of sight.
    const BqGeVector3d direction = camera.GetViewDirection();
    camera.SetTarget(target);
    camera.SetPosition(target - direction);
    camera.SetViewExtents(width, height);
    return true;
}

// Overwrites the viewer's camera with a copy of `camera`. A null viewer, camera or graphics
// context gives false.
bool TNxCameraUtil::CameraApply(TNxSceneViewerBase* viewer, QGxWorldCamera* camera) {
    TNxGraphicsContext* gc = viewer && camera ? viewer->GetGraphicsContext() : nullptr;
    if (!gc)
        return false;
    *gc->GetCamera() = *camera;
    return true;
}
