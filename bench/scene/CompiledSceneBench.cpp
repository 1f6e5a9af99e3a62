// The compiled scene of 100,000 occurrences, as five shared levels of ten instances and flat under one
// group, with the graphics-system module's spatial index: picks and walks through the tree against the
// graph, the cost of one edit against a whole compile, the memory per occurrence, and linear growth.

#include "Figure.h"
#include "appearance/preferences/DebugPreferences.h"
#include "displaylist/picking/TraverserContext.h"
#include "examples/HostNodes.h"
#include "graphics/BridgeUtility.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "graphics/RenderDataUtil.h"
#include "graphics/SpatialDBFactory.h"
#include "pke/BlockPool.h"
#include "pke/Database.h"
#include "pke/Meta.h"
#include "qg/DriverSettings.h"
#include "scene/compiled/OccurrenceTree.h"
#include "scene/traversal/Visitor.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <limits>
#include <memory>
#include <vector>

namespace {

/// A unit box that answers its box in root space, as a display-list node does.
class BenchLeaf : public TNxSceneNode {
public:
    PKeMetaType* GetMeta() const override;
    void Render(TNxRenderContext*) override {}
    void Select(TNxSelectionContextBase*) override {}
    BBox BoundingBox(TNxSceneContext* context) override {
        const BBox unit(BqGePoint3d(0, 0, 0), BqGePoint3d(1, 1, 1));
        return context ? TNxDataUtil::BBoxTransformBy(unit, context->NetXform()) : unit;
    }
};

} // namespace

PKeMetaType* _InitMeta(const BenchLeaf*) {
    return PKeMeta<BenchLeaf>::InitTransient<TNxSceneNode>(L"BenchCompiledLeaf", 0x8);
}
PKeMetaType* _GetMeta(const BenchLeaf*) { return _InitMeta(static_cast<const BenchLeaf*>(nullptr)); }
PKeMetaType* BenchLeaf::GetMeta() const { return _GetMeta(this); }

namespace {

constexpr double kSpacing = 2.0;
constexpr std::int64_t kFlat = 0;
constexpr std::int64_t kLevels = 1;

/// One scene with its graphics context; the occurrences lie in a row along x, `kSpacing` apart.
struct Scene {
    explicit Scene(std::int64_t kind, int count) : doc(L"bench-compiled") {
        ExRegisterMetaTypes();
        _InitMeta(static_cast<const BenchLeaf*>(nullptr));
        m_savedSupport = GetVXRSupport();
        SetVXRSupport(2);
        ResetVXRSupport();
        PKeSegment* segment = doc.GetSegment();
        TNxSceneNode* leaf = new (_GetMeta(static_cast<const BenchLeaf*>(nullptr)), segment) BenchLeaf();
        root = ExMake<ExRootNode>(segment);
        if (kind == kFlat) {
            for (int i = 0; i < count; ++i) {
                instances.push_back(ExMake<ExInstanceNode>(segment, BqGeMatrix3d::translation({kSpacing * i, 0, 0}),
                                                           nullptr, PKeRef<TNxSceneNode>(leaf)));
                root->AddChild(PKeRef<TNxSceneNode>(instances.back()));
            }
            return;
        }
        TNxSceneNode* below = leaf;
        double step = kSpacing;
        for (int n = 1; n < count; n *= 10, step *= 10) {
            auto* group = ExMake<ExRootNode>(segment);
            for (int i = 0; i < 10; ++i)
                group->AddChild(ExMake<ExInstanceNode>(segment, BqGeMatrix3d::translation({step * i, 0, 0}), nullptr,
                                                       PKeRef<TNxSceneNode>(below)));
            below = group;
        }
        root->AddChild(PKeRef<TNxSceneNode>(below));
    }
    ~Scene() {
        TNxOccurrenceTree* tree = root->GetOccurrenceTree().GetTarget();
        root->SetOccurrenceTree(nullptr);
        delete tree;
        SetVXRSupport(m_savedSupport);
        ResetVXRSupport();
    }

    /// Compiles the tree and places every occurrence.
    TNxOccurrenceTree* Compile() {
        TNxOccurrenceTree* tree =
            TNxRenderDataUtil::GetOccurrenceTree(&graphics, PKeRef<TNxGroupNode>(root), true, false).GetTarget();
        if (tree)
            tree->Initialize(&graphics);
        return tree;
    }
    void TearDown() {
        TNxOccurrenceTree* tree = root->GetOccurrenceTree().GetTarget();
        root->SetOccurrenceTree(nullptr);
        delete tree;
    }

