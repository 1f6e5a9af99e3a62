/*
 * Turns a line style's width and dash pattern into device pixels. The width method is also used by
 * the pattern method, which stretches built-in patterns by it. An empty pattern list means a solid
 * line.
 */
#include "qg/LineStyle.h"

#include <algorithm>
#include <cmath>

namespace {
// Dash and gap lengths in pixels of the built-in patterns, at width 1.
struct BuiltInPattern {
    QGxLineStyle::EPattern pattern;
    std::vector<double> lengths;
};
// Gives a reference to static data, empty for a pattern not in the table.
const std::vector<double>& BuiltInLengths(QGxLineStyle::EPattern pattern) {
    static const BuiltInPattern kPatterns[] = {
        {QGxLineStyle::eLongDash, {12.0, 4.0}},
        {QGxLineStyle::eShortDash, {6.0, 4.0}},
        {QGxLineStyle::eDotted, {2.0, 3.0}},
        {QGxLineStyle::eDotDash, {10.0, 3.0, 2.0, 3.0}},
    };
    static const std::vector<double> kNone;
    for (const auto& p : kPatterns)
        if (p.pattern == pattern)
            return p.lengths;
    return kNone;
}
} // namespace

void QGxLineStyle::ScaleDashPatternBy(double factor) {
    for (double& length : m_dashPattern)
        length *= factor;
}

// Never below one pixel. A hybrid width of 0.5 at 4 pixels per unit is 2, but a hybrid screen
// width of 3 raises it to 3.
double QGxLineStyle::GetDeviceWidth(double pixelsPerUnit) const {
    double width = m_width;
    if (m_lineDefinition != eScreenSpace) {
        width = m_width * pixelsPerUnit;
        if (m_lineDefinition == eHybridSpace)
            width = std::max(width, static_cast<double>(m_hybridScreenWidth));
    }
    return std::max(width, 1.0);
}

void QGxLineStyle::GetDevicePattern(double pixelsPerUnit, std::vector<double>& out, double* offset) const {
    out.clear();
    if (offset)
        *offset = 0.0;
    if (m_pattern == eSolid)
        return;
    if (m_pattern == eClientDefined) {
        if (m_lineDefinition == eScreenSpace)
            return; // a client table entry the library does not hold
        // With scale 2 and 10 pixels per unit, a dash of 1.5 becomes 30.
        double factor = m_scale * pixelsPerUnit;
        if (IsScalePatternByWidth())
            factor *= m_width / m_scalePatternBaseWidth;
        for (double length : m_dashPattern)
            out.push_back(length * factor);
        // An infinite or NaN product leaves the offset at 0.
        if (offset && std::isfinite(m_dashOffset * factor))
            *offset = m_dashOffset * factor;
    } else {
        // At width 3 the long dash 12, 4 becomes 36, 12.
        const double widthFactor = std::max(1.0, GetDeviceWidth(pixelsPerUnit));
        for (double length : BuiltInLengths(m_pattern))
            out.push_back(length * widthFactor);
    }
    // A pattern of nothing but zero lengths would never advance: draw it solid.
    if (std::none_of(out.begin(), out.end(), [](double l) { return l > 0.0; }))
        out.clear();
}
