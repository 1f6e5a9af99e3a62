/*
 * Caches, for each scene view observer, a chain of ORCItemPair objects, one per selection set,
 * whose first item lists the retained nodes given derived forms for that set. A pass starts with
 * ActivateInContext, picks the set's pair with ActivateInContextAgain, and gathers entities
 * through AddPassivatedID into m_opaque or m_translucent. RealizeActiveORCItem then turns the
 * gathered opaque entities into derived forms recorded in the active pair, and
 * RealizeLODForActiveORCItem refreshes them later. PassivateInContext drops the active pair, and
 * EndRenderSelection sorts out pairs that are no longer wanted. The chains are owned here, while
 * m_activePair only points into one of them, so it has to be forgotten before its pair is deleted.
 */
#include "graphics/ObserverRenderingContext.h"

#include "displaylist/nodes/Selection.h"
#include "graphics/GraphicsContext.h"
#include "graphics/SceneViewObserver.h"
#include "qg/DrawTarget.h"
#include "scene/compiled/OccurrenceTree.h"
#include "scene/compiled/RealizationContext.h"
#include "scene/compiled/RetainedSceneNode.h"
#include "scene/nodes/GroupNode.h"

#include <algorithm>

namespace {

/// The derived kinds and type masks of the graphics system, and its queries and states.
constexpr int kDerivedKindOf8 = 2;
constexpr int kDerivedKindOf16 = 3;
// The two bits together: 0x08 | 0x10 = 0x18.
constexpr std::uint32_t kMaskOf8And16 = 0x18;
constexpr std::uint32_t kBurnThroughMask = 0x60;
// What DerivedState is asked. Its answers are compared with the two states below.
constexpr int kQueryMade = 1;
constexpr int kQueryComplete = 2;
constexpr int kQueryDrawable = 3;
// Some tests ask for "not kStateHolds" and others for exactly kStateNot, so an answer that is
// neither gets different treatment: RealizeLODForRetainedNode realises such a node again without
// resetting it first.
constexpr int kStateHolds = 2;
constexpr int kStateNot = 1;

/// The caches that exist, so that a retained node being deleted can leave them all.
std::set<TNxGCAttachedObserverRenderingContext*>& LiveCaches() {
    // Allocated once and never deleted, so nodes and caches destroyed during program exit can
    // still reach the set.
    static auto* caches = new std::set<TNxGCAttachedObserverRenderingContext*>();
    return *caches;
}

// Both kinds are released for the given set, whichever of them was realised.
void Release(TNxRetainedSceneNode* node, const PKeCountedObj* set) {
    node->ReleaseDerivedNode(kDerivedKindOf8, set);
    node->ReleaseDerivedNode(kDerivedKindOf16, set);
}

} // namespace

// ---- ORCItem ----

void ORCItem::AddEntity(TNxRetainedSceneNode* node, TNxSelection* selection, std::int32_t id, char flags) {
    // A null node is still recorded below, which is why the loops over m_nodes test for null.
    if (node)
        node->SetPrivateFlags(TNxRetainedSceneNode::kInObserverCache, true);
    // m_nodes, m_entityIds and m_flags run in parallel: index i in each describes the same entity,
    // so they must grow and shrink together.
    m_nodes.emplace_back(node, selection);
    m_entityIds.push_back(id);
    m_flags.push_back(flags);
}

void ORCItem::AddEntity(TNxRetainedSceneNode* node, TNxSelection* selection, std::int32_t id, char flags,
                        const QGxColor& color) {
    // The first colour given with flags exactly equal to kDerived16 is kept; later ones are
    // ignored while a colour is set.
    if (flags == kDerived16 && m_lineColor == QGxColor::notAColor)
        m_lineColor = color;
    AddEntity(node, selection, id, flags);
}

void ORCItem::Clear(bool clearDerived, const PKeCountedObj* selectionSet) {
    // Has to come before the lists are emptied, because the nodes to release are found through
    // m_nodes.
    if (clearDerived)
        ClearTransientDerivedNode(selectionSet);
    m_entityIds.clear();
    m_flags.clear();
    m_nodes.clear();
    m_lineColor = QGxColor::notAColor;
    m_needLineStyle = false;
    m_nodeSet.clear();
}

void ORCItem::ClearTransientDerivedNode(const PKeCountedObj* selectionSet) {
    // A node may stand for several entities but is released once: entities (A, s1), (A, s2), (B,
    // s3) lead to one release of A and one of B.
    std::set<TNxRetainedSceneNode*> released;
    for (const NodePair& entity : m_nodes)
        if (entity.first && released.insert(entity.first).second)
            Release(entity.first, selectionSet);
}

