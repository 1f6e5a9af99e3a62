/*
 * Keeps a stack of compiled nodes in step with the scene path, so that a compiled attribute
 * reaches the node it was made for. Each push on the path opens a level, and the level records
 * whether it also entered a compiled node. The base context enters compiled nodes that already
 * exist; the build context makes them during the push and links them to the innermost one entered.
 * The visitor then asks each visible node to compile itself, and the result comes back through
 * `SetCompiledAttribute`. View and non-compilable nodes get no compiled node, but are remembered
 * as the `via` of what lies below them.
 */
#include "scene/compiled/CompileContext.h"

#include "pke/Segment.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/PartRoleAttr.h"
#include "scene/compiled/CompiledSceneNode.h"
#include "scene/nodes/GroupNode.h"
#include "scene/nodes/InstanceNode.h"

namespace {
bool HasCompiledNode(const TNxSceneNode* node) { return node->IsCompilable() && !node->IsViewNode(); }
} // namespace

TNxCompileContext::TNxCompileContext(TNxGraphicsContext* graphics) : TNxSceneContext(graphics) {}

// Must follow the push on the path, since the index is taken from the path's size. The first level
// inherits `m_baseVia`, later ones the `via` of the level above.
void TNxCompileContext::BeginLevel() {
    TNxUncompiledOccurrence* via = m_levels.empty() ? m_baseVia : m_levels.back().via;
    m_levels.push_back({static_cast<std::uint32_t>(Path()->Size() - 1), 0, via});
}

void TNxCompileContext::EnterCompiled(TNxCompiledSceneNode* node) {
    m_levels.back().entered = 1;
    m_levels.back().via = nullptr; // what is made below belongs to this node's list
    m_compiledStack.push_back({node, static_cast<std::uint32_t>(m_levels.size() - 1)});
}

// A node without a target adds neither a path entry nor a level, so the two stay in step.
void TNxCompileContext::Push(PKeRef<TNxSceneNode> node) {
    if (!node.GetTarget())
        return;
    TNxSceneContext::Push(node);
    BeginLevel();
}

void TNxCompileContext::PretendToPush(PKeRef<TNxSceneNode> node) {
    TNxSceneContext::PretendToPush(node);
    BeginLevel();
}

void TNxCompileContext::Push(PKeRef<TNxCompiledSceneNode> node) { PushCompiled(node.GetTarget()); }

// Calls the scene context's Push by name: the virtual one would make a second compiled node in a
// build context.
void TNxCompileContext::PushCompiled(TNxCompiledSceneNode* compiled) {
    const PKeRef<TNxSceneNode> scene = compiled ? compiled->SceneNode() : PKeRef<TNxSceneNode>();
    TNxSceneNode* target = scene.GetTarget();
    if (!target)
        return;
    TNxSceneContext::Push(scene);
    BeginLevel();
    if (HasCompiledNode(target))
        EnterCompiled(compiled);
}

// The `entered` flag decides whether a compiled node leaves too. With a group, a view and a shape
// open there are three levels but two compiled nodes; leaving the shape drops one of each, leaving
// the view drops a level only.
PKeRef<TNxSceneNode> TNxCompileContext::Pop() {
    if (!m_levels.empty()) {
        if (m_levels.back().entered)
            m_compiledStack.pop_back();
        m_levels.pop_back();
    }
    return TNxSceneContext::Pop();
}

// Differs from TopCompiledNode below a view or non-compilable node: there this returns null, while
// TopCompiledNode still returns the compiled ancestor.
TNxCompiledSceneNode* TNxCompileContext::CurrentLevelNode() const {
    if (m_levels.empty() || !m_levels.back().entered)
        return nullptr;
    return m_compiledStack.back().node;
}

TNxCompiledSceneNode* TNxCompileContext::TopCompiledNode() const {
    return m_compiledStack.empty() ? nullptr : m_compiledStack.back().node;
}

// The caller gives the attribute away in both cases and must not use the pointer afterwards.
void TNxCompileContext::SetCompiledAttribute(TNxCompiledAttribute* attribute) {
    if (TNxCompiledSceneNode* node = CurrentLevelNode())
        node->SetCompiledAttribute(attribute);
    else
        delete attribute;
}

