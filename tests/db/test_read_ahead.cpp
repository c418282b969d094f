// A server walk reads its next page ahead: the statement asked for ahead is
// taken by the open of the same statement with the same values and dropped
// by any other call, so that nothing after it sees rows older than itself;
// its failure shows only when it is opened; Escape stops it while it is
// awaited; the server finishes it at once (it holds nothing while the
// application reads); a connection closed with one pending does not wait
// for it. A walk over pages of the largest size reads every row once, and
// a row the walk's own connection writes ahead of it shows in it.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/controls/WidgetSet.h"
#include "platform/core/Busy.h"
#include "platform/db/DBRecordWindow.h"
#include "platform/db/DBTables.h"
#include "platform/db/Drivers.h"
#include "support/DbFixture.h"

using namespace platform;

namespace {

// Ids 2, 4, 6, ...: a row can be written between any two.
constexpr int KRows = 3 * TRecordWindow::KMaxPage + 100;

class ReadAhead : public ::testing::Test {
protected:
    void SetUp() override {
        Db = veltdb::TestDb::Postgres();
        if (!Db) GTEST_SKIP() << "no PostgreSQL server for this run";
        Db->Exec("CREATE TABLE item (id INTEGER PRIMARY KEY, name VARCHAR(40));"
                 "INSERT INTO item SELECT 2 * g, 'név ' || g FROM generate_series(1, " + std::to_string(KRows) +
                 ") g; ANALYZE item");
        // A kept plan, as a walk's page has once it was read.
        Ids(Page, {TDbValue::Integer(0)});
    }
    void TearDown() override {
        THeadlessWidgetSet::PressEscapeWhenBusy(0);
        Application->SetBusyDelay(200);
        Application->SetBusyInterval(25);
    }

    TDbConnection& C() { return Db->Connection(); }

    std::vector<int64_t> Ids(const std::string& Sql, const TDbParams& P) {
        auto Cursor = DbOpenCursor(C(), Sql, P);
        std::vector<int64_t> R;
        TDbRow Row;
        while (DbFetch(*Cursor, Row)) R.push_back(std::stoll(Row[0].AsText()));
        return R;
    }

