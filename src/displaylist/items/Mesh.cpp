/*
 * Keeps a triangle mesh as flat arrays (points, optional indices, normals, colours, texture
 * coordinates) and draws, bounds, picks and dumps it. The low byte of `m_Style` tells whether the
 * corners form separate triangles, a strip or a fan; the corners are the indices if there are any,
 * otherwise the points in order. `OnDraw` hands whole arrays to the draw target, while the picks
 * let `TraverseMesh` feed triangles to an action object and then ask that object for the result.
 * The box, the render geometry and the silhouettes are derived from the arrays, so an edit has to
 * reset those that depend on what it changes.
 */
#include "displaylist/items/Mesh.h"

#include "appearance/preferences/ColorScheme.h"
#include "appearance/preferences/ColorSchemePreferences.h"
#include "appearance/preferences/DebugPreferences.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/SwitchLists.h"
#include "displaylist/items/ListModelProxy.h"
#include "displaylist/items/MeshActions.h"
#include "displaylist/items/MeshSilhouettes.h"
#include "graphics/GraphicsContext.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/PrimAttrCtx.h"
#include "qg/DrawTarget.h"
#include "qg/DriverSettings.h"
#include "scene/traversal/ScenePath.h"
#include "scene/traversal/SelectionContextBase.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/XMLContext.h"

#include <algorithm>

namespace {

// The part of `m_Style` that holds the primitive kind. The bits above it are flags, so the kind
// must be masked out before it is compared.
constexpr std::uint32_t kKindMask = 0xff;
/// The graphics-system support level at which the draw target hears ids and silhouette contexts.
constexpr std::int32_t kRetainedSupport = 2;
/// Render style under which silhouette contexts are not sent.
constexpr std::uint32_t kNoSilhouetteContextStyle = 0x4000000;
/// Selection-debug options: wireframe always, or under render style 0x2000.
constexpr std::uint32_t kDebugWireAlways = 0x4000;
// Equal in value to the next constant but tested against something else: this one is a bit of the
// colour scheme's options, the next a render style asked of the graphics context.
constexpr std::uint32_t kDebugWireInStyle = 0x2000;
constexpr std::uint32_t kDebugWireStyle = 0x2000;
/// Facet display: the kind drawn as edges.
constexpr std::uint32_t kEdgesFill = 0x200;
/// `QGxDrawTarget::Push` part that holds the face culling.
constexpr std::uint32_t kFaceCullingState = 128;

// Views the array without copying it, so the span is valid only until the array is resized or
// destroyed.
template <class V> auto SpanOf(const V& v) { return std::span<const typename V::value_type>(v.data(), v.size()); }

} // namespace

WBxString16 TNxDisplayListItemDrawContext::GetName() const {
    // Allocated once and never freed, so the name remains usable even while other static objects
    // are being destroyed at exit.
    static const WBxString16* name = new WBxString16(L"<TNxDisplayListItemDrawContext>");
    return *name;
}

WBxString16 TNxSilhouetteLogicContext::GetName() const {
    static const WBxString16* name = new WBxString16(L"<TNxSilhouette>");
    return *name;
}

// ---- Construction ----

TNxDisplayListMesh::TNxDisplayListMesh() : m_pIds(std::make_unique<IdVector>()) {}

// Without connectivity the points themselves are the corners, in order. Double coordinates are
// narrowed to the float points the mesh stores, and delegating to the default constructor supplies
// the id list.
TNxDisplayListMesh::TNxDisplayListMesh(const std::vector<BqGePoint3d>& points,
                                       const std::vector<std::uint32_t>* connectivity,
                                       const std::vector<QGxVector3f>* normals)
    : TNxDisplayListMesh() {
    m_Points.reserve(points.size());
    for (const BqGePoint3d& p : points)
        m_Points.emplace_back(p);
    if (connectivity)
        m_Connectivity.assign(connectivity->begin(), connectivity->end());
    if (normals)
        m_Normals.assign(normals->begin(), normals->end());
    m_pGeometryResource = std::make_unique<QGxGeometryResource>();
}

// Copies the item part as well, which `Clone` does not.
TNxDisplayListMesh::TNxDisplayListMesh(const TNxDisplayListMesh* source) : TNxDisplayListItem(*source) {
    source->CopyMeshData(*this);
    // The copy has silhouettes enabled whatever the source's setting was, since `CopyMeshData` has
    // just brought the source's style over.
    m_Style |= kSilhouettesBit;
    if (source->m_pGeometryResource)
        m_pGeometryResource = std::make_unique<QGxGeometryResource>();
}

TNxDisplayListMesh::TNxDisplayListMesh(const PKeStream* s) : TNxDisplayListItem(s) {}

// The silhouettes belong to the mesh, and passing null is what deletes them.
TNxDisplayListMesh::~TNxDisplayListMesh() { SetSilhouettes(nullptr); }

TNxDisplayListMeshSilhouettes* TNxDisplayListMesh::GetSilhouettes() const { return m_pSilhouettes.GetTarget(); }

