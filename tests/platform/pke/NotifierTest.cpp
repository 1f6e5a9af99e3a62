/*
 * Posts events to subjects and checks which observers are served, in which order and at what time.
 * An observer subscribes to a subject key with a set of event codes and a timing, immediate or at
 * scope end; `PKeNotifier` then delivers each matching event to its `OnEvent`. Deleting a subject
 * sends a last event and then calls `Erased`. Most tests write deliveries into a shared log
 * through `Recorder`, and the later ones cover dispatch by event map, the single-subject observer
 * and the bookkeeping of many subscriptions.
 */
#include "pke/Notifier.h"

#include "pke/Observer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

struct Record {
    int observer;
    std::uint32_t code;
    // Compared as an address only, since a logged event may be gone by the time the log is read.
    // Null marks an `Erased` call.
    const PKeEvent* event;
};

/// Records what it receives and runs an optional action from inside its handler.
class Recorder : public PKeObjectObserver {
public:
    Recorder(int id, std::vector<Record>& log) : m_id(id), m_log(log) {}
    bool OnEvent(const PKeEvent* e) override {
        // The entry is written before the action runs, because an action may delete this recorder.
        // After `onEvent` returns, no member may be touched, which is why the result is a
        // constant.
        m_log.push_back({m_id, e->Event(), e});
        if (onEvent)
            onEvent(e);
        return false;
    }
    std::function<void(const PKeEvent*)> onEvent;
    std::function<void(void*)> onErased;
    int erasedCount = 0;

protected:
    void Erased(void* subject) override {
        ++erasedCount;
        m_log.push_back({m_id, 0xFFFFFFFF, nullptr});
        if (onErased)
            onErased(subject);
    }

private:
    int m_id;
    std::vector<Record>& m_log;
};

/// An event the poster completes after `NotifyOf`, as a group does with the child it adds.
class CompletedEvent : public PKeEvent {
public:
    using PKeEvent::PKeEvent;
    // Still 0 while the immediate observers are served; the poster fills it in before the scope
    // closes.
    int payload = 0;
};

// A subject key need not be the address of an object. This one has none behind it and must not be
// dereferenced.
const void* const kTag = reinterpret_cast<const void*>(std::uintptr_t{1});

} // namespace

TEST(Notifier, ScopeEndObserversGetTheVeryEventCompletedAfterPosting) {
    std::vector<Record> log;
    Recorder now(1, log), later(2, log);
    // Starting at -1 tells "not called yet" apart from a call that saw the initial payload of 0.
    int seenByNow = -1, seenByLater = -1;
    now.onEvent = [&](const PKeEvent* e) {
        if (const auto* c = dynamic_cast<const CompletedEvent*>(e))
            seenByNow = c->payload;
    };
    later.onEvent = [&](const PKeEvent* e) {
        if (const auto* c = dynamic_cast<const CompletedEvent*>(e))
            seenByLater = c->payload;
    };
    PKeNotifier::NotifyOnEventTo(kTag, PKeEventSet::Of({0}), &now, PKeNotifier::eImmediate);
    PKeNotifier::NotifyOnEventTo(kTag, PKeEventSet::Of({0}), &later, PKeNotifier::eAtScopeEnd);

    CompletedEvent event(kTag, 0);
    {
        // The constructor serves `now`, the destructor serves `later`. The event must therefore
        // outlive the scope, as it is passed on by address and not copied.
        PKeNotifyOf scope(event, PKeNotifier::kDefaultMask);
        EXPECT_EQ(seenByNow, 0);
        EXPECT_EQ(seenByLater, -1);
        event.payload = 42;
    }
    EXPECT_EQ(seenByLater, 42);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].event, &event);

    // A plain post serves both timings inside the call, also while another event's scope is open, so
    // that an event which ends before that scope is never lost.
    log.clear();
    {
        PKeNotifyOf outer(event);
        EXPECT_EQ(log.size(), 1u);
        {
            const PKeEvent shortLived(kTag, 0);
            // Adds two entries at once, taking the log from 1 to 3: `later` does not wait for the
            // outer scope, by whose end `shortLived` no longer exists. Closing the outer scope
            // adds the fourth.
            PKeNotifier::NotifyOf(shortLived);
        }
        EXPECT_EQ(log.size(), 3u);
    }
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(log[3].event, &event);
}

