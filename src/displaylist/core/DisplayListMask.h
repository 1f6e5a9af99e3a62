#pragma once

#include "bqge/Point3d.h"
#include "displaylist/core/DisplayList.h"
#include "pke/Allocator.h"
#include "pke/VMeta.h"

#include <cstdint>
#include <vector>

class TNxDisplayListMask;
class TNxTextStyleManager;

/// The window outlines of one mask (or of a group of sibling masks): four points a window, in the mask
/// list's coordinates, with the two triangles of each window, and the same points carried into the
/// current view. A plain value that its mask owns; its vectors live in the mask's segment.
class TNxStencilWindows {
public:
    using PointVector = std::vector<BqGePoint3d, PKeAllocator<BqGePoint3d>>;
    using IndexVector = std::vector<std::uint32_t, PKeAllocator<std::uint32_t>>;
    using BitVector = std::vector<bool, PKeAllocator<bool>>;
    using MaskVector = std::vector<PKeRef<TNxDisplayListMask>, PKeAllocator<PKeRef<TNxDisplayListMask>>>;

    enum EFlags : std::uint32_t { eDivideTextBoxes = 1, eStencilOnlyText = 2 };
    static constexpr double kDefaultTextGap = 0.08;

    TNxStencilWindows() = default;
    /// The load path: the same state as a new value.
    explicit TNxStencilWindows(const PKeStream*) {}
    TNxStencilWindows(const TNxStencilWindows& other);
    TNxStencilWindows& operator=(const TNxStencilWindows& other);

    /// Gathers the window outlines of the mask items of `mask`. Without a graphics context the global one
    /// serves; the text style manager is the one in force, else `manager`, else the document's or the
    /// scene manager's.
    void CacheOutbox(PKeRef<TNxDisplayListMask> mask, TNxGraphicsContext* graphics, TNxTextStyleManager* manager);
    /// Carries the cached outlines into the view: `view` is the camera's viewing matrix, `start` the
    /// matrix the mask is drawn under (a highlight's).
    void TransformOutbox(PKeRef<TNxDisplayListMask> mask, const BqGeMatrix3d& view, const BqGeMatrix3d& start);
    /// Empties the outlines, their triangles and the window bits.
    void ClearCache();
    /// Adds `m` × the item's transform, and the always-readable placement the item's attributes give.
    static void ApplyListXform(BqGeMatrix3d& m, TNxDisplayListItem* item, const BqGeMatrix3d& view);

    const PointVector& GetCachedOutBox() const { return m_cachedOutBox; }
    const PointVector& GetTransformedOutBox() const { return m_transformedOutBox; }
    void SetTransformedOutBox(const PointVector& points) { m_transformedOutBox.assign(points.begin(), points.end()); }
    const IndexVector& GetCachedConn() const { return m_cachedConn; }
    const BitVector& GetWindowBits() const { return m_windowBits; }
    bool IsFlag(std::uint32_t flag) const { return (m_flags & flag) == flag; }
    void SetFlag(std::uint32_t flag, bool on = true) { m_flags = on ? (m_flags | flag) : (m_flags & ~flag); }
    double GetTextGap() const { return m_textGap; }
    void SetTextGap(double gap) { m_textGap = gap; }
    void PushMask(PKeRef<TNxDisplayListMask> mask) { m_masks.push_back(std::move(mask)); }
    void ClearMasks() { m_masks.clear(); }
    const MaskVector& GetMasks() const { return m_masks; }
    bool HasSiblings() const { return !m_masks.empty(); }
    PKeAuxData* GetObAuxData() const { return m_auxData.Get(); }
    void SetObAuxData(PKeAuxData* data) { m_auxData = data; }
    PKeAuxDataPtr& AuxDataPtr() { return m_auxData; }

