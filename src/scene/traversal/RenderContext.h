#pragma once

#include "scene/traversal/SceneContext.h"

#include <cstdint>

/// Counters of one render, filled by the code that draws.
class TNxRenderStatistics {
public:
    struct FrameRate {
        double framesPerSecond = 0.0;
        double lastFrameSeconds = 0.0;
        std::uint32_t frames = 0;
    };
    /// The graphics library's tally of what a draw sent.
    struct DrawStatistics {
        std::uint64_t primitives = 0;
        std::uint64_t vertices = 0;
        std::uint64_t lists = 0;
    };

    /// Zeroes the three counters and the draw statistics.
    void Reset();
    /// Zeroes the frame rate and marks the next frame the first.
    void ResetFrameRate();

    std::uint32_t m_nodesRendered = 0;
    std::uint32_t m_itemsRendered = 0;
    std::uint32_t m_nodesCulled = 0;
    FrameRate m_frameRate{};
    bool m_firstFrame = true;
    DrawStatistics m_drawStatistics{};

    /// The statistics shared by every render context that is given none.
    static TNxRenderStatistics& Default();
};

/// The context of a drawing walk.
class TNxRenderContext : public TNxSceneContext {
public:
    using TNxSceneContext::TNxSceneContext;
    ~TNxRenderContext() override;

    /// Not owned.
    void SetStatistics(TNxRenderStatistics* statistics) { m_statistics = statistics; }
    TNxRenderStatistics& GetStatistics() const { return *m_statistics; }

private:
    TNxRenderStatistics* m_statistics = &TNxRenderStatistics::Default();
};
