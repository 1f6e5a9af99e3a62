/*
 * Finds and draws the edges where a triangle mesh turns away from the viewer. The builder walks
 * the mesh once, pairs triangles that share an edge through a hash table keyed on positions, and
 * records each pair as two edge ends and two opposite vertices. Finalize runs after the whole walk
 * and may convert those records to a more compact form or to one with ready-made normals. At draw
 * time the eye or view direction is brought into model space, Compute tests it against the two
 * face normals of an edge, and the chosen index pairs are drawn over the mesh's own points. Under
 * the cached style those pairs are kept per view until they go unused for a while.
 */
#include "displaylist/items/MeshSilhouettes.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "displaylist/core/DisplayListItem.h"
#include "displaylist/data/DataSets.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/MeshActions.h"
#include "graphics/DataUtil.h"
#include "graphics/GraphicsContext.h"
#include "graphics/RenderStyle.h"
#include "qg/Camera.h"
#include "qg/DrawTarget.h"
#include "qg/DriverSettings.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace {

/// Shadow option under which silhouettes are drawn even in the style that otherwise hides them.
constexpr int kSilhouettesInShadowsOption = 7;
constexpr std::uint32_t kNoSilhouetteStyle = TNxRenderStyle::e2DRetainedText;
constexpr std::uint32_t kCachedStyle = TNxRenderStyle::eCompiledScene;
/// Graphics-driver user options: 5 keeps the normals unpacked, 6 leaves them out.
constexpr std::int32_t kFullNormalsOption = 5;
constexpr std::int32_t kNoNormalsOption = 6;
// The largest vertex number a 16-bit record can hold; one larger number anywhere keeps the whole
// mesh out of the 16-bit forms.
constexpr std::uint32_t kSmallIndexLimit = 65535;
/// Frames a cached view lives unused.
constexpr std::int32_t kCachedFrames = 30;
/// Coordinates smaller than this weld to 0.
constexpr double kWeldZero = 1e-6;
/// Cross products shorter than this make no face normal.
constexpr double kDegenerateFace = 1e-4;
/// Facing values smaller than this count as edge-on.
constexpr double kEdgeOn = 1e-10;

BqGeVector3d Widen(const QGxVector3f& v) { return {v.x, v.y, v.z}; }
QGxVector3f Narrow(const BqGeVector3d& v) {
    return QGxVector3f(static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z));
}

/// trunc(component x scale): a normal's components lie in [-1, 1], and anything else (NaN included) is
/// clamped to that before the conversion.
std::int32_t Truncate(float component, float scale) {
    // Written as a negated comparison so that NaN enters the branch too; it ends up as -1, because
    // converting NaN to an integer is undefined.
    if (!(component >= -1.0f))
        component = component > 0 ? 1.0f : -1.0f;
    if (component > 1.0f)
        component = 1.0f;
    return static_cast<std::int32_t>(component * scale);
}

/// The mesh's point `i` widened; false outside the points.
bool PointOf(const TNxDisplayListMesh* mesh, std::uint32_t i, BqGePoint3d& out) {
    if (!mesh || i >= mesh->GetPointsRef().size())
        return false;
    out = mesh->GetPointsRef()[i].ToPoint3d();
    return true;
}

/// The scratch indices of uncached drawing, shared by every mesh and kept with their capacity.
std::vector<std::uint32_t>& Scratch() {
    // Allocated once and not destroyed, so no destructor runs at exit. It holds one draw's indices
    // at a time: the user clears it first and is done with it before the next mesh draws.
    static auto* scratch = new std::vector<std::uint32_t>();
    return *scratch;
}

} // namespace

// ---- Edge table ----

/// Edges by the positions of their ends in either orientation, each with the third vertex of the first
/// triangle met on it. Entries lie in insertion order; an open-addressed index over them is built once
/// there are 16, and grown to keep it under 80 % full.
class TNxDisplayListMeshSilhouetteBuilder::SilhouetteEdgeTable {
public:
    // Only the positions decide a match, so vertices with different numbers at the same place
    // still join their triangles into one edge.
    struct Key {
        std::uint32_t a = 0, b = 0;
        float pa[3] = {}, pb[3] = {};
    };

