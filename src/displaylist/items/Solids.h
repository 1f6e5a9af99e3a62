#pragma once

#include "bqge/Matrix3d.h"
#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"
#include "displaylist/core/DisplayListItem.h"
#include "pke/Allocator.h"
#include "qg/Point3f.h"
#include "qg/Vector3f.h"

#include <cstdint>
#include <vector>

/// The simple solids of manipulators, indicators and annotations: cones for arrow heads, cylinders for
/// shafts and spheres for handles. A unit shape draws and picks a tessellation in its own unit coordinates;
/// a placed shape adds a placement that maps the unit shape into the model. Unit coordinates: the cone has
/// its base circle of radius 1 in z = 0 and its apex at (0, 0, 1), without a base cap; the cylinder has
/// radius 1 around the z axis from z = 0 to z = 1, with both caps; the sphere has radius 1 about the origin.
class TNxDisplayListUnitCone : public TNxDisplayListItem {
public:
    template <class T> using Vector = std::vector<T, PKeAllocator<T>>;
    using PointVector = Vector<QGxPoint3f>;
    using NormalVector = Vector<QGxVector3f>;
    using IndexVector = Vector<std::uint32_t>;

    /// The segment count of the process-wide cone tessellation.
    static constexpr std::int32_t kSharedSegments = 8;

    TNxDisplayListUnitCone() = default;
    explicit TNxDisplayListUnitCone(const PKeStream* s) : TNxDisplayListItem(s) {}

    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    /// Whether a triangle of the process-wide cone meets the context's frustum.
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    BBox BoundingBox(TNxDLContext* context) override;
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    /// Draws the given triangle list, or the process-wide cone when `points` is null, in unit space.
    virtual void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs, const PointVector* points,
                        const NormalVector* normals);
    /// Picks the given triangle list, or the process-wide cone when `points` is null: a ray pick at
    /// tolerance 0 with the nearest hit, or in an area pick whether a triangle meets the frustum.
    virtual bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit, const PointVector* points,
                           const NormalVector* normals);

    /// Replaces the arrays by the cone of `segments` independent triangles with horizontal normals; none for
    /// a count of 0 or less.
    static void BuildConeTessellation(std::int32_t segments, PointVector& points, NormalVector& normals);
    /// The process-wide cone of `kSharedSegments` segments, made on first use and never destroyed.
    static const PointVector& SharedPoints();
    static const NormalVector& SharedNormals();

protected:
    /// Appends the class-name lines of the dump, then the item's.
    void DumpAs(CStringArray& lines, std::initializer_list<const wchar_t*> names) const;
};

/// A cone placed by a matrix: built from a base point p, an axis and three sizes a, b, c, it has its base
/// circle of radius c at distance b from p along the axis and its apex at distance a.
class TNxDisplayListCone : public TNxDisplayListUnitCone {
public:
    /// The identity placement.
    TNxDisplayListCone() = default;
    TNxDisplayListCone(const BqGePoint3d& p, const BqGeVector3d& axis, float a, float b, float c);
    explicit TNxDisplayListCone(const PKeStream* s) : TNxDisplayListUnitCone(s) {}

    PKeMetaType* GetMeta() const override;
    BBox BoundingBox(TNxDLContext* context) override;
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override;
    /// Under the placement.
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs, const PointVector* points,
                const NormalVector* normals) override;
    /// The pick carried into unit space and the hit back; a singular placement hits nothing.
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit, const PointVector* points,
                   const NormalVector* normals) override;
    using TNxDisplayListUnitCone::OnDraw;
    using TNxDisplayListUnitCone::OnQualify;

    /// Unit space to model space.
    const BqGeMatrix3d& GetPlacement() const { return m_Placement; }
    void SetPlacement(const BqGeMatrix3d& placement) {
        m_Placement = placement;
        Edited();
    }

    template <class Io> void Fields(Io& io) { io(m_Placement); }
    void Save(PKeStream& s) const;
    void Load(PKeStream& s);
    WBxResult Clone(TNxDisplayListCone* copy, PKeCloneCommander* commander) const;

