#pragma once

#include "displaylist/core/DisplayListItem.h"
#include "displaylist/data/DataSets.h"
#include "displaylist/data/ImageSet.h"
#include "displaylist/picking/MeshPickAccel.h"
#include "pke/Allocator.h"
#include "qg/DrawTarget.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class TNxDisplayListMeshAction;

/// The arrays an indexed mesh draws from, each empty when its slot is.
struct TNxIndexedMeshArrays {
    std::span<const QGxPoint3f> points;
    std::span<const std::uint32_t> coordIndices;
    std::span<const QGxVector3f> normals;
    std::span<const std::uint32_t> normalIndices;
    std::span<const QGxColor> colors;
    std::span<const std::uint32_t> colorIndices;
    std::span<const QGxTexCoord2> texCoords;
    std::span<const std::uint32_t> texCoordIndices;
};

/// Points, lines or triangles drawn from shared data sets: coordinates with an optional index set, and
/// optional normals, colours and texture coordinates each with its own optional index set, bound per
/// vertex, per primitive, per strip or once. A strip mesh carries the vertex count of each strip. The
/// mesh does not own its sets; a set that goes away first asks the mesh to let go of it.
class TNxDisplayListIndexedMesh : public TNxDisplayListItem, public TNxDataSetUser {
public:
    using StripLengths = std::vector<std::int32_t, PKeAllocator<std::int32_t>>;
    static constexpr std::uint32_t kDefaultStyle = 0x103;
    static constexpr std::uint32_t kSilhouettesBit = 0x80000000u;

    TNxDisplayListIndexedMesh() = default;
    /// Copies the item part, the style, the data-set pointers, the image index, the strip lengths and the
    /// bindings.
    explicit TNxDisplayListIndexedMesh(const TNxDisplayListIndexedMesh* source);
    explicit TNxDisplayListIndexedMesh(const PKeStream* s) : TNxDisplayListItem(s) {}
    TNxDisplayListIndexedMesh(const TNxDisplayListIndexedMesh&) = delete;
    TNxDisplayListIndexedMesh& operator=(const TNxDisplayListIndexedMesh&) = delete;
    ~TNxDisplayListIndexedMesh() override;

