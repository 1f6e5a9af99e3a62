#include "displaylist/picking/MeshPickAccel.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/items/IndexedMesh.h"
#include "displaylist/items/MeshActions.h"
#include "graphics/NamedValue.h"
#include "qg/Util.h"
#include "win/System.h"

#include <oneapi/tbb/blocked_range.h>
#include <oneapi/tbb/parallel_reduce.h>
#include <oneapi/tbb/partitioner.h>
#include <oneapi/tbb/task_group.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace {

using Coords = TNxCoordinateSet::Array;
using Indices = TNxIndexSet::Array;

/// The primitive kinds of an accelerator, and their vertex counts.
constexpr int kSegment = 1;
constexpr int kTriangle = 3;
template <int P> constexpr std::size_t kVerticesOf = P == kSegment ? 2 : 3;

/// The arrays a query reads; `indices` is null when coordinates are taken in order.
struct Source {
    const Coords* coords = nullptr;
    const Indices* indices = nullptr;

    std::size_t Vertices() const { return indices ? indices->size() : coords->size(); }
    /// Vertex `k` of the primitive sequence; false when it names a coordinate outside the set.
    bool At(std::size_t k, BqGePoint3d& out) const {
        const std::size_t v = indices ? (*indices)[k] : k;
        if (v >= coords->size())
            return false;
        out = (*coords)[v].ToPoint3d();
        return true;
    }
};

/// One segment against the ray within a tolerance; the hit is the segment's point nearest the ray.
class SegmentTest {
public:
    SegmentTest(const BqGeLineSeg3d& ray, double tolerance)
        : m_ray(ray), m_start(ray.startPoint()), m_dir((ray.endPoint() - ray.startPoint()).normal()),
          m_tolerance(tolerance) {}

    bool operator()(const BqGePoint3d& a, const BqGePoint3d& b, BqGePoint3d& hit) const {
        if (!a.isEqualTo(b)) {
            // The distance between the two infinite lines first: most segments end here.
            const BqGeVector3d w = a - m_start;
            const BqGeVector3d cross = (b - a).crossProduct(m_dir);
            double squared = 0;
            if (cross.isZeroLength()) {
                const double along = w.dotProduct(m_dir);
                squared = w.dotProduct(w) - along * along;
            } else {
                const double across = w.dotProduct(cross.normal());
                squared = across * across;
            }
            if (!(m_tolerance * m_tolerance > squared))
                return false;
        }
        double distance = 0;
        hit = TNxClosestOnSegment(m_ray, a, b, distance);
        return distance <= m_tolerance;
    }

private:
    BqGeLineSeg3d m_ray{};
    BqGePoint3d m_start{};
    BqGeVector3d m_dir{};
    double m_tolerance = 0.0;
};

/// Sides of points against the plane n . p = offset, each taken in double as
/// ((n.x x + n.y y) + n.z z) - offset: kAbove when strictly positive, kBelow when strictly negative.
constexpr std::uint8_t kAbove = 1, kBelow = 2;

void ScalarSides(const QGxPoint3f* points, std::size_t count, const BqGeVector3d& n, double offset,
                 std::uint8_t* sides) {
    for (std::size_t i = 0; i < count; ++i) {
        const QGxPoint3f& p = points[i];
        const double d = n.x * double(p.x) + n.y * double(p.y) + n.z * double(p.z) - offset;
        sides[i] = d > 0 ? kAbove : d < 0 ? kBelow : 0;
    }
}

#if defined(__x86_64__)
static_assert(sizeof(QGxPoint3f) == 3 * sizeof(float), "points are three packed floats");

