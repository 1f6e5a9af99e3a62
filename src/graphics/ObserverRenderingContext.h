#pragma once

#include "graphics/GCAttachment.h"
#include "pke/Ref.h"
#include "qg/Color.h"
#include "qg/LineStyle.h"
#include "scene/traversal/SceneContext.h"
#include "scene/traversal/Visitor.h"

#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

class PKeCountedObj;
class QGxDrawTarget;
class TNxGraphicsContext;
class TNxOccurrenceTree;
class TNxRetainedSceneNode;
class TNxSceneViewObserver;
class TNxSelection;

/// The retained scene nodes realised for one pass of one selection set: parallel vectors, entity i being
/// id i, rendering flags i and (node, selection) pair i.
class ORCItem {
public:
    /// Rendering-flag bits.
    enum : char { kDerived8 = 1, kDerived16 = 2, kTranslucentPass = 8, kBurnThrough = 16 };

    using NodePair = std::pair<TNxRetainedSceneNode*, TNxSelection*>;

    void AddEntity(TNxRetainedSceneNode* node, TNxSelection* selection, std::int32_t id, char flags);
    /// As above; for flags 2 the first colour given becomes the line colour.
    void AddEntity(TNxRetainedSceneNode* node, TNxSelection* selection, std::int32_t id, char flags,
                   const QGxColor& color);
    /// Empties the entities, the node set and the line settings; with `clearDerived` the nodes' derived
    /// forms for the set are released first.
    void Clear(bool clearDerived = false, const PKeCountedObj* selectionSet = nullptr);
    /// Releases the derived forms (kinds 2 and 3) of each distinct node of the entities for the set.
    void ClearTransientDerivedNode(const PKeCountedObj* selectionSet);
    /// Removes the entities of a node and the node from the node set.
    void ForgetNode(const TNxRetainedSceneNode* node);
    /// Adds the non-null nodes of `from`'s entities to the node set.
    void CollectRetainedNodes(const ORCItem& from);
    /// The same entity ids in the same order, a node set that is not empty and every node of it made
    /// for the set.
    bool IsRealizationDone(const std::vector<std::int32_t>& ids, const std::vector<NodePair>& nodes,
                           const PKeCountedObj* selectionSet) const;
    /// The first target of the chain from `target` inwards that draws itself (wraps no other), or null.
    static QGxDrawTarget* FindBaseDMTarget(QGxDrawTarget* target);
    /// Equal entity ids.
    bool operator==(const ORCItem& other) const { return m_entityIds == other.m_entityIds; }

    /// Realises `from`'s entities that qualify and keeps those that succeed, binding their nodes to the
    /// graphics context's drawing target; nodes still cached from the last pass stay in the node set.
    void RealizeRetainedNode(TNxGraphicsContext* gc, TNxOccurrenceTree* tree, TNxSceneViewObserver* observer,
                             const ORCItem& from, const PKeCountedObj* selectionSet);
    /// Realises again the entities whose derived forms are not drawable; with `changed`, all of them.
    void RealizeLODForRetainedNode(TNxGraphicsContext* gc, TNxOccurrenceTree* tree, TNxSceneViewObserver* observer,
                                   const PKeCountedObj* selectionSet, bool changed);
    /// Drops the entities whose selections left the cache or whose nodes are in the current pass too,
    /// handing those still cached on to `current`, and releases their nodes.
    void ClearInvalidNodes(const std::set<TNxSelection*>& cached, ORCItem& current, const PKeCountedObj* selectionSet);

    std::int32_t Size() const { return static_cast<std::int32_t>(m_entityIds.size()); }
    std::vector<std::int32_t>& EntityIDs() { return m_entityIds; }
    const std::vector<std::int32_t>& EntityIDs() const { return m_entityIds; }
    std::vector<char>& RenderingFlags() { return m_flags; }
    const std::vector<char>& RenderingFlags() const { return m_flags; }
    std::vector<NodePair>& RetainedRenderNodes() { return m_nodes; }
    const std::vector<NodePair>& RetainedRenderNodes() const { return m_nodes; }
    std::set<TNxRetainedSceneNode*>& GetRetainedNodeSet() { return m_nodeSet; }

