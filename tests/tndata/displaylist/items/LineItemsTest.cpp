/*
 * Checks the display-list items made of lines, from dash layout and picking to copying, stored
 * records, dumps and sort order. Drawing is judged through a recording target: a picture is the
 * text of the recorded primitives, and two items count as alike when their pictures match. Dash
 * layout and ray picks are also compared with slow reference calculations written here, over
 * random input from fixed seeds. The stored-form tests edit or build the bytes of a saved stream
 * by hand, so they depend on its exact layout, and after an edit the lengths, offsets and closing
 * hash must agree again.
 */
#include "displaylist/core/DLContext.h"
#include "displaylist/items/Arc.h"
#include "displaylist/items/DashLine.h"
#include "displaylist/items/IndexedPolyLine.h"
#include "displaylist/items/PolyLine.h"
#include "displaylist/items/SemiAnchoredLines.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "pke/Clone.h"
#include "pke/Dump.h"
#include "pke/Persist.h"
#include "primattr/BillboardAttrs.h"
#include "support/pke/RawStream.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "xmlexport/ItemOrdering.h"
#include "xmlexport/XMLContext.h"

#include <xxhash.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <typeinfo>

namespace {

// The null pointer carries nothing but its type, which selects the _InitMeta overload for T.
template <class T> PKeMetaType* MetaOf() { return _InitMeta(static_cast<const T*>(nullptr)); }

using Bytes = std::vector<std::uint8_t>;
using Interval = std::pair<double, double>;

/// The dashes of a line along the x axis from the origin, as parameter intervals.
std::vector<Interval> Dashes(const TNxDisplayListDashLine& line) {
    std::vector<Interval> out;
    // The x coordinates serve as distances along the line, which holds only for a line that starts
    // at the origin and runs along +x, as the fixture's Dash builds it.
    line.ForEachDash([&](const BqGePoint3d& a, const BqGePoint3d& b) { out.emplace_back(a.x, b.x); });
    return out;
}

/// Whether the repeated pattern, started `offset` into it at parameter 0, has a dash at `t`; -1 when `t`
/// lies within `margin` of an entry's end, where the answer is too close to call.
int DashAt(const std::vector<double>& pattern, double offset, double t, double margin) {
    // Gaps are stored as negative numbers, so the length of one repeat is the sum of the absolute
    // values: {2, -1} repeats every 3.
    double total = 0;
    for (double e : pattern)
        total += std::abs(e);
    // fmod keeps the sign of its first argument, so a negative offset needs one more repeat added.
    // With {2, -1}, offset -1 and t = 0.5 the remainder is -0.5, which becomes 2.5 and falls in
    // the gap.
    double phase = std::fmod(t + offset, total);
    if (phase < 0)
        phase += total;
    double at = 0;
    for (double e : pattern) {
        const double next = at + std::abs(e);
        // Both ends of the entry are tested, so a point just before and one just after a boundary
        // are left undecided alike.
        if (std::abs(phase - at) < margin || std::abs(phase - next) < margin)
            return -1;
        if (phase < next)
            return e > 0 ? 1 : 0;
        at = next;
    }
    // Reached when no entry holds the phase. An empty pattern, for example, has a total of 0, so
    // fmod gives a NaN and the loop has nothing to visit.
    return -1;
}

// Distance from a point to the ray that begins at start and has no far end. Clamping t at 0
// measures points behind the start to the start itself: with dir (2, 0, 0) from the origin, (-3,
// 4, 0) is 5 away, not 4. dir need not be a unit vector but must not be zero, since its squared
// length divides.
double HalfLineDistance(const BqGePoint3d& p, const BqGePoint3d& start, const BqGeVector3d& dir) {
    const BqGeVector3d v = p - start;
    const double t = std::max(0.0, v.dotProduct(dir) / dir.dotProduct(dir));
    return (v - dir * t).length();
}

/// A host pick whose tolerance is the same at every point.
class FixedToleranceSelection : public TestSelectionContext {
public:
    using TestSelectionContext::GetSelectionTol;
    using TestSelectionContext::TestSelectionContext;
    // Overriding one overload hides the others of that name in the base, which is why the class
    // brings them back with a using declaration.
    double GetSelectionTol(const BqGePoint3d&) override { return tolerance; }
};

/// An area pick that leaves out hidden geometry.
class VisibleOnlySelection : public TestSelectionContext {
public:
    using TestSelectionContext::TestSelectionContext;
    // A pick context built on this host passes the answer on, which the area test asserts before
    // it relies on it.
    bool IsSelectingHidden() override { return false; }
};

// A proxy that can be created and does nothing, for tests in which an item needs to have a model
// proxy but the proxy's work is of no interest.
class TestProxy : public TNxDLModelProxy {
public:
    void ProxyOperation() override {}
};

/// The first object's own level in a saved stream: header, class index, then nested level records.
struct Level {
    // Byte positions in the stream, the end being one past the last byte.
    std::size_t ownBegin = 0, ownEnd = 0;
};
// Copying the bytes avoids a misaligned read, since positions in a stream need not be multiples of
// 4. The caller must make sure that four bytes exist at the position; nothing is checked here.
std::uint32_t U32(const Bytes& b, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
Level OwnLevel(const Bytes& stream) {
    // The 40 bytes of header and the 4 of the class index put the length of the object's outermost
    // level at 44.
    const std::size_t at = 40 + 4;
    const std::size_t parent = at + 4;
    // A level's length does not count its own four bytes, and the parent's level comes before the
    // own fields. With an outer length of 100 and a parent length of 60, the own fields run from
    // 52 + 60 = 112 to 48 + 100 = 148.
    return {parent + 4 + U32(stream, parent), at + 4 + U32(stream, at)};
}
/// Cuts the last `count` bytes of the first object's own fields, as an older writer would not have
/// written them, and fixes the length and the offsets after them.
Bytes DropOwnTail(const Bytes& stream, std::size_t count) {
    const Level level = OwnLevel(stream);
    // Everything up to the cut is kept, then everything from the end of the level on. The count
    // must not exceed the size of the own fields, or the cut would reach into the parent's record.
    Bytes out(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(level.ownEnd - count));
    out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(level.ownEnd), stream.end());
    // The length field lies before the cut, so it is still at 44 in the shortened copy.
    const std::uint32_t length = U32(out, 44) - static_cast<std::uint32_t>(count);
    std::memcpy(out.data() + 44, &length, 4);
    // These header fields are 64-bit offsets to parts that follow the object, so they move back by
    // the bytes removed. A zero stays zero; subtracting from it would wrap round to a huge offset.
    // The closing hash is left as it was, so StoreAsVersion has to run afterwards.
    for (std::size_t at : {16u, 24u, 32u}) {
        std::uint64_t offset = 0;
        std::memcpy(&offset, out.data() + at, 8);
        if (offset != 0) {
            offset -= count;
            std::memcpy(out.data() + at, &offset, 8);
        }
    }
    return out;
}
// Rewrites the version stored for one class and then renews the hash that closes the stream. It
// changes the bytes in place and keeps their number, so no offset has to move.
void StoreAsVersion(Bytes& bytes, PKeMetaType* meta, std::uint16_t version) {
    const WBxGUID g = meta->GetClassGUID();
    Bytes guid(8 + g.Data4.size());
    // The identifier is put together field by field in the order the stream stores it, so the
    // search does not depend on how the struct is laid out in memory.
    std::memcpy(guid.data(), &g.Data1, 4);
    std::memcpy(guid.data() + 4, &g.Data2, 2);
    std::memcpy(guid.data() + 6, &g.Data3, 2);
    std::copy(g.Data4.begin(), g.Data4.end(), guid.begin() + 8);
    const auto it = std::search(bytes.begin(), bytes.end(), guid.begin(), guid.end());
    // A fatal assertion leaves this helper but not the test that called it; the failure is
    // recorded and the caller runs on.
    ASSERT_NE(it, bytes.end());
    // The two bytes of the version follow directly after the 16 of the class identifier.
    std::memcpy(&*it + 16, &version, 2);
    // The last eight bytes are the hash of all the bytes before them. It has to be computed after
    // the version is written, since it covers that too.
    const std::size_t body = bytes.size() - 8;
    const std::uint64_t hash = XXH3_64bits(bytes.data(), body);
    std::memcpy(bytes.data() + body, &hash, 8);
}

} // namespace

