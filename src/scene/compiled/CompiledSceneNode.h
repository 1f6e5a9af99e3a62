#pragma once

#include "bqge/Matrix3d.h"
#include "pke/Allocator.h"
#include "pke/IDed.h"
#include "pke/Observer.h"
#include "pke/Ref.h"
#include "pke/SmartPtr.h"
#include "scene/BBox.h"
#include "scene/compiled/CompileContext.h"
#include "scene/nodes/SceneNode.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class CStringArray;
class ISpatialDBBridgeNode;
class TNxAttributeStack;
class TNxCompiledAttribute;
struct TNxCompiledListExtras;
class TNxCompiledNodeList;
class TNxCompiledSceneNode;
class TNxOccurrenceTree;
class TNxRealizationContext;
class TNxRenderContext;
class TNxRetainedSceneNode;
class TNxSceneNode;
class TNxScenePath;
class TNxSelectionContextBase;
class TNxUncompiledOccurrence;
class TNxVisitor;

/// Follows the scene node of one compiled node and turns its events into change marks on the compiled tree.
/// A base of its compiled node, so that following costs the node no more than the subscription itself.
class TNxOccTreeObserver : public PKeObjectObserver {
public:
    TNxOccTreeObserver(const TNxOccTreeObserver&) = delete;
    TNxOccTreeObserver& operator=(const TNxOccTreeObserver&) = delete;

    /// True only for the runtime's subject-deleted event.
    bool OnEvent(const PKeEvent* event) override;
    bool IsSubjectGone() const { return m_subjectGone != 0; }

    /// The scene-node events a compiled node follows: all of them.
    static constexpr PKeEventSet kEvents = PKeEventSet::Of(
        {TNxSceneNode::kChildAdded, TNxSceneNode::kChildRemoved, TNxSceneNode::kMatrixChanged,
         TNxSceneNode::kContentChanged, TNxSceneNode::kCachedGraphicsChanged, TNxSceneNode::kAttributeStackChanged,
         TNxSceneNode::kCompilableChanged, TNxSceneNode::kNodeDestroyed, TNxSceneNode::kOccAttributeStackChanged,
         TNxSceneNode::kOccMatrixChanged});

protected:
    /// Only as a base of a compiled node.
    TNxOccTreeObserver() = default;
    /// Deletes the compiled node once its subject was deleted.
    void Erased(void* subject) override;

private:
    /// The compiled node this observer is a base of; null once that node let go of it.
    TNxCompiledSceneNode* Node();
    // Lies in the padding of the base: the compiled node's own small members follow it.
    std::uint8_t m_subjectGone = 0;
    std::uint8_t m_detached = 0;
};

/// An occurrence of a view or non-compilable node below a compiled list. It has no compiled node of its own:
/// the compiled nodes reached through it are children of its list, each naming the innermost such occurrence
/// it was reached through (`Via`), so that their paths, transforms and attributes take it in. It follows its
/// scene node for the list: children added or removed, matrix, attributes, compilability, destruction.
/// Owned by its list; made by the compile walk.
class TNxUncompiledOccurrence : public PKeOneObjectObserver {
public:
    TNxUncompiledOccurrence(TNxCompiledNodeList* list, PKeRef<TNxSceneNode> node, TNxUncompiledOccurrence* parent);
    TNxUncompiledOccurrence(const TNxUncompiledOccurrence&) = delete;
    TNxUncompiledOccurrence& operator=(const TNxUncompiledOccurrence&) = delete;

    /// True only for the runtime's subject-deleted event.
    bool OnEvent(const PKeEvent* event) override;
    const PKeRef<TNxSceneNode>& SceneNode() const { return m_sceneNode; }
    /// The occurrence this one was reached through; null below the list's own scene node.
    TNxUncompiledOccurrence* Parent() const { return m_parent; }
    /// This occurrence is `other` or was reached through it.
    bool IsWithin(const TNxUncompiledOccurrence* other) const;
    /// The outermost occurrence of the chain: the list's scene child it was reached through.
    const TNxUncompiledOccurrence* Outermost() const;

    /// Position in the list's vector of uncompiled occurrences.
    std::uint32_t m_slot = 0xFFFFFFFFu;

protected:
    /// Leaves the list once the scene node was deleted.
    void Erased(void* subject) override;

private:
    TNxCompiledNodeList* m_list = nullptr;       ///< the owner, not owned
    TNxUncompiledOccurrence* m_parent = nullptr; ///< owned by the same list
    PKeRef<TNxSceneNode> m_sceneNode{};
    bool m_subjectGone = false;
};

