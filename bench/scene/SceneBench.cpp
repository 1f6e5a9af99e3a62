// An assembly of 100,000 occurrences, as five shared levels of ten instances and flat under one group:
// walks and draws cost a small multiple of a bare recursion, every operation grows linearly with the nodes,
// and loading the flat scene costs little more than saving it.

#include "AllocationCounter.h"
#include "Figure.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "examples/HostNodes.h"
#include "graphics/GraphicsContext.h"
#include "pke/Clone.h"
#include "pke/Database.h"
#include "pke/Persist.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/Visitor.h"
#include "xmlexport/XMLContext.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr std::int64_t kBoxLeaf = 0;
constexpr std::int64_t kMeshLeaf = 1;

/// A display-list node holding a unit cube as one indexed mesh of 12 triangles.
TNxSceneNode* MakeMeshLeaf(PKeSegment* segment) {
    std::vector<BqGePoint3d> corners;
    for (int i = 0; i < 8; ++i)
        corners.emplace_back(i & 1, (i >> 1) & 1, (i >> 2) & 1);
    const std::vector<std::uint32_t> triangles = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                                  2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    auto* node = ExMake<TNxDisplayListNode>(segment);
    node->GetDisplayList().GetTarget()->Add(TNxNewIn<TNxDisplayListMesh>(segment, corners, &triangles, nullptr));
    return node;
}

/// Levels of ten instances, each level instancing the one below; the last level holds one box node, or
/// one display-list node with a 12-triangle mesh.
TNxSceneNode* BuildAssembly(PKeSegment* segment, int levels, std::int64_t leaf = kBoxLeaf) {
    TNxSceneNode* below = leaf == kMeshLeaf ? MakeMeshLeaf(segment)
                                            : ExMake<ExBoxNode>(segment, BqGePoint3d(0, 0, 0), BqGePoint3d(1, 1, 1));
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

/// The same assembly as plain structs: the bound of a walk that only multiplies the matrices. It is not the
/// walk's work exactly, in either direction: it multiplies a stored identity in full at every group, where
/// the walk multiplies the shared identity, which costs a copy; and it makes no box, where the walk maps the
/// leaf's box through the net transform of every occurrence and widens the bounds by it. Per occurrence the
/// two differences are of the same order (a few hundred instructions each), so the ratios stand as they are.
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

/// Allocations per occurrence of one warm bounds walk (and draw) of the largest assembly; unmeasured until
/// it ran.
double g_walkAllocationsPerOccurrence = std::numeric_limits<double>::infinity();
double g_meshWalkAllocationsPerOccurrence = std::numeric_limits<double>::infinity();
double g_drawAllocationsPerOccurrence = std::numeric_limits<double>::infinity();

/// (levels, leaf)
void ScenesWalk(benchmark::State& state) {
    ExRegisterMetaTypes();
    PKeDatabase doc(L"bench-assembly");
    TNxGraphicsContext graphics;
    const int levels = static_cast<int>(state.range(0));
    const std::int64_t leaf = state.range(1);
    TNxSceneNode* root = BuildAssembly(doc.GetSegment(), levels, leaf);
    // A display-list node answers no box without a graphics context.
    TNxGraphicsContext* walkGraphics = leaf == kMeshLeaf ? &graphics : nullptr;
    const auto walk = [root, walkGraphics] {
        TNxBoundsVisitor bounds(walkGraphics);
        root->Accept(&bounds);
        benchmark::DoNotOptimize(bounds.GetBounds());
        return bounds.GetBounds();
    };
    if (walk().IsEmpty())
        state.SkipWithError("empty bounds");
    const std::size_t before = TndAllocationCount();
    walk();
    (leaf == kMeshLeaf ? g_meshWalkAllocationsPerOccurrence : g_walkAllocationsPerOccurrence) =
        double(TndAllocationCount() - before) / std::pow(10.0, levels);
    for (auto _ : state)
        walk();
}
BENCHMARK(ScenesWalk)->Args({4, kBoxLeaf})->Args({5, kBoxLeaf})->Args({5, kMeshLeaf})->Unit(benchmark::kMillisecond);

/// A draw target that only counts the triangles it is handed.
class CountingTarget : public QGxDrawTarget {
public:
    using QGxDrawTarget::DrawIndexedMesh;
    void DrawIndexedMesh(std::uint32_t, std::span<const QGxPoint3f>, std::span<const std::uint32_t> indices,
                         std::span<const QGxVector3f>, std::span<const QGxColor>, std::span<const QGxTexCoord2>,
                         std::int32_t, std::int32_t, QGxGeometryResource*) override {
        triangles += indices.size() / 3;
    }
    std::size_t triangles = 0;
};

/// The mesh-leaf assembly of five levels drawn through the graph.
void ScenesDraw(benchmark::State& state) {
    ExRegisterMetaTypes();
    PKeDatabase doc(L"bench-assembly");
    TNxGraphicsContext graphics;
    auto* target = new CountingTarget();
    graphics.GetDrawTargetStack().Push(target, true);
    TNxSceneNode* root = BuildAssembly(doc.GetSegment(), 5, kMeshLeaf);
    const auto draw = [root, &graphics] {
        TNxRenderContext context(&graphics);
        TNxRenderVisitor visitor(&context);
        root->Accept(&visitor);
    };
    draw(); // warm
    if (target->triangles != 12 * 100000)
        state.SkipWithError("not every occurrence was drawn");
    const std::size_t before = TndAllocationCount();
    draw();
    g_drawAllocationsPerOccurrence = double(TndAllocationCount() - before) / 100000;
    for (auto _ : state)
        draw();
    benchmark::DoNotOptimize(target->triangles);
}
BENCHMARK(ScenesDraw)->Unit(benchmark::kMillisecond);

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
// 100,000 and 1,000,000 nodes: both scenes lie well beyond the processor's last-level cache, so that the
// figure measures the cost per node and not the caches, as 10,000 nodes (which fit) against 100,000 (which do
// not) did.
BENCHMARK(SceneBuild)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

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
                      [](const TndTimes& t) { return t.At("ScenesWalk/5/0") / t.At("PlainStructWalk"); });
