#pragma once

#include "displaylist/core/DisplayList.h"
#include "pke/Allocator.h"
#include "scene/nodes/GroupNode.h"

#include <vector>

class TNxDisplayListSelector;
class TNxDLSelectionContext;
class TNxPrimAttrCtx;
class TNxRenderContext;

/// The node-level primitive attributes of a display-list node: entry i pairs attribute i with the item it is
/// aimed at, or with none (then it applies around the whole list).
class TNxDLNodePrimAttrStack {
public:
    using AttrVector = std::vector<SmartPtr<TNxPrimitiveAttr>, PKeAllocator<SmartPtr<TNxPrimitiveAttr>>>;
    using ItemVector = std::vector<PKeRef<TNxDisplayListItem>, PKeAllocator<PKeRef<TNxDisplayListItem>>>;

    void Push(SmartPtr<TNxPrimitiveAttr> attr, PKeRef<TNxDisplayListItem> item);
    /// Aims the last entry holding `attr` at `item`; nothing for a null item or no such entry.
    void ResetItem(SmartPtr<TNxPrimitiveAttr> attr, TNxDisplayListItem* item);
    /// Frees the last entry aimed at `item` from it; its attribute, or null.
    SmartPtr<TNxPrimitiveAttr> ClearItem(TNxDisplayListItem* item);
    /// Erases the last entry aimed at `item`; a visibility attribute's flag goes to `visible`.
    bool CleanItem(TNxDisplayListItem* item, bool* visible);
    /// Drops every entry; the storage stays for the next use.
    void Clear() {
        m_attrs.clear();
        m_items.clear();
    }
    std::size_t Size() const { return m_attrs.size(); }
    bool Empty() const { return m_attrs.empty(); }
    const AttrVector& Attributes() const { return m_attrs; }
    const ItemVector& Items() const { return m_items; }

    /// Entries with an item are pushed onto that item's stack (after a mark); the others are applied.
    void Apply(QGxDrawTarget* target, TNxPrimAttrCtx* attrs) const;
    /// Undoes `Apply` in reverse order.
    void UnApply(QGxDrawTarget* target, TNxPrimAttrCtx* attrs) const;

private:
    AttrVector m_attrs{};
    ItemVector m_items{};
};

/// The scene node that owns one display list: where the scene walks hand over to display-list drawing,
/// picking and bounding. A node is picked only through the selector the host sets on it.
class TNxDisplayListNode : public TNxGroupNode {
public:
    /// With a new empty list in the node's segment.
    TNxDisplayListNode();
    explicit TNxDisplayListNode(const PKeStream* stream);
    TNxDisplayListNode(const TNxDisplayListNode&) = delete;
    TNxDisplayListNode& operator=(const TNxDisplayListNode&) = delete;
    /// Destroys the list and deletes the selector.
    ~TNxDisplayListNode() override;

    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    PKeMetaType* GetMeta() const override;
    void Render(TNxRenderContext* context) override;
    void Select(TNxSelectionContextBase* context) override;
    /// In world space: the list's box under the context's net transform.
    BBox BoundingBox(TNxSceneContext* context) override;
    /// In device space.
    BBox BoundingBox2d(TNxSceneContext* context) override;
    void Compile(TNxCompileContext* context) override;
    bool IsCompilable() const override;
    void Invalidate(bool flag, std::int32_t code) override;
    bool Has2DComponent() const override;
    void AddToXML(TNxXMLContext* context) const override;

    virtual PKeRef<TNxDisplayList> GetDisplayList() const { return m_displayList; }
    /// Destroys the held list (unless it is `list`) and takes `list`, then posts event 3.
    virtual void SetDisplayList(PKeRef<TNxDisplayList> list);

    /// Owned; replacing it deletes the old one (setting the one held changes nothing).
    void SetSelector(TNxDisplayListSelector* selector);
    TNxDisplayListSelector* GetSelector() const { return m_selector; }
    void TranslateAttributes(TNxSceneContext* context, TNxDLNodePrimAttrStack* stack) {
        OnTranslateAttributes(context, stack);
    }
    /// Builds the pick context for `selection`: a model-space frustum (area pick) or ray (point pick).
    static std::unique_ptr<TNxDLSelectionContext>
    MakeSelectionContext(TNxSelectionContextBase* selection, TNxPrimAttrCtx* attrs, TNxDisplayListSelector* selector);

    // Stored form.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult Clone(TNxDisplayListNode* clone, PKeCloneCommander* commander) const;
    WBxResult PostClone(TNxDisplayListNode* source, PKeCloneCommander* commander);

protected:
    /// Empties and destroys the held list's items.
    void ClearDisplayList();
    virtual void OnTranslateAttributes(TNxSceneContext*, TNxDLNodePrimAttrStack*) {}
    virtual void OnRender(TNxRenderContext* context, TNxPrimAttrCtx* attrs);
    virtual void OnSelect(TNxSelectionContextBase* context, TNxDisplayList* list, TNxPrimAttrCtx* attrs);
    virtual BBox OnBoundingBox(TNxSceneContext* context, TNxPrimAttrCtx* attrs);
    /// Called before the held list is destroyed or replaced, so that indexes over it can let go.
    virtual void OnDisplayListReplaced() {}

    /// The node stack for a walk: the compiled attribute's, else the translated one.
    void ChooseNodeStack(TNxSceneContext* context, TNxDLNodePrimAttrStack& stack);

private:
    PKeRef<TNxDisplayList> m_displayList{};
    TNxDisplayListSelector* m_selector = nullptr;
};

PKeMetaType* _InitMeta(const TNxDisplayListNode*);
PKeMetaType* _GetMeta(const TNxDisplayListNode*);
