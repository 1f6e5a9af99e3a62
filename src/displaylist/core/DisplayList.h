#pragma once

#include "displaylist/core/DisplayListItem.h"
#include "pke/Allocator.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CRTree;

/// An item that owns an ordered sequence of item handles and an optional transform, so that lists nest to
/// any depth. A slot may be empty (a null handle, or one whose item has died) until the list is compacted.
class TNxDisplayList : public TNxDisplayListItem {
public:
    using ItemVector = std::vector<PKeRef<TNxDisplayListItem>, PKeAllocator<PKeRef<TNxDisplayListItem>>>;

    TNxDisplayList();
    /// Copies of the source's items (each `Clone`d into this list's segment, under its id) and its
    /// transform; empty slots are dropped. Nothing of the source's own item part is taken.
    explicit TNxDisplayList(PKeRef<TNxDisplayList> source);
    explicit TNxDisplayList(const PKeStream* stream);
    TNxDisplayList(const TNxDisplayList&) = delete;
    TNxDisplayList& operator=(const TNxDisplayList&) = delete;
    /// Destroys the items it owns.
    ~TNxDisplayList() override;

    void Dump_Name(std::vector<WBxString16>& names) const override;
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;

    bool GetTransform(BqGeMatrix3d& matrix) const override;
    bool IsSpatializable() const override { return false; }
    void Draw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    void OnDraw(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs) override;
    /// In the parent's space: the 3D items' boxes under the list's transform.
    BBox BoundingBox(TNxDLContext* context) override;
    BBox BoundingBox2d(TNxDLContext* context) override;
    BBox BoundingBoxInWorld(TNxDLContext* context) override;
    bool Qualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    /// Qualifies every item; false, since hits leave only through the selector.
    bool OnQualify(TNxDLSelectionContext* context, BqGePoint3d& hit) override;
    bool OnFrustumQualify(TNxDLSelectionContext*, TNxFrustumContext*) override { return false; }
    PKeRef<TNxDisplayListItem> Clone(PKeSegment* segment) override;
    bool Has2DComponent() const override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;
    bool is_display_item() const override { return false; }
    bool is_display_list() const override { return true; }
    TNxDisplayList* display_list() override { return this; }

    /// Draws the items that `tree` (an index of this list's items) returns for the current view tube.
    virtual void Draw(CRTree& tree, TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs);
    /// Empties the sequence from the last slot; items this list owns lose their parent and, with `destroy`,
    /// are deleted.
    virtual void RemoveAll(bool destroy);

    // Every way in refuses (changes nothing for) a list that is this one or holds it, through the lists it
    // holds: a list inside itself would be drawn and ended without end.

    /// Appends; a non-null item gets the id and this list as its parent. The new slot's index; -1 when refused.
    int Add(PKeRef<TNxDisplayListItem> item, int id = 0);
    /// Stores into slot `index`, growing with empty slots; false for a negative index or an occupied slot.
    bool Add(int index, PKeRef<TNxDisplayListItem> item, int id = 0);
    void AddFront(PKeRef<TNxDisplayListItem> item, int id = 0);
    /// Stores into the slot when it is empty, else inserts before it; grows with empty slots. False only
    /// when refused.
    bool Insert(std::size_t index, PKeRef<TNxDisplayListItem> item, int id = 0);
    /// A handle to an item owned elsewhere: id and parent untouched. A null handle is ignored.
    void AddRemoteItem(PKeRef<TNxDisplayListItem> item);
    /// Whether `item` is this list or a list that holds it, directly or through the lists it holds. Follows
    /// only what is loaded; costs a walk of the lists below `item`.
    bool WouldHoldItself(const PKeRef<TNxDisplayListItem>& item) const;
    /// Adds a copy of every item of `other`, made in this list's segment. Nothing for this list or null.
    void Append(PKeRef<TNxDisplayList> other);
    void Remove(PKeRef<TNxDisplayListItem> item, bool destroy);
    /// Every item with `(id & mask) == wanted`.
    void Remove(int id, bool destroy, int mask);
    PKeRef<TNxDisplayListItem> RemoveAt(int index, bool destroy);
    /// Removes the empty slots by moving items from the end into the holes (order not kept).
    void Compact();
    /// Removes the empty slots keeping the order.
    void Compact2();
    PKeRef<TNxDisplayListItem> FindItem(int id, int mask = -1) const;
    PKeRef<TNxDisplayListItem> operator[](int index) const { return GetItemAt(index); }
    /// Null outside 0..size-1.
    PKeRef<TNxDisplayListItem> GetItemAt(int index) const;
    /// The slots, empty ones included.
    std::size_t Size() const { return m_items.size(); }
    const ItemVector& GetItemList() const { return m_items; }
    /// An identity matrix frees the stored one.
    void SetTransform(const BqGeMatrix3d& matrix);
    /// The identity when none is stored.
    BqGeMatrix3d GetTransform() const;
    bool IsTransformIdentity() const { return m_transform == nullptr; }
    /// The slot's item, or null for an empty slot (a dead item's slot is empty).
    TNxDisplayListItem* ItemAt(std::size_t index) const;

    // Stored form.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult Clone(TNxDisplayList* copy, PKeCloneCommander* commander) const;
    WBxResult PostClone(TNxDisplayList* source, PKeCloneCommander* commander);

protected:
    /// Copies the items of `source` into this list (under their ids, empty slots kept when `keepEmpty`).
    void CopyItemsFrom(const TNxDisplayList& source, bool keepEmpty);
    ItemVector& Items() { return m_items; }
    void ReleaseItem(TNxDisplayListItem* item, bool destroy);

private:
    void FreeTransform();

    ItemVector m_items;
    BqGeMatrix3d* m_transform = nullptr; ///< in the list's segment; null means identity
};

PKeMetaType* _InitMeta(const TNxDisplayList*);
PKeMetaType* _GetMeta(const TNxDisplayList*);

/// Deletes an item (or a list with what it owns) through the runtime.
void TNxDestroyItem(TNxDisplayListItem* item);
