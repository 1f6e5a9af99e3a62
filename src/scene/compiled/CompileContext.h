#pragma once

#include "pke/Ref.h"
#include "scene/traversal/SceneContext.h"
#include "scene/traversal/Visitor.h"

#include <cstdint>
#include <vector>

class PKeSegment;
class TNxCompiledNodeList;
class TNxCompiledSceneNode;
class TNxUncompiledOccurrence;

/// The context of the update pass of an occurrence tree: it enters existing compiled nodes with their scene
/// nodes and keeps, beside the path, the stack of compiled nodes entered. Every compilable node that is not
/// a view node has one entry there; only such a node's `Compile` hands its attribute to that entry.
class TNxCompileContext : public TNxSceneContext {
public:
    explicit TNxCompileContext(TNxGraphicsContext* graphics);

    /// Enters a scene node without a compiled node.
    void Push(PKeRef<TNxSceneNode> node) override;
    /// Leaves the current node and, when it entered one, its compiled node.
    PKeRef<TNxSceneNode> Pop() override;
    void PretendToPush(PKeRef<TNxSceneNode> node) override;
    /// Gives the attribute to the compiled node of the current level; deleted when the level has none.
    void SetCompiledAttribute(TNxCompiledAttribute* attribute) override;
    /// Enters the compiled node's scene node with its attributes, and the compiled node itself when its
    /// scene node is compilable and not a view node.
    virtual void Push(PKeRef<TNxCompiledSceneNode> node);
    /// The same, without asking the compiled node for a handle.
    void PushCompiled(TNxCompiledSceneNode* node);

    /// The compiled node entered at the current level; null when the level entered none.
    TNxCompiledSceneNode* CurrentLevelNode() const;
    /// The innermost compiled node entered; null when none.
    TNxCompiledSceneNode* TopCompiledNode() const;

protected:
    /// One level of the path: the path index, whether it entered a compiled node, and the innermost view or
    /// non-compilable occurrence entered since the innermost compiled node (null: none).
    struct Level {
        std::uint32_t pathIndex = 0;
        std::uint8_t entered = 0;
        TNxUncompiledOccurrence* via = nullptr;
    };
    /// One compiled node entered and its level.
    struct Entry {
        TNxCompiledSceneNode* node = nullptr;
        std::uint32_t level = 0;
    };
    /// Records the level of the node just pushed on the path; it inherits the level above's occurrence.
    void BeginLevel();
    /// The level just begun entered `node`.
    void EnterCompiled(TNxCompiledSceneNode* node);

    std::vector<Level> m_levels{};
    std::vector<Entry> m_compiledStack{};
    /// The occurrence in force above the first level.
    TNxUncompiledOccurrence* m_baseVia = nullptr;
};

/// The context that compiles a scene: entering a compilable node makes its compiled node (a list for groups
/// and instances) and links it below the innermost compiled node entered.
class TNxCompileBuildContext : public TNxCompileContext {
public:
    /// Compiled nodes are made in `segment`, the transient segment when null.
    TNxCompileBuildContext(TNxGraphicsContext* graphics, PKeSegment* segment);

    void Push(PKeRef<TNxSceneNode> node) override;
    using TNxCompileContext::Push;
    void Precompile(PKeRef<TNxSceneNode> node) override;

    /// The first compiled node made without a compiled ancestor.
    PKeRef<TNxCompiledNodeList> NodeList() const { return m_rootList; }
    /// Every compiled node made without a compiled ancestor, in order. More than one only when the walk
    /// started at a view or non-compilable node; the caller takes them all.
    const std::vector<PKeRef<TNxCompiledSceneNode>>& TopNodes() const { return m_topNodes; }
    PKeSegment* BuildSegment() const { return m_segment; }
    /// The walk starts below `list`'s occurrence, at a child of the scene node of `via` (of the list's own
    /// when null): the top nodes are meant for `list`, which keeps the view and non-compilable occurrences
    /// met on the way to them. Without a host (a whole compile) such occurrences above the first compiled
    /// node are not kept.
    void SetHost(TNxCompiledNodeList* list, TNxUncompiledOccurrence* via) {
        m_host = list;
        m_baseVia = via;
    }

private:
    PKeRef<TNxCompiledNodeList> m_rootList{};
    TNxCompiledNodeList* m_host = nullptr;
    std::vector<PKeRef<TNxCompiledSceneNode>> m_topNodes{};
    PKeSegment* m_segment = nullptr;
};

/// Compiles what it walks: every visible node that has a compiled node hands it its compiled attribute.
class TNxCompileVisitor : public TNxVisitor {
public:
    /// Not owned.
    explicit TNxCompileVisitor(TNxCompileBuildContext* context) : m_context(context) {}
    TNxSceneContext* Context() override;
    void Visit(PKeRef<TNxInstanceNode> node) override;
    void Visit(PKeRef<TNxGroupNode> node) override;
    void Visit(PKeRef<TNxSceneNode> node) override;

private:
    void Compile(TNxSceneNode* node);
    TNxCompileBuildContext* m_context = nullptr;
};
