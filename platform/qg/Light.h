#pragma once

#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"
#include "qg/Color.h"

#include <cstdint>

/// One light source of a draw target. Directions and positions are in world space unless `m_viewSpace`
/// is set, in which case they move with the camera.
struct QGxLight {
    enum EType : std::int32_t { eAmbient = 0, eDirectional = 1, ePoint = 2 };

    EType m_type = eDirectional;
    QGxColor m_color{1.0f, 1.0f, 1.0f, 1.0f};
    /// The direction the light travels in (directional lights).
    BqGeVector3d m_direction{0.0, 0.0, -1.0};
    /// The light's place (point lights).
    BqGePoint3d m_position;
    bool m_viewSpace = true;

    friend bool operator==(const QGxLight& a, const QGxLight& b) {
        return a.m_type == b.m_type && a.m_color == b.m_color &&
               a.m_direction.isEqualTo(b.m_direction, BqGeTol(0, 0)) &&
               a.m_position.isEqualTo(b.m_position, BqGeTol(0, 0)) && a.m_viewSpace == b.m_viewSpace;
    }
};
