/*
 * Keeps one slot per attribute kind and a stack of undo entries, so that nested traversal levels
 * can override a draw attribute and get the earlier one back. Push moves the slot's old value into
 * a new entry and Pop moves it back, so pops must run in the reverse order of pushes. The applied
 * word and the stack of leads serve an attribute's own undo.
 */
#include "primattr/PrimAttrCtx.h"

#include "primattr/VisibilityAttrs.h"

namespace {
constexpr std::size_t kReservedUndo = 32;
const SmartPtr<TNxPrimitiveAttr> kNone;
} // namespace

TNxPrimAttrCtx::TNxPrimAttrCtx() {
    m_undo.reserve(kReservedUndo);
    m_through.reserve(kReservedUndo);
}

TNxPrimAttrCtx::~TNxPrimAttrCtx() = default;

void TNxPrimAttrCtx::Push(SmartPtr<TNxPrimitiveAttr> attr) {
    if (!attr)
        return;
    const EPrimitiveAttrType kind = attr->GetPrimitiveType();
    if (kind < 0 || kind >= TNxPrimitiveAttrType::kKindCount)
        return;
    // The current size of the lead stack goes into the entry so that Pop can cut the stack back to
    // it.
    m_undo.push_back(UndoEntry{std::move(m_slots[kind]), kind, 0, m_through.size()});
    m_slots[kind] = std::move(attr);
}

void TNxPrimAttrCtx::Pop() {
    if (m_undo.empty())
        return;
    UndoEntry& top = m_undo.back();
    m_slots[top.m_kind] = std::move(top.m_previous);
    if (m_through.size() > top.m_throughDepth)
        m_through.resize(top.m_throughDepth);
    m_undo.pop_back();
}

// Searching newest first gives nested acceptances of one kind a word each. The reference points
// into m_undo, so it must not be kept across a Push, which may move the entries.
std::uint64_t& TNxPrimAttrCtx::AppliedWord(EPrimitiveAttrType kind) {
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        if (it->m_kind == kind)
            return it->m_applied;
    m_spareWord = 0;
    return m_spareWord;
}

void TNxPrimAttrCtx::PushThrough(SmartPtr<TNxPrimitiveAttr> lead) { m_through.push_back(std::move(lead)); }

SmartPtr<TNxPrimitiveAttr> TNxPrimAttrCtx::PopThrough() {
    if (m_through.empty())
        return nullptr;
    SmartPtr<TNxPrimitiveAttr> lead = std::move(m_through.back());
    m_through.pop_back();
    return lead;
}

TNxPrimitiveAttr* TNxPrimAttrCtx::Displaced(EPrimitiveAttrType kind) const {
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        if (it->m_kind == kind)
            return it->m_previous.Get();
    return nullptr;
}

const SmartPtr<TNxPrimitiveAttr>& TNxPrimAttrCtx::Top(EPrimitiveAttrType kind) const {
    if (kind < 0 || kind >= TNxPrimitiveAttrType::kKindCount)
        return kNone;
    return m_slots[kind];
}

int TNxPrimAttrCtx::GetPriority(EPrimitiveAttrType kind) const {
    const SmartPtr<TNxPrimitiveAttr>& attr = Top(kind);
    // With -1 for an empty slot, an attribute of priority 0 still gets in.
    return attr ? attr->GetPriority() : -1;
}

bool TNxPrimAttrCtx::IsVisible() const {
    // The cast relies on this slot holding nothing but visibility attributes of this class.
    const auto* attr = static_cast<const TNxVisibilityPrimAttr*>(Top(TNxPrimitiveAttrType::eVisibility).Get());
    return !attr || attr->IsVisible();
}

bool TNxPrimAttrCtx::IsSelectable() const {
    if (s_forceSelectable)
        return true;
    const auto* attr = static_cast<const TNxSelectablePrimAttr*>(Top(TNxPrimitiveAttrType::eSelectable).Get());
    return !attr || attr->IsSelectable();
}

bool TNxPrimAttrCtx::IsPrintable() const {
    const auto* attr = static_cast<const TNxPrintablePrimAttr*>(Top(TNxPrimitiveAttrType::ePrintable).Get());
    return !attr || attr->IsPrintable();
}

bool TNxPrimAttrCtx::SetForceSelectable(bool on) { return std::exchange(s_forceSelectable, on); }