    // Reserving 16 or more entries builds the index at once, since Rebuild also looks at the
    // capacity; the linear search then serves only tables reserved for fewer.
    void Reserve(std::size_t n) {
        m_entries.reserve(n);
        Rebuild();
    }

    /// The stored opposite vertex of the key's edge, or null after entering it with `opposite`.
    const std::uint32_t* FindOrInsert(const Key& key, std::uint32_t opposite) {
        // The returned pointer points into the entries and holds only until the next insertion,
        // which may reallocate them.
        const std::uint64_t hash = Hash(key);
        if (m_buckets.empty()) {
            for (const Entry& e : m_entries)
                if (e.hash == hash && Equal(e.key, key))
                    return &e.opposite;
            m_entries.push_back({key, opposite, hash});
            if (m_entries.size() >= kLinearLimit)
                Rebuild();
            return nullptr;
        }
        // The bucket count is a power of two, so the mask does the work of a modulo.
        const std::size_t mask = m_buckets.size() - 1;
        // Linear probing: the loop ends because the load limit leaves empty slots, and since
        // entries are not removed, an empty slot proves the edge is new.
        for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const std::int32_t index = m_buckets[slot];
            if (index < 0) {
                m_buckets[slot] = static_cast<std::int32_t>(m_entries.size());
                m_entries.push_back({key, opposite, hash});
                // With 32 buckets the limit is 25.6, so the 26th entry triggers the rebuild.
                if (static_cast<double>(m_entries.size()) > kMaxLoad * static_cast<double>(m_buckets.size()))
                    Rebuild();
                return nullptr;
            }
            const Entry& e = m_entries[static_cast<std::size_t>(index)];
            if (e.hash == hash && Equal(e.key, key))
                return &e.opposite;
        }
    }

private:
    struct Entry {
        Key key{};
        std::uint32_t opposite = 0;
        // Kept so that a rebuild need not hash again and most unequal keys are told apart without
        // comparing six floats.
        std::uint64_t hash = 0;
    };
    static constexpr std::size_t kLinearLimit = 16;
    static constexpr double kMaxLoad = 0.8;

    static std::uint64_t Mix(std::uint64_t x) {
        x ^= x >> 30;
        x *= 0xbf58476d1ce4e5b9ull;
        x ^= x >> 27;
        x *= 0x94d049bb133111ebull;
        x ^= x >> 31;
        return x;
    }
    // Works on the bits of the floats, so 0.0 and -0.0 hash differently although Same calls them
    // equal. The keys must arrive with a single form of zero, which the welding in AddEdge
    // provides.
    static std::uint64_t HashPoint(const float (&p)[3]) {
        std::uint64_t h = 0x9e3779b97f4a7c15ull;
        for (float f : p)
            h = Mix(h ^ std::bit_cast<std::uint32_t>(f));
        return h;
    }
    /// Symmetric in the two ends, so that both orientations of an edge meet.
    static std::uint64_t Hash(const Key& k) {
        const std::uint64_t ha = HashPoint(k.pa), hb = HashPoint(k.pb);
        return Mix(std::min(ha, hb) * 31 + std::max(ha, hb));
    }
    static bool Same(const float (&x)[3], const float (&y)[3]) { return x[0] == y[0] && x[1] == y[1] && x[2] == y[2]; }
    // Accepts the ends in swapped order, because two neighbouring triangles with the same winding
    // run along their shared edge in opposite directions. A NaN coordinate equals nothing, so such
    // an edge finds no partner.
    static bool Equal(const Key& x, const Key& y) {
        return (Same(x.pa, y.pa) && Same(x.pb, y.pb)) || (Same(x.pa, y.pb) && Same(x.pb, y.pa));
    }

    void Rebuild() {
        // Too small for an index: with no buckets FindOrInsert searches the entries one after
        // another.
        if (m_entries.size() < kLinearLimit && m_entries.capacity() < kLinearLimit) {
            m_buckets.clear();
            return;
        }
        // Sized from the capacity rather than the count, so entries can fill the reserved space
        // without another rebuild. A capacity of 100 asks for 200 and gets 256 buckets, whose
        // limit of 204.8 lies well above 100.
        const std::size_t wanted = std::max<std::size_t>(2 * std::max(m_entries.capacity(), m_entries.size()), 32);
        m_buckets.assign(std::bit_ceil(wanted), -1);
        const std::size_t mask = m_buckets.size() - 1;
        for (std::size_t i = 0; i < m_entries.size(); ++i) {
            std::size_t slot = m_entries[i].hash & mask;
            while (m_buckets[slot] >= 0)
                slot = (slot + 1) & mask;
            m_buckets[slot] = static_cast<std::int32_t>(i);
        }
    }

    std::vector<Entry> m_entries{};
    // Positions in m_entries, with -1 for an empty slot.
    std::vector<std::int32_t> m_buckets{};
};

