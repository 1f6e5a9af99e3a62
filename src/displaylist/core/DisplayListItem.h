#pragma once

#include "bqge/Matrix3d.h"
#include "pke/CountedObj.h"
#include "pke/IDed.h"
#include "pke/Ref.h"
#include "pke/SmartPtr.h"
#include "primattr/PrimAttrStack.h"
#include "primattr/PrimitiveAttr.h"
#include "scene/BBox.h"
#include "win/String.h"

#include <cstdint>
#include <vector>

class PKeSegment;
class PKeStream;
class PKeMetaContext;
class PKeCloneCommander;
class TNxDisplayList;
class TNxDisplayListItem;
class TNxDLContext;
class TNxDLSelectionContext;
class TNxFrustumContext;
class TNxGraphicsContext;
class TNxPrimAttrCtx;
class TNxPrimAttrStack;
class TNxXMLContext;

/// What a model object supplies to draw and bound itself through the display list: the model side's view
/// of one item. Counted; subclasses are made by the host.
class TNxModelProxy : public PKeCountedObj {
public:
    TNxModelProxy() = default;
    TNxModelProxy(const TNxModelProxy& other) : PKeCountedObj(other) {}
    explicit TNxModelProxy(const PKeStream*) {}
    TNxModelProxy& operator=(const TNxModelProxy&) { return *this; }
    ~TNxModelProxy() override = default;
    PKeMetaType* GetMeta() const override;

    virtual void ProxyOperation() = 0;
    virtual void Draw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) = 0;
    /// In the root list's space.
    virtual BBox BoundingBox() = 0;
    virtual PKeRef<PKeIDed> GetPKeRef() { return {}; }
    virtual std::int32_t GetProxyID() { return 0; }
};

/// A model proxy that stands for one display-list item. Subclasses supply the model side.
class TNxDLModelProxy : public TNxModelProxy {
public:
    TNxDLModelProxy() = default;
    TNxDLModelProxy(const TNxDLModelProxy& other) : TNxModelProxy(other), m_item(other.m_item) {}
    explicit TNxDLModelProxy(const PKeStream* s) : TNxModelProxy(s) {}
    ~TNxDLModelProxy() override = default;
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    PKeMetaType* GetMeta() const override;

    /// The item out of its list, under its ancestors' transforms and attributes.
    void Draw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    /// The item's box carried into the root list's space; empty without an item.
    BBox BoundingBox() override;
    virtual void SetDisplayListItem(PKeRef<TNxDisplayListItem> item) { m_item = std::move(item); }
    virtual PKeRef<TNxDisplayListItem> GetDisplayListItem() const { return m_item; }
    virtual bool GetNetXform(BqGeMatrix3d& matrix) const;

    template <class Io> void Fields(Io& io) { io(m_item); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    /// An older stored form carries nothing of the proxy's own.
    void LoadMigrate(PKeStream&) {}
    void FixPtrs(PKeMetaContext& context);
    WBxResult Clone(TNxDLModelProxy* copy, PKeCloneCommander* commander) const;

private:
    PKeRef<TNxDisplayListItem> m_item{};
};

/// Every drawable thing of a scene: it draws itself onto a draw target, bounds itself, hit-tests itself and
/// copies itself. Items live in storage segments and are reached through handles; the list that is an
/// item's parent owns it.
class TNxDisplayListItem : public PKeIDed {
public:
    using EPrimitiveAttrType = TNxPrimitiveAttr::EPrimitiveAttrType;
    enum EFlags : std::uint32_t {
        e2DComponent = 1,
        eNeedReorderText = 2,
        eNeedHighlightPoint = 4,
        eIsComplexText = 8,
        eClipped = 16,
        eMaskByStencilWindows = 32,
    };
    /// The attribute kinds that draw an item in screen space: non-scalable, billboard, view placement.
    static constexpr std::uint32_t k2DAttributeMask = (1u << TNxPrimitiveAttrType::eNonScalable) |
                                                      (1u << TNxPrimitiveAttrType::eBillboard) |
                                                      (1u << TNxPrimitiveAttrType::eViewPlacement);

    TNxDisplayListItem() = default;
    /// Copies the id, parent and flags and shares the attribute stack and the model proxy.
    TNxDisplayListItem(const TNxDisplayListItem& other);
    explicit TNxDisplayListItem(const PKeStream*) {}
    TNxDisplayListItem& operator=(const TNxDisplayListItem& other);
    /// Leaves the parent's slot empty.
    ~TNxDisplayListItem() override;

    void Dump_Name(std::vector<WBxString16>& names) const override;
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;

