/*
 * Tracks where a scene walk stands and answers for visibility, selectability, attributes and
 * transform at that place. While a compiled node is set, it supplies these answers; otherwise they
 * come from the node path and a traversal attribute stack made on first need. `Push` and `Pop`
 * move the path and the attribute stack together, so calls have to balance. Products of matrices
 * along the path are kept between transform queries and checked against the path before reuse.
 */
#include "scene/traversal/SceneContext.h"

#include "pke/Segment.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/TraversalAttributeStack.h"
#include "scene/compiled/CompiledSceneNode.h"
#include "scene/nodes/SceneNode.h"

#include <algorithm>

TNxSceneContext::TNxSceneContext(TNxGraphicsContext* graphics) : m_graphics(graphics) {}

TNxSceneContext::TNxSceneContext(const BBox& bounds, TNxGraphicsContext* graphics)
    : m_graphics(graphics), m_bounds(bounds) {}

// A stack handed in through `SetTraversalAttributeStack` is deleted here too, unless the pointer
// is replaced before the context ends.
TNxSceneContext::~TNxSceneContext() { delete m_traversalStack; }

void TNxSceneContext::RefreshPath() {
    // The path of a compiled node is fetched only when asked for, and an existing path is left as
    // it is.
    if (m_path.Empty() && m_compiledNode)
        m_compiledNode->GetPath(m_path);
}

TNxTraversalAttributeStack* TNxSceneContext::MakeTraversalStack() {
    PKeSegment* segment = PKeSegment::HomeOf(this);
    // The segment found for this context is preferred; the transient one serves when there is
    // none.
    if (!segment)
        segment = PKe::TransientSegment();
    m_traversalStack =
        new (_GetMeta(static_cast<const TNxTraversalAttributeStack*>(nullptr)), segment) TNxTraversalAttributeStack();
    return m_traversalStack;
}

void TNxSceneContext::Push(PKeRef<TNxSceneNode> node) {
    TNxSceneNode* target = node.GetTarget();
    // Nothing is opened in this case, so a matching `Pop` would remove the parent's level instead.
    if (!target)
        return;
    // With a compiled node set, an empty path is filled first, so that the new node lands below
    // that occurrence. The node must be on the path before the stack calls, which match attributes
    // against `m_path`.
    RefreshPath();
    m_path.Push(std::move(node));
    TNxTraversalAttributeStack* stack = TraversalStack();
    const SmartPtr<TNxAttributeStack>& own = target->GetAttributeStack();
    // A node without attributes, where none waits and no exception path can apply, only opens a level.
    if (!own && stack->MarkQuietLevel())
        return;
    stack->MarkAll();
    stack->CarryPendingStates(m_path);
    if (own)
        stack->PushAttributeStack(own, m_path);
    stack->UpdateForPath(m_path);
    stack->PushDesignView(own, m_path);
}

// Unlike `Push`, this opens a level even without a target, so it always needs its `Pop`.
void TNxSceneContext::PretendToPush(PKeRef<TNxSceneNode> node) {
    RefreshPath();
    m_path.Push(node);
    TNxTraversalAttributeStack* stack = TraversalStack();
    stack->MarkAll();
    stack->CarryPendingStates(m_path);
    stack->UpdateForPath(m_path);
}

PKeRef<TNxSceneNode> TNxSceneContext::Pop() {
    RefreshPath();
    PKeRef<TNxSceneNode> last = m_path.Pop();
    // Products of the remaining ancestors stay usable: going from three nodes to two drops only
    // the third product.
    if (m_nets.size() > m_path.Size())
        m_nets.resize(m_path.Size());
    if (m_traversalStack)
        m_traversalStack->PopAll();
    return last;
}

void TNxSceneContext::Precompile(PKeRef<TNxSceneNode>) {}

TNxAttributeStack* TNxSceneContext::GetAttributeStack() {
    if (m_compiledNode)
        return m_compiledNode->GetAttributeStack().Get();
    return TraversalStack()->GetActiveStack();
}

void TNxSceneContext::SetTraversalAttributeStack(TNxTraversalAttributeStack* stack) { m_traversalStack = stack; }

TNxTraversalAttributeStack* TNxSceneContext::GetTraversalAttributeStack() { return m_traversalStack; }

void TNxSceneContext::SetCompiledAttribute(TNxCompiledAttribute*) {}

TNxCompiledAttribute* TNxSceneContext::GetCompiledAttribute() {
    return m_compiledNode ? m_compiledNode->GetCompiledAttribute() : nullptr;
}

bool TNxSceneContext::IsVisible(PKeRef<TNxSceneNode> node) {
    if (!IsVisible())
        return false;
    // A compiled node has already given the full answer above, so the scene node is asked only
    // when none is set.
    TNxSceneNode* target = m_compiledNode ? nullptr : node.GetTarget();
    return !target || target->IsVisible(this);
}