/// The same steps eight points at a time, four lanes of double each: the same products and sums in the
/// same order, so the same sides as `ScalarSides`.
__attribute__((target("avx2"))) void VectorSides(const QGxPoint3f* points, std::size_t count, const BqGeVector3d& n,
                                                 double offset, std::uint8_t* sides) {
    const float* xyz = reinterpret_cast<const float*>(points);
    const __m256d nx = _mm256_set1_pd(n.x), ny = _mm256_set1_pd(n.y), nz = _mm256_set1_pd(n.z);
    const __m256d off = _mm256_set1_pd(offset), zero = _mm256_setzero_pd();
    // Eight points are 24 floats in three registers; blends gather each coordinate, permutes order it.
    const __m256i xOrder = _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5);
    const __m256i yOrder = _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6);
    const __m256i zOrder = _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7);
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const float* f = xyz + 3 * i;
        const __m256 m0 = _mm256_loadu_ps(f), m1 = _mm256_loadu_ps(f + 8), m2 = _mm256_loadu_ps(f + 16);
        const __m256 x = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(m0, m1, 0x92), m2, 0x24), xOrder);
        const __m256 y = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(m0, m1, 0x24), m2, 0x49), yOrder);
        const __m256 z = _mm256_permutevar8x32_ps(_mm256_blend_ps(_mm256_blend_ps(m0, m1, 0x49), m2, 0x92), zOrder);
        std::uint32_t above = 0, below = 0;
        for (int half = 0; half < 2; ++half) {
            const __m256d px = _mm256_cvtps_pd(half ? _mm256_extractf128_ps(x, 1) : _mm256_castps256_ps128(x));
            const __m256d py = _mm256_cvtps_pd(half ? _mm256_extractf128_ps(y, 1) : _mm256_castps256_ps128(y));
            const __m256d pz = _mm256_cvtps_pd(half ? _mm256_extractf128_ps(z, 1) : _mm256_castps256_ps128(z));
            const __m256d d = _mm256_sub_pd(
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(nx, px), _mm256_mul_pd(ny, py)), _mm256_mul_pd(nz, pz)), off);
            above |= std::uint32_t(_mm256_movemask_pd(_mm256_cmp_pd(d, zero, _CMP_GT_OQ))) << (4 * half);
            below |= std::uint32_t(_mm256_movemask_pd(_mm256_cmp_pd(d, zero, _CMP_LT_OQ))) << (4 * half);
        }
        for (int j = 0; j < 8; ++j)
            sides[i + j] = std::uint8_t(((above >> j) & 1) * kAbove | ((below >> j) & 1) * kBelow);
    }
    ScalarSides(points + i, count - i, n, offset, sides + i);
}

bool ProcessorHasVectorSides() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#else
void VectorSides(const QGxPoint3f* points, std::size_t count, const BqGeVector3d& n, double offset,
                 std::uint8_t* sides) {
    ScalarSides(points, count, n, offset, sides);
}
bool ProcessorHasVectorSides() { return false; }
#endif

/// One triangle against the ray: the ray-plane side test first, then the exact crossing.
class TriangleTest {
public:
    explicit TriangleTest(const BqGeLineSeg3d& ray) : m_ray(ray) { TNxRayPlane(ray, m_normal, m_offset); }

    bool operator()(const BqGePoint3d& a, const BqGePoint3d& b, const BqGePoint3d& c, BqGePoint3d& hit) const {
        if (TNxTriangleOnOneSide(a, b, c, m_normal, m_offset, 0.0))
            return false;
        return Crossing(a, b, c, hit);
    }
    /// The side test alone, on the points as stored: true when all three lie strictly on one side.
    bool OneSide(const QGxPoint3f& a, const QGxPoint3f& b, const QGxPoint3f& c) const {
        const double da = Side(a), db = Side(b), dc = Side(c);
        return (da > 0 && db > 0 && dc > 0) || (da < 0 && db < 0 && dc < 0);
    }
    const BqGeVector3d& Normal() const { return m_normal; }
    double Offset() const { return m_offset; }
    /// The exact test of a triangle that passed the side test.
    bool Crossing(const BqGePoint3d& a, const BqGePoint3d& b, const BqGePoint3d& c, BqGePoint3d& hit) const {
        const TNxRayTriangleHit h = TNxRayTriangle(a, b, c, m_ray, 0.0);
        if (!h.hit)
            return false;
        hit = h.point;
        return true;
    }

private:
    double Side(const QGxPoint3f& p) const {
        return m_normal.x * double(p.x) + m_normal.y * double(p.y) + m_normal.z * double(p.z) - m_offset;
    }

    BqGeLineSeg3d m_ray{};
    BqGeVector3d m_normal{};
    double m_offset = 0.0;
};

struct Hit {
    std::size_t primitive = 0;
    BqGePoint3d point{};
};

/// Triangles in a run of the scan that shares one box.
constexpr std::size_t kBlockTriangles = 64;

/// The box of the stored corners of a run of triangles: its centre, its half extent and its largest
/// magnitudes, each axis in double from the stored floats.
struct BlockBox {
    std::array<double, 3> centre{};
    std::array<double, 3> half{};
    std::array<double, 3> magnitude{};
    /// A corner is not finite, or there is none: the run is always tested triangle by triangle.
    bool always = true;

