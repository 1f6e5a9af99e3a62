// An assembly of 100,000 occurrences, as five shared levels of ten instances and flat under one group:
// walks cost a small multiple of a bare recursion, and every operation grows linearly with the nodes.

#include "Figure.h"
#include "examples/HostNodes.h"
#include "pke/Clone.h"
#include "pke/Database.h"
#include "pke/Persist.h"
#include "scene/traversal/Visitor.h"
#include "xmlexport/XMLContext.h"

#include <benchmark/benchmark.h>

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

void ScenesWalk(benchmark::State& state) {
    ExRegisterMetaTypes();
    PKeDatabase doc(L"bench-assembly");
    TNxSceneNode* root = BuildAssembly(doc.GetSegment(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        TNxBoundsVisitor bounds(nullptr);
        root->Accept(&bounds);
        benchmark::DoNotOptimize(bounds.GetBounds());
    }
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

void SceneBuildAndTearDown(benchmark::State& state) {
    ExRegisterMetaTypes();
    for (auto _ : state) {
        PKeDatabase doc(L"bench-flat");
        ExRootNode* root = BuildFlat(doc.GetSegment(), static_cast<int>(state.range(0)));
        root->RemoveAllChildren();
        root->Destroy(true);
    }
}
BENCHMARK(SceneBuildAndTearDown)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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

void SceneSaveLoad(benchmark::State& state) {
    ExRegisterMetaTypes();
    PKeDatabase doc(L"bench-flat");
    BuildFlat(doc.GetSegment(), static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::uint8_t> bytes;
        (void)PKe::SaveSegment(*doc.GetSegment(), bytes);
        PKeDatabase copy(L"bench-flat-copy");
        (void)PKe::LoadSegment(bytes, *copy.GetSegment());
    }
}
BENCHMARK(SceneSaveLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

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
const TndFigure kBuild("scene.build_teardown.10x_nodes", 20.0, [](const TndTimes& t) {
    return t.At("SceneBuildAndTearDown/100000") / t.At("SceneBuildAndTearDown/10000");
});
const TndFigure kFlat("scene.flat_walk.10x_nodes", 20.0,
                      [](const TndTimes& t) { return t.At("SceneFlatWalk/100000") / t.At("SceneFlatWalk/10000"); });
const TndFigure kSave("scene.save_load.10x_nodes", 20.0,
                      [](const TndTimes& t) { return t.At("SceneSaveLoad/100000") / t.At("SceneSaveLoad/10000"); });
const TndFigure kClone("scene.clone.10x_nodes", 20.0,
                       [](const TndTimes& t) { return t.At("SceneClone/100000") / t.At("SceneClone/10000"); });
const TndFigure kExport("scene.export.10x_nodes", 20.0,
                        [](const TndTimes& t) { return t.At("SceneExport/100000") / t.At("SceneExport/10000"); });

} // namespace
