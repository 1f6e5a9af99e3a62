/*
 * Draws, bounds, picks, copies and exports a mesh whose points, normals, colors and texture
 * coordinates lie in separate data sets, each with an optional index set. Drawing hands the sets'
 * arrays to the draw target as spans, while picking without an accelerator walks the same
 * primitives through TraverseDrawn and TraverseMesh. Strip lengths cut the coordinates into
 * consecutive runs, and drawing, bounds and walking must all skip lengths of 0 or less in the same
 * way, or picks and boxes would stop matching the picture. Replacing a coordinate set or the style
 * must also drop the pick accelerator, which was built from the old data.
 */
#include "displaylist/items/IndexedMesh.h"

#include "displaylist/core/DLContext.h"
#include "displaylist/core/SwitchLists.h"
#include "displaylist/items/ListModelProxy.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/MeshActions.h"
#include "displaylist/picking/MeshPickAccel.h"
#include "graphics/GraphicsContext.h"
#include "qg/Util.h"
#include "xmlexport/DataSetWriters.h"
#include "xmlexport/GeometryWriters.h"
#include "xmlexport/ValueWriters.h"
#include "xmlexport/XMLContext.h"

#include <algorithm>

namespace {

/// `Push` parts saved around a translucent draw.
constexpr std::uint32_t kTransparencyState = 0x180000;

// Views the container without copying it, so the span holds only until the container is resized or
// destroyed.
template <class V> auto SpanOf(const V& v) { return std::span<const typename V::value_type>(v.data(), v.size()); }

// The tables from here on are indexed by raw numbers from the style and the bindings, so the
// entries must stay in the order of the draw target's values.
const wchar_t* const kKindNames[] = {L"ePoints",    L"eLines",         L"eLineStrip",
                                     L"eTriangles", L"eTriangleStrip", L"eTriangleFan"};
const wchar_t* const kFillNames[] = {L"", L"eMeshFilled", L"eMeshEdges", L"eMeshPoints"};
const wchar_t* const kColorBindingNames[] = {L"ePerVertexColors", L"ePerPrimitiveColors", L"ePerStripColors",
                                             L"eOverallColor"};
const wchar_t* const kNormalBindingNames[] = {L"ePerVertexNormals", L"ePerPrimitiveNormals", L"ePerStripNormals",
                                              L"eOverallNormal"};

// The table's length is deduced from its type, so a longer table needs no change here. A negative
// binding cast to unsigned becomes a huge number and so also ends as "unknown".
template <std::size_t N> const wchar_t* NameOf(const wchar_t* const (&names)[N], std::uint32_t value) {
    return value < N ? names[value] : L"unknown";
}

// Copies the id and the elements and nothing else; a property that one kind of set has in addition
// must be copied by the caller, as Clone does for the texture dimension. A null source stays null,
// so an absent set is absent in the copy too.
template <class T> T* CopySet(const T* source, PKeSegment* segment) {
    if (!source)
        return nullptr;
    T* copy = TNxNewIn<T>(segment);
    copy->SetId(source->GetId());
    copy->Set(source->GetRef());
    return copy;
}

} // namespace

// Takes over the set pointers themselves, so both meshes read the same data sets and an edit to a
// set shows in both; Clone, by contrast, gives its copy new data sets. The pick accelerator is not
// carried over, and the new mesh builds its own when a pick first needs it.
TNxDisplayListIndexedMesh::TNxDisplayListIndexedMesh(const TNxDisplayListIndexedMesh* source)
    : TNxDisplayListItem(*source), m_meshStyle(source->m_meshStyle), m_pCoordSet(source->m_pCoordSet),
      m_pCoordIndexSet(source->m_pCoordIndexSet), m_pNormalSet(source->m_pNormalSet),
      m_pNormalIndexSet(source->m_pNormalIndexSet), m_pColorSet(source->m_pColorSet),
      m_pColorIndexSet(source->m_pColorIndexSet), m_pTexCoordSet(source->m_pTexCoordSet),
      m_pTexCoordIndexSet(source->m_pTexCoordIndexSet), m_pImageSet(source->m_pImageSet),
      m_imageIndex(source->m_imageIndex), m_colorBinding(source->m_colorBinding),
      m_normalBinding(source->m_normalBinding) {
    m_stripLengths.assign(source->m_stripLengths.begin(), source->m_stripLengths.end());
}

