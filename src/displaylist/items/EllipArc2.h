#pragma once

#include "bqge/EllipArc2d.h"
#include "displaylist/core/DisplayListItem.h"
#include "qg/Curve.h"

/// An elliptic arc in the plane z = 0 of model space, drawn through a 2D curve object bound to the item's
/// own arc.
class TNxDisplayListEllipArc2 : public TNxDisplayListItem {
public:
    TNxDisplayListEllipArc2() : m_curve(&m_ellipse) {}
    explicit TNxDisplayListEllipArc2(const BqGeEllipArc2d& curve) : m_ellipse(curve), m_curve(&m_ellipse) {}
    TNxDisplayListEllipArc2(const TNxDisplayListEllipArc2& other)
        : TNxDisplayListItem(other), m_ellipse(other.m_ellipse), m_curve(&m_ellipse) {}
    explicit TNxDisplayListEllipArc2(const PKeStream* s) : TNxDisplayListItem(s), m_curve(&m_ellipse) {}
    TNxDisplayListEllipArc2& operator=(const TNxDisplayListEllipArc2& other);

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    /// z = 0.
    BBox BoundingBox(TNxDLContext* context) override;
    /// The arc carried through the enclosing lists' transforms, then boxed with z = 0.
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    /// Ray picks meet the plane z = 0; a ray parallel to it hits nothing.
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// A fresh item on the same curve; the item part is not copied.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToXML(TNxXMLContext* context) const override;

    const BqGeEllipArc2d& GetArc() const { return m_ellipse; }
    /// Drops the tessellation, which the next draw rebuilds.
    void SetArc(const BqGeEllipArc2d& curve);

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(TNxDisplayListEllipArc2* copy, PKeCloneCommander* commander) const;

private:
    BqGeEllipArc2d m_ellipse{};
    QGxCurve2 m_curve{};
};

PKeMetaType* _InitMeta(const TNxDisplayListEllipArc2*);
PKeMetaType* _GetMeta(const TNxDisplayListEllipArc2*);
