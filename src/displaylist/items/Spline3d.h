#pragma once

#include "bqge/NurbCurve3d.h"
#include "displaylist/core/DisplayListItem.h"
#include "qg/Curve.h"

/// A NURBS curve in model space, drawn through a curve object bound to the item's own spline.
class TNxDisplayListSpline3d : public TNxDisplayListItem {
public:
    TNxDisplayListSpline3d() : m_curve(&m_spline) {}
    explicit TNxDisplayListSpline3d(const BqGeNurbCurve3d& spline) : m_spline(spline), m_curve(&m_spline) {}
    TNxDisplayListSpline3d(const TNxDisplayListSpline3d& other)
        : TNxDisplayListItem(other), m_spline(other.m_spline), m_curve(&m_spline) {}
    explicit TNxDisplayListSpline3d(const PKeStream* s) : TNxDisplayListItem(s), m_curve(&m_spline) {}
    TNxDisplayListSpline3d& operator=(const TNxDisplayListSpline3d& other);

    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    BBox BoundingBox(TNxDLContext* context) override;
    /// The spline carried through the enclosing lists' transforms, then boxed.
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// A fresh spline item on the same curve; the item part is not copied.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToXML(TNxXMLContext* context) const override;

    const BqGeNurbCurve3d& GetSpline() const { return m_spline; }
    /// Drops the tessellation, which the next draw rebuilds.
    void SetSpline(const BqGeNurbCurve3d& spline);

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult Clone(TNxDisplayListSpline3d* copy, PKeCloneCommander* commander) const;

private:
    BqGeNurbCurve3d m_spline{};
    QGxCurve m_curve{};
};

PKeMetaType* _InitMeta(const TNxDisplayListSpline3d*);
PKeMetaType* _GetMeta(const TNxDisplayListSpline3d*);