    /// The box of the stored points.
    static BlockBox Of(const std::array<float, 3>& lo, const std::array<float, 3>& hi, bool finite) {
        BlockBox box;
        box.always = !finite || lo[0] > hi[0];
        if (box.always)
            return box;
        for (int k = 0; k < 3; ++k) {
            box.centre[k] = 0.5 * (double(lo[k]) + double(hi[k]));
            box.half[k] = 0.5 * (double(hi[k]) - double(lo[k]));
            box.magnitude[k] = std::max(std::fabs(double(lo[k])), std::fabs(double(hi[k])));
        }
        return box;
    }
    /// Whether every point of the box lies strictly on one side of the plane normal . p = offset as the side
    /// test takes it. The box's distance is held off zero by a margin far above the rounding of the side
    /// test's sums, so that no corner inside can round to the other side or onto the plane.
    bool OnOneSide(const BqGeVector3d& n, double offset) const {
        if (always)
            return false;
        const double ax = std::fabs(n.x), ay = std::fabs(n.y), az = std::fabs(n.z);
        const double distance = n.x * centre[0] + n.y * centre[1] + n.z * centre[2] - offset;
        const double reach = ax * half[0] + ay * half[1] + az * half[2];
        const double scale = ax * magnitude[0] + ay * magnitude[1] + az * magnitude[2] + std::fabs(offset);
        constexpr double kMargin = 1e-9; // relative to the size of the sums; their rounding is below 1e-15
        const double margin = kMargin * scale + DBL_MIN;
        // Comparisons with a NaN are false: such a run is tested triangle by triangle.
        return distance - reach > margin || distance + reach < -margin;
    }
};

/// The reduction body of the scan: each body tests the primitives of its ranges and keeps its own hits.
template <int P> class AccelHandler {
public:
    /// `blocks`: the boxes of the runs of `kBlockTriangles` triangles, to skip the runs that lie on one side
    /// of the ray's plane and take the side test of the others on the vector units; or null to test each
    /// triangle's corners here.
    AccelHandler(const Source& source, const BqGeLineSeg3d& ray, double tolerance, const BlockBox* blocks)
        : m_source(source), m_segment(ray, tolerance), m_triangle(ray), m_blocks(blocks) {}
    AccelHandler(AccelHandler& other, tbb::split)
        : m_source(other.m_source), m_segment(other.m_segment), m_triangle(other.m_triangle), m_blocks(other.m_blocks) {
    }

    void operator()(const tbb::blocked_range<std::size_t>& range) {
        if constexpr (P == kTriangle) {
            if (m_blocks) {
                ScanBlocks(range);
                return;
            }
            // Most triangles end at the side test, so it reads the stored points directly.
            const QGxPoint3f* points = m_source.coords->data();
            const std::size_t count = m_source.coords->size();
            const std::uint32_t* indices = m_source.indices ? m_source.indices->data() : nullptr;
            BqGePoint3d point;
            for (std::size_t i = range.begin(); i != range.end(); ++i) {
                const std::size_t k = 3 * i;
                const std::size_t a = indices ? indices[k] : k, b = indices ? indices[k + 1] : k + 1,
                                  c = indices ? indices[k + 2] : k + 2;
                if (a >= count || b >= count || c >= count || m_triangle.OneSide(points[a], points[b], points[c]))
                    continue;
                if (m_triangle.Crossing(points[a].ToPoint3d(), points[b].ToPoint3d(), points[c].ToPoint3d(), point))
                    m_hits.push_back({i, point});
            }
            return;
        }
        constexpr std::size_t n = kVerticesOf<P>;
        std::array<BqGePoint3d, n> v;
        BqGePoint3d point;
        for (std::size_t i = range.begin(); i != range.end(); ++i) {
            bool inside = true;
            for (std::size_t k = 0; k < n && inside; ++k)
                inside = m_source.At(n * i + k, v[k]);
            if (!inside)
                continue;
            bool hit = false;
            if constexpr (P == kSegment)
                hit = m_segment(v[0], v[1], point);
            else
                hit = m_triangle(v[0], v[1], v[2], point);
            if (hit)
                m_hits.push_back({i, point});
        }
    }
    void join(AccelHandler& other) { m_hits.insert(m_hits.end(), other.m_hits.begin(), other.m_hits.end()); }

    const std::vector<Hit>& Hits() const { return m_hits; }

private:
    /// The range's triangles, a run at a time (or the part of a run inside the range): a run whose box lies
    /// strictly on one side of the ray's plane is skipped whole, as each of its triangles would be; the
    /// corners of the others are gathered and their sides taken eight at a time.
    void ScanBlocks(const tbb::blocked_range<std::size_t>& range) {
        const QGxPoint3f* points = m_source.coords->data();
        const std::size_t count = m_source.coords->size();
        const std::uint32_t* indices = m_source.indices ? m_source.indices->data() : nullptr;
        const std::size_t n = m_source.Vertices() / 3;
        std::array<QGxPoint3f, 3 * kBlockTriangles> corners;
        std::array<std::uint8_t, 3 * kBlockTriangles> sides;
        std::array<std::uint32_t, kBlockTriangles> which;
        BqGePoint3d point;
        for (std::size_t first = range.begin(), next = 0; first < range.end(); first = next) {
            next = (first / kBlockTriangles + 1) * kBlockTriangles;
            if (m_blocks[first / kBlockTriangles].OnOneSide(m_triangle.Normal(), m_triangle.Offset()))
                continue;
            const std::size_t last = std::min({next, range.end(), n});
            std::size_t kept = 0;
            for (std::size_t i = first; i < last; ++i) {
                const std::size_t k = 3 * i;
                const std::size_t a = indices ? indices[k] : k, b = indices ? indices[k + 1] : k + 1,
                                  c = indices ? indices[k + 2] : k + 2;
                if (a >= count || b >= count || c >= count)
                    continue;
                corners[3 * kept] = points[a];
                corners[3 * kept + 1] = points[b];
                corners[3 * kept + 2] = points[c];
                which[kept++] = static_cast<std::uint32_t>(i - first);
            }
            VectorSides(corners.data(), 3 * kept, m_triangle.Normal(), m_triangle.Offset(), sides.data());
            for (std::size_t t = 0; t < kept; ++t) {
                if ((sides[3 * t] & sides[3 * t + 1] & sides[3 * t + 2]) != 0)
                    continue;
                if (m_triangle.Crossing(corners[3 * t].ToPoint3d(), corners[3 * t + 1].ToPoint3d(),
                                        corners[3 * t + 2].ToPoint3d(), point))
                    m_hits.push_back({first + which[t], point});
            }
        }
    }

    Source m_source{};
    SegmentTest m_segment;
    TriangleTest m_triangle;
    const BlockBox* m_blocks = nullptr;
    std::vector<Hit> m_hits{};
};

} // namespace

