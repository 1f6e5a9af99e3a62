#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Point3d.h"
#include "primattr/PrimitiveAttr.h"
#include "qg/LogicalContext.h"
#include "wbx/String16.h"

class TNxVisibilityPrimAttr;

/// Places a work plane's name label: the text drawn below it sits in the upper-left corner of the plane's
/// label box, always readable and at a fixed size on screen; a label that does not fit its box is hidden
/// through a visibility attribute of its own.
class TNxWorkplaneLabelPrimAttr : public TNxPrimitiveAttr {
public:
    static constexpr double kScreenExtent = 60.0; ///< pixels per unit of label text
    static constexpr double kModelSpaceSize = 1.0;
    static constexpr std::int32_t kLabelTextStyle = 43001;
    static constexpr double kInset = 0.3;
    static constexpr double kWidthTolerance = 1.25;

    TNxWorkplaneLabelPrimAttr(const BqGePoint3d& lowerLeft, const BqGePoint3d& upperRight, const WBxString16& text,
                              int priority);
    explicit TNxWorkplaneLabelPrimAttr(const PKeStream* s);
    TNxWorkplaneLabelPrimAttr(const TNxWorkplaneLabelPrimAttr&) = delete;
    TNxWorkplaneLabelPrimAttr& operator=(const TNxWorkplaneLabelPrimAttr&) = delete;
    ~TNxWorkplaneLabelPrimAttr() override;

    /// The corners (plane model space) and the text.
    virtual void UpdateBox(const BqGePoint3d& lowerLeft, const BqGePoint3d& upperRight, const WBxString16& text);
    /// The modelling matrix turned so that the label reads left to right and upright; `flipped` when seen
    /// from behind, `rotated` when upside down.
    virtual BqGeMatrix3d GetAlwaysReadableXform(QGxDrawTarget* target, bool& flipped, bool& rotated);
    /// Model units per 60 device pixels at `anchor` (world space); 1 where that cannot be had.
    virtual double ComputeScale(QGxDrawTarget* target, const BqGePoint3d& anchor);
    /// The label's modelling matrix for the readable transform `readable`; `visible` whether it fits.
    BqGeMatrix3d ComputeWorkplaneLabelXform(QGxDrawTarget* target, const BqGeMatrix3d& readable, bool flipped,
                                            bool rotated, bool& visible);

    bool IsLabelEmpty() const { return m_labelText.IsEmpty(); }
    const BqGePoint3d& GetLowerLeft() const { return m_lowerLeft; }
    const BqGePoint3d& GetUpperRight() const { return m_upperRight; }
    const WBxString16& GetLabelText() const { return m_labelText; }
    TNxVisibilityPrimAttr* GetVisibilityAttr() const { return m_spVisibility.Get(); }

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::eWorkplaneLabel; }
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;
    /// The same object, or the same corners (the text is not compared).
    bool operator==(TNxPrimitiveAttr& other) override;
    PKeMetaType* GetMeta() const override;

    template <class Io> void Fields(Io& io) { io(m_lowerLeft, m_upperRight, m_labelText); }
    TNX_PRIMATTR_STORED(TNxWorkplaneLabelPrimAttr);

private:
    BqGePoint3d m_lowerLeft{};
    BqGePoint3d m_upperRight{};
    WBxString16 m_labelText{};
    /// The label's own visibility; every constructor makes it.
    SmartPtr<TNxVisibilityPrimAttr> m_spVisibility{};
};

/// Marks the items under it as retained 2D curves for the graphics system.
class TNxFWx2dRetainedCurveLogicContext : public QGxLogicalContext {
public:
    WBxString16 GetName() const override { return L"<FWx2dRetainedCurve>"; }
};

/// Applies the retained 2D curve context around the items under it; no draw state of its own.
class TNx2dRentainedCurvePrimAttr : public TNxPrimitiveAttr {
public:
    TNx2dRentainedCurvePrimAttr() : TNxPrimitiveAttr(1) {}
    explicit TNx2dRentainedCurvePrimAttr(int priority) : TNxPrimitiveAttr(priority) {}
    explicit TNx2dRentainedCurvePrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNx2dRentainedCurvePrimAttr(const TNx2dRentainedCurvePrimAttr& other) : TNxPrimitiveAttr(other) {}
    TNx2dRentainedCurvePrimAttr& operator=(const TNx2dRentainedCurvePrimAttr& other) {
        SetPriority(other.GetPriority());
        return *this;
    }

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::e2dRetainedCurve; }
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;
    bool operator==(TNxPrimitiveAttr& other) override { return SameKind(other); }
    PKeMetaType* GetMeta() const override;

    WBxResult Clone(TNx2dRentainedCurvePrimAttr* clone, PKeCloneCommander* commander) const;

private:
    TNxFWx2dRetainedCurveLogicContext m_context{};
};

TNX_PRIMATTR_META(TNxWorkplaneLabelPrimAttr);
TNX_PRIMATTR_META(TNx2dRentainedCurvePrimAttr);
