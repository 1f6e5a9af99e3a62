/*
 * Builds the line and triangle geometry of the marker symbols once and hands out shared references
 * to it. The first call of QGxGLMarker fills a table by running Make for each slot, and Make
 * assembles a shape from small helpers that append to the shape they are given. After that a
 * lookup is a range check and an array access, and the references stay valid until the process
 * ends.
 */
#include "qg/gl/MarkerShapes.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int kCircleSides = 24;
constexpr int kSymbolCount = 14;
constexpr float kDot = 0.25f;

void Segment(QGxGLMarkerShape& s, float x0, float y0, float x1, float y1) {
    s.segments.insert(s.segments.end(), {x0, y0, x1, y1});
}

// Approximates the circle by 24 sides of 15 degrees each. A filled circle becomes triangles that
// share the centre, an open one becomes separate segments.
void Circle(QGxGLMarkerShape& s, float r, bool filled) {
    for (int i = 0; i < kCircleSides; ++i) {
        const double a0 = 2.0 * std::numbers::pi * i / kCircleSides;
        const double a1 = 2.0 * std::numbers::pi * (i + 1) / kCircleSides;
        const auto x0 = static_cast<float>(r * std::cos(a0));
        const auto y0 = static_cast<float>(r * std::sin(a0));
        const auto x1 = static_cast<float>(r * std::cos(a1));
        const auto y1 = static_cast<float>(r * std::sin(a1));
        if (filled) {
            s.triangles.insert(s.triangles.end(), {0.0f, 0.0f, x0, y0, x1, y1});
        } else {
            Segment(s, x0, y0, x1, y1);
        }
    }
}

// Closes the outline by wrapping the index: with 8 numbers, i = 6 gives j = 0, so the last corner
// joins the first. The list must hold whole x, y pairs.
void Polygon(QGxGLMarkerShape& s, std::initializer_list<float> xy) {
    const std::vector<float> p(xy);
    for (std::size_t i = 0; i < p.size(); i += 2) {
        const std::size_t j = (i + 2) % p.size();
        Segment(s, p[i], p[i + 1], p[j], p[j + 1]);
    }
}

void Square(QGxGLMarkerShape& s, float r, bool filled) {
    if (filled) {
        s.triangles.insert(s.triangles.end(), {-r, -r, r, -r, r, r, -r, -r, r, r, -r, r});
    } else {
        Polygon(s, {-r, -r, r, -r, r, r, -r, r});
    }
}

void Plus(QGxGLMarkerShape& s) {
    Segment(s, -1, 0, 1, 0);
    Segment(s, 0, -1, 0, 1);
}

void Cross(QGxGLMarkerShape& s) {
    Segment(s, -1, -1, 1, 1);
    Segment(s, -1, 1, 1, -1);
}

QGxGLMarkerShape Make(int symbol) {
    QGxGLMarkerShape s;
    switch (symbol) {
    case 0: Cross(s); break;
    case 1: Circle(s, 1, false); break;
    case 2:
        Circle(s, 1, false);
        Plus(s);
        break;
    case 3:
    case 4:
        Circle(s, 1, true);
        s.color[0] = 0.0f;
        s.color[1] = 1.0f;
        // The two filled circles differ only in blue; the alpha of 1 below marks the colour as the
        // symbol's own.
        s.color[2] = symbol == 4 ? 1.0f : 0.0f;
        s.color[3] = 1.0f;
        break;
    case 5:
        Plus(s);
        Square(s, kDot, true);
        break;
    case 6:
        Plus(s);
        Square(s, 0.5f, true);
        break;
    case 7: Polygon(s, {0, -1, 1, 0, 0, 1, -1, 0}); break;
    case 8:
        Square(s, 1, false);
        Cross(s);
        break;
    case 9: Square(s, 1, false); break;
    case 10:
        Circle(s, 1, false);
        Square(s, kDot, true);
        break;
    case 11:
        Square(s, 1, false);
        Segment(s, -1, 1, 1, -1);
        break;
    case 12: Polygon(s, {0, -1, 1, 1, -1, 1}); break;
    case 13:
        Square(s, 1, false);
        Square(s, 0.5f, false);
        break;
    default: Square(s, kDot, true); break;
    }
    return s;
}

} // namespace

const QGxGLMarkerShape& QGxGLMarker(std::int32_t symbol) {
    static const auto* shapes = [] {
        auto* all = new std::array<QGxGLMarkerShape, kSymbolCount + 1>; // read at exit: never destroyed
        // Runs one past the last symbol, so that slot 14 takes Make's default branch and holds the
        // plain point.
        for (int i = 0; i <= kSymbolCount; ++i) {
            (*all)[static_cast<std::size_t>(i)] = Make(i);
        }
        return all;
    }();
    // Any number outside 0 to 13, such as -1 or 99, lands in slot 14.
    const int slot = symbol >= 0 && symbol < kSymbolCount ? symbol : kSymbolCount;
    return (*shapes)[static_cast<std::size_t>(slot)];
}