    /// False: a leaf has no transform of its own.
    virtual bool GetTransform(BqGeMatrix3d& matrix) const;
    virtual SmartPtr<TNxModelProxy> GetModelProxy() const { return m_spModelProxy; }
    virtual void SetModelProxy(SmartPtr<TNxModelProxy> proxy) { m_spModelProxy = std::move(proxy); }
    /// Whether a spatial index may hold the item's box (lists answer false and are walked instead).
    virtual bool IsSpatializable() const { return true; }
    /// Draws the item within its list: its attributes, the visibility tests and the passes around `OnDraw`.
    virtual void Draw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs);
    /// Draws the item out of its list, under its ancestors except the `outerLevels` outermost ones.
    virtual void DrawInContext(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs, int outerLevels);
    virtual void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) = 0;
    /// In the item's model space.
    virtual BBox BoundingBox(TNxDLContext* context) = 0;
    /// In device space: the model box's corners mapped by the context's draw target.
    virtual BBox BoundingBox2d(TNxDLContext* context);
    virtual BBox BoundingBoxInWorld(TNxDLContext* context) = 0;
    /// The pick test within the item's list; hits go to the context's selector. True when a selection was
    /// added for this item.
    virtual bool Qualify(TNxDLSelectionContext* context, BqGePoint3d& hit);
    /// The leaf test, in the item's model space.
    virtual bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit);
    virtual bool OnFrustumQualify(TNxDLSelectionContext* context, TNxFrustumContext* frustum);
    /// A new item of the same class in `segment` made from the item's own geometry.
    virtual PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) = 0;
    virtual void Enable2DComponent(bool on);
    virtual bool Has2DComponent() const;
    virtual void AddToDump(CStringArray& lines) const;
    virtual void AddToXML(TNxXMLContext* context) const;
    virtual bool is_display_item() const { return true; }
    virtual bool is_display_list() const { return false; }
    virtual TNxDisplayList* display_list() { return nullptr; }

    std::int32_t GetItemID() const { return m_itemID; }
    void SetItemID(std::int32_t id) { m_itemID = id; }
    PKeRef<TNxDisplayList> GetParent() const { return m_parent; }
    void SetParent(PKeRef<TNxDisplayList> parent) { m_parent = std::move(parent); }
    std::uint32_t GetFlags() const { return m_flags; }
    /// A change of the 2D-component flag counts as an edit (`Revision`): it moves the item out of or into a
    /// spatial index. The other flags are set while drawing and picking, and do not.
    void SetFlags(std::uint32_t flags);
    bool IsFlag(std::uint32_t mask) const { return (m_flags & mask) == mask; }
    void SetFlag(std::uint32_t mask, bool on) { SetFlags(on ? (m_flags | mask) : (m_flags & ~mask)); }
    /// The state of what the item draws and where: every setter that changes its geometry, its placement or
    /// its 2D-ness gives the item a revision from the counter the data sets share
    /// (`TNxDataSet::LatestRevision`), and gives the same one to the list that is its parent. For a list it
    /// also moves with every item put in or taken out and every transform set. An index or a box built from a
    /// list, or from an item that another list holds as a remote item, compares it with the revision it noted.
    /// 0 until the first such edit; not stored. Edits made behind the item's back (an attribute changed inside
    /// a stack it shares) do not move it.
    std::uint64_t Revision() const { return m_revision; }

    /// With `create`, makes an empty stack in the item's segment when there is none.
    SmartPtr<TNxPrimAttrStack> GetAttributes(bool create = false);
    SmartPtr<TNxPrimAttrStack> GetAttributes() const { return m_attributes; }
    void SetAttributes(SmartPtr<TNxPrimAttrStack> stack);
    void PushAttribute(SmartPtr<TNxPrimitiveAttr> attr);
    void MarkAttributes();
    void PopAttributes();
    SmartPtr<TNxPrimitiveAttr> FindAttribute(EPrimitiveAttrType kind) const;
    void ApplyAttributes(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs);
    void UnApplyAttributes(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs);
    /// Item space to root-list space: the ancestors' transforms. True when one of them has a transform.
    bool GetNetXform(BqGeMatrix3d& matrix) const;
    /// The item, its parent, and so on up to the root list.
    void GetPath(std::vector<TNxDisplayListItem*>& path) const;
    /// Whether the item's own flag or stack draws it in screen space (lists ask their items too).
    bool Is2DByItself() const;
    /// The common draw of one item: once, or once per pass of the multi-pass attribute in force.
    void DrawMultiPass(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs);

    PKeRef<TNxDisplayListItem> Ref() const { return PKeRef<TNxDisplayListItem>(this); }

    // Stored form.
    template <class Io> void Fields(Io& io);
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult Clone(TNxDisplayListItem* copy, PKeCloneCommander* commander) const;

protected:
    /// Reports a hit to the selector as the item's `Qualify` does; true when a selection was added.
    friend class TNxDLSelectAction;
    static bool ReportHit(TNxDisplayListItem* item, TNxDLSelectionContext* context, BqGePoint3d& hit);
    /// For every setter that changes what the item draws or where: moves `Revision` of the item and of its
    /// parent list. One atomic increment; never called from a destructor.
    void Edited();

private:
    std::int32_t m_itemID = 0;
    SmartPtr<TNxPrimAttrStack> m_attributes{};
    SmartPtr<TNxModelProxy> m_spModelProxy{};
    PKeRef<TNxDisplayList> m_parent{};
    std::uint32_t m_flags = 0;
    std::uint64_t m_revision = 0; ///< not stored or copied
};

PKeMetaType* _InitMeta(const TNxDisplayListItem*);
PKeMetaType* _GetMeta(const TNxDisplayListItem*);
PKeMetaType* _InitMeta(const TNxModelProxy*);
PKeMetaType* _GetMeta(const TNxModelProxy*);
PKeMetaType* _InitMeta(const TNxDLModelProxy*);
PKeMetaType* _GetMeta(const TNxDLModelProxy*);

/// Whether indexed meshes build pick accelerators: the named setting "UseAccel", true unless the registry or
/// a command says otherwise. Registered when the library loads and kept for the life of the process.
bool TNxUseMeshPickAccelerators();

/// Makes an object in the segment of `owner` (or in `segment`) the way the runtime expects.
template <class T, class... Args> T* TNxNewIn(PKeSegment* segment, Args&&... args) {
    return new (_GetMeta(static_cast<const T*>(nullptr)), segment) T(std::forward<Args>(args)...);
}