/// The visitor of an occurrence tree's update pass: it carries the pass's compile context and says whether
/// the pass places nodes in the tree's spatial index and 2D list.
class TNxOccTreeVisitor {
public:
    TNxOccTreeVisitor(TNxGraphicsContext* graphics, TNxOccurrenceTree* tree, bool place);
    virtual ~TNxOccTreeVisitor() = default;
    TNxOccTreeVisitor(const TNxOccTreeVisitor&) = delete;
    TNxOccTreeVisitor& operator=(const TNxOccTreeVisitor&) = delete;
    virtual TNxCompileContext* Context() { return &m_context; }

    TNxOccurrenceTree* Tree() const { return m_tree; }
    bool Places() const { return m_place; }

private:
    TNxCompileContext m_context;
    TNxOccurrenceTree* m_tree = nullptr;
    bool m_place = false;
};

/// One compiled occurrence of a scene node: the attributes in force there, its net transform and root-space
/// box, cached visibility and selectability, where its tree holds it, and the changes the next update pass
/// of the tree must take in. Transient; made by the compile walk in the tree's segment.
///
/// There is one per occurrence, so the record is compact: the box and transform share one block beside it
/// (a transform kept as a translation or an affine map where that is all it is), and what most occurrences
/// lack (attributes, the uncompiled occurrence it was reached through, a 2D slot, a list's extras) lies in a
/// side record made on first use. The node holds no handle to itself or to its children: a handle record
/// is made only for those who ask for one.
class TNxCompiledSceneNode : public PKeIDed, private TNxOccTreeObserver {
public:
    /// Change bits of the two change sets.
    enum EChange : std::uint32_t {
        kAttributesChanged = 1,
        kTransformChanged = 2,
        kChildrenChanged = 4,
        kContentChanged = 8,
        kCachedGraphicsChanged = 16,
    };

    /// No scene node, born changed (both sets 3), no subscription.
    TNxCompiledSceneNode();
    /// Follows `node` from now on; the transform and box are settled by the tree's first update pass.
    TNxCompiledSceneNode(PKeRef<TNxSceneNode> node, SmartPtr<TNxAttributeStack> stack, const BqGeMatrix3d& transform,
                         const BBox& box);
    TNxCompiledSceneNode(const TNxCompiledSceneNode&) = delete;
    TNxCompiledSceneNode& operator=(const TNxCompiledSceneNode&) = delete;
    /// Leaves the tree's index or 2D list and its list, and stops following the scene node.
    ~TNxCompiledSceneNode() override;
    PKeMetaType* GetMeta() const override;

