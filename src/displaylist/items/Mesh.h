#pragma once

#include "displaylist/core/DisplayListItem.h"
#include "pke/Allocator.h"
#include "pke/Ref.h"
#include "qg/Color.h"
#include "qg/LogicalContext.h"
#include "qg/Point3f.h"
#include "qg/Resources.h"
#include "qg/TexCoord2.h"
#include "qg/Vector3f.h"

#include <cstdint>
#include <memory>
#include <vector>

class BqGeVector3d;
class TNxDisplayListMeshAction;
class TNxDisplayListMeshSilhouettes;

/// Tells the draw target which item's ids come with the geometry being drawn.
class TNxDisplayListItemDrawContext : public QGxLogicalContext {
public:
    explicit TNxDisplayListItemDrawContext(void* ids) : m_ids(ids) {}
    WBxString16 GetName() const override;
    void* GetData() const override { return m_ids; }

private:
    void* m_ids = nullptr;
};

/// Tells the draw target that the geometry drawn is to be outlined by silhouettes.
class TNxSilhouetteLogicContext : public QGxLogicalContext {
public:
    WBxString16 GetName() const override;
};

/// A triangle mesh that owns its vertex data: points, optional connectivity (indices into the points),
/// normals, colours, interleaved texture-coordinate sets and, for a mesh of several strips or fans without
/// connectivity, their vertex counts. The draw target keeps the uploaded form in the mesh's geometry
/// resource, which every change of the data drops.
class TNxDisplayListMesh : public TNxDisplayListItem {
public:
    template <class T> using Vector = std::vector<T, PKeAllocator<T>>;
    using PointVector = Vector<QGxPoint3f>;
    using IndexVector = Vector<std::uint32_t>;
    using NormalVector = Vector<QGxVector3f>;
    using TexCoordVector = Vector<QGxTexCoord2>;
    using ColorVector = Vector<QGxColor>;
    using IdVector = Vector<QGxDisplayListMeshIds>;

    static constexpr std::uint32_t kDefaultStyle = 0x103;
    static constexpr std::uint32_t kSilhouettesBit = 0x80000000u;
    static constexpr std::uint32_t kStyleMask = 0x7fffffffu;

    TNxDisplayListMesh();
    /// The points narrowed to single precision; the connectivity and normals when given. Makes the geometry
    /// resource.
    TNxDisplayListMesh(const std::vector<BqGePoint3d>& points, const std::vector<std::uint32_t>* connectivity,
                       const std::vector<QGxVector3f>* normals);
    /// A copy of the item part and of all the data the mesh draws, silhouettes enabled; no silhouettes
    /// object and no ids record. A source with a geometry resource gives the copy a fresh one.
    explicit TNxDisplayListMesh(const TNxDisplayListMesh* source);
    explicit TNxDisplayListMesh(const PKeStream* s);
    TNxDisplayListMesh(const TNxDisplayListMesh&) = delete;
    TNxDisplayListMesh& operator=(const TNxDisplayListMesh&) = delete;
    ~TNxDisplayListMesh() override;

    PKeMetaType* GetMeta() const override;
    SmartPtr<TNxModelProxy> GetModelProxy() const override;
    void SetModelProxy(SmartPtr<TNxModelProxy> proxy) override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    BBox BoundingBox(TNxDLContext* context) override;
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// A mesh of the source's class in `segment` with all the data it draws; no caches.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;
    /// Releases the spare capacity of the connectivity, point, normal and texture-coordinate vectors.
    virtual void Trim();

    /// The point pick: the first triangle whose closest point to the pick point lies within the selection
    /// tolerance.
    bool OnPointQualify(TNxDLSelectionContext* context, BqGePoint3d& hit);

