#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Point2d.h"
#include "bqge/Point3d.h"
#include "primattr/PrimitiveAttr.h"

class QGxWorldCamera;

struct TNxViewPlacementPrimAttrType {
    /// The viewport corner the screen point is measured from.
    enum EAnchorRelativeTo : std::int32_t { eLeftTop = 0, eRightTop = 1, eLeftBottom = 2, eRightBottom = 3 };
};

/// Moves geometry so that a model-space anchor is drawn at a fixed device position, measured from a
/// corner of the viewport.
class TNxViewPlacementPrimAttr : public TNxPrimitiveAttr {
public:
    using EAnchorRelativeTo = TNxViewPlacementPrimAttrType::EAnchorRelativeTo;

    explicit TNxViewPlacementPrimAttr(const BqGePoint2d& screenPoint = BqGePoint2d(),
                                      const BqGePoint3d& anchor = BqGePoint3d(),
                                      EAnchorRelativeTo relativeTo = TNxViewPlacementPrimAttrType::eLeftTop,
                                      int priority = 1)
        : TNxPrimitiveAttr(priority), m_screenPoint(screenPoint), m_anchor(anchor), m_relativeTo(relativeTo) {}
    explicit TNxViewPlacementPrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxViewPlacementPrimAttr(const TNxViewPlacementPrimAttr&) = default;
    TNxViewPlacementPrimAttr& operator=(const TNxViewPlacementPrimAttr&) = default;

    /// In device units (fractions of the viewport for the relative form).
    virtual BqGePoint2d GetScreenPoint() const { return m_screenPoint; }
    virtual BqGePoint3d GetAnchor() const { return m_anchor; }
    /// The modelling matrix the attribute gives under `camera`, computed on the client context's placement
    /// draw target; the identity when there is none. `matrix` is not used.
    virtual BqGeMatrix3d GetViewPlacementXform(const QGxWorldCamera& camera, const BqGeMatrix3d& matrix);

    void SetScreenPoint(const BqGePoint2d& point) { m_screenPoint = point; }
    void SetAnchor(const BqGePoint3d& anchor) { m_anchor = anchor; }
    EAnchorRelativeTo GetAnchorRelativeTo() const { return m_relativeTo; }
    void SetAnchorRelativeTo(EAnchorRelativeTo relativeTo) { m_relativeTo = relativeTo; }
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::eViewPlacement; }
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    PKeMetaType* GetMeta() const override;

    template <class Io> void Fields(Io& io) { io(m_screenPoint, m_anchor, m_relativeTo, m_enabled); }
    TNX_PRIMATTR_STORED(TNxViewPlacementPrimAttr);
    void LoadMigrate(PKeStream& stream);
    void FixPtrsMigrate(PKeMetaContext&) {}

protected:
    /// Pushes the modelling matrix, then (when enabled) sets `result` to the current modelling matrix
    /// moved so that `anchor` lies under the device point `screenPoint`.
    virtual void GenerateModelingMatrix(QGxDrawTarget& target, const BqGePoint2d& screenPoint,
                                        const BqGePoint3d& anchor, BqGeMatrix3d& result);

private:
    BqGePoint2d m_screenPoint{};
    BqGePoint3d m_anchor{};
    EAnchorRelativeTo m_relativeTo = TNxViewPlacementPrimAttrType::eLeftTop;
    bool m_enabled = true;
};

/// A view placement whose screen point is a pair of fractions of the viewport's width and height.
class TNxRelativeViewPlacementPrimAttr : public TNxViewPlacementPrimAttr {
public:
    using TNxViewPlacementPrimAttr::TNxViewPlacementPrimAttr;
    TNxRelativeViewPlacementPrimAttr(const TNxRelativeViewPlacementPrimAttr&) = default;
    TNxRelativeViewPlacementPrimAttr& operator=(const TNxRelativeViewPlacementPrimAttr&) = default;

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    PKeMetaType* GetMeta() const override;
};

/// Scales the modelling matrix by the viewport's width and height, for geometry given in viewport units.
class TNxRelativePositionPrimAttr : public TNxPrimitiveAttr {
public:
    TNxRelativePositionPrimAttr() : TNxPrimitiveAttr(1) {}
    explicit TNxRelativePositionPrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxRelativePositionPrimAttr(const TNxRelativePositionPrimAttr&) = default;
    TNxRelativePositionPrimAttr& operator=(const TNxRelativePositionPrimAttr&) = default;

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::eRelativePosition; }
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;
    PKeMetaType* GetMeta() const override;
};

TNX_PRIMATTR_META(TNxViewPlacementPrimAttr);
TNX_PRIMATTR_META(TNxRelativeViewPlacementPrimAttr);
TNX_PRIMATTR_META(TNxRelativePositionPrimAttr);