// Drops the node's entities without releasing derived forms. The pointer is only compared, never
// followed, so the node may already be in the middle of its destruction.
void ORCItem::ForgetNode(const TNxRetainedSceneNode* node) {
    // Runs from the back, so that an erased entry does not shift those still to be looked at.
    for (std::int32_t i = Size(); i-- > 0;)
        if (m_nodes[i].first == node)
            RemoveAt(i);
    m_nodeSet.erase(const_cast<TNxRetainedSceneNode*>(node));
}

// Adds to the node set without emptying it first, and takes over only the nodes, not the ids,
// flags or selections.
void ORCItem::CollectRetainedNodes(const ORCItem& from) {
    for (const NodePair& entity : from.m_nodes)
        if (entity.first)
            m_nodeSet.insert(entity.first);
}

// Keeps the three lists in step. m_nodeSet is left as it is, since another entity may share the
// node; callers adjust the set themselves.
void ORCItem::RemoveAt(std::int32_t i) {
    if (i < 0 || i >= Size())
        return;
    m_entityIds.erase(m_entityIds.begin() + i);
    m_flags.erase(m_flags.begin() + i);
    m_nodes.erase(m_nodes.begin() + i);
}

bool ORCItem::IsRealizationDone(const std::vector<std::int32_t>& ids, const std::vector<NodePair>&,
                                const PKeCountedObj* selectionSet) const {
    // The ids must agree in number and order, and an empty node set counts as not done; otherwise
    // all_of would answer true for it.
    if (ids != m_entityIds || m_nodeSet.empty())
        return false;
    return std::all_of(m_nodeSet.begin(), m_nodeSet.end(), [&](const TNxRetainedSceneNode* node) {
        return node->DerivedState(selectionSet, kQueryMade) == kStateHolds;
    });
}

// Follows GetTarget inwards until a target wraps nothing more. A null target gives null.
QGxDrawTarget* ORCItem::FindBaseDMTarget(QGxDrawTarget* target) {
    while (target && target->GetTarget())
        target = target->GetTarget();
    return target;
}

// Makes the forms that the flags ask for. If the first fails the second is not tried, and with
// neither flag set the answer is false, so the caller leaves the entity out.
bool ORCItem::RealizeEntity(TNxGraphicsContext* gc, TNxRetainedSceneNode* node, std::int32_t id, char flags,
                            const PKeCountedObj* selectionSet) {
    bool made = false;
    if (flags & kDerived8) {
        made = node->RealizeDerivedNode(
            TNxDerivedNodeRealizationContext(gc, id, flags, TNxRenderParams::eDerivedRendering1), selectionSet);
        if (!made)
            return false;
    }
    if (flags & kDerived16)
        made = node->RealizeDerivedNode(
            TNxDerivedNodeRealizationContext(gc, id, flags, TNxRenderParams::eDerivedRendering2), selectionSet);
    return made;
}

void ORCItem::Bind(TNxGraphicsContext* gc, TNxRetainedSceneNode* node, const PKeCountedObj* selectionSet) {
    QGxDrawTarget* target = FindBaseDMTarget(gc ? gc->GetDrawTarget() : nullptr);
    // Each node is bound under both masks, whatever the flags of its entities, so callers need
    // only the node and not the entity.
    node->BindToDrawTarget(target, kMaskOf8And16, selectionSet);
    node->BindToDrawTarget(target, kBurnThroughMask, selectionSet);
}

