#pragma once

#include "bqge/LinearEnt3d.h"
#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"
#include "scene/BBox.h"

#include <array>
#include <cstdint>

/// The record a spatial walk fills for each entry it reaches and hands to the traverser's callbacks.
struct CRTreeTraverseContext {
    BBox box;               ///< the current entry's box, in the index's space
    BqGePoint3d point;      ///< free for the caller
    BqGePoint3d start;      ///< start of the query segment
    BqGePoint3d end;        ///< end of the query segment
    BqGePoint3d direction;  ///< the viewing direction, stored as a point
    double tolerance = 0.0; ///< radius of the query tube around the segment
    void* data = nullptr;   ///< the entry's payload (an item, a compiled node); null for inner entries
    void* owner = nullptr;  ///< the walk's owner (a selection context, a visitor)
};

/// The answer of a walk callback: stop the whole walk, go on, or go on without descending into a group.
enum ETraverseResult : int { kTraverseStop = 0, kTraverseContinue = 1, kTraverseSkipChildren = 2 };

/// A query region for walks of a box hierarchy: the walk asks it about boxes and hands it the entries.
class TraverserContextBase {
public:
    virtual ~TraverserContextBase() = default;
    /// The box lies wholly inside the region: its subtree need not be tested further.
    virtual bool ContainsBox(const BBox&) const { return false; }
    /// Exact test.
    virtual bool IntersectsBox(const BBox&) const { return false; }
    /// Conservative test: false only when the box surely misses the region.
    virtual bool MayIntersectBox(const BBox& box) const { return IntersectsBox(box); }
    /// A leaf entry that passed; 1 goes on, anything else stops the walk.
    virtual int DataNodeCallback(const BBox&, void* /*data*/) { return kTraverseContinue; }
    /// An inner entry that passed; 1 descends, 0 stops, anything else skips its children.
    virtual int GroupNodeCallback(const BBox&) { return kTraverseContinue; }
};

/// One plane of a convex region: p is inside when normal · p >= offset.
struct Halfspace3 {
    BqGePoint3d point;
    BqGeVector3d normal;
    double offset = 0.0;

    bool Contains(const BqGePoint3d& p) const { return normal.dotProduct(p.asVector()) >= offset; }
};

/// A convex region bounded by up to six half-spaces, with exact box, point and segment tests. An empty box
/// holds nothing: it is neither inside the region nor meets it, whatever the half-spaces (a box of one point
/// is a box like any other).
class FrustumTraverserContext : public TraverserContextBase {
public:
    static constexpr int kMaxHalfspaces = 6;

    FrustumTraverserContext() = default;
    FrustumTraverserContext(const FrustumTraverserContext&) = default;
    FrustumTraverserContext& operator=(const FrustumTraverserContext&) = default;

    bool ContainsBox(const BBox& box) const override;
    bool IntersectsBox(const BBox& box) const override;
    bool MayIntersectBox(const BBox& box) const override;
    virtual bool ContainsPoint(const BqGePoint3d& p) const;
    virtual bool IntersectsSegment(const BqGePoint3d& a, const BqGePoint3d& b) const;
    /// True when some part of the triangle lies inside every half-space.
    bool IntersectsTriangle(const BqGePoint3d& a, const BqGePoint3d& b, const BqGePoint3d& c) const;

    int Count() const { return m_count; }
    /// Clamped to 0..6.
    void SetCount(int count);
    const Halfspace3& Halfspace(int i) const { return m_halfspaces[i]; }
    Halfspace3& Halfspace(int i) { return m_halfspaces[i]; }
    /// Appends the half-space through `point` facing `normal`; ignored when all six are in use.
    void AddHalfspace(const BqGePoint3d& point, const BqGeVector3d& normal);
    /// Copies only the half-spaces and their count from `other`.
    void SetHalfspaces(const FrustumTraverserContext& other);

private:
    /// A triangle as three corners.
    using Triangle = std::array<BqGePoint3d, 3>;
    /// Whether some piece of the triangle survives the half-spaces from `level` on.
    bool ClipTriangleToFrustum(const Triangle& triangle, int level) const;
    /// Cuts the triangle by one half-space into 0, 1 or 2 pieces, written to `pieces`; answers the count.
    static int ClipTriangleToHalfspace(const BqGePoint3d& a, const BqGePoint3d& b, const BqGePoint3d& c,
                                       const Halfspace3& h, Triangle (&pieces)[2]);

    Halfspace3 m_halfspaces[kMaxHalfspaces]{};
    std::int32_t m_count = 0;
};

/// A segment with a tolerance: the query region of a ray pick and of the view tube of a draw.
class RayTraverserContext : public TraverserContextBase {
public:
    RayTraverserContext() = default;
    RayTraverserContext(const BqGePoint3d& start, const BqGePoint3d& end, const BqGeVector3d& direction,
                        double tolerance);

    /// Every corner of the box lies within the tolerance of the line through start and end; false for an
    /// empty box.
    bool ContainsBox(const BBox& box) const override;
    /// The segment meets the box grown by the tolerance on every side; false for an empty box.
    bool IntersectsBox(const BBox& box) const override;
    bool MayIntersectBox(const BBox& box) const override { return IntersectsBox(box); }

    const BqGePoint3d& Start() const { return m_start; }
    const BqGePoint3d& End() const { return m_end; }
    const BqGeVector3d& Direction() const { return m_direction; }
    const BqGeLine3d& Line() const { return m_line; }
    double Tolerance() const { return m_tolerance; }

private:
    double DistanceToLine(const BqGePoint3d& p) const;

    BqGePoint3d m_start;
    BqGePoint3d m_end;
    BqGeVector3d m_direction;
    BqGeLine3d m_line;
    double m_tolerance = 0.0;
};
