/*
 * Converts between a scene path, which is a list of nodes, and an occurrence reference, which is
 * an occurrence plus a target node. Assigning a path keeps it as the cache and builds the
 * reference from it where one is needed. Invalidate empties that cache, and the next ScenePath
 * call walks the scene graph from the top root to rebuild it. The flags m_valid and m_current
 * describe the cache, while m_local and m_transient make the node list itself the authority. Every
 * change to the path or the reference has to keep these four flags consistent with both.
 */
#include "scene/paths/PersistentScenePath.h"

#include "pke/Dump.h"
#include "pke/Segment.h"
#include "pke/ufr/Rep.h"
#include "pke/ufr/RootRef.h"
#include "scene/nodes/GroupNode.h"
#include "scene/nodes/InstanceNode.h"
#include "scene/nodes/SceneNode.h"
#include "scene/nodes/SceneNodeTester.h"
#include "wbx/Message.h"

namespace {
TNxSceneNode* LoadedNode(const PKeRef<TNxSceneNode>& ref) {
    // The static cast relies on the reference naming a scene node; a target that is not loaded
    // gives null, which callers must handle.
    PKeVMeta* target = ref.GetLoadedTarget();
    return target ? static_cast<TNxSceneNode*>(target) : nullptr;
}

/// The root (key 1) of a representation, or null.
PKeRef<TNxSceneNode> RootOf(UFRxRep* rep) {
    PKeRef<PKeIDed> root;
    if (UFRxRootRef::StaticResolveTarget(rep, TNxPathRef::kSceneRootKey, root) != UFRxRef::eResolved)
        return {};
    return PKeRefCast<TNxSceneNode>(root);
}
} // namespace

TNxPersistentScenePath::TNxPersistentScenePath() : TNxPathRef(this) {}

TNxPersistentScenePath::TNxPersistentScenePath(bool transient) : TNxPathRef(this), m_transient(transient) {}

// The flags keep their defaults, valid and current, so the given path is served as it is until
// something invalidates it.
TNxPersistentScenePath::TNxPersistentScenePath(const TNxScenePath& path) : TNxPathRef(this), m_path(path) {
    BuildRefFromPath();
}

TNxPersistentScenePath::TNxPersistentScenePath(const TNxScenePath& path, bool transient)
    : TNxPathRef(this), m_path(path), m_transient(transient) {
    if (!transient)
        BuildRefFromPath();
}

// With no owner set, the reactor's notifications reach nobody until SetSource is called.
TNxPersistentScenePath::TNxPersistentScenePath(const PKeStream*) : TNxPathRef(nullptr) {}

TNxPersistentScenePath::TNxPersistentScenePath(const TNxPersistentScenePath& other)
    : PKeVMeta(other), TNxPathRef(other), m_path(other.m_path), m_valid(other.m_valid), m_current(other.m_current),
      m_transient(other.m_transient), m_local(other.m_local) {
    // The copied base reference starts without an owner, so without this call changes to the
    // occurrence would never invalidate the copy's cache.
    SetSource();
}

TNxPersistentScenePath& TNxPersistentScenePath::operator=(const TNxPersistentScenePath& other) {
    if (this != &other) {
        TNxPathRef::operator=(other);
        m_path = other.m_path;
        m_valid = other.m_valid;
        m_current = other.m_current;
        m_transient = other.m_transient;
        m_local = other.m_local;
    }
    return *this;
}

TNxPersistentScenePath& TNxPersistentScenePath::operator=(const TNxScenePath& path) {
    // LocalScenePath and TransientScenePath hand out m_path itself; assigning it back must leave
    // the reference and the flags as they are.
    if (&path == &m_path)
        return *this;
    m_path = path;
    if (m_transient) {
        // The path is all there is now: a reference to the earlier one would be saved and judged in its place.
        Target(UFRxRefTarget());
        return *this;
    }
    m_local = _IsLocal(path);
    if (m_local) {
        // The path is the stored form now; a reference to an earlier path would outlive it.
        Target(UFRxRefTarget());
        m_valid = m_current = true;
        return *this;
    }
    m_valid = m_current = true;
    // A reference to the earlier path must not outlive it when no reference can be built for this one.
    Target(UFRxRefTarget());
    BuildRefFromPath();
    return *this;
}

