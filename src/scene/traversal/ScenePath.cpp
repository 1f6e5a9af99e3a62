/*
 * Holds a path of scene nodes and answers how it compares with another path, what remains of it
 * below a node, and which matrix leads from its last node to root space. The matrix comes from the
 * root group's compiled tree when that has it; otherwise the node matrices are multiplied in path
 * order. Nodes whose matrix depends on attributes are asked through a private context, whose stack
 * drops attributes of other occurrences. That stack refers to the path without copying it, so the
 * path must outlive it.
 */
#include "scene/traversal/ScenePath.h"

#include "appearance/preferences/DebugPreferences.h"
#include "jp/Path.h"
#include "pke/HostServices.h"
#include "pke/ufr/Occurrence.h"
#include "scene/HostServices.h"
#include "scene/attributes/OccSpecAttribute.h"
#include "scene/attributes/TraversalAttributeStack.h"
#include "scene/compiled/OccurrenceTree.h"
#include "scene/nodes/GroupNode.h"
#include "scene/nodes/SceneNode.h"
#include "scene/traversal/SceneContext.h"

#include <algorithm>

namespace {

/// A traversal stack that keeps only the scene attributes concerning one path: those whose occurrence lies
/// on the path below the node being entered.
class OnePathOnlyTAS : public TNxTraversalAttributeStack {
public:
    // An invalid path, a missing utility or a failed conversion leaves m_activeOccPath empty.
    // PassesOccurrenceTest then lets everything through, and only the path test still filters.
    explicit OnePathOnlyTAS(const TNxScenePath* path) : m_path(path) {
        if (!path || !path->IsValid())
            return;
        if (auto* util = PKe::StaticInterfaceSet().Query<IFxAssemblyPathUtil>(IFxAssemblyPathUtil::kId))
            if (!util->ToActiveOccPath(*path, m_activeOccPath))
                m_activeOccPath.Clear();
    }

    // An attribute that fails either test is dropped before the base stack sees it. A null
    // attribute skips both tests, which take a reference, and goes on to the base.
    void Push(SmartPtr<TNxAttribute> attribute, const TNxScenePath* path) override {
        if (attribute && (!PassesOccurrenceTest(*attribute) || !PassesPathTest(*attribute)))
            return;
        TNxTraversalAttributeStack::Push(std::move(attribute), path);
    }

    /// The number of nodes pushed before the one being entered.
    void SetDepth(std::int32_t depth) { m_depth = depth; }
    std::int32_t Depth() const { return m_depth; }

private:
    // True means only that this test has no objection: attributes without a persistent occurrence,
    // local or transient ones, and those that convert to an empty path are left to PassesPathTest.
    bool PassesOccurrenceTest(const TNxAttribute& attribute) const {
        if (m_activeOccPath.IsEmpty())
            return true;
        const auto* occ = dynamic_cast<const TNxOccSpecAttribute*>(&attribute);
        if (!occ || !occ->GetPersistentOccurrencePath() || occ->IsLocal() || occ->IsTransient())
            return true;
        const UFRxOccurrence* occurrence = occ->GetUFRxOccurrence();
        UFRxActiveOccPath a;
        if (!occurrence)
            return true;
        occurrence->ActiveOccPath(a);
        if (a.IsEmpty())
            return true;
        const UFRxActiveOccPath& s = m_activeOccPath;
        // The first element of S equal to a[0] fixes the alignment, and the answer is decided
        // there. With S = [p, q, r, t], A = [q, r] aligns at k = 1 and passes, as 1 + 2 < 4; A =
        // [q, r, t] reaches the last element, as 1 + 3 = 4, and is refused.
        for (std::size_t k = 0; k < s.Count(); ++k) {
            if (s[k] != a[0])
                continue;
            // A must follow S from k on and end before S's last element.
            if (k + a.Count() >= s.Count())
                return false;
            for (std::size_t i = 1; i < a.Count(); ++i)
                if (s[k + i] != a[i])
                    return false;
            return true;
        }
        return false;
    }

    // The occurrence path is matched from one position below the node being entered. For a
    // four-node path at depth 0, a two-node occurrence is compared with positions 1 and 2; at
    // depth 2 it would need positions 3 and 4, and is refused before the loop can index past the
    // end.
    bool PassesPathTest(const TNxAttribute& attribute) const {
        const TNxScenePath* occurrence = attribute.GetOccurrencePath();
        if (!occurrence)
            return true;
        const std::size_t from = static_cast<std::size_t>(m_depth) + 1;
        if (!m_path || from + occurrence->Size() > m_path->Size())
            return false;
        for (std::size_t i = 0; i < occurrence->Size(); ++i)
            if ((*occurrence)[i] != (*m_path)[from + i])
                return false;
        return true;
    }