TNxDisplayListIndexedMesh::~TNxDisplayListIndexedMesh() = default;

void TNxDisplayListIndexedMesh::InvalidatePickData() {
    // The accelerator reads the arrays of the sets it was built for, so it goes at once rather than at the
    // next pick: a draw in between must not keep it alive.
    m_pPickAccel.reset();
    m_bPreCheck = 1;
}

void TNxDisplayListIndexedMesh::ReleaseDataSet(EDataSetType type, const PKeIDed* set) {
    // A slot is emptied when its type matches and it holds the given set; a null `set` empties it
    // whatever it holds. The mesh drops its pointer and leaves the set itself untouched. The pick
    // data goes even if no slot matched.
    ForEachSlot([&](auto*& slot, EDataSetType kind) {
        if (kind == type && slot && (!set || static_cast<const PKeIDed*>(slot) == set))
            slot = nullptr;
    });
    Replaced();
    InvalidatePickData();
}

void TNxDisplayListIndexedMesh::SetCoordinateSet(TNxCoordinateSet* set) {
    m_pCoordSet = set;
    Replaced();
    InvalidatePickData();
}

void TNxDisplayListIndexedMesh::SetCoordinateIndexSet(TNxIndexSet* set) {
    m_pCoordIndexSet = set;
    Replaced();
    InvalidatePickData();
}

void TNxDisplayListIndexedMesh::SetStyle(std::int32_t style) {
    // The silhouettes bit of `style` is ignored and the mesh's present one kept, so changing the
    // primitive kind or the fill cannot switch silhouettes on or off by accident.
    m_meshStyle = (m_meshStyle & kSilhouettesBit) | (static_cast<std::uint32_t>(style) & ~kSilhouettesBit);
    Replaced(); // the kind decides whether strip lengths limit the coordinates drawn
    InvalidatePickData();
}

void TNxDisplayListIndexedMesh::SetEnableSilhouettes(bool on) {
    // Needs neither Replaced nor a reset of the pick data: the bit changes how the mesh is drawn,
    // but not which coordinates its box or its picks use.
    m_meshStyle = on ? (m_meshStyle | kSilhouettesBit) : (m_meshStyle & ~kSilhouettesBit);
}

void TNxDisplayListIndexedMesh::SetStripLengths(std::vector<std::int32_t> lengths) {
    m_stripLengths.assign(lengths.begin(), lengths.end());
    // The box depends on the lengths, but the pick accelerator does not: it serves eLines and
    // eTriangles, and HasStrips is false for both whatever lengths are stored.
    Replaced();
}

std::int32_t TNxDisplayListIndexedMesh::GetNumCoords() const {
    // With an index set the count is that of the indices, not of the points: a quad of 4 points
    // drawn as two triangles through 6 indices gives 6.
    if (m_pCoordIndexSet)
        return m_pCoordIndexSet->Size();
    return m_pCoordSet ? m_pCoordSet->Size() : 0;
}

void TNxDisplayListIndexedMesh::Clear() {
    // Empties the data sets themselves and keeps the pointers to them. A mesh that shares a set,
    // such as one made by the constructor from a source mesh, loses that data as well; the same
    // holds for the image set, which Clone shares.
    ForEachSlot([](auto*& slot, EDataSetType) {
        if (slot)
            slot->Clear();
    });
    if (TNxImageSet* images = GetImageSet())
        images->Clear();
    InvalidatePickData();
}

bool TNxDisplayListIndexedMesh::HasStrips() const {
    // Stored lengths count for the three connected kinds alone. A mesh of separate lines or
    // triangles keeps its lengths but is treated as one run, which the accelerator path in
    // OnQualify relies on.
    const std::uint32_t kind = Kind();
    return !m_stripLengths.empty() && (kind == QGxDrawTarget::eLineStrip || kind == QGxDrawTarget::eTriangleStrip ||
                                       kind == QGxDrawTarget::eTriangleFan);
}

// ---- Model proxy ----