    /// A leaf takes no child: -1.
    virtual int Add(PKeRef<TNxCompiledSceneNode> child);
    virtual void RemoveAllChildren();
    virtual PKeRef<TNxSceneNode> SceneNode() const;
    /// The compiled node of the occurrence `path` names, matched from `path[index]` at this node.
    virtual TNxCompiledSceneNode* Find(const TNxScenePath& path, int index);
    /// Takes ownership; deletes the previous one.
    virtual void SetCompiledAttribute(TNxCompiledAttribute* attribute);
    virtual TNxCompiledAttribute* GetCompiledAttribute() const;
    /// Also recomputes the cached visibility and selectability.
    virtual void SetAttributeStack(SmartPtr<TNxAttributeStack> stack);
    virtual SmartPtr<TNxAttributeStack> GetAttributeStack() const;
    virtual void RemoveAttributes();
    /// Leaf space to root space.
    virtual void SetTransform(const BqGeMatrix3d& matrix);
    /// The identity when none is stored.
    virtual BqGeMatrix3d GetTransform() const;
    virtual bool HasTransform() const;
    virtual void ForgetTransform();
    /// The update pass.
    virtual void Accept(TNxOccTreeVisitor* visitor);
    virtual void Accept(TNxVisitor* visitor);
    /// Visits the scene node as a plain node with this compiled node set in the context.
    virtual void AcceptDirect(TNxVisitor* visitor, bool recurse);
    virtual void Render(TNxRenderContext* context);
    virtual void Select(TNxSelectionContextBase* context);
    /// In root space; empty for none.
    virtual void SetBoundingBox(const BBox& box);
    virtual BBox BoundingBox() const;
    /// The list that holds this node (the tree for a root list); not owned.
    virtual void SetDependent(TNxCompiledSceneNode* dependent);
    virtual TNxCompiledSceneNode* GetDependent() const;
    /// Invalidates the dependents up to the tree, which is then replaced by its builder.
    virtual void Invalidate();
    virtual bool IsValid() const;
    virtual bool IsChanged() const;
    /// With `changed`, adds the bits and tells the dependents what grew; without, clears both sets.
    virtual void SetChangeStatus(bool changed, bool recurse, std::int32_t bits, std::int32_t childBits);
    /// The scene nodes from the root list's down to this node's.
    virtual void GetPath(TNxScenePath& path) const;
    virtual bool IsVisible() const;
    virtual bool IsSelectable() const;
    virtual void AddToDump(CStringArray& lines) const;
    /// The tree, when this node is the top of the dependent chain.
    virtual TNxOccurrenceTree* AsOccurrenceTree() { return nullptr; }
    virtual TNxCompiledNodeList* AsNodeList() { return nullptr; }

protected:
    /// Takes in the changes of this occurrence: attributes, visibility, transform, box and placement.
    virtual void GetChanges(TNxOccTreeVisitor* visitor);

public:
    /// Realises the scene node with this compiled node set in the realisation's render context (where it
    /// stays afterwards).
    void Realize(TNxRealizationContext* context);
    /// The top of the dependent chain when it is a tree; null otherwise.
    TNxOccurrenceTree* GetOccTree() const;
    TNxRetainedSceneNode* GetRetainedSceneNode() const { return m_retained.get(); }
    void SetSpatialDBBridgeNode(ISpatialDBBridgeNode* node);
    /// `subject` lost `child`: drops the compiled children that stood for it (all of them below an instance).
    void RemoveChild(TNxSceneNode* subject, PKeRef<TNxSceneNode> child);
    /// Cached-graphics nodes are not part of the library yet: false.
    bool UseFullNodeForCachedGraphcis() const;
    /// The children of this list's scene node (or of an uncompiled occurrence below it) changed: the next
    /// pass matches them again; the dependents' transforms are re-evaluated.
    void MarkChildrenChanged();

    /// The change bits (`EChange`) of the two sets.
    std::uint32_t ChangeBits() const { return m_changes; }
    std::uint32_t ChildChangeBits() const { return m_childChanges; }
    bool IsInSpatialDB() const { return m_inSpatialDB != 0; }
    void SetInSpatialDB(bool on) { m_inSpatialDB = on; }
    bool IsIn2DList() const { return m_in2DList != 0; }
    /// Held in the index as culled by slicing.
    bool IsCulled() const { return m_culled != 0; }
    void SetCulled(bool on) { m_culled = on; }
    void SetIn2DList(bool on) { m_in2DList = on; }
    /// The runtime deleted the scene node: the destructor does not unsubscribe.
    void SetSceneNodeGone() { m_sceneNodeGone = 1; }
    /// Noted by its tree as drawing other scene nodes (`TNxOccurrenceTree::NoteDrawsOtherNodes`).
    bool DrawsOtherNodes() const { return m_drawsOtherNodes != 0; }
    void SetDrawsOtherNodes(bool on) { m_drawsOtherNodes = on; }

    /// The scene child of the parent's node this node was compiled for: its own scene node, or the view or
    /// non-compilable child it was reached through.
    PKeRef<TNxSceneNode> Origin() const;
    /// The innermost view or non-compilable occurrence between the parent list and this node; null when this
    /// node's scene node is a child of the parent's. Owned by the parent list.
    TNxUncompiledOccurrence* Via() const { return m_side ? m_side->via : nullptr; }
    void SetVia(TNxUncompiledOccurrence* via);
    /// Position in the tree's 2D list.
    std::uint32_t Slot2D() const { return m_side ? m_side->slot2D : kNoSlot; }
    void SetSlot2D(std::uint32_t slot);
    static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;

protected:
    /// The net transform of the occurrence: the scene nodes' matrices along the dependent chain and the
    /// uncompiled occurrences between.
    BqGeMatrix3d ComputeNetTransform() const;
    /// Enters the scene nodes of the uncompiled occurrences this node was reached through, outermost first:
    /// with their attributes (`full`) or on the path only. Answers how many were entered.
    std::size_t EnterVia(TNxSceneContext* context, bool full) const;
    static void LeaveVia(TNxSceneContext* context, std::size_t count, bool full);
    void Construct(const BqGeMatrix3d& transform, const BBox& box);

