// Saving and loading data sets in memory against copying their arrays into newly made vectors: the
// stored form moves arrays in blocks, so either costs a small multiple of the copy.

#include "Figure.h"
#include "displaylist/data/DataSets.h"
#include "persistence/MetaTypes.h"
#include "pke/Database.h"
#include "pke/Meta.h"
#include "pke/Persist.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kElements = 200000;

/// One set of each array kind, each of `kElements` elements.
struct Sets {
    // The types are registered before the sets are made with their metas. The sets live in the
    // segment, so saving that segment takes them in; this struct only points at them and must not
    // be used after the document is gone.
    explicit Sets(PKeSegment* segment) {
        TNxRegisterMetaTypes();
        colors = new (PKeMeta<TNxColorSet>::Get(), segment) TNxColorSet();
        points = new (PKeMeta<TNxCoordinateSet>::Get(), segment) TNxCoordinateSet();
        indices = new (PKeMeta<TNxIndexSet>::Get(), segment) TNxIndexSet();
        normals = new (PKeMeta<TNxNormalSet>::Get(), segment) TNxNormalSet();
        tex = new (PKeMeta<TNxTexCoordSet>::Get(), segment) TNxTexCoordSet();
        for (int i = 0; i < kElements; ++i) {
            // Whole numbers below 2^24 are exact as floats, so the 200000 values are all
            // different.
            const float f = static_cast<float>(i);
            colors->Add(QGxColor(f, f, f, 1));
            points->Add(QGxPoint3f(f, f, f));
            indices->Add(static_cast<std::uint32_t>(i));
            normals->Add(QGxVector3f(0, 0, 1));
            tex->Add(QGxTexCoord2(f, f));
        }
    }
    TNxColorSet* colors;
    TNxCoordinateSet* points;
    TNxIndexSet* indices;
    TNxNormalSet* normals;
    TNxTexCoordSet* tex;
};

/// The arrays as a holder in the document would copy them.
struct Copies {
    TNxColorSet::Array colors;
    TNxCoordinateSet::Array points;
    TNxIndexSet::Array indices;
    TNxNormalSet::Array normals;
    TNxTexCoordSet::Array tex;
};

// The baseline of both figures. Each round starts from empty arrays, so allocating their memory is
// timed along with the copying.
void DataSetsCopy(benchmark::State& state) {
    PKeDatabase doc(L"bench-datasets");
    const Sets sets(doc.GetSegment());
    for (auto _ : state) {
        // Constructed in memory taken straight from the segment, so a plain delete would not do:
        // the destructor is called by hand to give up the five arrays, and then the block itself
        // is freed.
        auto* copies = new (doc.GetSegment()->Allocate(sizeof(Copies))) Copies();
        copies->colors.assign(sets.colors->GetRef().begin(), sets.colors->GetRef().end());
        copies->points.assign(sets.points->GetRef().begin(), sets.points->GetRef().end());
        copies->indices.assign(sets.indices->GetRef().begin(), sets.indices->GetRef().end());
        copies->normals.assign(sets.normals->GetRef().begin(), sets.normals->GetRef().end());
        copies->tex.assign(sets.tex->GetRef().begin(), sets.tex->GetRef().end());
        // Keeps the compiler from treating the copies as unused work and dropping them.
        benchmark::DoNotOptimize(copies->tex.data());
        copies->~Copies();
        PKeSegment::Free(copies);
    }
}
BENCHMARK(DataSetsCopy);

void DataSetsSave(benchmark::State& state) {
    PKeDatabase doc(L"bench-datasets");
    const Sets sets(doc.GetSegment());
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        // clear() keeps the capacity, so rounds after the first can write into memory that is
        // already there.
        bytes.clear();
        benchmark::DoNotOptimize(PKe::SaveSegment(*doc.GetSegment(), bytes).IsOk());
    }
}
BENCHMARK(DataSetsSave);

void DataSetsLoad(benchmark::State& state) {
    PKeDatabase doc(L"bench-datasets");
    const Sets sets(doc.GetSegment());
    std::vector<std::uint8_t> bytes;
    // Saved once ahead of the loop; each round loads the same bytes.
    PKe::SaveSegment(*doc.GetSegment(), bytes);
    for (auto _ : state) {
        // Each round loads into an empty document. Making it and closing it happen with the clock
        // stopped, so only LoadSegment is measured.
        state.PauseTiming();
        auto loaded = std::make_unique<PKeDatabase>(L"bench-datasets-loaded");
        state.ResumeTiming();
        benchmark::DoNotOptimize(PKe::LoadSegment(bytes, *loaded->GetSegment()).IsOk());
        state.PauseTiming();
        loaded.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(DataSetsLoad);

// If the copy takes 1 ms and the save 5 ms, the value is 5 and within the limit; at 7 ms it would
// be short. Both names must match the benchmark functions, as they are the keys of the times.
const TndFigure kSave("datasets.save.copies", 6.0,
                      [](const TndTimes& t) { return t.At("DataSetsSave") / t.At("DataSetsCopy"); });
const TndFigure kLoad("datasets.load.copies", 6.0,
                      [](const TndTimes& t) { return t.At("DataSetsLoad") / t.At("DataSetsCopy"); });

} // namespace
