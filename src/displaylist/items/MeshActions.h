#pragma once

#include "bqge/LinearEnt3d.h"
#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"
#include "displaylist/picking/TraverserContext.h"
#include "pke/Allocator.h"
#include "qg/Point3f.h"

#include <span>
#include <vector>

class TNxDisplayListItem;
class TNxDLSelectionContext;

/// The callback of a mesh walk: one call per triangle or segment, with vertex numbers into the mesh's
/// points (never positions in its connectivity). A walk passes only numbers inside the points.
class TNxDisplayListMeshAction {
public:
    virtual ~TNxDisplayListMeshAction() = default;
    virtual void OnTriangle(int i0, int i1, int i2) = 0;
    virtual void OnLine(int, int) {}
};

/// The ray pick of a mesh: exact hits go to the selection context's intersection set, hits within the
/// tolerance of a triangle's edge to a near-hit list that counts only while there is no exact hit.
class MeshQualifyAction : public TNxDisplayListMeshAction {
public:
    using PointVector = std::vector<BqGePoint3d, PKeAllocator<BqGePoint3d>>;

    /// Empties `hits`.
    MeshQualifyAction(const BqGeLineSeg3d& ray, std::span<const QGxPoint3f> points, PointVector* hits,
                      double tolerance);

    void OnTriangle(int i0, int i1, int i2) override;
    void OnLine(int i0, int i1) override;

    /// The hit nearest the ray's start among the exact hits; without one, the near hit nearest the ray
    /// (then nearest the start), after moving the near hits to the hits set.
    bool GetNearestHit(BqGePoint3d& out) const;

    const BqGeLineSeg3d& GetRay() const { return m_ray; }

private:
    std::span<const QGxPoint3f> m_points{};
    BqGeLineSeg3d m_ray{};
    PointVector* m_hits = nullptr;
    mutable std::vector<BqGePoint3d> m_nearHits{};
    double m_tolerance = 0.0;
    BqGeVector3d m_planeNormal{};
    double m_planeOffset = 0.0;
};

/// The area pick of a mesh that may pick hidden geometry: any triangle or segment meeting the frustum.
class MeshFrustumQualifyAction : public TNxDisplayListMeshAction {
public:
    MeshFrustumQualifyAction(std::span<const QGxPoint3f> points, const FrustumTraverserContext& frustum);
    void OnTriangle(int i0, int i1, int i2) override;
    void OnLine(int i0, int i1) override;
    bool IsHit() const { return m_hit; }

private:
    std::span<const QGxPoint3f> m_points{};
    FrustumTraverserContext m_frustum{};
    bool m_hit = false;
};

/// The area pick of a mesh that excludes hidden geometry: a triangle or segment meeting the frustum
/// counts, and the pick qualifies when one vertex of such a primitive is visible.
class ExcludeHiddenMeshFrustumQualifyAction : public TNxDisplayListMeshAction {
public:
    ExcludeHiddenMeshFrustumQualifyAction(std::span<const QGxPoint3f> points, const BqGeVector3d& viewDirection,
                                          const FrustumTraverserContext& frustum, TNxDLSelectionContext* context,
                                          TNxDisplayListItem* item);
    void OnTriangle(int i0, int i1, int i2) override;
    void OnLine(int i0, int i1) override;
    bool IsHit() const { return m_hit; }
    bool IsVisible() const { return m_visible; }

private:
    void TestVertex(int i);

    std::span<const QGxPoint3f> m_points{};
    BqGeVector3d m_viewDirection{};
    FrustumTraverserContext m_frustum{};
    bool m_hit = false;
    bool m_visible = false;
    TNxDLSelectionContext* m_context = nullptr;
    TNxDisplayListItem* m_item = nullptr;
};

/// The point pick of a mesh: the first triangle that comes within the tolerance of the pick point.
class MeshPointQualifyAction : public TNxDisplayListMeshAction {
public:
    MeshPointQualifyAction(std::span<const QGxPoint3f> points, const BqGePoint3d& point, double tolerance);
    void OnTriangle(int i0, int i1, int i2) override;
    bool IsFound() const { return m_found; }
    const BqGePoint3d& GetFoundPoint() const { return m_foundPoint; }

private:
    std::span<const QGxPoint3f> m_points{};
    BqGePoint3d m_point{};
    double m_tolerance = 0.0;
    bool m_found = false;
    BqGePoint3d m_foundPoint{};
};

/// The outcome of one ray-triangle test.
struct TNxRayTriangleHit {
    bool hit = false;
    bool nearHit = false; ///< within the tolerance of an edge rather than inside
    BqGePoint3d point{};
};

/// The ray (unbounded beyond its end) against the triangle (a, b, c): inside is an exact hit; within
/// `tolerance` of an edge a near hit at the closest point of that edge. No hit for a ray parallel to the
/// triangle's plane or one that starts beyond it.
TNxRayTriangleHit TNxRayTriangle(const BqGePoint3d& a, const BqGePoint3d& b, const BqGePoint3d& c,
                                 const BqGeLineSeg3d& ray, double tolerance);
/// True when all three points lie more than `tolerance` on one side of the plane n · p = d.
bool TNxTriangleOnOneSide(const BqGePoint3d& a, const BqGePoint3d& b, const BqGePoint3d& c, const BqGeVector3d& n,
                          double d, double tolerance);
/// The point of the segment ab closest to the ray (unbounded beyond its end), and its distance to the ray.
BqGePoint3d TNxClosestOnSegment(const BqGeLineSeg3d& ray, const BqGePoint3d& a, const BqGePoint3d& b, double& distance);
/// A plane that contains the ray's whole line (not normalised).
void TNxRayPlane(const BqGeLineSeg3d& ray, BqGeVector3d& normal, double& offset);
/// The closest point of the triangle (a, b, c) to p.
BqGePoint3d TNxClosestPointOnTriangle(const BqGePoint3d& a, const BqGePoint3d& b, const BqGePoint3d& c,
                                      const BqGePoint3d& p);

/// The hidden-point test of area picks that exclude hidden geometry: whether the segment from `point`
/// (in `item`'s model space) 50 units towards the eye meets the mesh geometry of another item of the
/// selector's spatial index. Without a spatial index nothing hides anything.
bool TNxIsPointHidden(TNxDLSelectionContext* context, TNxDisplayListItem* item, const BqGePoint3d& point);

/// The area pick of every mesh kind: a mesh walk over the item's primitives with the action the context
/// calls for.
class TNxMeshFrustumQualifyTemplate {
public:
    TNxMeshFrustumQualifyTemplate(TNxDisplayListItem* item, std::span<const QGxPoint3f> points)
        : m_item(item), m_points(points) {}
    virtual ~TNxMeshFrustumQualifyTemplate() = default;
    virtual void Traverse(TNxDisplayListMeshAction* action) = 0;
    /// Whether the item qualifies in the context's area pick. Only points that some primitive uses count.
    bool Qualify(TNxDLSelectionContext* context);

protected:
    TNxDisplayListItem* m_item = nullptr;
    std::span<const QGxPoint3f> m_points{};
};