namespace Utility {

/// Primitives a task of the scan takes: enough to outweigh the task's cost, few enough that an idle
/// worker can still take work from one that lags.
constexpr std::size_t kGrain = 8192;
/// The same for the scan by runs, where most runs end at their box.
constexpr std::size_t kBlockGrain = 8 * kGrain;

/// The scan over primitives of P vertices; I = 1 reads them through the coordinate index set.
template <int P, int I> class ParallelAccel final : public Accel {
public:
    ParallelAccel(const Coords* coords, const Indices* indices) : m_source{coords, I == 1 ? indices : nullptr} {
        if constexpr (P == kTriangle) {
            // The boxes of the runs, as the accelerator is made: it is made again when the sets change.
            const std::size_t n = m_source.Vertices() / 3;
            const std::size_t count = coords ? coords->size() : 0;
            m_blocks.reserve((n + kBlockTriangles - 1) / kBlockTriangles);
            for (std::size_t first = 0; first < n; first += kBlockTriangles) {
                std::array<float, 3> lo{FLT_MAX, FLT_MAX, FLT_MAX}, hi{-FLT_MAX, -FLT_MAX, -FLT_MAX};
                bool finite = true;
                for (std::size_t k = 3 * first; k < 3 * std::min(n, first + kBlockTriangles); ++k) {
                    const std::size_t v = I == 1 && indices ? (*indices)[k] : k;
                    if (v >= count)
                        continue;
                    const QGxPoint3f& p = (*coords)[v];
                    const std::array<float, 3> xyz{p.x, p.y, p.z};
                    for (int a = 0; a < 3; ++a) {
                        finite = finite && std::isfinite(xyz[a]);
                        lo[a] = std::min(lo[a], xyz[a]);
                        hi[a] = std::max(hi[a], xyz[a]);
                    }
                }
                m_blocks.push_back(BlockBox::Of(lo, hi, finite));
            }
        }
    }

    bool Intersect(const BqGeLineSeg3d& ray, BqGePoint3d& hit, double tolerance) const override {
        return Scan(ray, hit, tolerance);
    }

private:
    bool Scan(const BqGeLineSeg3d& ray, BqGePoint3d& hit, double tolerance) const {
        const std::size_t n = m_source.Vertices() / kVerticesOf<P>;
        const bool byBlocks = P == kTriangle && VectorSideTestInUse() && m_blocks.size() * kBlockTriangles >= n;
        AccelHandler<P> body(m_source, ray, tolerance, byBlocks ? m_blocks.data() : nullptr);
        if (n > 0) {
            tbb::task_group_context context;
            tbb::parallel_reduce(tbb::blocked_range<std::size_t>(0, n, byBlocks ? kBlockGrain : kGrain), body,
                                 tbb::simple_partitioner(), context);
        }
        // The nearest to the ray's start; of equals, the lowest primitive.
        const Hit* best = nullptr;
        double bestDistance = 0;
        for (const Hit& h : body.Hits()) {
            const double d = h.point.distanceTo(ray.startPoint());
            if (!best || d < bestDistance || (d == bestDistance && h.primitive < best->primitive)) {
                best = &h;
                bestDistance = d;
            }
        }
        if (!best)
            return false;
        hit = best->point;
        return true;
    }

    Source m_source{};
    /// The boxes of the runs of triangles, made with the accelerator.
    std::vector<BlockBox> m_blocks{};
};

/// An arena of `Align`-aligned blocks of `BlockSize` bytes (or larger for a larger request), freed only
/// with the pool. Requests are rounded up to 16 bytes.
template <class T, std::size_t Align, std::size_t BlockSize> class MemoryPool {
public:
    MemoryPool() : m_current(NewBlock(BlockSize)), m_size(BlockSize) {}
    ~MemoryPool() {
        for (std::byte* block : m_used)
            ::operator delete[](block, std::align_val_t(Align));
        ::operator delete[](m_current, std::align_val_t(Align));
    }
    MemoryPool(const MemoryPool&) = delete;
    MemoryPool& operator=(const MemoryPool&) = delete;

    T* Alloc(std::size_t count) {
        const std::size_t bytes = (count * sizeof(T) + 15) & ~std::size_t(15);
        if (m_position + bytes > m_size) {
            m_used.push_back(m_current);
            m_size = std::max(bytes, BlockSize);
            m_current = NewBlock(m_size);
            m_position = 0;
        }
        T* out = reinterpret_cast<T*>(m_current + m_position);
        m_position += bytes;
        return out;
    }

private:
    static std::byte* NewBlock(std::size_t bytes) {
        return static_cast<std::byte*>(::operator new[](bytes, std::align_val_t(Align)));
    }

    std::vector<std::byte*> m_used{};
    std::byte* m_current = nullptr;
    std::size_t m_size = 0;
    std::size_t m_position = 0;
};

/// A k-d tree over segments (P = 1) built with a surface-area cost model; leaves list their segments by
/// number. Each node tries only the axis of its box's largest extent.
template <int P, int I, class Pool> class KdTreeAccel final : public Accel {
    static_assert(P == kSegment, "the k-d tree holds segments");

public:
    KdTreeAccel(const Coords* coords, const Indices* indices) : m_source{coords, I == 1 ? indices : nullptr} {
        const std::size_t n = m_source.Vertices() / 2;
        m_boxes.resize(n);
        std::vector<std::uint32_t> all;
        all.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            BqGePoint3d a, b;
            if (!m_source.At(2 * i, a) || !m_source.At(2 * i + 1, b))
                continue; // names a coordinate outside the set: never hit
            Box& box = m_boxes[i];
            for (int k = 0; k < 3; ++k) {
                box.min[k] = static_cast<float>(std::min(a[k], b[k]));
                box.max[k] = static_cast<float>(std::max(a[k], b[k]));
                m_bounds.min[k] = std::min(m_bounds.min[k], box.min[k]);
                m_bounds.max[k] = std::max(m_bounds.max[k], box.max[k]);
            }
            all.push_back(static_cast<std::uint32_t>(i));
        }
        const std::size_t m = all.size();
        int maxDepth = 0;
        if (m > 0) {
            static const float ln2 = std::log(2.0f);
            const float log2m = std::floor(std::log(static_cast<float>(m)) / ln2);
            maxDepth = static_cast<int>(std::floor(1.3f * log2m + 8.0f + 0.5f));
        }
        m_maxDepth = std::min(maxDepth, kMaxDepth);
        m_edges.resize(2 * m);
        m_below.resize(m);
        m_above.resize(static_cast<std::size_t>(m_maxDepth) + 1);
        BuildNode(m_bounds, all.data(), m, m_maxDepth, 0);
        m_edges = {};
        m_below = {};
        m_above = {};
        m_boxes = {};
    }
    ~KdTreeAccel() override { ::operator delete[](m_nodes, std::align_val_t(64)); }
    KdTreeAccel(const KdTreeAccel&) = delete;
    KdTreeAccel& operator=(const KdTreeAccel&) = delete;

