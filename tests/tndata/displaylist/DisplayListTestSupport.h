#pragma once

#include "displaylist/core/DisplayList.h"
#include "displaylist/items/Line.h"
#include "displaylist/nodes/DisplayListSelector.h"
#include "displaylist/picking/FrustumContext.h"
#include "graphics/GraphicsContext.h"
#include "persistence/MetaTypes.h"
#include "pke/Database.h"
#include "scene/traversal/SelectionContextBase.h"
#include "support/RecordingDrawTarget.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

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
