#pragma once

#include <cstdint>
#include <vector>

class QGxDrawTarget;

/// The targets a view draws through; the top one is drawn on. The stack owns the targets pushed as owned
/// and deletes those still on it when it is reset or destroyed; `Pop` hands a target back without
/// deleting it.
class QGxDrawTargetStack {
public:
    QGxDrawTargetStack() = default;
    ~QGxDrawTargetStack();
    QGxDrawTargetStack(const QGxDrawTargetStack&) = delete;
    QGxDrawTargetStack& operator=(const QGxDrawTargetStack&) = delete;

    /// Pushes `target`; a surrogate is bound to the target below it. Null is ignored.
    void Push(QGxDrawTarget* target, bool owned = true);
    /// Removes the top target and returns it (null for an empty stack); the caller takes over an owned
    /// target. Surrogates keep their binding.
    QGxDrawTarget* Pop();
    /// Removes the top target and deletes it when the stack owns it.
    void Drop();
    /// Removes and deletes the owned targets above `keep`, leaving it on top; with a `keep` that is not on
    /// the stack, everything goes.
    void Reset(QGxDrawTarget* keep);
    QGxDrawTarget* Top() const;
    std::int32_t GetSize() const { return static_cast<std::int32_t>(m_entries.size()); }
    bool IsEmpty() const { return m_entries.empty(); }
    /// Entry `i` from the bottom.
    QGxDrawTarget* GetAt(std::int32_t i) const;

private:
    struct Entry {
        QGxDrawTarget* m_target = nullptr;
        bool m_owned = false;
    };
    std::vector<Entry> m_entries;
};
