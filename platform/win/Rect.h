#pragma once

#include "win/Types.h"

/// A point of device space, in pixels; y points down.
struct CPoint {
    LONG x = 0;
    LONG y = 0;
    friend bool operator==(const CPoint&, const CPoint&) = default;
};

/// A width and height in pixels.
struct CSize {
    LONG cx = 0;
    LONG cy = 0;
    friend bool operator==(const CSize&, const CSize&) = default;
};

/// A device rectangle: left and top inside, right and bottom just outside.
class CRect {
public:
    LONG left = 0;
    LONG top = 0;
    LONG right = 0;
    LONG bottom = 0;

    constexpr CRect() = default;
    constexpr CRect(LONG l, LONG t, LONG r, LONG b) : left(l), top(t), right(r), bottom(b) {}
    constexpr CRect(CPoint topLeft, CSize size)
        : left(topLeft.x), top(topLeft.y), right(topLeft.x + size.cx), bottom(topLeft.y + size.cy) {}

    constexpr LONG Width() const { return right - left; }
    constexpr LONG Height() const { return bottom - top; }
    constexpr CSize Size() const { return {Width(), Height()}; }
    constexpr CPoint CenterPoint() const { return {(left + right) / 2, (top + bottom) / 2}; }

    /// True when the rectangle covers no pixel (width or height not positive).
    constexpr bool IsRectEmpty() const { return right <= left || bottom <= top; }
    constexpr bool IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }

    constexpr void SetRect(LONG l, LONG t, LONG r, LONG b) { *this = CRect(l, t, r, b); }
    /// Swaps the sides that are the wrong way round.
    void NormalizeRect();
    /// The common part of both; empty (all zero) when they do not overlap. Answers whether it is not empty.
    bool IntersectRect(const CRect& a, const CRect& b);

    friend bool operator==(const CRect&, const CRect&) = default;
};