// Realises the entities of `from` into this item. Example: with A cached and untouched and B in
// the current pass, and `from` holding B and C, A is set aside, B and C are realised and bound,
// and the node set ends as A, B, C.
void ORCItem::RealizeRetainedNode(TNxGraphicsContext* gc, TNxOccurrenceTree*, TNxSceneViewObserver*,
                                  const ORCItem& from, const PKeCountedObj* selectionSet) {
    // Nodes whose selection is still cached and that this pass does not touch keep their forms.
    std::vector<TNxRetainedSceneNode*> kept;
    for (TNxRetainedSceneNode* node : m_nodeSet)
        if (node->IsPrivateFlagsOn(TNxRetainedSceneNode::kSelectionCached) &&
            !node->IsPrivateFlagsOn(TNxRetainedSceneNode::kSelectionGone) &&
            !node->IsPrivateFlagsOn(TNxRetainedSceneNode::kInCurrentPass))
            kept.push_back(node);
    // From here to the binding loop the set holds only nodes realised in this call.
    m_nodeSet.clear();

    for (std::int32_t i = 0; i < from.Size(); ++i) {
        const auto [node, selection] = from.m_nodes[i];
        if (!node)
            continue;
        const char flags = from.m_flags[i];
        const std::uint32_t mask = (flags & kBurnThrough) ? kBurnThroughMask : kMaskOf8And16;
        // Qualification comes first, so a node that does not qualify is never realised. An entity
        // failing either step is neither listed nor bound.
        if (node->QualifyDerivedNode(0, mask, selectionSet) &&
            RealizeEntity(gc, node, from.m_entityIds[i], flags, selectionSet)) {
            AddEntity(node, selection, from.m_entityIds[i], flags);
            m_nodeSet.insert(node);
        }
    }
    for (TNxRetainedSceneNode* node : m_nodeSet)
        Bind(gc, node, selectionSet);
    // Added only after binding, so that the kept nodes are not bound again.
    m_nodeSet.insert(kept.begin(), kept.end());

    // A `from` without a colour or line style leaves the earlier one in place.
    if (!(from.m_lineColor == QGxColor::notAColor))
        m_lineColor = from.m_lineColor;
    if (from.m_needLineStyle)
        SetLineStyle(from.m_lineStyle);
}

// Brings the derived forms of the listed nodes up to date. `changed` forces each of them to be
// reset and considered anew, even if complete.
void ORCItem::RealizeLODForRetainedNode(TNxGraphicsContext* gc, TNxOccurrenceTree*, TNxSceneViewObserver*,
                                        const PKeCountedObj* selectionSet, bool changed) {
    if (m_nodeSet.empty())
        return;
    std::set<TNxRetainedSceneNode*> work;
    for (const NodePair& entity : m_nodes)
        if (entity.first)
            work.insert(entity.first);
    if (work.empty())
        return;
    // With nothing changed and every node complete, the existing forms stay and no work is done.
    if (!changed && std::all_of(work.begin(), work.end(), [&](const TNxRetainedSceneNode* node) {
            return node->DerivedState(selectionSet, kQueryComplete) == kStateHolds;
        }))
        return;
    // The reset must precede the loop below, which asks for the state again to decide what to
    // realise.
    for (TNxRetainedSceneNode* node : work)
        if (changed || node->DerivedState(selectionSet, kQueryDrawable) == kStateNot)
            node->ResetDerivedNode(selectionSet);
    // The set is reused: from here it collects only the nodes realised again, each of which is
    // bound once.
    work.clear();
    for (std::int32_t i = 0; i < Size(); ++i) {
        TNxRetainedSceneNode* node = m_nodes[i].first;
        if (node && node->DerivedState(selectionSet, kQueryDrawable) != kStateHolds &&
            RealizeEntity(gc, node, m_entityIds[i], m_flags[i], selectionSet))
            work.insert(node);
    }
    for (TNxRetainedSceneNode* node : work)
        Bind(gc, node, selectionSet);
}

// Removes the entities that the flags from SortOutRetainedNodes mark as outdated, and hands those
// whose selection is still cached to `current`, so that RealizeRetainedNode makes them again.
void ORCItem::ClearInvalidNodes(const std::set<TNxSelection*>& cached, ORCItem& current,
                                const PKeCountedObj* selectionSet) {
    // Every decision is taken before any node is released: releasing a node clears the flags read here,
    // and a node may stand for several entities.
    std::vector<char> drop(m_nodes.size(), 0);
    for (std::size_t i = 0; i < m_nodes.size(); ++i) {
        const TNxRetainedSceneNode* node = m_nodes[i].first;
        if (!node)
            continue;
        const bool isCached = node->IsPrivateFlagsOn(TNxRetainedSceneNode::kSelectionCached);
        const bool gone = node->IsPrivateFlagsOn(TNxRetainedSceneNode::kSelectionGone);
        const bool inPass = node->IsPrivateFlagsOn(TNxRetainedSceneNode::kInCurrentPass);
        // 2 means dropped and handed on, 1 just dropped, 0 kept. Example: node A stands for s1,
        // still cached, and s2, gone, so it carries both flags. (A, s1) gets 2 and (A, s2) gets 1:
        // releasing A takes the forms of both, but only s1 needs them back.
        if (isCached && (gone || inPass))
            drop[i] = cached.count(m_nodes[i].second) ? 2 : 1;
        else if (gone && !isCached)
            drop[i] = 1;
    }
    std::set<TNxRetainedSceneNode*> released;
    for (std::size_t i = m_nodes.size(); i-- > 0;) {
        if (!drop[i])
            continue;
        TNxRetainedSceneNode* node = m_nodes[i].first;
        // The insert answers true just the first time, so a shared node is released once.
        if (released.insert(node).second)
            Release(node, selectionSet);
    }
    // Handed on in their order.
    for (std::size_t i = 0; i < m_nodes.size(); ++i)
        if (drop[i] == 2)
            current.AddEntity(m_nodes[i].first, m_nodes[i].second, m_entityIds[i], m_flags[i]);
    // Back to front, so the indexes in `drop` still match the entries not yet visited.
    for (std::size_t i = m_nodes.size(); i-- > 0;)
        if (drop[i])
            RemoveAt(static_cast<std::int32_t>(i));
}

