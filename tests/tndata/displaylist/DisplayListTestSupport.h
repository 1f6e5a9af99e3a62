#pragma once

#include "displaylist/core/DisplayList.h"
#include "displaylist/items/Line.h"
#include "displaylist/nodes/DisplayListSelector.h"
#include "displaylist/picking/FrustumContext.h"
#include "graphics/GraphicsContext.h"
#include "persistence/MetaTypes.h"
#include "pke/Database.h"
#include "pke/Persist.h"
#include "scene/traversal/SelectionContextBase.h"
#include "support/RecordingDrawTarget.h"
#include "support/pke/RawStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

/// Möller and Trumbore's test, written independently of the pick code: the parameter along the half-line
/// origin + s dir where it crosses the triangle, or a negative number.
inline double BruteForceCrossing(const BqGePoint3d& p0, const BqGePoint3d& p1, const BqGePoint3d& p2,
                                 const BqGePoint3d& origin, const BqGeVector3d& dir) {
    const BqGeVector3d e1 = p1 - p0, e2 = p2 - p0;
    const BqGeVector3d p = dir.crossProduct(e2);
    const double det = e1.dotProduct(p);
    if (std::fabs(det) < 1e-12)
        return -1;
    const BqGeVector3d s = origin - p0;
    const double u = s.dotProduct(p) / det;
    const BqGeVector3d q = s.crossProduct(e1);
    const double v = dir.dotProduct(q) / det;
    if (u < 0 || v < 0 || u + v > 1)
        return -1;
    return e2.dotProduct(q) / det;
}

/// The distance of the half-line origin + t dir (t >= 0, |dir| = 1) from the segment ab: the least of the
/// interior stationary point and the minima along the region's three edges.
inline double BruteForceDistance(const BqGePoint3d& a, const BqGePoint3d& b, const BqGePoint3d& origin,
                                 const BqGeVector3d& dir) {
    const BqGeVector3d e = b - a;
    const auto at = [&](double t, double u) { return (origin + dir * t).distanceTo(a + e * u); };
    const double ee = e.dotProduct(e);
    double best = DBL_MAX;
    // Edges u = 0, u = 1 (t free, t >= 0) and t = 0 (u in [0, 1]).
    best = std::min(best, at(std::max(0.0, (a - origin).dotProduct(dir)), 0));
    best = std::min(best, at(std::max(0.0, (b - origin).dotProduct(dir)), 1));
    if (ee > 0) {
        best = std::min(best, at(0, std::clamp((origin - a).dotProduct(e) / ee, 0.0, 1.0)));
        const BqGeVector3d w = origin - a;
        const double de = dir.dotProduct(e), det = ee - de * de;
        if (det > 1e-12) {
            const double t = (de * w.dotProduct(e) - ee * w.dotProduct(dir)) / det;
            const double u = (w.dotProduct(e) + t * de) / ee;
            if (t >= 0 && u >= 0 && u <= 1)
                best = std::min(best, at(t, u));
        }
    }
    return best;
}

/// A pick as the host makes one: a point and direction (ray pick) or a world frustum (area pick).
class TestSelectionContext : public TNxSelectionContextBase {
public:
    explicit TestSelectionContext(TNxGraphicsContext* graphics) : TNxSelectionContextBase(graphics) {}
    BqGePoint3d GetSelectionPoint() override { return point; }
    BqGeVector3d GetViewDirection() override { return direction; }
    double GetSelectionTol() override { return tolerance; }
    bool IsUsingAreaSelect() override { return area; }
    bool IsSelectingHidden() override { return true; }
    bool IsUsingPointSelect() override { return pointSelect; }
    void GetFrustum(TNxFrustumContext& f) override { f.SetHalfspaces(frustum); }
    BqGeMatrix3d NetXform() override { return net; }
    BqGePoint3d GetSelectionPoint2d() override { return point2d; }
    double GetSelectionTol2d() override { return tolerance2d; }
    CRect GetDeviceRect() override { return deviceRect; }

    BqGePoint3d point;
    BqGeVector3d direction{0, 0, -1};
    double tolerance = 0.1;
    bool area = false;
    bool pointSelect = false;
    FrustumTraverserContext frustum;
    BqGeMatrix3d net;
    BqGePoint3d point2d;
    double tolerance2d = 2;
    CRect deviceRect;
};

/// Accepts every path and records the items it is told about.
class RecordingSelector : public TNxDisplayListSelector {
public:
    explicit RecordingSelector(std::set<const TNxDisplayListItem*>* hits) : m_hits(hits) {}
    bool IsPathSelectable(FWxSelectionFilter*, TNxScenePath*) override { return true; }
    bool OnSelection(SmartPtr<TNxSelection>*, TNxDisplayListItem* item, TNxDLSelectionContext*, BqGePoint3d&) override {
        m_hits->insert(item);
        return false;
    }

private:
    std::set<const TNxDisplayListItem*>* m_hits;
};

/// The stored index of each display list of a saved segment, by its item id: the stream loaded in a scratch
/// session, which keeps the objects in their stored order.
inline std::map<std::int32_t, std::uint32_t> StoredListIndexes(const std::vector<std::uint8_t>& bytes) {
    std::map<std::int32_t, std::uint32_t> indexOf;
    PKeDatabase scratch(L"displaylist-stored-indexes");
    PKe::LoadSession session;
    session.Add(bytes, *scratch.GetSegment());
    EXPECT_TRUE(session.Run().IsOk());
    std::uint32_t index = 0;
    for (PKeVMeta* object : session.Objects(0)) {
        ++index;
        if (auto* list = dynamic_cast<TNxDisplayList*>(object))
            indexOf[list->GetItemID()] = index;
    }
    return indexOf;
}

/// Makes each stored reference (at the offsets `references`) that names a key of `renamed` name its value
/// instead, as no writer would, and makes the checksum right again. Answers how many references changed.
inline int RenameStoredReferences(std::vector<std::uint8_t>& bytes, const std::vector<std::size_t>& references,
                                  const std::map<std::uint32_t, std::uint32_t>& renamed) {
    int changed = 0;
    for (const std::size_t at : references) {
        std::uint32_t stored = 0;
        std::memcpy(&stored, bytes.data() + at, 4);
        if (const auto it = renamed.find(stored); it != renamed.end()) {
            std::memcpy(bytes.data() + at, &it->second, 4);
            ++changed;
        }
    }
    RawStream::RepairChecksum(bytes);
    return changed;
}

/// A document to build in and a graphics context that draws onto a recording target.
class DisplayListTest : public ::testing::Test {
protected:
    void SetUp() override {
        TNxRegisterMetaTypes();
        doc = std::make_unique<PKeDatabase>(L"displaylist-test-doc");
        target = new RecordingDrawTarget();
        graphics.GetDrawTargetStack().Push(target, true);
    }
    PKeSegment* seg() { return doc->GetSegment(); }
    template <class T, class... A> T* Make(A&&... args) { return TNxNewIn<T>(seg(), std::forward<A>(args)...); }
    TNxDisplayListLine* Line(const BqGePoint3d& a, const BqGePoint3d& b) { return Make<TNxDisplayListLine>(a, b); }

    std::unique_ptr<PKeDatabase> doc;
    TNxGraphicsContext graphics;
    RecordingDrawTarget* target = nullptr;
};