void TNxDisplayListMesh::SetSilhouettes(TNxDisplayListMeshSilhouettes* silhouettes) {
    TNxDisplayListMeshSilhouettes* current = m_pSilhouettes.GetTarget();
    // Setting the same object again must end here, or the code below would delete the silhouettes
    // it has just kept.
    if (current == silhouettes)
        return;
    // The reference is replaced before the delete, so the mesh does not refer to a dying object.
    m_pSilhouettes = PKeRef<TNxDisplayListMeshSilhouettes>(silhouettes);
    delete current;
}

void TNxDisplayListMesh::GenerateSilhouettes() {
    // A cache of what the mesh is now, never stored: it lives outside the document.
    auto* silhouettes = TNxNewIn<TNxDisplayListMeshSilhouettes>(PKe::TransientSegment(), this);
    // Hands the object over before it is filled: any former silhouettes are deleted here and the
    // mesh already owns the new ones while the builder works on them.
    SetSilhouettes(silhouettes);
    TNxDisplayListMeshSilhouetteBuilder builder(silhouettes);
    builder.Generate();
}

// Copies the arrays and the style but not the ids, the silhouettes or the geometry resource, which
// the callers deal with. `assign` moves only the elements, so each array of the copy stays on its
// own allocator.
void TNxDisplayListMesh::CopyMeshData(TNxDisplayListMesh& copy) const {
    copy.m_Points.assign(m_Points.begin(), m_Points.end());
    copy.m_Connectivity.assign(m_Connectivity.begin(), m_Connectivity.end());
    copy.m_Normals.assign(m_Normals.begin(), m_Normals.end());
    copy.m_MultiplePrimLen.assign(m_MultiplePrimLen.begin(), m_MultiplePrimLen.end());
    copy.m_Style = m_Style;
    copy.m_TexCoords.assign(m_TexCoords.begin(), m_TexCoords.end());
    copy.m_TexCoordScaleU = m_TexCoordScaleU;
    copy.m_TexCoordScaleV = m_TexCoordScaleV;
    copy.m_Colors.assign(m_Colors.begin(), m_Colors.end());
    copy.m_NumTransientTexCoordSets = m_NumTransientTexCoordSets;
    copy.InvalidateCachedGeometry();
}

// Puts an empty geometry resource and an empty id list in place, so ids added earlier are gone
// afterwards.
void TNxDisplayListMesh::ResetCaches() {
    m_pGeometryResource = std::make_unique<QGxGeometryResource>();
    m_pIds = std::make_unique<IdVector>();
}

// The copy starts as a default mesh in the given segment and receives the mesh data and the ids;
// the item part is not carried over.
PKeRef<TNxDisplayListItem> TNxDisplayListMesh::Clone(PKeSegment* segment) {
    TNxDisplayListMesh* copy = TNxNewIn<TNxDisplayListMesh>(segment);
    CopyMeshData(*copy);
    if (m_pIds)
        copy->m_pIds->assign(m_pIds->begin(), m_pIds->end());
    // A resource of its own, so that resetting the render geometry of one mesh leaves the other's
    // alone.
    copy->m_pGeometryResource = std::make_unique<QGxGeometryResource>();
    return PKeRef<TNxDisplayListItem>(copy);
}

// ---- Model proxy ----

SmartPtr<TNxModelProxy> TNxDisplayListMesh::GetModelProxy() const { return TNxListModelProxy::Get(*this); }

void TNxDisplayListMesh::SetModelProxy(SmartPtr<TNxModelProxy> proxy) {
    TNxListModelProxy::Set(*this, std::move(proxy));
}

// ---- Appending ----

void TNxDisplayListMesh::InvalidateCachedGeometry() {
    // The box is only marked stale; the next `BoundingBox` recomputes it. The resource object is
    // kept and just loses its render geometry.
    m_boxKnown = false;
    if (m_pGeometryResource)
        m_pGeometryResource->SetRenderGeom(nullptr);
}

void TNxDisplayListMesh::AddPoint(const BqGePoint3d& p) {
    InvalidateCachedGeometry();
    DropSilhouettes();
    m_Points.emplace_back(p);
}

// Normals, colours and texture coordinates do not shape the triangles, so their edits reset the
// render geometry and leave the silhouettes. Edits of points, indices, lengths or style drop both
// or, for the lengths, the silhouettes alone.
void TNxDisplayListMesh::AddNormal(const BqGeVector3d& n) {
    InvalidateCachedGeometry();
    m_Normals.emplace_back(static_cast<float>(n.x), static_cast<float>(n.y), static_cast<float>(n.z));
}

void TNxDisplayListMesh::AddColor(const QGxColor& c) {
    InvalidateCachedGeometry();
    m_Colors.push_back(c);
}

// A negative index wraps to a huge one, -1 to 4294967295, and `TraverseMesh` passes over the
// triangles that use it.
void TNxDisplayListMesh::AddConnectivity(int index) {
    InvalidateCachedGeometry();
    DropSilhouettes();
    m_Connectivity.push_back(static_cast<std::uint32_t>(index));
}

// Lengths matter only to a mesh without connectivity, which `OnDraw` draws without the geometry
// resource, and they do not move the box. That is why the cached geometry may stay.
void TNxDisplayListMesh::AddPrimLen(int length) {
    DropSilhouettes();
    m_MultiplePrimLen.push_back(static_cast<std::uint32_t>(length));
}

