#pragma once

#include "bqge/Point2d.h"
#include "bqge/Point3d.h"
#include "qg/Color.h"
#include "qg/LogicalContext.h"
#include "wbx/GUID.h"

#include <cstdint>

class QGxStyleAssetProxy;
namespace veltrin::platform::assets {
class IAssetInstance;
}
class QGxDrawTarget;

/// Tells the target that what follows is drawn in a special immediate way (kind 0x20000 billboard,
/// 0x400 non-scalable, 0x80000 view placement). Unapplied with a plain context of the same kind.
class QGxImmediateDrawConetxt : public QGxLogicalContext {
public:
    static constexpr std::int32_t kBillboard = 0x20000;
    static constexpr std::int32_t kNonScalable = 0x400;
    static constexpr std::int32_t kViewPlacement = 0x80000;

    explicit QGxImmediateDrawConetxt(std::int32_t kind) : m_kind(kind) {}
    WBxString16 GetName() const override { return L"<ImmediateRendering>"; }
    std::int32_t GetKind() const override { return m_kind; }

private:
    std::int32_t m_kind = 0;
};

class QGxBillboardDrawConetxt : public QGxImmediateDrawConetxt {
public:
    QGxBillboardDrawConetxt(const BqGePoint3d& anchor, bool nonScalable)
        : QGxImmediateDrawConetxt(kBillboard), m_anchor(anchor), m_nonScalable(nonScalable) {}
    void* GetData() const override { return const_cast<QGxBillboardDrawConetxt*>(this); }
    BqGePoint3d m_anchor;
    bool m_nonScalable = false;
};

class QGxNonScalableDrawConetxt : public QGxImmediateDrawConetxt {
public:
    QGxNonScalableDrawConetxt() : QGxImmediateDrawConetxt(kNonScalable) {}
    void* GetData() const override { return const_cast<QGxNonScalableDrawConetxt*>(this); }
    double m_screenExtent = 0.0;
    BqGePoint3d m_origin;
    double m_modelSpaceSize = 0.0;
    std::int32_t m_scaleIndex = 0;
    bool m_originSize = false;
    double m_scaleFactor = 1.0;
};

class QGxViewPlacementDrawConetxt : public QGxImmediateDrawConetxt {
public:
    QGxViewPlacementDrawConetxt(const BqGePoint2d& screenPoint, const BqGePoint3d& anchor, std::int32_t relativeTo)
        : QGxImmediateDrawConetxt(kViewPlacement), m_screenPoint(screenPoint), m_anchor(anchor),
          m_anchorRelativeTo(relativeTo) {}
    void* GetData() const override { return const_cast<QGxViewPlacementDrawConetxt*>(this); }
    BqGePoint2d m_screenPoint;
    BqGePoint3d m_anchor;
    std::int32_t m_anchorRelativeTo = 0;
};

/// The material asset part of a rendering style, for the graphics system: the asset and the values of a
/// generic material that the style keeps beside it.
class QGxStyleAssetProxy {
public:
    virtual ~QGxStyleAssetProxy() = default;
    /// The style's asset (owned by the style) and its GUID; null when it has none.
    virtual veltrin::platform::assets::IAssetInstance* GetStyleAssetInstance(WBxGUID& guid) const = 0;
    virtual QGxColor GetTintColor() const = 0;
    virtual void SetTintColor(const QGxColor& color) = 0;
    virtual QGxColor GetGenericDiffuseColor() const = 0;
    virtual void SetGenericDiffuseColor(const QGxColor& color) = 0;
    virtual float GetGenericDiffuseFade() const = 0;
    virtual void SetGenericDiffuseFade(float value) = 0;
    virtual float GetGenericGlossiness() const = 0;
    virtual void SetGenericGlossiness(float value) = 0;
    virtual bool GetGenericIsMetal() const = 0;
    virtual void SetGenericIsMetal(bool value) = 0;
    virtual float GetGenericReflectivityAt0Deg() const = 0;
    virtual void SetGenericReflectivityAt0Deg(float value) = 0;
    virtual float GetGenericReflectivityAt90Deg() const = 0;
    virtual void SetGenericReflectivityAt90Deg(float value) = 0;
    virtual float GetGenericTransparency() const = 0;
    virtual void SetGenericTransparency(float value) = 0;
    virtual float GetGenericTranslucency() const = 0;
    virtual void SetGenericTranslucency(float value) = 0;
    virtual float GetGenericRefraction() const = 0;
    virtual void SetGenericRefraction(float value) = 0;
    virtual float GetGenericSelfIllumLuminance() const = 0;
    virtual void SetGenericSelfIllumLuminance(float value) = 0;
    virtual float GetGenericSelfIllumTemp() const = 0;
    virtual void SetGenericSelfIllumTemp(float value) = 0;
};

/// Names the material style being drawn, for the graphics system; the name is the context's type name.
class QGxMavrinMaterialLogicalContext : public QGxLogicalContext {
public:
    QGxMavrinMaterialLogicalContext(WBxString16 name, float value0, float value1, float alphaOverride,
                                    QGxStyleAssetProxy* asset)
        : m_name(std::move(name)), m_value0(value0), m_value1(value1), m_alphaOverride(alphaOverride), m_asset(asset) {}
    WBxString16 GetName() const override { return m_name; }
    void* GetData() const override { return m_asset; }
    float GetValue0() const { return m_value0; }
    float GetValue1() const { return m_value1; }
    /// -1 for none.
    float GetAlphaOverride() const { return m_alphaOverride; }
    QGxStyleAssetProxy* GetAsset() const { return m_asset; }

private:
    WBxString16 m_name;
    float m_value0 = 0.0f;
    float m_value1 = 1.0f;
    float m_alphaOverride = -1.0f;
    QGxStyleAssetProxy* m_asset = nullptr;
};

/// Marks the 2D curves drawn during its life as retained by the graphics system: it applies a context
/// named "<2DRetained>" on construction and unapplies it on destruction.
class QGx2DRetainedLogicContextHolder {
public:
    explicit QGx2DRetainedLogicContextHolder(QGxDrawTarget* target);
    ~QGx2DRetainedLogicContextHolder();
    QGx2DRetainedLogicContextHolder(const QGx2DRetainedLogicContextHolder&) = delete;
    QGx2DRetainedLogicContextHolder& operator=(const QGx2DRetainedLogicContextHolder&) = delete;

private:
    QGxDrawTarget* m_target = nullptr;
    QGxNamedLogicalContext m_context{L"<2DRetained>"};
};
