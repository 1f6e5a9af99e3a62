/*
 * Holds an ordered list of shared attributes, with null entries as marks, and plays it onto a draw
 * target and an attribute context. Apply walks from the bottom and UnApply from the top, because
 * the context undoes its acceptances last in, first out. The list must therefore stay the same
 * between the two calls. The lookups, removals, dumps and XML output work on the same vector, and
 * each has to allow for marks.
 */
#include "primattr/PrimAttrStack.h"

#include "primattr/PrimAttrXML.h"
#include "xmlexport/XMLObjectId.h"

#include <algorithm>

TNxPrimAttrStack::~TNxPrimAttrStack() = default;

void TNxPrimAttrStack::ReleaseHeld() {
    // The stack holds nothing any more when the entries end.
    const Entries held(std::move(m_entries));
    m_entries.clear();
}

void TNxPrimAttrStack::Dump_Name(std::vector<WBxString16>& names) const {
    PKeCountedObj::Dump_Name(names);
    CString count;
    // Marks are entries of the vector too, so they are included in this count.
    count.Format(L"count=%d", static_cast<std::int32_t>(m_entries.size()));
    names.push_back(WBxString16(count.GetString()));
}

void TNxPrimAttrStack::Dump_Children(ChildrenType type, WBxString16& label, std::vector<IDumpObj*>& children) const {
    PKeCountedObj::Dump_Children(type, label, children);
    if (type != eOwnedChildren)
        return;
    for (const auto& entry : m_entries)
        if (entry)
            children.push_back(entry.Get());
}

bool TNxPrimAttrStack::Remove(const TNxPrimitiveAttr* attr) {
    if (!attr || m_entries.empty())
        return false;
    const auto before = m_entries.size();
    std::erase_if(m_entries, [attr](const SmartPtr<TNxPrimitiveAttr>& e) { return e.Get() == attr; });
    return m_entries.size() != before;
}

SmartPtr<TNxPrimitiveAttr> TNxPrimAttrStack::Remove(EPrimitiveAttrType kind, int priority) {
    // The handle keeps the attribute alive while the other overload erases the entries. That
    // overload goes by object, so an attribute hung here twice loses both places, not just the one
    // found.
    SmartPtr<TNxPrimitiveAttr> found = Find(kind, priority);
    if (found)
        Remove(found.Get());
    return found;
}

SmartPtr<TNxPrimitiveAttr> TNxPrimAttrStack::Remove(EPrimitiveAttrType kind) {
    SmartPtr<TNxPrimitiveAttr> chosen;
    // Starting at 0 with a strict comparison means that an entry of priority 0 or less is never
    // chosen, and that the lowest of several equals wins. Priorities 2, 5, 5 from the bottom give
    // the first 5.
    int best = 0;
    for (const auto& entry : m_entries) {
        if (entry && entry->GetPrimitiveType() == kind && entry->GetPriority() > best) {
            best = entry->GetPriority();
            chosen = entry;
        }
    }
    if (chosen)
        Remove(chosen.Get());
    return chosen;
}

void TNxPrimAttrStack::Pop() {
    while (!m_entries.empty()) {
        // Must be read before the entry goes, since it decides whether the loop stops. From A,
        // mark, B, C one call leaves just A; the next call empties the stack.
        const bool wasMark = !m_entries.back();
        m_entries.pop_back();
        if (wasMark)
            return;
    }
}

void TNxPrimAttrStack::Apply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    // An entry may decline: with priorities 1, 3, 2 of one kind, 1 and then 3 take the slot and 2
    // is turned away because 3 is in force.
    for (const auto& entry : m_entries)
        if (entry)
            entry->Apply(target, ctx);
}

void TNxPrimAttrStack::UnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    // Entries that were turned away are skipped by their own UnApply, as they are not the one in
    // force. For priorities 1, 3, 2 the 2 does nothing, undoing 3 brings back 1, and undoing 1
    // brings back what was there before the stack.
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (*it)
            (*it)->UnApply(target, ctx);
}

SmartPtr<TNxPrimitiveAttr> TNxPrimAttrStack::Find(EPrimitiveAttrType kind) const {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (*it && (*it)->GetPrimitiveType() == kind)
            return *it;
    return nullptr;
}

SmartPtr<TNxPrimitiveAttr> TNxPrimAttrStack::Find(EPrimitiveAttrType kind, int priority) const {
    for (const auto& entry : m_entries)
        if (entry && entry->GetPrimitiveType() == kind && entry->GetPriority() == priority)
            return entry;
    return nullptr;
}

// A texture entry (kind 9) answers to mask 0x200. The kind is reduced to five bits to keep the
// shift defined, so a kind of 32 would share bit 0 with kind 0.
bool TNxPrimAttrStack::Contains(std::uint32_t mask) const {
    for (auto it = m_entries.rbegin(); it != m_entries.rend(); ++it)
        if (*it && (mask & (1u << ((*it)->GetPrimitiveType() & 31))) != 0)
            return true;
    return false;
}

bool TNxPrimAttrStack::operator==(TNxPrimAttrStack& other) {
    if (m_entries.size() != other.m_entries.size())
        return false;
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        TNxPrimitiveAttr* a = m_entries[i].Get();
        TNxPrimitiveAttr* b = other.m_entries[i].Get();
        // This also settles two marks, both null; a mark against an attribute fails on the next
        // test.
        if (a == b)
            continue;
        if (!a || !b || !a->IsEqual(*b))
            return false;
    }
    return true;
}

void TNxPrimAttrStack::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"begin TNxPrimAttrStack ===\\"));
    CString head;
    head.Format(L"/======= %d @ 0x%08x refcnt=%d ========\\", static_cast<std::int32_t>(m_entries.size()),
                static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(this)),
                static_cast<std::int32_t>(GetUseCount()));
    lines.Add(head);
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        lines.Add(CString(L"TNxPrimAttrStack element---"));
        CString index;
        index.Format(L"-------- [%d] ----------", static_cast<std::int32_t>(i));
        lines.Add(index);
        if (m_entries[i]) {
            m_entries[i]->AddToDump(lines);
        } else {
            lines.Add(CString(L"(null attr)"));
            lines.Add(CString(L""));
        }
    }
    lines.Add(CString(L"end TNxPrimAttrStack ===/"));
    lines.Add(CString(L"\\===================================/"));
}

void TNxPrimAttrStack::AddToXML(TNxXMLContext* context) const {
    TNxXMLContext::XMLNode node = context->makeNewNode(TNxXMLKeys::kPrimAttrStack);
    node[TNxXMLKeys::kRtti] = GetRuntimeTypeName(this);
    node[TNxXMLKeys::kTypeAttr] = WBxString16(L"TNxPrimAttrStack");
    if (!WriteXMLObjectReference(context, node, this))
        return;
    if (m_entries.empty())
        node[TNxXMLKeys::kEmpty] = TNxXMLKeys::kTrue;
    for (const auto& entry : m_entries) {
        // A mark is written as a bare element, so the elements keep the positions of the stack.
        if (entry)
            entry->AddToXML(context);
        else
            TNxXMLContext::XMLNode mark = context->makeNewNode(TNxXMLKeys::kPrimAttr);
    }
}
