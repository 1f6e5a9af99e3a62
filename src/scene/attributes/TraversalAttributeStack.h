#pragma once

#include "pke/Allocator.h"
#include "pke/SmartPtr.h"
#include "pke/VMeta.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/traversal/ScenePath.h"

#include <cstdint>
#include <utility>
#include <vector>

/// An attribute bound to an occurrence, waiting for the walk to reach it: the awaited occurrence's full
/// path from the root of the walk.
class TNxAttributePendingState {
public:
    TNxAttributePendingState() = default;
    explicit TNxAttributePendingState(const TNxScenePath& path) : m_path(path) {}
    TNxAttributePendingState(const TNxAttributePendingState&) = default;
    TNxAttributePendingState& operator=(const TNxAttributePendingState&) = default;
    virtual ~TNxAttributePendingState() = default;

    /// Both paths hold the same node at `index`.
    virtual bool MatchesAt(const TNxScenePath& path, std::size_t index) const;
    /// The shorter of the two equals the end of the longer.
    virtual bool HasSameTail(const TNxScenePath& path) const;
    const TNxScenePath& Path() const { return m_path; }
    TNxScenePath& MutablePath() { return m_path; }

private:
    TNxScenePath m_path{};
};

/// The exception paths of one active attribute, waiting for the walk to reach them: each the holder node
/// followed by one exception path. Transient.
class TNxAttributePendingInactiveState : public TNxAttribute {
public:
    TNxAttributePendingInactiveState(const TNxScenePath& current, const TNxScenePath& exception,
                                     SmartPtr<TNxAttribute> attribute);
    ~TNxAttributePendingInactiveState() override;
    PKeMetaType* GetMeta() const override;

    void Reset(const TNxScenePath& current, const TNxScenePath& exception);
    /// Appends the current path's last node followed by the exception path.
    void AddPath(const TNxScenePath& current, const TNxScenePath& exception);
    /// Any stored path has the same tail as `path`.
    virtual bool MatchesPath(const TNxScenePath& path) const;
    const SmartPtr<TNxAttribute>& Attribute() const { return m_attribute; }

private:
    std::vector<TNxScenePath, PKeAllocator<TNxScenePath>> m_paths{};
    SmartPtr<TNxAttribute> m_attribute{};
};

/// The scene attributes in force along the current path of a walk. The scene context opens a level per node
/// it enters (`MarkAll`, `CarryPendingStates`, `PushAttributeStack`, `UpdateForPath`) and closes it with
/// `PopAll`. Attributes bound to an occurrence wait until the walk reaches it; exception paths switch active
/// attributes off below the occurrences they name. Each level costs a mark per stack and a marker pair;
/// the active and inactive stacks are copied only at a level where an exception path removes something.
/// A level opened by `MarkQuietLevel` marks only the active stack at once: the other marks and its marker
/// are written when anything else is filed, or when a stack or the level index is looked at.
class TNxTraversalAttributeStack : public PKeVMeta {
public:
    TNxTraversalAttributeStack();
    ~TNxTraversalAttributeStack() override;
    PKeMetaType* GetMeta() const override;

    /// Files one attribute for the occurrence at `path` (the path of the node that holds it).
    virtual void Push(SmartPtr<TNxAttribute> attribute, const TNxScenePath* path);
    /// Attributes whose inclusion mask shares no bit with a non-zero mask here are left out.
    virtual std::uint32_t GetInclusionFilter() const;
    /// Attributes whose exclusion mask shares a bit with this one are left out.
    virtual std::uint32_t GetExclusionFilter() const;
    /// Whether a light-weight node may leave out its non-local occurrence attributes.
    virtual bool AllowsLightWeightSkip() const;