void TNxDisplayListMesh::AddTextureCoordinate(const QGxTexCoord2& t) {
    InvalidateCachedGeometry();
    m_TexCoords.push_back(t);
}

void TNxDisplayListMesh::AddIds(const QGxDisplayListMeshIds& ids, bool clear) {
    if (!m_pIds)
        return;
    // With `clear` the new entry ends up as the only one.
    if (clear)
        m_pIds->clear();
    m_pIds->push_back(ids);
}

namespace {

/// Builds the interleaved array with `set` added to every vertex's group, in front or at the end.
template <class V> void InsertSet(V& coords, std::size_t points, const std::vector<QGxTexCoord2>& set, bool atFront) {
    // The array is interleaved by point: 4 points with 8 coordinates hold 2 sets, and point 2 owns
    // entries 4 and 5. Without points or complete sets there are no groups to widen, and the new
    // set becomes the whole array.
    const std::size_t sets = points ? coords.size() / points : 0;
    if (points == 0 || sets == 0) {
        coords.assign(set.begin(), set.end());
        return;
    }
    // Built on the same allocator as the original, because the swap at the end requires equal
    // allocators.
    V result(coords.get_allocator());
    result.reserve((sets + 1) * points);
    for (std::size_t v = 0; v < points; ++v) {
        // A set shorter than the points is filled up with default coordinates, and surplus entries
        // are ignored, so that every group grows by exactly one.
        const QGxTexCoord2 added = v < set.size() ? set[v] : QGxTexCoord2();
        if (atFront)
            result.push_back(added);
        result.insert(result.end(), coords.begin() + static_cast<std::ptrdiff_t>(v * sets),
                      coords.begin() + static_cast<std::ptrdiff_t>((v + 1) * sets));
        if (!atFront)
            result.push_back(added);
    }
    coords.swap(result);
}

} // namespace

// Persistent sets are appended at the end of each group, which leaves the numbers of the existing
// sets as they were.
void TNxDisplayListMesh::AddTextureCoordinateSet(const std::vector<QGxTexCoord2>& set) {
    InvalidateCachedGeometry();
    InsertSet(m_TexCoords, m_Points.size(), set, false);
}

// Transient sets go in front and are numbered downwards from -1. With one present, the new one
// becomes set -2 at position 0 and the older one moves to position 1, still as set -1. The counter
// must rise with each insertion, since it alone tells where the persistent sets begin.
void TNxDisplayListMesh::AddTransientTextureCoordinateSet(const std::vector<QGxTexCoord2>& set) {
    InvalidateCachedGeometry();
    InsertSet(m_TexCoords, m_Points.size(), set, true);
    ++m_NumTransientTexCoordSets;
}

// ---- Getters and setters ----

void TNxDisplayListMesh::SetPoints(const std::vector<BqGePoint3d>& points) {
    InvalidateCachedGeometry();
    DropSilhouettes();
    m_Points.clear();
    m_Points.reserve(points.size());
    for (const BqGePoint3d& p : points)
        m_Points.emplace_back(p);
}

void TNxDisplayListMesh::SetPoints(const std::vector<QGxPoint3f>& points) {
    InvalidateCachedGeometry();
    DropSilhouettes();
    m_Points.assign(points.begin(), points.end());
}

// Adds to what `out` already holds, as the other getters that fill a vector do.
void TNxDisplayListMesh::GetPoints(std::vector<BqGePoint3d>& out) const {
    out.reserve(out.size() + m_Points.size());
    for (const QGxPoint3f& p : m_Points)
        out.push_back(p.ToPoint3d());
}

void TNxDisplayListMesh::GetPoints(std::vector<QGxPoint3f>& out) const {
    out.insert(out.end(), m_Points.begin(), m_Points.end());
}

std::vector<BqGePoint3d> TNxDisplayListMesh::GetPoints() const {
    std::vector<BqGePoint3d> out;
    GetPoints(out);
    return out;
}

bool TNxDisplayListMesh::GetAPoint(BqGePoint3d& out) const {
    if (m_Points.empty())
        return false;
    out = m_Points.front().ToPoint3d();
    return true;
}

void TNxDisplayListMesh::SetConnectivity(const std::vector<std::uint32_t>& indices) {
    InvalidateCachedGeometry();
    DropSilhouettes();
    m_Connectivity.assign(indices.begin(), indices.end());
}

// The offset lets several meshes be gathered into one: with 10 points already collected, index 2
// is appended as 12.
void TNxDisplayListMesh::GetConnectivity(std::vector<std::uint32_t>& out, std::uint32_t offset) const {
    out.reserve(out.size() + m_Connectivity.size());
    for (std::uint32_t i : m_Connectivity)
        out.push_back(i + offset);
}

void TNxDisplayListMesh::ReplaceConnectivity(std::size_t position, std::uint32_t value) {
    // A position past the end changes nothing, and the caches stay as well.
    if (position >= m_Connectivity.size())
        return;
    InvalidateCachedGeometry();
    DropSilhouettes();
    m_Connectivity[position] = value;
}

void TNxDisplayListMesh::SetNormals(const std::vector<QGxVector3f>& normals) {
    InvalidateCachedGeometry();
    m_Normals.clear();
    m_Normals.reserve(normals.size());
    m_Normals.insert(m_Normals.end(), normals.begin(), normals.end());
}

