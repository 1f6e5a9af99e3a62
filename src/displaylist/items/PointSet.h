#pragma once

#include "displaylist/core/DisplayListItem.h"
#include "displaylist/data/DataSets.h"

#include <algorithm>
#include <cstdint>

/// One marker per point of a shared coordinate set, or per point an index set names, drawn at a
/// constant screen size. The item does not own its sets; a set that goes away first asks it to let go.
class TNxDisplayListPointSet : public TNxDisplayListItem, public TNxDataSetUser {
public:
    TNxDisplayListPointSet() = default;
    explicit TNxDisplayListPointSet(std::int32_t symbol) : m_markerSymbol(symbol) {}
    /// Shares the source's sets.
    TNxDisplayListPointSet(const TNxDisplayListPointSet& other) = default;
    explicit TNxDisplayListPointSet(const PKeStream* s) : TNxDisplayListItem(s) {}
    TNxDisplayListPointSet& operator=(const TNxDisplayListPointSet& other) = default;

    PKeMetaType* GetMeta() const override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    /// The points drawn; empty without coordinates.
    BBox BoundingBox(TNxDLContext* context) override;
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    /// Ray and point picks of the point nearest the ray (or the pick point); on a hit the context's hit
    /// point and index name it. The parent list's highlight-point flag takes the result.
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    /// Hit when any point drawn lies in the frustum; the parent's highlight-point flag takes the result.
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// A point set in `segment` with copies of both sets (never the source's own), the symbol and the scale.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToXML(TNxXMLContext* context) const override;
    void ReleaseDataSet(EDataSetType type, const PKeIDed* set) override;
    std::uint64_t GeometryRevision() const override {
        return std::max(ReplacedRevision(), TNxNewestRevision(m_pCoordSet, m_pCoordIndexSet));
    }

    TNxCoordinateSet* GetCoordinateSet() const { return m_pCoordSet; }
    void SetCoordinateSet(TNxCoordinateSet* set) {
        m_pCoordSet = set;
        Replaced();
    }
    TNxIndexSet* GetCoordinateIndexSet() const { return m_pCoordIndexSet; }
    void SetCoordinateIndexSet(TNxIndexSet* set) {
        m_pCoordIndexSet = set;
        Replaced();
    }
    float GetScaleFactor() const { return m_scaleFactor; }
    /// Ignored unless `f` > 0.
    void SetScaleFactor(float f) {
        if (f > 0) {
            m_scaleFactor = f;
            Edited();
        }
    }
    std::int32_t GetMarkerSymbol() const { return m_markerSymbol; }
    void SetMarkerSymbol(std::int32_t symbol) {
        m_markerSymbol = symbol;
        Edited();
    }

    /// Calls `f(index, point)` for every point drawn, in order: those the index set names inside the
    /// coordinates, or every coordinate when the index set is missing or empty.
    template <class F> void ForEachPoint(F&& f) const;

    template <class Io> void Fields(Io& io) { io(m_pCoordSet, m_pCoordIndexSet, m_scaleFactor, m_markerSymbol); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult Clone(TNxDisplayListPointSet* copy, PKeCloneCommander* commander) const;

private:
    void SetParentHighlight(bool hit);

    TNxCoordinateSet* m_pCoordSet = nullptr;
    TNxIndexSet* m_pCoordIndexSet = nullptr;
    float m_scaleFactor = 1.0f;
    std::int32_t m_markerSymbol = 0;
};

template <class F> void TNxDisplayListPointSet::ForEachPoint(F&& f) const {
    if (!m_pCoordSet)
        return;
    const TNxCoordinateSet::Array& points = m_pCoordSet->GetRef();
    if (!m_pCoordIndexSet || m_pCoordIndexSet->Size() == 0) {
        for (std::size_t i = 0; i < points.size(); ++i)
            f(static_cast<std::int32_t>(i), points[i]);
        return;
    }
    for (const std::uint32_t i : m_pCoordIndexSet->GetRef())
        if (i < points.size())
            f(static_cast<std::int32_t>(i), points[i]);
}

PKeMetaType* _InitMeta(const TNxDisplayListPointSet*);
PKeMetaType* _GetMeta(const TNxDisplayListPointSet*);
