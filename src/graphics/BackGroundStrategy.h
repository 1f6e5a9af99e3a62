#pragma once

#include "qg/Color.h"
#include "wbx/String16.h"

#include <cstdint>

/// How a view paints behind the model: a colour, a gradient of two colours or an image. Override colours,
/// when both are real colours, replace the gradient and force it on.
class TNxBackGroundStrategy {
public:
    enum PositionType : std::int32_t { eCenter = 0, eStretch = 1, eFit = 2, eTile = 3 };

    bool IsUsingGradedBackground() const;
    void SetIsUsingGradedBackground(bool on) { m_graded = on; }
    bool IsUsingBackgroundImage() const { return m_usingImage; }
    void SetIsUsingBackgroundImage(bool on) { m_usingImage = on; }

    const QGxColor& GetBackgroundColor() const { return m_color; }
    void SetBackgroundColor(const QGxColor& color) { m_color = color; }
    /// The top of the gradient: the override top colour when both overrides are set.
    const QGxColor& GetBackgroundColor1() const;
    void SetBackgroundColor1(const QGxColor& color) { m_color1 = color; }
    /// The bottom of the gradient: the override bottom colour when both overrides are set.
    const QGxColor& GetBackgroundColor2() const;
    void SetBackgroundColor2(const QGxColor& color) { m_color2 = color; }
    void SetOverrideTopBottomBkColor(const QGxColor& top, const QGxColor& bottom) {
        m_overrideTop = top;
        m_overrideBottom = bottom;
    }

    /// A stored path; backslashes kept.
    const WBxString16& GetBackgroundImagePath() const { return m_imagePath; }
    void SetBackgroundImagePath(const WBxString16& path) { m_imagePath = path; }
    PositionType GetPositionType() const { return m_position; }
    void SetPositionType(PositionType position) { m_position = position; }
    void GetTileCount(std::int32_t& x, std::int32_t& y) const {
        x = m_tileX;
        y = m_tileY;
    }
    void SetTileCount(std::int32_t x, std::int32_t y) {
        m_tileX = x;
        m_tileY = y;
    }

private:
    bool HasOverrides() const;

    bool m_graded = true;
    bool m_usingImage = false;
    QGxColor m_color{0.0f, 0.0f, 0.0f, 1.0f};
    QGxColor m_color1{0.0f, 0.0f, 0.0f, 1.0f};
    QGxColor m_color2{0.0f, 0.0f, 0.0f, 1.0f};
    WBxString16 m_imagePath;
    PositionType m_position = eFit;
    std::int32_t m_tileX = 2;
    std::int32_t m_tileY = 2;
    QGxColor m_overrideTop = QGxColor::notAColor;
    QGxColor m_overrideBottom = QGxColor::notAColor;
};