void TNxDisplayListMesh::GetNormals(std::vector<QGxVector3f>& out) const {
    out.insert(out.end(), m_Normals.begin(), m_Normals.end());
}

// The position plays no part: the answer is the first stored normal, and `out` is left alone when
// there is none.
bool TNxDisplayListMesh::GetNormalAt(const BqGePoint3d&, QGxVector3f& out) const {
    if (m_Normals.empty())
        return false;
    out = m_Normals.front();
    return true;
}

void TNxDisplayListMesh::SetColors(const std::vector<QGxColor>& colors) {
    InvalidateCachedGeometry();
    m_Colors.assign(colors.begin(), colors.end());
}

void TNxDisplayListMesh::GetColors(std::vector<QGxColor>& out) const {
    out.insert(out.end(), m_Colors.begin(), m_Colors.end());
}

void TNxDisplayListMesh::SetMultiplePrimLen(const std::vector<std::uint32_t>& lengths) {
    DropSilhouettes();
    m_MultiplePrimLen.assign(lengths.begin(), lengths.end());
}

void TNxDisplayListMesh::GetMultiplePrimLen(std::vector<std::uint32_t>& out) const {
    out.insert(out.end(), m_MultiplePrimLen.begin(), m_MultiplePrimLen.end());
}

// Empties the mesh and reserves room. The counts are capacities, not sizes, so the arrays stay
// empty until something is added.
void TNxDisplayListMesh::SetCounts(std::uint32_t points, std::uint32_t connectivity, bool texCoords) {
    InvalidateCachedGeometry();
    DropSilhouettes();
    m_Points.clear();
    m_Normals.clear();
    m_TexCoords.clear();
    m_Connectivity.clear();
    // Has to be cleared along with the coordinates, or the first persistent set added later would
    // be counted as transient.
    m_NumTransientTexCoordSets = 0;
    if (m_pIds)
        m_pIds->clear();
    m_Points.reserve(points);
    m_Normals.reserve(points);
    if (texCoords)
        m_TexCoords.reserve(points);
    if (connectivity != 0)
        m_Connectivity.reserve(connectivity);
}

void TNxDisplayListMesh::SetStyle(int style) {
    InvalidateCachedGeometry();
    DropSilhouettes();
    // The silhouette switch survives a change of style. A style that carries the bit can turn it
    // on, but one without it does not turn it off.
    m_Style = (m_Style & kSilhouettesBit) | static_cast<std::uint32_t>(style);
}

// Governs whether `DrawSilhouettes` may generate silhouettes; those the mesh already has are kept.
void TNxDisplayListMesh::SetEnableSilhouettes(bool on) {
    m_Style = on ? (m_Style | kSilhouettesBit) : (m_Style & ~kSilhouettesBit);
}

void TNxDisplayListMesh::Trim() {
    const auto trim = [](auto& v) {
        // Swapping with a new empty array gives up the buffer, whereas `shrink_to_fit` is only a
        // request. The temporary takes the same allocator, as the swap needs.
        if (v.empty())
            std::remove_reference_t<decltype(v)>(v.get_allocator()).swap(v);
        else
            v.shrink_to_fit();
    };
    trim(m_Connectivity);
    trim(m_Points);
    trim(m_Normals);
    trim(m_TexCoords);
}

// ---- Texture-coordinate sets ----

void TNxDisplayListMesh::SetTextureCoordinates(const std::vector<QGxTexCoord2>& coords) {
    InvalidateCachedGeometry();
    m_TexCoords.assign(coords.begin(), coords.end());
}

int TNxDisplayListMesh::GetNumTextureCoordinateSets() const {
    // The number of sets is not stored but follows from the sizes: 12 coordinates over 4 points
    // make 3 sets. Points therefore have to be in place before sets are added, and adding points
    // later changes the result.
    return m_Points.empty() ? 0 : static_cast<int>(m_TexCoords.size() / m_Points.size());
}

int TNxDisplayListMesh::GetNumTransientTextureCoordinateSets() const {
    // `SetTextureCoordinates` replaces the array without touching the counter, which may then
    // exceed the sets present. The clamp keeps the persistent count from going negative.
    return std::clamp(m_NumTransientTexCoordSets, 0, GetNumTextureCoordinateSets());
}

int TNxDisplayListMesh::GetNumPersistentTextureCoordinateSets() const {
    return GetNumTextureCoordinateSets() - GetNumTransientTextureCoordinateSets();
}

bool TNxDisplayListMesh::GetTextureCoordinates(int set, std::vector<QGxTexCoord2>& out) const {
    const int s = GetNumTextureCoordinateSets(), t = GetNumTransientTextureCoordinateSets();
    // Negative numbers name transient sets, and zero upwards persistent ones. With 3 sets of which
    // 1 is transient, -1, 0 and 1 are valid; set 1 lies at position 2 of each group, so its
    // entries are 2, 5, 8 and so on.
    if (set < -t || set >= s - t)
        return false;
    const int at = set + t;
    const std::size_t n = m_Points.size(), position = static_cast<std::size_t>(at);
    out.reserve(out.size() + n);
    for (std::size_t v = 0; v < n; ++v)
        out.push_back(m_TexCoords[v * static_cast<std::size_t>(s) + position]);
    return true;
}