private:
    BqGeMatrix3d m_Placement{};
};

/// A placed cone with a tessellation of its own segment count; at the shared count it draws the
/// process-wide cone and owns no arrays.
class TNxDisplayListRefinedCone : public TNxDisplayListCone {
public:
    /// The identity placement, the shared segment count, no arrays.
    TNxDisplayListRefinedCone() = default;
    TNxDisplayListRefinedCone(const BqGePoint3d& p, const BqGeVector3d& axis, float a, float b, float c,
                              std::int32_t segments);
    explicit TNxDisplayListRefinedCone(const PKeStream* s) : TNxDisplayListCone(s) {}

    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override;
    using TNxDisplayListCone::OnDraw;
    using TNxDisplayListCone::OnQualify;
    /// Whether the segment count is the shared one, so that the process-wide cone is drawn.
    virtual bool UsingRawDLCone() const { return m_NumSegments == kSharedSegments; }

    std::int32_t GetNumSegments() const { return m_NumSegments; }
    const PointVector& GetPoints() const { return m_Points; }
    const NormalVector& GetNormals() const { return m_Normals; }

    template <class Io> void Fields(Io& io) { io(m_Points, m_Normals); }
    void Save(PKeStream& s) const;
    /// The segment count is not stored: the shared one without points, else one per triangle.
    void Load(PKeStream& s);
    WBxResult Clone(TNxDisplayListRefinedCone* copy, PKeCloneCommander* commander) const;

private:
    void CopyConeData(TNxDisplayListRefinedCone& copy) const;

    std::int32_t m_NumSegments = kSharedSegments;
    PointVector m_Points{};
    NormalVector m_Normals{};
};

/// What the cylinder and the sphere share: an indexed triangle list with a normal per point, drawn and
/// picked in unit space.
class TNxDisplayListIndexedSolid : public TNxDisplayListItem {
public:
    using PointVector = TNxDisplayListUnitCone::PointVector;
    using NormalVector = TNxDisplayListUnitCone::NormalVector;
    using IndexVector = TNxDisplayListUnitCone::IndexVector;

    const PointVector& GetPoints() const { return m_Points; }
    const NormalVector& GetNormals() const { return m_Normals; }
    const IndexVector& GetIndices() const { return m_Indices; }

protected:
    TNxDisplayListIndexedSolid() = default;
    explicit TNxDisplayListIndexedSolid(const PKeStream* s) : TNxDisplayListItem(s) {}

    /// Filled indexed triangles on the context's draw target, in the current model space.
    void DrawUnit(TNxGraphicsContext* graphics) const;
    /// The ray pick at tolerance 0 with the nearest hit; false in an area pick. Triangles that name a point
    /// outside the array are skipped, as drawing skips them.
    bool QualifyUnit(TNxDLSelectionContext* context, BqGePoint3d& hit) const;
    /// Copies the arrays and `count` into `copy`.
    void CopySolidData(TNxDisplayListIndexedSolid& copy) const;

    PointVector m_Points{};
    NormalVector m_Normals{};
    IndexVector m_Indices{};
    /// The cylinder's segment count or the sphere's subdivision level.
    std::int32_t m_NumSegments = 0;
};

/// The unit cylinder of a segment count of at least 3: per segment four points (side bottom and top, cap
/// bottom and top) and four triangles (the side quad and one of each cap's fan).
class TNxDisplayListUnitCylinder : public TNxDisplayListIndexedSolid {
public:
    static constexpr std::int32_t kMinSegments = 3;

    explicit TNxDisplayListUnitCylinder(std::int32_t segments);
    explicit TNxDisplayListUnitCylinder(const PKeStream* s) : TNxDisplayListIndexedSolid(s) {}

    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    BBox BoundingBox(TNxDLContext* context) override;
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    std::int32_t GetNumSegments() const { return m_NumSegments; }

    /// Stream order: points, indices, normals, count.
    template <class Io> void Fields(Io& io) { io(m_Points, m_Indices, m_Normals, m_NumSegments); }
    void Save(PKeStream& s) const;
    void Load(PKeStream& s);
    WBxResult Clone(TNxDisplayListUnitCylinder* copy, PKeCloneCommander* commander) const;
};