SmartPtr<TNxModelProxy> TNxDisplayListIndexedMesh::GetModelProxy() const { return TNxListModelProxy::Get(*this); }

void TNxDisplayListIndexedMesh::SetModelProxy(SmartPtr<TNxModelProxy> proxy) {
    TNxListModelProxy::Set(*this, std::move(proxy));
}

// ---- Walking ----

void TNxDisplayListIndexedMesh::TraverseMesh(TNxDisplayListMeshAction* action, std::int32_t start,
                                             std::int32_t count) const {
    const std::size_t coords = m_pCoordSet ? static_cast<std::size_t>(m_pCoordSet->Size()) : 0;
    std::size_t indexLimit = m_pCoordIndexSet ? static_cast<std::size_t>(m_pCoordIndexSet->Size()) : 0;
    std::size_t coordLimit = coords;
    // A negative start or count means the whole mesh. Otherwise the run ends at start + count or
    // at the end of the data, whichever comes first: start 4 and count 5 over 8 coordinates give
    // an end of 9, cut to 8, so positions 4 to 7 are walked.
    if (start >= 0 && count >= 0) {
        const std::size_t end = static_cast<std::size_t>(start) + static_cast<std::size_t>(count);
        indexLimit = std::min(end, indexLimit);
        coordLimit = std::min(end, coordLimit);
    }
    const bool indexed = indexLimit != 0;
    const std::size_t n = indexed ? indexLimit : coordLimit;
    // Turns a position in the walk into a coordinate number: through the index set when there is
    // one with entries, else the position itself.
    const auto v = [&](std::size_t i) -> std::size_t { return indexed ? m_pCoordIndexSet->GetRef()[i] : i; };
    const std::size_t first = (start >= 0 && count >= 1) ? static_cast<std::size_t>(start) : 0;
    // Index values come from the data and may point past the coordinates. Such a line or triangle
    // is left out here, so an action can use the numbers it receives without testing them against
    // the point count again.
    const auto line = [&](std::size_t a, std::size_t b) {
        if (a < coords && b < coords)
            action->OnLine(static_cast<int>(a), static_cast<int>(b));
    };
    const auto triangle = [&](std::size_t a, std::size_t b, std::size_t c) {
        if (a < coords && b < coords && c < coords)
            action->OnTriangle(static_cast<int>(a), static_cast<int>(b), static_cast<int>(c));
    };
    switch (Kind()) {
    case QGxDrawTarget::eLines:
        for (std::size_t i = first; i + 1 < n; i += 2)
            line(v(i), v(i + 1));
        break;
    case QGxDrawTarget::eLineStrip:
        for (std::size_t i = first + 1; i < n; ++i)
            line(v(i - 1), v(i));
        break;
    case QGxDrawTarget::eTriangles:
        for (std::size_t i = first; i + 2 < n; i += 3)
            triangle(v(i), v(i + 1), v(i + 2));
        break;
    case QGxDrawTarget::eTriangleStrip:
        // A run of k positions gives k - 2 triangles: start 4 and count 5 give (4, 5, 6), (5, 6,
        // 7) and (6, 7, 8). The corners are passed in stored order, so the winding flips from one
        // triangle to the next and an action must not read a facing from it.
        for (std::size_t i = first + 2; i < n; ++i)
            triangle(v(i - 2), v(i - 1), v(i));
        break;
    case QGxDrawTarget::eTriangleFan:
        // The hub is the first position of this run, not of the mesh, so each fan of a mesh with
        // several turns about its own point.
        for (std::size_t i = first + 2; i < n; ++i)
            triangle(v(first), v(i - 1), v(i));
        break;
    // Points have no line or triangle to report, so a mesh of points passes through the walk
    // without a single callback.
    default: break;
    }
}

void TNxDisplayListIndexedMesh::TraverseDrawn(TNxDisplayListMeshAction* action) const {
    if (!HasStrips()) {
        TraverseMesh(action, -1, -1);
        return;
    }
    // Position at which the next run starts, counted in indices for an indexed mesh and in points
    // otherwise. Lengths {4, 0, 3} walk positions 0-3 and then 4-6: the 0 is skipped and moves
    // nothing. No primitive joins two runs, since each has its own TraverseMesh call.
    std::int32_t first = 0;
    for (std::int32_t length : m_stripLengths) {
        if (length <= 0)
            continue;
        TraverseMesh(action, first, length);
        first += length;
    }
}

