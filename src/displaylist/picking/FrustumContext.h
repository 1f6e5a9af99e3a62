#pragma once

#include "displaylist/picking/TraverserContext.h"
#include "win/Rect.h"

class QGxCamera;
class QGxDrawTarget;
class WBxStopwatch;
class TNxDLSelectionContext;
class TNxSelectionContextBase;
class TNxVisitor;

/// A pick or view volume of up to six half-spaces (a frustum, a square tube or pyramid, a rectangle prism)
/// that walks spatial indexes: entries it reaches are handed to a visitor, within a time limit, skipping
/// boxes smaller than a minimum size.
class TNxFrustumContext : public FrustumTraverserContext {
public:
    TNxFrustumContext() = default;
    /// A square tube of half-width `halfWidth` along `direction` through `origin`; with `useApex`, the
    /// square pyramid from `apex` through the square around `origin`.
    TNxFrustumContext(const BqGeVector3d& direction, const BqGePoint3d& origin, double halfWidth,
                      const BqGePoint3d& apex, bool useApex);
    /// The four side planes of a device rectangle.
    TNxFrustumContext(const CRect& rect, QGxDrawTarget* target);
    /// The four side planes of the camera's view volume, for a walk that hands entries to `visitor`.
    TNxFrustumContext(QGxCamera* camera, TNxVisitor* visitor, WBxStopwatch* stopwatch, int timeLimitMs,
                      double minimumSize);
    /// The pick volume of a display-list pick: a tube (parallel) or pyramid (perspective) of the tolerance
    /// around the ray.
    explicit TNxFrustumContext(TNxDLSelectionContext* context);
    /// The pick volume of a scene pick; only the visitor for a null context.
    TNxFrustumContext(TNxSelectionContextBase* context, TNxVisitor* visitor);
    /// The x and y bounds of the two points' box; z unbounded.
    TNxFrustumContext(BqGePoint3d a, BqGePoint3d b);
    TNxFrustumContext(const TNxFrustumContext&) = default;
    TNxFrustumContext(TNxFrustumContext&&) = default;
    TNxFrustumContext& operator=(const TNxFrustumContext&) = default;
    TNxFrustumContext& operator=(TNxFrustumContext&&) = default;

    int DataNodeCallback(const BBox& box, void* data) override;
    /// Skips groups whose non-zero diagonal is shorter than the minimum size.
    int GroupNodeCallback(const BBox& box) override;

    /// Side 1 to 4 of the camera's view volume, 5 near, 6 far.
    static Halfspace3 Plane(QGxCamera* camera, int side);
    /// Through `c`, facing ((c - a) x (b - a)).
    static Halfspace3 PlaneFrom3Points(const BqGePoint3d& a, const BqGePoint3d& b, const BqGePoint3d& c);

    /// How a walk hands a compiled scene node it reached to the visitor; installed by the compiled scene.
    using VisitEntry = void (*)(void* compiledNode, TNxVisitor* visitor);
    static void SetVisitEntry(VisitEntry entry);

    TNxVisitor* GetVisitor() const { return m_visitor; }
    double GetMinimumSize() const { return m_minimumSize; }

private:
    void FinishCtor(const BqGeVector3d& direction, const BqGePoint3d& origin, double halfWidth, const BqGePoint3d& apex,
                    bool useApex);
    void AddPlane(const Halfspace3& h);

    TNxVisitor* m_visitor = nullptr;
    double m_timeLimit = 0.0;
    double m_minimumSize = 0.0;
    WBxStopwatch* m_stopwatch = nullptr;
};