    /// What most occurrences lack; made on first use, in this node's segment.
    struct Side {
        TNxCompiledAttribute* compiledAttribute = nullptr; ///< owned
        SmartPtr<TNxAttributeStack> attributeStack{};
        TNxUncompiledOccurrence* via = nullptr;      ///< owned by the parent list
        TNxCompiledListExtras* listExtras = nullptr; ///< owned; a list's only
        std::uint32_t slot2D = kNoSlot;
    };
    /// The box and transform; see `TNxCompiledSceneNode.cpp`.
    struct Geometry;
    /// How the transform is kept in the geometry block.
    enum ETransformForm : std::uint8_t { eNoMatrix = 0, eTranslation = 1, eAffine = 2, eFullMatrix = 3 };
    Side& MakeSide();
    /// Frees the side record once it holds nothing.
    void TrimSide();
    /// Places `box` and a transform of `form` (its values unset unless the form stays) in a block of the
    /// right size; null when there is neither.
    Geometry* Reshape(ETransformForm form, const BBox& box);
    void FreeGeometry();

    friend class TNxOccTreeObserver;
    friend class TNxCompiledNodeList;

    // Small members first: they fill the padding of the observer base.
    std::uint8_t m_changes = 3;
    std::uint8_t m_childChanges = 3;
    std::uint8_t m_changed : 1 = 1;
    std::uint8_t m_valid : 1 = 1;
    std::uint8_t m_visible : 1 = 1;
    std::uint8_t m_selectable : 1 = 1;
    std::uint8_t m_sceneNodeGone : 1 = 0;
    std::uint8_t m_inSpatialDB : 1 = 0;
    std::uint8_t m_in2DList : 1 = 0;
    std::uint8_t m_hasTransform : 1 = 0;
    std::uint8_t m_culled : 1 = 0;
    std::uint8_t m_drawsOtherNodes : 1 = 0;
    std::uint8_t m_transformForm : 2 = eNoMatrix;

public:
    /// Position in the parent's child vector.
    std::uint32_t m_slot = kNoSlot;

protected:
    PKeRef<TNxSceneNode> m_sceneNode{};
    TNxCompiledSceneNode* m_dependent = nullptr;
    std::unique_ptr<TNxRetainedSceneNode> m_retained{};
    Geometry* m_geometry = nullptr; ///< owned, in this node's segment; null for no box and no transform
    Side* m_side = nullptr;         ///< owned, in this node's segment
};

/// A compiled occurrence with compiled children: a group's or an instance's, and the root of a compile.
class TNxCompiledNodeList : public TNxCompiledSceneNode {
public:
    TNxCompiledNodeList() = default;
    TNxCompiledNodeList(PKeRef<TNxSceneNode> node, SmartPtr<TNxAttributeStack> stack, const BqGeMatrix3d& transform,
                        const BBox& box);
    /// Deletes the children.
    ~TNxCompiledNodeList() override;
    PKeMetaType* GetMeta() const override;

    /// Appends; answers the child's index, -1 for a null child.
    int Add(PKeRef<TNxCompiledSceneNode> child) override;
    /// The same, without asking the child for a handle.
    int Append(TNxCompiledSceneNode* child);
    void RemoveAllChildren() override;
    TNxCompiledSceneNode* Find(const TNxScenePath& path, int index) override;
    void RemoveAttributes() override;
    void Accept(TNxOccTreeVisitor* visitor) override;
    void Accept(TNxVisitor* visitor) override;
    void AcceptDirect(TNxVisitor* visitor, bool recurse) override;
    void SetChangeStatus(bool changed, bool recurse, std::int32_t bits, std::int32_t childBits) override;
    TNxCompiledNodeList* AsNodeList() override { return this; }

    /// Takes the child out of the tree's containers, then, when it is a child here, deletes it.
    virtual void Remove(TNxCompiledSceneNode* child);
    /// The child at `index`, null outside the list.
    virtual PKeRef<TNxCompiledSceneNode> Find(int index);

    /// A copy of the children, in order.
    std::vector<PKeRef<TNxCompiledSceneNode>> Nodes() const;
    int NumNodes() const;
    /// A child's destructor: its slot empties.
    void ForgetChild(TNxCompiledSceneNode* child);
    /// Calls `f` for each live child in order; children added meanwhile are reached too.
    template <class F> void ForEachChild(F&& f) {
        for (std::uint32_t i = 0; i < m_children.Size(); ++i)
            if (TNxCompiledSceneNode* child = m_children[i])
                f(child);
    }

