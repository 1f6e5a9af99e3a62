/*
 * Bulletins are posted to a transaction, and the tests check when each is committed, undone,
 * redone or dropped. Bulletins and the observer write to one log, so a single comparison proves
 * both the calls and their order. The log must be declared before the database, since bulletins
 * still write to it when they are destroyed.
 */
#include "pke/Transaction.h"

#include "pke/Database.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// Appends "undo name" / "redo name" to a shared log.
class LogBulletin : public PKeTxnBulletin {
public:
    LogBulletin(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    // Logging the destruction shows the moment at which the transaction system lets go of a
    // bulletin.
    ~LogBulletin() override { m_log.push_back("end " + m_name); }
    void Undo() override { m_log.push_back("undo " + m_name); }
    void Redo() override { m_log.push_back("redo " + m_name); }
    void Committed() override { m_log.push_back("commit " + m_name); }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class LogObserver : public PKeTxnObserver {
public:
    explicit LogObserver(std::vector<std::string>& log) : m_log(log) { PKeTransactions::AddObserver(this); }
    bool refuseUndo = false;
    // An error returned here stops the undo, and the transaction stays on the undo list.
    WBxResult OnPreUndo(const PKeTransaction& txn) override {
        m_log.push_back("pre-undo " + txn.GetName().ToUtf8());
        return refuseUndo ? WBxErrorN(1, L"busy") : WBxResult();
    }
    void OnUndone(const PKeTransaction& txn) override { m_log.push_back("undone " + txn.GetName().ToUtf8()); }
    void OnRedone(const PKeTransaction& txn) override { m_log.push_back("redone " + txn.GetName().ToUtf8()); }

private:
    std::vector<std::string>& m_log;
};

struct TransactedDatabase {
    PKeDatabase db{L"txn-test", PKeSegment::kTerminators | PKeSegment::kTransacted};
    // The destructor body runs before the member db is destroyed, so Forget still gets a live
    // database.
    ~TransactedDatabase() { PKeTransactions::Forget(&db); }
};

} // namespace

TEST(Transactions, UndoAndRedoRunBulletinsInOrderAndObserversHearOfThem) {
    std::vector<std::string> log; // outlives the database, whose end drops the bulletins
    TransactedDatabase t;
    LogObserver observer(log);
    PKeSegment* segment = t.db.GetSegment();

    EXPECT_FALSE(PKeTransactions::AcceptsBulletins(segment));
    // With no transaction open the post is refused and the bulletin destroyed at once, which is
    // why "end lost" comes first in the log.
    EXPECT_FALSE(
        PKeTransactions::Post(std::make_unique<LogBulletin>("lost", log), &t.db, segment, 1, PKeTransactions::eAtEnd));
    ASSERT_TRUE(PKeTransactions::Begin(&t.db, L"edit").IsOk());
    EXPECT_TRUE(PKeTransactions::AcceptsBulletins(segment));
    PKeTransactions::Post(std::make_unique<LogBulletin>("b", log), &t.db, segment, 1, PKeTransactions::eAtEnd);
    // Placed at the start, so the order is a, b although b was posted first. Commit and redo run
    // in that order, undo in reverse.
    PKeTransactions::Post(std::make_unique<LogBulletin>("a", log), &t.db, segment, 1, PKeTransactions::eAtStart);
    ASSERT_TRUE(PKeTransactions::Commit(&t.db).IsOk());
    EXPECT_EQ(PKeTransactions::UndoCount(&t.db), 1u);

    ASSERT_TRUE(PKeTransactions::Undo(&t.db).IsOk());
    ASSERT_TRUE(PKeTransactions::Redo(&t.db).IsOk());
    EXPECT_TRUE(PKeTransactions::Redo(&t.db).IsError()); // nothing left to redo
    const std::vector<std::string> expected{"end lost", "commit a",    "commit b", "pre-undo edit", "undo b",
                                            "undo a",   "undone edit", "redo a",   "redo b",        "redone edit"};
    EXPECT_EQ(log, expected);
}

TEST(Transactions, RefusalsAbortsAndANewCommitEndTheRedoHistory) {
    std::vector<std::string> log; // outlives the database, whose end drops the bulletins
    TransactedDatabase t;
    LogObserver observer(log);
    PKeSegment* segment = t.db.GetSegment();

    PKeTransactions::Begin(&t.db, L"one");
    PKeTransactions::Post(std::make_unique<LogBulletin>("1", log), &t.db, segment, 1, PKeTransactions::eAtEnd);
    PKeTransactions::Commit(&t.db);
    observer.refuseUndo = true;
    // The refusal must leave the history as it was, so the undo count stays at 1.
    EXPECT_TRUE(PKeTransactions::Undo(&t.db).IsError());
    EXPECT_EQ(PKeTransactions::UndoCount(&t.db), 1u);
    observer.refuseUndo = false;
    PKeTransactions::Undo(&t.db);
    EXPECT_EQ(PKeTransactions::RedoCount(&t.db), 1u);

    log.clear();
    PKeTransactions::Begin(&t.db, L"aborted");
    PKeTransactions::Begin(&t.db, L"joined"); // joins the open one
    PKeTransactions::Post(std::make_unique<LogBulletin>("x", log), &t.db, segment, 1, PKeTransactions::eAtEnd);
    // One abort closes the transaction together with the Begin that joined it.
    EXPECT_TRUE(PKeTransactions::Abort(&t.db).IsOk());
    EXPECT_FALSE(PKeTransactions::IsOpen(&t.db));
    // The log has no "end 1", so an aborted transaction leaves the redo history alone, and it has
    // no observer entries either.
    EXPECT_EQ(log, (std::vector<std::string>{"undo x", "end x"}));

    log.clear();
    PKeTransactions::Begin(&t.db, L"two");
    // Even a transaction without bulletins clears the redo list when it is committed.
    PKeTransactions::Commit(&t.db);
    EXPECT_EQ(log, (std::vector<std::string>{"end 1"})); // the undone "one" can no longer be redone
    EXPECT_EQ(PKeTransactions::RedoCount(&t.db), 0u);
    EXPECT_TRUE(PKeTransactions::Commit(&t.db).IsError());
}
