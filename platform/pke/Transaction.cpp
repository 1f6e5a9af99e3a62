/*
 * Groups changes to a database into transactions that can be committed, aborted, undone and
 * redone. Begin opens one per database, Post adds bulletins to it, and Commit moves it to the undo
 * stack; Undo and Redo then run its bulletins and shift it between the two stacks, while Abort
 * undoes and discards it. Observers are called around these steps, and an error from one stops a
 * begin, commit, undo or redo. The state is shared by the whole process and has no lock, so calls
 * must not overlap between threads.
 */
#include "pke/Transaction.h"

#include "pke/Segment.h"

#include <algorithm>
#include <unordered_map>

namespace {

enum : std::uint32_t {
    kNoTransaction = 0x5401,
    kNothingToUndo = 0x5402,
    kNothingToRedo = 0x5403,
    kNoDatabase = 0x5404,
};

// The open transaction is set exactly while the depth is at least 1. The last entry of each stack
// is the next one to undo or redo.
struct History {
    std::unique_ptr<PKeTransaction> open{};
    std::uint32_t depth = 0;
    std::vector<std::unique_ptr<PKeTransaction>> undo{};
    std::vector<std::unique_ptr<PKeTransaction>> redo{};
};

struct State {
    std::unordered_map<const PKeDatabase*, History> histories{};
    std::vector<PKeTxnObserver*> observers{};
};

State& St() {
    // Never deleted, so an observer destroyed during program exit can still unregister itself.
    static State* state = new State;
    return *state;
}

/// Runs `call` on each observer registered now and still registered when its turn comes; stops at the
/// first error when the calls answer a result.
template <class Call> WBxResult Ask(Call call) {
    // A call may add or remove observers, so the loop runs over a copy. An observer removed
    // meanwhile may already be destroyed, as its destructor unregisters it; its pointer is then
    // only compared, not followed.
    const std::vector<PKeTxnObserver*> snapshot = St().observers;
    for (PKeTxnObserver* observer : snapshot) {
        const auto& now = St().observers;
        if (std::find(now.begin(), now.end(), observer) == now.end())
            continue;
        if constexpr (std::is_same_v<decltype(call(observer)), WBxResult>) {
            WBxResult result = call(observer);
            if (result.IsError())
                return result;
        } else {
            call(observer);
        }
    }
    return {};
}

History* Find(const PKeDatabase* database) {
    const auto it = St().histories.find(database);
    return it == St().histories.end() ? nullptr : &it->second;
}

void UndoBulletins(PKeTransaction& txn, std::vector<std::unique_ptr<PKeTxnBulletin>>& bulletins) {
    // Last first: bulletins A, B, C are undone as C, B, A, so each finds the state its own change
    // left.
    for (auto it = bulletins.rbegin(); it != bulletins.rend(); ++it)
        (*it)->Undo();
    (void)txn;
}

} // namespace

PKeTxnBulletin::~PKeTxnBulletin() = default;
void PKeTxnBulletin::Undo() {}
void PKeTxnBulletin::Redo() {}
void PKeTxnBulletin::Committed() {}

PKeTxnObserver::~PKeTxnObserver() { PKeTransactions::RemoveObserver(this); }
WBxResult PKeTxnObserver::OnPreBegin(const PKeTransaction&) { return {}; }
void PKeTxnObserver::OnBegun(const PKeTransaction&) {}
WBxResult PKeTxnObserver::OnPreCommit(const PKeTransaction&) { return {}; }
void PKeTxnObserver::OnCommitted(const PKeTransaction&) {}
void PKeTxnObserver::OnPreAbort(const PKeTransaction&) {}
void PKeTxnObserver::OnAborted(const PKeTransaction&) {}
WBxResult PKeTxnObserver::OnPreUndo(const PKeTransaction&) { return {}; }
void PKeTxnObserver::OnUndone(const PKeTransaction&) {}
WBxResult PKeTxnObserver::OnPreRedo(const PKeTransaction&) { return {}; }
void PKeTxnObserver::OnRedone(const PKeTransaction&) {}