// ---- Drawing ----

void TNxDisplayListIndexedMesh::GetGeometryDataSets(TNxGraphicsContext*, TNxIndexedMeshArrays& a,
                                                    std::shared_ptr<std::vector<QGxPoint3f>>&) const {
    // Starts from empty spans, so a set that the mesh lacks shows up as an empty array. The spans
    // look into the sets' own storage, and the sets must not be edited until the draw that uses
    // them is done.
    a = {};
    if (m_pCoordSet)
        a.points = SpanOf(m_pCoordSet->GetRef());
    if (m_pCoordIndexSet)
        a.coordIndices = SpanOf(m_pCoordIndexSet->GetRef());
    if (m_pNormalSet)
        a.normals = SpanOf(m_pNormalSet->GetRef());
    if (m_pNormalIndexSet)
        a.normalIndices = SpanOf(m_pNormalIndexSet->GetRef());
    if (m_pColorSet)
        a.colors = SpanOf(m_pColorSet->GetRef());
    if (m_pColorIndexSet)
        a.colorIndices = SpanOf(m_pColorIndexSet->GetRef());
    if (m_pTexCoordSet)
        a.texCoords = SpanOf(m_pTexCoordSet->GetRef());
    if (m_pTexCoordIndexSet)
        a.texCoordIndices = SpanOf(m_pTexCoordIndexSet->GetRef());
}

void TNxDisplayListIndexedMesh::OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx*) {
    QGxDrawTarget* dt = graphics ? graphics->GetDrawTarget() : nullptr;
    if (!dt || !PreCheckForOnDraw())
        return;
    TNxIndexedMeshArrays a;
    std::shared_ptr<std::vector<QGxPoint3f>> shared;
    GetGeometryDataSets(graphics, a, shared);
    // Points may arrive in `shared` instead of a coordinate set. The span does not keep them
    // alive, so `shared` has to stay in scope until the last draw call below.
    if (a.points.empty() && shared)
        a.points = std::span<const QGxPoint3f>(shared->data(), shared->size());
    if (!m_pCoordSet && !shared)
        return;
    m_bPreCheck = 0;
    // Declared at method level because the target is given its address and gets the same address
    // again when the context is taken off.
    TNxSilhouetteLogicContext silhouettes;
    if (GetEnableSilhouettes())
        dt->ApplyLogicalContext(&silhouettes);
    const bool translucent = m_pColorSet && m_pColorSet->GetTranslucentCount() > 0;
    // The state pushed here is popped at the end under the same condition, as the silhouette
    // context is removed under its own. There is no return in between; one added there would leave
    // the target with transparency on for the items that follow.
    if (translucent) {
        dt->Push(kTransparencyState, 0);
        dt->EnableTransparency(true);
    }
    const auto draw = [&](std::int32_t strip, std::int32_t first, std::int32_t count) {
        dt->DrawIndexedMesh(m_meshStyle, a.points, a.coordIndices, a.normals, a.normalIndices, m_normalBinding,
                            a.colors, a.colorIndices, m_colorBinding, a.texCoords, a.texCoordIndices, strip, first,
                            count, nullptr);
    };
    if (HasStrips()) {
        const std::uint32_t kind = Kind();
        // DrawTriStrip and DrawTriFan take neither indices nor bindings, so they suit only a mesh
        // with no index arrays and with colors and normals per vertex. Everything else, line
        // strips included, goes through DrawIndexedMesh one run at a time.
        const bool fast = (kind == QGxDrawTarget::eTriangleStrip || kind == QGxDrawTarget::eTriangleFan) &&
                          a.coordIndices.empty() && a.normalIndices.empty() && a.texCoordIndices.empty() &&
                          a.colorIndices.empty() && m_colorBinding == QGxDrawTarget::ePerVertexColors &&
                          m_normalBinding == QGxDrawTarget::ePerVertexNormals;
        if (fast) {
            // The strips as the walk sees them: lengths of 0 or less left out, the last clamped to the points.
            // Only lengths that need it are copied.
            std::span<const std::int32_t> lengths(m_stripLengths.data(), m_stripLengths.size());
            // `lengths` may end up viewing this vector, so it must live until the draw call. With
            // 7 points and lengths {5, 0, 4}, the 5 leaves 2 points, the 0 rules out the stored
            // lengths, and the result is {5, 2}.
            std::vector<std::int32_t> adjusted;
            std::size_t left = a.points.size();
            bool asStored = true;
            for (std::int32_t length : m_stripLengths)
                if (length <= 0 || static_cast<std::size_t>(length) > left) {
                    asStored = false;
                    break;
                } else {
                    left -= static_cast<std::size_t>(length);
                }
            if (!asStored) {
                left = a.points.size();
                for (std::int32_t length : m_stripLengths)
                    if (length > 0) {
                        const std::size_t l = std::min<std::size_t>(static_cast<std::size_t>(length), left);
                        adjusted.push_back(static_cast<std::int32_t>(l));
                        left -= l;
                    }
                lengths = adjusted;
            }
            if (kind == QGxDrawTarget::eTriangleStrip)
                dt->DrawTriStrip(a.points, a.normals, a.colors, a.texCoords, lengths, nullptr);
            else
                dt->DrawTriFan(a.points, a.normals, a.colors, a.texCoords, lengths, nullptr);
        } else {
            // The strip number counts the runs drawn, not the stored entries: lengths {4, 0, 3}
            // are drawn as strip 0 from position 0 and strip 1 from position 4.
            std::int32_t first = 0, strip = 0;
            for (std::int32_t length : m_stripLengths) {
                if (length <= 0)
                    continue;
                draw(strip, first, length);
                first += length;
                ++strip;
            }
        }
    } else {
        draw(0, 0, -1);
    }
    if (GetEnableSilhouettes())
        dt->UnApplyLogicalContext(&silhouettes);
    if (translucent)
        dt->Pop(nullptr);
}