    /// A view or non-compilable occurrence of `node` below this list, reached through `parent` (null: a child
    /// of this list's scene node).
    TNxUncompiledOccurrence* AddUncompiled(PKeRef<TNxSceneNode> node, TNxUncompiledOccurrence* parent);
    /// Removes the occurrence with every compiled node and occurrence reached through it.
    void RemoveUncompiled(TNxUncompiledOccurrence* occurrence);
    /// Removes what stands for `child` of the scene node of `holder` (this list's own when null): its compiled
    /// nodes and uncompiled occurrences, with what was reached through them; everything below `holder` when
    /// `all`.
    void RemoveReachedThrough(const TNxUncompiledOccurrence* holder, const PKeRef<TNxSceneNode>& child, bool all);
    /// Calls `f` for each child reached through `occurrence`.
    template <class F> void ForEachReachedThrough(const TNxUncompiledOccurrence* occurrence, F&& f) {
        ForEachChild([&](TNxCompiledSceneNode* child) {
            if (child->Via() && child->Via()->IsWithin(occurrence))
                f(child);
        });
    }
    /// The live uncompiled occurrences, in the order they were made (an occurrence after the one it was
    /// reached through).
    std::vector<TNxUncompiledOccurrence*> UncompiledOccurrences() const;

protected:
    /// Compiles the scene node `node`, a child of the scene node of `via` (this list's own when null), below
    /// this list's occurrence and adds what it yields.
    void CompileChild(TNxOccTreeVisitor* visitor, const PKeRef<TNxSceneNode>& node, TNxUncompiledOccurrence* via);
    /// Matches the compiled children and uncompiled occurrences with the scene children they stand for, at
    /// every level down to the next compiled nodes: what no longer stands in the scene goes, what is missing
    /// is compiled.
    void MatchChildren(TNxOccTreeVisitor* visitor);
    void UpdateInstanceChild(TNxOccTreeVisitor* visitor);

private:
    using SceneIndex = std::unordered_multimap<PKeRefBase, TNxCompiledSceneNode*>;
    /// The children in order, with holes (null) where children left. One child is held in place of the
    /// pointer to the array: an instance's list has one. The array lies in the list's segment.
    class ChildSlots {
    public:
        ChildSlots() = default;
        ChildSlots(const ChildSlots&) = delete;
        ChildSlots& operator=(const ChildSlots&) = delete;
        ~ChildSlots() { Clear(); }
        std::uint32_t Size() const { return m_size; }
        TNxCompiledSceneNode*& operator[](std::uint32_t i) { return m_capacity <= 1 ? m_one : m_many[i]; }
        TNxCompiledSceneNode* operator[](std::uint32_t i) const { return m_capacity <= 1 ? m_one : m_many[i]; }
        void PushBack(TNxCompiledSceneNode* child, const void* owner);
        /// Keeps the first `size` slots.
        void Shrink(std::uint32_t size) { m_size = size < m_size ? size : m_size; }
        void Clear();
        void Swap(ChildSlots& other) noexcept;

    private:
        union {
            TNxCompiledSceneNode* m_one = nullptr;
            TNxCompiledSceneNode** m_many;
        };
        std::uint32_t m_size = 0;
        std::uint32_t m_capacity = 0;
    };
    void Compact();
    void IndexChild(TNxCompiledSceneNode* child);
    void UnindexChild(TNxCompiledSceneNode* child);
    SceneIndex* Index() const;
    TNxCompiledListExtras* Extras() const { return m_side ? m_side->listExtras : nullptr; }
    TNxCompiledListExtras& MakeExtras();
    std::uint32_t Holes() const;
    void ClearUncompiled();
    /// Closes the holes once they are many; slots change.
    void CompactUncompiled();
    /// Deletes the occurrences at these slots (each with those reached through it, found before any goes).
    void DeleteUncompiled(const std::vector<std::uint32_t>& slots);

    ChildSlots m_children{};
};

PKeMetaType* _InitMeta(const TNxCompiledSceneNode*);
PKeMetaType* _GetMeta(const TNxCompiledSceneNode*);
PKeMetaType* _InitMeta(const TNxCompiledNodeList*);
PKeMetaType* _GetMeta(const TNxCompiledNodeList*);