// Adds to the shared display-list fixture a textual form of a draw, dash lines laid along the x
// axis, and further documents that live as long as the test.
class LineItemsTest : public DisplayListTest {
protected:
    /// What one draw records: every primitive's call, strip and corners.
    std::vector<std::string> Picture(TNxDisplayListItem* item) {
        target->Forget();
        item->OnDraw(&graphics, nullptr);
        std::vector<std::string> out;
        for (const RecordedPrimitive& p : target->m_primitives) {
            // The call's name and the run number are part of the text, so the same corners drawn
            // by another kind of call make a different picture.
            std::string line = p.m_call + " " + std::to_string(p.m_run);
            // std::to_string writes six decimals, so pictures compare coordinates to about a
            // millionth, and smaller rounding differences between copies mostly vanish.
            for (const BqGePoint3d& w : p.m_world)
                line += " " + std::to_string(w.x) + "," + std::to_string(w.y) + "," + std::to_string(w.z);
            out.push_back(line);
        }
        return out;
    }
    TNxDisplayListDashLine* Dash(double length, std::vector<double> pattern, double offset) {
        // Starting at the origin and running along +x is what allows Dashes to read parameters
        // straight from x.
        return Make<TNxDisplayListDashLine>(BqGePoint3d(), BqGePoint3d(length, 0, 0), pattern, offset);
    }
    template <class T> T* OnlyIn(PKeSegment& segment) {
        T* found = nullptr;
        for (PKeVMeta* object : segment.Objects())
            if (typeid(*object) == typeid(T))
                found = static_cast<T*>(object);
        return found;
    }
    // Owns the extra documents until the fixture is destroyed, so the segments handed out below,
    // and the objects in them, last to the end of the test.
    std::vector<std::unique_ptr<PKeDatabase>> docs;
    PKeSegment& NewDoc(const wchar_t* name) {
        docs.push_back(std::make_unique<PKeDatabase>(name));
        // The vector may move its pointers as it grows but not the databases they own, so
        // references returned earlier stay valid.
        return *docs.back()->GetSegment();
    }
};

// ---- Dash layout ----

TEST_F(LineItemsTest, DashesOfKnownPatterns) {
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double dot = TNxDisplayListDashLine::kDotLength;
    // The offset is how far into the pattern the line starts. For {2, -1} with offset 1, half of
    // the first dash is used up: it ends at 1, the gap ends at 2, the next dash fills 2 to 4, and
    // the one from 5 is cut at the line's end, 6.5.
    const struct {
        double length;
        std::vector<double> pattern;
        double offset;
        std::vector<Interval> dashes;
    } cases[] = {
        {6.5, {2, -1}, 0, {{0, 2}, {3, 5}, {6, 6.5}}},
        {6.5, {2, -1}, 1, {{0, 1}, {2, 4}, {5, 6.5}}},
        {4, {2, -1}, -1, {{1, 3}}}, // a negative offset starts inside the gap
        {3.5, {0, -1}, 0, {{0, dot}, {1, 1 + dot}, {2, 2 + dot}, {3, 3 + dot}}},
        {5, {1, 1, -1}, 0, {{0, 1}, {1, 2}, {3, 4}, {4, 5}}}, // two dashes in a row follow each other
        {7, {1, -1, -1}, 0, {{0, 1}, {3, 4}, {6, 7}}},        // two gaps in a row add up
        {3, {}, 0, {{0, 3}}},                                 // no pattern: the whole segment
        {3, {0, 0}, 0, {{0, 3}}},                             // a pattern of no length
        {3, {nan, -1}, 0, {{0, 3}}},                          // or one not finite
        {3, {inf, -1}, 0, {{0, 3}}},
        {10, {1e-9, -1e-9}, 0, {{0, 10}}}, // or one that vanishes along the segment
        {0, {2, -1}, 0, {}},               // a segment of no length has no dashes
    };
    for (const auto& c : cases) {
        const auto dashes = Dashes(*Dash(c.length, c.pattern, c.offset));
        // Fatal, because the loop below indexes both lists by the same number.
        ASSERT_EQ(dashes.size(), c.dashes.size()) << c.length << " " << c.offset;
        for (std::size_t i = 0; i < dashes.size(); ++i) {
            EXPECT_NEAR(dashes[i].first, c.dashes[i].first, 1e-12) << c.length << " " << i;
            EXPECT_NEAR(dashes[i].second, c.dashes[i].second, 1e-12) << c.length << " " << i;
        }
    }
    // An offset far beyond the pattern is taken within it; the callback form lays the same dashes.
    static std::vector<Interval> seen;
    // The callback captures nothing, so it has to write to a static. That keeps its contents when
    // the test is repeated in one process, hence the clearing.
    seen.clear();
    // 3e6 is a million whole repeats of 3, so what remains is an offset of 1. The results are
    // compared exactly, without a tolerance.
    auto* far = Dash(6.5, {2, -1}, 3e6 + 1);
    far->DrawLines([](const BqGePoint3d& a, const BqGePoint3d& b) { seen.emplace_back(a.x, b.x); });
    EXPECT_EQ(seen, Dashes(*Dash(6.5, {2, -1}, 1)));

    // A long pattern repeated along a long segment (a stored one of 200 entries, 100,000 times over) would
    // lay 20 million entries and allocate half a gigabyte to draw them: the segment is drawn whole.
    std::vector<double> many;
    // Two entries of length 1 a hundred times over make a pattern 200 long, and 2e7 / 200 gives
    // the 100,000 repeats.
    for (int i = 0; i < 100; ++i)
        many.insert(many.end(), {1.0, -1.0});
    static std::size_t laid;
    laid = 0;
    Dash(2e7, many, 0)->DrawLines([](const BqGePoint3d&, const BqGePoint3d&) { ++laid; });
    // One callback means one undivided line; the 10 million dashes of the full layout would each
    // have made a call.
    EXPECT_EQ(laid, 1u);
}