// ---- Bounds ----

namespace {

// Boxes the coordinates in drawing order, each passed through `map` first; a negative `limit`
// takes them all. An index past the points adds nothing to the box but still counts toward the
// limit, because it uses up a position of its strip: with a limit of 7 and one bad index among the
// first seven, six points are boxed.
template <class Map>
BBox IndexedBox(const TNxCoordinateSet* coords, const TNxIndexSet* indices, std::int64_t limit, Map&& map) {
    BBox box;
    if (!coords || coords->Size() == 0)
        return box;
    const auto& points = coords->GetRef();
    std::int64_t taken = 0;
    if (!indices) {
        for (const QGxPoint3f& p : points) {
            box.Extend(map(p.ToPoint3d()));
            if (limit >= 0 && ++taken >= limit)
                break;
        }
        return box;
    }
    for (std::uint32_t i : indices->GetRef()) {
        if (i < points.size())
            box.Extend(map(points[i].ToPoint3d()));
        if (limit >= 0 && ++taken >= limit)
            break;
    }
    return box;
}

} // namespace

BBox TNxDisplayListIndexedMesh::BoundingBox(TNxDLContext*) {
    std::int64_t limit = -1;
    // Strips lie end to end from position 0, so the sum of the positive lengths is where drawing
    // stops: {4, 0, 3} gives 7, and later coordinates stay out of the box.
    if (HasStrips()) {
        limit = 0;
        for (std::int32_t l : m_stripLengths)
            limit += std::max(l, 0);
    }
    return IndexedBox(m_pCoordSet, GetDrawnCoordinateIndexSet(), limit, [](const BqGePoint3d& p) { return p; });
}

BBox TNxDisplayListIndexedMesh::BoundingBoxInWorld(TNxDLContext*) {
    BqGeMatrix3d net;
    GetNetXform(net);
    std::int64_t limit = -1;
    if (HasStrips()) {
        limit = 0;
        for (std::int32_t l : m_stripLengths)
            limit += std::max(l, 0);
    }
    // Each point is transformed before it extends the box, which for a rotated mesh fits tighter
    // than transforming the corners of the local box. It costs a pass over the coordinates per
    // call.
    return IndexedBox(m_pCoordSet, GetDrawnCoordinateIndexSet(), limit, [&](const BqGePoint3d& p) { return net * p; });
}

