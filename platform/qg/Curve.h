#pragma once

#include "qg/Point3f.h"

#include <cstdint>
#include <vector>

class BqGeCurve2d;
class BqGeCurve3d;
class QGxDrawTarget;

/// What `QGxCurve` and `QGxCurve2` share: the tessellation cache, the deviation and the fill flag.
class QGxCurveBase {
public:
    bool IsFilled() const { return m_filled; }
    bool GetFilled() const { return m_filled; }
    void SetFilled(bool filled) { m_filled = filled; }
    /// Drops the tessellation, after the curve changed.
    void Invalidate();
    /// The points of the last tessellation, in model space (z 0 for plane curves).
    const std::vector<QGxPoint3f>& GetPoints() const { return m_points; }

    /// Most points a tessellation makes.
    static constexpr std::size_t kMaxPoints = 65536;

protected:
    ~QGxCurveBase() = default;
    QGxCurveBase(double deviation, bool filled) : m_deviation(deviation > 0.0 ? deviation : 0.0), m_filled(filled) {}
    /// The tolerance in model units for `target`, at the depth of the box (min, max).
    double ToleranceFor(const QGxDrawTarget& target, const double min[3], const double max[3]) const;
    virtual bool GetBox(double min[3], double max[3]) const = 0;

    std::vector<QGxPoint3f> m_points;
    double m_tessellatedFor = 0.0; ///< the tolerance of m_points; 0 when there is none

private:
    /// Largest chord deviation in model units; 0 means half a pixel on the target tessellated for.
    double m_deviation = 0.0;
    bool m_filled = false;
};

/// A 3D curve of the geometry library as the draw target draws it. It does not own the curve: it is bound
/// to one and may be bound again; the curve must outlive the binding.
class QGxCurve : public QGxCurveBase {
public:
    explicit QGxCurve(const BqGeCurve3d* curve = nullptr, double deviation = 0.0, bool filled = false)
        : QGxCurveBase(deviation, filled), m_curve(curve) {}

    const BqGeCurve3d* GetCurve() const { return m_curve; }
    /// Binds to another curve (or none); the tessellation is dropped.
    void SetCurve(const BqGeCurve3d* curve);
    /// Tessellates for the target's current view when the cached points are too coarse or too fine.
    const std::vector<QGxPoint3f>& Tessellate(const QGxDrawTarget& target);
    /// Tessellates to a deviation in model units.
    const std::vector<QGxPoint3f>& Tessellate(double tolerance);

private:
    bool GetBox(double min[3], double max[3]) const override;
    const BqGeCurve3d* m_curve = nullptr;
};

/// A 2D curve of the geometry library, drawn in the xy plane of model space. Binding as for `QGxCurve`.
class QGxCurve2 : public QGxCurveBase {
public:
    explicit QGxCurve2(const BqGeCurve2d* curve = nullptr, double deviation = 0.0, bool filled = false)
        : QGxCurveBase(deviation, filled), m_curve(curve) {}

    const BqGeCurve2d* GetCurve() const { return m_curve; }
    void SetCurve(const BqGeCurve2d* curve);
    const std::vector<QGxPoint3f>& Tessellate(const QGxDrawTarget& target);
    const std::vector<QGxPoint3f>& Tessellate(double tolerance);

private:
    bool GetBox(double min[3], double max[3]) const override;
    const BqGeCurve2d* m_curve = nullptr;
};
