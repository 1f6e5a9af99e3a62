#include "win/Rect.h"

#include <algorithm>
#include <utility>

void CRect::NormalizeRect() {
    if (left > right)
        std::swap(left, right);
    if (top > bottom)
        std::swap(top, bottom);
}

bool CRect::IntersectRect(const CRect& a, const CRect& b) {
    const CRect common(std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                       std::min(a.bottom, b.bottom));
    *this = (a.IsRectEmpty() || b.IsRectEmpty() || common.IsRectEmpty()) ? CRect() : common;
    return !IsRectEmpty();
}
