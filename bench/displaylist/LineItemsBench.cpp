// Dash lines: laying out and drawing the dashes costs the same per dash however many there are, and a warm
// draw allocates nothing.

#include "AllocationCounter.h"
#include "Figure.h"
#include "displaylist/items/DashLine.h"
#include "graphics/GraphicsContext.h"
#include "persistence/MetaTypes.h"
#include "pke/Database.h"
#include "qg/DrawTarget.h"

#include <benchmark/benchmark.h>

#include <limits>

namespace {

/// Allocations of one warm draw of the longest dash line drawn; unmeasured until `DrawDashes` has run.
double g_dashDrawAllocations = std::numeric_limits<double>::infinity();

/// A dash line of `range(0)` dashes of a pattern with a dot and two gaps in a row.
void DrawDashes(benchmark::State& state) {
    TNxRegisterMetaTypes();
    PKeDatabase doc(L"dashes-bench");
    const double dashes = double(state.range(0));
    auto* line = TNxNewIn<TNxDisplayListDashLine>(doc.GetSegment(), BqGePoint3d(0, 0, 0), BqGePoint3d(4 * dashes, 0, 0),
                                                  std::vector<double>{1, -1, 0, -1, -1}, 0.5);
    TNxGraphicsContext graphics;
    graphics.GetDrawTargetStack().Push(new QGxDrawTarget(), true);
    line->OnDraw(&graphics, nullptr); // warm
    const std::size_t before = TndAllocationCount();
    line->OnDraw(&graphics, nullptr);
    g_dashDrawAllocations = double(TndAllocationCount() - before);
    for (auto _ : state)
        line->OnDraw(&graphics, nullptr);
}
BENCHMARK(DrawDashes)->Arg(1000)->Arg(100000);

const TndFigure kDashesLinear("displaylist.dashes.linear", 200.0,
                              [](const TndTimes& t) { return t.At("DrawDashes/100000") / t.At("DrawDashes/1000"); });
/// A warm draw reuses its dash buffer: no allocation.
const TndFigure kDashAllocations("displaylist.dashes.allocations", 0.0,
                                 [](const TndTimes&) { return g_dashDrawAllocations; });

} // namespace
