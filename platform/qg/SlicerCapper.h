#pragma once

#include "bqge/Plane.h"
#include "qg/Color.h"
#include "qg/Material.h"

#include <array>
#include <cstdint>
#include <vector>

class BqGePoint3d;
class QGxDrawTarget;
class QGxDrawTargetStack;
class QGxImage;
class PKeStream;

/// Something the slicer-capper slices and caps: it can draw itself onto the current draw target and
/// report its box (in the model space in force when the capper draws).
class QGxSliceCapObject {
public:
    virtual ~QGxSliceCapObject() = default;
    virtual void Draw() = 0;
    virtual void GetBoundingBox(BqGePoint3d& min, BqGePoint3d& max) const = 0;
    /// The cap's own material, or null for the capper's.
    virtual const QGxMaterial* GetCapMaterial() const { return nullptr; }
    virtual QGxImage* GetCapTexture() const { return nullptr; }
    /// Transparent objects are sliced but not capped.
    virtual bool IsTransparent() const { return false; }
    /// Whether the object is closed, so that its cut can be capped.
    virtual bool IsCapped() const { return true; }
};

/// One plane of a section view, as attributes store it.
struct QGxSectionPlaneDesc {
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);

    BqGePlane m_plane;
    bool m_enabled = true;
    std::int32_t m_flags = 0;
    friend bool operator==(const QGxSectionPlaneDesc& a, const QGxSectionPlaneDesc& b) {
        return a.m_plane == b.m_plane && a.m_enabled == b.m_enabled && a.m_flags == b.m_flags;
    }
};

class QGxSectionPlaneDescs {
public:
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    std::vector<QGxSectionPlaneDesc>& Get() { return m_planes; }
    const std::vector<QGxSectionPlaneDesc>& Get() const { return m_planes; }
    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_planes.size()); }
    friend bool operator==(const QGxSectionPlaneDescs&, const QGxSectionPlaneDescs&) = default;

private:
    std::vector<QGxSectionPlaneDesc> m_planes;
};

/// How the cut faces of a section are filled.
struct QGxCappingStyle {
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);

    bool m_capping = true;
    QGxMaterial m_material{QGxColor(0.7529f, 0.7529f, 0.7529f, 1.0f)};
    QGxColor m_edgeColor{0.0f, 0.0f, 0.0f, 1.0f};
    std::int32_t m_hatchPattern = 0;
    friend bool operator==(const QGxCappingStyle&, const QGxCappingStyle&) = default;
};

/// Draws objects cut by one or two planes and fills the cut faces of closed objects. Slicing modes: 0 none,
/// 1 plane 0, 2 both planes (away is what either cuts), 3 both planes (away is what both cut). Planes are
/// in the model space in force on the target when drawing; each keeps the side its normal points to.
///
/// Capping uses the target's mask: the object is drawn into the mask with `eMaskInvert`, so that the
/// parts of the plane that lie inside the closed object are marked an odd number of times, and the cap,
/// a square on the plane covering the object's box, is drawn where the mask is marked; the mask is
/// cleared again. A target without a mask slices but does not cap.
class QGxSlicerCapper {
public:
    enum ESlicingMode : std::int32_t { eNoSlicing = 0, eOnePlane = 1, eCutByEither = 2, eCutByBoth = 3 };

    explicit QGxSlicerCapper(std::int32_t mode = eNoSlicing) : m_mode(mode) {}
    virtual ~QGxSlicerCapper() = default;

    std::int32_t GetSlicingMode() const { return m_mode; }
    void SetSlicingMode(std::int32_t mode) { m_mode = mode; }
    void EnableCapping(bool on) { m_capping = on; }
    bool IsCappingEnabled() const { return m_capping; }
    /// 0, 1 or 2, by the slicing mode.
    std::int32_t GetNumberOfPlanes() const;
    void SetPlane(std::int32_t index, const BqGePlane& plane);
    const BqGePlane& GetPlane(std::int32_t index) const;
    /// With two planes, whether the outline on each plane lies behind the other plane rather than in front.
    void SetOtherSide(bool on) { m_otherSide = on; }
    bool GetOtherSide() const { return m_otherSide; }
    void SetCapMaterial(const QGxMaterial& material) { m_capMaterial = material; }
    const QGxMaterial& GetCapMaterial() const { return m_capMaterial; }
    /// Not owned.
    void SetCapTexture(QGxImage* texture) { m_capTexture = texture; }
    QGxImage* GetCapTexture() const { return m_capTexture; }

    /// Draws the object sliced and capped on the top of the stack.
    virtual void Draw(QGxSliceCapObject& object, QGxDrawTargetStack& stack);
    void Draw(QGxSliceCapObject& object, QGxDrawTarget* target);
    /// The box against plane `index`: -1 wholly on the side it cuts away, 1 wholly kept, 0 across.
    std::int32_t TestExtentVsPlane(const BqGePoint3d& min, const BqGePoint3d& max, std::int32_t index) const;

private:
    void DrawCap(QGxSliceCapObject& object, QGxDrawTarget& target, std::int32_t index,
                 const std::vector<BqGePlane>& others);

    std::int32_t m_mode = eNoSlicing;
    bool m_capping = true;
    bool m_otherSide = false;
    std::array<BqGePlane, 2> m_planes{};
    QGxMaterial m_capMaterial{QGxColor(0.7529f, 0.7529f, 0.7529f, 1.0f)};
    QGxImage* m_capTexture = nullptr;
};

/// The slicer-capper of scene nodes.
class QGxSlicerCapper1Q1H3Q : public QGxSlicerCapper {
public:
    using QGxSlicerCapper::QGxSlicerCapper;
};