// ---- ORCItemPair ----

ORCItemPair::~ORCItemPair() { Clear(); }

// A pair takes a set only once; a null set, or a second one, changes nothing.
void ORCItemPair::AttachSelSet(PKeCountedObj* set) {
    if (set && !m_selectionSet) {
        m_selectionSet = set;
        m_attached = true;
    }
}

// Not a pure query: a match also marks the pair as attached.
bool ORCItemPair::IsAttached(PKeCountedObj* set) {
    if (!set || set != m_selectionSet)
        return false;
    m_attached = true;
    return true;
}

// Covers this pair and those after it, not those before it in the chain.
void ORCItemPair::ClearAttachFlag() {
    for (ORCItemPair* pair = this; pair; pair = pair->m_next)
        pair->m_attached = false;
}

// True for a pair just made: no set, no entities in its first item and no successor.
// ActivateInContextAgain gives such a pair the set instead of appending another.
bool ORCItemPair::IsFirstItemPair() const { return !m_selectionSet && !m_attached && m_first.Size() == 0 && !m_next; }

// Finds the pair of `set`, starting with this one, or appends a new pair for it. Either way the
// pair comes back marked as attached, so even a lookup has an effect; only a null set gives null.
ORCItemPair* ORCItemPair::GetNextItem(bool, PKeCountedObj* set) {
    if (!set)
        return nullptr;
    ORCItemPair* last = this;
    for (ORCItemPair* pair = this; pair; pair = pair->m_next) {
        if (pair->m_selectionSet == set) {
            pair->m_attached = true;
            return pair;
        }
        last = pair;
    }
    // The loop ran to the end, so `last` is the tail.
    auto* added = new ORCItemPair();
    added->AttachSelSet(set);
    last->m_next = added;
    return added;
}

// Empties this pair and deletes those after it. The pair itself survives and can take a new set.
void ORCItemPair::Clear() {
    // Needs m_selectionSet, because derived forms are released per set; hence the set is reset
    // only at the end.
    m_first.Clear(m_needClearDerivedNode, m_selectionSet);
    m_second.Clear();
    // Iteratively, so that a long chain cannot exhaust the stack.
    ORCItemPair* next = m_next;
    m_next = nullptr;
    while (next) {
        // The choice whether to release derived forms is made on the first pair and passed down,
        // since each deleted pair runs its own Clear.
        next->m_needClearDerivedNode = m_needClearDerivedNode;
        ORCItemPair* after = next->m_next;
        // Cut off before the delete, or the destructor would delete the rest of the chain that
        // this loop still walks.
        next->m_next = nullptr;
        delete next;
        next = after;
    }
    m_selectionCount = 0;
    m_selectionSet = nullptr;
    m_attached = false;
}

// ---- TNxGCAttachedObserverRenderingContext ----

TNxGCAttachedObserverRenderingContext::TNxGCAttachedObserverRenderingContext(std::uint32_t id,
                                                                             const PKeRef<TNxOccurrenceTree>& tree,
                                                                             TNxSceneViewObserver* observer)
    : TNxGCAttachment(id), m_tree(tree), m_observer(observer) {
    // Registered so that ForgetRetainedNode and ForgetObserver can reach this cache.
    LiveCaches().insert(this);
}

TNxGCAttachedObserverRenderingContext::TNxGCAttachedObserverRenderingContext() { LiveCaches().insert(this); }

TNxGCAttachedObserverRenderingContext::~TNxGCAttachedObserverRenderingContext() {
    LiveCaches().erase(this);
    // Deleting the first pair of a chain clears and deletes the others with it.
    for (auto& [observer, pair] : m_observers)
        delete pair;
    m_observers.clear();
}

TNxGCAttachedObserverRenderingContext& TNxGCAttachedObserverRenderingContext::Shared() {
    // Never destroyed: at exit its chains may name retained nodes that are gone.
    static auto* s_AttachedORCData = new TNxGCAttachedObserverRenderingContext();
    return *s_AttachedORCData;
}

