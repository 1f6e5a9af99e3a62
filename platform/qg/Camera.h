#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"

#include <cstdint>

/// A view of the world: an eye looking at a target, with a field of view and depth limits. The eye looks
/// down its own -z axis with y up. Field extents are measured in view space at the target distance;
/// depth limits are signed view-space z values, negative in front of the eye (near -1, far -10).
class QGxCamera {
public:
    enum EProjection : std::int32_t { eParallel = 0, ePerspective = 1 };

    QGxCamera() = default;
    /// A parallel camera whose field is `width` by `height`, centred on the target.
    QGxCamera(double width, double height);

    const BqGePoint3d& GetPosition() const { return m_position; }
    const BqGePoint3d& GetTarget() const { return m_target; }
    const BqGeVector3d& GetUpVector() const { return m_up; }
    void SetPosition(const BqGePoint3d& eye) { m_position = eye; }
    void SetTarget(const BqGePoint3d& target) { m_target = target; }
    void SetView(const BqGePoint3d& eye, const BqGePoint3d& target, const BqGeVector3d& up);
    /// Unit vector from the eye to the target; -z of the world when they coincide.
    BqGeVector3d GetViewDirection() const;
    /// Eye to target.
    double GetDistance() const { return m_position.distanceTo(m_target); }

    std::int32_t GetProjectionType() const { return m_projection; }
    bool IsPerspective() const { return m_projection == ePerspective; }
    void SetProjectionType(std::int32_t projection) {
        m_projection = projection == ePerspective ? ePerspective : eParallel;
    }
    void SetPerspective(bool on) { m_projection = on ? ePerspective : eParallel; }

    void SetFieldOfView(double left, double right, double bottom, double top);
    void GetFieldOfView(double& left, double& right, double& bottom, double& top) const;
    /// A field of `width` by `height` centred on the view axis.
    void SetViewExtents(double width, double height);
    double GetViewWidth() const { return m_right - m_left; }
    double GetViewHeight() const { return m_top - m_bottom; }

    void SetDepthLimits(double nearZ, double farZ);
    void GetDepthLimits(double& nearZ, double& farZ) const;
    double GetNearZ() const { return m_near; }
    double GetFarZ() const { return m_far; }

    /// World to view space: the eye at the origin looking down -z, the up vector projected onto +y.
    BqGeMatrix3d GetViewingMatrix() const;
    /// View space to clip space. After the division by w, x and y run from -1 to 1 across the field (y up)
    /// and z from 0 at the near limit to 1 at the far limit. A field whose shape differs from
    /// `aspect` (width over height; 0 keeps the field) is widened about its centre to match it. A near limit
    /// at or behind the eye of a perspective camera is moved in front of it; equal limits give depth 0.
    BqGeMatrix3d GetProjectionMatrix(double aspect = 0.0) const;
    /// The field actually shown for a viewport of the given aspect.
    void GetFittedFieldOfView(double aspect, double& left, double& right, double& bottom, double& top) const;
    /// The near and far distances in front of the eye that a perspective projection uses.
    void GetPerspectiveDepths(double& nearDistance, double& farDistance) const;

    /// Exact comparison of every property.
    friend bool operator==(const QGxCamera& a, const QGxCamera& b);

private:
    BqGePoint3d m_position{0.0, 0.0, 5.5};
    BqGePoint3d m_target{0.0, 0.0, 0.0};
    BqGeVector3d m_up{0.0, 1.0, 0.0};
    std::int32_t m_projection = eParallel;
    double m_left = -1.0;
    double m_right = 1.0;
    double m_bottom = -1.0;
    double m_top = 1.0;
    double m_near = -1.0;
    double m_far = -10.0;
};

/// A camera placed by its eye point, the form that picking asks for the eye of.
class QGxEyepointCamera : public QGxCamera {
public:
    using QGxCamera::QGxCamera;
};

/// The camera of a view.
class QGxWorldCamera : public QGxEyepointCamera {
public:
    using QGxEyepointCamera::QGxEyepointCamera;
    QGxWorldCamera() = default;
};
