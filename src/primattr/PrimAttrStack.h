#pragma once

#include "pke/Allocator.h"
#include "primattr/PrimitiveAttr.h"

#include <cstdint>
#include <vector>

/// The primitive attributes hung on one item, list or node, bottom first. A null entry is a mark that
/// `Pop` returns to. Applied bottom up and undone top down around its owner.
class TNxPrimAttrStack : public PKeCountedObj {
public:
    using EPrimitiveAttrType = TNxPrimitiveAttr::EPrimitiveAttrType;
    using Entries = std::vector<SmartPtr<TNxPrimitiveAttr>, PKeAllocator<SmartPtr<TNxPrimitiveAttr>>>;

    TNxPrimAttrStack() = default;
    explicit TNxPrimAttrStack(const PKeStream*) {}
    TNxPrimAttrStack(const TNxPrimAttrStack& other) : PKeCountedObj(other), m_entries(other.m_entries) {}
    /// Keeps this stack's use count.
    TNxPrimAttrStack& operator=(const TNxPrimAttrStack& other) {
        m_entries = other.m_entries;
        return *this;
    }
    ~TNxPrimAttrStack() override;
    void ReleaseHeld() override;

    void Dump_Name(std::vector<WBxString16>& names) const override;
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    PKeMetaType* GetMeta() const override;

    /// Erases every entry that is this very object; false for null or when none was there.
    virtual bool Remove(const TNxPrimitiveAttr* attr);
    /// Removes the first entry, bottom up, of that kind whose priority equals `priority`.
    virtual SmartPtr<TNxPrimitiveAttr> Remove(EPrimitiveAttrType kind, int priority);
    /// Removes the entry of that kind with the highest priority above 0 (the lowest among equals).
    virtual SmartPtr<TNxPrimitiveAttr> Remove(EPrimitiveAttrType kind);
    virtual void AddToDump(CStringArray& lines) const;
    virtual void AddToXML(TNxXMLContext* context) const;

    /// A null attribute pushes a mark.
    void Push(SmartPtr<TNxPrimitiveAttr> attr) { m_entries.push_back(std::move(attr)); }
    void Mark() { m_entries.emplace_back(); }
    /// Removes entries down to and including the top mark (all of them when there is none).
    void Pop();
    void Apply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx);
    void UnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx);
    /// The topmost entry of that kind.
    SmartPtr<TNxPrimitiveAttr> Find(EPrimitiveAttrType kind) const;
    /// The lowest entry of that kind whose `GetPriority()` equals `priority`.
    SmartPtr<TNxPrimitiveAttr> Find(EPrimitiveAttrType kind, int priority) const;
    /// Whether any entry's kind bit (`1 << (kind & 31)`) is in the mask.
    bool Contains(std::uint32_t mask) const;
    const Entries& GetAttrs() const { return m_entries; }
    std::uint64_t GetStackSize() const { return m_entries.size(); }
    /// Position by position the same object, or equal by the left entry's `operator==`; marks match marks.
    bool operator==(TNxPrimAttrStack& other);

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    void LoadMigrate(PKeStream& stream) { Load(stream); }
    void FixPtrs(PKeMetaContext& context);
    void FixPtrsMigrate(PKeMetaContext& context) { FixPtrs(context); }
    WBxResult PostRestoreMigrate(PKeMetaContext& context);
    WBxResult Clone(TNxPrimAttrStack* clone, PKeCloneCommander* commander) const;

private:
    Entries m_entries{};
    /// Loaded entries (stored indices) until fix-up turns them into counted entries.
    std::vector<TNxPrimitiveAttr*, PKeAllocator<TNxPrimitiveAttr*>> m_loaded{};
};

PKeMetaType* _InitMeta(const TNxPrimAttrStack*);
PKeMetaType* _GetMeta(const TNxPrimAttrStack*);