// Covers the entities still being gathered as well as both items of every pair, in every live
// cache, so that no list keeps a pointer to the node.
void TNxGCAttachedObserverRenderingContext::ForgetRetainedNode(const TNxRetainedSceneNode* node) {
    for (TNxGCAttachedObserverRenderingContext* cache : LiveCaches()) {
        cache->m_opaque.ForgetNode(node);
        cache->m_translucent.ForgetNode(node);
        for (auto& [observer, first] : cache->m_observers)
            for (ORCItemPair* pair = first; pair; pair = pair->NextItem()) {
                pair->First().ForgetNode(node);
                pair->Second().ForgetNode(node);
            }
    }
}

// The observer serves as a map key and as m_observer, and both uses have to go.
void TNxGCAttachedObserverRenderingContext::ForgetObserver(const TNxSceneViewObserver* observer) {
    for (TNxGCAttachedObserverRenderingContext* cache : LiveCaches()) {
        if (cache->m_observer == observer)
            cache->m_observer = nullptr;
        const auto it = cache->m_observers.find(const_cast<TNxSceneViewObserver*>(observer));
        if (it == cache->m_observers.end())
            continue;
        // Before the delete, or m_activePair could be left pointing into the destroyed chain.
        cache->ForgetActiveIn(it->second);
        delete it->second;
        cache->m_observers.erase(it);
    }
}

// Resets only the state of a pass; the chains in m_observers and the cached selections stay.
void TNxGCAttachedObserverRenderingContext::ResetCache() {
    m_opaque.Clear();
    m_translucent.Clear();
    m_activePair = nullptr;
    m_hasBurnThroughEntity = false;
    m_burnThrough = false;
    m_drawTranslucent = false;
}

// Makes no new object: every call returns the one shared cache, set to this object's id, tree and
// observer. A later Clone therefore retargets the result of an earlier one, while the shared
// chains survive.
TNxGCAttachment* TNxGCAttachedObserverRenderingContext::Clone() const {
    TNxGCAttachedObserverRenderingContext& shared = Shared();
    if (&shared != this) {
        shared.SetID(GetID());
        shared.m_tree = m_tree;
        shared.m_observer = m_observer;
    }
    shared.ResetCache();
    return &shared;
}

// Takes over tree and observer from a cache with the same ID; any other attachment, or null, is
// refused with nothing changed. The chains are not copied.
bool TNxGCAttachedObserverRenderingContext::Copy(const TNxGCAttachment* other) {
    const auto* source = dynamic_cast<const TNxGCAttachedObserverRenderingContext*>(other);
    if (!source || source->GetID() != GetID())
        return false;
    m_tree = source->m_tree;
    m_observer = source->m_observer;
    ResetCache();
    return true;
}

void TNxGCAttachedObserverRenderingContext::SetObserver(TNxSceneViewObserver* observer) {
    m_observer = observer;
    // What was gathered for the previous observer must not be realised for the new one.
    m_opaque.Clear();
    m_translucent.Clear();
    m_hasBurnThroughEntity = false;
}

void TNxGCAttachedObserverRenderingContext::AddPassivatedID(TNxRetainedSceneNode* node, TNxSelection* selection,
                                                            std::int32_t id, char flags) {
    if (!node)
        return;
    // Tested first, so an entity of the translucent pass gets no burn-through bit even while
    // m_burnThrough is set.
    if (m_drawTranslucent) {
        m_translucent.AddEntity(node, selection, id, static_cast<char>(flags | ORCItem::kTranslucentPass));
        return;
    }
    // The bit later makes RealizeRetainedNode qualify the node with mask 0x60 instead of 0x18.
    if (m_burnThrough) {
        flags = static_cast<char>(flags | ORCItem::kBurnThrough);
        m_hasBurnThroughEntity = true;
    }
    m_opaque.AddEntity(node, selection, id, flags);
}

void TNxGCAttachedObserverRenderingContext::AddPassivatedID(TNxRetainedSceneNode* node, TNxSelection* selection,
                                                            std::int32_t id, char flags, const QGxColor& color) {
    if (!node)
        return;
    if (m_drawTranslucent) {
        m_translucent.AddEntity(node, selection, id, static_cast<char>(flags | ORCItem::kTranslucentPass), color);
        return;
    }
    if (m_burnThrough) {
        flags = static_cast<char>(flags | ORCItem::kBurnThrough);
        m_hasBurnThroughEntity = true;
    }
    m_opaque.AddEntity(node, selection, id, flags, color);
}

ORCItem* TNxGCAttachedObserverRenderingContext::GetActiveORCItem() { return GetActiveORCItem(m_drawTranslucent); }

