#pragma once

#include "bqge/LinearEnt3d.h"
#include "bqge/Matrix3d.h"
#include "displaylist/picking/TraverserContext.h"
#include "pke/Allocator.h"
#include "qg/Point3f.h"

#include <cstdint>
#include <vector>

class TNxDisplayList;
class TNxDisplayListItem;
class TNxDisplayListSelector;
class TNxGraphicsContext;
class TNxPrimAttrCtx;
class TNxSelectionContextBase;

/// The state of one display-list operation: the graphics context whose draw target it uses, the traversal's
/// attribute context and the net transform from the node's space to world space.
class TNxDLContext {
public:
    TNxDLContext(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) : m_graphics(graphics), m_attrs(attrs) {}
    virtual ~TNxDLContext() = default;

    TNxGraphicsContext* GetGraphicsContext() const { return m_graphics; }
    TNxPrimAttrCtx* GetPrimAttrCtx() const { return m_attrs; }
    const BqGeMatrix3d& GetNetXform() const { return m_netXform; }
    void SetNetXform(const BqGeMatrix3d& matrix) { m_netXform = matrix; }

private:
    TNxGraphicsContext* m_graphics = nullptr;
    TNxPrimAttrCtx* m_attrs = nullptr;
    BqGeMatrix3d m_netXform{};
};

/// The context of a bounding-box walk.
class TNxDLBoundingBoxContext : public TNxDLContext {
public:
    TNxDLBoundingBoxContext(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) : TNxDLContext(graphics, attrs) {}
};

/// The pick state of one display-list pick: the ray or the frustum, eye point and tolerance (in the space of
/// the item under test while it is tested), the selector that turns hits into selections and the mode flags.
class TNxDLSelectionContext : public TNxDLContext {
public:
    using PointVector = std::vector<BqGePoint3d, PKeAllocator<BqGePoint3d>>;

    /// A ray pick; the graphics context is the selection context's.
    TNxDLSelectionContext(TNxSelectionContextBase* selection, TNxPrimAttrCtx* attrs, const BqGeLineSeg3d& ray,
                          const BqGePoint3d& eye, double tolerance);
    /// An area pick with `frustum`.
    TNxDLSelectionContext(TNxSelectionContextBase* selection, TNxPrimAttrCtx* attrs,
                          const FrustumTraverserContext& frustum);

    const BqGeLineSeg3d& GetRay() const { return m_ray; }
    void SetRay(const BqGeLineSeg3d& ray) { m_ray = ray; }
    const BqGePoint3d& GetEyePt() const { return m_eye; }
    void SetEyePt(const BqGePoint3d& eye) { m_eye = eye; }
    double GetTolerance() const { return m_tolerance; }
    void SetTolerance(double tolerance) { m_tolerance = tolerance; }
    /// The tolerance at `p`: widened with the distance from the eye in a perspective ray pick.
    double GetTolerance(const BqGePoint3d& p) const;
    TNxSelectionContextBase* GetSelectionContext() const { return m_selection; }
    PointVector& GetIntersectionSet() { return m_intersections; }
    bool IsUsingAreaSelect() const { return m_areaSelect; }
    bool IsSelectingHidden() const { return m_selectingHidden; }
    bool IsUsingPointSelect() const { return m_pointSelect; }
    void SetPointSelect(bool on) { m_pointSelect = on; }
    TNxDisplayListSelector* GetSelector() const { return m_selector; }
    void SetSelector(TNxDisplayListSelector* selector) { m_selector = selector; }
    /// The pick frustum, in the space of the item under test.
    FrustumTraverserContext& GetFrustum() { return m_frustum; }
    const QGxPoint3f& GetHitPoint() const { return m_hitPoint; }
    std::int32_t GetHitPointIndex() const { return m_hitPointIndex; }
    void SetHitPoint(const QGxPoint3f& point, std::int32_t index) {
        m_hitPoint = point;
        m_hitPointIndex = index;
    }
    /// `matrix.inverse(inverse)`, kept for the last matrix asked about (compared bit for bit), so that the
    /// items of an occurrence whose modelling matrix is the node's net transform invert it once.
    bool InverseOf(const BqGeMatrix3d& matrix, BqGeMatrix3d& inverse);
    /// Records the answer of `matrix.inverse` for `InverseOf`: `inverse` is read only when `invertible`.
    void KeepInverse(const BqGeMatrix3d& matrix, bool invertible, const BqGeMatrix3d& inverse);

private:
    QGxPoint3f m_hitPoint{};
    std::int32_t m_hitPointIndex = -1;
    TNxSelectionContextBase* m_selection = nullptr;
    BqGeLineSeg3d m_ray{};
    double m_tolerance = 0.0;
    TNxDisplayListSelector* m_selector = nullptr;
    PointVector m_intersections{};
    BqGePoint3d m_eye{};
    FrustumTraverserContext m_frustum{};
    bool m_areaSelect = false;
    bool m_selectingHidden = true;
    bool m_pointSelect = false;
    /// The last matrix inverted for `InverseOf`, whether it had an inverse, and the inverse.
    bool m_inverseKept = false;
    bool m_inverseExists = false;
    BqGeMatrix3d m_invertedMatrix{};
    BqGeMatrix3d m_inverse{};
};

/// A visitor over lists and items with each one's transform and attributes in force while it is visited.
class TNxDisplayListAction {
public:
    virtual ~TNxDisplayListAction() = default;
    virtual void OnItem(TNxDisplayListItem*, TNxDLContext*) {}
    virtual void OnListPre(TNxDisplayList*, TNxDLContext*) {}
    virtual void OnListPost(TNxDisplayList*, TNxDLContext*) {}

    void Apply(TNxDisplayListItem* item, TNxDLContext* context);

protected:
    virtual void _OnItem(TNxDisplayListItem* item, TNxDLContext* context);
    virtual void _OnList(TNxDisplayList* list, TNxDLContext* context);
    virtual void ApplyAttributes(TNxDisplayListItem* item, TNxDLContext* context);
    virtual void UnApplyAttributes(TNxDisplayListItem* item, TNxDLContext* context);
    virtual void ApplyTransform(TNxDisplayList* list, TNxDLContext* context);
    virtual void UnApplyTransform(TNxDisplayList* list, TNxDLContext* context);
};

/// Maps a pick segment into another space. A projective map keeps the segment's length and turns it so that
/// it runs away from the side the start lies on.
BqGeLineSeg3d TransformPickSegment(const BqGeLineSeg3d& segment, const BqGeMatrix3d& matrix);
/// Maps the half-spaces of `in` by `matrix` into `out`, as planes: a point inside stays inside. False (and
/// `out` without half-spaces) when the matrix is singular.
bool TransformFrustum(const FrustumTraverserContext& in, FrustumTraverserContext& out, const BqGeMatrix3d& matrix);
/// Whether the last row is (0, 0, 0, 1) within 1e-14.
bool IsAffineWithin(const BqGeMatrix3d& matrix);
