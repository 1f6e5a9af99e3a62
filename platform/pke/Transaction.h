#pragma once

#include "wbx/Result.h"
#include "wbx/String16.h"

#include <cstdint>
#include <memory>
#include <vector>

class PKeDatabase;
class PKeSegment;
class PKeTransaction;

/// A change recorded in a transaction that must be reversed and repeated along with the host's undo and
/// redo. Owned by its transaction; deleted when the transaction leaves the history.
class PKeTxnBulletin {
public:
    PKeTxnBulletin() = default;
    PKeTxnBulletin(const PKeTxnBulletin&) = delete;
    PKeTxnBulletin& operator=(const PKeTxnBulletin&) = delete;
    virtual ~PKeTxnBulletin();

    /// Reverses the change: the transaction is undone or aborted.
    virtual void Undo();
    /// Repeats the change: the transaction is redone.
    virtual void Redo();
    /// The transaction holding the bulletin was committed.
    virtual void Committed();

    PKeDatabase* GetDatabase() const { return m_database; }
    PKeSegment* GetSegment() const { return m_segment; }
    std::int32_t GetMotive() const { return m_motive; }

private:
    friend class PKeTransactions;
    PKeDatabase* m_database = nullptr;
    PKeSegment* m_segment = nullptr;
    std::int32_t m_motive = 0;
};

/// Hears of the transactions of every database. The `OnPre…` calls may refuse with an error, which stops
/// the step; the others are news. Registered observers are not owned.
class PKeTxnObserver {
public:
    virtual ~PKeTxnObserver();
    virtual WBxResult OnPreBegin(const PKeTransaction& txn);
    virtual void OnBegun(const PKeTransaction& txn);
    virtual WBxResult OnPreCommit(const PKeTransaction& txn);
    virtual void OnCommitted(const PKeTransaction& txn);
    virtual void OnPreAbort(const PKeTransaction& txn);
    virtual void OnAborted(const PKeTransaction& txn);
    virtual WBxResult OnPreUndo(const PKeTransaction& txn);
    virtual void OnUndone(const PKeTransaction& txn);
    virtual WBxResult OnPreRedo(const PKeTransaction& txn);
    virtual void OnRedone(const PKeTransaction& txn);
};

/// One unit of change of a database: its name and the bulletins posted while it was open.
class PKeTransaction {
public:
    PKeTransaction(PKeDatabase* database, WBxString16 name) : m_database(database), m_name(std::move(name)) {}

    PKeDatabase* GetDatabase() const { return m_database; }
    const WBxString16& GetName() const { return m_name; }

private:
    friend class PKeTransactions;
    PKeDatabase* m_database = nullptr;
    WBxString16 m_name{};
    std::vector<std::unique_ptr<PKeTxnBulletin>> m_bulletins{}; ///< in the order they take effect
};

/// The transactions of the open databases, with each database's undo and redo history. The host begins,
/// commits and aborts transactions and announces undo and redo; observers and bulletins hear of them.
/// Host user-interface thread only.
class PKeTransactions {
public:
    /// Where a bulletin goes among those already posted: undone last, or undone first.
    enum EPlacement : std::int32_t { eAtStart = 0, eAtEnd = 1 };

    /// Opens a transaction on `database`; a Begin inside an open one joins it (and needs its own Commit).
    static WBxResult Begin(PKeDatabase* database, const WBxString16& name);
    /// Ends the outermost transaction into the undo history and clears the redo history.
    static WBxResult Commit(PKeDatabase* database);
    /// Undoes the open transaction's bulletins (last first) and drops it, however deeply it was joined.
    static WBxResult Abort(PKeDatabase* database);
    static WBxResult Undo(PKeDatabase* database);
    static WBxResult Redo(PKeDatabase* database);

    static bool IsOpen(const PKeDatabase* database);
    /// Bulletins can be posted for objects of `segment`: it takes part in undo and redo and a transaction
    /// is open on its database.
    static bool AcceptsBulletins(const PKeSegment* segment);
    /// Adds the bulletin to the open transaction of `database`. False, and the bulletin deleted, when none
    /// is open.
    static bool Post(std::unique_ptr<PKeTxnBulletin> bulletin, PKeDatabase* database, PKeSegment* segment,
                     std::int32_t motive, EPlacement placement);

    static std::size_t UndoCount(const PKeDatabase* database);
    static std::size_t RedoCount(const PKeDatabase* database);
    /// Drops the database's history and open transaction unrun; called as a database closes.
    static void Forget(const PKeDatabase* database);

    static void AddObserver(PKeTxnObserver* observer);
    static void RemoveObserver(PKeTxnObserver* observer);
};
