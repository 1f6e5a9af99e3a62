// Saving, loading and cloning grow linearly with the objects; arrays of plain values move as blocks.

#include "Figure.h"
#include "pke/Allocator.h"
#include "pke/Clone.h"
#include "pke/Containers.h"
#include "pke/CountedObj.h"
#include "pke/Database.h"
#include "pke/IDed.h"
#include "pke/Meta.h"
#include "pke/Persist.h"
#include "pke/Stowage.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const WBxGUID kBenchLibrary{0xbe4c0001, 1, 2, {1, 2, 3, 4, 5, 6, 7, 8}};

// The small object that links share. It is reference counted, so it lives as long as some link
// holds it.
class BenchAttr : public PKeCountedObj {
public:
    BenchAttr() = default;
    explicit BenchAttr(const PKeStream*) {}
    PKeMetaType* GetMeta() const override { return PKeMeta<BenchAttr>::Get(); }
    std::int32_t value = 0;
    // The single list of stored fields: saving, loading and cloning all go through it, so a new
    // member has to be added here to be carried over. Its order is the order in which the fields
    // are visited.
    template <class Io> void Fields(Io& io) { io(value); }
    void Save(PKeStream& s) const { PKeSaveFields(this, s); }
    void Load(PKeStream& s) { PKeLoadFields(this, s); }
    WBxResult Clone(BenchAttr* t, PKeCloneCommander* c) const { return PKeCloneFields(this, t, c); }
};

/// A chain link: a name, a counted attribute shared by a run of links, the next link (followed) and
/// a back link (kept).
class BenchNode : public PKeIDed {
public:
    BenchNode() = default;
    // Leaves the members at their defaults, for Load to fill.
    explicit BenchNode(const PKeStream*) {}
    ~BenchNode() override {
        // Gives back the reference this link holds. `attr` is a raw pointer, so nothing else would
        // release it, and it is null in a link that never got one.
        if (attr)
            attr->Release();
    }
    PKeMetaType* GetMeta() const override { return PKeMeta<BenchNode>::Get(); }
    WBxString16 name;
    double weight = 0;
    PKeRef<BenchNode> next;
    PKeRef<BenchNode> back;
    BenchAttr* attr = nullptr;
    template <class Io> void Fields(Io& io) { io(name, weight, next, PKeKeep(back), attr); }
    void Save(PKeStream& s) const { PKeSaveFields(this, s); }
    void Load(PKeStream& s) { PKeLoadFields(this, s); }
    // Needed here because a link refers to other objects; the other two types hold no references
    // and have no such method.
    void FixPtrs(PKeMetaContext& c) { PKeFixFields(this, c); }
    WBxResult Clone(BenchNode* t, PKeCloneCommander* c) const { return PKeCloneFields(this, t, c); }
};

// One object with one large array, to measure block moves apart from the cost per object. It has
// no Clone, as the points are only saved and loaded.
class BenchPoints : public PKeIDed {
public:
    BenchPoints() = default;
    explicit BenchPoints(const PKeStream*) {}
    PKeMetaType* GetMeta() const override { return PKeMeta<BenchPoints>::Get(); }
    std::vector<BqGePoint3d, PKeAllocator<BqGePoint3d>> points;
    template <class Io> void Fields(Io& io) { io(points); }
    void Save(PKeStream& s) const { PKeSaveFields(this, s); }
    void Load(PKeStream& s) { PKeLoadFields(this, s); }
};

} // namespace

// The pointer only selects the overload for its type and is never read, so callers can pass null.
PKeMetaType* _InitMeta(const BenchAttr*) {
    return PKeMeta<BenchAttr>::InitPersistent<PKeCountedObj>(L"BenchAttr", 0, 0xF08, {0xbe4c0010, 1, 2, 3},
                                                             &kBenchLibrary, {});
}
PKeMetaType* _InitMeta(const BenchNode*) {
    return PKeMeta<BenchNode>::InitPersistent<PKeIDed>(L"BenchNode", 0, 0xF18, {0xbe4c0011, 1, 2, 3}, &kBenchLibrary,
                                                       {});
}
PKeMetaType* _InitMeta(const BenchPoints*) {
    return PKeMeta<BenchPoints>::InitPersistent<PKeIDed>(L"BenchPoints", 0, 0xF18, {0xbe4c0012, 1, 2, 3},
                                                         &kBenchLibrary, {});
}

