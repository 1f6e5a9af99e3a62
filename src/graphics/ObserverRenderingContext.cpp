#include "graphics/ObserverRenderingContext.h"

// ---- ORCItem ----

void ORCItem::AddEntity(TNxRetainedSceneNode* node, TNxSelection* selection, std::int32_t id, char flags) {
    m_nodes.emplace_back(node, selection);
    m_entityIds.push_back(id);
    m_flags.push_back(flags);
}

void ORCItem::AddEntity(TNxRetainedSceneNode* node, TNxSelection* selection, std::int32_t id, char flags,
                        const QGxColor& color) {
    if (flags == kDerived16 && m_lineColor == QGxColor::notAColor)
        m_lineColor = color;
    AddEntity(node, selection, id, flags);
}

void ORCItem::Clear(bool, const PKeCountedObj*) {
    m_entityIds.clear();
    m_flags.clear();
    m_nodes.clear();
    m_nodeSet.clear();
}

// ---- ORCItemPair ----

ORCItemPair::~ORCItemPair() { Clear(); }

void ORCItemPair::AttachSelSet(PKeCountedObj* set) {
    if (set && !m_selectionSet) {
        m_selectionSet = set;
        m_attached = true;
    }
}

bool ORCItemPair::IsAttached(PKeCountedObj* set) {
    if (!set || set != m_selectionSet)
        return false;
    m_attached = true;
    return true;
}

void ORCItemPair::ClearAttachFlag() {
    for (ORCItemPair* pair = this; pair; pair = pair->m_next)
        pair->m_attached = false;
}

bool ORCItemPair::IsFirstItemPair() const { return !m_selectionSet && !m_attached && m_first.Size() == 0 && !m_next; }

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
    auto* added = new ORCItemPair();
    added->AttachSelSet(set);
    last->m_next = added;
    return added;
}

void ORCItemPair::Clear() {
    m_first.Clear(m_needClearDerivedNode, m_selectionSet);
    m_second.Clear();
    // Iteratively, so that a long chain cannot exhaust the stack.
    ORCItemPair* next = m_next;
    m_next = nullptr;
    while (next) {
        next->m_needClearDerivedNode = m_needClearDerivedNode;
        ORCItemPair* after = next->m_next;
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
    : TNxGCAttachment(id), m_tree(tree), m_observer(observer) {}

TNxGCAttachedObserverRenderingContext& TNxGCAttachedObserverRenderingContext::Shared() {
    static TNxGCAttachedObserverRenderingContext s_AttachedORCData;
    return s_AttachedORCData;
}

void TNxGCAttachedObserverRenderingContext::ResetCache() {
    m_opaque.Clear();
    m_translucent.Clear();
    m_activePair = nullptr;
    m_hasBurnThroughEntity = false;
    m_burnThrough = false;
    m_drawTranslucent = false;
}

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
    m_opaque.Clear();
    m_translucent.Clear();
    m_hasBurnThroughEntity = false;
}

void TNxGCAttachedObserverRenderingContext::AddPassivatedID(TNxRetainedSceneNode* node, TNxSelection* selection,
                                                            std::int32_t id, char flags) {
    if (!node)
        return;
    if (m_drawTranslucent) {
        m_translucent.AddEntity(node, selection, id, static_cast<char>(flags | ORCItem::kTranslucentPass));
        return;
    }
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

ORCItem* TNxGCAttachedObserverRenderingContext::GetActiveORCItem(bool translucent) {
    if (!m_activePair)
        return nullptr;
    return translucent ? &m_activePair->Second() : &m_activePair->First();
}

void TNxGCAttachedObserverRenderingContext::SetLineStyle(const QGxLineStyle& style) {
    (m_drawTranslucent ? m_translucent : m_opaque).SetLineStyle(style);
}

void TNxGCAttachedObserverRenderingContext::BeginRenderSelection() {
    if (m_activePair)
        m_activePair->ClearAttachFlag();
}

void TNxGCAttachedObserverRenderingContext::ClearCurrentSelection() {
    m_opaque.Clear();
    m_translucent.Clear();
}

void TNxGCAttachedObserverRenderingContext::ClearTransientData() { ResetCache(); }