void TNxDisplayListMesh::SetTextureCoordinateSet(int set, const std::vector<QGxTexCoord2>& coords) {
    const std::size_t n = m_Points.size();
    const std::vector<QGxTexCoord2> defaults(n);
    if (set >= 0) {
        // Fills the gap below the wanted number with default sets. Setting number 2 where there
        // are none adds two default sets, and the given coordinates then become the third.
        while (GetNumPersistentTextureCoordinateSets() < set)
            AddTextureCoordinateSet(defaults);
        if (set == GetNumPersistentTextureCoordinateSets()) {
            AddTextureCoordinateSet(coords);
            return;
        }
    } else {
        // The number of transient sets that must exist before this one: none for -1, two for -3.
        // As each insertion goes in front, two default sets become -1 and -2 and the given one
        // lands at -3.
        const int wanted = -set - 1;
        while (GetNumTransientTextureCoordinateSets() < wanted)
            AddTransientTextureCoordinateSet(defaults);
        if (wanted == GetNumTransientTextureCoordinateSets()) {
            AddTransientTextureCoordinateSet(coords);
            return;
        }
    }
    // Reached only when the set already exists. It is overwritten in place, and points beyond the
    // end of `coords` keep their old values.
    InvalidateCachedGeometry();
    const std::size_t s = static_cast<std::size_t>(GetNumTextureCoordinateSets());
    const int at = set + GetNumTransientTextureCoordinateSets();
    const std::size_t position = static_cast<std::size_t>(at);
    for (std::size_t v = 0; v < n && v < coords.size(); ++v)
        m_TexCoords[v * s + position] = coords[v];
}

int TNxDisplayListMesh::GetPersistentTextureCoordinates(std::vector<QGxTexCoord2>& out) const {
    const std::size_t s = static_cast<std::size_t>(GetNumTextureCoordinateSets());
    const std::size_t t = static_cast<std::size_t>(GetNumTransientTextureCoordinateSets());
    out.reserve(out.size() + m_Points.size() * (s - t));
    for (std::size_t v = 0; v < m_Points.size(); ++v)
        for (std::size_t k = t; k < s; ++k)
            out.push_back(m_TexCoords[v * s + k]);
    return static_cast<int>(s - t);
}

// ---- Walking ----

int TNxDisplayListMesh::GetTriangleCount() const {
    const std::uint32_t kind = m_Style & kKindMask;
    // Each corner after the second adds a triangle, so 5 corners make 3. The test also keeps the
    // unsigned subtraction from wrapping for fewer than 2.
    const auto strip = [](std::size_t n) { return n >= 3 ? static_cast<int>(n - 2) : 0; };
    if (!m_Connectivity.empty()) {
        // Counts by array size alone, so triangles with an index out of range are included here
        // although `TraverseMesh` passes over them.
        if (kind == QGxDrawTarget::eTriangles)
            return static_cast<int>(m_Connectivity.size() / 3);
        if (kind == QGxDrawTarget::eTriangleStrip || kind == QGxDrawTarget::eTriangleFan)
            return strip(m_Connectivity.size());
        return 0;
    }
    if (kind == QGxDrawTarget::eTriangles)
        return static_cast<int>(m_Points.size() / 3);
    if (kind != QGxDrawTarget::eTriangleStrip && kind != QGxDrawTarget::eTriangleFan)
        return 0;
    if (m_MultiplePrimLen.empty())
        return strip(m_Points.size());
    int count = 0;
    std::size_t base = 0;
    for (std::uint32_t length : m_MultiplePrimLen) {
        // Each length is cut to the points that are left: 10 points with lengths 4, 4, 4 are read
        // as 4, 4, 2 and give 2 + 2 + 0 triangles. Because of the cut, `base` cannot pass the
        // number of points and the subtraction cannot wrap.
        const std::size_t l = std::min<std::size_t>(length, m_Points.size() - base);
        count += strip(l);
        base += l;
    }
    return count;
}