// Code n is held by bit 2n + 1. Code 31 thus takes bit 63, the highest, and code 32 would need bit
// 65, so even a set of all ones does not serve it. The case with mask 0 is still served, since the
// subscribed set alone decides.
TEST(Notifier, EventSetsUseOddBitsAndIgnoreThePostingMask) {
    struct Case {
        PKeEventSet set;
        std::uint32_t code;
        PKeNotifier::Mask mask;
        bool served;
    } cases[] = {
        {0x8000, 7, PKeNotifier::kDefaultMask, true}, // code 7 is bit 15, though the mask has only even bits
        {0x8000, 6, PKeNotifier::kDefaultMask, false},
        {0x4000, 7, PKeNotifier::kDefaultMask, false}, // an even bit names no code
        {0xA2AAA, 7, PKeNotifier::kDefaultMask, false},
        {PKeEventSet(0xA2AAA).With(7), 7, PKeNotifier::kDefaultMask, true},
        {0xA2AAA, 9, PKeNotifier::kDefaultMask, true},
        {PKeEventSet::Of({2}), 2, PKeNotifier::kHardwareSupportMask, true},
        {PKeEventSet::Of({31}), 31, 0, true},
        {~std::uint64_t{0}, 32, PKeNotifier::kDefaultMask, false},
    };
    for (const Case& c : cases) {
        std::vector<Record> log;
        // Made anew for each case: its destruction ends the subscription, so an earlier set cannot
        // serve a later case.
        Recorder r(1, log);
        PKeNotifier::NotifyOnEventTo(kTag, c.set, &r, PKeNotifier::eImmediate);
        PKeNotifier::NotifyOf(PKeEvent(kTag, c.code), c.mask);
        EXPECT_EQ(log.size(), c.served ? 1u : 0u) << "set " << c.set.Bits() << " code " << c.code;
    }
    // Bits 1, 3, 5, 7, 9, 11, 13, 17 and 19. Bit 15 is absent, which is why code 7 had to be added
    // with `With(7)` above.
    EXPECT_EQ(PKeEventSet::Of({0, 1, 2, 3, 4, 5, 6, 8, 9}).Bits(), 0xA2AAAu);
}

TEST(Notifier, EveryCodeOfAnySetIsServedExactlyWhenTheSetContainsIt) {
    std::uint64_t bits = 0x9E3779B97F4A7C15ULL;
    for (int round = 0; round < 64; ++round) {
        // A fixed start and a fixed step give the same sets in every run. The shift below varies
        // which bits fall on odd places, and round 0 uses all ones instead.
        bits = bits * 6364136223846793005ULL + 1442695040888963407ULL;
        const PKeEventSet set(round == 0 ? ~std::uint64_t{0} : bits >> (round % 7));
        std::vector<Record> log;
        Recorder r(1, log);
        PKeNotifier::NotifyOnEventTo(kTag, set, &r, PKeNotifier::eImmediate);
        // Goes two codes past 31, the last one a set can hold, so `Contains` and the delivery must
        // agree there as well.
        for (std::uint32_t code = 0; code < 34; ++code) {
            log.clear();
            PKeNotifier::NotifyOf(PKeEvent(kTag, code));
            EXPECT_EQ(log.size(), set.Contains(code) ? 1u : 0u) << "set " << set.Bits() << " code " << code;
        }
    }
}

TEST(Notifier, SubscribingTwiceIsOnceAndTheLatestSetCounts) {
    std::vector<Record> log;
    Recorder r(1, log);
    PKeNotifier::NotifyOnEventTo(kTag, PKeEventSet::Of({3}), &r, PKeNotifier::eImmediate);
    PKeNotifier::NotifyOnEventTo(kTag, PKeEventSet::Of({4}), &r, PKeNotifier::eImmediate);
    // The subscription is counted from both ends, by subject and by observer, and the two must
    // stay in step. Erasing brings both back to zero.
    EXPECT_EQ(PKeNotifier::ObserverCount(kTag), 1u);
    EXPECT_EQ(r.SubscriptionCount(), 1u);
    PKeNotifier::NotifyOf(PKeEvent(kTag, 3));
    PKeNotifier::NotifyOf(PKeEvent(kTag, 4));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].code, 4u);
    PKeNotifier::EraseObserverOf(kTag, &r);
    EXPECT_FALSE(r.HasSubject());
    EXPECT_EQ(PKeNotifier::ObserverCount(kTag), 0u);
}

