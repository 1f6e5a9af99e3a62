#pragma once

#include "bqge/CircArc3d.h"
#include "displaylist/core/DisplayListItem.h"
#include "qg/Curve.h"

/// A circular arc in model space, drawn through a curve object that holds its tessellation; it may be filled.
/// The curve object is bound to the item's own arc: copies bind theirs to their own.
class TNxDisplayListArc : public TNxDisplayListItem {
public:
    TNxDisplayListArc() : m_curve(&m_arc) {}
    TNxDisplayListArc(const BqGeCircArc3d& arc, bool filled) : m_arc(arc), m_curve(&m_arc) {
        m_curve.SetFilled(filled);
    }
    TNxDisplayListArc(const TNxDisplayListArc& other);
    explicit TNxDisplayListArc(const PKeStream* s) : TNxDisplayListItem(s), m_curve(&m_arc) {}
    TNxDisplayListArc& operator=(const TNxDisplayListArc& other);

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    BBox BoundingBox(TNxDLContext* context) override;
    /// The arc carried through the enclosing lists' transforms, then boxed.
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    /// A filled arc is hit on its rim only.
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// A fresh arc with the same geometry and fill flag; the item part is not copied.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToXML(TNxXMLContext* context) const override;
    virtual void SetFilled(bool filled) {
        m_curve.SetFilled(filled);
        Edited();
    }
    virtual bool GetFilled() const { return m_curve.GetFilled(); }

    const BqGeCircArc3d& GetArc() const { return m_arc; }
    /// Drops the tessellation, which the next draw rebuilds.
    void SetArc(const BqGeCircArc3d& arc);

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    WBxResult Clone(TNxDisplayListArc* copy, PKeCloneCommander* commander) const;

private:
    BqGeCircArc3d m_arc{};
    QGxCurve m_curve{};
};

/// A full circle in model space, filled or drawn as its rim. A filled circle is hit anywhere inside.
class TNxDisplayListCircle : public TNxDisplayListItem {
public:
    TNxDisplayListCircle() : m_curve(&m_circle) {}
    TNxDisplayListCircle(const BqGeCircArc3d& circle, bool filled) : m_circle(circle), m_curve(&m_circle) {
        m_curve.SetFilled(filled);
    }
    TNxDisplayListCircle(const TNxDisplayListCircle& other);
    explicit TNxDisplayListCircle(const PKeStream* s) : TNxDisplayListItem(s), m_curve(&m_circle) {}
    TNxDisplayListCircle& operator=(const TNxDisplayListCircle& other);

    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    BBox BoundingBox(TNxDLContext* context) override;
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToXML(TNxXMLContext* context) const override;
    virtual void SetFilled(bool filled) {
        m_curve.SetFilled(filled);
        Edited();
    }
    virtual bool GetFilled() const { return m_curve.GetFilled(); }

    const BqGeCircArc3d& GetCircle() const { return m_circle; }
    void SetCircle(const BqGeCircArc3d& circle);
    QGxCurve& GetCurve() { return m_curve; }

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    WBxResult Clone(TNxDisplayListCircle* copy, PKeCloneCommander* commander) const;

private:
    BqGeCircArc3d m_circle{};
    QGxCurve m_curve{};
};

PKeMetaType* _InitMeta(const TNxDisplayListArc*);
PKeMetaType* _GetMeta(const TNxDisplayListArc*);
PKeMetaType* _InitMeta(const TNxDisplayListCircle*);
PKeMetaType* _GetMeta(const TNxDisplayListCircle*);
