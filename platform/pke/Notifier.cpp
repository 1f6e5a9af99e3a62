#include "pke/Notifier.h"

#include "pke/BlockPool.h"
#include "pke/Observer.h"

#include <cstdint>
#include <memory>
#include <new>
#include <unordered_map>
#include <vector>

namespace pke_detail {

/// One subscription of an observer to a subject; a member of the subject's list and of the observer's.
/// While a subject's list is being walked, ended subscriptions stay linked (marked dead) so that the
/// walk can go on; the list is swept when the last walk ends.
struct Subscription {
    const void* subject = nullptr;
    PKeObjectObserver* observer = nullptr;
    /// The event codes asked for, bit `code` for each (`PKeEventSet` spends two bits a code).
    std::uint32_t codes = 0;
    /// Recorded, never read back: 0 or 2.
    std::int8_t whereRemembered = 0;
    std::uint8_t timing = PKeNotifier::eImmediate;
    bool alive = true;
    /// Entered in the registry's index (see `kScanLimit`).
    bool indexed = false;
    Subscription* subjectPrev = nullptr;
    Subscription* subjectNext = nullptr; ///< the next free subscription while in the pool's free list
    Subscription* observerPrev = nullptr;
    Subscription* observerNext = nullptr;
};

/// The codes of an event set, one bit each: a subscription is one of the notifier's most numerous records.
inline std::uint32_t CodesOf(PKeEventSet events) {
    // Code c is bit 2c + 1: the odd bits, gathered.
    std::uint64_t x = (events.Bits() >> 1) & 0x5555555555555555ULL;
    x = (x | (x >> 1)) & 0x3333333333333333ULL;
    x = (x | (x >> 2)) & 0x0F0F0F0F0F0F0F0FULL;
    x = (x | (x >> 4)) & 0x00FF00FF00FF00FFULL;
    x = (x | (x >> 8)) & 0x0000FFFF0000FFFFULL;
    x = (x | (x >> 16)) & 0x00000000FFFFFFFFULL;
    return static_cast<std::uint32_t>(x);
}
inline bool AsksFor(const Subscription& s, std::uint32_t code) { return code < 32 && ((s.codes >> code) & 1u) != 0; }

struct ObserverAccess {
    static Subscription*& Head(PKeObjectObserver* o) { return o->m_subscriptions; }
    static std::uint32_t& Count(PKeObjectObserver* o) { return o->m_subscriptionCount; }
    static void Erased(PKeObjectObserver* o, void* subject) { o->Erased(subject); }
};

} // namespace pke_detail

namespace {

using pke_detail::AsksFor;
using pke_detail::CodesOf;
using pke_detail::ObserverAccess;
using pke_detail::Subscription;

struct SubjectList {
    Subscription* head = nullptr;
    Subscription* tail = nullptr;
    std::uint32_t walks = 0;
    bool hasDead = false;
};

struct PairKey {
    const void* subject = nullptr;
    const PKeObjectObserver* observer = nullptr;
    friend bool operator==(const PairKey&, const PairKey&) = default;
};

/// The subject's address keeps its order, so that the subscriptions of subjects made one after another
/// (the children of a group as it loads) fill neighbouring buckets; the observer's is mixed in.
struct PairHash {
    std::size_t operator()(const PairKey& k) const noexcept {
        const auto a = reinterpret_cast<std::uintptr_t>(k.subject);
        const auto b = reinterpret_cast<std::uintptr_t>(k.observer);
        return (a >> 3) + b * 0x9e3779b97f4a7c15ULL;
    }
};

/// An observer with at most this many subscriptions finds one by walking its own list; those of an
/// observer with more are also entered in the registry's index, so that finding one never costs more than
/// this many steps. Most observers watch one subject, and then no index entry is paid for.
constexpr std::uint32_t kScanLimit = 8;

/// Subscriptions in blocks reused through a free list: one subscription costs its own size.
class SubscriptionPool {
public:
    Subscription* Make(const void* subject, PKeObjectObserver* observer, PKeEventSet events,
                       PKeNotifier::ETiming timing, std::int32_t whereRemembered) {
        return new (m_blocks.Allocate())
            Subscription{subject, observer, CodesOf(events), static_cast<std::int8_t>(whereRemembered),
                         static_cast<std::uint8_t>(timing)};
    }
    void Free(Subscription* s) {
        s->~Subscription();
        m_blocks.Free(s);
    }

private:
    PKeBlockPool<sizeof(Subscription), alignof(Subscription)> m_blocks{};
};

/// The registry's maps take their entries from a block pool of their own (one per entry type) and their
/// bucket arrays from the heap: a group that subscribes to each of its children, as a load of many nodes
/// does, then pays no heap allocation per entry. The registry is never destroyed, and neither are these.
template <class T> class EntryAllocator {
public:
    using value_type = T;
    EntryAllocator() = default;
    template <class U> EntryAllocator(const EntryAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n == 1)
            return static_cast<T*>(Pool().Allocate());
        return static_cast<T*>(::operator new (n * sizeof(T), std::align_val_t{alignof(T)}));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n == 1)
            Pool().Free(p);
        else
            ::operator delete (p, std::align_val_t{alignof(T)});
    }
    template <class U> friend bool operator==(const EntryAllocator&, const EntryAllocator<U>&) { return true; }