// Random patterns of dashes and gaps, runs of either included: the drawn dashes do not overlap, run from the
// start towards the end, and cover exactly the points that the repeated pattern puts in a dash.
TEST_F(LineItemsTest, DashesCoverWhatTheRepeatedPatternSays) {
    // The fixed seed gives the same patterns on each run, so the case number in a failure message
    // is enough to find it again.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> size(0.2, 1.5), offset(-5, 5), length(2, 12), t(0, 1);
    for (int i = 0; i < 200; ++i) {
        std::vector<double> pattern;
        const int n = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < n; ++k)
            pattern.push_back(rng() % 2 ? size(rng) : -size(rng));
        // A pattern with gaps alone gets a dash in first place, so each tested pattern has
        // something to draw.
        if (std::none_of(pattern.begin(), pattern.end(), [](double e) { return e > 0; }))
            pattern[0] = size(rng);
        const double o = offset(rng), l = length(rng);
        const auto dashes = Dashes(*Dash(l, pattern, o));
        for (std::size_t k = 0; k < dashes.size(); ++k) {
            EXPECT_LE(0.0, dashes[k].first);
            // Strictly less: a dash of no length must not be reported.
            EXPECT_LT(dashes[k].first, dashes[k].second);
            EXPECT_LE(dashes[k].second, l);
            if (k > 0) {
                // Neighbours may touch, since two dashes in a row meet at one point; the small
                // allowance is for rounding at that point.
                EXPECT_LE(dashes[k - 1].second, dashes[k].first + 1e-12) << i;
            }
        }
        for (int s = 0; s < 400; ++s) {
            const double at = l * t(rng);
            // The margin of 1e-7 is far wider than the rounding error of the layout, so a sample
            // is judged only where both calculations must agree.
            const int expected = DashAt(pattern, o, at, 1e-7);
            if (expected < 0)
                continue;
            // Both ends count as covered. That cannot matter, because samples near an end were
            // skipped just above.
            const bool covered = std::any_of(dashes.begin(), dashes.end(),
                                             [&](const Interval& d) { return d.first <= at && at <= d.second; });
            EXPECT_EQ(covered, expected == 1) << i << " at " << at;
        }
    }
}

TEST_F(LineItemsTest, DashLinesDrawOneLineSetOfEveryDash) {
    // A repeat of {1, -1} is 2 long, so 2e5 / 2 gives 100,000 dashes.
    auto* line = Dash(2e5, {1, -1}, 0);
    EXPECT_EQ(Dashes(*line).size(), 100000u); // one entry laid per dash and per gap: linear in their number
    target->Forget();
    line->OnDraw(&graphics, nullptr);
    // The target records one primitive for each dash, even though the item hands them over as a
    // line set.
    const auto lines = target->OfKind(RecordedPrimitive::eLine);
    ASSERT_EQ(lines.size(), 100000u);
    EXPECT_TRUE(
        std::all_of(lines.begin(), lines.end(), [](const RecordedPrimitive* p) { return p->m_call == "DrawLineSet"; }));
    // Dash k starts at 2k, so the one with index 7 runs from 14 to 15.
    EXPECT_NEAR(lines[7]->m_world[0].x, 14, 1e-9);
    EXPECT_NEAR(lines[7]->m_world[1].x, 15, 1e-9);
    // A line without length has no dashes, and drawing it must record nothing at all, not an empty
    // or degenerate line.
    EXPECT_TRUE(Picture(Dash(0, {1, -1}, 0)).empty());
}

// ---- Polyline picks ----

// Random polylines, disjoint or not, and polyline sets against random perspective rays: a pick hits exactly
// when some densely sampled tested segment comes within the tolerance at its distance from the eye, and it
// answers the candidate nearest the ray's start.
TEST_F(LineItemsTest, RayPicksAgreeWithDenseSampling) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    TestSelectionContext selection(&graphics);
    int hits = 0, misses = 0;
    for (int i = 0; i < 150; ++i) {
        std::vector<BqGePoint3d> points;
        for (int k = 0; k < 7; ++k)
            points.emplace_back(u(rng), u(rng), 0.5 * u(rng));
        // Index pairs of the segments that a pick is expected to test, kept apart from the item so
        // that the reference does not rely on the code under test.
        std::vector<std::pair<std::size_t, std::size_t>> segments;
        TNxDisplayListItem* item = nullptr;
        if (i % 3 == 2) {
            // Polylines of 3, 1 and 3 points: no segment joins two polylines.
            auto* set = Make<TNxDisplayListPolyLineSet>();
            set->AddPolyline({points.begin(), points.begin() + 3});
            set->AddPolyline({points.begin() + 3, points.begin() + 4});
            set->AddPolyline({points.begin() + 4, points.end()});
            // The lengths 3, 1 and 3 take the points 0 to 2, 3, and 4 to 6. Point 3 alone has no
            // segment, and 2-3 and 3-4 would join separate polylines.
            segments = {{0, 1}, {1, 2}, {4, 5}, {5, 6}};
            item = set;
        } else {
            auto* polyline = Make<TNxDisplayListPolyLine>(points);
            polyline->SetDisjoint(i % 3 == 1);
            // Of seven points, a disjoint polyline uses the pairs 0-1, 2-3 and 4-5 and leaves
            // point 6 over; a connected one has all six segments.
            for (std::size_t k = 0; k + 1 < points.size(); k += polyline->GetDisjoint() ? 2 : 1)
                segments.emplace_back(k, k + 1);
            item = polyline;
        }
        std::vector<std::vector<BqGePoint3d>> samples;
        for (const auto& [a, b] : segments) {
            // The points pass through single precision, as they do in the items, so the samples
            // lie on the segments the pick sees and not on slightly different ones.
            const BqGePoint3d pa = QGxPoint3f(points[a]).ToPoint3d(), pb = QGxPoint3f(points[b]).ToPoint3d();
            samples.emplace_back();
            for (int s = 0; s <= 2000; ++s)
                samples.back().push_back(pa + (pb - pa) * (s / 2000.0));
        }
        const BqGePoint3d eye(u(rng), u(rng), 6);
        // Aiming at a sample of a tested segment keeps the rays close enough for hits to be
        // frequent; evenly random rays would nearly all miss.
        const BqGePoint3d aim =
            samples[static_cast<std::size_t>(i) % samples.size()][static_cast<std::size_t>(i * 37) % 2000];
        const BqGePoint3d start = eye + (aim - eye) * 0.7;
        // The disturbance of up to 0.05 along each axis is larger than the tolerance of 0.02, so
        // some of the rays that were aimed at a segment miss it.
        const BqGeVector3d dir = aim + BqGeVector3d(u(rng), u(rng), u(rng)) * 0.05 - start;
        const double tolerance = 0.02;
        TNxDLSelectionContext context(&selection, nullptr, BqGeLineSeg3d(start, start + dir), eye, tolerance);
        BqGePoint3d hit;
        const bool picked = item->OnQualify(&context, hit);

        // Each segment's closest sample to the ray is its candidate; the nearest accepted one to the start wins.
        double margin = 1e300, best = 1e300;
        BqGePoint3d expected;
        for (const auto& segment : samples) {
            double closest = 1e300;
            BqGePoint3d candidate;
            for (const BqGePoint3d& p : segment) {
                // The tolerance holds at the ray's start and grows in proportion to the distance
                // from the eye. The start lies at 0.7 of the way to the aim, so there 0.02 has
                // become about 0.0286.
                const double allowed = tolerance * p.distanceTo(eye) / start.distanceTo(eye);
                margin = std::min(margin, HalfLineDistance(p, start, dir) - allowed);
                // The candidate is the sample closest to the ray, not the one closest to the eye;
                // the distance from the start decides only between segments.
                if (HalfLineDistance(p, start, dir) < closest) {
                    closest = HalfLineDistance(p, start, dir);
                    candidate = p;
                }
            }
            if (closest <= tolerance * candidate.distanceTo(eye) / start.distanceTo(eye) &&
                candidate.distanceTo(start) < best) {
                best = candidate.distanceTo(start);
                expected = candidate;
            }
        }
        // So close to the limit, the spacing of the samples could tip the answer either way, so
        // the case is not judged.
        if (std::abs(margin) < 2e-3)
            continue;
        EXPECT_EQ(picked, margin < 0) << i;
        // A segment can have a sample within its growing tolerance while its closest sample is
        // just outside. The item may then report a hit for which no expected point exists, and
        // only the hit itself is checked.
        if (picked && best < 1e300) {
            EXPECT_LT(hit.distanceTo(expected), 2e-2) << i;
            ++hits;
        } else if (!picked) {
            ++misses;
        }
    }
    // Guards the test itself: if the random rays drifted towards all hits or all misses, the
    // comparison above would prove little.
    EXPECT_GT(hits, 10);
    EXPECT_GT(misses, 10);
}