    bool Intersect(const BqGeLineSeg3d& ray, BqGePoint3d& hit, double tolerance) const override {
        if (m_nextFree == 0 || !(tolerance >= 0))
            return false;
        const BqGePoint3d start = ray.startPoint();
        const BqGeVector3d dir = (ray.endPoint() - start).normal();
        // The ray (a half-line) against the bounds grown by the tolerance.
        double tMin = 0, tMax = std::numeric_limits<double>::infinity();
        for (int a = 0; a < 3; ++a) {
            const double lo = m_bounds.min[a] - tolerance, hi = m_bounds.max[a] + tolerance;
            if (dir[a] == 0) {
                if (start[a] < lo || start[a] > hi)
                    return false;
                continue;
            }
            double tNear = (lo - start[a]) / dir[a], tFar = (hi - start[a]) / dir[a];
            if (tNear > tFar)
                std::swap(tNear, tFar);
            tMin = std::max(tMin, tNear);
            tMax = std::min(tMax, tFar);
            if (tMin > tMax)
                return false;
        }
        const SegmentTest test(ray, tolerance);
        struct KdToDo {
            std::uint32_t node = 0;
            double tMin = 0, tMax = 0;
        };
        std::array<KdToDo, kMaxDepth + 2> stack;
        std::size_t depth = 0;
        std::uint32_t node = 0;
        for (;;) {
            const KdNode& n = m_nodes[node];
            if (!n.IsLeaf()) {
                // Each side of the split grown by the tolerance: the spans of the ray within each.
                const int a = n.Axis();
                const double split = n.Split();
                double belowMin = tMin, belowMax = tMax, aboveMin = tMin, aboveMax = tMax;
                if (dir[a] == 0) {
                    if (!(start[a] <= split + tolerance))
                        belowMin = 1, belowMax = 0;
                    if (!(start[a] >= split - tolerance))
                        aboveMin = 1, aboveMax = 0;
                } else {
                    const double tBelow = (split + tolerance - start[a]) / dir[a];
                    const double tAbove = (split - tolerance - start[a]) / dir[a];
                    if (dir[a] > 0) {
                        belowMax = std::min(tMax, tBelow);
                        aboveMin = std::max(tMin, tAbove);
                    } else {
                        belowMin = std::max(tMin, tBelow);
                        aboveMax = std::min(tMax, tAbove);
                    }
                }
                const bool below = belowMin <= belowMax, above = aboveMin <= aboveMax;
                const bool belowFirst =
                    below && (!above || belowMin < aboveMin ||
                              (belowMin == aboveMin && (start[a] < split || (start[a] == split && dir[a] <= 0))));
                const KdToDo belowSpan{node + 1, belowMin, belowMax};
                const KdToDo aboveSpan{static_cast<std::uint32_t>(n.AboveChild()), aboveMin, aboveMax};
                if (below || above) {
                    const KdToDo& first = belowFirst ? belowSpan : aboveSpan;
                    if (below && above)
                        stack[depth++] = belowFirst ? aboveSpan : belowSpan;
                    node = first.node;
                    tMin = first.tMin;
                    tMax = first.tMax;
                    continue;
                }
            } else if (TestLeaf(n, test, hit)) {
                return true;
            }
            if (depth == 0)
                return false;
            const KdToDo& next = stack[--depth];
            node = next.node;
            tMin = next.tMin;
            tMax = next.tMax;
        }
    }

private:
    /// Deep enough for any count of segments a 32-bit index can name.
    static constexpr int kMaxDepth = 64;
    static constexpr std::uint64_t kLeafMark = 3;
    static constexpr std::size_t kMaxLeafSize = 32;
    static constexpr float kIntersectCost = 120.0f;
    static constexpr float kTraversalCost = 1.0f;
    static constexpr float kEmptyBonus = 0.5f;
    static constexpr int kMaxBadRefines = 3;

