#pragma once

#include "bqge/Matrix3d.h"
#include "qg/DrawTargetSurrogate.h"

/// The draw-target surrogate that highlighted display lists are drawn through: it forwards every operation
/// and tells the items under it whether hot points are drawn and where mask windows are moved.
class DLxHilitedDraw : public QGxDrawTargetSurrogate {
public:
    DLxHilitedDraw() = default;
    explicit DLxHilitedDraw(bool drawHotpoints) : m_drawHotpoints(drawHotpoints) {}
    DLxHilitedDraw(bool drawHotpoints, const BqGeMatrix3d& drawMx) : m_drawHotpoints(drawHotpoints), m_drawMx(drawMx) {}
    DLxHilitedDraw(const DLxHilitedDraw&) = delete;
    DLxHilitedDraw& operator=(const DLxHilitedDraw&) = delete;
    ~DLxHilitedDraw() override = default;

    bool DrawHotpoints() const { return m_drawHotpoints; }
    void SetDrawHotpoints(bool on) { m_drawHotpoints = on; }
    /// Applied by masks to their window outlines.
    const BqGeMatrix3d& DrawMx() const { return m_drawMx; }
    void SetDrawMx(const BqGeMatrix3d& m) { m_drawMx = m; }

private:
    bool m_drawHotpoints = true;
    BqGeMatrix3d m_drawMx{};
};