TEST(Notifier, DeletingASubjectSendsSubjectDeletedThenErased) {
    auto* subject = new PKeIDed;
    const PKeRef<PKeIDed> handle(subject);
    std::vector<Record> log;
    Recorder a(1, log), b(2, log), c(3, log);
    void* erasedSubject = nullptr;
    bool reachableWhenTold = false;
    // While the event is delivered the handle still reaches the subject; once `delete` returns it
    // no longer does.
    a.onEvent = [&](const PKeEvent* e) { reachableWhenTold = e->SubjectRef() == handle && handle.HasTarget(); };
    a.onErased = [&](void* s) { erasedSubject = s; };
    for (Recorder* r : {&a, &b, &c})
        PKeNotifier::NotifyOnEventTo(subject, PKeEventSet::Of({7}), r, PKeNotifier::eAtScopeEnd);
    PKeNotifier::EraseObserverOf(subject, &c); // erasing does not call Erased
    EXPECT_EQ(c.erasedCount, 0);

    delete subject;
    EXPECT_TRUE(reachableWhenTold);
    EXPECT_FALSE(handle.HasTarget());
    // Two passes over the two remaining observers: both get the event first, then both get
    // `Erased`. Scope-end timing delays nothing here, as the subject is about to go.
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0].observer, 1);
    EXPECT_EQ(log[0].code, PKeEvent::kSubjectDeleted);
    EXPECT_EQ(log[1].observer, 2);
    EXPECT_EQ(log[1].code, PKeEvent::kSubjectDeleted);
    EXPECT_EQ(log[2].observer, 1);
    EXPECT_EQ(log[2].event, nullptr); // Erased
    EXPECT_EQ(log[3].observer, 2);
    // `Erased` passes the address of the `PKeVMeta` part, which is the subject key. After the
    // delete it is good for comparing and for lookups by key only.
    EXPECT_EQ(erasedSubject, static_cast<void*>(static_cast<PKeVMeta*>(subject)));
    EXPECT_EQ(PKeNotifier::ObserverCount(erasedSubject), 0u);
    EXPECT_FALSE(a.HasSubject());
}

TEST(Notifier, ObserversDeletedInMidDeliveryAreNotServed) {
    std::vector<Record> log;
    auto first = std::make_unique<Recorder>(1, log);
    auto second = std::make_unique<Recorder>(2, log);
    auto third = std::make_unique<Recorder>(3, log);
    auto fourth = std::make_unique<Recorder>(4, log);
    for (Recorder* r : {first.get(), second.get(), third.get(), fourth.get()})
        PKeNotifier::NotifyOnEventTo(kTag, PKeEventSet::Of({1, 2}), r, PKeNotifier::eImmediate);

    // The second deletes itself and the third, and posts another event, which reaches the survivors
    // before the first event goes on to the fourth.
    second->onEvent = [&](const PKeEvent* e) {
        if (e->Event() != 1)
            return;
        third.reset();
        // This destroys the function object that is running, captures included. `third` has to be
        // reset before it, and the code after it may use no capture.
        second.reset();
        PKeNotifier::NotifyOf(PKeEvent(kTag, 2));
    };
    std::unique_ptr<Recorder> late;
    first->onEvent = [&](const PKeEvent* e) {
        if (e->Event() != 1 || late)
            return;
        late = std::make_unique<Recorder>(5, log); // subscribed during the walk: served from the next event
        PKeNotifier::NotifyOnEventTo(kTag, PKeEventSet::Of({1, 2}), late.get(), PKeNotifier::eImmediate);
    };
    PKeNotifier::NotifyOf(PKeEvent(kTag, 1));

    std::vector<std::pair<int, std::uint32_t>> got;
    for (const Record& r : log)
        got.emplace_back(r.observer, r.code);
    // The nested event 2 runs to its end before event 1 goes on. Observer 5 subscribed during the
    // walk for event 1 and so misses it, but gets event 2, whose walk began later. Observer 4
    // receives event 2 before event 1.
    const std::vector<std::pair<int, std::uint32_t>> expected{{1, 1}, {2, 1}, {1, 2}, {4, 2}, {5, 2}, {4, 1}};
    EXPECT_EQ(got, expected);
    EXPECT_EQ(PKeNotifier::ObserverCount(kTag), 3u);
}

