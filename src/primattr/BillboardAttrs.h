#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"
#include "primattr/PrimitiveAttr.h"

// Attributes that keep geometry facing the viewer or at a constant size on the screen by replacing the
// modelling matrix while they are in force, and their 3D-annotation variants.

/// Turns geometry about an anchor so that its axes are the camera's.
class TNxBillboardPrimAttr : public TNxPrimitiveAttr {
public:
    explicit TNxBillboardPrimAttr(const BqGePoint3d& anchor = BqGePoint3d(), int priority = 1)
        : TNxPrimitiveAttr(priority), m_anchor(anchor) {}
    explicit TNxBillboardPrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxBillboardPrimAttr(const TNxBillboardPrimAttr&) = default;
    TNxBillboardPrimAttr& operator=(const TNxBillboardPrimAttr&) = default;

    void SetOrigin(const BqGePoint3d& anchor) { m_anchor = anchor; }
    const BqGePoint3d& GetOrigin() const { return m_anchor; }
    /// The modelling matrix that faces the camera about `anchor`: `model` is the matrix in force, `scale`
    /// its axis lengths; with `nonScalable` the anchor is scaled too.
    virtual BqGeMatrix3d GetBillBoardXform(QGxDrawTarget* target, const BqGeMatrix3d& model, const BqGeMatrix3d& scale,
                                           bool nonScalable, const BqGePoint3d& anchor);
    BqGeMatrix3d GetBillBoardXform(QGxDrawTarget* target, const BqGeMatrix3d& model, const BqGeMatrix3d& scale,
                                   bool nonScalable) {
        return GetBillBoardXform(target, model, scale, nonScalable, m_anchor);
    }

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::eBillboard; }
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    PKeMetaType* GetMeta() const override;

    template <class Io> void Fields(Io& io) { io(m_anchor); }
    TNX_PRIMATTR_STORED(TNxBillboardPrimAttr);
    void LoadMigrate(PKeStream& stream);
    void FixPtrsMigrate(PKeMetaContext&) {}

protected:
    void AddOwnDumpLines(CStringArray& lines) const;

private:
    BqGePoint3d m_anchor{};
};

/// A billboard of a 3D annotation: it turns the geometry only when the display preferences ask for it.
class TNx3DABillboardPrimAttr : public TNxBillboardPrimAttr {
public:
    explicit TNx3DABillboardPrimAttr(const BqGePoint3d& anchor = BqGePoint3d(), int priority = 1)
        : TNxBillboardPrimAttr(anchor, priority) {}
    explicit TNx3DABillboardPrimAttr(const PKeStream* s) : TNxBillboardPrimAttr(s) {}
    TNx3DABillboardPrimAttr(const TNx3DABillboardPrimAttr&) = default;
    TNx3DABillboardPrimAttr& operator=(const TNx3DABillboardPrimAttr&) = default;

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    /// The billboard's undo, or only the pop when this application did not turn the geometry.
    void OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;
    PKeMetaType* GetMeta() const override;

    WBxResult PostRestoreMigrate(PKeMetaContext& context);
};

/// Scales geometry about an origin so that a model-space size is drawn with a given device extent.
class TNxNonScalablePrimAttr : public TNxPrimitiveAttr {
public:
    /// Bit of the flag word: take the actual image scale instead of the screen-space scale.
    static constexpr std::uint32_t kOriginSizeFlag = 0x2;

    explicit TNxNonScalablePrimAttr(int priority = 1) : TNxPrimitiveAttr(priority) {}
    TNxNonScalablePrimAttr(double screenExtent, const BqGePoint3d& origin, double modelSpaceSize, int priority = 1)
        : TNxPrimitiveAttr(priority), m_screenExtent(screenExtent), m_origin(origin), m_modelSpaceSize(modelSpaceSize) {
    }
    explicit TNxNonScalablePrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxNonScalablePrimAttr(const TNxNonScalablePrimAttr&) = default;
    TNxNonScalablePrimAttr& operator=(const TNxNonScalablePrimAttr&) = default;