    const QGxColor& GetLineColor() const { return m_lineColor; }
    void SetLineColor(const QGxColor& color) { m_lineColor = color; }
    const QGxLineStyle& GetLineStyle() const { return m_lineStyle; }
    /// Also marks the style as needed.
    void SetLineStyle(const QGxLineStyle& style) {
        m_lineStyle = style;
        m_needLineStyle = true;
    }
    bool NeedLineStyle() const { return m_needLineStyle; }

protected:
    friend class TNxGCAttachedObserverRenderingContext;
    void RemoveAt(std::int32_t i);

private:
    /// Makes the entity's derived forms (type 8 for flag 1, then 16 for flag 2): whether the last one made
    /// succeeded.
    static bool RealizeEntity(TNxGraphicsContext* gc, TNxRetainedSceneNode* node, std::int32_t id, char flags,
                              const PKeCountedObj* selectionSet);
    static void Bind(TNxGraphicsContext* gc, TNxRetainedSceneNode* node, const PKeCountedObj* selectionSet);

    std::vector<std::int32_t> m_entityIds;
    std::vector<char> m_flags;
    std::vector<NodePair> m_nodes;
    QGxColor m_lineColor = QGxColor::notAColor;
    QGxLineStyle m_lineStyle;
    bool m_needLineStyle = false;
    std::set<TNxRetainedSceneNode*> m_nodeSet;
};

/// The opaque and translucent items of one selection set; pairs chain, one per selection set, and a pair
/// owns the pairs after it.
class ORCItemPair {
public:
    ORCItemPair() = default;
    ~ORCItemPair();
    ORCItemPair(const ORCItemPair&) = delete;
    ORCItemPair& operator=(const ORCItemPair&) = delete;

    ORCItem& First() { return m_first; }
    ORCItem& Second() { return m_second; }
    bool NeedClearDerivedNode() const { return m_needClearDerivedNode; }
    void NeedClearDerivedNode(bool on) { m_needClearDerivedNode = on; }
    bool IsAttachFlagOn() const { return m_attached; }
    std::int32_t SelectionCount() const { return m_selectionCount; }
    void SelectionCount(std::int32_t count) { m_selectionCount = count; }
    PKeCountedObj* AttachedSelSet() const { return m_selectionSet; }
    ORCItemPair* NextItem() const { return m_next; }
    /// Takes ownership of `next`.
    void NextItem(ORCItemPair* next) { m_next = next; }

    /// Attaches a set when none is attached yet, and raises the attach flag.
    void AttachSelSet(PKeCountedObj* set);
    /// Whether `set` is the attached set; raises the attach flag when it is.
    bool IsAttached(PKeCountedObj* set);
    /// Clears the attach flag of this pair and of every pair after it.
    void ClearAttachFlag();
    bool IsFirstItemPair() const;
    /// The pair of the chain (from this one) for `set`, made at the chain's end when there is none; its
    /// attach flag is raised. Null for a null set.
    ORCItemPair* GetNextItem(bool unused, PKeCountedObj* set);
    /// Clears both items, deletes the pairs after this one and resets the key, count and flags.
    void Clear();

private:
    ORCItem m_first;
    ORCItem m_second;
    bool m_needClearDerivedNode = true;
    bool m_attached = false;
    std::int32_t m_selectionCount = 0;
    PKeCountedObj* m_selectionSet = nullptr; ///< the key; not owned
    ORCItemPair* m_next = nullptr;           ///< owned
};

/// Decides which pairs of a chain survive a clean-up.
class ORCJudgement {
public:
    virtual ~ORCJudgement() = default;
    virtual bool Judge(ORCItemPair* pair) const { return pair && pair->IsAttachFlagOn(); }
    virtual bool DontClearDerivedNode() const { return false; }
};

