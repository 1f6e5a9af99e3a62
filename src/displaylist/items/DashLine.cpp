/*
 * Stores a dash pattern and an offset on top of a plain line and turns them into line segments
 * when drawn. ForEachDash does the layout, and both the callback form and the draw consume its
 * start and end pairs. The pattern vector has its own allocator type, so it is filled element by
 * element wherever it is copied.
 */
#include "displaylist/items/DashLine.h"

#include "graphics/GraphicsContext.h"
#include "qg/DrawTarget.h"

TNxDisplayListDashLine::TNxDisplayListDashLine(const BqGePoint3d& start, const BqGePoint3d& end,
                                               const std::vector<double>& pattern, double offset)
    : TNxDisplayListLine(start, end), m_offset(offset) {
    m_pattern.assign(pattern.begin(), pattern.end());
}

TNxDisplayListDashLine::TNxDisplayListDashLine(const TNxDisplayListDashLine& other)
    : TNxDisplayListLine(other), m_offset(other.m_offset) {
    m_pattern.assign(other.m_pattern.begin(), other.m_pattern.end());
}

TNxDisplayListDashLine& TNxDisplayListDashLine::operator=(const TNxDisplayListDashLine& other) {
    if (this != &other) {
        TNxDisplayListLine::operator=(other);
        m_pattern.assign(other.m_pattern.begin(), other.m_pattern.end());
        m_offset = other.m_offset;
    }
    return *this;
}

PKeMetaType* TNxDisplayListDashLine::GetMeta() const { return _GetMeta(this); }

void TNxDisplayListDashLine::DrawLines(DashCallback callback) const {
    if (callback)
        ForEachDash(callback);
}

void TNxDisplayListDashLine::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    QGxDrawTarget* target = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!target)
        return;
    // One buffer per drawing thread, kept between draws so that drawing does not allocate once warm.
    thread_local std::vector<BqGePoint3d> dashes;
    dashes.clear();
    // The lambda needs no capture because the buffer has thread storage duration. Each dash adds
    // two points: a length of 10 with the pattern {3, -1} and offset 0 gives 0-3, 4-7 and 8-10, so
    // six points.
    ForEachDash([](const BqGePoint3d& a, const BqGePoint3d& b) {
        dashes.push_back(a);
        dashes.push_back(b);
    });
    target->DrawLineSet(std::span<const BqGePoint3d>(dashes.data(), dashes.size()), {}, {}, {}, nullptr);
    dashes.clear();
}

PKeRef<TNxDisplayListItem> TNxDisplayListDashLine::Clone(PKeSegment* segment) {
    // Built with an empty pattern and filled afterwards, which spares the temporary std::vector
    // that GetPattern would create.
    auto* copy = TNxNewIn<TNxDisplayListDashLine>(segment, GetStartPt(), GetEndPt(), std::vector<double>(), m_offset);
    copy->m_pattern.assign(m_pattern.begin(), m_pattern.end());
    return PKeRef<TNxDisplayListItem>(copy);
}
