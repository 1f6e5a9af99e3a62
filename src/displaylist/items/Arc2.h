#pragma once

#include "bqge/CircArc2d.h"
#include "displaylist/core/DisplayListItem.h"
#include "qg/Curve.h"

/// A circular arc in the plane z = 0 of model space, drawn through a 2D curve object bound to the item's
/// own arc.
class TNxDisplayListArc2 : public TNxDisplayListItem {
public:
    TNxDisplayListArc2() : m_curve(&m_arc) {}
    explicit TNxDisplayListArc2(const BqGeCircArc2d& arc) : m_arc(arc), m_curve(&m_arc) {}
    TNxDisplayListArc2(const TNxDisplayListArc2& other)
        : TNxDisplayListItem(other), m_arc(other.m_arc), m_curve(&m_arc) {}
    explicit TNxDisplayListArc2(const PKeStream* s) : TNxDisplayListItem(s), m_curve(&m_arc) {}
    TNxDisplayListArc2& operator=(const TNxDisplayListArc2& other);

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    /// z = 0.
    BBox BoundingBox(TNxDLContext* context) override;
    /// The box of the whole circle carried through the enclosing lists' transforms, with z = 0.
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    /// Ray picks meet the plane z = 0; a ray parallel to it hits nothing.
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// A fresh 2D arc on the same arc; the item part is not copied.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToXML(TNxXMLContext* context) const override;

    const BqGeCircArc2d& GetArc() const { return m_arc; }
    /// Drops the tessellation, which the next draw rebuilds.
    void SetArc(const BqGeCircArc2d& arc);

    /// The stored form holds no sense: a clockwise arc is written as the counter-clockwise arc over the same points.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(TNxDisplayListArc2* copy, PKeCloneCommander* commander) const;

private:
    BqGeCircArc2d m_arc{};
    QGxCurve2 m_curve{};
};

PKeMetaType* _InitMeta(const TNxDisplayListArc2*);
PKeMetaType* _GetMeta(const TNxDisplayListArc2*);