/// The observer rendering cache: for one scene-view observer and one occurrence tree, the retained nodes
/// realised in the current selection pass, split into opaque and translucent entities.
class TNxGCAttachedObserverRenderingContext : public TNxGCAttachment {
public:
    static constexpr std::uint32_t kId = 4096;

    TNxGCAttachedObserverRenderingContext();
    TNxGCAttachedObserverRenderingContext(std::uint32_t id, const PKeRef<TNxOccurrenceTree>& tree,
                                          TNxSceneViewObserver* observer);
    /// Deletes every observer's chain.
    ~TNxGCAttachedObserverRenderingContext() override;
    TNxGCAttachedObserverRenderingContext(const TNxGCAttachedObserverRenderingContext&) = delete;
    TNxGCAttachedObserverRenderingContext& operator=(const TNxGCAttachedObserverRenderingContext&) = delete;

    /// The class's shared instance: the one `Clone` hands out. Never destroyed.
    static TNxGCAttachedObserverRenderingContext& Shared();
    /// Takes a retained node that is being deleted out of every cache that exists.
    static void ForgetRetainedNode(const TNxRetainedSceneNode* node);
    /// Takes an observer that is ending out of every cache that exists: its chain goes with the derived
    /// forms it made, and a cache made for it keeps no observer. Caches are keyed by the observer's address,
    /// which a later observer may be given.
    static void ForgetObserver(const TNxSceneViewObserver* observer);

    /// The shared instance with this id, tree and observer and an empty cache.
    TNxGCAttachment* Clone() const override;
    /// Takes the tree and observer of a cache of the same id and empties this one.
    bool Copy(const TNxGCAttachment* other) override;

    const PKeRef<TNxOccurrenceTree>& GetData() const { return m_tree; }
    void SetData(const PKeRef<TNxOccurrenceTree>& tree) { m_tree = tree; }
    TNxSceneViewObserver* GetObserver() const { return m_observer; }
    /// Stores the observer and empties both items.
    void SetObserver(TNxSceneViewObserver* observer);

    /// Records a retained node realised in this pass: translucent entities get flag 8, burn-through
    /// ones flag 16. Nothing for a null node.
    void AddPassivatedID(TNxRetainedSceneNode* node, TNxSelection* selection, std::int32_t id, char flags);
    void AddPassivatedID(TNxRetainedSceneNode* node, TNxSelection* selection, std::int32_t id, char flags,
                         const QGxColor& color);
    /// The active pair's item of this pass (second when drawing translucent), or null.
    ORCItem* GetActiveORCItem();
    ORCItem* GetActiveORCItem(bool translucent);
    ORCItemPair* GetActiveORCItemPair() const { return m_activePair; }
    /// The line style of the current pass's item.
    void SetLineStyle(const QGxLineStyle& style);
    // ---- A pass ----

    /// Makes the observer's pair active (a new one when it has none, for a translucent pass when none is
    /// active) and empties the current item of the pass.
    void ActivateInContext(TNxSceneViewObserver* observer, bool translucent);
    /// Activates the observer's pair of the selection set, added to its chain when new.
    void ActivateInContextAgain(TNxSceneViewObserver* observer, PKeCountedObj* selectionSet);
    /// Whether the observer has an entry; with `activate` its pair becomes active and the answer is
    /// whether there is one, else whether a pair is active.
    bool IsInContext(TNxSceneViewObserver* observer, bool activate);
    /// No pair is active; burn through ends.
    void PassivateInContext(TNxSceneViewObserver* observer);
    /// Clears the attach flags of the active pair's chain.
    void BeginRenderSelection();
    /// Keeps the pairs of the own observer's chain that were used in this frame.
    void EndRenderSelection();
    /// Realises the current opaque entities into the active pair for the set.
    void RealizeActiveORCItem(TNxGraphicsContext* gc, PKeCountedObj* selectionSet, std::int32_t count);
    void RealizeLODForActiveORCItem(TNxGraphicsContext* gc, PKeCountedObj* selectionSet, std::int32_t count);
    /// Marks the active first item's nodes by whether their selections are still cached and whether they
    /// are in the current pass; true when something changed or no pair is active.
    bool SortOutRetainedNodes();

