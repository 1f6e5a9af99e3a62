/*
 * Keeps a raster as one tightly packed byte array, four bytes to a pixel. Operations that change
 * the size check it before allocating, and those that keep old pixels build a second array and
 * swap it in last, so a refusal leaves the image as it was. Pixel changes end by taking a new
 * revision, which tells holders of a texture to refresh it.
 */
#include "qg/Image.h"

#include <stb_image_resize.h>

#include <atomic>
#include <cstring>

// Relaxed order is enough: the numbers need only differ, and they order no other memory.
std::uint32_t QGxImage::NextRevision() {
    static std::atomic<std::uint32_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// An invalid size leaves the image empty, 0 by 0.
QGxImage::QGxImage(std::int32_t width, std::int32_t height) { SetSize(width, height); }

bool QGxImage::SetSize(std::int32_t width, std::int32_t height) {
    if (m_shared || !IsValidSize(width, height))
        return false;
    m_width = width;
    m_height = height;
    m_pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    Touch();
    return true;
}

bool QGxImage::Resize(std::int32_t width, std::int32_t height) {
    if (m_shared || !IsValidSize(width, height))
        return false;
    // Nothing changes here, so the revision stays and textures are not refreshed.
    if (width == m_width && height == m_height)
        return true;
    std::vector<std::uint8_t> scaled(static_cast<std::size_t>(width) * height * 4, 0);
    // An image without pixels skips the scaling and becomes transparent black. The strides of 0
    // mean rows without padding.
    if (IsUsable() && !stbir_resize_uint8(m_pixels.data(), m_width, m_height, 0, scaled.data(), width, height, 0, 4))
        return false;
    m_pixels.swap(scaled);
    m_width = width;
    m_height = height;
    Touch();
    return true;
}

bool QGxImage::AddBorder(std::int32_t border, const QGxColor& color) {
    if (m_shared || border < 0)
        return false;
    if (border == 0)
        return true;
    // 64-bit sums keep a huge border from overflowing before the size is checked.
    const std::int64_t w = static_cast<std::int64_t>(m_width) + 2 * static_cast<std::int64_t>(border);
    const std::int64_t h = static_cast<std::int64_t>(m_height) + 2 * static_cast<std::int64_t>(border);
    if (!IsValidSize(w, h))
        return false;
    std::vector<std::uint8_t> grown(static_cast<std::size_t>(w * h * 4));
    const std::uint32_t fill = color.ToRGBA8();
    for (std::size_t i = 0; i < grown.size(); i += 4)
        std::memcpy(&grown[i], &fill, 4);
    // A 4 by 2 image with border 1 becomes 6 by 4; its first row lands at pixel 1 * 6 + 1 = 7,
    // byte 28. An empty image has no rows to copy and becomes all border.
    for (std::int32_t y = 0; y < m_height; ++y)
        std::memcpy(&grown[((y + border) * w + border) * 4], &m_pixels[static_cast<std::size_t>(y) * m_width * 4],
                    static_cast<std::size_t>(m_width) * 4);
    m_pixels.swap(grown);
    m_width = static_cast<std::int32_t>(w);
    m_height = static_cast<std::int32_t>(h);
    Touch();
    return true;
}

// The revision changes at the call, not at the writes: after later writes through a kept pointer,
// call `Touch`. A change of size can invalidate the pointer.
std::uint8_t* QGxImage::GetPixels() {
    if (m_shared)
        return nullptr;
    Touch();
    return m_pixels.data();
}

// Outside the raster the result is 0, the same as a transparent black pixel.
std::uint32_t QGxImage::GetPixel(std::int32_t x, std::int32_t y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    std::uint32_t v = 0;
    std::memcpy(&v, &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4], 4);
    return v;
}

void QGxImage::SetPixel(std::int32_t x, std::int32_t y, std::uint32_t rgba) {
    if (m_shared || x < 0 || y < 0 || x >= m_width || y >= m_height)
        return;
    std::memcpy(&m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4], &rgba, 4);
    Touch();
}

// The outputs are written even when the result is false.
bool QGxImage::GetModelSize(double& width, double& height) const {
    width = m_modelWidth;
    height = m_modelHeight;
    return m_hasModelSize;
}

void QGxImage::SetModelSize(double width, double height) {
    m_modelWidth = width;
    m_modelHeight = height;
    m_hasModelSize = true;
}