// Calls the action once per triangle with point indices, in storage order. The division into
// triangles has to agree with what `OnDraw` sends, or a pick would answer for something other than
// what is seen.
void TNxDisplayListMesh::TraverseMesh(TNxDisplayListMeshAction* action) const {
    const std::size_t p = m_Points.size();
    const std::uint32_t kind = m_Style & kKindMask;
    const auto visit = [&](std::size_t a, std::size_t b, std::size_t c) {
        // Triangles with an index beyond the points are left out, so an action may look up its
        // points without a check of its own.
        if (a < p && b < p && c < p)
            action->OnTriangle(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c));
    };
    if (!m_Connectivity.empty()) {
        const IndexVector& c = m_Connectivity;
        const std::size_t n = c.size();
        // Strip corners are passed as stored: 0, 1, 2, 3 gives (0, 1, 2) and (1, 2, 3). Every
        // second triangle therefore has the opposite winding, which matters to an action that
        // derives a facing from the order.
        if (kind == QGxDrawTarget::eTriangles)
            for (std::size_t i = 0; i + 2 < n; i += 3)
                visit(c[i], c[i + 1], c[i + 2]);
        else if (kind == QGxDrawTarget::eTriangleStrip)
            for (std::size_t k = 2; k < n; ++k)
                visit(c[k - 2], c[k - 1], c[k]);
        else if (kind == QGxDrawTarget::eTriangleFan)
            for (std::size_t k = 2; k < n; ++k)
                visit(c[0], c[k - 1], c[k]);
        return;
    }
    if (kind == QGxDrawTarget::eTriangles) {
        // Written as a sum because `p - 2` would wrap for fewer than two points. One or two
        // leftover points form no triangle.
        for (std::size_t i = 0; i + 2 < p; i += 3)
            visit(i, i + 1, i + 2);
        return;
    }
    if (kind != QGxDrawTarget::eTriangleStrip && kind != QGxDrawTarget::eTriangleFan)
        return;
    // Walks one strip or fan that begins at `base`. A fan turns around that first point, and a
    // length below 3 visits nothing.
    const auto walk = [&](std::size_t base, std::size_t length) {
        for (std::size_t k = 2; k < length; ++k) {
            if (kind == QGxDrawTarget::eTriangleStrip)
                visit(base + k - 2, base + k - 1, base + k);
            else
                visit(base, base + k - 1, base + k);
        }
    };
    // Without lengths all the points form one strip or fan.
    if (m_MultiplePrimLen.empty()) {
        walk(0, p);
        return;
    }
    std::size_t base = 0;
    for (std::uint32_t length : m_MultiplePrimLen) {
        const std::size_t l = std::min<std::size_t>(length, p - base);
        walk(base, l);
        base += l;
    }
}

// ---- Drawing ----

void TNxDisplayListMesh::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) {
    QGxDrawTarget* dt = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!dt)
        return;
    // Used when no mesh-aspects attribute is on top: the mesh is drawn and its silhouettes are
    // not.
    bool drawMesh = true, drawSilhouettes = false;
    if (attrs)
        if (const auto* aspects =
                dynamic_cast<const TNxMeshAspectsPrimAttr*>(attrs->Top(TNxPrimitiveAttrType::eMeshAspects).Get())) {
            drawMesh = aspects->GetMesh();
            drawSilhouettes = aspects->GetSilhouettes();
        }
    const bool retained = GetVXRSupport() == kRetainedSupport;
    const bool silhouetteContext =
        retained && GetEnableSilhouettes() && !graphics->IsRenderStyleOn(kNoSilhouetteContextStyle);

    // The target counts texture sets from the front of each group, where the transient ones sit.
    // Its number is raised by their count while the mesh draws: with 2 transient sets, a current
    // set of 0 becomes 2, the first persistent one.
    const int t = GetNumTransientTextureCoordinateSets();
    const int s = GetNumTextureCoordinateSets();
    int current = 0;
    if (t != 0) {
        current = dt->GetTextureCoordinateSet();
        dt->SetTextureCoordinateSet(current + t);
    }
    if (drawMesh) {
        // Declared outside the condition because it has to live until it is unapplied after the
        // drawing.
        TNxSilhouetteLogicContext silhouettes;
        if (silhouetteContext)
            dt->ApplyLogicalContext(&silhouettes);
        const auto points = SpanOf(m_Points);
        const auto normals = SpanOf(m_Normals);
        const auto colors = SpanOf(m_Colors);
        // Coordinates are sent only if the selected set exists: with 3 sets of which 1 is
        // transient, -1 to 1 pass. Otherwise the target gets an empty span.
        const bool withTex = !m_TexCoords.empty() && current >= -t && current < s - t;
        const std::span<const QGxTexCoord2> texCoords = withTex ? SpanOf(m_TexCoords) : std::span<const QGxTexCoord2>();
        const std::uint32_t kind = m_Style & kKindMask;
        if (m_Connectivity.empty()) {
            // Lengths are clamped to the points, as the walk clamps them, so that what is drawn is what is
            // picked. Only a mesh whose lengths overrun its points pays for a copy.
            std::vector<std::int32_t> clamped;
            // The lengths are stored unsigned but the target takes signed ones; this views the
            // same memory without a copy.
            std::span<const std::int32_t> lengths(reinterpret_cast<const std::int32_t*>(m_MultiplePrimLen.data()),
                                                  m_MultiplePrimLen.size());
            std::size_t left = m_Points.size();
            for (std::size_t i = 0; i < m_MultiplePrimLen.size(); ++i) {
                const std::size_t l = std::min<std::size_t>(m_MultiplePrimLen[i], left);
                // The first length that overruns triggers the copy of the whole array; from there
                // on each entry is overwritten by its clamped value. With 10 points and lengths 4,
                // 4, 4, the copy is made at the third and ends as 4, 4, 2.
                if (l != m_MultiplePrimLen[i] && clamped.empty())
                    clamped.assign(lengths.begin(), lengths.end());
                if (!clamped.empty())
                    clamped[i] = static_cast<std::int32_t>(l);
                left -= l;
            }
            if (!clamped.empty())
                lengths = clamped;
            if (kind == QGxDrawTarget::eTriangles)
                dt->DrawTriangles(points, normals, colors, texCoords, nullptr);
            else if (kind == QGxDrawTarget::eTriangleStrip)
                dt->DrawTriStrip(points, normals, colors, texCoords, lengths, nullptr);
            else if (kind == QGxDrawTarget::eTriangleFan)
                dt->DrawTriFan(points, normals, colors, texCoords, lengths, nullptr);
        } else {
            // Some constructors leave the resource unset, so it is made at the first indexed draw.
            if (!m_pGeometryResource)
                m_pGeometryResource = std::make_unique<QGxGeometryResource>();
            std::uint32_t style = m_Style & kStyleMask;
            if (TNxDebugPreferences::ShowFacets())
                style = (style & kKindMask) | kEdgesFill;
            TNxDisplayListItemDrawContext ids(m_pIds.get());
            const bool withIds = retained && m_pIds && !m_pIds->empty();
            if (withIds)
                dt->ApplyLogicalContext(&ids);
            dt->DrawIndexedMesh(style, points, SpanOf(m_Connectivity), normals, colors, texCoords, 0, -1,
                                m_pGeometryResource.get());
            // The ids were applied inside the silhouette context, so they are taken off first.
            if (withIds)
                dt->UnApplyLogicalContext(&ids);
        }
        if (silhouetteContext)
            dt->UnApplyLogicalContext(&silhouettes);
    }
    if (t != 0)
        dt->SetTextureCoordinateSet(current);
    if (drawSilhouettes)
        DrawSilhouettes(graphics);
}