TNxPersistentScenePath::~TNxPersistentScenePath() = default;

bool TNxPersistentScenePath::operator==(const TNxPersistentScenePath& other) const {
    // Either side may be rebuilt here, since ScenePath refreshes a cache that is not current. Two
    // invalid paths both yield the shared empty path.
    return ScenePath(false) == other.ScenePath(false);
}

void TNxPersistentScenePath::Dump_Name(std::vector<WBxString16>& names) const { PKeVMeta::Dump_Name(names); }

void TNxPersistentScenePath::Dump_Attributes(PKeDumpAttrs& attrs) const {
    PKeVMeta::Dump_Attributes(attrs);
    UFRxRef::Dump_Attributes(attrs);
    attrs.AddAttrBool(L"Valid", m_valid);
    attrs.AddAttrBool(L"Current", m_current);
    attrs.AddAttrBool(L"Transient", m_transient);
    attrs.AddAttrBool(L"Local", m_local);
    attrs.AddAttr(L"Nodes", static_cast<std::uint32_t>(m_path.Size()));
}

void TNxPersistentScenePath::Dump_Children(ChildrenType type, WBxString16& label,
                                           std::vector<IDumpObj*>& children) const {
    PKeVMeta::Dump_Children(type, label, children);
    if (type != eReferencedChildren)
        return;
    label = L"Nodes";
    // A node that is not loaded adds a null entry, so the list still has one entry for each node
    // of the path.
    for (const PKeRef<TNxSceneNode>& node : m_path.Nodes())
        children.push_back(static_cast<IDumpObj*>(static_cast<PKeVMeta*>(LoadedNode(node))));
}

// Logically const, but it may rebuild the cache and change the flags. The result refers to m_path
// or to the shared empty path, so its content can change at the next Invalidate or assignment. The
// includeRoot argument matters only when a rebuild takes place; a cached path is returned as it
// stands.
const TNxScenePath& TNxPersistentScenePath::ScenePath(bool includeRoot) const {
    auto* self = const_cast<TNxPersistentScenePath*>(this);
    if (m_transient || m_local)
        return m_path;
    if (m_current)
        return m_valid ? m_path : TNxScenePath::EmptyPath();
    // Nodes without a reference that are not marked current are converted first. If that yields a
    // reference, the path is then rebuilt from it below; if it proves local, the nodes are
    // returned directly.
    if (!m_path.Empty() && UFRxRef::IsNull()) {
        self->m_transient = false;
        self->BuildRefFromPath();
        if (m_local)
            return m_path;
        if (UFRxRef::IsNull()) {
            // No reference can name these nodes: they stay the path, which must not turn into the empty one
            // (that would widen an attribute from one occurrence to its holder's whole subtree).
            self->m_valid = self->m_current = true;
            return m_path;
        }
    }
    self->BuildPathFromRef(includeRoot);
    return m_valid ? m_path : TNxScenePath::EmptyPath();
}

void TNxPersistentScenePath::Invalidate() {
    if (m_transient || StoresLocalForm())
        return;
    m_path.Clear();
    m_valid = false;
    m_current = false;
}

bool TNxPersistentScenePath::StoresLocalForm() const { return m_local || (UFRxRef::IsNull() && !m_path.Empty()); }

// The transient flag has to go as well, or ScenePath would keep returning the node list without
// consulting the new reference.
void TNxPersistentScenePath::MigrateFromScenePath() {
    m_transient = false;
    BuildRefFromPath();
}

// ---- scene path to reference ----