private:
    static PKeBlockPool<sizeof(T), alignof(T)>& Pool() {
        static auto* pool = new PKeBlockPool<sizeof(T), alignof(T)>();
        return *pool;
    }
};

template <class K, class V, class H = std::hash<K>>
using EntryMap = std::unordered_map<K, V, H, std::equal_to<K>, EntryAllocator<std::pair<const K, V>>>;

struct Registry {
    EntryMap<const void*, SubjectList> subjects{};
    /// The subscriptions of observers with more than `kScanLimit` of them.
    EntryMap<PairKey, Subscription*, PairHash> index{};
    SubscriptionPool pool{};
};

/// Made on first use and never destroyed: observers may end during process exit.
Registry& Reg() {
    static Registry* registry = new Registry;
    return *registry;
}

Subscription* Find(const void* key, const PKeObjectObserver* observer) {
    auto* o = const_cast<PKeObjectObserver*>(observer);
    if (ObserverAccess::Count(o) <= kScanLimit) {
        for (Subscription* s = ObserverAccess::Head(o); s != nullptr; s = s->observerNext)
            if (s->subject == key)
                return s;
        return nullptr;
    }
    const auto found = Reg().index.find(PairKey{key, observer});
    return found == Reg().index.end() ? nullptr : found->second;
}

void UnlinkFromSubject(SubjectList& list, Subscription* s) {
    (s->subjectPrev ? s->subjectPrev->subjectNext : list.head) = s->subjectNext;
    (s->subjectNext ? s->subjectNext->subjectPrev : list.tail) = s->subjectPrev;
}

void Sweep(const void* key) {
    Registry& reg = Reg();
    const auto it = reg.subjects.find(key);
    if (it == reg.subjects.end())
        return;
    SubjectList& list = it->second;
    if (list.walks != 0)
        return;
    if (list.hasDead) {
        for (Subscription* s = list.head; s != nullptr;) {
            Subscription* const next = s->subjectNext;
            if (!s->alive) {
                UnlinkFromSubject(list, s);
                reg.pool.Free(s);
            }
            s = next;
        }
        list.hasDead = false;
    }
    if (list.head == nullptr)
        reg.subjects.erase(it);
}

void Remove(Subscription* s) {
    Registry& reg = Reg();
    if (s->indexed)
        reg.index.erase(PairKey{s->subject, s->observer});
    s->indexed = false;
    PKeObjectObserver* const observer = s->observer;
    (s->observerPrev ? s->observerPrev->observerNext : ObserverAccess::Head(observer)) = s->observerNext;
    if (s->observerNext)
        s->observerNext->observerPrev = s->observerPrev;
    --ObserverAccess::Count(observer);
    s->alive = false;
    s->observer = nullptr;
    const auto it = reg.subjects.find(s->subject);
    SubjectList& list = it->second;
    if (list.walks != 0) {
        list.hasDead = true;
        return;
    }
    UnlinkFromSubject(list, s);
    reg.pool.Free(s);
    if (list.head == nullptr)
        reg.subjects.erase(it);
}

void OnObjectDeath(PKeVMeta& dying) { PKeNotifier::SubjectDeleted(&dying); }

