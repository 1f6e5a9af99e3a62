#pragma once

#include "bqge/EllipArc3d.h"
#include "displaylist/core/DisplayListItem.h"
#include "qg/Curve.h"

/// An elliptic arc in model space, drawn through a curve object bound to the item's own arc; it may be
/// filled, but is hit on its rim only.
class TNxDisplayListEllipArc : public TNxDisplayListItem {
public:
    TNxDisplayListEllipArc() : m_curve(&m_ellipse) {}
    TNxDisplayListEllipArc(const BqGeEllipArc3d& ellipse, bool filled) : m_ellipse(ellipse), m_curve(&m_ellipse) {
        m_curve.SetFilled(filled);
    }
    TNxDisplayListEllipArc(const TNxDisplayListEllipArc& other);
    explicit TNxDisplayListEllipArc(const PKeStream* s) : TNxDisplayListItem(s), m_curve(&m_ellipse) {}
    TNxDisplayListEllipArc& operator=(const TNxDisplayListEllipArc& other);

    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    BBox BoundingBox(TNxDLContext* context) override;
    /// The arc carried through the enclosing lists' transforms, then boxed.
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// A fresh elliptic arc with the same geometry and fill flag; the item part is not copied.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToXML(TNxXMLContext* context) const override;
    virtual void SetFilled(bool filled) {
        m_curve.SetFilled(filled);
        Edited();
    }
    virtual bool GetFilled() const { return m_curve.GetFilled(); }

    const BqGeEllipArc3d& GetArc() const { return m_ellipse; }
    /// Drops the tessellation, which the next draw rebuilds.
    void SetArc(const BqGeEllipArc3d& ellipse);
    QGxCurve& GetCurve() { return m_curve; }
    const QGxCurve& GetCurve() const { return m_curve; }

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    WBxResult Clone(TNxDisplayListEllipArc* copy, PKeCloneCommander* commander) const;

protected:
    /// The ray or point pick of `ellipse` on its rim, taken as a curve in this item's model space.
    bool RimQualify(const BqGeEllipArc3d& ellipse, TNxDLSelectionContext* context, BqGePoint3d& hit) const;

private:
    BqGeEllipArc3d m_ellipse{};
    QGxCurve m_curve{};
};

/// A full ellipse in model space, filled or not; hit on its rim only.
class TNxDisplayListEllipse : public TNxDisplayListItem {
public:
    TNxDisplayListEllipse() : m_curve(&m_ellipse) {}
    TNxDisplayListEllipse(const BqGeEllipArc3d& ellipse, bool filled) : m_ellipse(ellipse), m_curve(&m_ellipse) {
        m_curve.SetFilled(filled);
    }
    TNxDisplayListEllipse(const TNxDisplayListEllipse& other);
    explicit TNxDisplayListEllipse(const PKeStream* s) : TNxDisplayListItem(s), m_curve(&m_ellipse) {}
    TNxDisplayListEllipse& operator=(const TNxDisplayListEllipse& other);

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

    const BqGeEllipArc3d& GetEllipse() const { return m_ellipse; }
    void SetEllipse(const BqGeEllipArc3d& ellipse);

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    WBxResult Clone(TNxDisplayListEllipse* copy, PKeCloneCommander* commander) const;

private:
    BqGeEllipArc3d m_ellipse{};
    QGxCurve m_curve{};
};

PKeMetaType* _InitMeta(const TNxDisplayListEllipArc*);
PKeMetaType* _GetMeta(const TNxDisplayListEllipArc*);
PKeMetaType* _InitMeta(const TNxDisplayListEllipse*);
PKeMetaType* _GetMeta(const TNxDisplayListEllipse*);