void TNxPersistentScenePath::BuildRefFromPath() {
    // There are three outcomes: a reference is set, the path is marked local, or the method
    // returns with the reference untouched. Callers recognise the last case by a reference that is
    // still null.
    if (m_path.Empty()) {
        Target(UFRxRefTarget());
        return;
    }
    UFRxActiveOccPath active;
    UFRxOccurrence* occurrence = nullptr;
    UFRxRep* rep = nullptr;
    if (!OccurrenceChainOf(m_path, active, occurrence, rep))
        return;
    // The path crossed instances but had no occurrencing node to supply the occurrence, so the
    // first node's component is asked for the one that matches the instance chain.
    if (!active.IsEmpty() && !occurrence && rep)
        occurrence = rep->Component()->Occurrence(active, 1);
    // A chain that is no occurrence of the first node's document (a copy placing through another document's
    // instance): a reference without it would name another occurrence, so the nodes stay the path.
    if (!active.IsEmpty() && !occurrence)
        return;
    // Without an instance or an occurrence the path never leaves its first representation, so a
    // well-formed node list is enough and no reference is set.
    if (active.IsEmpty() && !occurrence) {
        if (IsValid(m_path))
            m_local = m_valid = m_current = true;
        return;
    }
    // For a path ending in a root, the target is resolved from the occurrence's representation
    // instead of being taken from the path. The exits above have already returned for a null
    // occurrence.
    if (EndsInRoot(m_path)) {
        PKeRef<PKeIDed> root;
        UFRxRootRef::StaticResolveTarget(occurrence ? occurrence->Rep() : nullptr, kSceneRootKey, root);
        Target(UFRxRefTarget(occurrence, root));
    } else {
        Target(UFRxRefTarget(occurrence, m_path.Top()));
    }
}

bool TNxPersistentScenePath::OccurrenceChainOf(const TNxScenePath& path, UFRxActiveOccPath& active,
                                               UFRxOccurrence*& occurrence, UFRxRep*& rep) {
    // For an empty path this subtraction wraps to the largest value; the Empty test in the loop
    // condition is what stops the loop from indexing.
    const std::size_t last = path.Size() - 1;
    for (std::size_t i = 0; i <= last && !path.Empty(); ++i) {
        const PKeRef<TNxSceneNode>& ref = path[i];
        if (ref.IsNull())
            return false;
        TNxSceneNode* node = LoadedNode(ref);
        PKeDatabase* database = PKe::DatabaseOf(ref);
        // A cached node may lack a database; any other node without one cannot be followed.
        if ((!node || !node->IsCachedNode()) && !database)
            return false;
        if (i == 0)
            rep = UFRx::RepOf(database);
        if (!node)
            continue;
        // An instance on the last node is not crossed, because that node is itself the target. For
        // example, root, node of A, root of A, node of B gives the chain {A} with the node of B as
        // target; adding the root of B makes the chain {A, B}.
        if (node->IsUFRxInstancing() && node->GetUFRxInstance() && i != last) {
            active.Append(node->GetUFRxInstance());
            continue;
        }
        // A later occurrencing node overwrites an earlier one, so the deepest occurrence wins.
        if (node->IsUFRxOccurrencing() && node->GetUFRxOccurrence())
            occurrence = node->GetUFRxOccurrence();
    }
    return true;
}

// ---- reference to scene path ----

void TNxPersistentScenePath::BuildPathFromRef(bool includeRoot) {
    UFRxOccurrence* occurrence = Occurrence();
    // A reference without an occurrence has its target in its own representation, so one search
    // from that representation's root finds the whole path.
    if (!occurrence && !UFRxRef::IsNull()) {
        m_path.Clear();
        const PKeRef<TNxSceneNode> target = PKeRefCast<TNxSceneNode>(Target());
        if (target.HasTarget()) {
            const PKeRef<TNxSceneNode> root = RootOf(UFRx::RepOf(target));
            if (includeRoot && root.IsNotNull())
                m_path.Push(root);
            if (root != target)
                AddNodesToScenePath(root, target);
        }
        // Marking the path local makes later ScenePath calls return m_path directly, without
        // another search.
        m_valid = m_current = m_local = true;
        return;
    }
    if (UFRxRef::IsNull()) {
        m_valid = m_current = false;
        m_path.Clear();
        return;
    }
    // On failure m_current is still false, so the next ScenePath call tries again, for instance
    // after the occurrence has become active.
    if (!BuildPathFromOccurrence(occurrence, includeRoot))
        return;
    // For a root target the path already ends in the right node; any other target has to be
    // searched for below the last node reached.
    if (!TargetIsRoot()) {
        const PKeRef<TNxSceneNode> target = PKeRefCast<TNxSceneNode>(Target());
        if (target.IsNull()) {
            m_valid = m_current = false;
            m_path.Clear();
            return;
        }
        if (!AddNodesToScenePath(m_path.Top(), target)) {
            // The target is not below the occurrence's node: the path cannot name it.
            m_valid = false;
            m_path.Clear();
            return;
        }
    }
    // This is set only after the target has been found, so a half-built path is never taken for a
    // finished one.
    m_current = true;
}