// ---- Silhouettes ----

TNxDisplayListMeshSilhouettes::TNxDisplayListMeshSilhouettes(TNxDisplayListMesh* mesh) : m_pMesh(mesh) {
    // Two triangles of a closed mesh share three edges, which makes half an edge per corner: a
    // cube of 12 triangles has 36 corners and 18 edges. This is only a first guess, and the vector
    // grows when it is too low.
    const std::size_t n = mesh ? mesh->GetConnectivityRef().size() : 0;
    m_RawEdges.reserve(std::max<std::size_t>(16, n / 2));
}

// The sets are deleted by hand here, as they are when DrawCached drops an expired view.
TNxDisplayListMeshSilhouettes::~TNxDisplayListMeshSilhouettes() {
    for (SilhouetteViewEntry& view : m_viewCache)
        if (TNxIndexSet* set = view.edges.GetTarget())
            delete set;
}

// Packs 10 bits of x, 11 of y and 11 of z into one word. The offsets 511 and 1023 make the values
// non-negative: x spans 0 to 1022, y and z 0 to 2046. The normal (0, 0, 1) becomes 511, 1023 and
// 2046.
std::uint32_t TNxDisplayListMeshSilhouettes::PackNormal(const QGxVector3f& n) {
    const std::uint32_t x = static_cast<std::uint32_t>(Truncate(n.x, 511.0f) + 511) & 0x3FF;
    const std::uint32_t y = static_cast<std::uint32_t>(Truncate(n.y, 1023.0f) + 1023) & 0x7FF;
    const std::uint32_t z = static_cast<std::uint32_t>(Truncate(n.z, 1023.0f) + 1023);
    return x | (y << 10) | (z << 21);
}

QGxVector3f TNxDisplayListMeshSilhouettes::UnpackNormal(std::uint32_t p) {
    return QGxVector3f((static_cast<float>(p & 0x3FF) - 511.0f) / 511.0f,
                       (static_cast<float>((p >> 10) & 0x7FF) - 1023.0f) / 1023.0f,
                       (static_cast<float>(p >> 21) - 1023.0f) / 1023.0f);
}

std::size_t TNxDisplayListMeshSilhouettes::GetEdgeCount() const {
    return m_RawEdges.size() + m_CompactEdges.size() + m_LegacyEdges.size() + m_PackedEdges.size();
}

// Tests the forms in the same order as GetEdge, so that an index below this count refers to the
// form GetEdge reads.
std::size_t TNxDisplayListMeshSilhouettes::CurrentCount() const {
    if (!m_RawEdges.empty())
        return m_RawEdges.size();
    if (!m_CompactEdges.empty())
        return m_CompactEdges.size();
    if (!m_LegacyEdges.empty())
        return m_LegacyEdges.size();
    return m_PackedEdges.size();
}

// Records go to the raw form, which Finalize converts; a is joined to b, while c and w are the
// third vertices of the two triangles.
void TNxDisplayListMeshSilhouettes::AddEdgeRecord(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t w) {
    m_RawEdges.push_back({a, b, c, w});
}

