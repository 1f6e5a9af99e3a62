#pragma once

#include "qg/Camera.h"

/// Maps a driving value, such as the time since a view transition began, to the fraction of the
/// transition done. Values before the domain give 0 and values after it 1.
class TNxInterpolatorProfile {
public:
    virtual ~TNxInterpolatorProfile() = default;
    void SetDomain(double a, double b) {
        m_a = a;
        m_b = b;
    }
    virtual double GetParameter(double x) const = 0;

protected:
    /// Where `x` lies in the domain, from 0 to 1; -1 before it and 2 after it. A domain of one value gives
    /// 1 there.
    double Fraction(double x) const;

private:
    double m_a = 0.0;
    double m_b = 1.0;
};

/// Constant speed.
class TNxInterpolatorProfileLinear : public TNxInterpolatorProfile {
public:
    double GetParameter(double x) const override;
};

/// Slow at both ends: (sin((u - 0.5) pi) + 1) / 2.
class TNxInterpolatorProfileSinusoidal : public TNxInterpolatorProfile {
public:
    double GetParameter(double x) const override;
};

/// Keeps the two breakpoints of an accelerate-then-decelerate curve; evaluates as the linear profile.
class TNxInterpolatorProfileParabolic : public TNxInterpolatorProfile {
public:
    TNxInterpolatorProfileParabolic() = default;
    TNxInterpolatorProfileParabolic(double p, double q) : m_p(p), m_q(q) {}
    double GetParameter(double x) const override;
    double GetP() const { return m_p; }
    double GetQ() const { return m_q; }

private:
    double m_p = 0.25;
    double m_q = 0.75;
};

/// The cameras between two views: target and distance move linearly, the orientation turns the short way
/// round about one axis, and the field of view moves linearly.
class TNxWorldCameraInterpolator {
public:
    TNxWorldCameraInterpolator() = default;
    /// The result starts as a copy of `start`.
    TNxWorldCameraInterpolator(const QGxWorldCamera& start, const QGxWorldCamera& end)
        : m_start(start), m_end(end), m_result(start) {}
    virtual ~TNxWorldCameraInterpolator() = default;
    TNxWorldCameraInterpolator(const TNxWorldCameraInterpolator&) = default;
    TNxWorldCameraInterpolator& operator=(const TNxWorldCameraInterpolator&) = default;

    /// The camera at fraction `t` (not clamped: values outside [0, 1] extrapolate). The reference stays
    /// valid until the next call.
    const QGxWorldCamera& GetCamera(float t);

    const QGxWorldCamera& GetStart() const { return m_start; }
    const QGxWorldCamera& GetEnd() const { return m_end; }

private:
    QGxWorldCamera m_start{2.0, 2.0};
    QGxWorldCamera m_end{2.0, 2.0};
    QGxWorldCamera m_result{2.0, 2.0};
};