void Subscribe(const void* key, PKeEventSet events, PKeObjectObserver* observer, PKeNotifier::ETiming timing,
               std::int32_t whereRemembered) {
    if (key == nullptr || observer == nullptr)
        return;
    Registry& reg = Reg();
    // Objects can only have observers from here on, so the deaths matter from here on.
    if (PKe::GetDeletionListener() != &OnObjectDeath)
        PKe::SetDeletionListener(&OnObjectDeath);
    // An observer past the limit looks in the index once, keeping the place for a new subscription.
    Subscription** slot = nullptr;
    Subscription* found = nullptr;
    if (ObserverAccess::Count(observer) > kScanLimit) {
        slot = &reg.index.try_emplace(PairKey{key, observer}, nullptr).first->second;
        found = *slot;
    } else {
        found = Find(key, observer);
    }
    if (found) {
        found->codes = CodesOf(events);
        found->timing = static_cast<std::uint8_t>(timing);
        found->whereRemembered = static_cast<std::int8_t>(whereRemembered);
        return;
    }
    Subscription* s = reg.pool.Make(key, observer, events, timing, whereRemembered);
    SubjectList& list = reg.subjects[key];
    s->subjectPrev = list.tail;
    (list.tail ? list.tail->subjectNext : list.head) = s;
    list.tail = s;
    Subscription*& head = ObserverAccess::Head(observer);
    s->observerNext = head;
    if (head)
        head->observerPrev = s;
    head = s;
    const std::uint32_t count = ++ObserverAccess::Count(observer);
    // Past the limit every subscription of the observer is in the index; crossing it enters those that
    // were made below it.
    if (count == kScanLimit + 1) {
        for (Subscription* each = head; each != nullptr; each = each->observerNext)
            if (!each->indexed) {
                reg.index.emplace(PairKey{each->subject, observer}, each);
                each->indexed = true;
            }
    } else if (slot) {
        *slot = s;
        s->indexed = true;
    }
}

void Unsubscribe(const void* key, PKeObjectObserver* observer) {
    if (Subscription* found = Find(key, observer))
        Remove(found);
}

/// Serves the observers of `key` with the given timing that ask for the event's code (all of them for
/// `all`). Subscriptions made during the walk are not served by it.
void Serve(const PKeEvent& event, PKeNotifier::ETiming timing, bool all) {
    Registry& reg = Reg();
    const void* const key = event.SubjectKey();
    const auto it = reg.subjects.find(key);
    if (it == reg.subjects.end())
        return;
    SubjectList& list = it->second; // nodes of an unordered_map stay put
    ++list.walks;
    Subscription* const last = list.tail;
    for (Subscription* s = list.head; s != nullptr; s = s->subjectNext) {
        if (s->alive && (all || (s->timing == timing && AsksFor(*s, event.Event()))))
            s->observer->OnEvent(&event);
        if (s == last)
            break;
    }
    --list.walks;
    Sweep(key);
}

} // namespace

// ---- PKeEvent

PKeEvent::PKeEvent(PKeIDed* subject, std::uint32_t code) noexcept : PKeEvent(static_cast<PKeVMeta*>(subject), code) {}

PKeEvent::PKeEvent(PKeVMeta* subject, std::uint32_t code) noexcept
    : m_subjectKey(static_cast<const void*>(subject)), m_object(subject), m_code(code) {}

PKeEvent::PKeEvent(const void* subjectTag, std::uint32_t code) noexcept : m_subjectKey(subjectTag), m_code(code) {}

PKeEvent::PKeEvent(const PKeEvent& other) noexcept
    : m_subjectKey(other.m_subjectKey), m_object(other.m_object), m_code(other.m_code) {}

PKeEvent& PKeEvent::operator=(const PKeEvent& other) noexcept {
    m_subjectKey = other.m_subjectKey;
    m_object = other.m_object;
    m_code = other.m_code;
    return *this;
}

PKeEvent::~PKeEvent() = default;

bool PKeEvent::Equal(const PKeEvent& other) const {
    return m_subjectKey == other.m_subjectKey && m_code == other.m_code;
}

std::unique_ptr<PKeEvent> PKeEvent::Clone() const { return std::unique_ptr<PKeEvent>(new (*this) PKeEvent(*this)); }

