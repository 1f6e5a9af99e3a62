#pragma once

#include "displaylist/nodes/DisplayListNode.h"
#include "displaylist/picking/RTree.h"

/// A display-list node that keeps a transient R-tree over the boxes of its 3D items (in the node's own
/// space) and a list of the items that cannot be indexed (2D, billboarded, non-scalable, without a box).
/// The index is built on the first draw, pick or bound after construction, load, clone or `Invalidate`,
/// and again after a change inside a data set that places one of its items or an item inside one (sets
/// are edited without telling anyone, so the node compares their revisions), after a change of the text
/// styles while it holds text (the styles' revision), and after the box of an
/// instance item changed (its node is edited elsewhere; the node compares the box at each use); other
/// edits of the list need `Invalidate` to be seen. An item destroyed meanwhile is an empty slot of the
/// index: neither drawn nor picked.
class TNxSpatialDLNode : public TNxDisplayListNode {
public:
    using ItemVector = std::vector<PKeRef<TNxDisplayListItem>, PKeAllocator<PKeRef<TNxDisplayListItem>>>;

    TNxSpatialDLNode() = default;
    explicit TNxSpatialDLNode(const PKeStream* stream) : TNxDisplayListNode(stream) {}
    ~TNxSpatialDLNode() override;

    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    PKeMetaType* GetMeta() const override;
    void Invalidate(bool flag, std::int32_t code) override;

    CRTree* GetSpatialDB() { return &m_tree; }
    bool GetUseSpatialDbForRender() const { return m_useSpatialDbForRender; }
    void SetUseSpatialDbForRender(bool on) { m_useSpatialDbForRender = on; }
    const ItemVector& Get2dItems() const { return m_2dItems; }
    const BBox& Get2dItemsExtent() const { return m_2dItemsExtent; }
    bool IsSpatialDBValid() const { return m_spatialDBValid; }

    /// Makes the tree, the 2D items and their extent current. Nothing while the node checks, builds or walks
    /// them further up the stack (drawn back through one of its own instance items).
    virtual void CheckSpatialDB(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs);
    virtual void InitializeSpatialDB(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs);
    virtual void InitializeSpatialDB(CRTree& tree, ItemVector& items2d, TNxDisplayList* list, TNxDLContext* context);
    /// Frees the tree; the 2D items stay.
    virtual void CleanupSpatialDB();
    virtual void Compute2dItemsExtent();

    // Stored form.
    template <class Io> void Fields(Io& io) { io(m_useSpatialDbForRender); }
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrsMigrate(PKeMetaContext& context);
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult PostRestoreMigrate(PKeMetaContext& context);
    WBxResult Clone(TNxSpatialDLNode* clone, PKeCloneCommander* commander) const;
    WBxResult PostClone(TNxSpatialDLNode* source, PKeCloneCommander* commander);

protected:
    void OnRender(TNxRenderContext* context, TNxPrimAttrCtx* attrs) override;
    void OnSelect(TNxSelectionContextBase* context, TNxDisplayList* list, TNxPrimAttrCtx* attrs) override;
    BBox OnBoundingBox(TNxSceneContext* context, TNxPrimAttrCtx* attrs) override;
    void OnDisplayListReplaced() override { ResetIndex(); }
    virtual void OnRender(CRTree& tree, TNxDisplayList* list, TNxRenderContext* context, TNxPrimAttrCtx* attrs);
    virtual void OnSelect(TNxSelectionContextBase* context, CRTree* tree, TNxPrimAttrCtx* attrs);

private:
    /// Drops the index, the 2D items and the extent: the state after `Invalidate`, with the tree freed.
    void ResetIndex();
    /// What `CheckSpatialDB` does, for a caller that holds `m_inUse` already.
    void CheckIndex(TNxGraphicsContext* graphics, TNxPrimAttrCtx* attrs);
    /// Whether a data set that places an item of the index, a list the index was made from (items put in or
    /// taken out, a transform set, an item of it edited through its setters) or a remote item of one has
    /// changed since the index was built, the text styles have while it holds text, or an instance item's box
    /// differs from the one it was indexed with.
    bool SourcesChanged(TNxDLContext* context);
    /// Notes what can move the geometry of an item of the index without an edit of this node's list: the
    /// data sets of the item and of the items inside it, the lists inside it and their remote items, and the
    /// boxes of the instance items among them.
    void NoteSources(TNxDisplayListItem* item, TNxDLContext* context);
    /// Notes `item` when `holder` holds it as a remote item: its edits move the revision of the list that
    /// owns it, not of `holder`.
    void NoteIfRemote(TNxDisplayListItem* item, const TNxDisplayList* holder);

    CRTree m_tree;
    ItemVector m_2dItems{};
    /// The items of the index (in the tree or among the 2D items, or inside one) that draw from data sets,
    /// and the newest revision of any set when the index was built.
    ItemVector m_dataSetUsers{};
    /// What the index was made from whose `Revision` moves with its edits: the lists whose items it holds,
    /// at any depth, this node's own among them, and the items they hold as remote items. A few per list.
    ItemVector m_watched{};
    /// The instance items of the index, or inside one, each with the box (in its own space) it had then.
    std::vector<std::pair<PKeRef<TNxDisplayListItem>, BBox>, PKeAllocator<std::pair<PKeRef<TNxDisplayListItem>, BBox>>>
        m_instances{};
    /// Whether the index holds text, and the text styles' revision when it was built.
    bool m_holdsText = false;
    std::uint64_t m_textStylesRevision = 0;
    std::uint64_t m_builtRevision = 0;
    BBox m_2dItemsExtent{};
    bool m_spatialDBValid = false;
    /// While the node checks, builds or walks its index: a draw, pick or bound of the node reached from
    /// inside (through an instance item whose node draws this one) walks the list as a plain node does, and
    /// leaves the index alone.
    bool m_inUse = false;
    bool m_2dItemsExtentValid = false;
    bool m_useSpatialDbForRender = true;
};

PKeMetaType* _InitMeta(const TNxSpatialDLNode*);
PKeMetaType* _GetMeta(const TNxSpatialDLNode*);
