#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Point2d.h"
#include "bqge/Point3d.h"
#include "qg/Camera.h"
#include "scene/BBox.h"

#include <cstdint>

/// One zone of a broken view: the corners of its clip region and the transform that moves its content.
class TNxBrokenZone {
public:
    TNxBrokenZone() = default;
    TNxBrokenZone(const BqGePoint3d& first, const BqGePoint3d& second, const BqGeMatrix3d& transform)
        : m_first(first), m_second(second), m_transform(transform) {}
    TNxBrokenZone(const TNxBrokenZone&) = default;
    TNxBrokenZone& operator=(const TNxBrokenZone&) = default;
    virtual ~TNxBrokenZone() = default;
    void Copy(const TNxBrokenZone& other) { *this = other; }

    BqGePoint3d m_first{};
    BqGePoint3d m_second{};
    BqGeMatrix3d m_transform = BqGeMatrix3d::kIdentity;
};

/// The camera a drawing view draws a scene with instead of its own: view states, the view's transform
/// and box on the paper, scale and centre, the camera, and the clip region of a broken-view zone.
class TNxOverrideCamera {
public:
    enum EViewState : std::uint8_t { eViewState1 = 1, eViewState2 = 2, eViewState4 = 4 };

    TNxOverrideCamera() = default;
    /// Translated by `offset`; marked initialised.
    TNxOverrideCamera(const BqGeVector3d& offset, const BBox& boxInPaper, double scale, const BqGePoint2d& center,
                      const QGxWorldCamera& camera);
    /// A copy is always initialised, whatever the source says.
    TNxOverrideCamera(const TNxOverrideCamera& other) { Copy(other); }
    TNxOverrideCamera& operator=(const TNxOverrideCamera& other) {
        Copy(other);
        return *this;
    }
    virtual ~TNxOverrideCamera() = default;

    /// Every bit of `states` is set.
    bool GetViewState(std::uint8_t states) const { return (m_viewStates & states) == states; }
    void SetViewState(std::uint8_t states, bool on) {
        m_viewStates = static_cast<std::uint8_t>(on ? m_viewStates | states : m_viewStates & ~states);
    }
    void SetViewStates(bool first, bool second, bool third);
    bool IsSameViewStates(bool first, bool second, bool third) const;

    void SetViewXform(const BqGeMatrix3d& xform) { m_viewXform = xform; }
    const BqGeMatrix3d& GetViewXform() const { return m_viewXform; }
    const BBox& GetBoxInPaper() const { return m_boxInPaper; }
    void SetBoxInPaper(const BBox& box) { m_boxInPaper = box; }
    double GetScale() const { return m_scale; }
    void SetScale(double scale) { m_scale = scale; }
    const BqGePoint2d& GetCenter() const { return m_center; }
    void SetCenter(const BqGePoint2d& center) { m_center = center; }
    /// Also marks the record initialised.
    void SetCamera(const QGxWorldCamera& camera) {
        m_camera = camera;
        m_initialized = true;
    }
    const QGxWorldCamera& GetCamera() const { return m_camera; }
    bool GetClip() const { return m_clip; }
    void SetClip(bool clip) { m_clip = clip; }
    void GetClipRegion(BqGePoint3d& first, BqGePoint3d& second) const {
        first = m_zone.m_first;
        second = m_zone.m_second;
    }
    void SetClipRegion(const BqGePoint3d& first, const BqGePoint3d& second) {
        m_zone.m_first = first;
        m_zone.m_second = second;
    }
    void SetZone(const TNxBrokenZone& zone) { m_zone = zone; }
    const BqGeMatrix3d& GetZoneXfm() const { return m_zone.m_transform; }
    void SetZoneXfm(const BqGeMatrix3d& xform) { m_zone.m_transform = xform; }
    bool IsInitlialized() const { return m_initialized; }
    void IsInitlialized(bool on) { m_initialized = on; }

private:
    void Copy(const TNxOverrideCamera& other);

    std::uint8_t m_viewStates = 0;
    BqGeMatrix3d m_viewXform = BqGeMatrix3d::kIdentity;
    BBox m_boxInPaper{};
    double m_scale = 1.0;
    BqGePoint2d m_center{0.0, 0.0};
    QGxWorldCamera m_camera{2.0, 2.0};
    bool m_clip = false;
    TNxBrokenZone m_zone{};
    bool m_initialized = false;
};
