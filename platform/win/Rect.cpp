#include "win/Rect.h"

#include <algorithm>
#include <utility>

void CRect::NormalizeRect() {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

void CRect::OffsetRect(LONG dx, LONG dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

void CRect::InflateRect(LONG dx, LONG dy) {
    left -= dx;
    right += dx;
    top -= dy;
    bottom += dy;
}

bool CRect::IntersectRect(const CRect& a, const CRect& b) {
    const CRect common(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom));
    *this = (a.IsRectEmpty() || b.IsRectEmpty() || common.IsRectEmpty()) ? CRect() : common;
    return !IsRectEmpty();
}

bool CRect::UnionRect(const CRect& a, const CRect& b) {
    if (a.IsRectEmpty())
        *this = b.IsRectEmpty() ? CRect() : b;
    else if (b.IsRectEmpty())
        *this = a;
    else
        *this = CRect(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                      std::max(a.bottom, b.bottom));
    return !IsRectEmpty();
}