    // ---- Maintenance ----

    /// Whether the selection's occurrence still has the retained node the active pair realised for it;
    /// when not, its entities leave the pair and the selection's private flag 1 is cleared.
    bool IsValidRetainedNode(TNxSelection* selection);
    /// Forgets the observer's chain (cleared; with `deep` deleted and every derived form of the observer's
    /// occurrence tree released): whether its first item had entities.
    bool ClearByObserver(TNxSceneViewObserver* observer, TNxGraphicsContext* gc, bool deep);
    /// Splits the chain from `first` into the pairs the judgement keeps and the rest, and clears the rest.
    void CleanupORCItems(ORCItemPair* first, ORCJudgement* judgement);
    /// Links the non-null pairs in order; the first, or null.
    static ORCItemPair* LinkORCItems(const std::vector<ORCItemPair*>& pairs);
    /// The observer's chain, for tests and dumps; null when it has none.
    ORCItemPair* EntryOf(TNxSceneViewObserver* observer) const;
    void ClearCurrentSelection();
    /// Empties both items and forgets the active pair and the flags.
    void ClearTransientData();
    /// No opaque entity.
    bool IsEmpty() const { return m_opaque.Size() == 0; }

    bool HasBurnThroughEntity() const { return m_hasBurnThroughEntity; }
    bool BurnThrough() const { return m_burnThrough; }
    void BurnThrough(bool on) { m_burnThrough = on; }
    bool DrawTranslucent() const { return m_drawTranslucent; }
    void DrawTranslucent(bool on) { m_drawTranslucent = on; }

    void AddCachedSelection(TNxSelection* selection) { m_cachedSelections.insert(selection); }
    void ClearCachedSelections() { m_cachedSelections.clear(); }
    bool IsCachedSelections(TNxSelection* selection) const { return m_cachedSelections.count(selection) != 0; }

    ORCItem& OpaqueItem() { return m_opaque; }
    ORCItem& TranslucentItem() { return m_translucent; }

protected:
    void SetActiveORCItemPair(ORCItemPair* pair) { m_activePair = pair; }

private:
    void ResetCache();
    /// The own observer's pair that the set activates, when it is the active pair.
    ORCItemPair* ActivePairFor(PKeCountedObj* selectionSet);
    /// Forgets the active pair when it is one of the chain's from `first` on.
    void ForgetActiveIn(const ORCItemPair* first);

    PKeRef<TNxOccurrenceTree> m_tree;
    TNxSceneViewObserver* m_observer = nullptr;
    ORCItem m_opaque;
    ORCItem m_translucent;
    bool m_hasBurnThroughEntity = false;
    bool m_burnThrough = false;
    bool m_drawTranslucent = false;
    ORCItemPair* m_activePair = nullptr; ///< not owned
    std::set<TNxSelection*> m_cachedSelections;
    std::map<TNxSceneViewObserver*, ORCItemPair*> m_observers; ///< the first pair of each chain, owned
};

/// Releases, over a walk of the compiled scene, the derived forms of every retained node it meets.
class TNxRetainedNodeVisitor : public TNxVisitor {
public:
    /// Mode 1 releases; other modes only walk.
    TNxRetainedNodeVisitor(TNxGraphicsContext* gc, std::uint8_t mode) : m_context(gc), m_mode(mode) {}
    TNxSceneContext* Context() override { return &m_context; }
    void Visit(PKeRef<TNxInstanceNode>) override { Release(); }
    void Visit(PKeRef<TNxGroupNode>) override { Release(); }
    void Visit(PKeRef<TNxSceneNode>) override { Release(); }

private:
    void Release();
    TNxSceneContext m_context;
    std::uint8_t m_mode = 0;
};
