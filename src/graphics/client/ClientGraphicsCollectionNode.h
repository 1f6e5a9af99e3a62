#pragma once

#include "pke/Allocator.h"
#include "scene/nodes/GroupNode.h"

#include <cstdint>
#include <vector>

/// The node under which the host keeps a document's client graphics. A child stored in a segment that takes
/// part in transactions is an ordinary group child (undone and redone with the document); any other child
/// (a transient one, say) goes into a second list that the node manages itself, outside transactions.
/// Walks visit the second list first; `GetChildren` lists it last.
class TNxClientGraphicsCollectionNode : public TNxGroupNode {
public:
    TNxClientGraphicsCollectionNode() = default;
    explicit TNxClientGraphicsCollectionNode(const PKeStream* stream) : TNxGroupNode(stream) {}
    ~TNxClientGraphicsCollectionNode() override;

    PKeMetaType* GetMeta() const override;
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    void Accept(TNxVisitor* visitor) override;
    void Destroy(bool all) override;
    void AddChild(PKeRef<TNxSceneNode> child) override;
    void RemoveChild(PKeRef<TNxSceneNode> child) override;
    void RemoveAllChildren() override;
    /// The group's own vector while there are no other children; otherwise a cache refilled on each call
    /// (group children, then the live others), valid until the next call.
    const ChildVector& GetChildren() const override;

    /// The children kept outside transactions, dead ones included.
    std::size_t NonTxnChildCount() const { return m_nonTxnChildren.size(); }

    /// A stored version 0 holds the group part too.
    void LoadMigrate(PKeStream& stream);

private:
    /// A child outside transactions: its identity stays when the object dies, so a dead entry is told apart.
    struct NonTxnEntry {
        PKeRef<TNxSceneNode> ref{};
        std::uint64_t identity = 0;
    };
    void AddNonTxnChild(const PKeRef<TNxSceneNode>& child);
    void RemoveNonTxnNode(const PKeRef<TNxSceneNode>& child);
    static bool IsTransactedChild(const PKeRef<TNxSceneNode>& child);

    std::vector<NonTxnEntry, PKeAllocator<NonTxnEntry>> m_nonTxnChildren{};
    mutable ChildVector m_combined{};
};

PKeMetaType* _InitMeta(const TNxClientGraphicsCollectionNode*);
PKeMetaType* _GetMeta(const TNxClientGraphicsCollectionNode*);