    PKeDatabase doc;
    TNxGraphicsContext graphics;
    ExRootNode* root = nullptr;
    std::vector<ExInstanceNode*> instances;
    std::int32_t m_savedSupport = 0;
};

/// Counts the occurrences a walk meets.
class CountingVisitor : public TNxVisitor {
public:
    CountingVisitor() : m_context(nullptr) {}
    TNxSceneContext* Context() override { return &m_context; }
    void Visit(PKeRef<TNxSceneNode>) override { ++met; }
    std::int64_t met = 0;

private:
    TNxSceneContext m_context;
};

/// The graph's pick: every visible occurrence's root-space box against the ray tube.
class GraphPick : public TNxVisitor {
public:
    explicit GraphPick(const RayTraverserContext& ray) : m_context(nullptr), m_ray(ray) {}
    TNxSceneContext* Context() override { return &m_context; }
    void Visit(PKeRef<TNxSceneNode> node) override {
        if (m_context.IsVisible(node) && m_ray.IntersectsBox(node->BoundingBox(&m_context)))
            ++hits;
    }
    void Visit(PKeRef<TNxInstanceNode>) override {}
    void Visit(PKeRef<TNxGroupNode>) override {}
    std::int64_t hits = 0;

private:
    TNxSceneContext m_context;
    const RayTraverserContext& m_ray;
};

/// The box region [x0, x1] of the row: a walk hands each occurrence it meets to the visitor.
class RowRegion : public FrustumTraverserContext {
public:
    RowRegion(double x0, double x1, TNxVisitor* visitor) : m_visitor(visitor) {
        AddHalfspace({x0, 0, 0}, {1, 0, 0});
        AddHalfspace({x1, 0, 0}, {-1, 0, 0});
        AddHalfspace({0, -1, 0}, {0, 1, 0});
        AddHalfspace({0, 2, 0}, {0, -1, 0});
        AddHalfspace({0, 0, -1}, {0, 0, 1});
        AddHalfspace({0, 0, 2}, {0, 0, -1});
    }
    int DataNodeCallback(const BBox&, void* data) override {
        static_cast<TNxCompiledSceneNode*>(data)->AcceptDirect(m_visitor, false);
        return kTraverseContinue;
    }

private:
    TNxVisitor* m_visitor = nullptr;
};

double g_bytesPerOccurrence = std::numeric_limits<double>::infinity();
double g_bytesPerOccurrenceWithoutRetained = std::numeric_limits<double>::infinity();

/// Makes the module's bridges, but no retained nodes: what the compiled scene itself takes.
class BridgeOnlyMaker : public ISpatialDBMaker {
public:
    TNxSpatialDBBridge* MakeSpatialDBBridge(int flag) override { return TNxBridgeUtility::MakeSpatialDBBridge(flag); }
    TNxRetainedSceneNode* CreateRetainedSceneNode(TNxCompiledSceneNode*) override { return nullptr; }
    TNxRetainedRenderer* GetRetainedRenderer(TNxRenderParams::ERetainedRenderingType) override { return nullptr; }
    void ClearRetainedRenderers() override {}
};

/// The heap in use, with the block pools counted by the blocks in use rather than by their chunks, so that
/// blocks left free by an earlier benchmark count when they are used again.
std::size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    const PKeBlockPoolBytes& pools = PKeBlockPoolTotals();
    return info.uordblks + info.hblkhd - pools.chunks.load() + pools.inUse.load();
}

void CompiledCompile(benchmark::State& state) {
    const int count = static_cast<int>(state.range(1));
    Scene scene(state.range(0), count);
    for (auto _ : state) {
        TNxOccurrenceTree* tree = scene.Compile();
        if (!tree || !tree->GetSpatialDBBridge()) {
            state.SkipWithError("no spatial index");
            break;
        }
        state.PauseTiming();
        scene.TearDown();
        state.ResumeTiming();
    }
}
BENCHMARK(CompiledCompile)
    ->Args({kFlat, 10000})
    ->Args({kFlat, 100000})
    ->Args({kLevels, 100000})
    ->Unit(benchmark::kMillisecond);

/// Heap and segment memory of a compiled and placed flat scene, per occurrence; once with the module's
/// retained nodes, once without.
void CompiledFootprint(benchmark::State& state) {
    for (auto _ : state) {
        const bool retained = state.range(0) != 0;
        Scene scene(kFlat, 100000);
        if (!retained) {
            TNxSpatialDBFactory::Instance()->RemoveMaker(1);
            TNxSpatialDBFactory::Instance()->AddMaker(1, new BridgeOnlyMaker());
        }
        const std::size_t before = HeapInUse();
        TNxOccurrenceTree* tree = scene.Compile();
        const double bytes = double(HeapInUse() - before) / 100000;
        if (!tree || !tree->GetSpatialDBBridge())
            state.SkipWithError("no spatial index");
        else
            (retained ? g_bytesPerOccurrence : g_bytesPerOccurrenceWithoutRetained) = bytes;
        scene.TearDown();
        if (!retained)
            TNxSpatialDBFactory::Destroy();
    }
}
BENCHMARK(CompiledFootprint)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