// ---- Picking ----

namespace {

class TNxDLIndexedMeshFrustumQualify : public TNxMeshFrustumQualifyTemplate {
public:
    // The mesh must have a coordinate set, since it is dereferenced here; OnFrustumQualify tests
    // for that first. Mesh and span are borrowed, so the object should not outlive the call that
    // makes it.
    explicit TNxDLIndexedMeshFrustumQualify(TNxDisplayListIndexedMesh* mesh)
        : TNxMeshFrustumQualifyTemplate(mesh, SpanOf(mesh->GetCoordinateSet()->GetRef())), m_mesh(mesh) {}
    void Traverse(TNxDisplayListMeshAction* action) override { m_mesh->TraverseDrawn(action); }

private:
    TNxDisplayListIndexedMesh* m_mesh = nullptr;
};

} // namespace

bool TNxDisplayListIndexedMesh::OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) {
    // Area selection is answered by the frustum test alone, and `hit` is left as the caller passed
    // it.
    if (context->IsUsingAreaSelect())
        return OnFrustumQualify(context, nullptr);
    if (!m_pCoordSet)
        return false;
    MeshQualifyAction action(context->GetRay(), SpanOf(m_pCoordSet->GetRef()), &context->GetIntersectionSet(),
                             context->GetTolerance(hit));
    const std::uint32_t kind = Kind();
    if (!HasStrips() && (kind == QGxDrawTarget::eLines || kind == QGxDrawTarget::eTriangles) &&
        TNxUseMeshPickAccelerators()) {
        // The accelerator answers for the sets as they were when it was built; sets are edited in place
        // without telling their meshes, so their revisions say whether it still holds.
        if (m_bPreCheck || (m_pPickAccel && !m_pPickAccel->IsCurrentFor(this))) {
            m_pPickAccel.reset();
            m_bPreCheck = 0;
        }
        // A holder whose build failed is kept, so the expensive attempt is not repeated at every
        // pick; IsBuilt then sends the pick on to the plain walk. A new attempt follows once the
        // mesh is invalidated or the sets' revisions have moved on.
        if (!m_pPickAccel) {
            m_pPickAccel = std::make_unique<MeshPickAccelHolder>();
            if (!m_pPickAccel->Build(this))
                QGxUtil::DebugPrint(WBxString16(L"Accel Initialization Failed\n"));
        }
        if (m_pPickAccel->IsBuilt()) {
            // With a built accelerator a miss is final and the walk is not tried as well.
            if (!m_pPickAccel->Intersect(context, hit))
                return false;
            // The action used by the walk was given the intersection set at construction, whereas
            // Intersect only fills in `hit`, so this path records the point itself.
            context->GetIntersectionSet().push_back(hit);
            return true;
        }
    }
    TraverseDrawn(&action);
    return action.GetNearestHit(hit);
}

bool TNxDisplayListIndexedMesh::OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext*) {
    if (!m_pCoordSet)
        return false;
    // Works from the selection context alone; the frustum argument is not used, which is why
    // OnQualify may pass null for it.
    TNxDLIndexedMeshFrustumQualify qualify(this);
    return qualify.Qualify(context);
}

// ---- Copies ----

PKeRef<TNxDisplayListItem> TNxDisplayListIndexedMesh::Clone(PKeSegment* segment) {
    // Starts from a default mesh, so what is not assigned below, such as the item part and the
    // pick accelerator, is not carried over. Each slot is copied by itself: a set that sits in two
    // slots becomes two sets with the same id.
    auto* copy = TNxNewIn<TNxDisplayListIndexedMesh>(segment);
    copy->m_meshStyle = m_meshStyle;
    copy->m_pCoordSet = CopySet(m_pCoordSet, segment);
    copy->m_pCoordIndexSet = CopySet(m_pCoordIndexSet, segment);
    copy->m_pNormalSet = CopySet(m_pNormalSet, segment);
    copy->m_pNormalIndexSet = CopySet(m_pNormalIndexSet, segment);
    copy->m_pColorSet = CopySet(m_pColorSet, segment);
    copy->m_pColorIndexSet = CopySet(m_pColorIndexSet, segment);
    copy->m_pTexCoordSet = CopySet(m_pTexCoordSet, segment);
    // CopySet does not carry the number of components per texture coordinate, so it is set here;
    // without it the copied values could be read with the wrong grouping.
    if (copy->m_pTexCoordSet)
        copy->m_pTexCoordSet->SetDimension(m_pTexCoordSet->GetDimension());
    copy->m_pTexCoordIndexSet = CopySet(m_pTexCoordIndexSet, segment);
    copy->m_pImageSet = m_pImageSet; // the image set is shared, not copied
    copy->m_imageIndex = m_imageIndex;
    copy->m_stripLengths.assign(m_stripLengths.begin(), m_stripLengths.end());
    copy->m_colorBinding = m_colorBinding;
    copy->m_normalBinding = m_normalBinding;
    return PKeRef<TNxDisplayListItem>(copy);
}

