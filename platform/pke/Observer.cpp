/*
 * Ends an observer's subscriptions when it dies, routes events through chained handler maps and
 * keeps a one-subject observer on one subject. Dispatch starts at the map the virtual GetEventMap
 * returns and climbs the parent links, so a derived class's handler hides its parent's for the
 * same code.
 */
#include "pke/Observer.h"

PKeObjectObserver::~PKeObjectObserver() { PKeNotifier::EraseObserver(this); }

bool PKeObjectObserver::HasSubject() const { return m_subscriptionCount != 0; }

void PKeObjectObserver::Erased(void*) {}

namespace {
constexpr PKeObjectObserverM::EventMapEntry kNoEntries[] = {{PKeObjectObserverM::kEndOfMap, nullptr}};
}

const PKeObjectObserverM::EventMap PKeObjectObserverM::kEventMap{nullptr, kNoEntries};

const PKeObjectObserverM::EventMap* PKeObjectObserverM::GetEventMap() const { return &kEventMap; }

bool PKeObjectObserverM::OnEvent(const PKeEvent* event) {
    if (event == nullptr)
        return false;
    const auto code = static_cast<std::int32_t>(event->Event());
    for (const EventMap* map = GetEventMap(); map != nullptr; map = map->parent) {
        if (map->entries == nullptr)
            continue;
        // An entry with a null handler is passed over, so a parent map can still answer the code.
        // The first real handler ends the search even if it returns false.
        for (const EventMapEntry* entry = map->entries; entry->code != kEndOfMap; ++entry)
            if (entry->code == code && entry->handler != nullptr)
                return (this->*(entry->handler))(event);
    }
    return false;
}

void PKeOneObjectObserver::Subject(PKeIDed* subject, PKeEventSet events, PKeNotifier::ETiming timing,
                                   std::int32_t whereRemembered) {
    // The key is the address of the PKeVMeta base, so this cast must come before the one to void.
    Watch(static_cast<const void*>(static_cast<PKeVMeta*>(subject)), events, timing, whereRemembered);
}

void PKeOneObjectObserver::Subject(const void* subjectTag, PKeEventSet events, PKeNotifier::ETiming timing,
                                   std::int32_t whereRemembered) {
    Watch(subjectTag, events, timing, whereRemembered);
}

void PKeOneObjectObserver::Watch(const void* key, PKeEventSet events, PKeNotifier::ETiming timing,
                                 std::int32_t whereRemembered) {
    // Watching the same key again skips the erase; NotifyOnEventTo then replaces the existing
    // subscription's settings.
    if (m_subject != nullptr && m_subject != key)
        PKeNotifier::EraseObserverOf(m_subject, this);
    m_subject = key;
    if (key != nullptr)
        PKeNotifier::NotifyOnEventTo(key, events, this, timing, whereRemembered);
}

const void* PKeOneObjectObserver::GetSubject() const {
    // m_subject keeps its value after the subject is deleted, so the notifier has to confirm the
    // subscription.
    return m_subject != nullptr && PKeNotifier::IsObserving(m_subject, this) ? m_subject : nullptr;
}