    struct Box {
        float min[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
        float max[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    };
    /// An interior node holds its split (low 32 bits of the first word), its axis (bits 0-1 of the second)
    /// and its above child (the second's upper bits); a leaf the mark 3, its count, and its one segment or
    /// a pool array of them. The below child follows its parent.
    struct KdNode {
        std::uint64_t first = 0;
        std::uint64_t second = 0;

        bool IsLeaf() const { return (second & 3) == kLeafMark; }
        int Axis() const { return static_cast<int>(second & 3); }
        std::uint64_t AboveChild() const { return second >> 2; }
        std::uint64_t Count() const { return second >> 2; }
        float Split() const {
            const std::uint32_t bits = static_cast<std::uint32_t>(first);
            float f = 0;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
    };
    struct BoundEdge {
        float t = 0;
        std::uint32_t primitive = 0;
        std::uint8_t end = 0; ///< 0 start, 1 end
    };

    bool TestLeaf(const KdNode& n, const SegmentTest& test, BqGePoint3d& hit) const {
        const std::uint64_t count = n.Count();
        const auto* list = reinterpret_cast<const unsigned long long*>(n.first);
        for (std::uint64_t k = 0; k < count; ++k) {
            const std::size_t i = static_cast<std::size_t>(count == 1 ? n.first : list[k]);
            BqGePoint3d a, b;
            if (2 * i + 1 >= m_source.Vertices() || !m_source.At(2 * i, a) || !m_source.At(2 * i + 1, b))
                continue;
            if (test(a, b, hit))
                return true;
        }
        return false;
    }

    std::uint32_t TakeNode() {
        if (m_nextFree == m_allocated) {
            const std::uint32_t grown = std::max<std::uint32_t>(2 * m_allocated, 512);
            auto* nodes = static_cast<KdNode*>(::operator new[](grown * sizeof(KdNode), std::align_val_t(64)));
            std::uninitialized_default_construct_n(nodes, grown);
            if (m_nodes)
                std::memcpy(static_cast<void*>(nodes), m_nodes, m_allocated * sizeof(KdNode));
            ::operator delete[](m_nodes, std::align_val_t(64));
            m_nodes = nodes;
            m_allocated = grown;
        }
        return m_nextFree++;
    }

    void MakeLeaf(std::uint32_t k, const std::uint32_t* primitives, std::size_t m) {
        KdNode& n = m_nodes[k];
        n.second = (static_cast<std::uint64_t>(m) << 2) | kLeafMark;
        if (m == 0) {
            n.first = 0;
        } else if (m == 1) {
            n.first = primitives[0];
        } else {
            unsigned long long* list = m_pool.Alloc(m);
            for (std::size_t i = 0; i < m; ++i)
                list[i] = primitives[i];
            n.first = reinterpret_cast<std::uint64_t>(list);
        }
    }

    /// Builds the node for `m` segments at the next free place; its below child follows it.
    void BuildNode(const Box& box, const std::uint32_t* primitives, std::size_t m, int depth, int badRefines) {
        const std::uint32_t k = TakeNode();
        if (m <= kMaxLeafSize || depth == 0) {
            MakeLeaf(k, primitives, m);
            return;
        }
        float d[3];
        for (int a = 0; a < 3; ++a)
            d[a] = box.max[a] - box.min[a];
        const float invArea = 1.0f / (2.0f * (d[0] * d[1] + d[0] * d[2] + d[1] * d[2]));
        const int axis = (d[0] > d[1] && d[0] > d[2]) ? 0 : (d[1] > d[2] ? 1 : 2);
        const float noSplitCost = kIntersectCost * static_cast<float>(m);

        for (std::size_t i = 0; i < m; ++i) {
            const Box& b = m_boxes[primitives[i]];
            m_edges[2 * i] = {b.min[axis], primitives[i], 0};
            m_edges[2 * i + 1] = {b.max[axis], primitives[i], 1};
        }
        std::sort(m_edges.begin(), m_edges.begin() + static_cast<std::ptrdiff_t>(2 * m),
                  [](const BoundEdge& x, const BoundEdge& y) { return x.t == y.t ? x.end < y.end : x.t < y.t; });

        float bestCost = FLT_MAX;
        std::ptrdiff_t bestEdge = -1;
        std::size_t below = 0, above = m;
        const int o1 = (axis + 1) % 3, o2 = (axis + 2) % 3;
        for (std::size_t i = 0; i < 2 * m; ++i) {
            const BoundEdge& e = m_edges[i];
            if (e.end)
                --above;
            if (e.t > box.min[axis] && e.t < box.max[axis]) {
                const double cap = static_cast<double>(d[o1]) * d[o2];
                const double rim = static_cast<double>(d[o1]) + d[o2];
                const double belowArea = 2.0 * (cap + static_cast<double>(e.t - box.min[axis]) * rim);
                const double aboveArea = 2.0 * (cap + static_cast<double>(box.max[axis] - e.t) * rim);
                const float pBelow = static_cast<float>(belowArea) * invArea;
                const float pAbove = static_cast<float>(aboveArea) * invArea;
                const float bonus = (below == 0 || above == 0) ? kEmptyBonus : 0.0f;
                const float cost =
                    kTraversalCost + kIntersectCost * (1.0f - bonus) *
                                         (static_cast<float>(below) * pBelow + static_cast<float>(above) * pAbove);
                if (cost < bestCost) {
                    bestCost = cost;
                    bestEdge = static_cast<std::ptrdiff_t>(i);
                }
            }
            if (!e.end)
                ++below;
        }
        if (bestCost > noSplitCost)
            ++badRefines;
        if (bestEdge < 0 || badRefines >= kMaxBadRefines) {
            MakeLeaf(k, primitives, m);
            return;
        }

        std::vector<std::uint32_t>& aboveList = m_above[static_cast<std::size_t>(depth)];
        aboveList.clear();
        std::size_t belowCount = 0;
        for (std::ptrdiff_t i = 0; i < bestEdge; ++i)
            if (!m_edges[static_cast<std::size_t>(i)].end)
                m_below[belowCount++] = m_edges[static_cast<std::size_t>(i)].primitive;
        for (std::size_t i = static_cast<std::size_t>(bestEdge) + 1; i < 2 * m; ++i)
            if (m_edges[i].end)
                aboveList.push_back(m_edges[i].primitive);
        const float split = m_edges[static_cast<std::size_t>(bestEdge)].t;
        Box belowBox = box, aboveBox = box;
        belowBox.max[axis] = split;
        aboveBox.min[axis] = split;

        BuildNode(belowBox, m_below.data(), belowCount, depth - 1, badRefines);
        const std::uint32_t aboveChild = m_nextFree;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &split, sizeof bits);
        m_nodes[k].first = bits;
        m_nodes[k].second = (static_cast<std::uint64_t>(aboveChild) << 2) | static_cast<std::uint64_t>(axis);
        BuildNode(aboveBox, aboveList.data(), aboveList.size(), depth - 1, badRefines);
    }

    KdNode* m_nodes = nullptr;
    std::uint32_t m_allocated = 0;
    std::uint32_t m_nextFree = 0;
    Box m_bounds{};
    Pool m_pool{};
    Source m_source{};
    // Build scratch, released once the tree stands.
    int m_maxDepth = 0;
    std::vector<Box> m_boxes{};
    std::vector<BoundEdge> m_edges{};
    std::vector<std::uint32_t> m_below{};
    std::vector<std::vector<std::uint32_t>> m_above{};
};

using SegmentPool = MemoryPool<unsigned long long, 64, 32768>;

std::unique_ptr<Accel> MakeParallelAccel(int primitive, const Coords* coords, const Indices* indices) {
    if (!coords)
        return nullptr;
    if (primitive == kSegment)
        return indices ? std::unique_ptr<Accel>(std::make_unique<ParallelAccel<kSegment, 1>>(coords, indices))
                       : std::make_unique<ParallelAccel<kSegment, 0>>(coords, nullptr);
    if (primitive == kTriangle)
        return indices ? std::unique_ptr<Accel>(std::make_unique<ParallelAccel<kTriangle, 1>>(coords, indices))
                       : std::make_unique<ParallelAccel<kTriangle, 0>>(coords, nullptr);
    return nullptr;
}

namespace {
bool g_vectorSides = true;
}

void PointSides(const QGxPoint3f* points, std::size_t count, const BqGeVector3d& normal, double offset,
                std::uint8_t* sides, bool vector) {
    if (vector && ProcessorHasVectorSides())
        VectorSides(points, count, normal, offset, sides);
    else
        ScalarSides(points, count, normal, offset, sides);
}

bool HasVectorSideTest() { return ProcessorHasVectorSides(); }
bool VectorSideTestInUse() { return g_vectorSides && ProcessorHasVectorSides(); }
void UseVectorSideTest(bool on) { g_vectorSides = on; }

std::unique_ptr<Accel> MakeKdTreeAccel(const Coords* coords, const Indices* indices) {
    if (!coords)
        return nullptr;
    if (indices)
        return std::make_unique<KdTreeAccel<kSegment, 1, SegmentPool>>(coords, indices);
    return std::make_unique<KdTreeAccel<kSegment, 0, SegmentPool>>(coords, nullptr);
}

} // namespace Utility

bool TNxUseMeshPickKdTree() {
    static const auto* setting = new Corvane::Graphics::Utility::NamedValue<bool>(L"UseKdTree", false);
    return setting->GetValue();
}

// ---- Record and holder ----

bool MeshPickAccelRecord::Build(const TNxDisplayListIndexedMesh* mesh) {
    if (!mesh || !mesh->GetCoordinateSet())
        return false;
    m_mesh = mesh;
    m_coordRevision = mesh->GetCoordinateSet()->Revision();
    m_indexRevision = mesh->GetCoordinateIndexSet() ? mesh->GetCoordinateIndexSet()->Revision() : 0;
    const std::uint32_t kind = mesh->Kind();
    const Coords* coords = &mesh->GetCoordinateSet()->GetRef();
    const TNxIndexSet* drawn = mesh->GetDrawnCoordinateIndexSet();
    const Indices* indices = drawn ? &drawn->GetRef() : nullptr;
    std::unique_ptr<Utility::Accel> made;
    if (kind == QGxDrawTarget::eTriangles) {
        made = Utility::MakeParallelAccel(kTriangle, coords, indices);
    } else if (kind == QGxDrawTarget::eLines) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        const bool wide = info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
                          info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
        made = wide && TNxUseMeshPickKdTree() ? Utility::MakeKdTreeAccel(coords, indices)
                                              : Utility::MakeParallelAccel(kSegment, coords, indices);
    } else {
        QGxUtil::DebugPrint(WBxString16(L"Not Supported Primitive Type\n"));
        m_built = m_accel != nullptr;
        return m_built;
    }
    m_accel = std::move(made);
    m_built = m_accel != nullptr;
    return m_built;
}

bool MeshPickAccelRecord::IsCurrentFor(const TNxDisplayListIndexedMesh* mesh) const {
    const TNxCoordinateSet* coords = mesh ? mesh->GetCoordinateSet() : nullptr;
    const TNxIndexSet* indices = mesh ? mesh->GetCoordinateIndexSet() : nullptr;
    return coords && coords->Revision() == m_coordRevision && (indices ? indices->Revision() : 0) == m_indexRevision;
}

bool MeshPickAccelRecord::Intersect(TNxDLSelectionContext* context, BqGePoint3d& point) const {
    if (!m_accel || !context)
        return false;
    return m_accel->Intersect(context->GetRay(), point, context->GetTolerance(point));
}

bool MeshPickAccelHolder::Build(const TNxDisplayListIndexedMesh* mesh) {
    if (m_built)
        return true;
    m_built = m_record->Build(mesh);
    return m_built;
}