const TndFigure kMeshWalk("scene.bounds_walk.mesh_leaf_vs_plain_recursion", 2.0,
                          [](const TndTimes& t) { return t.At("ScenesWalk/5/1") / t.At("PlainStructWalk"); });
const TndFigure kDraw("scene.draw.mesh_leaf_vs_plain_recursion", 3.0,
                      [](const TndTimes& t) { return t.At("ScenesDraw") / t.At("PlainStructWalk"); });
const TndFigure kAsm("scene.assembly_walk.10x_occurrences", 20.0,
                     [](const TndTimes& t) { return t.At("ScenesWalk/5/0") / t.At("ScenesWalk/4/0"); });
const TndFigure kWalkAllocations("scene.bounds_walk.allocations_per_occurrence", 0.0,
                                 [](const TndTimes&) { return g_walkAllocationsPerOccurrence; });
const TndFigure kMeshWalkAllocations("scene.bounds_walk.mesh_leaf.allocations_per_occurrence", 0.0,
                                     [](const TndTimes&) { return g_meshWalkAllocationsPerOccurrence; });
const TndFigure kDrawAllocations("scene.draw.allocations_per_occurrence", 0.0,
                                 [](const TndTimes&) { return g_drawAllocationsPerOccurrence; });
const TndFigure kBuild("scene.build.10x_nodes", 20.0,
                       [](const TndTimes& t) { return t.At("SceneBuild/1000000") / t.At("SceneBuild/100000"); });
const TndFigure kTearDown("scene.teardown.10x_nodes", 20.0,
                          [](const TndTimes& t) { return t.At("SceneTearDown/100000") / t.At("SceneTearDown/10000"); });
const TndFigure kFlat("scene.flat_walk.10x_nodes", 20.0,
                      [](const TndTimes& t) { return t.At("SceneFlatWalk/100000") / t.At("SceneFlatWalk/10000"); });
const TndFigure kSave("scene.save.10x_nodes", 20.0,
                      [](const TndTimes& t) { return t.At("SceneSave/100000") / t.At("SceneSave/10000"); });
const TndFigure kLoad("scene.load.10x_nodes", 20.0,
                      [](const TndTimes& t) { return t.At("SceneLoad/100000") / t.At("SceneLoad/10000"); });
const TndFigure kLoadVsSave("scene.load_vs_save", 1.3,
                            [](const TndTimes& t) { return t.At("SceneLoad/100000") / t.At("SceneSave/100000"); });
const TndFigure kClone("scene.clone.10x_nodes", 20.0,
                       [](const TndTimes& t) { return t.At("SceneClone/100000") / t.At("SceneClone/10000"); });
const TndFigure kExport("scene.export.10x_nodes", 20.0,
                        [](const TndTimes& t) { return t.At("SceneExport/100000") / t.At("SceneExport/10000"); });

} // namespace
