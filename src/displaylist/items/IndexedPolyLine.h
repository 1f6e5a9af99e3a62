#pragma once

#include "displaylist/core/DisplayListItem.h"
#include "displaylist/data/DataSets.h"

#include <algorithm>

/// Line strips drawn from shared data sets: coordinates with an optional index set, and optional normals,
/// colours and texture coordinates each with its own optional index set. The item does not own its sets;
/// a set that goes away first asks the item to let go of it. It is drawn but never picked, and its stored
/// form holds none of its sets.
class TNxDisplayListIndexedPolyLine : public TNxDisplayListItem, public TNxDataSetUser {
public:
    TNxDisplayListIndexedPolyLine() = default;
    explicit TNxDisplayListIndexedPolyLine(const PKeStream* s) : TNxDisplayListItem(s) {}
    TNxDisplayListIndexedPolyLine(const TNxDisplayListIndexedPolyLine&) = delete;
    TNxDisplayListIndexedPolyLine& operator=(const TNxDisplayListIndexedPolyLine&) = delete;

    PKeMetaType* GetMeta() const override;
    /// The item's own proxy, else its list's.
    SmartPtr<TNxModelProxy> GetModelProxy() const override;
    /// A level-of-detail parent keeps the proxy in the item's place.
    void SetModelProxy(SmartPtr<TNxModelProxy> proxy) override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    /// The coordinates the index set names (indices outside the set skipped), or every coordinate.
    BBox BoundingBox(TNxDLContext* context) override;
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    /// An indexed polyline in `segment` with a copy of each of its sets (one per role), so that it draws the
    /// same when the source's document is gone; a fresh item part.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;
    void ReleaseDataSet(EDataSetType type, const PKeIDed* set) override;
    std::uint64_t GeometryRevision() const override {
        return std::max(ReplacedRevision(), TNxNewestRevision(m_pCoordSet, m_pCoordIndexSet));
    }

    /// Empties every set the item uses (so every item sharing them sees them empty).
    virtual void Clear();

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
    TNxNormalSet* GetNormalSet() const { return m_pNormalSet; }
    void SetNormalSet(TNxNormalSet* set) { m_pNormalSet = set; }
    TNxIndexSet* GetNormalIndexSet() const { return m_pNormalIndexSet; }
    void SetNormalIndexSet(TNxIndexSet* set) { m_pNormalIndexSet = set; }
    TNxColorSet* GetColorSet() const { return m_pColorSet; }
    void SetColorSet(TNxColorSet* set) { m_pColorSet = set; }
    TNxIndexSet* GetColorIndexSet() const { return m_pColorIndexSet; }
    void SetColorIndexSet(TNxIndexSet* set) { m_pColorIndexSet = set; }
    TNxTexCoordSet* GetTexCoordSet() const { return m_pTexCoordSet; }
    void SetTexCoordSet(TNxTexCoordSet* set) { m_pTexCoordSet = set; }
    TNxIndexSet* GetTexCoordIndexSet() const { return m_pTexCoordIndexSet; }
    void SetTexCoordIndexSet(TNxIndexSet* set) { m_pTexCoordIndexSet = set; }

    /// The stored copy maps every set through the commander.
    WBxResult Clone(TNxDisplayListIndexedPolyLine* copy, PKeCloneCommander* commander) const;

private:
    template <class Map> BBox Box(Map&& map) const;
    /// Every set slot with its kind, in field order.
    template <class F> void ForEachSlot(F&& f) {
        f(m_pCoordSet, eCoordinateDataSet);
        f(m_pCoordIndexSet, eIndexDataSet);
        f(m_pNormalSet, eNormalDataSet);
        f(m_pNormalIndexSet, eIndexDataSet);
        f(m_pColorSet, eColorDataSet);
        f(m_pColorIndexSet, eIndexDataSet);
        f(m_pTexCoordSet, eTexCoordDataSet);
        f(m_pTexCoordIndexSet, eIndexDataSet);
    }

    TNxCoordinateSet* m_pCoordSet = nullptr;
    TNxIndexSet* m_pCoordIndexSet = nullptr;
    TNxNormalSet* m_pNormalSet = nullptr;
    TNxIndexSet* m_pNormalIndexSet = nullptr;
    TNxColorSet* m_pColorSet = nullptr;
    TNxIndexSet* m_pColorIndexSet = nullptr;
    TNxTexCoordSet* m_pTexCoordSet = nullptr;
    TNxIndexSet* m_pTexCoordIndexSet = nullptr;
};

PKeMetaType* _InitMeta(const TNxDisplayListIndexedPolyLine*);
PKeMetaType* _GetMeta(const TNxDisplayListIndexedPolyLine*);
