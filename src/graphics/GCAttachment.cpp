/*
 * Keeps a chain of records below a head entry: updating copies into the entry with a matching id,
 * or else pushes the class's shared instance to the front. Nothing is allocated or freed, so a
 * pushed record's data lasts only until the next clone of its class.
 */
#include "graphics/GCAttachment.h"

TNxGCAttachment* TNxGCAttachment::Attachment(std::uint32_t id) const {
    for (TNxGCAttachment* a = m_next; a; a = a->m_next)
        if (a->m_id == id)
            return a;
    return nullptr;
}

void TNxGCAttachment::Push(const TNxGCAttachment& a) {
    TNxGCAttachment* clone = a.Clone();
    // Linking an entry behind itself would make the chain endless.
    if (!clone || clone == this)
        return;
    // The clone is its class's one instance and may be linked already: take it out first.
    for (TNxGCAttachment* at = this; at->m_next; at = at->m_next) {
        if (at->m_next == clone) {
            at->m_next = clone->m_next;
            break;
        }
    }
    clone->m_next = m_next;
    m_next = clone;
}

void TNxGCAttachment::Pop() {
    if (TNxGCAttachment* first = m_next) {
        m_next = first->m_next;
        // Cleared so that the shared instance carries no stale link.
        first->m_next = nullptr;
    }
}

bool TNxGCAttachment::UpdateAttachment(const TNxGCAttachment& a) {
    TNxGCAttachment* match = m_next && m_next->m_id == a.m_id ? m_next : Attachment(a.m_id);
    if (match)
        return match->Copy(&a);
    Push(a);
    return true;
}

bool TNxGCAttachment::UpdateCurrentAttachment(const TNxGCAttachment& a) { return m_next && m_next->Copy(&a); }

TNxGCAttachment* TNxGCAttachedInt::Clone() const {
    static TNxGCAttachedInt s_AttachedIntData;
    s_AttachedIntData.SetID(GetID());
    s_AttachedIntData.m_value = m_value;
    return &s_AttachedIntData;
}

bool TNxGCAttachedInt::Copy(const TNxGCAttachment* other) {
    // A null or an attachment of another class fails the cast, and the value stays unchanged.
    const auto* source = dynamic_cast<const TNxGCAttachedInt*>(other);
    if (!source || source->GetID() != GetID())
        return false;
    m_value = source->m_value;
    return true;
}