// Derives both face normals from the points. The order of the cross products makes them agree on a
// flat pair: with a = (0,0,0), b = (1,0,0), c = (0,1,0) and w = (0,-1,0), both are (0,0,1). The
// second normal is therefore oriented by the first triangle's winding, not by the neighbour's own.
void TNxDisplayListMeshSilhouettes::ComputeEdgeNormals(std::uint32_t a, std::uint32_t b, std::uint32_t c,
                                                       std::uint32_t w, QGxVector3f& n1, QGxVector3f& n2) const {
    BqGePoint3d pa, pb, pc, pw;
    // Zero normals give facing values of 0, which Compute rejects unless it is asked for all
    // edges.
    if (!PointOf(m_pMesh, a, pa) || !PointOf(m_pMesh, b, pb) || !PointOf(m_pMesh, c, pc) || !PointOf(m_pMesh, w, pw)) {
        n1 = n2 = QGxVector3f();
        return;
    }
    // With unit vectors the length of a cross product is the sine of the angle between them, so
    // the degenerate limit measures how thin a triangle is and not how small.
    const BqGeVector3d e = (pb - pa).normal(), f = (pc - pa).normal(), g = (pw - pa).normal();
    const BqGeVector3d x1 = e.crossProduct(f), x2 = g.crossProduct(e);
    const auto vertexNormal = [&](std::uint32_t v) {
        const auto& normals = m_pMesh->GetNormalsRef();
        return v < normals.size() ? normals[v] : QGxVector3f();
    };
    const bool good1 = x1.length() >= kDegenerateFace, good2 = x2.length() >= kDegenerateFace;
    // A degenerate triangle borrows its neighbour's normal. Both facing values are then equal, so
    // the edge is not taken for a silhouette; the vertex normals serve only when both triangles
    // are degenerate.
    n1 = good1 ? Narrow(x1.normal()) : good2 ? Narrow(x2.normal()) : vertexNormal(c);
    n2 = good2 ? Narrow(x2.normal()) : good1 ? Narrow(x1.normal()) : vertexNormal(w);
}

// Chooses one storage form. Without normals, small numbers go to the compact form and anything
// else stays raw; with normals, small numbers go to the packed form, while large numbers or the
// full-normals option go to the unpacked one.
void TNxDisplayListMeshSilhouettes::Finalize() {
    const bool fullNormals = QGxDriverSettings::GetUserOption(kFullNormalsOption);
    const bool noNormals = QGxDriverSettings::GetUserOption(kNoNormalsOption);
    bool small = false;
    if (!fullNormals)
        small = std::all_of(m_RawEdges.begin(), m_RawEdges.end(), [](const EdgeRecord& r) {
            return r.a <= kSmallIndexLimit && r.b <= kSmallIndexLimit && r.c <= kSmallIndexLimit &&
                   r.w <= kSmallIndexLimit;
        });
    // Swapping with an empty vector gives the memory back, which clear would not, and the same
    // allocator keeps the swap valid. Emptying the raw form is also what makes GetEdge and
    // CurrentCount move on to the converted one.
    const auto release = [&] { Vector<EdgeRecord>(m_RawEdges.get_allocator()).swap(m_RawEdges); };
    if (noNormals) {
        if (fullNormals || !small)
            return; // the raw form stays
        m_CompactEdges.reserve(m_RawEdges.size());
        for (const EdgeRecord& r : m_RawEdges)
            m_CompactEdges.push_back({static_cast<std::uint16_t>(r.a), static_cast<std::uint16_t>(r.b),
                                      static_cast<std::uint16_t>(r.c), static_cast<std::uint16_t>(r.w)});
        release();
        return;
    }
    if (!fullNormals && small) {
        m_PackedEdges.reserve(m_RawEdges.size());
        for (const EdgeRecord& r : m_RawEdges) {
            QGxVector3f n1, n2;
            ComputeEdgeNormals(r.a, r.b, r.c, r.w, n1, n2);
            m_PackedEdges.push_back(
                {static_cast<std::uint16_t>(r.a), static_cast<std::uint16_t>(r.b), PackNormal(n1), PackNormal(n2)});
        }
    } else {
        m_LegacyEdges.reserve(m_RawEdges.size());
        for (const EdgeRecord& r : m_RawEdges) {
            FullEdgeRecord full{r.a, r.b, {}, {}};
            ComputeEdgeNormals(r.a, r.b, r.c, r.w, full.n1, full.n2);
            m_LegacyEdges.push_back(full);
        }
    }
    release();
}