// The active pair's second item serves the translucent pass and its first the opaque one; without
// an active pair the answer is null.
ORCItem* TNxGCAttachedObserverRenderingContext::GetActiveORCItem(bool translucent) {
    if (!m_activePair)
        return nullptr;
    return translucent ? &m_activePair->Second() : &m_activePair->First();
}

void TNxGCAttachedObserverRenderingContext::SetLineStyle(const QGxLineStyle& style) {
    (m_drawTranslucent ? m_translucent : m_opaque).SetLineStyle(style);
}

// Pairs found or attached from here on are marked again, which tells them from those the pass did
// not touch.
void TNxGCAttachedObserverRenderingContext::BeginRenderSelection() {
    if (m_activePair)
        m_activePair->ClearAttachFlag();
}

void TNxGCAttachedObserverRenderingContext::ClearCurrentSelection() {
    m_opaque.Clear();
    m_translucent.Clear();
}

void TNxGCAttachedObserverRenderingContext::ClearTransientData() { ResetCache(); }

ORCItemPair* TNxGCAttachedObserverRenderingContext::EntryOf(TNxSceneViewObserver* observer) const {
    const auto it = m_observers.find(observer);
    return it == m_observers.end() ? nullptr : it->second;
}

// To be called before a chain is cleared or deleted. The loop ends as soon as the active pair has
// been found and dropped.
void TNxGCAttachedObserverRenderingContext::ForgetActiveIn(const ORCItemPair* first) {
    for (const ORCItemPair* pair = first; pair && m_activePair; pair = pair->NextItem())
        if (pair == m_activePair)
            m_activePair = nullptr;
}

// With `activate` the head of the observer's chain becomes active. Without it the active pair is
// left alone and only its presence is reported; an unknown observer gives false either way.
bool TNxGCAttachedObserverRenderingContext::IsInContext(TNxSceneViewObserver* observer, bool activate) {
    const auto it = m_observers.find(observer);
    if (it == m_observers.end())
        return false;
    if (!activate)
        return m_activePair != nullptr;
    m_activePair = it->second;
    return m_activePair != nullptr;
}

void TNxGCAttachedObserverRenderingContext::ActivateInContext(TNxSceneViewObserver* observer, bool translucent) {
    if (!observer)
        return;
    m_drawTranslucent = translucent;
    // The opaque pass activates the head of the chain, while the translucent pass keeps the pair
    // already active, which may be further down. If that fails, a new pair is made.
    if (!IsInContext(observer, !translucent)) {
        ORCItemPair*& entry = m_observers[observer];
        // The chain that the new pair replaces goes with its derived forms.
        if (entry) {
            ForgetActiveIn(entry);
            delete entry;
        }
        entry = new ORCItemPair();
        m_activePair = entry;
    }
    // Only the list of the pass being started is emptied, so the translucent pass leaves the
    // opaque entities in place.
    if (translucent) {
        m_translucent.Clear();
    } else {
        m_opaque.Clear();
        m_hasBurnThroughEntity = false;
    }
}

// Moves from the head of the chain to the pair of `selectionSet`. A fresh head takes the set
// itself; otherwise the pair is found or appended, and a null set then leaves no active pair.
void TNxGCAttachedObserverRenderingContext::ActivateInContextAgain(TNxSceneViewObserver* observer,
                                                                   PKeCountedObj* selectionSet) {
    const auto it = m_observers.find(observer);
    if (it == m_observers.end())
        return;
    m_activePair = it->second;
    if (!m_activePair)
        return;
    if (m_activePair->IsFirstItemPair())
        m_activePair->AttachSelSet(selectionSet);
    else
        m_activePair = m_activePair->GetNextItem(false, selectionSet);
}

// The gathered entities and the chains stay; only the active pair and the burn-through mode end.
void TNxGCAttachedObserverRenderingContext::PassivateInContext(TNxSceneViewObserver*) {
    m_activePair = nullptr;
    m_burnThrough = false;
}

void TNxGCAttachedObserverRenderingContext::EndRenderSelection() {
    if (ORCItemPair* entry = EntryOf(m_observer)) {
        ORCJudgement judgement;
        CleanupORCItems(entry, &judgement);
    }
}

// Gives the active pair only if it belongs to `selectionSet` in the chain of m_observer, and null
// otherwise. The check uses GetNextItem, so it can append a pair for a set not yet in the chain.
ORCItemPair* TNxGCAttachedObserverRenderingContext::ActivePairFor(PKeCountedObj* selectionSet) {
    if (m_observers.empty() || !m_activePair || !m_tree.HasTarget())
        return nullptr;
    ORCItemPair* entry = EntryOf(m_observer);
    if (!entry || entry->GetNextItem(false, selectionSet) != m_activePair)
        return nullptr;
    return m_activePair;
}

