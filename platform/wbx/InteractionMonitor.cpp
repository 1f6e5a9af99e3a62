#include "wbx/InteractionMonitor.h"

namespace WBxThreading {

int WBxRenderingStateSet::CurrentState() const {
    std::lock_guard lock(m_mutex);
    return m_states.empty() ? kIdle : m_states.back();
}

void WBxRenderingStateSet::Push(int state) {
    std::lock_guard lock(m_mutex);
    m_states.push_back(state);
}

void WBxRenderingStateSet::Pop() {
    std::lock_guard lock(m_mutex);
    if (!m_states.empty())
        m_states.pop_back();
}

void WBxThreadQueueData::Push(std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
}

bool WBxThreadQueueData::RunOne() {
    std::function<void()> task;
    {
        std::lock_guard lock(m_mutex);
        if (m_tasks.empty())
            return false;
        task = std::move(m_tasks.front());
        m_tasks.pop_front();
    }
    if (task)
        task();
    return true;
}

bool WBxThreadQueueData::IsEmpty() const {
    std::lock_guard lock(m_mutex);
    return m_tasks.empty();
}

bool WBxViewInteractionRecord::QueryState(EState state, bool& value) const {
    std::lock_guard lock(m_mutex);
    const auto& s = m_states[static_cast<int>(state)];
    value = s.value_or(false);
    return s.has_value();
}

bool WBxViewInteractionRecord::IsStateSet(EState state) const {
    bool value = false;
    return QueryState(state, value) && value;
}

void WBxViewInteractionRecord::SetState(EState state, bool value) {
    std::lock_guard lock(m_mutex);
    m_states[static_cast<int>(state)] = value;
}

void WBxViewInteractionRecord::ClearState(EState state) {
    std::lock_guard lock(m_mutex);
    m_states[static_cast<int>(state)].reset();
}

std::uint32_t WBxViewInteractionRecord::GetFlags() const {
    std::lock_guard lock(m_mutex);
    return m_flags;
}

void WBxViewInteractionRecord::ModifyFlags(std::uint32_t set, std::uint32_t clear) {
    std::lock_guard lock(m_mutex);
    m_flags = (m_flags & ~clear) | set;
}

void WBxViewInteractionRecord::SetMessageHandler(std::function<void(const MSG&)> handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
}

void WBxViewInteractionRecord::HandleMessage(const MSG& message) {
    std::function<void(const MSG&)> handler;
    {
        std::lock_guard lock(m_mutex);
        handler = m_handler;
    }
    if (handler)
        handler(message);
}

void WBxViewInteractionRecord::SetIsAnimating(bool animating) {
    std::lock_guard lock(m_mutex);
    m_animating = animating;
}

bool WBxViewInteractionRecord::IsAnimating() const {
    std::lock_guard lock(m_mutex);
    return m_animating;
}

std::int32_t WBxInteractionModeMonitor::GetTimeInterval() const {
    std::lock_guard lock(m_mutex);
    return m_interval;
}

void WBxInteractionModeMonitor::SetTimeInterval(std::int32_t milliseconds) {
    std::lock_guard lock(m_mutex);
    m_interval = milliseconds;
}

WBxViewInteractionRecord& WBxInteractionModeMonitor::AddRecord(HWND window) {
    std::lock_guard lock(m_mutex);
    auto& record = m_records[window];
    if (!record)
        record = std::make_unique<WBxViewInteractionRecord>(window);
    return *record;
}

void WBxInteractionModeMonitor::RemoveRecord(HWND window) {
    std::lock_guard lock(m_mutex);
    m_records.erase(window);
}

WBxViewInteractionRecord* WBxInteractionModeMonitor::GetCurrentVIR(HWND window, const void*) const {
    std::lock_guard lock(m_mutex);
    auto it = m_records.find(window);
    return it == m_records.end() ? nullptr : it->second.get();
}

WBxWorkerManager* WBxWorkerManager::GetInstance() {
    static auto* manager = new WBxWorkerManager;
    return manager;
}

WBxInteractionModeMonitor* WBxWorkerManager::CachedIMM() const {
    std::lock_guard lock(m_mutex);
    return m_monitor;
}

void WBxWorkerManager::SetIMM(WBxInteractionModeMonitor* monitor) {
    std::lock_guard lock(m_mutex);
    m_monitor = monitor;
}

} // namespace WBxThreading
