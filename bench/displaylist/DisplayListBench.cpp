// Display lists of small lines: drawing, building the spatial index and tearing down grow linearly with the
// items, and a point pick through the index beats a walk of the whole list by orders of magnitude.

#include "AllocationCounter.h"
#include "Figure.h"
#include "displaylist/items/Line.h"
#include "displaylist/nodes/DisplayListSelector.h"
#include "displaylist/nodes/SpatialDLNode.h"
#include "graphics/GraphicsContext.h"
#include "persistence/MetaTypes.h"
#include "pke/Database.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/SelectionContextBase.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

/// `count` short lines on a square grid in the xy plane, one list.
void FillGrid(TNxDisplayList* list, int count) {
    // The smallest square that holds all the lines: 10000 give a side of 100, and 100000 give 317,
    // since the root is about 316.2, with the last row partly filled.
    const int side = int(std::ceil(std::sqrt(double(count))));
    PKeSegment* segment = PKe::SegmentOf(list);
    for (int i = 0; i < count; ++i) {
        const double x = i % side, y = i / side;
        list->Add(TNxNewIn<TNxDisplayListLine>(segment, BqGePoint3d(x, y, 0), BqGePoint3d(x + 0.5, y + 0.5, 0)), i);
    }
}

class CountingSelector : public TNxDisplayListSelector {
public:
    bool IsPathSelectable(FWxSelectionFilter*, TNxScenePath*) override { return true; }
    // Counts the hit and makes no selection object, so a pick's time holds the search and not the
    // building of results.
    bool OnSelection(SmartPtr<TNxSelection>*, TNxDisplayListItem*, TNxDLSelectionContext*, BqGePoint3d&) override {
        ++hits;
        return false;
    }
    int hits = 0;
};

// A ray straight down through (10.25, 10.25), the middle of the line from (10, 10) to (10.5,
// 10.5). With a tolerance of 0.05 the other lines of the grid are too far away, so the pick has a
// single line to find, whatever the size of the list.
class PointPick : public TNxSelectionContextBase {
public:
    explicit PointPick(TNxGraphicsContext* graphics) : TNxSelectionContextBase(graphics) {}
    BqGePoint3d GetSelectionPoint() override { return {10.25, 10.25, 5}; }
    BqGeVector3d GetViewDirection() override { return {0, 0, -1}; }
    double GetSelectionTol() override { return 0.05; }
    bool IsUsingAreaSelect() override { return false; }
    bool IsUsingPointSelect() override { return false; }
};

// A document with one node of `count` lines. The node is made in the document's segment, so `doc`
// has to be set before the constructor's body runs and `node` must not be used once it is gone.
struct Scene {
    explicit Scene(int count, bool spatial) : doc(std::make_unique<PKeDatabase>(L"displaylist-bench")) {
        TNxRegisterMetaTypes();
        node =
            spatial ? TNxNewIn<TNxSpatialDLNode>(doc->GetSegment()) : TNxNewIn<TNxDisplayListNode>(doc->GetSegment());
        FillGrid(node->GetDisplayList().GetTarget(), count);
        node->SetSelector(new CountingSelector());
    }
    std::unique_ptr<PKeDatabase> doc;
    TNxDisplayListNode* node = nullptr;
};

/// Allocations per item of one warm draw of the largest list drawn; unmeasured until `Draw` has run.
double g_drawAllocationsPerItem = std::numeric_limits<double>::infinity();

// Counts the allocations of a single draw ahead of the timed loop, as the counter covers the whole
// process and would also take in what the benchmark library allocates. The first draw comes before
// the count so that memory set up once is not charged to the items.
void Draw(benchmark::State& state) {
    const int count = int(state.range(0));
    Scene scene(count, false);
    TNxGraphicsContext graphics;
    TNxDisplayList* list = scene.node->GetDisplayList().GetTarget();
    list->Draw(&graphics, &graphics.GetPrimAttrCtx()); // warm
    const std::size_t before = TndAllocationCount();
    list->Draw(&graphics, &graphics.GetPrimAttrCtx());
    // For example, 250000 allocations over 100000 items give 2.5. Each call overwrites the value,
    // so the size registered last, 100000, is the one that remains.
    g_drawAllocationsPerItem = double(TndAllocationCount() - before) / count;
    for (auto _ : state)
        list->Draw(&graphics, &graphics.GetPrimAttrCtx());
}

