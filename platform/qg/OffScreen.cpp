/*
 * Sizes a memory image for a scaled device rectangle and fills it with what the attached target
 * drew. Capturing resizes the image to whatever the target reads back.
 */
#include "qg/OffScreen.h"

#include "qg/DrawTarget.h"

#include <cmath>
#include <cstring>

bool QGxOffScreen::Initialize(const QGxDevice*, const CRect& rect, bool squareOrTaller, float scale) {
    const double w = std::floor(rect.Width() * static_cast<double>(scale));
    const double h = std::floor(rect.Height() * static_cast<double>(scale));
    // The test runs on doubles because casting an out-of-range value is undefined, and its negated
    // form also rejects NaN. A 101 by 51 rectangle at scale 0.5 gives 50 by 25.
    if (!(w >= 1.0 && h >= 1.0 && w <= QGxImage::kMaxSide && h <= QGxImage::kMaxSide) ||
        !QGxImage::IsValidSize(static_cast<std::int64_t>(w), static_cast<std::int64_t>(h)))
        return false;
    if (!m_image.SetSize(static_cast<std::int32_t>(w), static_cast<std::int32_t>(h)))
        return false;
    m_sourceRect = rect;
    m_scale = scale;
    m_squareOrTaller = squareOrTaller;
    m_device.SetRect(CRect(0, 0, static_cast<LONG>(w), static_cast<LONG>(h)));
    return true;
}

bool QGxOffScreen::Capture() {
    if (!m_target)
        return false;
    QGxPixels pixels;
    // Failing here leaves the previous image untouched.
    if (!m_target->ReadPixels(pixels).IsOk() || pixels.m_width <= 0 || pixels.m_height <= 0)
        return false;
    if (!m_image.SetSize(pixels.m_width, pixels.m_height))
        return false;
    std::memcpy(m_image.GetPixels(), pixels.m_rgba.data(), pixels.m_rgba.size());
    return true;
}