TNxCompileBuildContext::TNxCompileBuildContext(TNxGraphicsContext* graphics, PKeSegment* segment)
    : TNxCompileContext(graphics), m_segment(segment ? segment : PKe::TransientSegment()) {}

void TNxCompileBuildContext::Push(PKeRef<TNxSceneNode> node) {
    TNxSceneNode* target = node.GetTarget();
    if (!target)
        return;
    TNxSceneContext::Push(node);
    BeginLevel();
    // Read before EnterCompiled, while the top of the stack is still the parent.
    TNxCompiledSceneNode* parent = TopCompiledNode();
    Level& level = m_levels.back();
    if (!HasCompiledNode(target)) {
        // Its compiled descendants go to the nearest compiled ancestor's list, which follows this node for them.
        if (TNxCompiledNodeList* holder = parent ? parent->AsNodeList() : m_host)
            level.via = holder->AddUncompiled(node, level.via);
        return;
    }
    // Cloned because the stack in force changes as the walk goes on. With nothing in force the
    // compiled node gets a null stack.
    SmartPtr<TNxAttributeStack> stack;
    if (TNxAttributeStack* inForce = GetAttributeStack(); inForce && !inForce->IsEmpty())
        stack = SmartPtr<TNxAttributeStack>(static_cast<TNxAttributeStack*>(inForce->Clone(m_segment).Get()));

    // A node that could be a plain entry still becomes a list when it has no compiled parent or no
    // list has been made yet. A lone shape therefore compiles to a list, and the same shape below
    // a compiled group to a plain node.
    const bool isList = !parent || m_rootList.IsNull() || PKeRefCast<TNxGroupNode>(node).IsNotNull() ||
                        PKeRefCast<TNxInstanceNode>(node).IsNotNull();
    TNxCompiledSceneNode* made = nullptr;
    if (isList) {
        auto* list = new (_GetMeta(static_cast<const TNxCompiledNodeList*>(nullptr)), m_segment)
            TNxCompiledNodeList(node, stack, BqGeMatrix3d::kIdentity, BBox());
        made = list;
        if (m_rootList.IsNull())
            m_rootList = PKeRef<TNxCompiledNodeList>(list);
    } else {
        made = new (_GetMeta(static_cast<const TNxCompiledSceneNode*>(nullptr)), m_segment)
            TNxCompiledSceneNode(node, stack, BqGeMatrix3d::kIdentity, BBox());
    }
    // Must come before EnterCompiled, which clears the level's `via`.
    made->SetVia(level.via);
    // A list parent appends the node, another compiled parent adds it as a child, and without a
    // parent it is kept in `m_topNodes` for the caller.
    if (TNxCompiledNodeList* list = parent ? parent->AsNodeList() : nullptr) {
        list->Append(made);
    } else if (parent) {
        parent->Add(PKeRef<TNxCompiledSceneNode>(made));
    } else {
        m_topNodes.emplace_back(made);
    }
    EnterCompiled(made);
}

void TNxCompileBuildContext::Precompile(PKeRef<TNxSceneNode> node) {
    if (TNxSceneNode* target = node.GetTarget())
        target->PreCompile(this);
}

TNxSceneContext* TNxCompileVisitor::Context() { return m_context; }
void TNxCompileVisitor::Visit(PKeRef<TNxInstanceNode> node) { Compile(node.GetTarget()); }
void TNxCompileVisitor::Visit(PKeRef<TNxGroupNode> node) { Compile(node.GetTarget()); }
void TNxCompileVisitor::Visit(PKeRef<TNxSceneNode> node) { Compile(node.GetTarget()); }

void TNxCompileVisitor::Compile(TNxSceneNode* node) {
    // Only a node that has a compiled node of its own takes a compiled attribute: anything else would read
    // the attributes of an ancestor's level or replace its attribute.
    if (!node || !m_context->CurrentLevelNode())
        return;
    // An invisible node keeps the compiled node made when it was entered, but gets no attribute
    // from this pass.
    if (m_context->IsVisible())
        node->Compile(m_context);
}
