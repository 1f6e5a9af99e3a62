/*
 * Draws the boxes of a spatial index for a walk along a ray and hands back group and data counts.
 * DrawSpatialDB cuts the ray to the index's extent, puts the span and the draw target into one
 * traversal record, and walks the index once for each requested kind of drawing. The callbacks
 * take the target back out of that record and build each box in buffers reused from box to box.
 * Colour and material are set before a walk starts, since the callbacks set neither.
 */
#include "scene/compiled/OccurrenceTreeDebugTraverser.h"

#include "displaylist/picking/TraverserContext.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "qg/Material.h"
#include "scene/compiled/OccurrenceTree.h"

#include <array>
#include <cmath>

namespace {

// One strip covers all twelve edges in fifteen segments by retracing 4-5, 1-3 and 7-6. The numbers
// index the points built in DrawOutline, where a set bit means the minimum side, the reverse of
// the codes in kFaces.
constexpr std::uint32_t kOutlineIndices[] = {0, 1, 3, 2, 0, 4, 5, 7, 6, 4, 5, 1, 3, 7, 6, 2};
/// Corner codes of the six faces (bit 1 maximum x, 2 maximum y, 4 maximum z), and their outward normals.
constexpr int kFaces[6][4] = {{0, 4, 6, 2}, {0, 1, 5, 4}, {0, 2, 3, 1}, {5, 1, 3, 7}, {3, 2, 6, 7}, {6, 4, 5, 7}};

// The order must follow kFaces, because normals and faces are paired by index: row 3, whose codes
// all contain bit 1, goes with +x.
const std::array<QGxVector3f, 6>& FaceNormals() {
    static const std::array<QGxVector3f, 6> normals{QGxVector3f(-1, 0, 0), QGxVector3f(0, -1, 0), QGxVector3f(0, 0, -1),
                                                    QGxVector3f(1, 0, 0),  QGxVector3f(0, 1, 0),  QGxVector3f(0, 0, 1)};
    return normals;
}

/// The box's corners for drawing: the origin's for an empty box; null for a box of unbounded nodes,
/// which has no outline to draw.
bool Corners(const BBox& box, BqGePoint3d& lo, BqGePoint3d& hi) {
    lo = box.IsEmpty() ? BqGePoint3d() : box.Min();
    hi = box.IsEmpty() ? BqGePoint3d() : box.Max();
    // The outputs are already written when this test fails, so callers must go by the result and
    // not by the points.
    for (const double v : {lo.x, lo.y, lo.z, hi.x, hi.y, hi.z})
        if (!std::isfinite(v))
            return false;
    return true;
}

QGxDrawTarget* TargetOf(const CRTreeTraverseContext& record) { return static_cast<QGxDrawTarget*>(record.owner); }

} // namespace

TNxOccurrenceTreeDebugTraverser::TNxOccurrenceTreeDebugTraverser() {
    m_points.reserve(40);
    m_indices.reserve(32);
    m_normals.reserve(40);
    // Six normals for each face, 36 in all, match one to one the points DrawSolid emits. They
    // don't depend on the box, so they are built once.
    for (int face = 0; face < 6; ++face)
        for (int v = 0; v < 6; ++v)
            m_normals.push_back(FaceNormals()[face]);
}

int TNxOccurrenceTreeDebugTraverser::TraverseDataCallback(CRTreeTraverseContext& record) {
    if (m_drawDataOutlines)
        DrawOutline(record);
    if (m_drawDataSolids)
        DrawSolid(record);
    ++m_dataCount;
    return kTraverseContinue;
}

int TNxOccurrenceTreeDebugTraverser::TraverseGroupCallback(CRTreeTraverseContext& record) {
    if (m_drawGroups)
        DrawOutline(record);
    ++m_groupCount;
    return kTraverseContinue;
}

