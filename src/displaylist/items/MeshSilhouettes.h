#pragma once

#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"
#include "pke/Allocator.h"
#include "pke/IDed.h"
#include "pke/Ref.h"
#include "qg/Vector3f.h"

#include <cstdint>
#include <memory>
#include <vector>

class TNxDisplayListMesh;
class TNxGraphicsContext;
class TNxIndexSet;
class PKeStream;
class PKeMetaContext;

/// The silhouette edges of a triangle mesh: every edge where two triangles meet (vertices welded by
/// position), with what it takes to tell per view whether one face turns towards the viewer and the other
/// away. Made once per mesh by `TNxDisplayListMeshSilhouetteBuilder` and then only read. The edges index
/// the mesh's points; the mesh drops this object when its points, connectivity or kind change.
///
/// The edges are kept in the smallest of four forms that the graphics driver's user options 5 and 6 allow:
/// raw (four vertex numbers), compact (the same in 16 bits), full (two vertex numbers and both face
/// normals) or packed (16-bit vertex numbers and the normals packed in 32 bits each).
class TNxDisplayListMeshSilhouettes : public PKeIDed {
public:
    struct EdgeRecord {
        std::uint32_t a = 0, b = 0, c = 0, w = 0;
    };
    struct CompactEdgeRecord {
        std::uint16_t a = 0, b = 0, c = 0, w = 0;
    };
    struct FullEdgeRecord {
        std::uint32_t a = 0, b = 0;
        QGxVector3f n1{}, n2{};
    };
    struct PackedEdgeRecord {
        std::uint16_t a = 0, b = 0;
        std::uint32_t n1 = 0, n2 = 0;
    };
    /// One edge: its two vertices and the unit normals of the faces on either side.
    struct Edge {
        std::uint32_t a = 0xFFFFFFFFu, b = 0xFFFFFFFFu;
        QGxVector3f n1{1, 0, 0}, n2{1, 0, 0};
    };
    template <class T> using Vector = std::vector<T, PKeAllocator<T>>;

    TNxDisplayListMeshSilhouettes() = default;
    /// Reserves room for about one edge per two connectivity entries of the mesh.
    explicit TNxDisplayListMeshSilhouettes(TNxDisplayListMesh* mesh);
    explicit TNxDisplayListMeshSilhouettes(const PKeStream*) {}
    TNxDisplayListMeshSilhouettes(const TNxDisplayListMeshSilhouettes&) = delete;
    TNxDisplayListMeshSilhouettes& operator=(const TNxDisplayListMeshSilhouettes&) = delete;
    /// Destroys the index sets of the view cache.
    ~TNxDisplayListMeshSilhouettes() override;
    PKeMetaType* GetMeta() const override;

    /// Appends a, b for every silhouette edge of the view (with `all`, for every edge) in record order. In
    /// perspective the eye decides which way a face turns, else the direction; both in the mesh's model
    /// space. Edges that name a point outside the mesh are skipped.
    void Compute(const BqGePoint3d& eye, const BqGeVector3d& direction, bool perspective, bool all,
                 std::vector<std::uint32_t>& edges) const;
    /// Draws the silhouette of the context's current view as one line mesh over the mesh's points; under
    /// render style 0x20000000 through the per-view cache.
    void Draw(TNxGraphicsContext* graphics);
    /// Edge `i` of the current form.
    Edge GetEdge(std::size_t i) const;
    /// The unit normals of the faces (a, b, c) and (a, w, b) meeting on edge a-b; the vertex normals of c
    /// and w for degenerate faces (zero when the mesh has none).
    void ComputeEdgeNormals(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t w, QGxVector3f& n1,
                            QGxVector3f& n2) const;
    /// The records of all four forms.
    std::size_t GetEdgeCount() const;
    void AddEdgeRecord(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t w);
    /// Turns the raw records into the final form.
    void Finalize();

    const TNxDisplayListMesh* GetMesh() const { return m_pMesh; }
    void SetMesh(TNxDisplayListMesh* mesh) { m_pMesh = mesh; }
    const Vector<EdgeRecord>& GetRawEdges() const { return m_RawEdges; }
    const Vector<CompactEdgeRecord>& GetCompactEdges() const { return m_CompactEdges; }
    const Vector<FullEdgeRecord>& GetFullEdges() const { return m_LegacyEdges; }
    const Vector<PackedEdgeRecord>& GetPackedEdges() const { return m_PackedEdges; }
    /// Views held by the per-view cache.
    std::size_t GetCachedViewCount() const { return m_viewCache.size(); }

    static std::uint32_t PackNormal(const QGxVector3f& n);
    static QGxVector3f UnpackNormal(std::uint32_t packed);

    // Stored form: nothing of the current version; version 0 kept the full edges and the mesh.
    void Save(PKeStream&) const {}
    void Load(PKeStream&) {}
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext& context);

private:
    struct SilhouetteViewEntry {
        BqGePoint3d eye{};
        BqGeVector3d direction{};
        std::uint32_t stamp = 0;
        PKeRef<TNxIndexSet> edges{};
    };
    /// Per-view results of cached drawing, in the order the views were first drawn. A handful of views at
    /// most live at once, so lookups scan.
    using SilhouetteViewCache = std::vector<SilhouetteViewEntry>;

    /// The edge count: the records of the first form that holds any.
    std::size_t CurrentCount() const;
    void DrawCached(TNxGraphicsContext* graphics, const BqGePoint3d& eye, const BqGeVector3d& direction,
                    bool perspective);
    void DrawEdges(TNxGraphicsContext* graphics, const std::uint32_t* indices, std::size_t count) const;

    Vector<FullEdgeRecord> m_LegacyEdges{};
    Vector<EdgeRecord> m_RawEdges{};
    Vector<CompactEdgeRecord> m_CompactEdges{};
    Vector<PackedEdgeRecord> m_PackedEdges{};
    TNxDisplayListMesh* m_pMesh = nullptr;
    SilhouetteViewCache m_viewCache{};
    /// The stored index of the mesh between loading a version-0 record and its fix-up.
    void* m_storedMesh = nullptr;
};

PKeMetaType* _InitMeta(const TNxDisplayListMeshSilhouettes*);
PKeMetaType* _GetMeta(const TNxDisplayListMeshSilhouettes*);

/// Collects the edges of a mesh into its silhouettes object: a single pass over the triangles that welds
/// vertices by position through a hash table sized in advance.
class TNxDisplayListMeshSilhouetteBuilder {
public:
    explicit TNxDisplayListMeshSilhouetteBuilder(TNxDisplayListMeshSilhouettes* silhouettes);
    virtual ~TNxDisplayListMeshSilhouetteBuilder();
    TNxDisplayListMeshSilhouetteBuilder(const TNxDisplayListMeshSilhouetteBuilder&) = delete;
    TNxDisplayListMeshSilhouetteBuilder& operator=(const TNxDisplayListMeshSilhouetteBuilder&) = delete;

    /// Walks the mesh's triangles and finalises the silhouettes.
    void Generate();
    /// Enters the edge a-b of a triangle whose third vertex is c.
    void AddEdge(std::uint32_t a, std::uint32_t b, std::uint32_t c);

private:
    class SilhouetteEdgeTable;
    std::unique_ptr<SilhouetteEdgeTable> m_table;
    TNxDisplayListMeshSilhouettes* m_silhouettes = nullptr;
};
