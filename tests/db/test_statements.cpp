// The statements a connection keeps prepared: a kept statement still gives
// the right rows after its table changed, more statements than the
// connection keeps all run, a script of several statements still runs as
// one, and pages whose limits a server gets rounded up read exactly their
// rows.

#include <gtest/gtest.h>

#include <string>

#include "platform/db/DBTables.h"
#include "support/DbFixture.h"

using namespace platform;
using namespace veltdb;

namespace {

class KeptStatementTest : public DbTest {
protected:
    std::string Column(const std::string& Sql, int Col = 0) {
        auto Cursor = DbOpenCursor(Db->Connection(), Sql);
        TDbRow Row;
        EXPECT_TRUE(DbFetch(*Cursor, Row));
        return ValueText(Row.at(size_t(Col)));
    }
    static std::string ValueText(const TDbValue& V) {
        switch (V.Kind()) {
        case TDbValueKind::Null: return "NULL";
        case TDbValueKind::Integer: return std::to_string(V.AsInteger());
        default: return V.AsText();
        }
    }
};

TEST_P(KeptStatementTest, GivesTheNewColumnsAfterItsTableChanged) {
    Db->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, a VARCHAR(10))");
    Db->Exec("INSERT INTO t VALUES (1, 'x')");
    const std::string Sql = "SELECT * FROM t ORDER BY id";
    EXPECT_EQ(Column(Sql, 1), "x");
    EXPECT_EQ(Column(Sql, 1), "x");
    Db->Exec("ALTER TABLE t ADD COLUMN b INTEGER");
    Db->Exec("UPDATE t SET b = 7");
    auto Cursor = DbOpenCursor(Db->Connection(), Sql);
    ASSERT_EQ(DbColumnCount(*Cursor), 3);
    TDbRow Row;
    ASSERT_TRUE(DbFetch(*Cursor, Row));
    EXPECT_EQ(ValueText(Row[2]), "7");
}

TEST_P(KeptStatementTest, ManyMoreStatementsThanAreKeptAllRunAndRunAgain) {
    for (int Round = 0; Round < 2; ++Round)
        for (int I = 0; I < 300; ++I) {
            SCOPED_TRACE("statement " + std::to_string(I) + " in round " + std::to_string(Round));
            EXPECT_EQ(Column("SELECT " + std::to_string(I) + " + 1"), std::to_string(I + 1));
        }
}

// Making room among the kept statements lets go of the connection's own
// only.
TEST_P(KeptStatementTest, AStatementTheApplicationPreparedOutlastsManyOthers) {
    if (IsLocal()) GTEST_SKIP() << "a local database has no statements prepared by name";
    DbExecute(Db->Connection(), "PREPARE mine AS SELECT 42");
    for (int I = 0; I < 300; ++I) Column("SELECT " + std::to_string(I) + " + 1");
    EXPECT_EQ(Column("EXECUTE mine"), "42");
}

TEST_P(KeptStatementTest, AScriptOfSeveralStatementsRunsAsOne) {
    TQuery Q(nullptr);
    Q.SetDatabaseName(Db->DatabaseName());
    Q.SQL()->SetText("CREATE TABLE s (id INTEGER PRIMARY KEY); INSERT INTO s VALUES (4); INSERT INTO s VALUES (5);");
    if (IsLocal()) {
        // A local database runs a script only without rows to return.
        EXPECT_THROW(Q.Open(), EDatabaseError);
        Q.ExecSQL();
    } else {
        Q.ExecSQL();
    }
    EXPECT_EQ(Column("SELECT COUNT(*) FROM s"), "2");
}

TEST_P(KeptStatementTest, PagesReadExactlyTheirRowsWhateverTheLimit) {
    Db->Exec("CREATE TABLE p (id INTEGER PRIMARY KEY)");
    std::string Sql;
    for (int I = 1; I <= 300; ++I) Sql += "INSERT INTO p VALUES (" + std::to_string(I) + ");";
    Db->Exec(Sql);
    TTable T(nullptr);
    T.SetDatabaseName(Db->DatabaseName());
    T.SetTableName("p");
    T.Open();
    TDataSource S(nullptr);
    S.SetDataSet(&T);
    for (int Buffer : {1, 3, 37, 64, 65}) {
        SCOPED_TRACE("a link of " + std::to_string(Buffer) + " rows");
        TDataLink Link;
        Link.SetDataSource(&S);
        Link.SetBufferCount(Buffer);
        T.First();
        EXPECT_EQ(Link.RecordCount(), Buffer);
        int64_t Expected = 1;
        for (; !T.EOF(); T.Next()) EXPECT_EQ(T.FieldByName("id")->AsLargeInt(), Expected++);
        EXPECT_EQ(Expected, 301);
        T.MoveBy(-150);
        EXPECT_EQ(T.FieldByName("id")->AsLargeInt(), 150);
        EXPECT_EQ(T.RecNo(), 150);
        Link.SetDataSource(nullptr);
    }
    T.Close();
}

VELT_INSTANTIATE_DB_SUITE(KeptStatementTest);

} // namespace