void TNxOccurrenceTreeDebugTraverser::DrawOutline(CRTreeTraverseContext& record) {
    QGxDrawTarget* target = TargetOf(record);
    BqGePoint3d lo, hi;
    if (!target || !Corners(record.box, lo, hi))
        return;
    m_points.clear();
    // Point 0 is (hi, hi, hi), point 1 is (hi, hi, lo) and point 7 is (lo, lo, lo);
    // kOutlineIndices relies on this nesting.
    for (const double x : {hi.x, lo.x})
        for (const double y : {hi.y, lo.y})
            for (const double z : {hi.z, lo.z})
                m_points.emplace_back(x, y, z);
    m_indices.assign(std::begin(kOutlineIndices), std::end(kOutlineIndices));
    target->DrawIndexedMesh(QGxDrawTarget::eLineStrip, std::span<const BqGePoint3d>(m_points), m_indices, {}, {}, {}, 0,
                            -1);
}

void TNxOccurrenceTreeDebugTraverser::DrawSolid(CRTreeTraverseContext& record) {
    QGxDrawTarget* target = TargetOf(record);
    BqGePoint3d lo, hi;
    if (!target || !Corners(record.box, lo, hi))
        return;
    auto corner = [&](int code) {
        return BqGePoint3d(code & 1 ? hi.x : lo.x, code & 2 ? hi.y : lo.y, code & 4 ? hi.z : lo.z);
    };
    m_points.clear();
    // Each face becomes the triangles 0-1-2 and 0-2-3 of its corners, wound counterclockwise seen
    // from outside. Code 5, for instance, gives (hi.x, lo.y, hi.z).
    for (const auto& face : kFaces)
        for (const int c : {face[0], face[1], face[2], face[0], face[2], face[3]})
            m_points.push_back(corner(c));
    target->DrawTriangles(std::span<const BqGePoint3d>(m_points), m_normals, {}, {});
}

void TNxOccurrenceTree::DrawSpatialDB(TNxGraphicsContext* graphics, const BqGePoint3d& point,
                                      const BqGeVector3d& direction, const double& tolerance, bool dataOutlines,
                                      bool dataSolids, bool groups, const QGxColor& dataColor,
                                      const QGxColor& solidColor, const QGxColor& groupColor, int* groupCount,
                                      int* dataCount) {
    // Cleared first so that both early returns below leave the caller with zeros.
    if (groupCount)
        *groupCount = 0;
    if (dataCount)
        *dataCount = 0;
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    if (BridgeIsEmpty() || !target)
        return;
    BBox box = m_bridge->Extent();
    // With a tolerance of 0.5, an extent from 0 to 10 becomes -0.5 to 10.5. An empty extent has no
    // corners to grow and is passed on as it is.
    if (!box.IsEmpty())
        box = BBox(box.Min() - BqGeVector3d(tolerance, tolerance, tolerance),
                   box.Max() + BqGeVector3d(tolerance, tolerance, tolerance));
    BqGePoint3d entry, exit;
    if (!TNxDataUtil::GetSpanningRay(box, point, direction, entry, exit))
        return;
    CRTreeTraverseContext record;
    record.point = point;
    record.start = entry;
    record.end = exit;
    record.direction = BqGePoint3d(direction.x, direction.y, direction.z);
    record.tolerance = tolerance;
    // TargetOf casts this back without a check, so it must be a draw target.
    record.owner = target;

    TNxOccurrenceTreeDebugTraverser traverser;
    const QGxStateScope saved(target, QGxState::kModelingMatrix | QGxState::kColor | QGxState::kMaterial);
    target->SetModelingMatrix(BqGeMatrix3d::kIdentity);
    if (groups) {
        target->SetColor(groupColor);
        traverser.SetSwitches(true, false, false);
        traverser.Traverse(m_bridge, record, graphics);
    }
    if (dataOutlines) {
        target->SetColor(dataColor);
        traverser.SetSwitches(false, true, false);
        traverser.Traverse(m_bridge, record, graphics);
    }
    if (dataSolids) {
        target->SetMaterial(QGxMaterial(solidColor));
        traverser.SetSwitches(false, false, true);
        traverser.Traverse(m_bridge, record, graphics);
    }
    if (groupCount)
        *groupCount = traverser.GroupCount();
    if (dataCount)
        *dataCount = traverser.DataCount();
}
