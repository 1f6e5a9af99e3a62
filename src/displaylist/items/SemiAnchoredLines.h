#pragma once

#include "displaylist/items/IndexedMesh.h"

/// Lines from fixed screen positions to model points: each pair of a coordinate-pair set gives a line from
/// its screen point, carried into model space as the view stands when drawn, to its model point. The item
/// does not own the pair set. It is drawn but never picked, and bounds itself by the origin since its ends
/// are placed at draw time.
class TNxDisplayListSemiAnchoredLines : public TNxDisplayListIndexedMesh {
public:
    /// The primitive kind the lines start with: line strips, no fill style.
    static constexpr std::int32_t kStyle = QGxDrawTarget::eLineStrip;

    TNxDisplayListSemiAnchoredLines();
    /// The indexed mesh's copy, then the pair set, shared; the style is the lines' own.
    explicit TNxDisplayListSemiAnchoredLines(const TNxDisplayListSemiAnchoredLines* source);
    explicit TNxDisplayListSemiAnchoredLines(const PKeStream* s) : TNxDisplayListIndexedMesh(s) {}

    PKeMetaType* GetMeta() const override;
    /// The box of the origin, whatever the coordinates.
    BBox BoundingBox(TNxDLContext* context) override;
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// Semi-anchored lines in `segment` with copies of every set, the pair set included.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void ReleaseDataSet(EDataSetType type, const PKeIDed* set) override;

    /// The number of pairs; 0 without a pair set.
    std::int32_t GetNumCoords() const override;
    /// The indexed mesh's sets, then the pair set.
    void Clear() override;
    /// The base's arrays; `shared` receives the line ends for the graphics context's current view.
    void GetGeometryDataSets(TNxGraphicsContext* graphics, TNxIndexedMeshArrays& arrays,
                             std::shared_ptr<std::vector<QGxPoint3f>>& shared) const override;
    bool PreCheckForOnDraw() const override { return m_pCoordinatesPairSet != nullptr; }

    TNxCoordinatesPairSet* GetCoordinatesPairSet() const { return m_pCoordinatesPairSet; }
    /// Also marks the pick data stale.
    void SetCoordinatesPairSet(TNxCoordinatesPairSet* set);

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult Clone(TNxDisplayListSemiAnchoredLines* copy, PKeCloneCommander* commander) const;

private:
    TNxCoordinatesPairSet* m_pCoordinatesPairSet = nullptr;
};

PKeMetaType* _InitMeta(const TNxDisplayListSemiAnchoredLines*);
PKeMetaType* _GetMeta(const TNxDisplayListSemiAnchoredLines*);
