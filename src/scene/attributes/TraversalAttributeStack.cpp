/*
 * Tracks which scene attributes apply as a walk goes down and back up a scene path. Each level
 * puts a mark on five parallel stacks and a marker in the level index, so closing a level means
 * cutting back to the last mark. An attribute without an occurrence path goes straight to the
 * active stack, while one bound to an occurrence waits in the pending list until the path reaches
 * it. On entering a node the order is mark, carry, file the node's attributes, then update;
 * carrying depends on the new marker being in place. Quiet levels postpone most of their marks, so
 * the methods that file or inspect entries write those marks first.
 */
#include "scene/attributes/TraversalAttributeStack.h"

#include "pke/Meta.h"
#include "pke/Segment.h"
#include "scene/attributes/OccSpecAttribute.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/nodes/SceneNode.h"
#include "scene/paths/PersistentScenePath.h"

// ---- pending states ----

bool TNxAttributePendingState::MatchesAt(const TNxScenePath& path, std::size_t index) const {
    return index < path.Size() && index < m_path.Size() && path[index] == m_path[index];
}

bool TNxAttributePendingState::HasSameTail(const TNxScenePath& path) const { return path.HasSameTailPath(m_path); }

TNxAttributePendingInactiveState::TNxAttributePendingInactiveState(const TNxScenePath& current,
                                                                   const TNxScenePath& exception,
                                                                   SmartPtr<TNxAttribute> attribute)
    : m_attribute(std::move(attribute)) {
    Reset(current, exception);
}

TNxAttributePendingInactiveState::~TNxAttributePendingInactiveState() = default;

PKeMetaType* TNxAttributePendingInactiveState::GetMeta() const { return _GetMeta(this); }

void TNxAttributePendingInactiveState::Reset(const TNxScenePath& current, const TNxScenePath& exception) {
    m_paths.clear();
    AddPath(current, exception);
}

// Stores the holder node in front of the exception path, so the match also depends on where the
// attribute was held. With the current path R, A and the exception B, C the stored path is A, B,
// C. An empty current path, or one with a null last node, leaves the exception path alone.
void TNxAttributePendingInactiveState::AddPath(const TNxScenePath& current, const TNxScenePath& exception) {
    TNxScenePath& path = m_paths.emplace_back();
    path.Reserve(exception.Size() + 1);
    if (!current.Empty() && current.Top().IsNotNull())
        path.Push(current.Top());
    path.Append(exception);
}

bool TNxAttributePendingInactiveState::MatchesPath(const TNxScenePath& path) const {
    for (const TNxScenePath& stored : m_paths)
        if (path.HasSameTailPath(stored))
            return true;
    return false;
}

// ---- traversal stack ----

TNxTraversalAttributeStack::TNxTraversalAttributeStack() {
    m_active = MakeStack(nullptr);
    m_occurrence = MakeStack(nullptr);
    m_inactive = MakeStack(nullptr);
    m_savedActive = MakeStack(nullptr);
    m_savedInactive = MakeStack(nullptr);
    m_pending.reserve(kReserve);
    m_levelIndex.reserve(kReserve);
}

TNxTraversalAttributeStack::~TNxTraversalAttributeStack() = default;

PKeMetaType* TNxTraversalAttributeStack::GetMeta() const { return _GetMeta(this); }

// Makes an empty stack with reserved room, or a copy of `copyOf` when one is given.
// ApplyExceptionPaths relies on the copy to keep the state from before a removal.
SmartPtr<TNxAttributeStack> TNxTraversalAttributeStack::MakeStack(const TNxAttributeStack* copyOf) const {
    PKeMetaType* meta = _GetMeta(static_cast<const TNxAttributeStack*>(nullptr));
    PKeSegment* segment = PKe::SegmentOf(this);
    auto* stack =
        copyOf ? new (meta, segment) TNxAttributeStack(*copyOf) : new (meta, segment) TNxAttributeStack(kReserve);
    stack->SetScratch();
    return SmartPtr<TNxAttributeStack>(stack);
}

std::uint32_t TNxTraversalAttributeStack::GetInclusionFilter() const { return 0; }
std::uint32_t TNxTraversalAttributeStack::GetExclusionFilter() const { return 0; }
bool TNxTraversalAttributeStack::AllowsLightWeightSkip() const { return true; }