void BuildIndex(benchmark::State& state) {
    Scene scene(int(state.range(0)), true);
    TNxGraphicsContext graphics;
    // The cast holds because the scene was made with `spatial` set to true.
    auto* node = static_cast<TNxSpatialDLNode*>(scene.node);
    for (auto _ : state) {
        // Marks the index as out of date, so that CheckSpatialDB has one to build in every round
        // and not just in the first.
        node->Invalidate(true, 0);
        node->CheckSpatialDB(&graphics, &graphics.GetPrimAttrCtx());
    }
}

void TearDown(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Destroying the list uses up the scene, so each round needs a new one. Filling it, and
        // closing the document afterwards, are kept out of the time.
        auto scene = std::make_unique<Scene>(int(state.range(0)), false);
        state.ResumeTiming();
        TNxDestroyItem(scene->node->GetDisplayList().GetTarget());
        state.PauseTiming();
        scene.reset();
        state.ResumeTiming();
    }
}

// Both variants use the same lines and the same ray, so the two times differ only by the kind of
// node. The first pick is outside the loop, which leaves the building of the index out of the
// figure.
void Pick(benchmark::State& state, bool spatial) {
    Scene scene(int(state.range(0)), spatial);
    TNxGraphicsContext graphics;
    PointPick pick(&graphics);
    scene.node->Select(&pick); // builds the index
    for (auto _ : state)
        scene.node->Select(&pick);
}
// BENCHMARK names a benchmark after its function, so these two wrappers give the variants the
// separate names that the figure looks up.
void PickPlain(benchmark::State& state) { Pick(state, false); }
void PickSpatial(benchmark::State& state) { Pick(state, true); }

BENCHMARK(Draw)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BuildIndex)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// The fixed count keeps the untimed filling of the lists from being repeated for many rounds. It
// also becomes part of the benchmark's name, hence `/iterations:3` in the figure; change both
// together.
BENCHMARK(TearDown)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(PickPlain)->Arg(100000)->Unit(benchmark::kMillisecond);
// Shown in microseconds while the plain pick is in milliseconds; the collector turns both into
// seconds, so their ratio is right.
BENCHMARK(PickSpatial)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Ten times the items at an equal cost per item gives 10. The limit of 20 leaves room for cache
// effects and noise, while quadratic growth would give about 100 and fail.
const TndFigure kDrawLinear("displaylist.draw.linear", 20.0,
                            [](const TndTimes& t) { return t.At("Draw/100000") / t.At("Draw/10000"); });
const TndFigure kIndexLinear("displaylist.index.linear", 20.0,
                             [](const TndTimes& t) { return t.At("BuildIndex/100000") / t.At("BuildIndex/10000"); });
const TndFigure kTearDownLinear("displaylist.teardown.linear", 20.0, [](const TndTimes& t) {
    return t.At("TearDown/100000/iterations:3") / t.At("TearDown/10000/iterations:3");
});
/// Allocations per item of drawing onto the base target, once warm: none.
const TndFigure kDrawAllocations("displaylist.draw.allocations_per_item", 0.0,
                                 [](const TndTimes&) { return g_drawAllocationsPerItem; });
/// The spatial node's pick time as a share of the plain node's: at most 1/200.
const TndFigure kPickSpeedup("displaylist.pick.spatial_share", 1.0 / 200.0,
                             [](const TndTimes& t) { return t.At("PickSpatial/100000") / t.At("PickPlain/100000"); });

} // namespace
