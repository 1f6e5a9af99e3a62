#pragma once

#include "bqge/Array.h"
#include "bqge/Polyline3d.h"
#include "displaylist/core/DisplayListItem.h"
#include "pke/Allocator.h"
#include "qg/Point3f.h"
#include "qg/Resources.h"
#include "qg/Vector3f.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

/// Connected lines through single-precision points or, when disjoint, separate lines between consecutive
/// pairs of points. The base of the polyline set, which alone keeps render geometry for the draw target.
class TNxDisplayListPolyLine : public TNxDisplayListItem {
public:
    using PointVector = std::vector<QGxPoint3f, PKeAllocator<QGxPoint3f>>;

    TNxDisplayListPolyLine() = default;
    /// The points narrowed to single precision.
    explicit TNxDisplayListPolyLine(const std::vector<BqGePoint3d>& points);
    explicit TNxDisplayListPolyLine(const BqArray<BqGePoint3d>& points);
    /// The polyline's fit points in order.
    explicit TNxDisplayListPolyLine(const BqGePolyline3d& polyline);
    /// The item part as the item copy does it (attribute stack and model proxy shared), the points and the
    /// disjoint flag; no render geometry.
    explicit TNxDisplayListPolyLine(const TNxDisplayListPolyLine* source);
    /// As the pointer form: a copy never shares its source's render geometry.
    TNxDisplayListPolyLine(const TNxDisplayListPolyLine& other);
    explicit TNxDisplayListPolyLine(const PKeStream* s) : TNxDisplayListItem(s) {}
    /// Copies the item part, the points and the flag, and drops this item's render geometry.
    TNxDisplayListPolyLine& operator=(const TNxDisplayListPolyLine& other);
    ~TNxDisplayListPolyLine() override;

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    /// The item's own proxy, else its list's.
    SmartPtr<TNxModelProxy> GetModelProxy() const override;
    /// A level-of-detail parent keeps the proxy in the item's place.
    void SetModelProxy(SmartPtr<TNxModelProxy> proxy) override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    BBox BoundingBox(TNxDLContext* context) override;
    /// The points carried through the enclosing lists' transforms.
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// A polyline of the source's class in `segment` with the points and the flag; a fresh item part.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    /// Appends the point narrowed to single precision.
    virtual void AddPoint(const BqGePoint3d& p);
    /// Removes every point, keeping the capacity.
    virtual void Clear();

    /// The point pick: the first tested segment within the selection tolerance of the pick point.
    virtual bool OnPointQualify(TNxDLSelectionContext* context, BqGePoint3d& hit);

    bool GetDisjoint() const { return m_bDisjoint; }
    void SetDisjoint(bool disjoint) {
        m_bDisjoint = disjoint;
        Edited();
    }
    std::int32_t GetNumPoints() const { return static_cast<std::int32_t>(m_vPoints.size()); }
    /// Removes every point and reserves room for `count`.
    void SetNumPoints(std::int32_t count);
    /// The first and last points widened; the origin without points.
    BqGePoint3d GetStartPt() const;
    BqGePoint3d GetEndPt() const;
    std::vector<BqGePoint3d> GetPoints() const;
    /// Replace `out` by the points.
    void GetPoints(std::vector<BqGePoint3d>& out) const;
    void GetPoints(std::vector<QGxPoint3f>& out) const;
    const PointVector& GetPointsRef() const { return m_vPoints; }
    void SetPoints(const std::vector<BqGePoint3d>& points);
    void SetPoints(const std::vector<QGxPoint3f>& points);

    /// The render geometry a draw target keeps for the item; null until a polyline set is first drawn.
    QGxGeometryResource* GetGeometryResource() const { return m_pGeometryResource.get(); }
    /// Drops the render geometry, so that the next draw uploads the points again.
    void InvalidateCachedGeometry();

    template <class Io> void Fields(Io& io) { io(m_vPoints, m_bDisjoint); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    /// The first stored form: the points only.
    void LoadMigrate(PKeStream& stream);
    WBxResult Clone(TNxDisplayListPolyLine* copy, PKeCloneCommander* commander) const;

protected:
    /// The segments a pick tests, as point index pairs: consecutive points, or every other pair when
    /// disjoint.
    template <class F> void ForEachSegment(F&& f) const;
    /// Ray pick over `segments(f)`: the hit nearest the ray's start among those within tolerance.
    template <class Segments> bool RayQualify(TNxDLSelectionContext* context, BqGePoint3d& hit, Segments&& segments);
    /// The pick point in the item's model space.
    bool ModelPickPoint(TNxDLSelectionContext* context, BqGePoint3d& p) const;
    void AppendPoint(const BqGePoint3d& p);
    /// Makes the render geometry holder when there is none.
    QGxGeometryResource* EnsureGeometryResource();
    PointVector& MutablePoints() { return m_vPoints; }

private:
    PointVector m_vPoints{};
    /// Owned: a copy starts with none of its own.
    std::unique_ptr<QGxGeometryResource> m_pGeometryResource{};
    bool m_bDisjoint = false;
};

/// A polyline that carries the normals at its two ends, for the graphics system's line ends.
class TNxDisplayListEnhancedPolyline : public TNxDisplayListPolyLine {
public:
    TNxDisplayListEnhancedPolyline() = default;
    TNxDisplayListEnhancedPolyline(const std::vector<BqGePoint3d>& points, const QGxVector3f& startNormal,
                                   const QGxVector3f& endNormal);
    TNxDisplayListEnhancedPolyline(const TNxDisplayListEnhancedPolyline& other) = default;
    explicit TNxDisplayListEnhancedPolyline(const PKeStream* s) : TNxDisplayListPolyLine(s) {}
    TNxDisplayListEnhancedPolyline& operator=(const TNxDisplayListEnhancedPolyline& other) = default;

    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    /// An enhanced polyline in `segment` with the points, the flag and both normals.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;

