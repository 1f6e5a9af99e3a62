#pragma once

#include "bqge/NurbCurve2d.h"
#include "displaylist/core/DisplayListItem.h"
#include "qg/Curve.h"

/// A NURBS curve in the plane z = 0 of model space, drawn through a 2D curve object bound to the
/// item's own spline.
class TNxDisplayListSpline2d : public TNxDisplayListItem {
public:
    TNxDisplayListSpline2d() : m_curve(&m_spline) {}
    explicit TNxDisplayListSpline2d(const BqGeNurbCurve2d& curve) : m_spline(curve), m_curve(&m_spline) {}
    TNxDisplayListSpline2d(const TNxDisplayListSpline2d& other)
        : TNxDisplayListItem(other), m_spline(other.m_spline), m_curve(&m_spline) {}
    explicit TNxDisplayListSpline2d(const PKeStream* s) : TNxDisplayListItem(s), m_curve(&m_spline) {}
    TNxDisplayListSpline2d& operator=(const TNxDisplayListSpline2d& other);

    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    /// z = 0.
    BBox BoundingBox(TNxDLContext* context) override;
    /// The corners of the plane box carried through the enclosing lists' transforms, with z = 0.
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    /// Ray picks meet the plane z = 0; a ray parallel to it hits nothing.
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// A fresh item on the same curve; the item part is not copied.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToXML(TNxXMLContext* context) const override;

    const BqGeNurbCurve2d& GetSpline() const { return m_spline; }
    /// Drops the tessellation, which the next draw rebuilds.
    void SetSpline(const BqGeNurbCurve2d& curve);

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult Clone(TNxDisplayListSpline2d* copy, PKeCloneCommander* commander) const;

private:
    BqGeNurbCurve2d m_spline{};
    QGxCurve2 m_curve{};
};

PKeMetaType* _InitMeta(const TNxDisplayListSpline2d*);
PKeMetaType* _GetMeta(const TNxDisplayListSpline2d*);