void TNxGCAttachedObserverRenderingContext::RealizeActiveORCItem(TNxGraphicsContext* gc, PKeCountedObj* selectionSet,
                                                                 std::int32_t count) {
    ORCItemPair* pair = ActivePairFor(selectionSet);
    if (!pair)
        return;
    ORCItem& realised = pair->First();
    // With no cached selections everything is rebuilt: the forms of the gathered nodes are
    // released and the old list is emptied.
    if (m_cachedSelections.empty()) {
        m_opaque.ClearTransientDerivedNode(selectionSet);
        realised.Clear();
    } else {
        // Must come before realising, since it may add entities to m_opaque that are to be made
        // again.
        realised.ClearInvalidNodes(m_cachedSelections, m_opaque, selectionSet);
    }
    realised.RealizeRetainedNode(gc, m_tree.GetTarget(), m_observer, m_opaque, selectionSet);
    pair->Second().CollectRetainedNodes(m_translucent);
    // Remembered so that RealizeLODForActiveORCItem can notice a different count.
    pair->SelectionCount(count);
}

void TNxGCAttachedObserverRenderingContext::RealizeLODForActiveORCItem(TNxGraphicsContext* gc,
                                                                       PKeCountedObj* selectionSet,
                                                                       std::int32_t count) {
    ORCItemPair* pair = ActivePairFor(selectionSet);
    if (!pair || pair->First().Size() == 0)
        return;
    // Example: 3 recorded and 5 passed means changed, so the listed nodes are reset. 5 is then
    // recorded, and the next call with 5 can return early if they are complete.
    pair->First().RealizeLODForRetainedNode(gc, m_tree.GetTarget(), m_observer, selectionSet,
                                            pair->SelectionCount() != count);
    pair->SelectionCount(count);
}

// Sets the node flags that ClearInvalidNodes and RealizeRetainedNode read, so it has to run before
// them. Answers whether anything is outdated or touched by this pass; having no active pair counts
// as changed.
bool TNxGCAttachedObserverRenderingContext::SortOutRetainedNodes() {
    if (!m_activePair)
        return true;
    bool changed = false;
    ORCItem& realised = m_activePair->First();
    for (const ORCItem::NodePair& entity : realised.RetainedRenderNodes()) {
        if (!entity.first)
            continue;
        // The flags belong to the node, not the entity: a node standing for one cached and one
        // uncached selection ends up with both.
        if (!IsCachedSelections(entity.second)) {
            entity.first->SetPrivateFlags(TNxRetainedSceneNode::kSelectionGone, true);
            changed = true;
        } else {
            entity.first->SetPrivateFlags(TNxRetainedSceneNode::kSelectionCached, true);
        }
    }
    const std::set<TNxRetainedSceneNode*>& realisedNodes = realised.GetRetainedNodeSet();
    for (const ORCItem::NodePair& entity : m_opaque.RetainedRenderNodes()) {
        if (entity.first && realisedNodes.count(entity.first)) {
            entity.first->SetPrivateFlags(TNxRetainedSceneNode::kInCurrentPass, true);
            changed = true;
        }
    }
    return changed;
}

// Splits the chain by the judgement into kept and rejected pairs, and then clears the rejected
// ones.
void TNxGCAttachedObserverRenderingContext::CleanupORCItems(ORCItemPair* first, ORCJudgement* judgement) {
    if (!first || !judgement)
        return;
    std::vector<ORCItemPair*> kept, rejected;
    for (ORCItemPair* pair = first; pair; pair = pair->NextItem())
        (judgement->Judge(pair) ? kept : rejected).push_back(pair);
    // Both lists are relinked before anything is cleared, because Clear deletes whatever follows.
    // From A, B, C, D with B and D rejected come A-C and B-D, so clearing B deletes D and leaves C
    // alone.
    ORCItemPair* keptFirst = LinkORCItems(kept);
    ORCItemPair* rejectedFirst = LinkORCItems(rejected);
    TNxSceneViewObserver* owner = nullptr;
    // The observer is found by the head of its chain, which may itself be among the rejected and
    // need replacing in the map.
    for (const auto& [observer, pair] : m_observers)
        if (pair == first)
            owner = observer;
    if (keptFirst && owner)
        m_observers[owner] = keptFirst;
    if (!rejectedFirst)
        return;
    // Set on the first rejected pair only; Clear passes it on to the others.
    if (judgement->DontClearDerivedNode())
        rejectedFirst->NeedClearDerivedNode(false);
    ForgetActiveIn(rejectedFirst);
    rejectedFirst->Clear();
    if (keptFirst) {
        delete rejectedFirst;
    } else {
        // With nothing kept, the emptied head stays as the observer's entry, and its flag returns
        // to true for later use.
        rejectedFirst->NeedClearDerivedNode(true);
        if (owner)
            m_observers[owner] = rejectedFirst;
    }
}

