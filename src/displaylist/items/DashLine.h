#pragma once

#include "displaylist/items/Line.h"
#include "pke/Allocator.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

/// A straight segment drawn as dashes, gaps and dots. Each entry of the pattern is a dash of that length
/// (> 0), a gap of the negated length (< 0) or a dot (0); the pattern repeats along the segment, and the
/// offset is the distance into the pattern at which the start point lies.
class TNxDisplayListDashLine : public TNxDisplayListLine {
public:
    using Pattern = std::vector<double, PKeAllocator<double>>;
    /// What a dot is drawn as: a dash of this length, in model units.
    static constexpr double kDotLength = 0.01;
    /// A pattern that repeats more often than this along one segment is drawn as a solid line.
    static constexpr double kMaxRepeats = 1e6;
    /// The most pattern entries laid along one segment (so the most dashes a draw holds); past it the segment
    /// is drawn as a solid line too, whatever the number of entries in the pattern.
    static constexpr double kMaxEntriesLaid = 4e6;

    TNxDisplayListDashLine() = default;
    TNxDisplayListDashLine(const BqGePoint3d& start, const BqGePoint3d& end, const std::vector<double>& pattern,
                           double offset);
    TNxDisplayListDashLine(const TNxDisplayListDashLine& other);
    explicit TNxDisplayListDashLine(const PKeStream* s) : TNxDisplayListLine(s) {}
    TNxDisplayListDashLine& operator=(const TNxDisplayListDashLine& other);

    PKeMetaType* GetMeta() const override;
    /// All dashes and dots as one line set.
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    /// A dash line in `segment` with the end points, the pattern and the offset; a fresh item part.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;

    std::vector<double> GetPattern() const { return {m_pattern.begin(), m_pattern.end()}; }
    double GetOffset() const { return m_offset; }

    using DashCallback = void (*)(const BqGePoint3d& start, const BqGePoint3d& end);
    /// Calls `callback` once per dash or dot, in order from the start point. Every entry is placed by its
    /// distance along the repeated pattern. A segment of zero length has no dashes; a pattern that is
    /// empty, not finite, of no length, or that would repeat more than `kMaxRepeats` times or lay more than
    /// `kMaxEntriesLaid` entries gives the whole segment.
    void DrawLines(DashCallback callback) const;
    /// The same for any callable; the cost is linear in the number of entries laid.
    template <class F> void ForEachDash(F&& f) const;

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(TNxDisplayListDashLine* copy, PKeCloneCommander* commander) const;

private:
    Pattern m_pattern{};
    double m_offset = 0.0;
};

template <class F> void TNxDisplayListDashLine::ForEachDash(F&& f) const {
    const BqGePoint3d& start = GetStartPt();
    const BqGePoint3d& end = GetEndPt();
    const BqGeVector3d d = end - start;
    if (d.isZeroLength())
        return;
    const double length = d.length();
    const BqGeVector3d u = d / length;
    double total = 0.0;
    for (double entry : m_pattern)
        total += std::abs(entry);
    // Also catches a total of zero, one not finite and one so small that the dashes could not be counted.
    const double repeats = length / total;
    if (m_pattern.empty() || !std::isfinite(total) || !(repeats <= kMaxRepeats) ||
        !(repeats * static_cast<double>(m_pattern.size()) <= kMaxEntriesLaid)) {
        f(start, end);
        return;
    }
    const auto at = [&](double s) { return s >= length ? end : start + u * s; };
    double into = std::isfinite(m_offset) ? std::fmod(m_offset, total) : 0.0;
    if (into < 0)
        into += total;
    for (double repeat = 0;; ++repeat) {
        double s = repeat * total - into; // where the entry begins, measured from the start point
        for (double entry : m_pattern) {
            if (s > length)
                return;
            const double e = s + std::abs(entry);
            if (entry > 0 && e > 0 && s < length)
                f(at(std::max(s, 0.0)), at(std::min(e, length)));
            else if (entry == 0 && s >= 0)
                f(at(s), at(s) + u * kDotLength);
            s = e;
        }
    }
}

PKeMetaType* _InitMeta(const TNxDisplayListDashLine*);
PKeMetaType* _GetMeta(const TNxDisplayListDashLine*);
