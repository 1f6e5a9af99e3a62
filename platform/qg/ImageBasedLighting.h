#pragma once

#include "wbx/String16.h"

#include <cstdint>

/// An environment image: where it comes from and how it is placed.
struct QGxImageDesc {
    WBxString16 m_file;
    std::int32_t m_width = 0;
    std::int32_t m_height = 0;
    /// Degrees about the world's up axis.
    float m_rotation = 0.0f;
    float m_exposure = 0.0f;
};

/// Lighting from an environment image, for the graphics system.
struct QGxImageBasedLighting {
    QGxImageDesc m_image;
    float m_intensity = 1.0f;
    bool m_enabled = false;
};
