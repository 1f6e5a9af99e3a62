// Optimising many sibling lists: each pass walks every list once, so the cost grows with their number.

#include "Figure.h"
#include "displaylist/DisplayListOptimizer.h"
#include "displaylist/core/DisplayList.h"
#include "displaylist/items/Line.h"
#include "persistence/MetaTypes.h"
#include "pke/Database.h"

#include <benchmark/benchmark.h>

namespace {

/// A root holding `count` lists of one line each, half of them under a nested list.
TNxDisplayList* Siblings(PKeSegment* segment, int count) {
    // List 0 becomes root, list, nested list, line; list 1 becomes root, list, line. The mix gives
    // the passes both nested and plain lists to work on.
    auto* root = TNxNewIn<TNxDisplayList>(segment);
    for (int i = 0; i < count; ++i) {
        auto* list = TNxNewIn<TNxDisplayList>(segment);
        // The list that takes the line: `list` itself, or the nested one for even `i`.
        auto* holder = list;
        if (i % 2 == 0) {
            holder = TNxNewIn<TNxDisplayList>(segment);
            list->Add(PKeRef<TNxDisplayListItem>(holder));
        }
        holder->Add(PKeRef<TNxDisplayListItem>(
            TNxNewIn<TNxDisplayListLine>(segment, BqGePoint3d(i, 0, 0), BqGePoint3d(i, 1, 0))));
        root->Add(PKeRef<TNxDisplayListItem>(list));
    }
    return root;
}

void Optimize(benchmark::State& state) {
    TNxRegisterMetaTypes();
    PKeDatabase doc(L"bench-optimizer");
    TNxDisplayList* root = Siblings(doc.GetSegment(), static_cast<int>(state.range(0)));
    using Pass = TNxDisplayListOptimizer::EPasses;
    // The array is handed to Apply without a length, so the 0 entry closes it and has to stay
    // last.
    const Pass passes[] = {Pass::eFlatten1, Pass::eFlatten2, Pass::ePromote1, Pass::eMerge12, Pass::eCompact1, Pass(0)};
    for (auto _ : state) {
        TNxDisplayListOptimizer optimizer;
        // Every round starts from the same root, which is destroyed only after the loop. The
        // result is destroyed within the round, so the time includes that as well as the passes.
        TNxDisplayList* result = optimizer.Apply(PKeRef<TNxDisplayList>(root), passes).GetTarget();
        benchmark::DoNotOptimize(result);
        TNxDestroyItem(result);
    }
    TNxDestroyItem(root);
}
BENCHMARK(Optimize)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A cost in step with the number of lists gives 10; a pass that searched all the siblings for each
// list would come near 100.
const TndFigure kOptimizeScales("optimizer.siblings.10x", 20.0,
                                [](const TndTimes& t) { return t.At("Optimize/100000") / t.At("Optimize/10000"); });

} // namespace
