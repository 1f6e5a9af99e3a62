// An assembly of 100,000 occurrences, as five shared levels of ten instances and flat under one group:
// walks cost a small multiple of a bare recursion, and every operation grows linearly with the nodes.

#include "AllocationCounter.h"
#include "Figure.h"
#include "examples/HostNodes.h"
#include "pke/Clone.h"
#include "pke/Database.h"
#include "pke/Persist.h"
#include "scene/traversal/Visitor.h"
#include "xmlexport/XMLContext.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

/// Levels of ten instances, each level instancing the one below; the last level holds one box.
TNxSceneNode* BuildAssembly(PKeSegment* segment, int levels) {
    TNxSceneNode* below = ExMake<ExBoxNode>(segment, BqGePoint3d(0, 0, 0), BqGePoint3d(1, 1, 1));
    for (int level = 0; level < levels; ++level) {
        auto* group = ExMake<ExRootNode>(segment);
        for (int i = 0; i < 10; ++i)
            group->AddChild(ExMake<ExInstanceNode>(segment, BqGeMatrix3d::translation({double(i), 0, 0}),
                                                   PKeRef<TNxSceneNode>(below)));
        below = group;
    }
    return below;
}

ExRootNode* BuildFlat(PKeSegment* segment, int count) {
    auto* root = ExMake<ExRootNode>(segment);
    for (int i = 0; i < count; ++i)
        root->AddChild(ExMake<ExBoxNode>(segment, BqGePoint3d(i, 0, 0), BqGePoint3d(i + 1, 1, 1)));
    return root;
}

/// The same assembly as plain structs: the bound of a walk that only multiplies the matrices.
struct PlainNode {
    BqGeMatrix3d matrix;
    std::vector<PlainNode*> children;
    bool leaf = false;
};

double PlainWalk(const PlainNode* node, const BqGeMatrix3d& net) {
    const BqGeMatrix3d here = net * node->matrix;
    if (node->leaf)
        return here.entry[0][3];
    double sum = 0;
    for (const PlainNode* child : node->children)
        sum += PlainWalk(child, here);
    return sum;
}

/// Allocations per occurrence of one warm bounds walk of the largest assembly; unmeasured until it ran.
double g_walkAllocationsPerOccurrence = std::numeric_limits<double>::infinity();

void ScenesWalk(benchmark::State& state) {
    ExRegisterMetaTypes();
    PKeDatabase doc(L"bench-assembly");
    const int levels = static_cast<int>(state.range(0));
    TNxSceneNode* root = BuildAssembly(doc.GetSegment(), levels);
    const auto walk = [root] {
        TNxBoundsVisitor bounds(nullptr);
        root->Accept(&bounds);
        benchmark::DoNotOptimize(bounds.GetBounds());
    };
    walk(); // warm
    const std::size_t before = TndAllocationCount();
    walk();
    g_walkAllocationsPerOccurrence = double(TndAllocationCount() - before) / std::pow(10.0, levels);
    for (auto _ : state)
        walk();
}
BENCHMARK(ScenesWalk)->Arg(4)->Arg(5)->Unit(benchmark::kMillisecond);

void PlainStructWalk(benchmark::State& state) {
    std::vector<std::unique_ptr<PlainNode>> nodes;
    nodes.push_back(std::make_unique<PlainNode>());
    nodes.back()->leaf = true;
    PlainNode* below = nodes.back().get();
    for (int level = 0; level < 5; ++level) {
        nodes.push_back(std::make_unique<PlainNode>());
        PlainNode* group = nodes.back().get();
        for (int i = 0; i < 10; ++i) {
            nodes.push_back(std::make_unique<PlainNode>());
            nodes.back()->matrix = BqGeMatrix3d::translation({double(i), 0, 0});
            nodes.back()->children.push_back(below);
            group->children.push_back(nodes.back().get());
        }
        below = group;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainWalk(below, BqGeMatrix3d()));
}
BENCHMARK(PlainStructWalk)->Unit(benchmark::kMillisecond);