    // Appending. All but `AddPrimLen` and `AddIds` drop the render geometry.
    void AddPoint(const BqGePoint3d& p);
    void AddNormal(const BqGeVector3d& n);
    void AddColor(const QGxColor& c);
    void AddConnectivity(int index);
    void AddPrimLen(int length);
    void AddTextureCoordinate(const QGxTexCoord2& t);
    /// Does nothing without an ids record; with `clear` empties it first.
    void AddIds(const QGxDisplayListMeshIds& ids, bool clear);
    /// Appends a persistent set at the end of every vertex's group. A set shorter than the points is padded
    /// with default coordinates.
    void AddTextureCoordinateSet(const std::vector<QGxTexCoord2>& set);
    /// Adds a transient set at the front of every vertex's group and counts it.
    void AddTransientTextureCoordinateSet(const std::vector<QGxTexCoord2>& set);

    // Points.
    void SetPoints(const std::vector<BqGePoint3d>& points);
    void SetPoints(const std::vector<QGxPoint3f>& points);
    /// Appends.
    void GetPoints(std::vector<BqGePoint3d>& out) const;
    void GetPoints(std::vector<QGxPoint3f>& out) const;
    std::vector<BqGePoint3d> GetPoints() const;
    const PointVector& GetPointsRef() const { return m_Points; }
    /// The first point; false without points.
    bool GetAPoint(BqGePoint3d& out) const;

    // Connectivity, normals, colours, primitive lengths.
    void SetConnectivity(const std::vector<std::uint32_t>& indices);
    /// Appends every index plus `offset`.
    void GetConnectivity(std::vector<std::uint32_t>& out, std::uint32_t offset = 0) const;
    const IndexVector& GetConnectivityRef() const { return m_Connectivity; }
    /// Ignored outside the array.
    void ReplaceConnectivity(std::size_t position, std::uint32_t value);
    void SetNormals(const std::vector<QGxVector3f>& normals);
    void GetNormals(std::vector<QGxVector3f>& out) const;
    const NormalVector& GetNormalsRef() const { return m_Normals; }
    /// The first normal whatever the point; false without normals.
    bool GetNormalAt(const BqGePoint3d& point, QGxVector3f& out) const;
    void SetColors(const std::vector<QGxColor>& colors);
    void GetColors(std::vector<QGxColor>& out) const;
    const ColorVector& GetColorsRef() const { return m_Colors; }
    /// Keeps the render geometry.
    void SetMultiplePrimLen(const std::vector<std::uint32_t>& lengths);
    void GetMultiplePrimLen(std::vector<std::uint32_t>& out) const;
    const IndexVector& GetMultiplePrimLenRef() const { return m_MultiplePrimLen; }
    /// Empties points, normals, texture coordinates, connectivity and the ids, then reserves room.
    void SetCounts(std::uint32_t points, std::uint32_t connectivity, bool texCoords);

    // Style.
    /// Keeps bit 31 and ORs in `style`.
    void SetStyle(int style);
    std::uint32_t GetStyle() const { return m_Style & kStyleMask; }
    std::uint32_t GetStyleWord() const { return m_Style; }
    void SetEnableSilhouettes(bool on);
    bool GetEnableSilhouettes() const { return (m_Style & kSilhouettesBit) != 0; }

    // Texture coordinates. Sets are numbered -T .. S - T - 1: 0 is the first persistent set, -1 the
    // transient set added first.
    void SetTextureCoordinates(const std::vector<QGxTexCoord2>& coords);
    const TexCoordVector& GetTextureCoordinates() const { return m_TexCoords; }
    bool GetTextureCoordinates(std::vector<QGxTexCoord2>& out) const { return GetTextureCoordinates(0, out); }
    /// Appends set `set`; false outside -T .. S - T - 1.
    bool GetTextureCoordinates(int set, std::vector<QGxTexCoord2>& out) const;
    /// Overwrites set `set`, or adds it (padding missing sets with default coordinates).
    void SetTextureCoordinateSet(int set, const std::vector<QGxTexCoord2>& coords);
    /// Appends the persistent coordinates vertex by vertex; returns their set count.
    int GetPersistentTextureCoordinates(std::vector<QGxTexCoord2>& out) const;
    int GetNumTextureCoordinateSets() const;
    int GetNumPersistentTextureCoordinateSets() const;
    /// The stored count clamped to the sets there are.
    int GetNumTransientTextureCoordinateSets() const;
    /// Stores the count only.
    void SetNumTransientTextureCoordSets(int count) { m_NumTransientTexCoordSets = count; }
    bool RemoveTextureCoordinateSet(int) { return false; }
    void GetTextureCoordinateScales(float& u, float& v) const {
        u = m_TexCoordScaleU;
        v = m_TexCoordScaleV;
    }
    void SetTextureCoordinateScales(float u, float v) {
        m_TexCoordScaleU = u;
        m_TexCoordScaleV = v;
    }