WBxResult PKeTransactions::Begin(PKeDatabase* database, const WBxString16& name) {
    if (database == nullptr)
        return WBxErrorN(kNoDatabase, L"A transaction needs a database");
    History& history = St().histories[database];
    // A nested Begin only raises the depth: its name is dropped and no observer is called.
    if (history.open) {
        ++history.depth;
        return {};
    }
    auto txn = std::make_unique<PKeTransaction>(database, name);
    if (WBxResult refused = Ask([&](PKeTxnObserver* o) { return o->OnPreBegin(*txn); }); refused.IsError())
        return refused;
    history.open = std::move(txn);
    history.depth = 1;
    const PKeTransaction& open = *history.open;
    Ask([&](PKeTxnObserver* o) { o->OnBegun(open); });
    return {};
}

WBxResult PKeTransactions::Commit(PKeDatabase* database) {
    History* history = Find(database);
    if (history == nullptr || !history->open)
        return WBxErrorN(kNoTransaction, L"No transaction is open");
    // Begin, Begin, Commit, Commit takes the depth through 1, 2, 1, 0; only the last Commit
    // finishes the transaction.
    if (history->depth > 1) {
        --history->depth;
        return {};
    }
    // A refusal keeps the transaction open at depth 1, to be committed again or aborted.
    if (WBxResult refused = Ask([&](PKeTxnObserver* o) { return o->OnPreCommit(*history->open); }); refused.IsError())
        return refused;
    history = Find(database); // an observer may have closed the database
    if (history == nullptr || !history->open)
        return WBxErrorN(kNoTransaction, L"No transaction is open");
    std::unique_ptr<PKeTransaction> txn = std::move(history->open);
    history->depth = 0;
    // Undone transactions cannot be redone on top of a new change, so they are dropped, even when
    // the commit holds no bulletins.
    history->redo.clear();
    for (auto& bulletin : txn->m_bulletins)
        bulletin->Committed();
    history->undo.push_back(std::move(txn));
    const PKeTransaction& done = *history->undo.back();
    Ask([&](PKeTxnObserver* o) { o->OnCommitted(done); });
    return {};
}

WBxResult PKeTransactions::Abort(PKeDatabase* database) {
    History* history = Find(database);
    if (history == nullptr || !history->open)
        return WBxErrorN(kNoTransaction, L"No transaction is open");
    std::unique_ptr<PKeTransaction> txn = std::move(history->open);
    // One Abort ends all nested levels: the depth goes from 3 to 0, and the outer Commits then
    // answer kNoTransaction. With no transaction open any more, changes made while undoing are not
    // recorded in it.
    history->depth = 0;
    Ask([&](PKeTxnObserver* o) { o->OnPreAbort(*txn); });
    UndoBulletins(*txn, txn->m_bulletins);
    Ask([&](PKeTxnObserver* o) { o->OnAborted(*txn); });
    return {};
}

WBxResult PKeTransactions::Undo(PKeDatabase* database) {
    History* history = Find(database);
    if (history == nullptr || history->undo.empty())
        return WBxErrorN(kNothingToUndo, L"Nothing to undo");
    if (history->open)
        return WBxErrorN(kNoTransaction, L"A transaction is open");
    PKeTransaction* txn = history->undo.back().get();
    if (WBxResult refused = Ask([&](PKeTxnObserver* o) { return o->OnPreUndo(*txn); }); refused.IsError())
        return refused;
    history = Find(database);
    // An observer may have changed or forgotten the history, so it is looked up again, and the
    // step goes on only if the same transaction is still on top.
    if (history == nullptr || history->undo.empty() || history->undo.back().get() != txn)
        return WBxErrorN(kNothingToUndo, L"Nothing to undo");
    UndoBulletins(*txn, txn->m_bulletins);
    // Only ownership moves, so txn stays valid. With T1 and T2 committed, this leaves T1 on undo
    // and T2 on redo.
    history->redo.push_back(std::move(history->undo.back()));
    history->undo.pop_back();
    Ask([&](PKeTxnObserver* o) { o->OnUndone(*txn); });
    return {};
}