/// A cylinder placed by a matrix: from a base point p along an axis, radius c, from distance a to distance b.
class TNxDisplayListCylinder : public TNxDisplayListUnitCylinder {
public:
    TNxDisplayListCylinder(const BqGePoint3d& p, const BqGeVector3d& axis, float a, float b, float c,
                           std::int32_t segments);
    explicit TNxDisplayListCylinder(const PKeStream* s) : TNxDisplayListUnitCylinder(s) {}

    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    /// The ray carried into unit space and the hit back; a singular placement hits nothing.
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    BBox BoundingBox(TNxDLContext* context) override;
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override;

    const BqGeMatrix3d& GetPlacement() const { return m_Placement; }

    template <class Io> void Fields(Io& io) { io(m_Placement); }
    void Save(PKeStream& s) const;
    void Load(PKeStream& s);
    WBxResult Clone(TNxDisplayListCylinder* copy, PKeCloneCommander* commander) const;

private:
    BqGeMatrix3d m_Placement{};
};

/// The unit sphere: a tetrahedron subdivided `level` times (midpoints not shared between triangles) and
/// projected onto the sphere; 4^(level + 1) points and triangles.
class TNxDisplayListUnitSphere : public TNxDisplayListIndexedSolid {
public:
    explicit TNxDisplayListUnitSphere(std::int32_t level);
    explicit TNxDisplayListUnitSphere(const PKeStream* s) : TNxDisplayListIndexedSolid(s) {}

    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    BBox BoundingBox(TNxDLContext* context) override;
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    std::int32_t GetLevel() const { return m_NumSegments; }

    /// Stream order: points, indices, normals, level.
    template <class Io> void Fields(Io& io) { io(m_Points, m_Indices, m_Normals, m_NumSegments); }
    void Save(PKeStream& s) const;
    void Load(PKeStream& s);
    WBxResult Clone(TNxDisplayListUnitSphere* copy, PKeCloneCommander* commander) const;
};

/// A sphere of radius r about p.
class TNxDisplayListSphere : public TNxDisplayListUnitSphere {
public:
    TNxDisplayListSphere(const BqGePoint3d& p, float r, std::int32_t level);
    explicit TNxDisplayListSphere(const PKeStream* s) : TNxDisplayListUnitSphere(s) {}

    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    /// The ray carried into unit space and the hit back; a singular placement hits nothing.
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    BBox BoundingBox(TNxDLContext* context) override;
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override;

    const BqGeMatrix3d& GetPlacement() const { return m_Placement; }

    template <class Io> void Fields(Io& io) { io(m_Placement); }
    void Save(PKeStream& s) const;
    void Load(PKeStream& s);
    WBxResult Clone(TNxDisplayListSphere* copy, PKeCloneCommander* commander) const;

private:
    BqGeMatrix3d m_Placement{};
};

PKeMetaType* _InitMeta(const TNxDisplayListUnitCone*);
PKeMetaType* _GetMeta(const TNxDisplayListUnitCone*);
PKeMetaType* _InitMeta(const TNxDisplayListCone*);
PKeMetaType* _GetMeta(const TNxDisplayListCone*);
PKeMetaType* _InitMeta(const TNxDisplayListRefinedCone*);
PKeMetaType* _GetMeta(const TNxDisplayListRefinedCone*);
PKeMetaType* _InitMeta(const TNxDisplayListUnitCylinder*);
PKeMetaType* _GetMeta(const TNxDisplayListUnitCylinder*);
PKeMetaType* _InitMeta(const TNxDisplayListCylinder*);
PKeMetaType* _GetMeta(const TNxDisplayListCylinder*);
PKeMetaType* _InitMeta(const TNxDisplayListUnitSphere*);
PKeMetaType* _GetMeta(const TNxDisplayListUnitSphere*);
PKeMetaType* _InitMeta(const TNxDisplayListSphere*);
PKeMetaType* _GetMeta(const TNxDisplayListSphere*);