    const TNxScenePath* m_path = nullptr;
    std::int32_t m_depth = 0;
    UFRxActiveOccPath m_activeOccPath{};
};

/// The one-path stack further limited to the attributes that affect matrices.
class MatrixOnlyTAS : public OnePathOnlyTAS {
public:
    static constexpr std::uint32_t kAffectsMatrices = 0x80000000u;
    using OnePathOnlyTAS::OnePathOnlyTAS;
    std::uint32_t GetInclusionFilter() const override { return kAffectsMatrices; }
    bool AllowsLightWeightSkip() const override { return false; }
};

/// A private context that pushes nodes at a given depth of its one-path stack.
class TNxSceneContextWmoTAS : public TNxSceneContext {
public:
    explicit TNxSceneContextWmoTAS(const TNxScenePath* path) : TNxSceneContext(nullptr) {
        m_stack = new (static_cast<PKeMetaType*>(nullptr), PKe::TransientSegment()) MatrixOnlyTAS(path);
        SetTraversalAttributeStack(m_stack); // the context deletes it
    }
    // The depth has to be set before the push, because the stack's path test reads it for
    // attributes that arrive while the node is pushed.
    void PushAt(PKeRef<TNxSceneNode> node, std::int32_t depth) {
        m_stack->SetDepth(depth);
        Push(std::move(node));
    }

private:
    MatrixOnlyTAS* m_stack = nullptr;
};

} // namespace

TNxScenePath::TNxScenePath(const TNxScenePath& other) : WBxHierPath(other) {
    m_nodes.assign(other.m_nodes.begin(), other.m_nodes.end());
}

TNxScenePath& TNxScenePath::operator=(const TNxScenePath& other) {
    // vector::assign must not be given iterators into the vector itself, so self-assignment is
    // skipped.
    if (this != &other)
        m_nodes.assign(other.m_nodes.begin(), other.m_nodes.end());
    return *this;
}

TNxScenePath::TNxScenePath(const JPxPath& path) {
    const std::uint32_t count = path.ReferenceCount(1);
    m_nodes.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i)
        m_nodes.push_back(PKeRef<TNxSceneNode>(path.Reference(1, i)));
}

bool TNxScenePath::IsValid() const { return !m_nodes.empty(); }

TNxScenePath::~TNxScenePath() = default;

void TNxScenePath::ConvertTo(JPxPath* path) const {
    if (!path)
        return;
    std::vector<PKeRefBase> references(m_nodes.begin(), m_nodes.end());
    *path = JPxPath(1, std::move(references), 0, 0);
}

PKeRef<TNxSceneNode> TNxScenePath::Pop() {
    if (m_nodes.empty())
        return {};
    PKeRef<TNxSceneNode> last = std::move(m_nodes.back());
    m_nodes.pop_back();
    return last;
}

PKeRef<TNxSceneNode> TNxScenePath::Top() const { return m_nodes.empty() ? PKeRef<TNxSceneNode>() : m_nodes.back(); }

PKeRef<TNxSceneNode> TNxScenePath::Root() const { return m_nodes.empty() ? PKeRef<TNxSceneNode>() : m_nodes.front(); }

void TNxScenePath::Reverse() { std::reverse(m_nodes.begin(), m_nodes.end()); }

void TNxScenePath::Swap(TNxScenePath& other) {
    // Swapping vectors whose allocators differ and do not propagate is undefined, so nodes in
    // different segments are exchanged by copying, and each path keeps its own allocator.
    if (m_nodes.get_allocator() == other.m_nodes.get_allocator()) {
        m_nodes.swap(other.m_nodes);
        return;
    }
    TNxScenePath mine(*this);
    *this = other;
    other = mine;
}

void TNxScenePath::Append(const TNxScenePath& other) {
    m_nodes.insert(m_nodes.end(), other.m_nodes.begin(), other.m_nodes.end());
}

void TNxScenePath::Truncate(std::size_t size) {
    if (size < m_nodes.size())
        m_nodes.erase(m_nodes.begin() + static_cast<std::ptrdiff_t>(size), m_nodes.end());
}

bool operator==(const TNxScenePath& a, const TNxScenePath& b) {
    return a.m_nodes.size() == b.m_nodes.size() && std::equal(a.m_nodes.begin(), a.m_nodes.end(), b.m_nodes.begin());
}

// No view node is skipped here, unlike in HasSameRootPath. [r, a, b] and [r, a, c] give [r, a];
// paths with different first nodes give an empty path.
TNxScenePath TNxScenePath::GetCommonRoot(const TNxScenePath& other) const {
    TNxScenePath common;
    const std::size_t n = std::min(Size(), other.Size());
    for (std::size_t i = 0; i < n && m_nodes[i] == other.m_nodes[i]; ++i)
        common.Push(m_nodes[i]);
    return common;
}

namespace {
std::size_t LeadingViewNodes(const TNxScenePath& path) {
    if (path.Empty())
        return 0;
    const TNxSceneNode* first = path[0].GetTarget();
    return first && first->IsViewNode() ? 1 : 0;
}
} // namespace

// With [v, r, a], where v is a view node, and [r, a, b], the offsets are 1 and 0 and n is min(2,
// 3) = 2, so r and a are compared and the answer is true. When nothing is left on one side, n is 0
// and the answer is true as well.
bool TNxScenePath::HasSameRootPath(const TNxScenePath& other) const {
    const std::size_t a = LeadingViewNodes(*this), b = LeadingViewNodes(other);
    const std::size_t n = std::min(Size() - a, other.Size() - b);
    for (std::size_t i = 0; i < n; ++i)
        if (m_nodes[a + i] != other.m_nodes[b + i])
            return false;
    return true;
}