bool TNxPersistentScenePath::BuildPathFromOccurrence(UFRxOccurrence* occurrence, bool includeRoot) {
    m_valid = false;
    m_path.Clear();
    UFRxActiveOccPath active;
    const UFRxOccurrence::EStatus status = occurrence->ActiveOccPath(active);
    if (status == UFRxOccurrence::eBroken || status == UFRxOccurrence::ePathNotOpen)
        return false;
    // With these two states the path can still be built as far as a root target, but not to a node
    // inside the representation.
    if ((status == UFRxOccurrence::eLeafNotOpen || status == UFRxOccurrence::eSuppressedOnPath) && !TargetIsRoot())
        return false;
    // The estimate is two nodes for each instance, the placing node and the node it leads into,
    // plus a leading root and the target: 3 instances reserve 8. Groups in between add to that.
    m_path.Reserve(2 * active.Count() + 2);
    PKeRef<TNxSceneNode> current = RootOf(occurrence->TopRep());
    if (includeRoot && current.IsNotNull())
        m_path.Push(current);
    bool ok = true;
    // A node standing for the whole occurrence is tried first, as it replaces the walk through the
    // single instances. A failed search leaves m_path as it was, so the walk below can start from
    // the same state.
    if (AddOccurrenceToScenePath(current, occurrence)) {
        TNxSceneNode* node = m_path.Top().GetTarget();
        const PKeRef<TNxSceneNode> root =
            node && node->GetUFRxOccurrence() ? RootOf(node->GetUFRxOccurrence()->Rep()) : PKeRef<TNxSceneNode>();
        if (root.IsNotNull())
            m_path.Push(root);
        else
            ok = false;
    } else {
        // Each turn finds the node placing the next instance below current, then moves current to
        // what that node leads into. The chain {A, B} thus appends the node of A, the root of A,
        // the node of B and the root of B, with any groups passed on the way.
        for (std::size_t i = 0; i < active.Count() && ok; ++i) {
            if (!AddInstanceToScenePath(current, active[i])) {
                ok = false;
                break;
            }
            TNxSceneNode* found = m_path.Top().GetTarget();
            // An instance node knows its instanced node directly; other instancing nodes go
            // through the root of the instance's representation.
            if (auto* instanceNode = dynamic_cast<TNxInstanceNode*>(found)) {
                current = instanceNode->InstancedNode();
            } else if (found && found->GetUFRxInstance()) {
                const PKeRef<TNxSceneNode> root = RootOf(found->GetUFRxInstance()->RootRep());
                if (root.IsNotNull())
                    current = root;
            }
            if (current.HasTarget())
                m_path.Push(current);
            else
                ok = false;
        }
    }
    if (ok)
        m_valid = true;
    else
        m_path.Clear();
    return ok;
}

// The start node is neither tested nor appended. On success m_path has gained the nodes from a
// child of start down to the match; on failure it is unchanged.
bool TNxPersistentScenePath::Search(const PKeRef<TNxSceneNode>& start, const TNxSceneNodeTester& tester,
                                    bool childrenFirst) {
    TNxSceneNode* node = start.GetTarget();
    if (!node || !node->IsGroup())
        return false;
    const auto& children = static_cast<TNxGroupNode*>(node)->GetChildren();
    // This pass prefers a direct child over a deeper match in an earlier sibling. If child X
    // contains a match and its later sibling Y is one, the result is Y with the flag and X
    // followed by its inner match without it. The recursion passes false, so the preference holds
    // for the first level only.
    if (childrenFirst) {
        for (const PKeRef<TNxSceneNode>& child : children) {
            if (tester.Test(child)) {
                m_path.Push(child);
                return true;
            }
        }
    }
    for (const PKeRef<TNxSceneNode>& child : children) {
        // The child is pushed before it is tested so that the recursion extends the right prefix;
        // the pop undoes that when its subtree holds no match.
        m_path.Push(child);
        if (tester.Test(child) || Search(child, tester, false))
            return true;
        m_path.Pop();
    }
    return false;
}