// Raw and compact records compute their normals on every call, the other two forms read them from
// storage. That is the trade between memory and drawing time.
TNxDisplayListMeshSilhouettes::Edge TNxDisplayListMeshSilhouettes::GetEdge(std::size_t i) const {
    Edge e;
    if (!m_RawEdges.empty()) {
        if (i < m_RawEdges.size()) {
            const EdgeRecord& r = m_RawEdges[i];
            e.a = r.a;
            e.b = r.b;
            ComputeEdgeNormals(r.a, r.b, r.c, r.w, e.n1, e.n2);
        }
    } else if (!m_CompactEdges.empty()) {
        if (i < m_CompactEdges.size()) {
            const CompactEdgeRecord& r = m_CompactEdges[i];
            e.a = r.a;
            e.b = r.b;
            ComputeEdgeNormals(r.a, r.b, r.c, r.w, e.n1, e.n2);
        }
    } else if (!m_LegacyEdges.empty()) {
        if (i < m_LegacyEdges.size()) {
            const FullEdgeRecord& r = m_LegacyEdges[i];
            e = {r.a, r.b, r.n1, r.n2};
        }
    } else if (i < m_PackedEdges.size()) {
        const PackedEdgeRecord& r = m_PackedEdges[i];
        e = {r.a, r.b, UnpackNormal(r.n1), UnpackNormal(r.n2)};
    }
    return e;
}

// Appends index pairs to `edges` without clearing it. The eye and direction must be in the mesh's
// model space, and only one of them is read, depending on `perspective`.
void TNxDisplayListMeshSilhouettes::Compute(const BqGePoint3d& eye, const BqGeVector3d& direction, bool perspective,
                                            bool all, std::vector<std::uint32_t>& edges) const {
    // Tiny components left by a matrix inversion would upset the sign test. With x = -1e-17, a
    // face with normal (1,0,0) yields -1e-17, and against a neighbour at -1 the product is
    // positive and the edge is lost; with x = 0 it is kept.
    BqGeVector3d dir = direction;
    if (!perspective)
        for (int k = 0; k < 3; ++k)
            if (std::fabs(dir[k]) < kEdgeOn)
                dir[k] = 0;
    const std::size_t n = CurrentCount();
    const std::size_t points = m_pMesh ? m_pMesh->GetPointsRef().size() : 0;
    for (std::size_t i = 0; i < n; ++i) {
        const Edge e = GetEdge(i);
        if (e.a >= points || e.b >= points)
            continue;
        if (!all) {
            double d1 = 0, d2 = 0;
            if (perspective) {
                // Any point of the edge serves, since the edge lies in both faces and the sign of
                // the dot product is the same all along it.
                const BqGeVector3d v = m_pMesh->GetPointsRef()[e.a].ToPoint3d() - eye;
                d1 = v.dotProduct(Widen(e.n1));
                d2 = v.dotProduct(Widen(e.n2));
            } else {
                d1 = dir.dotProduct(Widen(e.n1));
                d2 = dir.dotProduct(Widen(e.n2));
            }
            // Different signs mean that one face looks towards the viewer and the other away. The
            // negated form also drops NaN products.
            if (!(d1 * d2 <= 0))
                continue;
            // An edge-on face has two candidate edges, one towards the front and one towards the
            // back. Only the one whose other face looks at the viewer (a negative value) counts,
            // so the outline is not doubled: 0 with -0.5 is kept, 0 with 0.5 or with 0 is dropped.
            if (std::fabs(d1) < kEdgeOn) {
                if (!(d2 < -kEdgeOn))
                    continue;
            } else if (std::fabs(d2) < kEdgeOn && !(d1 < -kEdgeOn)) {
                continue;
            }
        }
        edges.push_back(e.a);
        edges.push_back(e.b);
    }
}