void CompiledTearDown(benchmark::State& state) {
    Scene scene(kFlat, static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        scene.Compile();
        state.ResumeTiming();
        scene.TearDown();
    }
}
BENCHMARK(CompiledTearDown)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void CompiledMoveOne(benchmark::State& state) {
    Scene scene(kFlat, static_cast<int>(state.range(0)));
    scene.Compile();
    int k = 0;
    for (auto _ : state) {
        ExInstanceNode* moved = scene.instances[static_cast<std::size_t>(k++ * 7919) % scene.instances.size()];
        moved->SetMatrix(BqGeMatrix3d::translation({kSpacing * k, 0.25, 0}));
        benchmark::DoNotOptimize(
            TNxRenderDataUtil::GetOccurrenceTreeVXRSafe(&scene.graphics, PKeRef<TNxGroupNode>(scene.root), true, true));
    }
}
BENCHMARK(CompiledMoveOne)->Arg(100000)->Unit(benchmark::kMicrosecond);

void CompiledWalk(benchmark::State& state) {
    const int count = 100000;
    Scene scene(state.range(0), state.range(1) ? count : static_cast<int>(state.range(2)));
    TNxOccurrenceTree* tree = scene.Compile();
    const double end = kSpacing * (state.range(1) ? count / 100 : state.range(2));
    for (auto _ : state) {
        CountingVisitor visitor;
        RowRegion region(-0.5, end, &visitor);
        tree->TraverseRTree(&visitor, &region);
        benchmark::DoNotOptimize(visitor.met);
    }
}
// (scene, 1% in view or all, occurrences). The flat frames compare 100,000 occurrences with a million: at
// 10,000 the compiled scene (about 12 MB) fits the last-level cache and 100,000 do not, so that a ratio of
// those two measured the cache rather than the walk. Both sizes here lie outside the caches.
BENCHMARK(CompiledWalk)
    ->Args({kLevels, 1, 0})
    ->Args({kLevels, 0, 100000})
    ->Args({kFlat, 0, 100000})
    ->Args({kFlat, 0, 1000000})
    ->Unit(benchmark::kMillisecond);

void CompiledRayPick(benchmark::State& state) {
    Scene scene(state.range(0), 100000);
    TNxOccurrenceTree* tree = scene.Compile();
    int k = 0;
    for (auto _ : state) {
        CountingVisitor visitor;
        const double x = kSpacing * ((k++ * 7919) % 100000) + 0.5;
        tree->TraverseRTree(&visitor, {x, 0.5, -10}, {0, 0, 1}, 0.01, 0, 0);
        benchmark::DoNotOptimize(visitor.met);
    }
}
BENCHMARK(CompiledRayPick)->Arg(kFlat)->Arg(kLevels)->Unit(benchmark::kMicrosecond);

void GraphRayPick(benchmark::State& state) {
    Scene scene(state.range(0), 100000);
    int k = 0;
    for (auto _ : state) {
        const BqGePoint3d from(kSpacing * ((k++ * 7919) % 100000) + 0.5, 0.5, -10);
        const RayTraverserContext ray(from, from + BqGeVector3d(0, 0, 20), {0, 0, 1}, 0.01);
        GraphPick pick(ray);
        scene.root->Accept(&pick);
        benchmark::DoNotOptimize(pick.hits);
    }
}
BENCHMARK(GraphRayPick)->Arg(kFlat)->Arg(kLevels)->Unit(benchmark::kMillisecond);

const TndFigure kRayFlat("compiled.ray_pick.tree_share.flat", 1.0 / 500.0,
                         [](const TndTimes& t) { return t.At("CompiledRayPick/0") / t.At("GraphRayPick/0"); });
const TndFigure kRayLevels("compiled.ray_pick.tree_share.levels", 1.0 / 500.0,
                           [](const TndTimes& t) { return t.At("CompiledRayPick/1") / t.At("GraphRayPick/1"); });
const TndFigure kInView("compiled.walk.one_percent_share", 1.0 / 30.0,
                        [](const TndTimes& t) { return t.At("CompiledWalk/1/1/0") / t.At("CompiledWalk/1/0/100000"); });
const TndFigure kMoveOne("compiled.move_one_update.compile_share", 0.02, [](const TndTimes& t) {
    return t.At("CompiledMoveOne/100000") / t.At("CompiledCompile/0/100000");
});
const TndFigure kBytes("compiled.bytes_per_occurrence", 800.0, [](const TndTimes&) { return g_bytesPerOccurrence; });
const TndFigure kBytesOwn("compiled.bytes_per_occurrence.without_retained_nodes", 1000.0,
                          [](const TndTimes&) { return g_bytesPerOccurrenceWithoutRetained; });
const TndFigure kCompileLinear("compiled.compile.10x_occurrences", 20.0, [](const TndTimes& t) {
    return t.At("CompiledCompile/0/100000") / t.At("CompiledCompile/0/10000");
});
const TndFigure kFrameLinear("compiled.frame.10x_occurrences", 20.0, [](const TndTimes& t) {
    return t.At("CompiledWalk/0/0/1000000") / t.At("CompiledWalk/0/0/100000");
});
const TndFigure kTearDownLinear("compiled.teardown.10x_occurrences", 20.0, [](const TndTimes& t) {
    return t.At("CompiledTearDown/100000") / t.At("CompiledTearDown/10000");
});

} // namespace