bool TNxSceneContext::IsVisibleAsPlainContext(TNxSceneNode* node) {
    // `IsVisible()` and `GetAttributeStack()` of this class, inline.
    if (m_compiledNode)
        return m_compiledNode->IsVisible();
    const TNxAttributeStack* stack = TraversalStack()->GetActiveStack();
    // A stack holding only marks has no attribute to consult and counts as visible, like a missing
    // stack.
    if (stack && !HoldsOnlyMarks(stack) && !stack->IsVisible())
        return false;
    return !node || node->IsVisible(this);
}

bool TNxSceneContext::HoldsOnlyMarks(const TNxAttributeStack* stack) const {
    return m_traversalStack && stack == m_traversalStack->GetActiveStack() && m_traversalStack->ActiveHoldsOnlyMarks();
}

bool TNxSceneContext::IsVisible() {
    if (m_compiledNode)
        return m_compiledNode->IsVisible();
    const TNxAttributeStack* stack = GetAttributeStack();
    return !stack || HoldsOnlyMarks(stack) || stack->IsVisible();
}

bool TNxSceneContext::IsSelectable(PKeRef<TNxSceneNode> node) {
    if (!IsSelectable())
        return false;
    TNxSceneNode* target = m_compiledNode ? nullptr : node.GetTarget();
    return !target || target->IsSelectable(this);
}

bool TNxSceneContext::IsSelectable() {
    if (m_compiledNode)
        return m_compiledNode->IsSelectable();
    const TNxAttributeStack* stack = GetAttributeStack();
    return !stack || HoldsOnlyMarks(stack) || stack->IsSelectable();
}

bool TNxSceneContext::IsLightWeightScene() {
    if (m_compiledNode) {
        const TNxSceneNode* scene = m_compiledNode->SceneNode().GetTarget();
        return scene && !scene->CacheId().IsEmpty();
    }
    const TNxAttributeStack* stack = GetAttributeStack();
    return stack && !HoldsOnlyMarks(stack) && stack->IsLightWeightScene();
}

BqGeMatrix3d TNxSceneContext::NetXform() {
    RefreshPath();
    if (m_compiledNode)
        return m_compiledNode->GetTransform();
    BqGeMatrix3d net;
    // The tree is asked first; the kept products are the fallback when it has no answer.
    if (m_path.NetXformFromTree(net))
        return net;
    return KeptNetXform();
}

BqGeMatrix3d TNxSceneContext::KeptNetXform() {
    const TNxScenePath::NodeVector& nodes = m_path.Nodes();
    const std::size_t size = nodes.size();
    const std::uint64_t revision = TNxSceneNode::MatrixRevision();
    // Each product contains the matrices of all levels above it, so one changed matrix could spoil
    // any of them and the whole list goes.
    if (revision != m_netsRevision) {
        m_nets.clear();
        m_netsRevision = revision;
    }
    // Finds the leading part that still matches. With products for A, B, C and a path A, B, D, the
    // mismatch at index 2 leaves two, and only D is multiplied anew.
    std::size_t kept = std::min(m_nets.size(), size);
    for (std::size_t i = 0; i < kept; ++i)
        if (m_nets[i].node != nodes[i].GetIRef()) {
            kept = i;
            break;
        }
    m_nets.resize(kept);
    // Each level is the one above times the node's matrix: the steps of `NetXformDirect`, in its order.
    for (std::size_t i = kept; i < size; ++i) {
        TNxSceneNode* node = nodes[i].GetTarget();
        // Such a matrix cannot be kept, so the whole path is computed directly; products already
        // made for the levels above remain for later calls.
        if (node && node->IsMatrixContextSensitive())
            return m_path.NetXformDirect();
        // The product is made in place of the copy the level would otherwise start from.
        const BqGeMatrix3d& above = i == 0 ? BqGeMatrix3d::kIdentity : m_nets[i - 1].net;
        // `above` may refer into `m_nets`, so the new entry has to be complete before `push_back`
        // can reallocate. A node without target passes on the product above unchanged, keeping one
        // entry per level.
        m_nets.push_back({nodes[i].GetIRef(), node ? above * node->Matrix(nullptr) : above});
    }
    // An empty path has no last entry to read; otherwise the loop has filled every level.
    return size == 0 ? BqGeMatrix3d() : m_nets.back().net;
}

void TNxSceneContext::SetCompiledNode(TNxCompiledSceneNode* node) {
    m_compiledNode = node;
    // Clearing the path makes `RefreshPath` fetch that of the new node; a leftover path would
    // still describe the previous occurrence.
    m_path.Clear();
    m_nets.clear();
}

TNxCompiledSceneNode* TNxSceneContext::GetCompiledNode() { return m_compiledNode; }

TNxScenePath* TNxSceneContext::Path() {
    RefreshPath();
    return &m_path;
}
