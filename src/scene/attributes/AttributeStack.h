#pragma once

#include "pke/Allocator.h"
#include "pke/SmartPtr.h"
#include "scene/attributes/Attribute.h"

#include <typeinfo>
#include <vector>

class PKeSegment;

/// The scene attributes that a node contributes to itself and everything below it, or that are in force at
/// an occurrence: a counted list, bottom first, whose null entries are marks. A stack may be shared by several
/// nodes. Searches pick the winning attribute of a kind by priority.
class TNxAttributeStack : public TNxAttribute {
public:
    using Entries = std::vector<SmartPtr<TNxAttribute>, PKeAllocator<SmartPtr<TNxAttribute>>>;

    TNxAttributeStack() = default;
    /// Empty, with room for `capacity` entries.
    explicit TNxAttributeStack(int capacity);
    explicit TNxAttributeStack(const PKeStream* stream) : TNxAttribute(stream) {}
    /// The entries, marks included; the copy's priority is 0 and it is not doc-specific.
    TNxAttributeStack(const TNxAttributeStack& other);
    /// Replaces the entries, marks included; priority and flag stay.
    TNxAttributeStack& operator=(const TNxAttributeStack& other);
    ~TNxAttributeStack() override;
    void ReleaseHeld() override;
    /// The same attributes in the same order (priorities are not compared).
    bool operator==(const TNxAttributeStack& other) const;
    bool operator!=(const TNxAttributeStack& other) const { return !(*this == other); }

    void Dump_Name(std::vector<WBxString16>& names) const override;
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    PKeMetaType* GetMeta() const override;
    void AddToDump(CStringArray& lines) const override;
    void AddToXML(TNxXMLContext* context) const override;

    /// The winning attribute of exactly that type; null when none. No use is taken.
    virtual const TNxAttribute* Find(const std::type_info& type) const;
    /// Every attribute of exactly that type, top first. False, with `out` untouched, for an empty stack.
    virtual bool FindAll(const std::type_info& type, Entries& out) const;
    virtual const TNxAttribute* FindVisibilityAttr() const;
    virtual const TNxAttribute* FindSelectabilityAttr() const;
    virtual const TNxAttribute* FindSlicingAttr() const;
    virtual const TNxAttribute* FindEditTargetAttr() const;
    virtual const TNxAttribute* FindLightWeightSceneAttr() const;
    virtual const TNxAttribute* FindLightWeightVisibilityAttr() const;
    /// Erases every entry holding `attribute`; false for null or when none did.
    virtual bool Remove(const TNxAttribute* attribute);
    /// Erases the winning attribute of exactly that type (scanning bottom up); with a path, only
    /// occurrence-specific attributes bound to that path are candidates. Returns it, or null.
    virtual SmartPtr<TNxAttribute> Remove(const std::type_info& type, const TNxScenePath* path);
    virtual void Mark();
    /// A null attribute acts as a mark.
    virtual void Push(SmartPtr<TNxAttribute> attribute);
    /// Removes entries down to and including the top-most mark (all of them without a mark); returns the
    /// number of attributes removed.
    virtual int PopToMark();
    virtual void ClearAll();
    /// No entry, or only marks.
    virtual bool IsEmpty() const;
    /// A new stack in `segment` with the same entries.
    virtual SmartPtr<TNxAttribute> Clone(PKeSegment* segment) const;
    /// The newest revision of the stack's own edits and of its entries, at any depth.
    std::uint64_t NewestRevision() const override;
    /// For the scratch stacks of a walk, edited at every level: their edits take no revision, so that a walk
    /// leaves the attributes' latest revision where it was. Not copied.
    void SetScratch() { m_scratch = true; }

    const Entries& GetStack() const { return m_entries; }
    /// Erases the entry at `index` (order kept); nothing for an index out of range.
    void RemoveAt(std::size_t index);
    /// Erases the lowest entry holding `attribute`; false when none does.
    bool RemoveFirst(const TNxAttribute* attribute);
    /// What the winning attribute of each kind says: visible, selectable (true without one), light-weight
    /// (any light-weight scene attribute).
    bool IsVisible() const;
    bool IsSelectable() const;
    bool IsLightWeightScene() const;

    // Stored form (version 1; 0 reads alike).
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void FixPtrs(PKeMetaContext& context);
    WBxResult PostRestore(PKeMetaContext& context);
    WBxResult PostRestoreMigrate(PKeMetaContext& context);
    WBxResult Clone(TNxAttributeStack* clone, PKeCloneCommander* commander) const;

private:
    template <class Test> const TNxAttribute* FindWinner(Test&& test) const;
    /// Every edit of the entries.
    void Edited() {
        if (!m_scratch)
            Changed();
    }

    Entries m_entries{};
    bool m_scratch = false;
    /// The stored pointers between reading and fix-up.
    std::vector<TNxAttribute*> m_loaded{};
};

PKeMetaType* _InitMeta(const TNxAttributeStack*);
PKeMetaType* _GetMeta(const TNxAttributeStack*);