bool TNxScenePath::HasSameTailPath(const TNxScenePath& other) const {
    const TNxScenePath& longer = Size() >= other.Size() ? *this : other;
    const TNxScenePath& shorter = Size() >= other.Size() ? other : *this;
    return std::equal(shorter.m_nodes.begin(), shorter.m_nodes.end(),
                      longer.m_nodes.end() - static_cast<std::ptrdiff_t>(shorter.Size()));
}

// On failure the path is left untouched, unlike in the overload taking a node. [r, a, b] relative
// to [r, a] leaves [b]; relative to itself it leaves an empty path and still answers true.
bool TNxScenePath::MakeRelativeTo(const TNxScenePath& path) {
    if (Size() < path.Size() || !HasSameRootPath(path))
        return false;
    m_nodes.erase(m_nodes.begin(), m_nodes.begin() + static_cast<std::ptrdiff_t>(path.Size()));
    return true;
}

// The node itself is removed too, hence found + 1. If it is the last one, the path ends up empty
// with true, so the result and not emptiness tells whether it was found.
bool TNxScenePath::MakeRelativeTo(PKeRef<TNxSceneNode> node) {
    const auto found = std::find(m_nodes.begin(), m_nodes.end(), node);
    if (found == m_nodes.end()) {
        m_nodes.clear();
        return false;
    }
    m_nodes.erase(m_nodes.begin(), found + 1);
    return true;
}

void TNxScenePath::RemoveViewNodes() {
    if (LeadingViewNodes(*this))
        m_nodes.erase(m_nodes.begin());
}

namespace {
/// The compiled node of the occurrence `path` names in the compiled tree of its root group, while that tree
/// is current and the debug preferences let it serve transforms; null otherwise.
TNxCompiledSceneNode* CurrentCompiledOccurrence(const TNxScenePath& path) {
    if ((TNxDebugPreferences::UseOccurrenceTree32() & TNxDebugPreferences::kNetXformFromOccurrenceTree) == 0)
        return nullptr;
    TNxSceneNode* root = path.Empty() ? nullptr : path[0].GetTarget();
    // The kind has to be checked first, since the static_cast below makes no check of its own.
    if (!root || !root->IsGroup())
        return nullptr;
    TNxOccurrenceTree* tree = static_cast<TNxGroupNode*>(root)->GetOccurrenceTree().GetTarget();
    if (!tree || !tree->IsValid() || tree->IsChanged())
        return nullptr;
    TNxCompiledNodeList* list = tree->GetCompiledNodeList().GetTarget();
    return list ? list->Find(path, 0) : nullptr;
}
} // namespace

bool TNxScenePath::NetXformFromTree(BqGeMatrix3d& net) const {
    // An occurrence whose transform the tree does not keep (hidden, or without a box) is not given one here:
    // the tree would then differ from a fresh compile, and hold a matrix for every group asked about.
    const TNxCompiledSceneNode* compiled = CurrentCompiledOccurrence(*this);
    if (!compiled || !compiled->HasTransform())
        return false;
    net = compiled->GetTransform();
    return true;
}

BqGeMatrix3d TNxScenePath::NetXform() const {
    BqGeMatrix3d net;
    if (NetXformFromTree(net))
        return net;
    return NetXformDirect();
}

BqGeMatrix3d TNxScenePath::NetXformDirect() const {
    // m_nodes.size() stands for "no sensitive node". The scan runs from the leaf up, so it stops
    // at the deepest one.
    std::size_t lastSensitive = m_nodes.size();
    for (std::size_t i = m_nodes.size(); i-- > 0;) {
        const TNxSceneNode* node = m_nodes[i].GetTarget();
        if (node && node->IsMatrixContextSensitive()) {
            lastSensitive = i;
            break;
        }
    }
    BqGeMatrix3d net;
    if (lastSensitive == m_nodes.size()) {
        for (const auto& ref : m_nodes)
            if (TNxSceneNode* node = ref.GetTarget())
                net *= node->Matrix(nullptr);
        return net;
    }
    // A node whose matrix depends on the attributes in force is asked with the nodes above it pushed, under
    // the attributes of this path that affect matrices.
    TNxSceneContextWmoTAS context(this);
    std::int32_t pushed = 0;
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        TNxSceneNode* node = m_nodes[i].GetTarget();
        if (!node)
            continue;
        // Below the last sensitive node no matrix depends on the context, so pushing ends there.
        // With five nodes and sensitive ones at 1 and 3, nodes 0 to 3 are pushed at depths 0 to 3,
        // each before its own matrix is asked, and node 4 is only multiplied.
        if (i <= lastSensitive)
            context.PushAt(m_nodes[i], pushed++);
        net *= node->Matrix(&context);
    }
    return net;
}

const TNxScenePath& TNxScenePath::EmptyPath() {
    // Allocated once and never deleted, so references to it stay good while other statics are
    // destroyed.
    static const TNxScenePath* empty = new TNxScenePath();
    return *empty;
}
