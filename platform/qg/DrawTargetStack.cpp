/*
 * Keeps draw targets in a vector whose back is the top, each entry pairing a pointer with an
 * ownership flag.
 */
#include "qg/DrawTargetStack.h"

#include "qg/DrawTargetSurrogate.h"

// Null matches no entry, since Push rejects it, so this empties the whole stack.
QGxDrawTargetStack::~QGxDrawTargetStack() { Reset(nullptr); }

void QGxDrawTargetStack::Push(QGxDrawTarget* target, bool owned) {
    if (!target)
        return;
    // Binding comes before push_back: afterwards Top() would return the surrogate itself and its
    // forwarding would recurse endlessly.
    if (auto* surrogate = dynamic_cast<QGxDrawTargetSurrogate*>(target))
        surrogate->SetTarget(Top());
    m_entries.push_back({target, owned});
}

QGxDrawTarget* QGxDrawTargetStack::Pop() {
    if (m_entries.empty())
        return nullptr;
    QGxDrawTarget* top = m_entries.back().m_target;
    m_entries.pop_back();
    return top;
}

void QGxDrawTargetStack::Drop() {
    if (m_entries.empty())
        return;
    const Entry e = m_entries.back();
    m_entries.pop_back();
    if (e.m_owned)
        delete e.m_target;
}

void QGxDrawTargetStack::Reset(QGxDrawTarget* keep) {
    while (!m_entries.empty() && m_entries.back().m_target != keep) {
        // The copy is needed because pop_back destroys the stored entry.
        const Entry e = m_entries.back();
        m_entries.pop_back();
        if (e.m_owned)
            delete e.m_target;
    }
}

QGxDrawTarget* QGxDrawTargetStack::Top() const { return m_entries.empty() ? nullptr : m_entries.back().m_target; }

QGxDrawTarget* QGxDrawTargetStack::GetAt(std::int32_t i) const {
    return i >= 0 && i < GetSize() ? m_entries[static_cast<std::size_t>(i)].m_target : nullptr;
}