TEST(Notifier, ErasedMayDeleteItsOwnAndOtherObservers) {
    auto* subject = new PKeIDed;
    std::vector<Record> log;
    auto a = std::make_unique<Recorder>(1, log);
    auto b = std::make_unique<Recorder>(2, log);
    auto c = std::make_unique<Recorder>(3, log);
    a->onErased = [&](void*) {
        c.reset();
        // Last, because it destroys this very function object. The walk must still go on to `b`,
        // although the observers on both sides of it are gone.
        a.reset();
    };
    for (Recorder* r : {a.get(), b.get(), c.get()})
        PKeNotifier::NotifyOnEventTo(subject, PKeEventSet::Of({7}), r, PKeNotifier::eImmediate);
    // An observer that subscribes again from `Erased` is not kept on the dying subject.
    b->onErased = [&](void* s) {
        PKeNotifier::NotifyOnEventTo(static_cast<const void*>(s), PKeEventSet::Of({7}), b.get(),
                                     PKeNotifier::eImmediate);
    };
    delete subject;
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(c, nullptr);
    EXPECT_EQ(b->erasedCount, 1);
    EXPECT_FALSE(b->HasSubject());
}

namespace {

// Base of a two-level handler table. Each map points to its parent's map and to entries closed by
// `kEndOfMap`, and the virtual `GetEventMap` decides where the search starts.
class MapBase : public PKeObjectObserverM {
public:
    std::vector<int> calls;
    bool OnSeven(const PKeEvent*) {
        calls.push_back(7);
        return false;
    }
    bool OnTwo(const PKeEvent*) {
        calls.push_back(20);
        return true;
    }

protected:
    const EventMap* GetEventMap() const override { return &kMap; }
    static const EventMapEntry kEntries[];
    static const EventMap kMap;
};
const PKeObjectObserverM::EventMapEntry MapBase::kEntries[] = {
    {7, HandlerOf(&MapBase::OnSeven)}, {2, HandlerOf(&MapBase::OnTwo)}, {kEndOfMap, nullptr}};
const PKeObjectObserverM::EventMap MapBase::kMap{&PKeObjectObserverM::kEventMap, kEntries};

class MapDerived : public MapBase {
public:
    bool OnTwoHere(const PKeEvent*) {
        calls.push_back(21);
        return false;
    }

protected:
    const EventMap* GetEventMap() const override { return &kDerivedMap; }
    static const EventMapEntry kDerivedEntries[];
    static const EventMap kDerivedMap;
};
// Replaces code 2 only. Code 7 has no entry here, so the search moves on to the map of `MapBase`.
const PKeObjectObserverM::EventMapEntry MapDerived::kDerivedEntries[] = {{2, HandlerOf(&MapDerived::OnTwoHere)},
                                                                         {kEndOfMap, nullptr}};
const PKeObjectObserverM::EventMap MapDerived::kDerivedMap{&MapBase::kMap, kDerivedEntries};

} // namespace

TEST(ObjectObserverM, DispatchesByTheNearestMapThenItsParents) {
    MapDerived observer;
    // The cast turns the temporary event into an lvalue whose address can be taken; it lives until
    // the end of the full expression, and so through the call.
    EXPECT_FALSE(observer.OnEvent(&static_cast<const PKeEvent&>(PKeEvent(kTag, 2))));
    EXPECT_FALSE(observer.OnEvent(&static_cast<const PKeEvent&>(PKeEvent(kTag, 7))));
    EXPECT_FALSE(observer.OnEvent(&static_cast<const PKeEvent&>(PKeEvent(kTag, 3))));
    MapBase base;
    EXPECT_TRUE(base.OnEvent(&static_cast<const PKeEvent&>(PKeEvent(kTag, 2))));
    // A handler that returns false still ends the search: 21 is recorded without a 20 from the
    // parent's handler. Code 3 is in neither map, records nothing and gives false.
    EXPECT_EQ(observer.calls, (std::vector<int>{21, 7}));
    EXPECT_EQ(base.calls, (std::vector<int>{20}));
}

