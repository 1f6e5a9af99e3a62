#pragma once

#include "pke/Allocator.h"
#include "primattr/PrimitiveAttr.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class TNxDisplayListItem;

/// The primitive-attribute context of one traversal: which attribute of each kind is in force, and what
/// was there before each acceptance, so that undoing in reverse order restores it. Every graphics
/// context owns one, made empty with it and reused by each traversal.
class TNxPrimAttrCtx {
public:
    using EPrimitiveAttrType = TNxPrimitiveAttr::EPrimitiveAttrType;
    using EnableDrawFunction = bool (*)(const TNxDisplayListItem&);

    TNxPrimAttrCtx();
    TNxPrimAttrCtx(const TNxPrimAttrCtx& other) = default;
    TNxPrimAttrCtx& operator=(const TNxPrimAttrCtx& other) = default;
    ~TNxPrimAttrCtx();

    /// Puts the attribute in force for its kind, remembering the previous one. Null does nothing.
    /// Allocates only past 32 nested acceptances.
    void Push(SmartPtr<TNxPrimitiveAttr> attr);
    /// Restores the slot named by the last `Push`. Nothing on an empty undo stack.
    void Pop();
    /// The attribute in force for the kind, or null (also for a kind out of range).
    const SmartPtr<TNxPrimitiveAttr>& Top(EPrimitiveAttrType kind) const;
    /// Its priority, or -1 when the slot is empty.
    int GetPriority(EPrimitiveAttrType kind) const;
    bool IsVisible() const;
    bool IsSelectable() const;
    bool IsPrintable() const;
    bool IsBillboarded() const { return Top(TNxPrimitiveAttrType::eBillboard) != nullptr; }
    bool IsNonScalable() const { return Top(TNxPrimitiveAttrType::eNonScalable) != nullptr; }
    /// The number of acceptances not yet undone.
    std::size_t GetUndoDepth() const { return m_undo.size(); }
    /// What the newest acceptance of the kind did on the draw target, in a word whose meaning is its
    /// attribute's own: written by `OnApply`, read by `OnUnApply`, 0 at acceptance. An attribute keeps
    /// here, not on itself, whatever its undo must know, so that one attribute can be in force several
    /// times at once (nested, or shared by several stacks) and each undo takes back exactly its own
    /// application. While an attribute is in force its acceptance is the newest of its kind; attributes it
    /// accepts itself are of other kinds. Without any acceptance of the kind: a spare word.
    std::uint64_t& AppliedWord(EPrimitiveAttrType kind);
    /// The leads that texture applications went through, newest last: every dynamic texture's application
    /// pushes one (its lead, or null when it had none) and its undo pops it, so that an undo takes back what
    /// its application did at every depth of a chain of leads, even when leads have been given, taken away
    /// or swapped in between; the handles keep the leads alive until then. An acceptance's undo drops
    /// whatever was pushed after it and not popped. Allocates only past 32 nested leads.
    void PushThrough(SmartPtr<TNxPrimitiveAttr> lead);
    /// The newest lead pushed, removed; null when none is left.
    SmartPtr<TNxPrimitiveAttr> PopThrough();
    /// The attribute that the newest acceptance of the kind displaced, in force again once that acceptance
    /// is undone; null when there was none, or without any acceptance of the kind.
    TNxPrimitiveAttr* Displaced(EPrimitiveAttrType kind) const;

    void SetEnableDrawFunction(EnableDrawFunction function) { m_enableDraw = function; }
    EnableDrawFunction GetEnableDrawFunction() const { return m_enableDraw; }
    bool IsDrawable(const TNxDisplayListItem& item) const { return !m_enableDraw || m_enableDraw(item); }

    /// The process-wide switch that makes everything selectable; returns the previous value.
    static bool SetForceSelectable(bool on);
    static bool GetForceSelectable() { return s_forceSelectable; }

private:
    struct UndoEntry {
        SmartPtr<TNxPrimitiveAttr> m_previous{};
        EPrimitiveAttrType m_kind = TNxPrimitiveAttrType::eBackfaceMaterial;
        std::uint64_t m_applied = 0;
        std::size_t m_throughDepth = 0; ///< the size of `m_through` at acceptance
    };
    std::array<SmartPtr<TNxPrimitiveAttr>, TNxPrimitiveAttrType::kKindCount> m_slots{};
    std::vector<UndoEntry, PKeAllocator<UndoEntry>> m_undo{};
    EnableDrawFunction m_enableDraw = nullptr;
    std::vector<SmartPtr<TNxPrimitiveAttr>, PKeAllocator<SmartPtr<TNxPrimitiveAttr>>> m_through{};
    std::uint64_t m_spareWord = 0;
    inline static bool s_forceSelectable = false;
};