void* PKeEvent::operator new(std::size_t size) { return ::operator new(size); }
void* PKeEvent::operator new(std::size_t size, const PKeEvent&) { return ::operator new(size); }
void PKeEvent::operator delete(void* memory) noexcept { ::operator delete(memory); }
void PKeEvent::operator delete(void* memory, const PKeEvent&) noexcept { ::operator delete(memory); }

// ---- PKeNotifier

void PKeNotifier::NotifyOf(const PKeEvent& event, Mask mask) {
    Serve(event, eImmediate, false);
    Serve(event, eAtScopeEnd, false);
    (void)mask;
}

void PKeNotifier::NotifyOf(const PKeEvent& event, Mask mask, ETiming timing) {
    Serve(event, timing, false);
    (void)mask;
}

void PKeNotifier::NotifyOnEventTo(PKeIDed* subject, PKeEventSet events, PKeObjectObserver* observer, ETiming timing,
                                  std::int32_t whereRemembered) {
    Subscribe(static_cast<const void*>(static_cast<PKeVMeta*>(subject)), events, observer, timing, whereRemembered);
}

void PKeNotifier::NotifyOnEventTo(const void* subjectTag, PKeEventSet events, PKeObjectObserver* observer,
                                  ETiming timing, std::int32_t whereRemembered) {
    Subscribe(subjectTag, events, observer, timing, whereRemembered);
}

void PKeNotifier::EraseObserverOf(PKeIDed* subject, PKeObjectObserver* observer) {
    Unsubscribe(static_cast<const void*>(static_cast<PKeVMeta*>(subject)), observer);
}

void PKeNotifier::EraseObserverOf(const void* subjectTag, PKeObjectObserver* observer) {
    Unsubscribe(subjectTag, observer);
}

bool PKeNotifier::IsObserving(const void* subjectKey, const PKeObjectObserver* observer) {
    return Find(subjectKey, observer) != nullptr;
}

std::size_t PKeNotifier::ObserverCount(const void* subjectKey) {
    const auto it = Reg().subjects.find(subjectKey);
    if (it == Reg().subjects.end())
        return 0;
    std::size_t count = 0;
    for (const Subscription* s = it->second.head; s != nullptr; s = s->subjectNext)
        count += s->alive ? 1 : 0;
    return count;
}

void PKeNotifier::SubjectDeleted(PKeVMeta* subject) {
    Registry& reg = Reg();
    const void* const key = static_cast<const void*>(subject);
    const auto it = reg.subjects.find(key);
    if (it == reg.subjects.end())
        return;
    SubjectList& list = it->second;
    ++list.walks;
    const PKeEvent gone(subject, PKeEvent::kSubjectDeleted);
    Subscription* const last = list.tail;
    for (Subscription* s = list.head; s != nullptr; s = s->subjectNext) {
        if (s->alive)
            s->observer->OnEvent(&gone);
        if (s == last)
            break;
    }
    // The observers told of the deletion hear `Erased`; subscriptions made meanwhile (even from `Erased`)
    // go silently: nothing may outlive the subject.
    for (Subscription* s = list.head; s != nullptr; s = s->subjectNext) {
        if (s->alive) {
            PKeObjectObserver* const observer = s->observer;
            Remove(s);
            ObserverAccess::Erased(observer, static_cast<void*>(subject));
        }
        if (s == last)
            break;
    }
    for (Subscription* s = list.head; s != nullptr; s = s->subjectNext)
        if (s->alive)
            Remove(s);
    --list.walks;
    Sweep(key);
}

void PKeNotifier::EraseObserver(PKeObjectObserver* observer) {
    while (Subscription* s = ObserverAccess::Head(observer))
        Remove(s);
}

// ---- PKeNotifyOf

PKeNotifyOf::PKeNotifyOf(const PKeEvent& event, PKeNotifier::Mask mask) : m_event(&event), m_mask(mask) {
    PKeNotifier::NotifyOf(*m_event, m_mask, PKeNotifier::eImmediate);
}

PKeNotifyOf::~PKeNotifyOf() { PKeNotifier::NotifyOf(*m_event, m_mask, PKeNotifier::eAtScopeEnd); }
