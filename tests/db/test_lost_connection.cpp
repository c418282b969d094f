// A PostgreSQL connection that goes away: a backend killed while idle or in
// the middle of a statement, and a server stopped and started again. Each
// gives a clear error carrying the server's message (and SQLSTATE when the
// server sent one), never a crash, hang or silent retry; once the server is
// back, the dataset opens again.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/db/DBTables.h"
#include "tests/support/DbFixture.h"

using namespace platform;

namespace {

// Two fixtures break a connection in different ways: one ends a single backend while the server
// runs on, the other takes a whole cluster down and up through a script. The tests open a dataset,
// break its connection, provoke the error with a move or a statement and hand it to this shared
// check, then open again and read rows to show recovery. The pid query must run while the table is
// open, since it reports the backend of the connection they share.
void ExpectLostConnectionError(const EDatabaseError& E) {
    const std::string& M = E.Message();
    EXPECT_TRUE(M.find("terminating connection") != std::string::npos ||
                M.find("server closed the connection") != std::string::npos ||
                M.find("connection to the server was lost") != std::string::npos)
        << M;
    // The SQLSTATE is optional, as a loss noticed only by the client has no code from the server.
    // When present, the message must repeat it, as in "SQLSTATE 57P01".
    if (!E.Sqlstate().empty()) {
        EXPECT_EQ(E.Sqlstate().size(), 5u);
        EXPECT_NE(M.find("SQLSTATE " + E.Sqlstate()), std::string::npos) << M;
    }
}

class LostConnection : public ::testing::Test {
protected:
    void SetUp() override {
        Db = veltdb::TestDb::Postgres();
        if (!Db) GTEST_SKIP() << "no PostgreSQL server for this run";
        Db->Exec("CREATE TABLE item (id INTEGER PRIMARY KEY, label TEXT);"
                 "INSERT INTO item SELECT g, 'item ' || g FROM generate_series(1, 5000) g;");
        Table = std::make_unique<TTable>(nullptr);
        Table->SetDatabaseName(Db->DatabaseName());
        Table->SetTableName("item");
    }

    // The backend serving the table's (shared) connection.
    std::string BackendPid() {
        TQuery Q(nullptr);
        Q.SetDatabaseName(Db->DatabaseName());
        Q.SQL()->SetText("SELECT pg_backend_pid()");
        Q.Open();
        return (*Q.Fields())[0]->AsString();
    }

    // Must go over another connection than the table's: a backend told to end itself would fail
    // this statement instead of the dataset's next one.
    void Kill(const std::string& Pid) { Db->Exec("SELECT pg_terminate_backend(" + Pid + ")"); }

