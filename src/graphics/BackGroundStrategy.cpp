/*
 * Chooses between the stored gradient and the override pair: the overrides count only when both
 * differ from notAColor, so a single real override colour changes nothing.
 */
#include "graphics/BackGroundStrategy.h"

bool TNxBackGroundStrategy::HasOverrides() const {
    return m_overrideTop != QGxColor::notAColor && m_overrideBottom != QGxColor::notAColor;
}

bool TNxBackGroundStrategy::IsUsingGradedBackground() const { return HasOverrides() || m_graded; }

const QGxColor& TNxBackGroundStrategy::GetBackgroundColor1() const { return HasOverrides() ? m_overrideTop : m_color1; }

const QGxColor& TNxBackGroundStrategy::GetBackgroundColor2() const {
    return HasOverrides() ? m_overrideBottom : m_color2;
}