// Decides where an attribute goes: dropped by a filter, parked until its occurrence is reached, or
// activated at once. The filters are tested here only, so a parked attribute is not filtered again
// when it is activated later.
void TNxTraversalAttributeStack::Push(SmartPtr<TNxAttribute> attribute, const TNxScenePath* path) {
    if (!attribute || !path)
        return;
    // The postponed marks must lie below the new entry; written later, they would make the entry
    // belong to an outer level.
    WriteQuietLevels();
    const std::uint32_t inclusion = GetInclusionFilter();
    // A zero inclusion mask here means no restriction, so the attribute's own mask is then not
    // looked at.
    if (inclusion != 0 && (inclusion & attribute->GetInclusionFilter()) == 0)
        return;
    if ((attribute->GetExclusionFilter() & GetExclusionFilter()) != 0)
        return;
    // A document-specific attribute counts only at the root of the walk, or directly below a view
    // node that is the root. Deeper down it is dropped.
    if (attribute->IsDocSpecific()) {
        const bool top =
            path->Size() == 1 || (path->Size() == 2 && (*path)[0].GetTarget() && (*path)[0].GetTarget()->IsViewNode());
        if (!top)
            return;
    }
    const TNxScenePath* occurrence = attribute->GetOccurrencePath();
    if (occurrence && occurrence->IsValid()) {
        m_occurrence->Push(attribute);
        // The awaited path is absolute: an attribute held at R, A for the occurrence B, C waits
        // for R, A, B, C.
        TNxScenePath& awaited = m_pending.emplace_back().MutablePath();
        awaited.Reserve(path->Size() + occurrence->Size());
        awaited.Append(*path);
        awaited.Append(*occurrence);
        if (attribute->IsVisibilityAttr()) {
            const auto* visibility = dynamic_cast<const TNxSceneVisibilityAttr*>(attribute.Get());
            if (visibility && visibility->IsVisible())
                for (const PKeRef<TNxSceneNode>& node : occurrence->Nodes())
                    (void)node.GetTarget(); // loads an unloaded target
        }
        // The pair links the attribute with its awaited path. The two indexes differ because the
        // occurrence stack also holds marks: with two levels open and nothing else filed, the
        // first attribute gets the pair (2, 0).
        m_levelIndex.emplace_back(static_cast<std::int32_t>(m_occurrence->GetStack().size() - 1),
                                  static_cast<std::int32_t>(m_pending.size() - 1));
        return;
    }
    if (attribute->HasBadPendingPathTarget())
        return;
    Activate(attribute, *path);
}

// Puts the attribute in force and registers its exception paths as a single inactive entry. One
// entry for all the paths means that a match on any of them withdraws the attribute once and drops
// its other paths with it.
void TNxTraversalAttributeStack::Activate(const SmartPtr<TNxAttribute>& attribute, const TNxScenePath& path) {
    m_active->Push(attribute);
    const TNxAttribute::PathVector exceptions = attribute->GetExceptionPaths();
    if (exceptions.empty())
        return;
    PKeMetaType* meta = _GetMeta(static_cast<const TNxAttributePendingInactiveState*>(nullptr));
    auto* state =
        new (meta, PKe::SegmentOf(this)) TNxAttributePendingInactiveState(path, exceptions.front(), attribute);
    for (std::size_t i = 1; i < exceptions.size(); ++i)
        state->AddPath(path, exceptions[i]);
    m_inactive->Push(SmartPtr<TNxAttribute>(state));
}

void TNxTraversalAttributeStack::MarkAll() {
    WriteQuietLevels();
    m_active->Mark();
    m_occurrence->Mark();
    m_inactive->Mark();
    m_savedActive->Mark();
    m_savedInactive->Mark();
    m_levelIndex.push_back(kLevelMarker);
    ++m_levels;
    ++m_marks;
}

// Both tests compare against fully written stacks, so they run only when no quiet level is open.
// With three levels of which one is quiet, the inactive stack holds two marks against an `m_marks`
// of three, and the size test would report a waiting exception path that does not exist.
bool TNxTraversalAttributeStack::MarkQuietLevel() {
    // Above a quiet level the conditions still hold: anything filed since would have written it.
    if (m_quietLevels == 0) {
        const bool parentCarries = !m_levelIndex.empty() && m_levelIndex.back() != kLevelMarker;
        if (parentCarries || m_inactive->GetStack().size() != m_marks)
            return false;
    }
    // The active mark cannot be postponed, because callers can reach the active stack directly and
    // may push there without passing through this class.
    m_active->Mark();
    ++m_levels;
    ++m_marks;
    ++m_quietLevels;
    return true;
}

