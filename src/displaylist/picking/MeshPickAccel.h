#pragma once

#include "bqge/LinearEnt3d.h"
#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"
#include "displaylist/data/DataSets.h"
#include "qg/Point3f.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class TNxDisplayListIndexedMesh;
class TNxDLSelectionContext;

namespace Utility {

/// A ray query over the segments or triangles of one mesh. The ray is a half-line from the segment's start
/// through its end, as the mesh walk takes it. Segments are hit within `tolerance` of the ray; triangles
/// only where the ray crosses them (the tolerance is not used for them).
class Accel {
public:
    virtual ~Accel() = default;
    /// The hit nearest the ray's start (the k-d tree: the first segment met front to back within the
    /// tolerance). Primitives that name a coordinate outside the set are skipped.
    virtual bool Intersect(const BqGeLineSeg3d& ray, BqGePoint3d& hit, double tolerance) const = 0;
};

/// A scan of every primitive of `primitive` vertices (1 segments, 3 triangles) spread over worker threads.
/// It holds no geometry: it reads the arrays, which must outlive it, at each query. `indices` may be null
/// (coordinates taken in order).
std::unique_ptr<Accel> MakeParallelAccel(int primitive, const TNxCoordinateSet::Array* coords,
                                         const TNxIndexSet::Array* indices);
/// A k-d tree over the segments' boxes, built at once. The boxes are those of the coordinates at build
/// time, so the tree answers for the arrays as they were then: whoever holds it rebuilds it when they
/// change (the mesh compares the sets' revisions).
std::unique_ptr<Accel> MakeKdTreeAccel(const TNxCoordinateSet::Array* coords, const TNxIndexSet::Array* indices);

/// The side test of the triangle scan, once per coordinate: sides[i] is 1 when points[i] lies strictly on
/// the positive side of the plane normal . p = offset, 2 strictly on the negative side, 0 on it. A triangle
/// whose corners share a bit lies on one side and misses the ray. With `vector` it runs eight points at a
/// time on the processor's vector units where it has them (a run-time check), with the same answers.
void PointSides(const QGxPoint3f* points, std::size_t count, const BqGeVector3d& normal, double offset,
                std::uint8_t* sides, bool vector);
/// Whether this processor has the vector units the side test can use.
bool HasVectorSideTest();
/// Whether the triangle scan uses them: where the processor has them, unless switched off. The scan then
/// skips each run of triangles whose box (made with the accelerator) lies on one side of the ray's plane
/// and takes the sides of the other runs' corners eight at a time; else it tests the three corners of each
/// triangle on their own. The switch is for tests that set the scalar path against the vector one, set
/// while no pick runs.
bool VectorSideTestInUse();
void UseVectorSideTest(bool on);

} // namespace Utility

/// Whether segment meshes are picked through a k-d tree rather than the scan: the named setting
/// "UseKdTree", false unless the registry or a command says otherwise. Made on first use; read at every
/// build of an accelerator.
bool TNxUseMeshPickKdTree();

/// The accelerator of one indexed mesh, the mesh it was built from and the revisions of the sets it read.
class MeshPickAccelRecord {
public:
    /// Makes the accelerator for the mesh's kind: the scan for triangles; for segments the k-d tree when
    /// "UseKdTree" is on and the processor is 64-bit, else the scan. False without a mesh or coordinate set,
    /// or for another kind ("Not Supported Primitive Type" goes to the debug output).
    bool Build(const TNxDisplayListIndexedMesh* mesh);
    /// Whether the coordinate set and the coordinate index set of `mesh` are still at the revisions the
    /// accelerator was built from.
    bool IsCurrentFor(const TNxDisplayListIndexedMesh* mesh) const;
    /// The accelerator's query with the context's ray and its tolerance at `point`; false when there is no
    /// accelerator.
    bool Intersect(TNxDLSelectionContext* context, BqGePoint3d& point) const;
    const Utility::Accel* GetAccel() const { return m_accel.get(); }

private:
    std::unique_ptr<Utility::Accel> m_accel{};
    const TNxDisplayListIndexedMesh* m_mesh = nullptr;
    std::uint64_t m_coordRevision = 0; ///< 0: no set (no set has revision 0)
    std::uint64_t m_indexRevision = 0;
    bool m_built = false;
};

/// The pick accelerator an indexed mesh owns. Transient: never stored or copied, dropped whenever the mesh's
/// coordinate set, coordinate index set or kind is replaced, and rebuilt by the first pick after a change
/// inside either set.
class MeshPickAccelHolder {
public:
    MeshPickAccelHolder() : m_record(std::make_unique<MeshPickAccelRecord>()) {}
    /// True at once when built; otherwise builds and remembers the outcome.
    bool Build(const TNxDisplayListIndexedMesh* mesh);
    bool IsBuilt() const { return m_built; }
    bool IsCurrentFor(const TNxDisplayListIndexedMesh* mesh) const { return m_record->IsCurrentFor(mesh); }
    bool Intersect(TNxDLSelectionContext* context, BqGePoint3d& point) const {
        return m_record->Intersect(context, point);
    }
    const MeshPickAccelRecord& GetRecord() const { return *m_record; }

private:
    std::unique_ptr<MeshPickAccelRecord> m_record{};
    bool m_built = false;
};
