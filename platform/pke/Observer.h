#pragma once

#include "pke/Notifier.h"

#include <cstdint>

namespace pke_detail {
struct Subscription;
struct ObserverAccess;
} // namespace pke_detail

/// Receives the events of the subjects it is subscribed to (`PKeNotifier::NotifyOnEventTo`).
/// Deleting an observer ends all its subscriptions, also in the middle of a delivery. Copies start
/// without subscriptions.
class PKeObjectObserver {
public:
    PKeObjectObserver() = default;
    PKeObjectObserver(const PKeObjectObserver&) noexcept {}
    PKeObjectObserver& operator=(const PKeObjectObserver&) noexcept { return *this; }
    virtual ~PKeObjectObserver();

    /// One event of a subject. The result is the observer's own answer; the notifier does not read it.
    virtual bool OnEvent(const PKeEvent* event) = 0;
    /// Subscribed to at least one subject.
    virtual bool HasSubject() const;

    std::uint32_t SubscriptionCount() const { return m_subscriptionCount; }

protected:
    /// A subject of this observer was deleted; the subscription is already gone. May delete the observer.
    virtual void Erased(void* subject);

private:
    friend struct pke_detail::ObserverAccess;
    pke_detail::Subscription* m_subscriptions = nullptr;
    std::uint32_t m_subscriptionCount = 0;
};

/// An observer that dispatches by an event map: (code, handler) entries ended by code -1, searched from
/// the class's own map through its parents'.
class PKeObjectObserverM : public PKeObjectObserver {
public:
    using Handler = bool (PKeObjectObserverM::*)(const PKeEvent*);
    struct EventMapEntry {
        std::int32_t code = -1;
        Handler handler = nullptr;
    };
    struct EventMap {
        const EventMap* parent = nullptr;
        const EventMapEntry* entries = nullptr;
    };
    static constexpr std::int32_t kEndOfMap = -1;

    /// The handler of the event's code, nearest map first; false when no map names the code.
    bool OnEvent(const PKeEvent* event) override;

    /// Turns a derived class's handler into an entry of its map.
    template <class T> static constexpr Handler HandlerOf(bool (T::*handler)(const PKeEvent*)) {
        return static_cast<Handler>(handler);
    }

protected:
    virtual const EventMap* GetEventMap() const;
    /// The base map: no entries.
    static const EventMap kEventMap;
};

/// An observer of one subject at a time.
class PKeOneObjectObserver : public PKeObjectObserver {
public:
    /// Watches `subject` (null: nothing) in place of the subject watched so far.
    void Subject(PKeIDed* subject, PKeEventSet events, PKeNotifier::ETiming timing, std::int32_t whereRemembered = 0);
    void Subject(const void* subjectTag, PKeEventSet events, PKeNotifier::ETiming timing,
                 std::int32_t whereRemembered = 0);
    /// The subject watched; null when none, or once it was deleted or the subscription erased.
    const void* GetSubject() const;

private:
    void Watch(const void* key, PKeEventSet events, PKeNotifier::ETiming timing, std::int32_t whereRemembered);

    const void* m_subject = nullptr;
};