// ---- Debug forms ----

void TNxDisplayListIndexedMesh::AddToDump(CStringArray& lines) const {
    TNxDisplayListItem::AddToDump(lines);
    CString v;
    v.Format(L"number of segments: %d", GetNumCoords());
    lines.Add(CString(L"TNxDisplayListIndexedMesh"));
    lines.Add(v);
    // The fill mode is the second byte of the style: 0x100 shifts down to 1 and prints
    // eMeshFilled, while 0x500 gives 5, past the four names, and prints "unknown".
    v.Format(L"%s  %s", NameOf(kKindNames, Kind()), NameOf(kFillNames, (m_meshStyle >> 8) & 0xff));
    lines.Add(CString(L"meshStyle"));
    lines.Add(v);
    v.Format(L"%s %s", NameOf(kColorBindingNames, static_cast<std::uint32_t>(m_colorBinding)),
             NameOf(kNormalBindingNames, static_cast<std::uint32_t>(m_normalBinding)));
    lines.Add(CString(L"colorBinding, normalBinding"));
    lines.Add(v);
    if (m_pCoordSet) {
        v.Format(L"%d", m_pCoordSet->GetId());
        lines.Add(CString(L"Coordinate Set Id"));
        lines.Add(v);
    }
}

void TNxDisplayListIndexedMesh::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(L"dlitem");
    node[L"type"] = WBxString16(L"TNxDisplayListIndexedMesh");
    context->nextIsBase();
    TNxDisplayListItem::AddToXML(context);
    WriteMemberToXML(context, L"m_meshStyle", static_cast<std::int32_t>(m_meshStyle));
    // A set that the mesh lacks writes no member at all, so a reader must take a missing name as
    // no set. The strip lengths and both bindings are written in every case.
    const auto set = [&](const wchar_t* name, const auto* s) {
        if (s)
            WriteMemberToXML(context, name, *s);
    };
    set(L"m_pCoordSet", m_pCoordSet);
    set(L"m_pCoordIndexSet", m_pCoordIndexSet);
    set(L"m_pNormalSet", m_pNormalSet);
    set(L"m_pNormalIndexSet", m_pNormalIndexSet);
    set(L"m_pColorSet", m_pColorSet);
    set(L"m_pColorIndexSet", m_pColorIndexSet);
    set(L"m_pTexCoordSet", m_pTexCoordSet);
    set(L"m_pTexCoordIndexSet", m_pTexCoordIndexSet);
    {
        TNxXMLContext::XMLNode member = context->makeNewNode(L"member");
        member[L"name"] = WBxString16(L"m_stripLengths");
        WriteContainerToXML(member, m_stripLengths);
    }
    // Bindings are written by name instead of number, so renaming an entry in the name tables
    // changes the XML as well as the dump.
    const auto binding = [&](const wchar_t* name, const wchar_t* value) {
        TNxXMLContext::XMLNode member = context->makeNewNode(L"member");
        member[L"name"] = WBxString16(name);
        member[L"type"] = WBxString16(L"enum");
        member.setText(WBxString16(value));
    };
    binding(L"m_colorBinding", NameOf(kColorBindingNames, static_cast<std::uint32_t>(m_colorBinding)));
    binding(L"m_normalBinding", NameOf(kNormalBindingNames, static_cast<std::uint32_t>(m_normalBinding)));
}