/// Building a flat scene into a fresh document; the teardown is not timed.
void SceneBuild(benchmark::State& state) {
    ExRegisterMetaTypes();
    for (auto _ : state) {
        auto doc = std::make_unique<PKeDatabase>(L"bench-flat");
        benchmark::DoNotOptimize(BuildFlat(doc->GetSegment(), static_cast<int>(state.range(0))));
        state.PauseTiming();
        doc.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(SceneBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

/// Emptying the group, destroying it and closing the document; the build is not timed.
void SceneTearDown(benchmark::State& state) {
    ExRegisterMetaTypes();
    for (auto _ : state) {
        state.PauseTiming();
        auto doc = std::make_unique<PKeDatabase>(L"bench-flat");
        ExRootNode* root = BuildFlat(doc->GetSegment(), static_cast<int>(state.range(0)));
        state.ResumeTiming();
        root->RemoveAllChildren();
        root->Destroy(true);
        doc.reset();
    }
}
BENCHMARK(SceneTearDown)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SceneFlatWalk(benchmark::State& state) {
    ExRegisterMetaTypes();
    PKeDatabase doc(L"bench-flat");
    ExRootNode* root = BuildFlat(doc.GetSegment(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TNxBoundsVisitor bounds(nullptr);
        root->Accept(&bounds);
        benchmark::DoNotOptimize(bounds.GetBounds());
    }
}
BENCHMARK(SceneFlatWalk)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SceneSave(benchmark::State& state) {
    ExRegisterMetaTypes();
    PKeDatabase doc(L"bench-flat");
    BuildFlat(doc.GetSegment(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        if (!PKe::SaveSegment(*doc.GetSegment(), bytes).IsOk())
            state.SkipWithError("save failed");
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(SceneSave)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

/// Loading the saved scene into a fresh document; closing that document is not timed.
void SceneLoad(benchmark::State& state) {
    ExRegisterMetaTypes();
    std::vector<std::uint8_t> bytes;
    {
        PKeDatabase doc(L"bench-flat");
        BuildFlat(doc.GetSegment(), static_cast<int>(state.range(0)));
        (void)PKe::SaveSegment(*doc.GetSegment(), bytes);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto copy = std::make_unique<PKeDatabase>(L"bench-flat-copy");
        state.ResumeTiming();
        if (!PKe::LoadSegment(bytes, *copy->GetSegment()).IsOk())
            state.SkipWithError("load failed");
        state.PauseTiming();
        copy.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(SceneLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SceneClone(benchmark::State& state) {
    ExRegisterMetaTypes();
    PKeDatabase doc(L"bench-flat");
    ExRootNode* root = BuildFlat(doc.GetSegment(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PKeDatabase target(L"bench-flat-clone");
        PKeCloneCommander commander(target.GetSegment());
        benchmark::DoNotOptimize(commander.Run(root));
    }
}
BENCHMARK(SceneClone)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SceneExport(benchmark::State& state) {
    ExRegisterMetaTypes();
    PKeDatabase doc(L"bench-flat");
    ExRootNode* root = BuildFlat(doc.GetSegment(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TNxXMLContext context(nullptr);
        root->AddToXML(&context);
        benchmark::DoNotOptimize(context.RootXmlElement().child_count());
    }
}
BENCHMARK(SceneExport)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

const TndFigure kWalk("scene.bounds_walk_vs_plain_recursion", 15.0,
                      [](const TndTimes& t) { return t.At("ScenesWalk/5") / t.At("PlainStructWalk"); });
const TndFigure kAsm("scene.assembly_walk.10x_occurrences", 20.0,
                     [](const TndTimes& t) { return t.At("ScenesWalk/5") / t.At("ScenesWalk/4"); });
const TndFigure kWalkAllocations("scene.bounds_walk.allocations_per_occurrence", 0.0,
                                 [](const TndTimes&) { return g_walkAllocationsPerOccurrence; });
const TndFigure kBuild("scene.build.10x_nodes", 20.0,
                       [](const TndTimes& t) { return t.At("SceneBuild/100000") / t.At("SceneBuild/10000"); });
const TndFigure kTearDown("scene.teardown.10x_nodes", 20.0,
                          [](const TndTimes& t) { return t.At("SceneTearDown/100000") / t.At("SceneTearDown/10000"); });
const TndFigure kFlat("scene.flat_walk.10x_nodes", 20.0,
                      [](const TndTimes& t) { return t.At("SceneFlatWalk/100000") / t.At("SceneFlatWalk/10000"); });
const TndFigure kSave("scene.save.10x_nodes", 20.0,
                      [](const TndTimes& t) { return t.At("SceneSave/100000") / t.At("SceneSave/10000"); });
const TndFigure kLoad("scene.load.10x_nodes", 20.0,
                      [](const TndTimes& t) { return t.At("SceneLoad/100000") / t.At("SceneLoad/10000"); });
const TndFigure kClone("scene.clone.10x_nodes", 20.0,
                       [](const TndTimes& t) { return t.At("SceneClone/100000") / t.At("SceneClone/10000"); });
const TndFigure kExport("scene.export.10x_nodes", 20.0,
                        [](const TndTimes& t) { return t.At("SceneExport/100000") / t.At("SceneExport/10000"); });

} // namespace