    const QGxVector3f& GetStartPointNormal() const { return m_startPointNormal; }
    const QGxVector3f& GetEndPointNormal() const { return m_endPointNormal; }
    void SetStartPointNormal(const QGxVector3f& n) { m_startPointNormal = n; }
    void SetEndPointNormal(const QGxVector3f& n) { m_endPointNormal = n; }

    template <class Io> void Fields(Io& io) { io(m_startPointNormal, m_endPointNormal); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(TNxDisplayListEnhancedPolyline* copy, PKeCloneCommander* commander) const;

private:
    QGxVector3f m_startPointNormal{};
    QGxVector3f m_endPointNormal{};
};

/// Several polylines drawn as one strip list: the points of each follow one another, and the lengths say
/// how many points each has. The draw target keeps the uploaded strips in the set's render geometry, which
/// every edit drops. Lengths that reach beyond the points are cut at the last point, in drawing and
/// picking alike.
class TNxDisplayListPolyLineSet : public TNxDisplayListPolyLine {
public:
    using LengthVector = std::vector<std::uint32_t, PKeAllocator<std::uint32_t>>;
    using IdVector = std::vector<QGxDisplayListMeshIds, PKeAllocator<QGxDisplayListMeshIds>>;

    TNxDisplayListPolyLineSet();
    /// No ids record: the stored form and the stored clone give it one.
    explicit TNxDisplayListPolyLineSet(const PKeStream* s) : TNxDisplayListPolyLine(s) {}
    TNxDisplayListPolyLineSet(const TNxDisplayListPolyLineSet&) = delete;
    TNxDisplayListPolyLineSet& operator=(const TNxDisplayListPolyLineSet&) = delete;
    ~TNxDisplayListPolyLineSet() override;

    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// A set in `segment` with the points and the lengths; no flag, ids or render geometry.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override;
    /// The first point opens the first polyline; later points extend the last one.
    void AddPoint(const BqGePoint3d& p) override;
    /// Empties the points, the lengths and the ids.
    void Clear() override;
    /// A set with a model proxy and a non-scalable attribute away from the origin is hit near that anchor;
    /// otherwise the first segment within the selection tolerance of the pick point.
    bool OnPointQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    /// Releases the spare capacity of the lengths and the points.
    virtual void Trim();

    /// Appends the points as one more polyline.
    void AddPolyline(const std::vector<BqGePoint3d>& points);
    /// Does nothing without an ids record.
    void AddIds(const QGxDisplayListMeshIds& ids);
    const LengthVector& GetLengths() const { return m_lengths; }
    /// Reserves room for that many points and lengths.
    void SetCounts(std::int32_t points, std::int32_t polylines);
    const IdVector* GetIds() const { return m_pMeshIds.get(); }
    /// Each polyline's first point and point count, cut to the points there are; lengths of 0 are kept.
    template <class F> void ForEachPolyline(F&& f) const;

    template <class Io> void Fields(Io& io) { io(m_lengths); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(TNxDisplayListPolyLineSet* copy, PKeCloneCommander* commander) const;

private:
    LengthVector m_lengths{};
    /// Transient; owned, in the item's segment.
    std::unique_ptr<IdVector> m_pMeshIds{};
};

template <class F> void TNxDisplayListPolyLineSet::ForEachPolyline(F&& f) const {
    std::size_t first = 0;
    const std::size_t count = GetPointsRef().size();
    for (std::uint32_t length : m_lengths) {
        const std::size_t n = std::min<std::size_t>(length, count - first);
        f(first, n);
        first += n;
    }
}

PKeMetaType* _InitMeta(const TNxDisplayListPolyLine*);
PKeMetaType* _GetMeta(const TNxDisplayListPolyLine*);
PKeMetaType* _InitMeta(const TNxDisplayListEnhancedPolyline*);
PKeMetaType* _GetMeta(const TNxDisplayListEnhancedPolyline*);
PKeMetaType* _InitMeta(const TNxDisplayListPolyLineSet*);
PKeMetaType* _GetMeta(const TNxDisplayListPolyLineSet*);