TEST(OneObjectObserver, WatchesOneSubjectAndForgetsItWhenDeleted) {
    const std::unique_ptr<PKeIDed> first = std::make_unique<PKeIDed>();
    auto* second = new PKeIDed;
    class One : public PKeOneObjectObserver {
    public:
        std::vector<std::uint32_t> codes;
        bool OnEvent(const PKeEvent* e) override {
            codes.push_back(e->Event());
            return e->Event() == PKeEvent::kSubjectDeleted;
        }
    } one;
    one.Subject(first.get(), PKeEventSet::Of({5}), PKeNotifier::eImmediate);
    // Taking a second subject drops the first, so the event posted to `first` below does not
    // arrive.
    one.Subject(second, PKeEventSet::Of({5}), PKeNotifier::eImmediate);
    EXPECT_EQ(PKeNotifier::ObserverCount(static_cast<PKeVMeta*>(first.get())), 0u);
    EXPECT_EQ(one.GetSubject(), static_cast<const void*>(static_cast<PKeVMeta*>(second)));
    PKeNotifier::NotifyOf(PKeEvent(first.get(), 5));
    PKeNotifier::NotifyOf(PKeEvent(second, 5));
    delete second;
    // The deletion is reported although the set names only code 5, and the observer then holds no
    // subject.
    EXPECT_EQ(one.codes, (std::vector<std::uint32_t>{5, PKeEvent::kSubjectDeleted}));
    EXPECT_EQ(one.GetSubject(), nullptr);
    EXPECT_FALSE(one.HasSubject());
}

TEST(Event, CopiesAndClonesKeepSubjectAndCode) {
    const PKeEvent e(kTag, 9);
    const std::unique_ptr<PKeEvent> clone = e.Clone();
    EXPECT_TRUE(clone->Equal(e));
    EXPECT_EQ(clone->SubjectKey(), kTag);
    // The event was made from a bare address, so it has a key but no object.
    EXPECT_EQ(clone->SubjectObject(), nullptr);
    EXPECT_FALSE(PKeEvent(kTag, 8).Equal(e));
}

TEST(Notifier, AnObserverOfManySubjectsIsFoundByEachAsItsCountRisesAndFalls) {
    // Through 40 subjects and back to few and many again: every subscription is found once, re-subscribing
    // replaces it, and an erased one is gone.
    std::vector<Record> log;
    Recorder observer(1, log);
    // Supplies 40 distinct addresses as keys. The vector must not be resized during the test, or
    // the tags would change.
    std::vector<int> subjects(40);
    const auto tag = [&](int i) { return static_cast<const void*>(&subjects[static_cast<std::size_t>(i)]); };
    // Compares the notifier with the expected state twice, by query and by a real post. A failing
    // `ASSERT` inside leaves the lambda only, not the test.
    const auto check = [&](const std::vector<bool>& expected) {
        for (int i = 0; i < 40; ++i) {
            ASSERT_EQ(PKeNotifier::IsObserving(tag(i), &observer), expected[static_cast<std::size_t>(i)]) << i;
            log.clear();
            PKeNotifier::NotifyOf(PKeEvent(tag(i), 3));
            ASSERT_EQ(log.size(), expected[static_cast<std::size_t>(i)] ? 1u : 0u) << i;
        }
    };
    std::vector<bool> held(40, false);
    for (int i = 0; i < 40; ++i) {
        PKeNotifier::NotifyOnEventTo(tag(i), PKeEventSet().With(3), &observer, PKeNotifier::eImmediate);
        PKeNotifier::NotifyOnEventTo(tag(i), PKeEventSet().With(3), &observer, PKeNotifier::eImmediate);
        held[static_cast<std::size_t>(i)] = true;
        ASSERT_EQ(observer.SubscriptionCount(), static_cast<std::uint32_t>(i + 1));
    }
    check(held);
    for (int i = 0; i < 37; ++i) {
        PKeNotifier::EraseObserverOf(tag(i), &observer);
        held[static_cast<std::size_t>(i)] = false;
    }
    // Subjects 37, 38 and 39 are left. The loop after the check adds the ten even ones from 0 to
    // 18, which gives 13.
    EXPECT_EQ(observer.SubscriptionCount(), 3u);
    check(held);
    for (int i = 0; i < 20; i += 2) {
        PKeNotifier::NotifyOnEventTo(tag(i), PKeEventSet().With(3), &observer, PKeNotifier::eImmediate);
        held[static_cast<std::size_t>(i)] = true;
    }
    EXPECT_EQ(observer.SubscriptionCount(), 13u);
    check(held);
    PKeNotifier::NotifyOnEventTo(tag(39), PKeEventSet(0), &observer, PKeNotifier::eImmediate);
    log.clear();
    PKeNotifier::NotifyOf(PKeEvent(tag(39), 3));
    EXPECT_TRUE(log.empty()) << "subscribing again replaced the events";
    // Covers all 40, including those not subscribed at this point, so erasing a missing
    // subscription must do nothing.
    for (int i = 0; i < 40; ++i)
        PKeNotifier::EraseObserverOf(tag(i), &observer);
    EXPECT_EQ(observer.SubscriptionCount(), 0u);
    check(std::vector<bool>(40, false));
}