void TNxDisplayListMesh::DrawSilhouettes(TNxGraphicsContext* graphics) const {
    QGxDrawTarget* dt = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!dt)
        return;
    // Without preferences or a current scheme the options stay 0, which leads to the ordinary
    // silhouettes.
    std::uint32_t options = 0;
    if (FWxColorSchemePreferences* prefs = FWxColorSchemePreferences::GetColorSchemePreferences())
        if (const FWxColorScheme* scheme = prefs->GetCurrentScheme())
            options = scheme->GetSelectionDebugOptions();
    const bool wireframe = (options & kDebugWireAlways) != 0 ||
                           ((options & kDebugWireInStyle) != 0 && graphics->IsRenderStyleOn(kDebugWireStyle));
    if (!wireframe) {
        // Silhouettes are built when first drawn and reused until an edit drops them. Silhouettes
        // that already exist are drawn whether or not generating is enabled.
        if (GetEnableSilhouettes() && !GetSilhouettes())
            const_cast<TNxDisplayListMesh*>(this)->GenerateSilhouettes(); // a cache of the mesh as it is
        if (TNxDisplayListMeshSilhouettes* silhouettes = GetSilhouettes())
            silhouettes->Draw(graphics);
        return;
    }
    // Saves the face culling, so that the change below lasts only until the `Pop`.
    dt->Push(kFaceCullingState, 0);
    // Targets can wrap one another; the loop follows `GetTarget` to the one that wraps nothing and
    // sets the culling there directly.
    QGxDrawTarget* innermost = dt;
    while (QGxDrawTarget* inner = innermost->GetTarget())
        innermost = inner;
    innermost->SetFaceCulling(QGxDrawTarget::eCullCCW);
    dt->DrawIndexedMesh(QGxDrawTarget::eTriangles | kEdgesFill, SpanOf(m_Points), SpanOf(m_Connectivity), {}, {}, {}, 0,
                        -1, nullptr);
    dt->Pop(nullptr);
}

// ---- Bounds ----

BBox TNxDisplayListMesh::BoundingBox(TNxDLContext*) {
    // Computed at the first request and kept until an edit clears the flag. It covers all the
    // points, including those no index refers to.
    if (!m_boxKnown) {
        BBox box;
        for (const QGxPoint3f& p : m_Points)
            box.Extend(p.ToPoint3d());
        m_box = box;
        m_boxKnown = true;
    }
    return m_box;
}

BBox TNxDisplayListMesh::BoundingBoxInWorld(TNxDLContext*) {
    BqGeMatrix3d net;
    GetNetXform(net);
    BBox box;
    // The cached box is in the item's frame and does not serve here. Transforming each point
    // instead of that box's corners gives a tighter result under rotation.
    for (const QGxPoint3f& p : m_Points)
        box.Extend(net * p.ToPoint3d());
    return box;
}

// ---- Picking ----

namespace {

// Connects the shared frustum test to this mesh: the base class gets the points, and its request
// for triangles goes to `TraverseMesh`. It holds a bare pointer and a view of the points, so it
// must not outlive the mesh or an edit of it.
class TNxDLMeshFrustumQualify : public TNxMeshFrustumQualifyTemplate {
public:
    explicit TNxDLMeshFrustumQualify(TNxDisplayListMesh* mesh)
        : TNxMeshFrustumQualifyTemplate(mesh, SpanOf(mesh->GetPointsRef())), m_mesh(mesh) {}
    void Traverse(TNxDisplayListMeshAction* action) override { m_mesh->TraverseMesh(action); }

private:
    TNxDisplayListMesh* m_mesh = nullptr;
};

} // namespace