    /// Triangles that `TraverseMesh` visits when every index is in range; a strip or fan of under three
    /// vertices counts 0.
    int GetTriangleCount() const;
    /// Hands every triangle to `action` as three point indices. Triangles that name a point outside the
    /// array are skipped; primitive lengths are clamped to the points.
    void TraverseMesh(TNxDisplayListMeshAction* action) const;
    /// Drops the render geometry, so that the next draw uploads the mesh again.
    void InvalidateCachedGeometry();
    QGxGeometryResource* GetGeometryResource() const { return m_pGeometryResource.get(); }
    const IdVector* GetIds() const { return m_pIds.get(); }
    /// The debug wireframe of the selection-debug options; otherwise, when silhouettes are enabled, the
    /// silhouette edges of the current view, generated on their first draw.
    void DrawSilhouettes(TNxGraphicsContext* graphics) const;
    /// Makes the silhouette edges of the mesh as it is now, replacing any there were.
    void GenerateSilhouettes();
    /// Takes ownership of `silhouettes`, destroying the previous object; the current one again does nothing.
    void SetSilhouettes(TNxDisplayListMeshSilhouettes* silhouettes);
    /// Null until generated, and again after any change of the points, connectivity, kind or primitive
    /// lengths.
    TNxDisplayListMeshSilhouettes* GetSilhouettes() const;

    // Stored form.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    /// Version 0 held a silhouettes object of its own.
    void FixPtrsMigrate(PKeMetaContext& context);
    WBxResult Clone(TNxDisplayListMesh* copy, PKeCloneCommander* commander) const;

protected:
    /// Copies every field the mesh adds to the item into `copy`, caches aside.
    void CopyMeshData(TNxDisplayListMesh& copy) const;

private:
    void ResetCaches();
    /// For a change of the points, connectivity, kind or primitive lengths: destroys the silhouettes (they
    /// index the points and triangles the mesh had), forgets the box and moves the item's revision.
    void DropSilhouettes() {
        m_boxKnown = false;
        SetSilhouettes(nullptr);
        Edited();
    }
    /// The stored fields in stream order; `texCoords` is the texture-coordinate vector to store or load.
    template <class Io> void StoredFields(Io& io, TexCoordVector& texCoords) {
        io(m_Points, m_Connectivity, m_Normals, texCoords, m_Style, m_MultiplePrimLen, m_TexCoordScaleU,
           m_TexCoordScaleV);
    }

    PointVector m_Points{};
    IndexVector m_Connectivity{};
    NormalVector m_Normals{};
    IndexVector m_MultiplePrimLen{};
    std::uint32_t m_Style = kDefaultStyle;
    TexCoordVector m_TexCoords{};
    float m_TexCoordScaleU = 0.0f;
    float m_TexCoordScaleV = 0.0f;
    ColorVector m_Colors{};
    std::int32_t m_NumTransientTexCoordSets = 0;
    std::unique_ptr<QGxGeometryResource> m_pGeometryResource{};
    std::unique_ptr<IdVector> m_pIds{};
    /// Owned; a handle, since the object may end with its segment first.
    PKeRef<TNxDisplayListMeshSilhouettes> m_pSilhouettes{};
    /// The box of the points, in the item's space; made by the first `BoundingBox` after a change of the
    /// points (every one drops it), never stored or copied. Like the item's other caches it is filled
    /// by one thread at a time.
    BBox m_box{};
    bool m_boxKnown = false;
};

PKeMetaType* _InitMeta(const TNxDisplayListMesh*);
PKeMetaType* _GetMeta(const TNxDisplayListMesh*);
