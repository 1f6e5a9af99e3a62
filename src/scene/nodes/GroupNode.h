#pragma once

#include "pke/Allocator.h"
#include "scene/nodes/SceneNode.h"
#include "scene/nodes/SceneNodeObjectObserver.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

class TNxOccurrenceTree;

/// A node with an ordered list of children; a child may appear more than once. The group follows each child
/// with its observer and drops a child that is destroyed. Base of the display-list, client, custom and
/// decoration nodes.
class TNxGroupNode : public TNxSceneNode {
public:
    using ChildVector = std::vector<PKeRef<TNxSceneNode>, PKeAllocator<PKeRef<TNxSceneNode>>>;

    explicit TNxGroupNode(bool view = false);
    /// For loading: no children, observer without owner, no tree.
    explicit TNxGroupNode(const PKeStream*);
    /// The copy refers to the same children and observes them itself; it has no occurrence tree.
    TNxGroupNode(const TNxGroupNode& other);
    TNxGroupNode& operator=(const TNxGroupNode& other);
    /// Deletes the occurrence tree, removes every child (each removal is posted), ends the observer.
    ~TNxGroupNode() override;

    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    PKeMetaType* GetMeta() const override;
    void Accept(TNxVisitor* visitor) override;
    void Render(TNxRenderContext* context) override;
    void Select(TNxSelectionContextBase* context) override;
    BBox BoundingBox(TNxSceneContext* context) override;
    BBox BoundingBox2d(TNxSceneContext* context) override;
    void FillInstanceScenePath(std::vector<std::uint32_t>::const_iterator first,
                               std::vector<std::uint32_t>::const_iterator last, TNxScenePath& path) override;
    void FillNodeScenePath(std::uint32_t id, TNxScenePath& path) override;
    void Invalidate(bool flag, std::int32_t code) override;
    void Destroy(bool all) override;
    void AddToXML(TNxXMLContext* context) const override;
    bool IsGroup() const override;
    ENodeType NodeType() const override;

    /// Appends a child (posts event 0) and observes it. A child that leads back to this group is refused:
    /// nothing changes.
    virtual void AddChild(PKeRef<TNxSceneNode> child);
    /// Removes every occurrence of the child; the first removal posts event 1. Constant time for the last
    /// child that occurs once.
    virtual void RemoveChild(PKeRef<TNxSceneNode> child);
    /// Removes the children from the last to the first.
    virtual void RemoveAllChildren();
    virtual const ChildVector& GetChildren() const;
    virtual PKeRef<TNxOccurrenceTree> GetOccurrenceTree() const;
    /// Plain store; the group deletes the tree it holds when it ends.
    virtual void SetOccurrenceTree(PKeRef<TNxOccurrenceTree> tree);

    // Stored form.
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult Clone(TNxGroupNode* clone, PKeCloneCommander* commander) const;
    WBxResult PostClone(TNxGroupNode* source, PKeCloneCommander* commander);

protected:
    TNxSceneNodeObjectObserver& ChildObserver() { return m_childObserver; }

private:
    void Observe(const PKeRef<TNxSceneNode>& child);
    void Unobserve(const PKeRef<TNxSceneNode>& child);
    void ObserveAllChildren();
    void RebuildCounts();

    TNxSceneNodeObjectObserver m_childObserver{};
    ChildVector m_children{};
    PKeRef<TNxOccurrenceTree> m_occurrenceTree{};
    /// How often each child occurs (runtime state, rebuilt after loading and cloning). Its entries lie in
    /// the group's segment, whose blocks cost less to take than the heap's when a load counts many children.
    std::unordered_map<PKeRefBase, std::uint32_t, std::hash<PKeRefBase>, std::equal_to<PKeRefBase>,
                       PKeAllocator<std::pair<const PKeRefBase, std::uint32_t>>>
        m_occurrences{};
};

PKeMetaType* _InitMeta(const TNxGroupNode*);
PKeMetaType* _GetMeta(const TNxGroupNode*);
