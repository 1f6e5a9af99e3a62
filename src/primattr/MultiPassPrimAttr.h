#pragma once

#include "pke/Allocator.h"
#include "primattr/PrimAttrStack.h"
#include "qg/LogicalContext.h"

#include <vector>

/// Draws the items under it once per pass, each pass with its own attribute stack around the item. The
/// display-list drawing runs the passes; applying the attribute only brackets them on the draw target.
class TNxMultiPassPrimAttr : public TNxPrimitiveAttr {
public:
    using Passes = std::vector<SmartPtr<TNxPrimAttrStack>, PKeAllocator<SmartPtr<TNxPrimAttrStack>>>;

    explicit TNxMultiPassPrimAttr(int priority = 1) : TNxPrimitiveAttr(priority) {}
    explicit TNxMultiPassPrimAttr(const PKeStream* s) : TNxPrimitiveAttr(s) {}
    TNxMultiPassPrimAttr(const TNxMultiPassPrimAttr&) = default;
    TNxMultiPassPrimAttr& operator=(const TNxMultiPassPrimAttr&) = default;
    ~TNxMultiPassPrimAttr() override;
    void ReleaseHeld() override;

    /// The passes in drawing order; callers add and remove passes here.
    Passes& GetAttrStacks() { return m_passes; }
    const Passes& GetAttrStacks() const { return m_passes; }
    /// The pass before which the mask function is switched off; negative for none.
    int GetSuppressMasking() const { return m_suppressMasking; }
    void SetSuppressMasking(int pass) { m_suppressMasking = pass; }

    void OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    void OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) override;
    EPrimitiveAttrType GetPrimitiveType() const override { return TNxPrimitiveAttrType::eMultiPass; }
    bool operator==(TNxPrimitiveAttr& other) override;
    void AddToDump(CStringArray& lines) const override;
    void Dump_Attributes(PKeDumpAttrs& attrs) const override;
    void Dump_Name(std::vector<WBxString16>& names) const override;
    void Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const override;
    PKeMetaType* GetMeta() const override;

    TNX_PRIMATTR_STORED(TNxMultiPassPrimAttr);
    void FixPtrs(PKeMetaContext& context);
    /// Fails when a pass holds this attribute, directly or through the passes of the multi-pass attributes
    /// it holds: comparing and dumping it would never end.
    WBxResult PostRestore(PKeMetaContext& context);

private:
    Passes m_passes{};
    std::int32_t m_suppressMasking = -1;
    /// Loaded passes (stored indices) until fix-up.
    std::vector<TNxPrimAttrStack*, PKeAllocator<TNxPrimAttrStack*>> m_loaded{};
};

/// Tells the draw target that a multi-pass rendering with the given id is being drawn.
class TNxMultiPassLogicContext : public QGxLogicalContext {
public:
    explicit TNxMultiPassLogicContext(std::int32_t id = 0) : m_id(id) {}
    WBxString16 GetName() const override { return L"<MultiPassRendering>"; }
    std::int32_t GetID() const { return m_id; }
    void* GetData() const override { return const_cast<std::int32_t*>(&m_id); }

private:
    std::int32_t m_id = 0;
};

TNX_PRIMATTR_META(TNxMultiPassPrimAttr);
