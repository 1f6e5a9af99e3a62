// Mesh pick accelerators and silhouettes. A ray pick of an indexed sphere of a million triangles, through
// the parallel scan, against a plain single-threaded ray-triangle loop over the same arrays: on 8 threads
// the pick must be at least 5 times faster, on one at most a quarter slower. Saving the sphere in memory costs
// at most 6 times copying its arrays into newly made vectors, and loading it at most one and a half times. The k-d tree
// must pick among a million segments at least 20 times faster than the scan. Silhouettes of a regular grid of ten times
// the triangles must cost at most 20 times as much.

#include "Figure.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/items/IndexedMesh.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/MeshSilhouettes.h"
#include "displaylist/picking/MeshPickAccel.h"
#include "graphics/GraphicsContext.h"
#include "persistence/MetaTypes.h"
#include "pke/Database.h"
#include "pke/Persist.h"
#include "qg/NamedObject.h"
#include "scene/traversal/SelectionContextBase.h"

#include <benchmark/benchmark.h>
#include <oneapi/tbb/global_control.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <random>

namespace {

class RayPick : public TNxSelectionContextBase {
public:
    explicit RayPick(TNxGraphicsContext* graphics) : TNxSelectionContextBase(graphics) {}
    BqGeVector3d GetViewDirection() override { return {0, 0, -1}; }
    bool IsUsingAreaSelect() override { return false; }
    bool IsUsingPointSelect() override { return false; }
};

/// A unit sphere of about `triangles` triangles as an indexed triangle list over shared points.
struct Sphere {
    explicit Sphere(int triangles) : doc(std::make_unique<PKeDatabase>(L"mesh-pick-bench")) {
        TNxRegisterMetaTypes();
        const int along = int(std::sqrt(triangles / 4.0)) + 1, around = triangles / (2 * along - 2);
        PKeSegment* seg = doc->GetSegment();
        auto* coords = TNxNewIn<TNxCoordinateSet>(seg);
        auto* indices = TNxNewIn<TNxIndexSet>(seg);
        const double pi = std::numbers::pi;
        for (int j = 0; j <= along; ++j)
            for (int i = 0; i <= around; ++i) {
                const double t = pi * j / along, f = 2 * pi * i / around;
                coords->Add(
                    QGxPoint3f(float(std::sin(t) * std::cos(f)), float(std::sin(t) * std::sin(f)), float(std::cos(t))));
            }
        const auto at = [&](int i, int j) { return std::uint32_t(j * (around + 1) + i); };
        for (int j = 0; j < along; ++j)
            for (int i = 0; i < around; ++i) {
                if (j > 0)
                    for (std::uint32_t v : {at(i, j), at(i, j + 1), at(i + 1, j)})
                        indices->Add(v);
                if (j < along - 1)
                    for (std::uint32_t v : {at(i + 1, j), at(i, j + 1), at(i + 1, j + 1)})
                        indices->Add(v);
            }
        mesh = TNxNewIn<TNxDisplayListIndexedMesh>(seg);
        mesh->SetCoordinateSet(coords);
        mesh->SetCoordinateIndexSet(indices);
        mesh->SetStyle(0x100 | QGxDrawTarget::eTriangles);
    }
    std::unique_ptr<PKeDatabase> doc;
    TNxDisplayListIndexedMesh* mesh = nullptr;
};

const BqGeLineSeg3d kSphereRay({0.1234, 0.2345, 5}, {0.1234, 0.2345, -5});

/// The plain loop: Moller-Trumbore over every triangle, keeping the nearest crossing.
double PlainLoop(const TNxCoordinateSet::Array& points, const TNxIndexSet::Array& indices, const BqGeLineSeg3d& ray) {
    const BqGePoint3d o = ray.startPoint();
    const BqGeVector3d d = (ray.endPoint() - o).normal();
    double best = -1;
    for (std::size_t k = 0; k + 2 < indices.size(); k += 3) {
        const BqGePoint3d p0 = points[indices[k]].ToPoint3d(), p1 = points[indices[k + 1]].ToPoint3d(),
                          p2 = points[indices[k + 2]].ToPoint3d();
        const BqGeVector3d e1 = p1 - p0, e2 = p2 - p0, p = d.crossProduct(e2);
        const double det = e1.dotProduct(p);
        if (std::fabs(det) < 1e-14)
            continue;
        const double inv = 1.0 / det;
        const BqGeVector3d s = o - p0;
        const double u = s.dotProduct(p) * inv;
        if (u < 0 || u > 1)
            continue;
        const BqGeVector3d q = s.crossProduct(e1);
        const double v = d.dotProduct(q) * inv;
        if (v < 0 || u + v > 1)
            continue;
        const double t = e2.dotProduct(q) * inv;
        if (t >= 0 && (best < 0 || t < best))
            best = t;
    }
    return best;
}

void SpherePlainLoop(benchmark::State& state) {
    const Sphere sphere(1000000);
    const auto& points = sphere.mesh->GetCoordinateSet()->GetRef();
    const auto& indices = sphere.mesh->GetCoordinateIndexSet()->GetRef();
    for (auto _ : state)
        benchmark::DoNotOptimize(PlainLoop(points, indices, kSphereRay));
}
BENCHMARK(SpherePlainLoop)->Unit(benchmark::kMillisecond);

/// The indexed mesh's own ray pick, its accelerator built before timing, on `state.range(0)` threads.
void SpherePick(benchmark::State& state) {
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism,
                                      static_cast<std::size_t>(state.range(0)));
    const Sphere sphere(1000000);
    TNxGraphicsContext graphics;
    RayPick pick(&graphics);
    TNxDLSelectionContext context(&pick, nullptr, kSphereRay, kSphereRay.startPoint(), 0.0);
    BqGePoint3d hit;
    if (!sphere.mesh->OnQualify(&context, hit) || !sphere.mesh->GetPickAccel())
        state.SkipWithError("no accelerated hit");
    for (auto _ : state) {
        hit = kSphereRay.startPoint();
        benchmark::DoNotOptimize(sphere.mesh->OnQualify(&context, hit));
    }
}
BENCHMARK(SpherePick)->Arg(8)->Arg(1)->Unit(benchmark::kMillisecond);