    /// In device units.
    virtual double GetScreenExtent() const { return m_screenExtent; }
    void SetScreenExtent(double extent) { m_screenExtent = extent; }
    const BqGePoint3d& GetOrigin() const { return m_origin; }
    void SetOrigin(const BqGePoint3d& origin) { m_origin = origin; }
    double GetModelSpaceSize() const { return m_modelSpaceSize; }
    void SetModelSpaceSize(double size) { m_modelSpaceSize = size; }
    int GetScaleIndex() const { return m_scaleIndex; }
    /// Ignored outside 0 to `GetMaxScaleIndex()`.
    void SetScaleIndex(int index);
    static int GetMaxScaleIndex();
    void SetOriginSizeFlag(bool on) { on ? SetFlag(kOriginSizeFlag) : UnsetFlag(kOriginSizeFlag); }
    bool IsOriginSizeAttrEnabled() const { return IsFlagOn(kOriginSizeFlag); }
    /// The scaling about the origin that gives the model-space size its screen extent; the identity when
    /// no finite factor other than 0 comes out.
    void ComputeScaleMatrix(QGxDrawTarget* target, BqGeMatrix3d& result);

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::eNonScalable; }
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;

    /// The stored fields; the flag word is never stored.
    template <class Io> void Fields(Io& io) { io(m_screenExtent, m_origin, m_modelSpaceSize, m_scaleIndex); }
    TNX_PRIMATTR_STORED(TNxNonScalablePrimAttr);
    void LoadMigrate(PKeStream& stream);
    void FixPtrsMigrate(PKeMetaContext&) {}
    /// Copies the fields a replacement takes over from an older attribute (priority, flags included).
    void CopyFrom(const TNxNonScalablePrimAttr& other) { *this = other; }

protected:
    void AddOwnDumpLines(CStringArray& lines) const;
    /// The display preferences' scale of this attribute's scale index.
    double PreferenceScale() const;

private:
    std::uint32_t GetFlags() const { return m_flags; }
    bool IsFlagOn(std::uint32_t mask) const { return (m_flags & mask) != 0; }
    void SetFlag(std::uint32_t mask) { m_flags |= mask; }
    void UnsetFlag(std::uint32_t mask) { m_flags &= ~mask; }

    double m_screenExtent = 1.0;
    BqGePoint3d m_origin{};
    double m_modelSpaceSize = 1.0;
    std::int32_t m_scaleIndex = 0;
    std::uint32_t m_flags = 0;
};

/// A non-scalable of a 3D annotation: it scales only when the display preferences ask for it.
class TNx3DANonScalablePrimAttr : public TNxNonScalablePrimAttr {
public:
    using TNxNonScalablePrimAttr::TNxNonScalablePrimAttr;
    TNx3DANonScalablePrimAttr(const TNx3DANonScalablePrimAttr&) = default;
    TNx3DANonScalablePrimAttr& operator=(const TNx3DANonScalablePrimAttr&) = default;

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    /// The non-scalable's undo, or only the pop when this application did not scale.
    void OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;
    PKeMetaType* GetMeta() const override;

    WBxResult PostRestoreMigrate(PKeMetaContext& context);
};

/// Turns annotation text so that it is never seen from behind or upside down.
class TNx3DAAlwaysReadablePrimAttr : public TNxPrimitiveAttr {
public:
    TNx3DAAlwaysReadablePrimAttr(const BqGePoint3d& origin, const BqGeVector3d& direction, int priority = 1)
        : TNxPrimitiveAttr(priority), m_origin(origin), m_direction(direction) {}
    explicit TNx3DAAlwaysReadablePrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNx3DAAlwaysReadablePrimAttr(const TNx3DAAlwaysReadablePrimAttr&) = default;
    TNx3DAAlwaysReadablePrimAttr& operator=(const TNx3DAAlwaysReadablePrimAttr&) = default;

    const BqGePoint3d& GetOrigin() const { return m_origin; }
    void SetOrigin(const BqGePoint3d& origin) { m_origin = origin; }
    const BqGeVector3d& GetDirection() const { return m_direction; }
    void SetDirection(const BqGeVector3d& direction) { m_direction = direction; }
    /// `viewing` the camera's viewing matrix, `model` the modelling matrix, `extra` applied last.
    virtual BqGeMatrix3d GetAlwaysReadableXform(const BqGeMatrix3d& viewing, const BqGeMatrix3d& model,
                                                const BqGeMatrix3d& extra);
    virtual BqGeMatrix3d GetAlwaysReadableXform(QGxDrawTarget* target, const BqGeMatrix3d& model,
                                                const BqGeMatrix3d& extra);

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::e3DAAlwaysReadable; }
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    void AddToXML(TNxXMLContext* context) const override;
    PKeMetaType* GetMeta() const override;

    template <class Io> void Fields(Io& io) { io(m_origin, m_direction); }
    TNX_PRIMATTR_STORED(TNx3DAAlwaysReadablePrimAttr);
    void LoadMigrate(PKeStream& stream);
    WBxResult PostRestoreMigrate(PKeMetaContext& context);

private:
    BqGePoint3d m_origin{};
    BqGeVector3d m_direction{1.0, 0.0, 0.0};
};

TNX_PRIMATTR_META(TNxBillboardPrimAttr);
TNX_PRIMATTR_META(TNx3DABillboardPrimAttr);
TNX_PRIMATTR_META(TNxNonScalablePrimAttr);
TNX_PRIMATTR_META(TNx3DANonScalablePrimAttr);
TNX_PRIMATTR_META(TNx3DAAlwaysReadablePrimAttr);
