/*
 * Resets the counters and the frame rate independently, and supplies the default statistics.
 */
#include "scene/traversal/RenderContext.h"

void TNxRenderStatistics::Reset() {
    m_nodesRendered = m_itemsRendered = m_nodesCulled = 0;
    m_drawStatistics = {};
}

void TNxRenderStatistics::ResetFrameRate() {
    m_frameRate = {};
    m_firstFrame = true;
}

TNxRenderStatistics& TNxRenderStatistics::Default() {
    // Created on the first call and left undeleted, so it outlives static destruction.
    static TNxRenderStatistics* statistics = new TNxRenderStatistics();
    return *statistics;
}

TNxRenderContext::~TNxRenderContext() = default;
