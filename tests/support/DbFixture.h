// Test databases for component and dataset tests, on SQLite and on the
// throwaway PostgreSQL server of the test run.
//
//   auto Db = TestDb::Sqlite();            // a fresh temporary file
//   auto Db = TestDb::Postgres();          // a fresh schema; nullptr without a server
//   Db->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20));"
//            "INSERT INTO t VALUES (1, 'a');");
//   Table->SetDatabaseName(Db->DatabaseName());
//
// One suite on both drivers:
//
//   class MyTest : public DbTest {};
//   TEST_P(MyTest, Works) { Db->Exec(...); ... }
//   VELT_INSTANTIATE_DB_SUITE(MyTest);
//
// and in CMake (include tests/support/DbTest.cmake):
//
//   velt_add_db_test(my_test SOURCES test_my.cpp LIBS veltcore LABELS mine)
//
// which builds my_test_sqlite (labels db;sqlite) and my_test_postgresql
// (labels db;postgresql, waiting for the server). Each SQLite database is
// its own file and each PostgreSQL one its own schema, so tests run in
// parallel without meeting. Free the components before the TestDb.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include <unistd.h>

#include "platform/db/DBTables.h"
#include "platform/db/Drivers.h"

namespace veltdb {

enum class TTestDriver { Sqlite, Postgres };

inline std::string UniqueSuffix() {
    static std::atomic<int> Counter{0};
    static const unsigned Seed = std::random_device{}();
    return std::to_string(getpid()) + "_" + std::to_string(Seed % 100000) + "_" + std::to_string(++Counter);
}

class TestDb {
public:
    // The server's URI from $VELT_TEST_PG_DIR/uri, empty when there is none.
    static std::string PostgresUri() {
        const char* Dir = std::getenv("VELT_TEST_PG_DIR");
        if (!Dir) return {};
        std::ifstream In(std::filesystem::path(Dir) / "uri");
        std::string Uri;
        std::getline(In, Uri);
        return Uri;
    }

    static std::unique_ptr<TestDb> Sqlite() {
        auto Db = std::unique_ptr<TestDb>(new TestDb(TTestDriver::Sqlite));
        Db->FPath = (std::filesystem::temp_directory_path() / ("velt-test-" + UniqueSuffix() + ".sqlite")).string();
        platform::TDbConnectParams P;
        P.Kind = platform::TDriverKind::dkSQLite;
        P.Path = Db->FPath;
        P.Create = true;
        Db->FConn = platform::DbConnect(P);
        Db->FName = Db->FPath;
        return Db;
    }

    // nullptr when the test run has no server.
    static std::unique_ptr<TestDb> Postgres() {
        std::string Uri = PostgresUri();
        if (Uri.empty()) return nullptr;
        auto Db = std::unique_ptr<TestDb>(new TestDb(TTestDriver::Postgres));
        Db->FSchema = "vt_" + UniqueSuffix();
        platform::TDbConnectParams P;
        P.Kind = platform::TDriverKind::dkPostgreSQL;
        P.Keywords.emplace_back("dbname", Uri);
        Db->FAdmin = platform::DbConnect(P);
        platform::DbExecute(*Db->FAdmin, "CREATE SCHEMA " + Db->FSchema);
        Db->FName = Uri + (Uri.find('?') == std::string::npos ? "?" : "&") +
                    "options=-csearch_path%3D" + Db->FSchema;
        P.Keywords[0].second = Db->FName;
        Db->FConn = platform::DbConnect(P);
        return Db;
    }

    static std::unique_ptr<TestDb> Create(TTestDriver D) { return D == TTestDriver::Sqlite ? Sqlite() : Postgres(); }

    ~TestDb() {
        FConn.reset();
        try {
            if (FAdmin && !platform::DbIsBroken(*FAdmin)) platform::DbExecute(*FAdmin, "DROP SCHEMA " + FSchema + " CASCADE");
        } catch (...) {
        }
        if (!FPath.empty()) {
            std::error_code E;
            for (const char* Ext : {"", "-journal", "-wal", "-shm"})
                std::filesystem::remove(FPath + Ext, E);
        }
    }

    TTestDriver Driver() const { return FDriver; }
    bool IsLocal() const { return FDriver == TTestDriver::Sqlite; }
    // What a dataset's DatabaseName is set to.
    const std::string& DatabaseName() const { return FName; }
    // Runs a script of statements.
    void Exec(const std::string& Sql) {
        if (!FConn || platform::DbIsBroken(*FConn)) Reconnect();
        platform::DbExecute(*FConn, Sql);
    }
    platform::TDbConnection& Connection() { return *FConn; }
    // A second connection to the same database (for killing the first one).
    std::shared_ptr<platform::TDbConnection> NewConnection() const {
        platform::TDbConnectParams P;
        if (FDriver == TTestDriver::Sqlite) {
            P.Path = FPath;
        } else {
            P.Kind = platform::TDriverKind::dkPostgreSQL;
            P.Keywords.emplace_back("dbname", FName);
        }
        return platform::DbConnect(P);
    }

private:
    explicit TestDb(TTestDriver D) : FDriver(D) {}
    void Reconnect() { FConn = NewConnection(); }

    TTestDriver FDriver;
    std::string FName, FPath, FSchema;
    std::shared_ptr<platform::TDbConnection> FConn, FAdmin;
};

inline std::string DriverName(const ::testing::TestParamInfo<TTestDriver>& Info) {
    return Info.param == TTestDriver::Sqlite ? "Sqlite" : "Postgres";
}

// A fixture parameterised by driver: Db is a fresh database, or the test is
// skipped when the run has no PostgreSQL server.
class DbTest : public ::testing::TestWithParam<TTestDriver> {
protected:
    void SetUp() override {
        Db = TestDb::Create(GetParam());
        if (!Db) GTEST_SKIP() << "no PostgreSQL server for this run (no $VELT_TEST_PG_DIR/uri)";
    }
    bool IsLocal() const { return GetParam() == TTestDriver::Sqlite; }
    std::unique_ptr<TestDb> Db;
};

} // namespace veltdb

// Instantiates a DbTest suite on the drivers the program was built for
// (VELT_DB_DRIVER_SQLITE / VELT_DB_DRIVER_POSTGRES, set by velt_add_db_test),
// or on both.
#if defined(VELT_DB_DRIVER_SQLITE)
#define VELT_DB_DRIVERS ::testing::Values(::veltdb::TTestDriver::Sqlite)
#elif defined(VELT_DB_DRIVER_POSTGRES)
#define VELT_DB_DRIVERS ::testing::Values(::veltdb::TTestDriver::Postgres)
#else
#define VELT_DB_DRIVERS ::testing::Values(::veltdb::TTestDriver::Sqlite, ::veltdb::TTestDriver::Postgres)
#endif
#define VELT_INSTANTIATE_DB_SUITE(Suite) \
    INSTANTIATE_TEST_SUITE_P(Db, Suite, VELT_DB_DRIVERS, ::veltdb::DriverName)
