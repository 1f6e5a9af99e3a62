/*
 * Carries a view's database and window with one of three event types, and keeps two counts shared
 * by the whole process: listeners and events in progress. The counts rise and fall through
 * separate calls, so each AddListener needs a RemoveListener and each StartEvent an EndEvent.
 */
#pragma once

#include "pke/Event.h"
#include "win/Types.h"

#include <cstdint>

class PKeDatabase;

/// What a scene viewer posts about its view.
class TNxViewEvent : public PKeEvent {
public:
    enum ViewEventsType : std::uint32_t { eViewCreated = 0, eViewActivated = 1, eViewDestroyed = 2 };

    TNxViewEvent(PKeDatabase* database, HWND window, ViewEventsType type);
    TNxViewEvent(const TNxViewEvent&) = default;
    std::unique_ptr<PKeEvent> Clone() const override;
    /// The base's equality, and the same window.
    bool Equal(const PKeEvent& other) const override;

    PKeDatabase* GetDatabase() const { return m_database; }
    HWND GetHandle() const { return m_window; }

    static void AddListener() { ++s_listeners; }
    static void RemoveListener() { --s_listeners; }
    static bool HasListeners() { return s_listeners != 0; }
    // Events may nest: after two starts and one end the count is 1 and IsActive still answers
    // true.
    static void StartEvent() { ++s_eventsInProgress; }
    static void EndEvent() { --s_eventsInProgress; }
    static bool IsActive() { return s_eventsInProgress != 0; }

private:
    PKeDatabase* m_database = nullptr;
    HWND m_window = nullptr;
    inline static std::int32_t s_listeners = 0;
    inline static std::int32_t s_eventsInProgress = 0;
};