// Catches up on what MarkAll would have written, apart from the active marks and the counters,
// which are already up to date. Nothing was filed between quiet levels, so their marks can be
// written one after another.
void TNxTraversalAttributeStack::WriteQuietLevelsNow() {
    for (; m_quietLevels > 0; --m_quietLevels) {
        m_occurrence->Mark();
        m_inactive->Mark();
        m_savedActive->Mark();
        m_savedInactive->Mark();
        m_levelIndex.push_back(kLevelMarker);
    }
}

// Expects the new level to be marked already. With the index holding marker, (1, 0), marker, the
// parent's range is the single pair at position 1, and it is copied behind the last marker if its
// awaited path has the entered node at the same depth. One depth is enough to test, since the
// nodes above were compared when the pair was carried to the levels above.
void TNxTraversalAttributeStack::CarryPendingStates(const TNxScenePath& path) {
    WriteQuietLevels();
    if (path.Empty())
        return;
    std::size_t m1 = m_levelIndex.size();
    while (m1 > 0 && m_levelIndex[m1 - 1] != kLevelMarker)
        --m1;
    if (m1 == 0)
        return;
    --m1; // the last marker
    std::size_t m0 = m1;
    while (m0 > 0 && m_levelIndex[m0 - 1] != kLevelMarker)
        --m0;
    // The parent level's pairs lie in [m0, m1), after its marker at m0 - 1 (or from the start).
    const std::size_t index = path.Size() - 1;
    for (std::size_t i = m0; i < m1; ++i) {
        // Copied by value, because the `push_back` below may move the vector's storage.
        const LevelPair pair = m_levelIndex[i];
        if (pair != kLevelMarker && m_pending[static_cast<std::size_t>(pair.second)].MatchesAt(path, index))
            m_levelIndex.push_back(pair);
    }
}

void TNxTraversalAttributeStack::PushAttributeStack(const SmartPtr<TNxAttributeStack>& stack,
                                                    const TNxScenePath& path) {
    if (!stack)
        return;
    const auto* lightWeight =
        dynamic_cast<const TNxLightWeightSceneAttr*>(stack->Find(typeid(TNxLightWeightSceneAttr)));
    // The light-weight decision is made once for the whole stack; it then affects only occurrence
    // attributes that ask to be skipped and whose persistent path is not local.
    const bool skip = lightWeight && lightWeight->IsLightWeightScene() && AllowsLightWeightSkip();
    for (const SmartPtr<TNxAttribute>& entry : stack->GetStack()) {
        if (!entry)
            continue;
        if (skip) {
            const auto* occSpec = dynamic_cast<const TNxOccSpecAttribute*>(entry.Get());
            if (occSpec && occSpec->SkipInLWG() && occSpec->GetPersistentOccurrencePath() &&
                !occSpec->GetPersistentOccurrencePath()->IsLocal())
                continue;
        }
        Push(entry, &path);
    }
}

// Activation comes first, so that the exception paths of an attribute activated here are already
// registered when they are compared with the path.
void TNxTraversalAttributeStack::UpdateForPath(const TNxScenePath& path) {
    WriteQuietLevels();
    ActivatePendingStates(path);
    ApplyExceptionPaths(path);
}

void TNxTraversalAttributeStack::ActivatePendingStates(const TNxScenePath& path) {
    if (m_pending.empty() || m_occurrence->IsEmpty())
        return;
    // Looks only at the pairs behind the last marker: those carried to this level and those filed
    // at it. Pairs of outer levels that were not carried lie on another branch.
    std::size_t first = m_levelIndex.size();
    while (first > 0 && m_levelIndex[first - 1] != kLevelMarker)
        --first;
    for (std::size_t i = first; i < m_levelIndex.size(); ++i) {
        const LevelPair pair = m_levelIndex[i];
        if (!m_pending[static_cast<std::size_t>(pair.second)].HasSameTail(path))
            continue;
        const SmartPtr<TNxAttribute> attribute = m_occurrence->GetStack()[static_cast<std::size_t>(pair.first)];
        if (attribute)
            Activate(attribute, path);
    }
}