namespace {

// Registers the three types while static objects are initialised, before main runs a benchmark
// that needs them. The array is there for that effect and is not read.
[[maybe_unused]] PKeMetaType* const kMetas[] = {_InitMeta(static_cast<const BenchAttr*>(nullptr)),
                                                _InitMeta(static_cast<const BenchNode*>(nullptr)),
                                                _InitMeta(static_cast<const BenchPoints*>(nullptr))};

// With three doubles, or 24 bytes, a point, this comes to 750000 points.
constexpr std::size_t kPointCount = 18'000'000 / sizeof(BqGePoint3d); // 18 MB of points

// Returns the head of the chain, or null when `count` is 0. Each run of ten links shares one
// attribute: 25 links get three of them, held by 10, 10 and 5 links.
BenchNode* BuildChain(PKeDatabase& db, std::int64_t count) {
    BenchNode* first = nullptr;
    BenchNode* last = nullptr;
    BenchAttr* attr = nullptr;
    for (std::int64_t i = 0; i < count; ++i) {
        auto* n = new (nullptr, db.GetSegment()) BenchNode();
        n->name = L"link";
        n->weight = static_cast<double>(i);
        // True for the first link, so `attr` is set before it is used below.
        if (i % 10 == 0)
            attr = new (nullptr, db.GetSegment()) BenchAttr();
        n->attr = attr;
        // One reference for each link, matched by the Release in its destructor; without it the
        // first link to go could take the attribute away from the others.
        attr->AddRef();
        if (last) {
            // Ties the pair both ways: `next` is how the whole chain is reached from its head, and
            // `back` points at a link already made.
            last->next = n;
            n->back = last;
        } else {
            first = n;
        }
        last = n;
    }
    return first;
}

void Save(benchmark::State& state) {
    PKeDatabase db;
    BuildChain(db, state.range(0));
    std::vector<std::uint8_t> bytes;
    for (auto _ : state) {
        PKe::SaveDatabase(db, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(Save)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The chain is built and saved once, outside the time. The loaded database goes away at the end of
// each round, so closing it is timed with the load.
void Load(benchmark::State& state) {
    PKeDatabase db;
    BuildChain(db, state.range(0));
    std::vector<std::uint8_t> bytes;
    PKe::SaveDatabase(db, bytes);
    for (auto _ : state) {
        auto loaded = PKe::LoadDatabase(bytes);
        benchmark::DoNotOptimize(loaded.get());
    }
}
BENCHMARK(Load)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void Clone(benchmark::State& state) {
    PKeDatabase db;
    BenchNode* first = BuildChain(db, state.range(0));
    for (auto _ : state) {
        // A new target each round, so that copies do not pile up. It is declared before the
        // commander that works on its segment and so outlives it; closing it is part of the time.
        PKeDatabase target;
        PKeCloneCommander commander(target.GetSegment());
        // Given only the head, the commander reaches the other links by following `next`.
        benchmark::DoNotOptimize(commander.Run(first));
    }
}
// 100,000 and 1,000,000 links: both chains, with their copies, lie well beyond the processor's last-level
// cache (a few hundred bytes a link), so that the figure measures the cost per object and not the caches, as
// 10,000 links (which fit) against 100,000 (which do not) did.
BENCHMARK(Clone)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

std::vector<BqGePoint3d> MakePoints() {
    std::vector<BqGePoint3d> points(kPointCount);
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i] = BqGePoint3d(static_cast<double>(i), 0.5, -1.0);
    return points;
}

// The baseline of the two point figures: allocating the memory for one plain vector, copying 18 MB
// into it and freeing it again.
void CopyPoints(benchmark::State& state) {
    const std::vector<BqGePoint3d> points = MakePoints();
    for (auto _ : state) {
        std::vector<BqGePoint3d> copy(points);
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(CopyPoints)->Unit(benchmark::kMillisecond);

void SavePoints(benchmark::State& state) {
    PKeDatabase db;
    auto* p = new (nullptr, db.GetSegment()) BenchPoints();
    const auto points = MakePoints();
    // The two vectors have different allocators and so different types, which is why the points
    // are assigned as a range.
    p->points.assign(points.begin(), points.end());
    for (auto _ : state) {
        // New in each round, so growing the buffer is timed, just as the baseline times the
        // allocation of its copy.
        std::vector<std::uint8_t> bytes;
        PKe::SaveDatabase(db, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(SavePoints)->Unit(benchmark::kMillisecond);

void LoadPoints(benchmark::State& state) {
    PKeDatabase db;
    auto* p = new (nullptr, db.GetSegment()) BenchPoints();
    const auto points = MakePoints();
    p->points.assign(points.begin(), points.end());
    std::vector<std::uint8_t> bytes;
    PKe::SaveDatabase(db, bytes);
    for (auto _ : state) {
        // As in Load, closing the loaded database falls within the time.
        auto loaded = PKe::LoadDatabase(bytes);
        benchmark::DoNotOptimize(loaded.get());
    }
}
BENCHMARK(LoadPoints)->Unit(benchmark::kMillisecond);

// Gives 0 when `b` has no time, rather than dividing by zero. Main accepts only values above 0, so
// a figure whose benchmarks did not both run is printed as short.
double Ratio(const TndTimes& t, const char* a, const char* b) { return t.At(b) > 0 ? t.At(a) / t.At(b) : 0; }

const TndFigure kSaveLinear("pke.save.10x_objects", 20.0,
                            [](const TndTimes& t) { return Ratio(t, "Save/100000", "Save/10000"); });
const TndFigure kLoadLinear("pke.load.10x_objects", 20.0,
                            [](const TndTimes& t) { return Ratio(t, "Load/100000", "Load/10000"); });
// Compares a million links with 100000, one step larger than the save and load figures, but the
// factor of ten and the limit are the same.
const TndFigure kCloneLinear("pke.clone.10x_objects", 20.0,
                             [](const TndTimes& t) { return Ratio(t, "Clone/1000000", "Clone/100000"); });
// If the copy takes 5 ms and the save 20 ms, the value is 4 and passes. Handling the points one at
// a time, at many times the cost of a block copy, would go past 6.
const TndFigure kSavePoints("pke.save.18MB_points_vs_copy", 6.0,
                            [](const TndTimes& t) { return Ratio(t, "SavePoints", "CopyPoints"); });
const TndFigure kLoadPoints("pke.load.18MB_points_vs_copy", 6.0,
                            [](const TndTimes& t) { return Ratio(t, "LoadPoints", "CopyPoints"); });

} // namespace