TEST_F(LineItemsTest, PointPicksTestOnlyTheSegmentsThatAreDrawn) {
    auto* list = Make<TNxDisplayList>();
    // The items lie at z = 2 in the world but keep their points at z = 0, so picking has to take
    // the list's transform into account.
    list->SetTransform(BqGeMatrix3d::translation({0, 0, 2}));
    const std::vector<BqGePoint3d> square{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    auto* strip = Make<TNxDisplayListPolyLine>(square);
    auto* pairs = Make<TNxDisplayListPolyLine>(square);
    // Four points taken in pairs give the sides 0-1 and 2-3. The strip adds 1-2, and none of the
    // items closes the square with 3-0.
    pairs->SetDisjoint(true);
    auto* set = Make<TNxDisplayListPolyLineSet>();
    set->AddPolyline({square[0], square[1]});
    set->AddPolyline({square[2], square[3]});
    for (TNxDisplayListItem* item : {static_cast<TNxDisplayListItem*>(strip), static_cast<TNxDisplayListItem*>(pairs),
                                     static_cast<TNxDisplayListItem*>(set)})
        list->Add(item);
    FixedToleranceSelection selection(&graphics);
    selection.tolerance = 0.05;
    TNxDLSelectionContext context(&selection, nullptr, BqGeLineSeg3d({0, 0, 1}, {0, 0, 0}), {0, 0, 1}, 0.05);
    // From here the host's point is tested and not the ray, although the constructor still asks
    // for one.
    context.SetPointSelect(true);
    // With a tolerance of 0.05, (0.5, 0.02) is 0.02 from the bottom side and (0.5, 0.97) is 0.03
    // from the top one. The centre is 0.5 from each side, and the last case lies over the first
    // side but 0.2 too high.
    const struct {
        BqGePoint3d world;
        bool strip, pairs, set;
    } cases[] = {
        {{0.5, 0.02, 2}, true, true, true},   // first segment
        {{1.02, 0.5, 2}, true, false, false}, // the segment a disjoint polyline and a set leave out
        {{0.5, 0.97, 2}, true, true, true},   // third segment
        {{0.5, 0.5, 2}, false, false, false}, {{0.5, 0.02, 2.2}, false, false, false},
    };
    for (const auto& c : cases) {
        // The context keeps asking the same host, so changing the host's point is enough to move
        // the pick.
        selection.point = c.world;
        for (const auto& [item, expected] :
             {std::pair<TNxDisplayListItem*, bool>{strip, c.strip}, {pairs, c.pairs}, {set, c.set}}) {
            // A start value far from the square, so a pick that reports a hit without writing the
            // point fails the check below.
            BqGePoint3d hit(9, 9, 9);
            EXPECT_EQ(item->OnQualify(&context, hit), expected) << c.world.x << "," << c.world.y;
            if (expected) {
                // The hit comes back in the item's own coordinates, so the list's move of 2 along
                // z is taken off again.
                EXPECT_TRUE(hit.isEqualTo(c.world - BqGeVector3d(0, 0, 2)));
            }
        }
    }

    // A set drawn at a fixed size about an anchor, for a model object, is picked at the anchor.
    auto* proxy = new (MetaOf<TNxDLModelProxy>(), seg()) TestProxy();
    // The proxy and the attribute with the anchor are both in place before the picks below.
    set->SetModelProxy(SmartPtr<TNxModelProxy>(proxy));
    set->PushAttribute(
        SmartPtr<TNxPrimitiveAttr>(TNxNewIn<TNxNonScalablePrimAttr>(seg(), 20.0, BqGePoint3d(3, 3, 0), 1.0)));
    BqGePoint3d hit;
    // The anchor (3, 3, 0) is at (3, 3, 2) in the world, and this point is 0.01 from it. No
    // segment of the set is anywhere near.
    selection.point = {3.01, 3, 2};
    EXPECT_TRUE(set->OnQualify(&context, hit));
    selection.point = {0.5, 0.02, 2};
    // The same point hit the set's first segment above. With the anchor in force the segments no
    // longer count.
    EXPECT_FALSE(set->OnQualify(&context, hit));
}

TEST_F(LineItemsTest, AreaPicksTakeTheSegmentsThatReachIntoTheFrustum) {
    // Four half-spaces with inward normals, which leave z unbounded. The limits are given in x and
    // then y.
    const auto box = [](double x0, double x1, double y0, double y1) {
        FrustumTraverserContext f;
        f.AddHalfspace({x0, 0, 0}, {1, 0, 0});
        f.AddHalfspace({x1, 0, 0}, {-1, 0, 0});
        f.AddHalfspace({0, y0, 0}, {0, 1, 0});
        f.AddHalfspace({0, y1, 0}, {0, -1, 0});
        return f;
    };
    // The middle segment, from (2, 0) to (2, 2), belongs to the strip alone; the pairs and the set
    // have just the first and the last.
    const std::vector<BqGePoint3d> zigzag{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {4, 2, 0}};
    auto* strip = Make<TNxDisplayListPolyLine>(zigzag);
    auto* pairs = Make<TNxDisplayListPolyLine>(zigzag);
    pairs->SetDisjoint(true);
    auto* set = Make<TNxDisplayListPolyLineSet>();
    set->AddPolyline({zigzag[0], zigzag[1]});
    set->AddPolyline({zigzag[2], zigzag[3]});
    TestSelectionContext selection(&graphics);
    // The boxes over the middle and the last segment contain no end point of them, so testing the
    // points alone would miss both. The last box lies between the first two segments, inside the
    // bounds of the whole polyline but touching none of its lines.
    const struct {
        FrustumTraverserContext frustum;
        bool strip, pairs, set;
    } cases[] = {
        {box(-1, 5, -1, 3), true, true, true},
        {box(1.5, 2.5, 0.8, 1.2), true, false, false}, // across the middle segment only
        {box(3, 3.5, 1.5, 2.5), true, true, true},
        {box(0.5, 1.5, 1, 2), false, false, false},
    };
    for (const auto& c : cases) {
        TNxDLSelectionContext context(&selection, nullptr, c.frustum);
        BqGePoint3d hit;
        EXPECT_EQ(strip->OnQualify(&context, hit), c.strip);
        EXPECT_EQ(pairs->OnQualify(&context, hit), c.pairs);
        EXPECT_EQ(set->OnQualify(&context, hit), c.set);
    }
    // Leaving out hidden geometry, a segment counts by its start point, which nothing hides here.
    VisibleOnlySelection visibleOnly(&graphics);
    // The same box as in the second case: it crosses the middle segment, while that segment's
    // start (2, 0) lies outside it. The hit shows that the start has to be visible but need not be
    // inside the area.
    TNxDLSelectionContext context(&visibleOnly, nullptr, box(1.5, 2.5, 0.8, 1.2));
    ASSERT_FALSE(context.IsSelectingHidden());
    BqGePoint3d hit;
    EXPECT_TRUE(strip->OnQualify(&context, hit));
    // The same segment as a polyline of its own, so the answer does not depend on the segments
    // before it.
    EXPECT_TRUE(Make<TNxDisplayListPolyLine>(std::vector<BqGePoint3d>{{2, 0, 0}, {2, 2, 0}})->OnQualify(&context, hit));
}

// ---- Polyline sets ----

TEST_F(LineItemsTest, PolylineSetsGrowDrawAndPickWithinTheirPoints) {
    auto* set = Make<TNxDisplayListPolyLineSet>();
    set->AddPoint({0, 0, 0}); // opens the first polyline
    EXPECT_EQ(set->GetLengths(), (TNxDisplayListPolyLineSet::LengthVector{1}));
    set->AddPolyline({{0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
    set->AddPoint({3, 1, 0}); // extends the last one
    EXPECT_EQ(set->GetLengths(), (TNxDisplayListPolyLineSet::LengthVector{1, 4}));

    // Lengths that reach past the points are cut at the last point in drawing and picking alike.
    set->SetPoints(std::vector<BqGePoint3d>{{0, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    const auto picture = Picture(set);
    EXPECT_EQ(picture,
              (std::vector<std::string>{"DrawLineStrip 1 0.000000,1.000000,0.000000 1.000000,1.000000,0.000000"}));
    TestSelectionContext selection(&graphics);
    // At x = 2.5 the ray would have met the set before its points were replaced. The line now ends
    // at x = 1, so a hit here would mean that picking reads stale points or points past the end.
    TNxDLSelectionContext context(&selection, nullptr, BqGeLineSeg3d({2.5, 1, 1}, {2.5, 1, 0}), {2.5, 1, 2}, 0.1);
    BqGePoint3d hit;
    EXPECT_FALSE(set->OnQualify(&context, hit));
    context.SetRay(BqGeLineSeg3d({0.5, 1, 1}, {0.5, 1, 0}));
    EXPECT_TRUE(set->OnQualify(&context, hit));
    EXPECT_TRUE(hit.isEqualTo({0.5, 1, 0}));

    // Every edit drops the render geometry the first draw made room for.
    ASSERT_NE(set->GetGeometryResource(), nullptr);
    // The edits run in this order on one set, so clearing comes last and leaves the lengths empty
    // for the check after the loop.
    const std::function<void()> edits[] = {
        [&] {
            set->AddPoint({5, 5, 5});
        },
        [&] {
            set->AddPolyline({{1, 2, 3}});
        },
        [&] {
            set->SetPoints(std::vector<QGxPoint3f>{{1, 1, 1}});
        },
        [&] { set->SetNumPoints(4); },
        [&] { set->Clear(); },
    };
    for (const auto& edit : edits) {
        // New geometry is put in before each edit. Otherwise the first edit would drop it, and the
        // later ones would pass without doing anything.
        set->GetGeometryResource()->SetRenderGeom(new QGxGeometryResource::RenderGeom());
        edit();
        EXPECT_EQ(set->GetGeometryResource()->GetRenderGeom(), nullptr);
    }
    EXPECT_TRUE(set->GetLengths().empty());

    // Copies of the item part never take the set's render geometry.
    const auto* byPointer = Make<TNxDisplayListPolyLine>(static_cast<const TNxDisplayListPolyLine*>(set));
    const auto* byCopy = Make<TNxDisplayListPolyLine>(*static_cast<const TNxDisplayListPolyLine*>(set));
    EXPECT_EQ(byPointer->GetGeometryResource(), nullptr);
    EXPECT_EQ(byCopy->GetGeometryResource(), nullptr);
    auto* assigned = Make<TNxDisplayListPolyLine>();
    *assigned = *set;
    EXPECT_EQ(assigned->GetGeometryResource(), nullptr);
}

// ---- Drawing, bounds and the indexed items ----

TEST_F(LineItemsTest, PolylinesDrawAStripOrPairsAndBoxTheirPoints) {
    auto* list = Make<TNxDisplayList>();
    // The translation applies first, so x becomes 2(x + 1): the range -1..1 turns into 0..4, while
    // y and z merely double.
    list->SetTransform(BqGeMatrix3d::scaling(2) * BqGeMatrix3d::translation({1, 0, 0}));
    auto* polyline =
        Make<TNxDisplayListPolyLine>(std::vector<BqGePoint3d>{{0, 0, 0}, {1, 0, 3}, {-1, 2, 0}, {0, 0, 1}});
    list->Add(polyline);
    // Four points make three segments as a strip and two as pairs.
    EXPECT_EQ(Picture(polyline).size(), 3u);
    EXPECT_EQ(target->m_primitives[0].m_call, "DrawLineStrip");
    polyline->SetDisjoint(true);
    EXPECT_EQ(Picture(polyline).size(), 2u);
    EXPECT_EQ(target->m_primitives[0].m_call, "DrawLineSet");
    EXPECT_EQ(polyline->BoundingBox(nullptr), BBox({-1, 0, 0}, {1, 2, 3}));
    EXPECT_EQ(polyline->BoundingBoxInWorld(nullptr), BBox({0, 0, 0}, {4, 4, 6}));
    EXPECT_TRUE(Make<TNxDisplayListPolyLine>()->BoundingBox(nullptr).IsEmpty());
    // An empty geometry polyline is accepted and gives an item without points.
    EXPECT_TRUE(Make<TNxDisplayListPolyLine>(BqGePolyline3d())->GetPointsRef().empty());

    // Indexed polylines: indices outside the coordinates name nothing; no coordinates, nothing drawn.
    auto* coords = Make<TNxCoordinateSet>();
    // The coordinates run from (0, 0) to (4, 16), so a box over all of them is easy to tell from
    // one over a few.
    for (int i = 0; i < 5; ++i)
        coords->Add(QGxPoint3f(float(i), float(i * i), 0));
    auto* indices = Make<TNxIndexSet>();
    for (std::uint32_t i : {0u, 0xFFFFFFFFu, 7u})
        indices->Add(i);
    auto* indexed = Make<TNxDisplayListIndexedPolyLine>();
    // With no coordinate set at all the draw must simply record nothing.
    EXPECT_TRUE(Picture(indexed).empty());
    indexed->SetCoordinateSet(coords);
    // Without an index set, the box covers all the coordinates.
    EXPECT_EQ(indexed->BoundingBox(nullptr), BBox({0, 0, 0}, {4, 16, 0}));
    indexed->SetCoordinateIndexSet(indices);
    // Of the indices 0, 0xFFFFFFFF and 7, only 0 names one of the five coordinates, so the box
    // shrinks to that point.
    EXPECT_EQ(indexed->BoundingBox(nullptr), BBox({0, 0, 0}, {0, 0, 0}));
    indices->Set(1, 3);
    EXPECT_EQ(Picture(indexed).size(), 1u); // the strip 0 - 3; the index 7 names nothing
    EXPECT_EQ(target->m_primitives[0].m_call, "DrawIndexedMesh");
    TestSelectionContext selection(&graphics);
    TNxDLSelectionContext context(&selection, nullptr, BqGeLineSeg3d({0, 0, 1}, {0, 0, 0}), {0, 0, 2}, 1);
    BqGePoint3d hit;
    // The ray passes straight through coordinate 0 with a tolerance of 1, so this is a refusal to
    // be picked and not a near miss.
    EXPECT_FALSE(indexed->OnQualify(&context, hit));
    // An empty index set draws the coordinates in order, and the box holds what is drawn.
    indices->Clear();
    // Emptying the set works as if there were none: five coordinates in order make four segments.
    EXPECT_EQ(Picture(indexed).size(), 4u);
    EXPECT_EQ(indexed->BoundingBox(nullptr), BBox({0, 0, 0}, {4, 16, 0}));

    // Semi-anchored lines run from screen points to model points, box the origin and are never picked.
    auto* pairs = Make<TNxCoordinatesPairSet>();
    pairs->Reserve(2);
    pairs->Add({10, 20}, QGxPoint3f(1, 2, 3));
    pairs->Add({30, 40}, QGxPoint3f(-1, 0, 5));
    auto* semi = Make<TNxDisplayListSemiAnchoredLines>();
    // The style a new item starts with. The draw below relies on it to run one strip through all
    // the ends.
    EXPECT_EQ(semi->GetStyle(), 2u);
    EXPECT_TRUE(Picture(semi).empty());
    semi->SetCoordinatesPairSet(pairs);
    EXPECT_EQ(semi->GetNumCoords(), 2);
    const auto lines = Picture(semi);
    // Two pairs have four ends, each pair giving its screen point and its model point, and a strip
    // over four points has three segments.
    ASSERT_EQ(lines.size(), 3u); // a strip over both pairs' ends
    EXPECT_NE(lines[0].find("1.000000,2.000000,3.000000"), std::string::npos);
    EXPECT_EQ(semi->BoundingBox(nullptr), BBox({0, 0, 0}, {0, 0, 0}));
    EXPECT_FALSE(semi->OnQualify(&context, hit));
    semi->Clear();
    // Clearing the item empties the pair set it refers to, so anything else that uses the same set
    // loses its pairs too.
    EXPECT_EQ(pairs->Size(), 0);
}

// A set that goes away is let go by exactly the slots that hold it, so nothing draws from it afterwards.
TEST_F(LineItemsTest, IndexedItemsLetGoOfSetsThatGoAway) {
    auto* coords = Make<TNxCoordinateSet>();
    coords->Add(QGxPoint3f(0, 0, 0));
    coords->Add(QGxPoint3f(1, 0, 0));
    auto* indices = Make<TNxIndexSet>();
    auto* pairs = Make<TNxCoordinatesPairSet>();
    pairs->Add({1, 2}, QGxPoint3f(1, 1, 1));
    auto* indexed = Make<TNxDisplayListIndexedPolyLine>();
    indexed->SetCoordinateSet(coords);
    // The index set goes into the normal slot and not the coordinate one, so drawing still follows
    // the coordinates in order.
    indexed->SetNormalIndexSet(indices);
    auto* semi = Make<TNxDisplayListSemiAnchoredLines>();
    semi->SetCoordinatesPairSet(pairs);
    auto* list = Make<TNxDisplayList>();
    list->Add(indexed);
    list->Add(semi);
    auto* node = Make<TNxDisplayListNode>();
    node->SetDisplayList(list);
    PKeRef<TNxSceneNode> user(node);
    // Each set is told which node uses it. The removals below start from a set, so this
    // registration is their link back to the items in the node's list.
    for (TNxDataSet* set : std::initializer_list<TNxDataSet*>{coords, indices, pairs})
        set->AddSceneNode(user);
    EXPECT_FALSE(Picture(indexed).empty());
    EXPECT_FALSE(Picture(semi).empty());

    // The first argument names the kind of slot to clear. The normal indices of the same item
    // belong to another kind and must stay, which is checked below.
    coords->RemoveAllSceneNode(eCoordinateDataSet, nullptr);
    pairs->RemoveAllSceneNode(eOtherDataSet, nullptr);
    EXPECT_EQ(indexed->GetCoordinateSet(), nullptr);
    EXPECT_EQ(indexed->GetNormalIndexSet(), indices);
    EXPECT_EQ(semi->GetCoordinatesPairSet(), nullptr);
    EXPECT_TRUE(Picture(indexed).empty());
    EXPECT_TRUE(Picture(semi).empty());
}

// ---- Copies and stored forms ----

// Every class draws the same after a copy by the commander, a clone and a reload, with the source's document
// gone; only a reloaded indexed polyline has no sets, since its record holds none.
TEST_F(LineItemsTest, CopiesAndReloadsDrawTheSameWithTheSourceGone) {
    auto* list = Make<TNxDisplayList>();
    const std::vector<BqGePoint3d> points{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}};
    auto* polyline = Make<TNxDisplayListPolyLine>(points);
    auto* enhanced = Make<TNxDisplayListEnhancedPolyline>(points, QGxVector3f(0, 0, 1), QGxVector3f(1, 0, 0));
    enhanced->SetDisjoint(true);
    auto* set = Make<TNxDisplayListPolyLineSet>();
    set->AddPolyline({points[0], points[1], points[2]});
    set->AddPolyline({points[3], {2, 2, 2}});
    set->AddIds({7, 0, 0, 9});
    auto* dash = Make<TNxDisplayListDashLine>(BqGePoint3d(0, 0, 0), BqGePoint3d(5, 0, 0),
                                              std::vector<double>{1, -0.5, 0, -0.5}, 0.25);
    auto* coords = Make<TNxCoordinateSet>();
    for (const BqGePoint3d& p : points)
        coords->Add(QGxPoint3f(p));
    auto* indices = Make<TNxIndexSet>();
    // The indices run against the order of the coordinates and leave one out, so a copy that lost
    // them would show in its picture.
    for (std::uint32_t i : {3u, 1u, 0u})
        indices->Add(i);
    auto* indexed = Make<TNxDisplayListIndexedPolyLine>();
    indexed->SetCoordinateSet(coords);
    indexed->SetCoordinateIndexSet(indices);
    auto* pairs = Make<TNxCoordinatesPairSet>();
    pairs->Reserve(1);
    pairs->Add({5, 6}, QGxPoint3f(1, 1, 1));
    auto* semi = Make<TNxDisplayListSemiAnchoredLines>();
    semi->SetCoordinatesPairSet(pairs);
    const std::vector<TNxDisplayListItem*> sources{polyline, enhanced, set, dash, indexed, semi};
    std::vector<std::vector<std::string>> pictures;
    for (TNxDisplayListItem* item : sources) {
        list->Add(item);
        // The pictures are taken as text before anything is copied, so they outlast the source
        // document.
        pictures.push_back(Picture(item));
        // An empty picture would make the later comparisons pass for copies that draw nothing.
        EXPECT_FALSE(pictures.back().empty());
    }

    Bytes bytes;
    // Saved while the source is still alive; these bytes are all that the reload has to go by.
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeSegment& other = NewDoc(L"lines-other");
    PKeCloneCommander commander(&other);
    const PKeRef<TNxDisplayList> copied = commander.Run(PKeRef<TNxDisplayList>(list));
    ASSERT_NE(copied.GetTarget(), nullptr);
    std::vector<PKeRef<TNxDisplayListItem>> clones;
    // These clones are made one by one, apart from the list copy, and so test each item's own
    // Clone without the help of the list.
    for (TNxDisplayListItem* item : sources)
        clones.push_back(item->Clone(&other));
    // From here the source items are gone, and only their number is still used. A copy that still
    // referred to a source object or data set could not draw its picture properly.
    doc.reset();

    PKeSegment& loaded = NewDoc(L"lines-loaded");
    ASSERT_TRUE(PKe::LoadSegment(bytes, loaded).IsOk());
    TNxDisplayList* reloaded = OnlyIn<TNxDisplayList>(loaded);
    ASSERT_NE(reloaded, nullptr);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        for (TNxDisplayListItem* copy : {copied->ItemAt(i), clones[i].GetTarget(), reloaded->ItemAt(i)}) {
            ASSERT_NE(copy, nullptr) << i;
            // Index 4 is the indexed polyline. The copies in the other document keep their sets,
            // so the exception covers the reloaded item alone.
            const bool setsDropped = copy == reloaded->ItemAt(i) && i == 4;
            EXPECT_EQ(Picture(copy), setsDropped ? std::vector<std::string>() : pictures[i]) << i;
        }
    }
    // Classes and what they add beyond drawing.
    for (TNxDisplayListItem* copy : {copied->ItemAt(1), clones[1].GetTarget(), reloaded->ItemAt(1)}) {
        // The end normal has no part in the picture, so it is checked apart from it, together with
        // the class.
        auto* e = dynamic_cast<TNxDisplayListEnhancedPolyline*>(copy);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->GetEndPointNormal(), QGxVector3f(1, 0, 0));
        EXPECT_TRUE(e->GetDisjoint());
    }
    const TNxDisplayListItem* clonedPolyline = clones[0].GetTarget();
    const TNxDisplayListItem* reloadedDash = reloaded->ItemAt(3);
    const TNxDisplayListItem* clonedSemi = clones[5].GetTarget();
    // clone and reload must give back the exact class; the pictures alone could not tell a plain
    // polyline from one of its subclasses.
    EXPECT_EQ(typeid(*clonedPolyline), typeid(TNxDisplayListPolyLine));
    EXPECT_EQ(typeid(*reloadedDash), typeid(TNxDisplayListDashLine));
    EXPECT_EQ(typeid(*clonedSemi), typeid(TNxDisplayListSemiAnchoredLines));
    EXPECT_EQ(static_cast<TNxDisplayListDashLine*>(clones[3].GetTarget())->GetOffset(), 0.25);
    // Ids are working data: the stored copy keeps them, a clone and a reload start without.
    const auto ids = [](TNxDisplayListItem* item) { return static_cast<TNxDisplayListPolyLineSet*>(item)->GetIds(); };
    ASSERT_NE(ids(copied->ItemAt(2)), nullptr);
    // One call to AddIds counts as one entry, whatever values it carries.
    EXPECT_EQ(ids(copied->ItemAt(2))->size(), 1u);
    EXPECT_TRUE(ids(clones[2].GetTarget())->empty());
    ASSERT_NE(ids(reloaded->ItemAt(2)), nullptr);
    EXPECT_TRUE(ids(reloaded->ItemAt(2))->empty());
}

// A polyline of the first stored version has no disjoint flag and loads connected; a dash line record
// written by hand loads its pattern, and a count below one gives an empty pattern.
TEST_F(LineItemsTest, OldAndHandWrittenRecordsLoad) {
    auto* polyline = Make<TNxDisplayListPolyLine>(std::vector<BqGePoint3d>{{0, 0, 0}, {1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    // The flag is set in the source, so the false expected after loading cannot come from the
    // stored byte; it has to be the default for the old version.
    polyline->SetDisjoint(true);
    Bytes bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    // The flag is the last byte of the polyline's own fields. The segment holds nothing but this
    // polyline, so the first object in the stream is the right one to cut.
    Bytes old = DropOwnTail(bytes, 1);
    // This has to follow the cut, since the hash must cover the shortened bytes.
    StoreAsVersion(old, MetaOf<TNxDisplayListPolyLine>(), 0);
    PKeSegment& into = NewDoc(L"old-polyline");
    const WBxResult r = PKe::LoadSegment(old, into);
    ASSERT_TRUE(r.IsOk()) << r.Describe().ToUtf8();
    auto* loaded = OnlyIn<TNxDisplayListPolyLine>(into);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(loaded->GetDisjoint());
    EXPECT_EQ(loaded->GetPoints(), polyline->GetPoints());

    RawStream raw;
    // Classes are declared from the root down, because each one names its parent by the index the
    // previous call returned.
    const std::uint32_t vmeta = raw.Class(MetaOf<PKeVMeta>(), 0, RawStream::kNone);
    const std::uint32_t ided = raw.Class(MetaOf<PKeIDed>(), 0, vmeta);
    const std::uint32_t item = raw.Class(MetaOf<TNxDisplayListItem>(), 0, ided);
    const std::uint32_t line = raw.Class(MetaOf<TNxDisplayListLine>(), 0, item);
    const std::uint32_t dashClass = raw.Class(MetaOf<TNxDisplayListDashLine>(), 0, line);
    for (const std::vector<double>& pattern : {std::vector<double>{2, -1, 0}, std::vector<double>{}}) {
        raw.Object(dashClass);
        // Five levels are opened, one for each class of the chain with the most derived outside.
        // The two innermost close at once without any fields, and the others write theirs after
        // the level nested in them.
        raw.Begin();
        raw.Begin();
        raw.Begin(); // the item part
        raw.Begin();
        raw.Begin();
        raw.End();
        raw.End();
        raw.I32(0);
        raw.U32(0);
        raw.U32(0);
        raw.U32(0);
        raw.U32(0);
        raw.End();
        // The start and the end point of the line: (0, 0, 0) and (6.5, 0, 0).
        for (double v : {0.0, 0.0, 0.0, 6.5, 0.0, 0.0})
            raw.F64(v);
        raw.End();
        // The second record stores -2 as its count with no entries after it, so the reader has to
        // treat it as zero and find the offset next.
        raw.I32(pattern.empty() ? -2 : static_cast<std::int32_t>(pattern.size()));
        for (double v : pattern)
            raw.F64(v);
        raw.F64(1);
        raw.End();
    }
    PKeSegment& dashes = NewDoc(L"hand-written-dashes");
    const WBxResult d = PKe::LoadSegment(raw.Finish(), dashes);
    ASSERT_TRUE(d.IsOk()) << d.Describe().ToUtf8();
    std::vector<TNxDisplayListDashLine*> found;
    for (PKeVMeta* object : dashes.Objects())
        if (auto* dl = dynamic_cast<TNxDisplayListDashLine*>(object))
            found.push_back(dl);
    ASSERT_EQ(found.size(), 2u);
    // Sorted by pattern size, so the checks do not depend on the order in which the objects were
    // loaded.
    std::sort(found.begin(), found.end(),
              [](auto* a, auto* b) { return a->GetPattern().size() > b->GetPattern().size(); });
    EXPECT_EQ(found[0]->GetPattern(), (std::vector<double>{2, -1, 0}));
    EXPECT_EQ(found[0]->GetOffset(), 1);
    EXPECT_TRUE(found[0]->GetEndPt().isEqualTo({6.5, 0, 0}));
    // The repeat is 3 long and the line starts 1 into it. The zero entry closes a repeat, so its
    // dots fall where the next long dash begins, at 2 and at 5.
    EXPECT_EQ(Dashes(*found[0]).size(), 5u); // [0, 1], a dot at 2, [2, 4], [5, 6.5], a dot at 5
    EXPECT_TRUE(found[1]->GetPattern().empty());
    EXPECT_EQ(found[1]->GetOffset(), 1);
}

// ---- Debug forms and the stable order ----

TEST_F(LineItemsTest, LinesAndArcsAreToldFromTheRest) {
    // A circle does not count as an arc, although both are built from the same geometry class.
    // Null is neither, so the negated question answers true for it.
    const std::pair<TNxDisplayListItem*, bool> cases[] = {
        {Line({0, 0, 0}, {1, 0, 0}), true},
        {Dash(1, {1, -1}, 0), true},
        {Make<TNxDisplayListArc>(BqGeCircArc3d({0, 0, 0}, {0, 0, 1}, {1, 0, 0}, 1, 0, 1), false), true},
        {Make<TNxDisplayListCircle>(BqGeCircArc3d({0, 0, 0}, {0, 0, 1}, 1), false), false},
        {Make<TNxDisplayListPolyLine>(), false},
        {nullptr, false},
    };
    for (const auto& [item, lineOrArc] : cases) {
        EXPECT_EQ(IsLineOrArc(item), lineOrArc);
        EXPECT_EQ(IsNotLineOrArc(item), !lineOrArc);
    }
}

TEST_F(LineItemsTest, DumpsAndXmlNameTheFamily) {
    auto* polyline = Make<TNxDisplayListPolyLine>(std::vector<BqGePoint3d>{{0, 0, 0}, {1, 0.25, 0}});
    polyline->SetDisjoint(true);
    auto* set = Make<TNxDisplayListPolyLineSet>();
    set->AddPolyline({{0, 0, 0}, {1, 1, 1}});
    set->AddPolyline({{2, 2, 2}});
    auto* indexed = Make<TNxDisplayListIndexedPolyLine>();
    const auto tail = [](const TNxDisplayListItem* item) {
        CStringArray lines;
        item->AddToDump(lines);
        // The last two lines are the class name and the summary; what the base class writes comes
        // before them. At least two lines must exist.
        return std::wstring(lines[lines.GetSize() - 2].GetString()) + L"|" + lines[lines.GetSize() - 1].GetString();
    };
    EXPECT_EQ(tail(polyline), L"TNxDisplayListPolyLine|number of segments: 2   (disjoint)");
    EXPECT_EQ(tail(set), L"TNxDisplayListPolyLineSet|number of polylines: 2");
    EXPECT_EQ(tail(indexed), L"TNxDisplayListIndexedPolyLine|number of segments: 0");
    PKeDumpAttrs attrs;
    polyline->Dump_Attributes(attrs);
    std::wstring all;
    // An attribute carries either a plain value or a table, and a table gives its own text.
    for (const PKeDumpAttrs::Attr& a : attrs.Attrs())
        all += std::wstring(a.name.c_str()) + L"=" + (a.table ? a.table->Text() : a.value).c_str() + L";";
    EXPECT_NE(all.find(L"Disjoint=true;Segments=2;Points=[0.000, 0.000, 0.000] [1.000, 0.250, 0.000];"),
              std::wstring::npos)
        << WBxString16(all).ToUtf8();

    auto* list = Make<TNxDisplayList>();
    list->Add(polyline);
    list->Add(set);
    list->Add(Make<TNxDisplayListDashLine>(BqGePoint3d(), BqGePoint3d(1, 0, 0), std::vector<double>{1}, 0));
    list->Add(indexed);
    TNxXMLContext context(nullptr);
    list->AddToXML(&context);
    const std::string xml = context.RootXmlElement().ToXml(false);
    const auto count = [&](const std::string& what) {
        std::size_t n = 0;
        // The search moves on by one character after each match, so the loop ends once nothing
        // more is found.
        for (std::size_t at = xml.find(what); at != std::string::npos; at = xml.find(what, at + 1))
            ++n;
        return n;
    };
    // The closing quote is part of the text, so the set's own type name does not match. The two
    // matches are the plain polyline and the base part of the set, which also explains the two
    // point lists.
    EXPECT_EQ(count("type=\"TNxDisplayListPolyLine\""), 2u);
    EXPECT_EQ(count("name=\"m_vPoints\""), 2u);
    // This is the base part of the dash line; the list has no plain line.
    EXPECT_EQ(count("type=\"TNxDisplayListLine\""), 1u);
    EXPECT_EQ(count("type=\"TNxDisplayListIndexedPolyLine\""), 1u);
    // The indexed polyline appears by its type, but its coordinate set is not written.
    EXPECT_EQ(count("m_pCoordSet"), 0u);
}

// Polylines sort after lines and before arcs, by their points as a sequence; any shuffle gives the same XML.
TEST_F(LineItemsTest, PolylinesSortByTheirPoints) {
    const std::vector<std::vector<BqGePoint3d>> specs{{{1, 0, 0}, {0, 0, 0}},
                                                      {{0, 0, 0}, {0, 2, 0}},
                                                      {{0, 0, 0}, {0, 1, 0}, {5, 5, 5}},
                                                      {{-1, 3, 0}},
                                                      {{0, 0, 0}, {0, 1, 1}}};
    const auto build = [&](const std::vector<std::size_t>& order) {
        auto* list = Make<TNxDisplayList>();
        for (std::size_t i : order) {
            // One entry is built as a set, to show that sets are ordered among the plain polylines
            // by the same rule.
            TNxDisplayListPolyLine* p =
                i == 1 ? Make<TNxDisplayListPolyLineSet>() : Make<TNxDisplayListPolyLine>(specs[i]);
            if (i == 1)
                static_cast<TNxDisplayListPolyLineSet*>(p)->AddPolyline(specs[i]);
            // The item's number is its place in specs and not in the list, so it stays with the
            // same points however the order is shuffled.
            list->Add(p, static_cast<int>(i));
        }
        // Added after the polylines and yet first in the sorted result, so the kind of item weighs
        // more than the order of adding.
        list->Add(Line({0, 0, 0}, {9, 9, 9}), 10);
        list->Add(Make<TNxDisplayListIndexedPolyLine>(), 11); // in no bucket: left out
        return list;
    };
    std::vector<std::size_t> order{0, 1, 2, 3, 4};
    TNxDisplayList* first = build(order);
    const TNxSortedItems* sorted = nullptr;
    GatherSortedDisplayLists(&first->GetItemList(), sorted);
    std::vector<std::int32_t> ids;
    // The numbers are copied out before the sorted lists are freed below, since sorted must not be
    // used after that.
    for (const auto& ref : *sorted)
        ids.push_back(ref.GetTarget()->GetItemID());
    TNxFreeSortedDisplayLists();
    // Entry 3 starts at x = -1 and entry 0 at x = 1, so they come first and last among the
    // polylines. The others share their first point, and the second one decides: (0, 1, 0), (0, 1,
    // 1), (0, 2, 0). Entry 2 has the most points and still precedes 4 and 1, so length does not
    // come first.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{10, 3, 2, 4, 1, 0}));
    const auto xml = [](const TNxDisplayList* list) {
        TNxXMLContext context(nullptr);
        // Sorting is asked for on the context, and this has to happen before the list is written.
        context.sortDisplayLists(true);
        list->AddToXML(&context);
        return context.RootXmlElement().ToXml(false);
    };
    const std::string expected = xml(first);
    std::mt19937 rng(9);
    for (int i = 0; i < 5; ++i) {
        // Each round shuffles the previous order further, and a new list is built from it, so no
        // sorted state of an earlier list can help.
        std::shuffle(order.begin(), order.end(), rng);
        EXPECT_EQ(xml(build(order)), expected);
    }
}