bool TNxPersistentScenePath::AddNodesToScenePath(const PKeRef<TNxSceneNode>& start,
                                                 const PKeRef<TNxSceneNode>& target) {
    return Search(start, TNxNodeTester(target), false);
}

bool TNxPersistentScenePath::AddInstanceToScenePath(const PKeRef<TNxSceneNode>& start, UFRxInstance* instance) {
    return Search(start, TNxInstanceTester(instance), true);
}

bool TNxPersistentScenePath::AddOccurrenceToScenePath(const PKeRef<TNxSceneNode>& start, UFRxOccurrence* occurrence) {
    return Search(start, TNxOccurrenceTester(occurrence), true);
}

// ---- tests on scene paths ----

bool TNxPersistentScenePath::_IsLocal(const TNxScenePath& path) {
    // There is nothing to compare here, so assigning an empty path to a non-transient object makes
    // it local and drops its reference.
    if (path.Size() < 2)
        return true;
    PKeDatabase* first = PKe::DatabaseOf(path[0]);
    for (std::size_t i = 1; i < path.Size(); ++i) {
        const PKeRef<TNxSceneNode>& ref = path[i];
        if (!ref.HasTarget())
            continue;
        TNxSceneNode* node = LoadedNode(ref);
        if (node && node->IsCachedNode())
            continue;
        if (PKe::DatabaseOf(ref) != first)
            return false;
    }
    return true;
}

bool TNxPersistentScenePath::IsValid(const TNxScenePath& path) {
    PKeDatabase* previousDatabase = nullptr;
    bool previousLoaded = false;
    TNxSceneNode* previous = nullptr;
    bool previousHasTarget = false;
    for (std::size_t i = 0; i < path.Size(); ++i) {
        const PKeRef<TNxSceneNode>& ref = path[i];
        if (!ref.HasTarget()) {
            WBx::BugAlertBox(L"A scene node in the passed scene path is invalid", true, nullptr);
            return false;
        }
        PKeDatabase* database = PKe::DatabaseOf(ref);
        if (!database)
            return true;
        TNxSceneNode* node = LoadedNode(ref);
        if (i > 0) {
            if (!node) {
                // A node that is not loaded cannot be checked for being a root, so a change of
                // database is accepted only when the node before it was loaded.
                if (database != previousDatabase && !previousLoaded)
                    return false;
            } else if (database == previousDatabase) {
                // Inside one database a root may only come first, and this node has a predecessor.
                if (node->IsRoot())
                    return false;
            } else {
                // Entering another database needs a root directly after a node that places or
                // stands for it. A node of A followed by the root of A passes; a plain group
                // followed by that root does not.
                const bool crossing = node->IsRoot() && previousHasTarget && previous &&
                                      (previous->IsUFRxInstancing() || previous->IsUFRxOccurrencing());
                if (!crossing)
                    return false;
            }
        }
        previousDatabase = database;
        previousLoaded = node != nullptr;
        previous = node;
        previousHasTarget = true;
    }
    return true;
}

bool TNxPersistentScenePath::EndsInRoot(const TNxScenePath& path) {
    if (path.Empty())
        return false;
    const PKeRef<TNxSceneNode>& last = path.Top();
    // A loaded last node answers for itself; the tests below infer the answer from the node before
    // it.
    if (TNxSceneNode* node = LoadedNode(last))
        return node->IsRoot();
    if (path.Size() == 1)
        return false;
    const PKeRef<TNxSceneNode>& before = path[path.Size() - 2];
    // What follows an instancing or occurrencing node is taken to be the root of the
    // representation it leads into.
    if (TNxSceneNode* node = LoadedNode(before))
        return node->IsUFRxInstancing() || node->IsUFRxOccurrencing();
    // With neither node loaded, a change of database between them is the remaining sign of a root.
    return PKe::DatabaseOf(before) != PKe::DatabaseOf(last);
}