    PKeMetaType* GetMeta() const override;
    SmartPtr<TNxModelProxy> GetModelProxy() const override;
    void SetModelProxy(SmartPtr<TNxModelProxy> proxy) override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    BBox BoundingBox(TNxDLContext* context) override;
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum) override;
    /// An indexed mesh in `segment` with copies of every data set (one per role), the style, the strip
    /// lengths and the bindings.
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;
    void ReleaseDataSet(EDataSetType type, const PKeIDed* set) override;
    std::uint64_t GeometryRevision() const override {
        return std::max(ReplacedRevision(), TNxNewestRevision(m_pCoordSet, m_pCoordIndexSet));
    }

    /// The coordinate index count with an index set, else the coordinate count; 0 without coordinates.
    virtual std::int32_t GetNumCoords() const;
    /// Empties every set the mesh uses (so every mesh sharing them sees them empty).
    virtual void Clear();
    /// The element arrays of the sets; `shared` receives positions made at draw time, if any.
    virtual void GetGeometryDataSets(TNxGraphicsContext* graphics, TNxIndexedMeshArrays& arrays,
                                     std::shared_ptr<std::vector<QGxPoint3f>>& shared) const;
    /// Whether there is anything to draw from.
    virtual bool PreCheckForOnDraw() const { return m_pCoordSet != nullptr; }

    /// Hands every primitive of `count` sequence entries from `start` (both -1: all) to `action`.
    /// Primitives that name a coordinate outside the set are skipped.
    void TraverseMesh(TNxDisplayListMeshAction* action, std::int32_t start, std::int32_t count) const;
    /// The walk that matches what is drawn: strip by strip when the mesh has strip lengths.
    void TraverseDrawn(TNxDisplayListMeshAction* action) const;

    // Sets. `SetCoordinateSet` and `SetCoordinateIndexSet` mark the pick data stale.
    TNxCoordinateSet* GetCoordinateSet() const { return m_pCoordSet; }
    void SetCoordinateSet(TNxCoordinateSet* set);
    TNxIndexSet* GetCoordinateIndexSet() const { return m_pCoordIndexSet; }
    void SetCoordinateIndexSet(TNxIndexSet* set);
    /// The coordinate index set when it holds an index; null when it is missing or empty, and the
    /// coordinates are then drawn, boxed and picked in order.
    const TNxIndexSet* GetDrawnCoordinateIndexSet() const {
        return m_pCoordIndexSet && m_pCoordIndexSet->Size() != 0 ? m_pCoordIndexSet : nullptr;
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

    /// Marker images; not owned, and null once the set has been deleted.
    TNxImageSet* GetImageSet() const { return m_pImageSet.GetTarget(); }
    void SetImageSet(TNxImageSet* set) { m_pImageSet = set; }
    std::int32_t GetImageIndex() const { return m_imageIndex; }
    void SetImageIndex(std::int32_t index) { m_imageIndex = index; }
    QGxDrawTarget::EColorBinding GetColorBinding() const { return m_colorBinding; }
    void SetColorBinding(QGxDrawTarget::EColorBinding b) { m_colorBinding = b; }
    QGxDrawTarget::ENormalBinding GetNormalBinding() const { return m_normalBinding; }
    void SetNormalBinding(QGxDrawTarget::ENormalBinding b) { m_normalBinding = b; }
    /// Replaces bits 0 to 30, keeping the silhouettes bit.
    void SetStyle(std::int32_t style);
    std::uint32_t GetStyle() const { return m_meshStyle & ~kSilhouettesBit; }
    /// The primitive kind: the low byte of the style, a `QGxDrawTarget` primitive.
    std::uint32_t Kind() const { return m_meshStyle & 0xff; }
    std::uint32_t GetStyleWord() const { return m_meshStyle; }
    void SetEnableSilhouettes(bool on);
    bool GetEnableSilhouettes() const { return (m_meshStyle & kSilhouettesBit) != 0; }
    void SetStripLengths(std::vector<std::int32_t> lengths);
    /// Replaces `out`.
    void GetStripLengths(std::vector<std::int32_t>& out) const {
        out.assign(m_stripLengths.begin(), m_stripLengths.end());
    }
    BqGePoint3d GetStartCoord() const { return {}; }
    BqGePoint3d GetEndCoord() const { return {}; }
    /// Whether the pick data must be rebuilt from the sets before the next pick or draw.
    bool IsPreCheckPending() const { return m_bPreCheck != 0; }
    /// The ray-pick accelerator of a segment or triangle list, made by its first ray pick while "UseAccel" is
    /// on; null before, and again after the coordinate set, its index set or the kind is replaced. A pick
    /// after a change inside either set makes it again.
    const MeshPickAccelHolder* GetPickAccel() const { return m_pPickAccel.get(); }

    // Stored form.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult Clone(TNxDisplayListIndexedMesh* copy, PKeCloneCommander* commander) const;

private:
    /// Drops the pick accelerator and marks the pick data stale.
    void InvalidatePickData();
    bool HasStrips() const;
    /// Every set slot with its kind, in stored order.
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

    std::uint32_t m_meshStyle = kDefaultStyle;
    TNxCoordinateSet* m_pCoordSet = nullptr;
    TNxIndexSet* m_pCoordIndexSet = nullptr;
    TNxNormalSet* m_pNormalSet = nullptr;
    TNxIndexSet* m_pNormalIndexSet = nullptr;
    TNxColorSet* m_pColorSet = nullptr;
    TNxIndexSet* m_pColorIndexSet = nullptr;
    TNxTexCoordSet* m_pTexCoordSet = nullptr;
    TNxIndexSet* m_pTexCoordIndexSet = nullptr;
    PKeRef<TNxImageSet> m_pImageSet{};
    std::int32_t m_imageIndex = -1;
    StripLengths m_stripLengths{};
    QGxDrawTarget::EColorBinding m_colorBinding = QGxDrawTarget::eOverallColor;
    QGxDrawTarget::ENormalBinding m_normalBinding = QGxDrawTarget::ePerVertexNormals;
    std::unique_ptr<MeshPickAccelHolder> m_pPickAccel{};
    std::uint8_t m_bPreCheck = 1;
};

PKeMetaType* _InitMeta(const TNxDisplayListIndexedMesh*);
PKeMetaType* _GetMeta(const TNxDisplayListIndexedMesh*);
