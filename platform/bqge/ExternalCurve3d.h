#pragma once

#include "bqge/Curve3d.h"

/// A curve handed over from another modeller, kept in its native form (which this library evaluates as
/// one of its own curves). Every query is answered by the native curve.
class BqGeExternalCurve3d : public BqGeCurve3d {
public:
    BqGeExternalCurve3d() = default;
    explicit BqGeExternalCurve3d(const BqGeCurve3d& native) : m_native(native.copy()) {}
    BqGeExternalCurve3d(const BqGeExternalCurve3d& other)
        : BqGeCurve3d(other), m_native(other.m_native ? other.m_native->copy() : nullptr) {}
    BqGeExternalCurve3d& operator=(const BqGeExternalCurve3d& other) {
        m_native = other.m_native ? other.m_native->copy() : nullptr;
        return *this;
    }

    /// A new copy of the native curve in `nativeCurve`, which the caller then owns; false, and null,
    /// when there is none.
    bool isNativeCurve(BqGeCurve3d*& nativeCurve) const {
        nativeCurve = m_native ? m_native->copy().release() : nullptr;
        return nativeCurve != nullptr;
    }

    std::unique_ptr<BqGeCurve3d> copy() const override { return std::make_unique<BqGeExternalCurve3d>(*this); }
    BqGe::EntityId type() const override { return BqGe::kExternalCurve3d; }
    void getInterval(double& lo, double& hi) const override {
        lo = hi = 0.0;
        if (m_native)
            m_native->getInterval(lo, hi);
    }
    BqGePoint3d evalPoint(double param) const override { return m_native ? m_native->evalPoint(param) : BqGePoint3d(); }
    void evalDerivs(double param, BqGePoint3d& point, BqGeVector3d& d1, BqGeVector3d& d2) const override {
        if (m_native)
            return m_native->evalDerivs(param, point, d1, d2);
        point = BqGePoint3d();
        d1 = d2 = BqGeVector3d();
    }
    BqGeCurve3d& transformBy(const BqGeMatrix3d& m) override {
        if (m_native)
            m_native->transformBy(m);
        return *this;
    }
    BqGeBoundBlock3d orthoBoundBlock() const override {
        return m_native ? m_native->orthoBoundBlock() : BqGeBoundBlock3d();
    }
    double paramOf(const BqGePoint3d& p, const BqGeTol& tol = BqGeContext::gTol) const override {
        return m_native ? m_native->paramOf(p, tol) : 0.0;
    }
    double paramClosestToLinear(const BqGeLinearEnt3d& line) const override {
        return m_native ? m_native->paramClosestToLinear(line) : 0.0;
    }
    int sampleCount() const override { return m_native ? m_native->sampleCount() : 1; }
    double sampleParam(int i) const override { return m_native ? m_native->sampleParam(i) : 0.0; }

private:
    std::unique_ptr<BqGeCurve3d> m_native;
};
