/*
 * Keeps an ordered list of attribute stacks, one per pass, and marks the start and end of
 * multi-pass drawing on the draw target. Applying doesn't touch the stacks themselves; the other
 * methods release, compare and dump them.
 */
#include "primattr/MultiPassPrimAttr.h"

#include "qg/DrawTarget.h"

TNxMultiPassPrimAttr::~TNxMultiPassPrimAttr() = default;

void TNxMultiPassPrimAttr::ReleaseHeld() {
    // The stacks are let go when this local is destroyed, after m_passes has been emptied, so a
    // release that leads back to this attribute finds no passes.
    const Passes held(std::move(m_passes));
    m_passes.clear();
}

void TNxMultiPassPrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) { target->BeginMultiPass(); }

void TNxMultiPassPrimAttr::OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) { target->EndMultiPass(); }

bool TNxMultiPassPrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxMultiPassPrimAttr>(*this, other);
    if (!o || o->m_suppressMasking != m_suppressMasking || o->m_passes.size() != m_passes.size())
        return false;
    // Passes are compared position by position, so order matters. Sharing a stack, or both being
    // null, counts as equal without a deep comparison; a single null does not.
    for (std::size_t i = 0; i < m_passes.size(); ++i) {
        TNxPrimAttrStack* a = m_passes[i].Get();
        TNxPrimAttrStack* b = o->m_passes[i].Get();
        if (a == b)
            continue;
        if (!a || !b || !(*a == *b))
            return false;
    }
    return true;
}

void TNxMultiPassPrimAttr::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNxMultiPassPrimAttr"));
    CString line;
    // The count includes null passes, which the loop below skips.
    line.Format(L"#passes = %d   suppress masking after = %d", static_cast<std::int32_t>(m_passes.size()),
                m_suppressMasking);
    lines.Add(line);
    for (const auto& pass : m_passes)
        if (pass)
            pass->AddToDump(lines);
    AddBaseDumpLines(lines);
}

void TNxMultiPassPrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    attrs.AddAttr(L"SuppressMasking", m_suppressMasking);
}

void TNxMultiPassPrimAttr::Dump_Name(std::vector<WBxString16>& names) const {
    TNxPrimitiveAttr::Dump_Name(names);
    CString count;
    count.Format(L"count=%d", static_cast<std::int32_t>(m_passes.size()));
    names.push_back(WBxString16(count.GetString()));
}

void TNxMultiPassPrimAttr::Dump_Children(ChildrenType type, WBxString16& label,
                                         std::vector<IDumpObj*>& children) const {
    TNxPrimitiveAttr::Dump_Children(type, label, children);
    if (type != eOwnedChildren)
        return;
    for (const auto& pass : m_passes)
        if (pass)
            children.push_back(pass.Get());
}