    // Waits until the server has run the connection's read-ahead to its end.
    void UntilIdle(int64_t Pid) {
        auto Other = Db->NewConnection();
        for (int I = 0; I < 2000; ++I) {
            auto Cursor = DbOpenCursor(*Other, "SELECT state FROM pg_stat_activity WHERE pid = $1",
                                       {TDbValue::Integer(Pid)});
            TDbRow Row;
            if (DbFetch(*Cursor, Row) && Row[0].AsText() == "idle") return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        FAIL() << "the read-ahead did not end";
    }

    int64_t Pid() { return Ids("SELECT pg_backend_pid()", {})[0]; }

    const std::string Page = "SELECT id, name FROM item WHERE id > $1 ORDER BY id LIMIT 3";
    std::unique_ptr<veltdb::TestDb> Db;
};

TEST_F(ReadAhead, TheSameStatementTakesItsRowsAndAnyOtherCallDropsThem) {
    int64_t Backend = Pid();
    auto Other = Db->NewConnection();
    // Taken: rows as they were when it was asked for, even after another
    // user's change.
    DbReadAhead(C(), Page, {TDbValue::Integer(10)});
    UntilIdle(Backend);
    DbExecute(*Other, "INSERT INTO item VALUES (13, 'x')");
    EXPECT_EQ(Ids(Page, {TDbValue::Integer(10)}), (std::vector<int64_t>{12, 14, 16}));
    EXPECT_EQ(Ids(Page, {TDbValue::Integer(10)}), (std::vector<int64_t>{12, 13, 14}));

    // Other values, another statement, a write, a transaction: each runs
    // afresh, and the rows after it are the database's as it is then.
    DbReadAhead(C(), Page, {TDbValue::Integer(10)});
    EXPECT_EQ(Ids(Page, {TDbValue::Text("20")}), (std::vector<int64_t>{22, 24, 26}));
    DbReadAhead(C(), Page, {TDbValue::Integer(20)});
    EXPECT_EQ(Ids("SELECT id FROM item WHERE id = 13", {}), (std::vector<int64_t>{13}));
    DbReadAhead(C(), Page, {TDbValue::Integer(20)});
    UntilIdle(Backend);
    EXPECT_EQ(DbExecute(C(), "INSERT INTO item VALUES (21, 'y')"), 1);
    EXPECT_EQ(Ids(Page, {TDbValue::Integer(20)}), (std::vector<int64_t>{21, 22, 24}));
    DbReadAhead(C(), Page, {TDbValue::Integer(20)});
    DbBegin(C());
    DbExecute(C(), "DELETE FROM item WHERE id = 22");
    EXPECT_EQ(Ids(Page, {TDbValue::Integer(20)}), (std::vector<int64_t>{21, 24, 26}));
    // None inside the application's transaction.
    DbReadAhead(C(), Page, {TDbValue::Integer(20)});
    DbRollback(C());
    EXPECT_EQ(Ids(Page, {TDbValue::Integer(20)}), (std::vector<int64_t>{21, 22, 24}));
    EXPECT_FALSE(DbIsBroken(C()));
}

TEST_F(ReadAhead, AFailureShowsWhenTheStatementIsOpenedAndIsForgottenOtherwise) {
    const std::string Divide = "SELECT 100 / $1::int";
    EXPECT_EQ(Ids(Divide, {TDbValue::Integer(4)}), (std::vector<int64_t>{25}));
    DbReadAhead(C(), Divide, {TDbValue::Integer(0)});
    try {
        Ids(Divide, {TDbValue::Integer(0)});
        ADD_FAILURE() << "no exception";
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Sqlstate(), "22012") << E.Message();
    }
    DbReadAhead(C(), Divide, {TDbValue::Integer(0)});
    EXPECT_EQ(Ids(Divide, {TDbValue::Integer(5)}), (std::vector<int64_t>{20}));
    // Only a SELECT is sent ahead, even one whose plan is kept: nothing
    // that might change the database runs unasked.
    const std::string Insert = "INSERT INTO item VALUES (7, 'z') RETURNING id";
    EXPECT_EQ(Ids(Insert, {}), (std::vector<int64_t>{7}));
    DbExecute(C(), "DELETE FROM item WHERE id = 7");
    DbReadAhead(C(), Insert, {});
    EXPECT_EQ(Ids("SELECT COUNT(*) FROM item WHERE id = 7", {}), (std::vector<int64_t>{0}));
    EXPECT_FALSE(DbIsBroken(C()));
}

TEST_F(ReadAhead, EscapeStopsOneBeingAwaitedByItsOpenOrByTheNextStatement) {
    const std::string Sleep = "SELECT 1 FROM pg_sleep($1::float8)";
    Ids(Sleep, {TDbValue::Float(0)});
    Application->SetBusyDelay(0);
    Application->SetBusyInterval(0);
    for (bool Same : {true, false}) {
        DbReadAhead(C(), Sleep, {TDbValue::Float(600)});
        THeadlessWidgetSet::PressEscapeWhenBusy(1);
        EXPECT_THROW(Same ? Ids(Sleep, {TDbValue::Float(600)}) : Ids("SELECT 2", {}), EDbCancelled) << Same;
        THeadlessWidgetSet::PressEscapeWhenBusy(0);
        EXPECT_EQ(Ids("SELECT 3", {}), (std::vector<int64_t>{3})) << Same;
    }
}

TEST_F(ReadAhead, TheServerFinishesItAtOnceAndLetsGoOfTheTable) {
    // More rows than the socket holds, so that a statement nobody read
    // would still be running, holding its lock on the table.
    const std::string All = "SELECT id, name FROM item WHERE id > $1 ORDER BY id";
    Ids(All, {TDbValue::Integer(KRows)});
    DbReadAhead(C(), All, {TDbValue::Integer(0)});
    auto Other = Db->NewConnection();
    DbExecute(*Other, "SET lock_timeout = '60s'");
    DbExecute(*Other, "ALTER TABLE item ADD COLUMN extra INTEGER");
    EXPECT_EQ(Ids(All, {TDbValue::Integer(0)}).size(), size_t(KRows));
}

TEST_F(ReadAhead, AConnectionClosedWithOnePendingDoesNotWaitForIt) {
    const std::string Sleep = "SELECT 1 FROM pg_sleep($1::float8)";
    Ids(Sleep, {TDbValue::Float(0)});
    DbReadAhead(C(), Sleep, {TDbValue::Float(3600)});
    Db.reset();   // an hour's wait would outlast the test's time limit
    // The server was asked to stop it: it is gone.
    auto Admin = veltdb::TestDb::Postgres();
    ASSERT_TRUE(Admin);
    for (int I = 0; I < 1000; ++I) {
        auto Cursor = DbOpenCursor(Admin->Connection(),
                                   "SELECT COUNT(*) FROM pg_stat_activity WHERE query LIKE '%pg_sleep%' AND pid <> pg_backend_pid()");
        TDbRow Row;
        ASSERT_TRUE(DbFetch(*Cursor, Row));
        if (Row[0].AsText() == "0") return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ADD_FAILURE() << "the statement goes on on the server";
}

TEST_F(ReadAhead, AWalkReadsEveryRowOnceAndRowsItsConnectionWritesAheadOfIt) {
    TComponent Owner(nullptr);
    auto* T = new TTable(&Owner);
    T->SetDatabaseName(Db->DatabaseName());
    T->SetTableName("item");
    T->Open();
    // Writes through the table's own connection.
    auto* Write = new TQuery(&Owner);
    Write->SetDatabaseName(Db->DatabaseName());
    auto Exec = [&](const std::string& Sql) {
        Write->SQL()->SetText(Sql);
        Write->ExecSQL();
    };
    TField* Id = T->FieldByName("id");
    std::vector<int64_t> Forward, Backward;
    // Well into the first page of the largest size, with the next one asked
    // for: a row written in that next page and one deleted from it.
    const int Inserted = KRows - 200, Deleted = KRows - 190;
    for (T->First(); !T->EOF(); T->Next()) {
        Forward.push_back(Id->AsLargeInt());
        if (Forward.size() == size_t(TRecordWindow::KMaxPage) + 9000) {
            Exec("INSERT INTO item VALUES (" + std::to_string(2 * Inserted + 1) + ", 'ahead')");
            Exec("DELETE FROM item WHERE id = " + std::to_string(2 * Deleted));
        }
    }
    std::vector<int64_t> Expected;
    for (int I = 1; I <= KRows; ++I) {
        if (I == Deleted) continue;
        Expected.push_back(2 * I);
        if (I == Inserted) Expected.push_back(2 * I + 1);
    }
    EXPECT_EQ(Forward, Expected);
    for (T->Last(); !T->BOF(); T->Prior()) Backward.push_back(Id->AsLargeInt());
    EXPECT_EQ(Backward, std::vector<int64_t>(Expected.rbegin(), Expected.rend()));
}

} // namespace
