#pragma once

#include "wbx/Stopwatch.h"
#include "win/Types.h"
#include "win/Window.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The interaction-mode monitor: the host's record, per view window, of whether the user is interacting
// with the view and whether drawing should stop. Drawing code polls it; the host keeps it current.

namespace WBxThreading {

/// What a drawing loop is about to do when it asks whether to stop.
enum class EInterruptType : std::int32_t {
    kAny = 0,
    kInteraction = 1,
    kRendering = 2,
    kNavigation = 3,
    kAnimation = 4,
};

/// The rendering states of a view, innermost last. 2 means "a new frame is wanted", 3 "finish this one".
class WBxRenderingStateSet {
public:
    static constexpr int kIdle = 0;
    static constexpr int kRendering = 1;
    static constexpr int kRestart = 2;
    static constexpr int kFinish = 3;

    /// The innermost state; `kIdle` when none is pushed.
    int CurrentState() const;
    void Push(int state);
    void Pop();

private:
    mutable std::mutex m_mutex;
    std::vector<int> m_states;
};

/// Work handed from worker threads to the view's thread.
class WBxThreadQueueData {
public:
    void Push(std::function<void()> task);
    /// Runs the oldest task; false when there is none.
    bool RunOne();
    bool IsEmpty() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_tasks;
};

/// The interaction record of one view window.
class WBxViewInteractionRecord {
public:
    enum class EState : std::uint8_t { kUserInteraction, kViewInteraction, kInterrupt, kPumpMessages };
    /// Drawing should stop at the first interaction.
    static constexpr std::uint32_t kAbortOnInteraction = 0x10;
    /// An interruption was answered for this record.
    static constexpr std::uint32_t kInterrupted = 0x08;

    explicit WBxViewInteractionRecord(HWND window) : m_window(window) {}

    HWND GetWindow() const { return m_window; }
    /// Whether the state has a value, and the value.
    bool QueryState(EState state, bool& value) const;
    /// Set means: has a value, and it is true.
    bool IsStateSet(EState state) const;
    void SetState(EState state, bool value);
    void ClearState(EState state);

    WBxRenderingStateSet& RenderingStates() { return m_rendering; }
    const WBxRenderingStateSet& RenderingStates() const { return m_rendering; }

    std::uint32_t GetFlags() const;
    void ModifyFlags(std::uint32_t set, std::uint32_t clear);

    WBxStopwatch& Stopwatch() { return m_stopwatch; }
    const WBxStopwatch& Stopwatch() const { return m_stopwatch; }

    /// Given each input message that an interruption check sees (the message stays queued).
    void SetMessageHandler(std::function<void(const MSG&)> handler);
    void HandleMessage(const MSG& message);

    WBxThreadQueueData& ThreadQueue() { return m_queue; }

    void SetIsAnimating(bool animating);
    bool IsAnimating() const;

private:
    HWND m_window = nullptr;
    mutable std::mutex m_mutex;
    std::optional<bool> m_states[4];
    std::uint32_t m_flags = 0;
    bool m_animating = false;
    std::function<void(const MSG&)> m_handler;
    WBxRenderingStateSet m_rendering;
    WBxStopwatch m_stopwatch;
    WBxThreadQueueData m_queue;
};

/// The host's monitor: an interval and a record per view window.
class WBxInteractionModeMonitor {
public:
    /// Milliseconds between the host's interaction checks.
    std::int32_t GetTimeInterval() const;
    void SetTimeInterval(std::int32_t milliseconds);

    /// The record of the window, made on first call; it lives until `RemoveRecord`.
    WBxViewInteractionRecord& AddRecord(HWND window);
    void RemoveRecord(HWND window);
    /// The window's record, null when it has none. `context` (the asking drawing context) does not
    /// change the answer.
    WBxViewInteractionRecord* GetCurrentVIR(HWND window, const void* context = nullptr) const;

private:
    mutable std::mutex m_mutex;
    std::int32_t m_interval = 0;
    std::map<HWND, std::unique_ptr<WBxViewInteractionRecord>> m_records;
};

/// The process's worker services; it hands out the monitor that the host installed.
class WBxWorkerManager {
public:
    static WBxWorkerManager* GetInstance();
    /// Null until the host installs a monitor.
    WBxInteractionModeMonitor* CachedIMM() const;
    /// Not owned: the host keeps the monitor alive while installed (null removes it).
    void SetIMM(WBxInteractionModeMonitor* monitor);

private:
    WBxWorkerManager() = default;
    mutable std::mutex m_mutex;
    WBxInteractionModeMonitor* m_monitor = nullptr;
};

} // namespace WBxThreading