bool TNxDisplayListMesh::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    if (context->IsUsingPointSelect())
        return OnPointQualify(context, hit);
    // The ray is tested directly against the stored points, so it has to be in the item's frame.
    // The walk comes before `GetNearestHit`, which has nothing to report until the triangles have
    // been fed in.
    MeshQualifyAction action(context->GetRay(), SpanOf(m_Points), &context->GetIntersectionSet(),
                             context->GetTolerance());
    TraverseMesh(&action);
    return action.GetNearestHit(hit);
}

// The test draws on the selection context alone; the frustum argument is ignored, which is why
// `OnQualify` can pass null.
bool TNxDisplayListMesh::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    TNxDLMeshFrustumQualify qualify(this);
    return qualify.Qualify(context);
}

bool TNxDisplayListMesh::OnPointQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    TNxSelectionContextBase* selection = context->GetSelectionContext();
    if (!selection)
        return false;
    BqGeMatrix3d net;
    GetNetXform(net);
    const TNxScenePath* path = selection->Path();
    // The lists' transform acts first and the path's second, so the product leads from the item's
    // frame out to that of the selection point.
    const BqGeMatrix3d full = (path ? path->NetXform() : BqGeMatrix3d::kIdentity) * net;
    // A transform that flattens the mesh, such as a scale of 0 along one axis, has no inverse to
    // bring the point back with; the item then counts as not hit.
    if (full.isSingular())
        return false;
    const BqGePoint3d p = full.inverse() * selection->GetSelectionPoint();
    MeshPointQualifyAction action(SpanOf(m_Points), p, selection->GetSelectionTol());
    TraverseMesh(&action);
    if (!action.IsFound())
        return false;
    hit = action.GetFoundPoint();
    return true;
}

// ---- Debug forms ----

void TNxDisplayListMesh::AddToDump(CStringArray& lines) const {
    TNxDisplayListItem::AddToDump(lines);
    CString v;
    // The dump alternates names and values, so lines are added in pairs to keep the two in step.
    const auto pair = [&](const wchar_t* name, const CString& value) {
        lines.Add(CString(name));
        lines.Add(value);
    };
    // `%d` reads a 32-bit integer, and a `size_t` passed through the variable arguments would not
    // match it on a 64-bit build.
    const auto count = [](std::size_t n) { return static_cast<std::int32_t>(n); };
    v.Format(L"%d additional bytes (all but silhouettes)",
             count(4 * (m_MultiplePrimLen.size() + 3 * (m_Points.size() + m_Normals.size()) + 2 * m_TexCoords.size() +
                        m_Connectivity.size())));
    pair(L"size", v);
    v.Format(L"0x%08x", m_Style);
    pair(L"m_Style", v);
    v.Format(L"%d persistent, %d transient", GetNumPersistentTextureCoordinateSets(),
             GetNumTransientTextureCoordinateSets());
    pair(L"# texcoord sets", v);
    if (const TNxDisplayListMeshSilhouettes* silhouettes = GetSilhouettes()) {
        v.Format(L"%d", count(silhouettes->GetEdgeCount()));
        pair(L"silhouette segments", v);
    } else {
        pair(L"silhouettes", CString(L"-none-"));
    }

    const std::uint32_t kind = m_Style & kKindMask;
    const std::int32_t c = count(m_Connectivity.size()), n = count(m_Points.size());
    const std::int32_t m = count(m_MultiplePrimLen.size());
    if (c > 0) {
        if (kind == QGxDrawTarget::eTriangles)
            v.Format(L"%d indexed triangles", c / 3);
        else if (kind == QGxDrawTarget::eTriangleStrip)
            v.Format(L"indexed strip of %d triangles", c - 2);
        else if (kind == QGxDrawTarget::eTriangleFan)
            v.Format(L"fan of %d indexed triangles", c - 2);
        else
            v = L"UNKNOWN indexed format";
    } else if (kind == QGxDrawTarget::eTriangles) {
        v.Format(L"direct mesh of %d triangles", n / 3);
    } else if (kind == QGxDrawTarget::eTriangleStrip) {
        // Each strip loses two corners of its own, so the total has to come from
        // `GetTriangleCount`: 10 points in two strips of 5 make 6 triangles, while a single strip
        // makes 8.
        if (m > 0)
            v.Format(L"%d direct triangle strip sets, total %d triangles", m, GetTriangleCount());
        else
            v.Format(L"direct triangle strip of %d triangles", n - 2);
    } else if (kind == QGxDrawTarget::eTriangleFan) {
        if (m > 0)
            v.Format(L"%d direct triangle fan sets, total %d triangles", m, GetTriangleCount());
        else
            v.Format(L"triangle fan, %d direct triangles ", n - 2);
    } else {
        v = L"UNKNOWN direct format";
    }
    pair(L"TNxDisplayListMesh", v);
}

// Writes the item part and then the points as one member; the other arrays do not appear in the
// XML.
void TNxDisplayListMesh::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"dlitem");
    node[L"type"] = WBxString16(L"TNxDisplayListMesh");
    context->nextIsBase();
    TNxDisplayListItem::AddToXML(context);
    TNxXMLContext::XMLNode member = context->makeNewNode(L"member");
    member[L"name"] = WBxString16(L"m_Points");
    WriteContainerToXML(member, m_Points);
}