WBxResult PKeTransactions::Redo(PKeDatabase* database) {
    History* history = Find(database);
    if (history == nullptr || history->redo.empty())
        return WBxErrorN(kNothingToRedo, L"Nothing to redo");
    if (history->open)
        return WBxErrorN(kNoTransaction, L"A transaction is open");
    PKeTransaction* txn = history->redo.back().get();
    if (WBxResult refused = Ask([&](PKeTxnObserver* o) { return o->OnPreRedo(*txn); }); refused.IsError())
        return refused;
    history = Find(database);
    if (history == nullptr || history->redo.empty() || history->redo.back().get() != txn)
        return WBxErrorN(kNothingToRedo, L"Nothing to redo");
    // Runs in list order, the reverse of undo, since a later bulletin may build on an earlier one.
    for (auto& bulletin : txn->m_bulletins)
        bulletin->Redo();
    history->undo.push_back(std::move(history->redo.back()));
    history->redo.pop_back();
    Ask([&](PKeTxnObserver* o) { o->OnRedone(*txn); });
    return {};
}

bool PKeTransactions::IsOpen(const PKeDatabase* database) {
    const History* history = Find(database);
    return history != nullptr && history->open != nullptr;
}

bool PKeTransactions::AcceptsBulletins(const PKeSegment* segment) {
    // Post checks that a transaction is open but not whether the segment is transacted; that test
    // is made here.
    return segment != nullptr && segment->IsTransacted() && IsOpen(segment->GetDatabase());
}

bool PKeTransactions::Post(std::unique_ptr<PKeTxnBulletin> bulletin, PKeDatabase* database, PKeSegment* segment,
                           std::int32_t motive, EPlacement placement) {
    History* history = Find(database);
    // Ownership has already passed to this call, so a refused bulletin is destroyed and not handed
    // back.
    if (bulletin == nullptr || history == nullptr || !history->open)
        return false;
    bulletin->m_database = database;
    bulletin->m_segment = segment;
    bulletin->m_motive = motive;
    auto& bulletins = history->open->m_bulletins;
    // A bulletin S put at the start of A, B is redone first and undone last: B, A, S.
    if (placement == eAtStart)
        bulletins.insert(bulletins.begin(), std::move(bulletin));
    else
        bulletins.push_back(std::move(bulletin));
    return true;
}

std::size_t PKeTransactions::UndoCount(const PKeDatabase* database) {
    const History* history = Find(database);
    return history ? history->undo.size() : 0;
}

std::size_t PKeTransactions::RedoCount(const PKeDatabase* database) {
    const History* history = Find(database);
    return history ? history->redo.size() : 0;
}

void PKeTransactions::Forget(const PKeDatabase* database) {
    const auto it = St().histories.find(database);
    if (it == St().histories.end())
        return;
    // An open transaction is dropped with the rest: nothing is undone and no observer is called. A
    // bulletin's destructor that calls back finds no history for the database.
    History gone = std::move(it->second); // bulletins end after the entry is gone
    St().histories.erase(it);
}

void PKeTransactions::AddObserver(PKeTxnObserver* observer) {
    auto& observers = St().observers;
    // Each observer is held once, so a single RemoveObserver is enough.
    if (observer != nullptr && std::find(observers.begin(), observers.end(), observer) == observers.end())
        observers.push_back(observer);
}

void PKeTransactions::RemoveObserver(PKeTxnObserver* observer) {
    auto& observers = St().observers;
    observers.erase(std::remove(observers.begin(), observers.end(), observer), observers.end());
}
