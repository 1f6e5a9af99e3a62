#pragma once

#include "pke/Event.h"

#include <cstdint>
#include <initializer_list>
#include <vector>

class PKeObjectObserver;

/// The event codes an observer asks for: bit 2·code + 1 stands for each code (code 7 is 0x8000).
/// Codes above 31 cannot be asked for; the runtime's own `PKeEvent::kSubjectDeleted` always arrives.
class PKeEventSet {
public:
    constexpr PKeEventSet(std::uint64_t bits = 0) noexcept : m_bits(bits) {}
    static constexpr PKeEventSet Of(std::initializer_list<std::uint32_t> codes) noexcept {
        std::uint64_t bits = 0;
        for (std::uint32_t code : codes)
            if (code < 32)
                bits |= BitOf(code);
        return PKeEventSet(bits);
    }
    static constexpr std::uint64_t BitOf(std::uint32_t code) noexcept { return std::uint64_t{1} << (2 * code + 1); }

    constexpr bool Contains(std::uint32_t code) const noexcept { return code < 32 && (m_bits & BitOf(code)) != 0; }
    constexpr std::uint64_t Bits() const noexcept { return m_bits; }
    constexpr PKeEventSet With(std::uint32_t code) const noexcept {
        return code < 32 ? PKeEventSet(m_bits | BitOf(code)) : *this;
    }
    friend constexpr bool operator==(PKeEventSet, PKeEventSet) = default;

private:
    std::uint64_t m_bits = 0;
};

/// Delivers events to the observers subscribed to their subject, synchronously.
///
/// `NotifyOf` serves every observer at once. An event posted through a `PKeNotifyOf` scope reaches the
/// observers with timing `eAtScopeEnd` only when the scope ends, with the very event object, so that the
/// poster may complete it in between. Events are never queued or merged.
///
/// Handlers may post events, subscribe, unsubscribe and delete observers (themselves included); an
/// observer deleted or unsubscribed during a delivery is not served afterwards, one subscribed during it
/// is served from the next event on. Subscribing, unsubscribing and posting cost the same however many
/// observers a subject has, apart from serving them. Host user-interface thread only.
class PKeNotifier {
public:
    enum ETiming : std::uint32_t { eImmediate = 0, eAtScopeEnd = 1 };
    using Mask = std::uint64_t;
    /// The delivery mask of scene-node and most other events.
    static constexpr Mask kDefaultMask = 0x1555555555555555;
    /// The delivery mask of the hardware-support event.
    static constexpr Mask kHardwareSupportMask = 0x2aaaaaaaaaaaaaaa;

    /// Serves the subject's observers whose event set holds the event's code, of both timings. The mask
    /// names the delivery channel; it does not narrow the observers' event sets.
    static void NotifyOf(const PKeEvent& event, Mask mask = kDefaultMask);
    /// Serves the observers of one timing only (what `PKeNotifyOf` does in its two steps).
    static void NotifyOf(const PKeEvent& event, Mask mask, ETiming timing);

    /// Subscribes `observer` to `subject`. Subscribing again replaces the event set, timing and
    /// where-remembered value of the one subscription. `whereRemembered` (0, or 2 for an observer kept in
    /// a segment that cannot hold the subscription) is recorded; delivery does not depend on it.
    static void NotifyOnEventTo(PKeIDed* subject, PKeEventSet events, PKeObjectObserver* observer, ETiming timing,
                                std::int32_t whereRemembered = 0);
    static void NotifyOnEventTo(const void* subjectTag, PKeEventSet events, PKeObjectObserver* observer, ETiming timing,
                                std::int32_t whereRemembered = 0);
    /// Ends the subscription, if any, without calling the observer's `Erased`.
    static void EraseObserverOf(PKeIDed* subject, PKeObjectObserver* observer);
    static void EraseObserverOf(const void* subjectTag, PKeObjectObserver* observer);

    static bool IsObserving(const void* subjectKey, const PKeObjectObserver* observer);
    static std::size_t ObserverCount(const void* subjectKey);

    /// The object is being deleted (its handles still reach it): every observer gets
    /// `PKeEvent::kSubjectDeleted`, then loses its subscription and gets `Erased(subject)`.
    /// Installed as the runtime's deletion listener at the first subscription; it costs one lookup for
    /// an object without observers.
    static void SubjectDeleted(PKeVMeta* subject);

private:
    friend class PKeObjectObserver;
    static void EraseObserver(PKeObjectObserver* observer);
};

/// The notification of one event in two steps: made, it serves the observers with timing `eImmediate`;
/// ended, those with `eAtScopeEnd`, with the same event object, which the poster may complete in
/// between. Make it on the stack, after the event.
class PKeNotifyOf {
public:
    explicit PKeNotifyOf(const PKeEvent& event, PKeNotifier::Mask mask = PKeNotifier::kDefaultMask);
    PKeNotifyOf(const PKeNotifyOf&) = delete;
    PKeNotifyOf& operator=(const PKeNotifyOf&) = delete;
    ~PKeNotifyOf();

private:
    const PKeEvent* m_event = nullptr;
    PKeNotifier::Mask m_mask = 0;
};