// Withdraws the active attributes whose exception path ends at this occurrence. The size test
// needs the quiet levels written, which UpdateForPath does beforehand.
void TNxTraversalAttributeStack::ApplyExceptionPaths(const TNxScenePath& path) {
    if (m_inactive->GetStack().size() == m_marks)
        return; // no exception path waits
    bool saved = false;
    std::size_t i = 0;
    while (i < m_inactive->GetStack().size()) {
        // The cast holds because Activate is the only place that pushes to the inactive stack; a
        // null entry is passed over.
        const auto* state = static_cast<const TNxAttributePendingInactiveState*>(m_inactive->GetStack()[i].Get());
        if (!state || !state->MatchesPath(path)) {
            ++i;
            continue;
        }
        // Both stacks are copied before the first removal of the level, and later removals at the
        // same level share that copy. PopAll puts the copies back, so the attributes return for
        // the siblings.
        if (!saved) {
            m_savedActive->Push(MakeStack(m_active.Get()));
            m_savedInactive->Push(MakeStack(m_inactive.Get()));
            saved = true;
        }
        // The attribute is read through `state`, which belongs to the entry at `i`, so this must
        // happen before that entry is removed.
        m_active->RemoveFirst(state->Attribute().Get());
        m_inactive->RemoveAt(i); // the next entry moves into place
    }
}

void TNxTraversalAttributeStack::PushDesignView(const SmartPtr<TNxAttributeStack>& nodeStack,
                                                const TNxScenePath& path) {
    if (ActiveHoldsOnlyMarks())
        return;
    const auto* referenced =
        dynamic_cast<const TNxReferencedDVAttribute*>(m_active->Find(typeid(TNxReferencedDVAttribute)));
    if (!referenced || !nodeStack || path.Empty())
        return;
    const TNxScenePath* occurrence = referenced->GetOccurrencePath();
    // Only the last nodes are compared: the referenced occurrence must end at the node just
    // entered.
    if (!occurrence || occurrence->Empty() || occurrence->Top() != path.Top())
        return;
    const auto* designViews = dynamic_cast<const TNxDVAttribute*>(nodeStack->Find(typeid(TNxDVAttribute)));
    if (!designViews)
        return;
    const SmartPtr<TNxAttributeStack> cached = designViews->GetCache(referenced->GetDesignView());
    // Goes through the normal filing, so filters and occurrence paths apply to cached attributes
    // as well.
    if (cached)
        PushAttributeStack(cached, path);
}

void TNxTraversalAttributeStack::PopAll() {
    if (m_quietLevels > 0) {
        // The innermost level is quiet: only its active mark (and what a caller pushed there) is written.
        --m_quietLevels;
        m_active->PopToMark();
        --m_levels;
        --m_marks;
        return;
    }
    // Push adds one pending state with each occurrence attribute, so as many are dropped from the
    // back as were popped. This keeps the indexes in the remaining pairs valid.
    const int popped = m_occurrence->PopToMark();
    for (int i = 0; i < popped && !m_pending.empty(); ++i)
        m_pending.pop_back();
    while (!m_levelIndex.empty()) {
        const bool marker = m_levelIndex.back() == kLevelMarker;
        m_levelIndex.pop_back();
        if (marker)
            break;
    }
    // A non-null top entry is the copy saved at this level. The live handle takes it over before
    // the saved stack lets go of it, which keeps it alive. The copy was made with the level open,
    // so it still has this level's mark and must be cut back too.
    auto restore = [](SmartPtr<TNxAttributeStack>& saved, SmartPtr<TNxAttributeStack>& live) {
        const TNxAttributeStack::Entries& entries = saved->GetStack();
        if (!entries.empty() && entries.back())
            live = SmartPtr<TNxAttributeStack>(static_cast<TNxAttributeStack*>(entries.back().Get()));
        saved->PopToMark();
        live->PopToMark();
    };
    restore(m_savedActive, m_active);
    // The saved inactive stack is popped at every level, also when it holds only this level's mark.
    restore(m_savedInactive, m_inactive);
    if (m_levels > 0)
        --m_levels;
    // The counters are tested separately because ClearAllStacks resets `m_marks` but not
    // `m_levels`; an unsigned count below zero would wrap.
    if (m_marks > 0)
        --m_marks;
}

void TNxTraversalAttributeStack::ClearAllStacks() {
    // Writes the missing markers first, so that the level index, which survives this call, has one
    // for each open level.
    WriteQuietLevels();
    m_active->ClearAll();
    m_occurrence->ClearAll();
    m_inactive->ClearAll();
    m_savedActive->ClearAll();
    m_savedInactive->ClearAll();
    m_pending.clear();
    m_marks = 0;
}

void TNxTraversalAttributeStack::Clear() {
    ClearAllStacks();
    m_levelIndex.clear();
    m_levels = 0;
}

const TNxAttribute* TNxTraversalAttributeStack::FindActive(const std::type_info& type) const {
    return m_active->Find(type);
}

bool TNxTraversalAttributeStack::IsActiveEmpty() const { return ActiveHoldsOnlyMarks() || m_active->IsEmpty(); }
