/*
 * Implements the image copy filter, the routine that runs a filter over an image, and a holder
 * that keeps a logical context applied to a target for its own lifetime.
 */
#include "qg/Resources.h"

#include "qg/DrawTarget.h"
#include "qg/Image.h"
#include "qg/ImmediateContexts.h"

#include <algorithm>
#include <cstring>

bool QGxCopyImageFilter::Filter(std::uint32_t* pixels, std::int32_t width, std::int32_t height) {
    if (!pixels || !m_source || !m_source->IsUsable() || width <= 0 || height <= 0)
        return false;
    const std::int32_t w = std::min(width, m_source->GetWidth());
    const std::int32_t h = std::min(height, m_source->GetHeight());
    const std::uint8_t* src = m_source->GetPixels();
    // The two rasters may differ in width, so each row is located by its own raster's stride and
    // only the shared columns are copied.
    for (std::int32_t y = 0; y < h; ++y)
        std::memcpy(pixels + static_cast<std::size_t>(y) * width,
                    src + static_cast<std::size_t>(y) * m_source->GetWidth() * 4, static_cast<std::size_t>(w) * 4);
    return true;
}

bool QGxApplyImageFilter(QGxImage& image, QGxImageFilter& filter) {
    if (!image.IsUsable() || image.IsShared())
        return false;
    // The filter works on a copy, so one that fails halfway leaves the image untouched.
    std::vector<std::uint32_t> buffer(static_cast<std::size_t>(image.GetWidth()) * image.GetHeight());
    std::memcpy(buffer.data(), image.GetPixels(), buffer.size() * 4);
    if (!filter.Filter(buffer.data(), image.GetWidth(), image.GetHeight()))
        return false;
    std::memcpy(image.GetPixels(), buffer.data(), buffer.size() * 4);
    return true;
}

QGx2DRetainedLogicContextHolder::QGx2DRetainedLogicContextHolder(QGxDrawTarget* target) : m_target(target) {
    if (m_target)
        m_target->ApplyLogicalContext(&m_context);
}

// Passes the same context address as the constructor did, so the target must outlive this holder.
QGx2DRetainedLogicContextHolder::~QGx2DRetainedLogicContextHolder() {
    if (m_target)
        m_target->UnApplyLogicalContext(&m_context);
}
