#pragma once

#include <cstdint>

/// What a frame drew.
struct QGxDrawStatistics {
    std::uint32_t m_drawCalls = 0;
    std::uint32_t m_triangles = 0;
    std::uint32_t m_lines = 0;
    std::uint32_t m_points = 0;
    std::uint32_t m_textureBinds = 0;
    double m_milliseconds = 0.0;
    friend bool operator==(const QGxDrawStatistics&, const QGxDrawStatistics&) = default;
};

/// Counts of the changes a view saw since the graphics system last caught up.
struct QGxChangeData {
    std::uint32_t m_geometryChanges = 0;
    std::uint32_t m_attributeChanges = 0;
    std::uint32_t m_viewChanges = 0;
    void Clear() { *this = QGxChangeData(); }
    friend bool operator==(const QGxChangeData&, const QGxChangeData&) = default;
};

/// Where the graphics system's merging of small items stands.
enum QGxConsolidationState : std::int32_t {
    eQGxConsolidationNone = 0,
    eQGxConsolidationPending = 1,
    eQGxConsolidationDone = 2,
};