    // Declared before Table, so it is destroyed after it and the table goes while its database
    // still exists.
    std::unique_ptr<veltdb::TestDb> Db;
    std::unique_ptr<TTable> Table;
};

TEST_F(LostConnection, AKilledIdleBackendGivesTheServersMessage) {
    Table->Open();
    Kill(BackendPid());
    try {
        Table->Last();
        FAIL() << "no exception";
    } catch (const EDatabaseError& E) {
        ExpectLostConnectionError(E);
    }
    // Later calls fail the same way rather than trying again on their own.
    EXPECT_THROW(Table->RecordCount(), EDatabaseError);
    Table->Close();
    Table->Open();
    EXPECT_EQ(Table->RecordCount(), 5000);
    Table->Last();
    EXPECT_EQ(Table->FieldByName("id")->AsInteger(), 5000);
}

TEST_F(LostConnection, AKilledBackendDuringAWalkStopsTheWalkWithAnError) {
    Table->Open();
    std::string Pid = BackendPid();
    int Seen = 0;
    bool Failed = false;
    try {
        for (Table->First(); !Table->EOF(); Table->Next()) {
            if (++Seen == 100) Kill(Pid);
        }
    } catch (const EDatabaseError& E) {
        // Tells an error from a walk that merely ended early, which would also leave Seen below
        // 5000.
        Failed = true;
        ExpectLostConnectionError(E);
    }
    EXPECT_TRUE(Failed);
    // Rows already fetched may still be walked after the kill, so Seen can pass 100; it just must
    // not reach the end.
    EXPECT_LT(Seen, 5000);
    Table->Close();
    Table->Open();
    int N = 0;
    for (Table->First(); !Table->EOF(); Table->Next()) ++N;
    EXPECT_EQ(N, 5000);
}

TEST_F(LostConnection, AKilledBackendDuringAStatementEndsTheStatement) {
    TQuery Q(nullptr);
    Q.SetDatabaseName(Db->DatabaseName());
    Q.SQL()->SetText("SELECT pg_sleep(30), 1 AS one");
    Table->Open();   // holds the shared connection, so the query runs on it
    std::string Pid = BackendPid();
    std::thread Killer([&] {
        // Waits until the statement runs, then ends its backend.
        auto Admin = Db->NewConnection();
        // At most 200 waits of 25 ms, about 5 seconds plus the queries, well inside the 30 second
        // sleep. If the statement is never seen, the backend is ended anyway.
        for (int I = 0; I < 200; ++I) {
            auto C = DbOpenCursor(*Admin, "SELECT count(*) FROM pg_stat_activity WHERE pid = " + Pid +
                                              " AND query LIKE 'SELECT pg_sleep%'");
            TDbRow Row;
            DbFetch(*C, Row);
            if (Row[0].AsText() != "0") break;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        DbExecute(*Admin, "SELECT pg_terminate_backend(" + Pid + ")");
    });
    try {
        Q.Open();
        // Not FAIL, which would return before the join; destroying a joinable std::thread ends the
        // whole program.
        ADD_FAILURE() << "no exception";
    } catch (const EDatabaseError& E) {
        ExpectLostConnectionError(E);
        EXPECT_EQ(E.Sqlstate(), "57P01");
    }
    Killer.join();
    EXPECT_FALSE(Q.Active());
    // The table is still open here, so Q has to get a live connection without the table being
    // closed first.
    Q.SQL()->SetText("SELECT 2 AS two");
    Q.Open();
    EXPECT_EQ((*Q.Fields())[0]->AsInteger(), 2);
}

// A private cluster, so that stopping it troubles no other test.
class RestartedServer : public ::testing::Test {
protected:
    void SetUp() override {
        if (veltdb::TestDb::PostgresUri().empty()) GTEST_SKIP() << "no PostgreSQL server for this run";
        // Set before the start, so TearDown also stops a cluster whose start failed; after a skip
        // it stays empty and TearDown does nothing.
        Dir = (std::filesystem::temp_directory_path() / ("velt-pg-restart-" + veltdb::UniqueSuffix())).string();
        ASSERT_EQ(Script("start"), 0);
        std::ifstream In(Dir + "/uri");
        std::getline(In, Uri);
        ASSERT_FALSE(Uri.empty());
    }
    void TearDown() override {
        if (!Dir.empty()) Script("stop");
    }
    int Script(const std::string& Cmd) {
        std::string S = std::string(VELT_SOURCE_DIR) + "/scripts/pgtest.sh " + Cmd + " '" + Dir + "' >/dev/null";
        return std::system(S.c_str());
    }
    std::string Dir, Uri;
};

TEST_F(RestartedServer, TheDataSetOpensAgainOnceTheServerIsBack) {
    {
        TQuery Setup(nullptr);
        Setup.SetDatabaseName(Uri);
        Setup.SQL()->SetText("CREATE TABLE item (id INTEGER PRIMARY KEY);"
                             "INSERT INTO item SELECT generate_series(1, 10)");
        Setup.ExecSQL();
    }
    TTable T(nullptr);
    T.SetDatabaseName(Uri);
    T.SetTableName("item");
    T.Open();
    ASSERT_EQ(Script("down"), 0);
    try {
        // Even with ten rows, Last is expected to ask the server.
        T.Last();
        FAIL() << "no exception";
    } catch (const EDatabaseError& E) {
        ExpectLostConnectionError(E);
    }
    T.Close();
    try {
        T.Open();
        FAIL() << "no exception";
    } catch (const EDatabaseError& E) {
        EXPECT_NE(E.Message().find("Cannot connect"), std::string::npos) << E.Message();
    }
    // The failed Open must leave the table closed, because the next Open comes without a Close.
    EXPECT_FALSE(T.Active());
    ASSERT_EQ(Script("up"), 0);
    T.Open();
    EXPECT_EQ(T.RecordCount(), 10);
}

} // namespace