// Links the pairs in the order given, skipping nulls, and returns the first, or null if there is
// none.
ORCItemPair* TNxGCAttachedObserverRenderingContext::LinkORCItems(const std::vector<ORCItemPair*>& pairs) {
    ORCItemPair* first = nullptr;
    ORCItemPair* last = nullptr;
    for (ORCItemPair* pair : pairs) {
        if (!pair)
            continue;
        if (last)
            last->NextItem(pair);
        else
            first = pair;
        last = pair;
    }
    // The tail may still point to a pair that went into the other list, so its link is cut.
    if (last)
        last->NextItem(nullptr);
    return first;
}

// True only if the occurrence tree still yields, for the selection's path, the retained node
// recorded here. Otherwise the outdated entities go.
bool TNxGCAttachedObserverRenderingContext::IsValidRetainedNode(TNxSelection* selection) {
    if (!m_activePair || !selection)
        return false;
    ORCItem& realised = m_activePair->First();
    auto& entities = realised.RetainedRenderNodes();
    const auto first = std::find_if(entities.begin(), entities.end(),
                                    [selection](const ORCItem::NodePair& e) { return e.second == selection; });
    if (first != entities.end()) {
        TNxOccurrenceTree* tree = m_tree.GetTarget();
        TNxCompiledNodeList* list = tree ? tree->GetCompiledNodeList().GetTarget() : nullptr;
        TNxCompiledSceneNode* compiled = list ? list->Find(selection->GetPath(), 0) : nullptr;
        if (compiled && compiled->GetRetainedSceneNode() == first->first)
            return true;
        // The occurrence changed: its entities go, the first and those right after it with this selection.
        realised.GetRetainedNodeSet().erase(first->first);
        // An index, because erasing invalidates the iterator `first`. It never advances, as each
        // removal moves the next entity into its place.
        const auto at = static_cast<std::int32_t>(first - entities.begin());
        while (at < realised.Size() && entities[at].second == selection)
            realised.RemoveAt(at);
    }
    // Reached also when no entity has this selection, but not when there is no active pair.
    selection->SetPrivateFlag(1, false);
    return false;
}

// Answers whether the first pair held opaque entities, noted before they are cleared. A deep clear
// also removes the observer's entry.
bool TNxGCAttachedObserverRenderingContext::ClearByObserver(TNxSceneViewObserver* observer, TNxGraphicsContext* gc,
                                                            bool deep) {
    const auto it = m_observers.find(observer);
    if (it == m_observers.end())
        return false;
    ORCItemPair* pair = it->second;
    if (!pair) {
        m_observers.erase(it);
        return false;
    }
    const bool had = pair->First().Size() != 0;
    if (!deep) {
        // The pairs after the first go; the first stays, emptied.
        if (m_activePair != pair)
            ForgetActiveIn(pair);
        pair->Clear();
        return had;
    }
    if (observer) {
        const PKeRef<TNxGroupNode> root = observer->GetSceneRoot();
        TNxGroupNode* group = root.GetTarget();
        TNxOccurrenceTree* tree = group ? group->GetOccurrenceTree().GetTarget() : nullptr;
        if (tree && tree->IsValid()) {
            TNxRetainedNodeVisitor release(gc, 1);
            tree->AcceptDirect(&release, true);
        }
    }
    // Deleting the chain now drops only its lists; releasing forms is the job of the tree walk
    // above.
    pair->NeedClearDerivedNode(false);
    ForgetActiveIn(pair);
    delete pair;
    m_observers.erase(it);
    return had;
}

// Acts only in mode 1, which ClearByObserver passes. It releases both kinds on the retained node
// of the compiled node being visited, if there is one, with a null selection set.
void TNxRetainedNodeVisitor::Release() {
    if (m_mode != 1)
        return;
    TNxCompiledSceneNode* compiled = m_context.GetCompiledNode();
    if (TNxRetainedSceneNode* retained = compiled ? compiled->GetRetainedSceneNode() : nullptr) {
        retained->ReleaseDerivedNode(kDerivedKindOf8, nullptr);
        retained->ReleaseDerivedNode(kDerivedKindOf16, nullptr);
    }
}