/// Copying the sphere's arrays into newly made vectors: the baseline of its save and load.
void SphereCopy(benchmark::State& state) {
    const Sphere sphere(1000000);
    const auto& points = sphere.mesh->GetCoordinateSet()->GetRef();
    const auto& indices = sphere.mesh->GetCoordinateIndexSet()->GetRef();
    for (auto _ : state) {
        TNxCoordinateSet::Array pointsCopy(points.begin(), points.end());
        TNxIndexSet::Array indicesCopy(indices.begin(), indices.end());
        benchmark::DoNotOptimize(pointsCopy.data());
        benchmark::DoNotOptimize(indicesCopy.data());
    }
}
BENCHMARK(SphereCopy)->Unit(benchmark::kMillisecond);

void SphereSave(benchmark::State& state) {
    const Sphere sphere(1000000);
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        bytes.clear();
        if (!PKe::SaveSegment(*sphere.doc->GetSegment(), bytes).IsOk())
            state.SkipWithError("save failed");
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(SphereSave)->Unit(benchmark::kMillisecond);

/// Loading the saved sphere into a fresh document; making and closing the document is not timed.
void SphereLoad(benchmark::State& state) {
    std::vector<std::uint8_t> bytes;
    {
        const Sphere sphere(1000000);
        (void)PKe::SaveSegment(*sphere.doc->GetSegment(), bytes);
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto loaded = std::make_unique<PKeDatabase>(L"mesh-pick-bench-loaded");
        state.ResumeTiming();
        if (!PKe::LoadSegment(bytes, *loaded->GetSegment()).IsOk())
            state.SkipWithError("load failed");
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(SphereLoad)->Unit(benchmark::kMillisecond);

/// A million short segments strewn through a box, as the edges of a large assembly are.
struct Segments {
    Segments() {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> at(0, 100), step(-0.2f, 0.2f);
        for (int i = 0; i < 1000000; ++i) {
            const QGxPoint3f a(at(rng), at(rng), at(rng));
            coords.push_back(a);
            coords.emplace_back(a.x + step(rng), a.y + step(rng), a.z + step(rng));
        }
    }
    TNxCoordinateSet::Array coords;
};

void SegmentsPick(benchmark::State& state) {
    const tbb::global_control threads(tbb::global_control::max_allowed_parallelism, 8);
    static const Segments* segments = new Segments();
    const std::unique_ptr<Utility::Accel> accel = state.range(0)
                                                      ? Utility::MakeKdTreeAccel(&segments->coords, nullptr)
                                                      : Utility::MakeParallelAccel(1, &segments->coords, nullptr);
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> at(0, 100);
    std::vector<BqGeLineSeg3d> rays;
    for (int i = 0; i < 64; ++i) {
        const double x = at(rng), y = at(rng);
        rays.emplace_back(BqGePoint3d(x, y, 200), BqGePoint3d(x + at(rng) * 0.2, y, -100));
    }
    std::size_t next = 0;
    for (auto _ : state) {
        BqGePoint3d hit;
        benchmark::DoNotOptimize(accel->Intersect(rays[next++ % rays.size()], hit, 0.05));
    }
}
BENCHMARK(SegmentsPick)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

/// Generating the silhouettes of a wavy square grid of `2 n^2` triangles and computing one view.
void GridSilhouettes(benchmark::State& state) {
    TNxRegisterMetaTypes();
    PKeDatabase doc(L"silhouette-bench");
    const int n = static_cast<int>(state.range(0));
    std::vector<BqGePoint3d> points;
    std::vector<std::uint32_t> triangles;
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            points.emplace_back(i, j, std::sin(i * 0.3) * std::cos(j * 0.2));
    const auto at = [&](int i, int j) { return std::uint32_t(j * (n + 1) + i); };
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            for (std::uint32_t v : {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j), at(i + 1, j + 1), at(i, j + 1)})
                triangles.push_back(v);
    auto* mesh = TNxNewIn<TNxDisplayListMesh>(doc.GetSegment(), points, &triangles, nullptr);
    std::vector<std::uint32_t> edges;
    for (auto _ : state) {
        mesh->GenerateSilhouettes();
        edges.clear();
        mesh->GetSilhouettes()->Compute({}, BqGeVector3d(0.3, 0.2, -1).normal(), false, false, edges);
        benchmark::DoNotOptimize(edges.data());
    }
}
// 2 x 100^2 and about ten times that (2 x 316^2) triangles.
BENCHMARK(GridSilhouettes)->Arg(100)->Arg(316)->Unit(benchmark::kMillisecond);

const TndFigure kPick8("mesh.pick.sphere_8_threads_share_of_loop", 1.0 / 5.0,
                       [](const TndTimes& t) { return t.At("SpherePick/8") / t.At("SpherePlainLoop"); });
const TndFigure kPick1("mesh.pick.sphere_1_thread_share_of_loop", 1.25,
                       [](const TndTimes& t) { return t.At("SpherePick/1") / t.At("SpherePlainLoop"); });
const TndFigure kSphereSave("mesh.save.sphere_vs_copy", 6.0,
                            [](const TndTimes& t) { return t.At("SphereSave") / t.At("SphereCopy"); });
const TndFigure kSphereLoad("mesh.load.sphere_vs_copy", 1.5,
                            [](const TndTimes& t) { return t.At("SphereLoad") / t.At("SphereCopy"); });
const TndFigure kKdTree("mesh.pick.kdtree_share_of_scan", 1.0 / 20.0,
                        [](const TndTimes& t) { return t.At("SegmentsPick/1") / t.At("SegmentsPick/0"); });
const TndFigure kSilhouettes("mesh.silhouettes.tenfold", 20.0, [](const TndTimes& t) {
    return t.At("GridSilhouettes/316") / t.At("GridSilhouettes/100");
});

} // namespace