    // Stored form (an embedded value of its mask).
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult Clone(TNxStencilWindows* copy, PKeCloneCommander* commander) const;

private:
    void CacheBoundingBoxWithRotate(TNxDisplayListItem* item, TNxDLContext& context);
    void AddPoints(const BqGePoint3d (&points)[4]);
    void AddBBox(const BBox& box, const BqGeMatrix3d& m);
    bool PrepareAlwaysReadableXForms(TNxDisplayListItem* item, const BqGeMatrix3d& m, const BqGeMatrix3d& view,
                                     std::size_t& window, std::size_t& point);
    void PrepareTransformBox(const BqGeMatrix3d& m, std::size_t& window, std::size_t& point);

    PointVector m_cachedOutBox{};
    PointVector m_transformedOutBox{};
    IndexVector m_cachedConn{};
    BitVector m_windowBits{};
    std::uint32_t m_flags = 0;
    double m_textGap = kDefaultTextGap;
    MaskVector m_masks{};
    PKeAuxDataPtr m_auxData{};
};

/// A list whose first `GetMask()` items (text with its leaders, typically) are drawn as they are, while the
/// rest is kept out of where they are: through the draw target's mask with precomputed windows, through
/// clip bands around their device box when the target has no mask, or, for consumers that need
/// geometry, in a clipped copy of the list.
class TNxDisplayListMask : public TNxDisplayList {
public:
    TNxDisplayListMask() = default;
    /// Copies of the source's items (empty slots kept, so that the count still names the mask items) and
    /// its mask count; no stencil windows.
    explicit TNxDisplayListMask(PKeRef<TNxDisplayListMask> source);
    explicit TNxDisplayListMask(const PKeStream* stream) : TNxDisplayList(stream) {}
    ~TNxDisplayListMask() override;

    PKeMetaType* GetMeta() const override;
    bool IsSpatializable() const override { return true; }
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    std::int32_t GetMask() const { return m_mask; }
    void SetMask(std::int32_t mask) {
        m_mask = mask;
        Edited();
    }
    TNxStencilWindows* GetStencilWindows() const { return m_stencilWindows; }
    /// Takes over `windows`, which lives in this list's segment (`NewStencilWindows`); the old one is deleted.
    void SetStencilWindows(TNxStencilWindows* windows);
    /// A new, empty stencil windows value in this list's segment, set as its own.
    TNxStencilWindows* NewStencilWindows();
    void SetDivideTextBoxes();
    void SetStencilOnlyText();
    void SetStencilTextGap(double gap);
    /// Caches the window outlines without a graphics context of the caller's.
    void UpdateStencil(TNxTextStyleManager* manager);
    /// A copy of the list in the document's transient segment whose masked lines and arcs stop at the
    /// windows, as the view `view` shows them; null when the list is not masked by windows or the copy
    /// cannot be made. The caller destroys it.
    PKeRef<TNxDisplayListMask> CreateClippedDisplayListCopy(const BqGeMatrix3d& view);

    /// Whether the mask count is usable: at least `minimum`, within the slots, and short of all of them
    /// unless sibling masks bring windows of their own.
    bool MaskInRange(std::int32_t minimum) const;
    /// Appends the transformed windows of a mask drawn by windows, its triangles' indices shifted past
    /// the points already there.
    static void CollectWindows(TNxDisplayListMask* mask, TNxStencilWindows::PointVector& points,
                               TNxStencilWindows::IndexVector& indices);

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext& context) { FixPtrs(context); }
    WBxResult Clone(TNxDisplayListMask* copy, PKeCloneCommander* commander) const;

private:
    void DrawMaskItems(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs, BBox* deviceBox);
    void DrawMaskedItems(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs);
    void DrawInBands(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs, const BBox& deviceBox);
    void DrawByWindows(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs, const BqGeMatrix3d& start);
    void FreeStencilWindows();
    /// Removes the empty slots after the mask items, keeping the order.
    void CompactMaskedItems();

    std::int32_t m_mask = 0;
    TNxStencilWindows* m_stencilWindows = nullptr; ///< owned, in the list's segment
};

PKeMetaType* _InitMeta(const TNxStencilWindows*);
PKeMetaType* _GetMeta(const TNxStencilWindows*);
PKeMetaType* _InitMeta(const TNxDisplayListMask*);
PKeMetaType* _GetMeta(const TNxDisplayListMask*);