    /// Opens a level.
    void MarkAll();
    /// Opens a level for a node that brings no attribute where nothing can happen at it: no attribute waits
    /// for an occurrence through the parent level and no exception path waits. The whole work of such a
    /// level is its marks, and the marks are all it costs until something is filed. False, with nothing
    /// done, otherwise: the caller opens the level with `MarkAll` and the steps after it.
    bool MarkQuietLevel();
    /// Keeps the waiting attributes whose occurrence lies through the node just entered.
    void CarryPendingStates(const TNxScenePath& path);
    /// Files every attribute of a node's stack.
    void PushAttributeStack(const SmartPtr<TNxAttributeStack>& stack, const TNxScenePath& path);
    /// Activates what waited for this occurrence, then applies exception paths.
    void UpdateForPath(const TNxScenePath& path);
    /// Adds the attributes of the design view referenced at this occurrence, cached on the node's stack.
    void PushDesignView(const SmartPtr<TNxAttributeStack>& nodeStack, const TNxScenePath& path);
    /// Closes the innermost level.
    void PopAll();
    /// Empties the five stacks and the pending states (the level index stays).
    void ClearAllStacks();
    /// Drops every level.
    void Clear();
    const TNxAttribute* FindActive(const std::type_info& type) const;
    bool IsActiveEmpty() const;
    /// The active stack holds nothing but the marks of the levels: no search of it can find anything. Costs
    /// nothing, so that a walk through a scene without attributes pays no search per node.
    bool ActiveHoldsOnlyMarks() const { return m_active->GetStack().size() == m_marks; }
    /// The attributes in force.
    TNxAttributeStack* GetActiveStack() const { return m_active.Get(); }
    std::size_t Levels() const { return m_levels; }
    /// For checks: the sizes of what the levels hold.
    std::size_t PendingStateCount() const { return m_pending.size(); }
    std::size_t LevelIndexSize() const { return m_levelIndex.size() + m_quietLevels; }
    const TNxAttributeStack& OccurrenceStack() const { return *Written().m_occurrence; }
    const TNxAttributeStack& InactiveStack() const { return *Written().m_inactive; }
    const TNxAttributeStack& SavedActiveStack() const { return *Written().m_savedActive; }
    const TNxAttributeStack& SavedInactiveStack() const { return *Written().m_savedInactive; }

private:
    using LevelPair = std::pair<std::int32_t, std::int32_t>;
    static constexpr LevelPair kLevelMarker{-1, -1};
    static constexpr int kReserve = 32;

    /// Writes the marks and markers of the quiet levels.
    void WriteQuietLevels() {
        if (m_quietLevels > 0)
            WriteQuietLevelsNow();
    }
    void WriteQuietLevelsNow();
    const TNxTraversalAttributeStack& Written() const {
        const_cast<TNxTraversalAttributeStack*>(this)->WriteQuietLevels();
        return *this;
    }
    void ActivatePendingStates(const TNxScenePath& path);
    void ApplyExceptionPaths(const TNxScenePath& path);
    void Activate(const SmartPtr<TNxAttribute>& attribute, const TNxScenePath& path);
    SmartPtr<TNxAttributeStack> MakeStack(const TNxAttributeStack* copyOf) const;

    SmartPtr<TNxAttributeStack> m_active{};
    SmartPtr<TNxAttributeStack> m_occurrence{};
    std::vector<TNxAttributePendingState, PKeAllocator<TNxAttributePendingState>> m_pending{};
    std::vector<LevelPair, PKeAllocator<LevelPair>> m_levelIndex{};
    SmartPtr<TNxAttributeStack> m_inactive{};
    SmartPtr<TNxAttributeStack> m_savedActive{};
    SmartPtr<TNxAttributeStack> m_savedInactive{};
    std::size_t m_levels = 0;
    /// The marks each of the active and inactive stacks holds: one per level opened since they were last
    /// emptied (the inactive stack holds `m_quietLevels` fewer until they are written).
    std::size_t m_marks = 0;
    /// The innermost levels, opened by `MarkQuietLevel`, whose marks on the occurrence, inactive and saved
    /// stacks and whose markers in the level index are not written yet.
    std::size_t m_quietLevels = 0;
};

PKeMetaType* _InitMeta(const TNxTraversalAttributeStack*);
PKeMetaType* _GetMeta(const TNxTraversalAttributeStack*);
PKeMetaType* _InitMeta(const TNxAttributePendingInactiveState*);
PKeMetaType* _GetMeta(const TNxAttributePendingInactiveState*);