// `count` is the number of indices, two per segment, not the number of edges.
void TNxDisplayListMeshSilhouettes::DrawEdges(TNxGraphicsContext* graphics, const std::uint32_t* indices,
                                              std::size_t count) const {
    QGxDrawTarget* dt = graphics->GetDrawTarget();
    if (!dt || !m_pMesh || count == 0)
        return;
    const auto& points = m_pMesh->GetPointsRef();
    dt->DrawLineMesh(std::span<const QGxPoint3f>(points.data(), points.size()),
                     std::span<const std::uint32_t>(indices, count), {}, {}, {}, 0, -1, nullptr);
}

void TNxDisplayListMeshSilhouettes::Draw(TNxGraphicsContext* graphics) {
    if (!graphics || !m_pMesh)
        return;
    const TNxDisplayPreferences* prefs = TNxDisplayPreferences::GetDisplayPreferences();
    const bool inShadows = prefs && prefs->GetShadowOption(kSilhouettesInShadowsOption);
    if (!inShadows && graphics->IsRenderStyleOn(kNoSilhouetteStyle))
        return;
    QGxDrawTarget* dt = graphics->GetDrawTarget();
    const QGxWorldCamera* camera = graphics->GetCamera();
    if (!dt || !camera)
        return;
    // A perspective view depends on the eye and a parallel one on the direction alone, so just one
    // of them is filled and the other keeps its default value.
    const bool perspective = camera->GetProjectionType() == QGxCamera::ePerspective;
    BqGePoint3d eye;
    BqGeVector3d direction;
    if (perspective)
        eye = camera->GetPosition();
    else
        direction = camera->GetViewDirection();
    const BqGeMatrix3d m = dt->GetModelingMatrix();
    bool identity = true;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            identity = identity && m.entry[r][c] == BqGeMatrix3d::kIdentity.entry[r][c];
    // The edge normals are in model space, so the view is moved there instead of transforming
    // every normal. For a mesh shifted by (10,0,0), an eye at (10,0,5) becomes (0,0,5). The
    // identity case skips the inversion and its rounding.
    if (!identity) {
        BqGeMatrix3d inverse;
        if (!m.inverse(inverse))
            return; // a flattened mesh has no silhouette
        if (perspective)
            eye = inverse * eye;
        else
            direction = inverse * direction;
    }
    if (graphics->IsRenderStyleOn(kCachedStyle)) {
        DrawCached(graphics, eye, direction, perspective);
        return;
    }
    std::vector<std::uint32_t>& scratch = Scratch();
    scratch.clear();
    Compute(eye, direction, perspective, false, scratch);
    DrawEdges(graphics, scratch.data(), scratch.size());
}

void TNxDisplayListMeshSilhouettes::DrawCached(TNxGraphicsContext* graphics, const BqGePoint3d& eye,
                                               const BqGeVector3d& direction, bool perspective) {
    const auto frame = [] { return static_cast<std::uint32_t>(TNxDataUtil::GetFrameCounter()); };
    // Views match by equality of both eye and direction in model space, so a moved mesh counts as
    // a new view even under a still camera.
    auto found = std::find_if(m_viewCache.begin(), m_viewCache.end(),
                              [&](const SilhouetteViewEntry& v) { return v.eye == eye && v.direction == direction; });
    if (found != m_viewCache.end()) {
        // Renewing the stamp before the sweep below keeps a view in use alive.
        found->stamp = frame();
        if (const TNxIndexSet* set = found->edges.GetTarget())
            DrawEdges(graphics, set->GetRef().data(), set->GetRef().size());
    } else {
        // The cache is a view of this object only: its sets live outside the document and go with it.
        auto* set = TNxNewIn<TNxIndexSet>(PKe::TransientSegment());
        const std::uint32_t stamp = frame();
        std::vector<std::uint32_t> edges;
        Compute(eye, direction, perspective, false, edges);
        TNxIndexSet::Array array(edges.begin(), edges.end());
        set->Set(array);
        DrawEdges(graphics, set->GetRef().data(), set->GetRef().size());
        m_viewCache.push_back({eye, direction, stamp, PKeRef<TNxIndexSet>(set)});
    }
    const std::uint32_t now = frame();
    for (auto it = m_viewCache.begin(); it != m_viewCache.end();) {
        // The unsigned subtraction stays right when the frame counter wraps: a stamp of 0xFFFFFFF0
        // seen at frame 0x10 gives an age of 32, which is over the limit. An age of 30 stays, 31
        // goes.
        if (static_cast<std::int32_t>(now - it->stamp) > kCachedFrames) {
            if (TNxIndexSet* set = it->edges.GetTarget())
                delete set;
            // erase returns the next entry, so the iterator advances only in the other branch.
            it = m_viewCache.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- Builder ----

namespace {

/// Hands every triangle's three edges to the builder.
class MeshGenSilhouetteAction : public TNxDisplayListMeshAction {
public:
    explicit MeshGenSilhouetteAction(TNxDisplayListMeshSilhouetteBuilder* builder) : m_builder(builder) {}
    // Passes each edge in the triangle's winding with the remaining vertex last, the order from
    // which ComputeEdgeNormals gets the triangle's own normal. Segments fall to the empty base
    // OnLine and add nothing.
    void OnTriangle(int a, int b, int c) override {
        const auto u = [](int i) { return static_cast<std::uint32_t>(i); };
        m_builder->AddEdge(u(a), u(b), u(c));
        m_builder->AddEdge(u(b), u(c), u(a));
        m_builder->AddEdge(u(c), u(a), u(b));
    }

private:
    TNxDisplayListMeshSilhouetteBuilder* m_builder = nullptr;
};

} // namespace

TNxDisplayListMeshSilhouetteBuilder::TNxDisplayListMeshSilhouetteBuilder(TNxDisplayListMeshSilhouettes* silhouettes)
    : m_table(std::make_unique<SilhouetteEdgeTable>()), m_silhouettes(silhouettes) {
    const TNxDisplayListMesh* mesh = silhouettes ? silhouettes->GetMesh() : nullptr;
    std::size_t n = mesh ? mesh->GetConnectivityRef().size() : 0;
    if (mesh && n == 0)
        n = mesh->GetPointsRef().size(); // a direct mesh: one entry per point
    m_table->Reserve(std::max<std::size_t>(16, n / 2));
}

// Defined here because unique_ptr can delete the table only where its type is complete.
TNxDisplayListMeshSilhouetteBuilder::~TNxDisplayListMeshSilhouetteBuilder() = default;

// Finalize has to follow the complete walk, since it converts the records gathered so far and
// judges by all of them whether 16 bits are enough.
void TNxDisplayListMeshSilhouetteBuilder::Generate() {
    if (!m_silhouettes || !m_silhouettes->GetMesh())
        return;
    MeshGenSilhouetteAction action(this);
    m_silhouettes->GetMesh()->TraverseMesh(&action);
    m_silhouettes->Finalize();
}

// Enters the edge on first sight and records it when a later triangle meets it. An edge with a
// single triangle therefore yields no record and is not drawn, and a third triangle on an edge is
// paired with the first, not the second. The points are indexed unchecked, relying on the walk to
// pass valid numbers.
void TNxDisplayListMeshSilhouetteBuilder::AddEdge(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    const auto& points = m_silhouettes->GetMesh()->GetPointsRef();
    // Also turns -0.0 into 0.0, which the hash needs. Coordinates away from zero are left alone
    // and must be equal as floats for two edges to join.
    const auto weld = [](float v) {
        const double d = v;
        return static_cast<float>(std::fabs(d) < kWeldZero ? 0.0 : d);
    };
    SilhouetteEdgeTable::Key key;
    key.a = a;
    key.b = b;
    const QGxPoint3f& pa = points[a];
    const QGxPoint3f& pb = points[b];
    key.pa[0] = weld(pa.x), key.pa[1] = weld(pa.y), key.pa[2] = weld(pa.z);
    key.pb[0] = weld(pb.x), key.pb[1] = weld(pb.y), key.pb[2] = weld(pb.z);
    const std::uint32_t* w = m_table->FindOrInsert(key, c);
    if (!w)
        return;
    const QGxPoint3f& pw = points[*w];
    const QGxPoint3f& pc = points[c];
    // Opposite vertices at the same position mean the same triangle twice, which has no second
    // side to compare, so no record is made.
    if (pw.x != pc.x || pw.y != pc.y || pw.z != pc.z)
        m_silhouettes->AddEdgeRecord(a, b, c, *w);
}
