// The call boundary on each driver: batched reads pass the wrappers where
// faults are injected, a connection's capabilities say what its database
// really does, and database errors keep the database's own code.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/db/DBDialectInternal.h"
#include "platform/db/DBTables.h"
#include "tests/support/DbFixture.h"

using namespace platform;

namespace {

// Installs a fault hook for one test and always takes it away again.
class TFaultHookScope {
public:
    explicit TFaultHookScope(TDbFaultHook H) { DbSetFaultHook(std::move(H)); }
    ~TFaultHookScope() { DbSetFaultHook(nullptr); }
    TFaultHookScope(const TFaultHookScope&) = delete;
    TFaultHookScope& operator=(const TFaultHookScope&) = delete;
};

class DriverBoundary : public veltdb::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (!Db) return;
        Db->Exec("CREATE TABLE item (id INTEGER PRIMARY KEY, label VARCHAR(20));"
                 "INSERT INTO item VALUES (1, 'one'), (2, 'two'), (3, 'three');");
        Table = std::make_unique<TTable>(nullptr);
        Table->SetDatabaseName(Db->DatabaseName());
        Table->SetTableName("item");
    }
    void TearDown() override { Table.reset(); }
    std::unique_ptr<TTable> Table;
};

TEST_P(DriverBoundary, ABatchedReadPassesTheBatchWrapperBeforeItsStatements) {
    Table->Open();
    std::vector<std::string> Ops;
    {
        TFaultHookScope Hook([&](const char* Op) { Ops.push_back(Op); });
        Table->Last();
    }
    ASSERT_FALSE(Ops.empty());
    EXPECT_EQ(Ops.front(), "batch");
    EXPECT_EQ(std::count(Ops.begin(), Ops.end(), std::string("batch")), 1);
    EXPECT_NE(std::find(Ops.begin(), Ops.end(), std::string("open")), Ops.end());
    EXPECT_EQ(Table->FieldByName("id")->AsInteger(), 3);
}

TEST_P(DriverBoundary, AFaultAtTheBatchWrapperFailsTheReadAndLeavesTheTableUsable) {
    Table->Open();
    ASSERT_EQ(Table->FieldByName("id")->AsInteger(), 1);
    {
        TFaultHookScope Hook([](const char* Op) {
            if (std::string(Op) == "batch") throw EDatabaseError("injected batch fault");
        });
        try {
            Table->Last();
            FAIL() << "no exception";
        } catch (const EDatabaseError& E) {
            EXPECT_EQ(E.Message(), "injected batch fault");
        }
        EXPECT_TRUE(Table->Active());
    }
    // The failed operation left no batch behind: the next one opens its own.
    std::vector<std::string> Ops;
    {
        TFaultHookScope Hook([&](const char* Op) { Ops.push_back(Op); });
        Table->Last();
    }
    EXPECT_EQ(Table->FieldByName("id")->AsInteger(), 3);
    ASSERT_FALSE(Ops.empty());
    EXPECT_EQ(Ops.front(), "batch");
    // A write from elsewhere is not held up by a transaction left open.
    auto Other = Db->NewConnection();
    EXPECT_EQ(DbExecute(*Other, "UPDATE item SET label = " + DbPlaceholder(*Other, 1) + " WHERE id = 1",
                        {TDbValue::Text("uno")}),
              1);
}

// Each capability is checked against what the database does with SQL.
TEST_P(DriverBoundary, CapabilitiesSayWhatTheDatabaseDoes) {
    TDbConnection& C = Db->Connection();
    const TDbCapabilities& Caps = DbCapabilities(C);
    EXPECT_EQ(&Caps, &DbCapabilities(C));   // one value, read once
    EXPECT_EQ(Caps.Local, IsLocal());

    TDbRow Row;
    auto First = DbOpenCursor(C, "SELECT v FROM (SELECT NULL AS v UNION ALL SELECT 1) x ORDER BY v");
    ASSERT_TRUE(DbFetch(*First, Row));
    EXPECT_EQ(Row[0].IsNull(), Caps.NullsSortFirst);

    auto Marked = DbOpenCursor(C, "SELECT CAST(" + DbPlaceholder(C, 1) + " AS TEXT) || CAST(" +
                                      DbPlaceholder(C, 2) + " AS TEXT)",
                               {TDbValue::Text("a"), TDbValue::Text("b")});
    ASSERT_TRUE(DbFetch(*Marked, Row));
    EXPECT_EQ(Row[0].AsText(), "ab");

}

// Whether a condition the dialect wrote holds, run by the database.
bool Holds(TDbConnection& C, const TSqlFragment& Condition) {
    TSqlFragment Q("SELECT CASE WHEN ");
    Q << Condition << " THEN 1 ELSE 0 END";
    TDbParams P;
    const std::string Sql = Q.Render(C, P);
    auto Cursor = DbOpenCursor(C, Sql, P);
    TDbRow Row;
    EXPECT_TRUE(DbFetch(*Cursor, Row));
    return Row[0].Kind() == TDbValueKind::Integer ? Row[0].AsInteger() == 1 : Row[0].AsText() == "1";
}

TSqlFragment Bound(const std::string& Text) {
    TSqlFragment F;
    F.Bind(TDbValue::Text(Text));
    return F;
}

TEST_P(DriverBoundary, TheDialectWritesWhatEveryDatabaseMeansByIt) {
    TDbConnection& C = Db->Connection();
    const TDbDialect& D = DbDialect(C);
    EXPECT_EQ(&D, &DbDialect(C));
    // A case-sensitive pattern: LIKE's wildcards and escapes, every letter
    // in its own case.
    struct TPattern {
        const char* Text;
        const char* Like;
        bool Matches;
    };
    const TPattern Patterns[] = {
        {"abc", "abc", true},      {"abc", "ABC", false},     {"abc", "a_c", true},   {"abc", "a%", true},
        {"a%c", "a\\%c", true},  {"abc", "a\\%c", false}, {"a*c", "a*c", true},   {"abc", "a*c", false},
        {"a?c", "a?c", true},      {"abc", "a?c", false},     {"a[b]", "a[b]", true}, {"ab", "a[b]", false},
        {"Comité", "%é", true},   {"Comité", "%É", false},
    };
    for (const TPattern& P : Patterns) {
        EXPECT_EQ(Holds(C, D.MatchesCase(Bound(P.Text), P.Like, false)), P.Matches) << P.Text << " " << P.Like;
        EXPECT_EQ(Holds(C, D.MatchesCase(Bound(P.Text), P.Like, true)), !P.Matches) << P.Text << " " << P.Like;
    }
    EXPECT_TRUE(Holds(C, D.Contains(Bound("abcd"), Bound("bc"))));
    EXPECT_FALSE(Holds(C, D.Contains(Bound("abcd"), Bound("BC"))));
    EXPECT_FALSE(Holds(C, D.Contains(Bound("abcd"), Bound("%"))));
    TSqlFragment Folded = D.Fold(DbCapabilities(C), Bound("comité čačak ωμέγα"));
    EXPECT_TRUE(Holds(C, Folded << " = " << Bound("COMITÉ ČAČAK ΩΜΈΓΑ")));
    // Byte order, not the database's linguistic one.
    TSqlFragment Lower("CAST(");
    Lower << Bound("B") << " AS TEXT)" << D.ComparisonCollation(false) << " < " << Bound("a");
    EXPECT_TRUE(Holds(C, Lower));

    Db->Exec("CREATE TABLE probe (id INTEGER PRIMARY KEY, \"First Name\" VARCHAR(20), city VARCHAR(20));"
             "INSERT INTO probe VALUES (1, 'b', 'Zürich'), (2, 'a', 'Zürich'), (3, 'b', 'Čačak');");
    auto Count = [&](const std::string& Name) {
        TDbParams P;
        auto Cursor = DbOpenCursor(C, D.ColumnNamed("probe", Name).Render(C, P), P);
        TDbRow Row;
        EXPECT_TRUE(DbFetch(*Cursor, Row));
        return Row[0].Kind() == TDbValueKind::Integer ? Row[0].AsInteger() : std::stoll(Row[0].AsText());
    };
    EXPECT_EQ(Count("CITY"), 1);
    EXPECT_EQ(Count("first name"), 1);
    EXPECT_EQ(Count("town"), 0);
    // The distinct values, sorted, whichever way the name is written.
    const std::pair<const char*, const char*> Columns[] = {{"First Name", "First Name"}, {"city", "city"}, {"CITY", "city"}};
    for (auto& [Written, Exact] : Columns) {
        auto Cursor = DbOpenCursor(C, DbDistinctValuesSql(C, Written, Exact, "probe"));
        std::vector<std::string> Values;
        TDbRow Row;
        while (DbFetch(*Cursor, Row)) Values.push_back(Row[0].AsText());
        // Text beyond ASCII sorts as the database's collation has it.
        std::vector<std::string> Expected{"a", "b"};
        if (std::string(Exact) == "city") {
            std::sort(Values.begin(), Values.end());
            Expected = {"Zürich", "Čačak"};
        }
        EXPECT_EQ(Values, Expected) << Written;
    }
}

TEST_P(DriverBoundary, AConnectionNamesItsDatabaseForMessages) {
    // The test database's name holds no password, so it shows as given.
    EXPECT_EQ(DbDisplayName(Db->Connection()), Db->DatabaseName());
}

// The code of each failure as SQLite and PostgreSQL give it, reaching the
// application through a dataset.
TEST_P(DriverBoundary, DatabaseErrorsKeepTheDatabasesCodeAndMessage) {
    Db->Exec("CREATE TABLE person (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL UNIQUE,"
             " age INTEGER CHECK (age > 0));"
             "INSERT INTO person VALUES (1, 'ann', 30);");
    struct Case {
        const char* Sql;
        int SqliteCode;
        const char* SqliteMessage;
        const char* Sqlstate;
        const char* PostgresMessage;
    } Cases[] = {
        {"INSERT INTO person VALUES (1, 'bob', 20)", SQLITE_CONSTRAINT_PRIMARYKEY, "UNIQUE constraint failed: person.id",
         "23505", "duplicate key value violates unique constraint"},
        {"INSERT INTO person VALUES (2, 'ann', 20)", SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: person.name",
         "23505", "duplicate key value violates unique constraint"},
        {"INSERT INTO person VALUES (2, NULL, 20)", SQLITE_CONSTRAINT_NOTNULL, "NOT NULL constraint failed: person.name",
         "23502", "null value in column \"name\""},
        {"INSERT INTO person VALUES (2, 'bob', 0)", SQLITE_CONSTRAINT_CHECK, "CHECK constraint failed",
         "23514", "violates check constraint"},
        {"SELECT * FROM missing", SQLITE_ERROR, "no such table: missing", "42P01", "relation \"missing\" does not exist"},
        {"SELEC 1", SQLITE_ERROR, "syntax error", "42601", "syntax error"},
    };
    for (auto& C : Cases) {
        TQuery Q(nullptr);
        Q.SetDatabaseName(Db->DatabaseName());
        Q.SQL()->SetText(C.Sql);
        try {
            if (std::string(C.Sql).rfind("INSERT", 0) == 0)
                Q.ExecSQL();
            else
                Q.Open();
            ADD_FAILURE() << "no exception: " << C.Sql;
        } catch (const EDatabaseError& E) {
            if (IsLocal()) {
                EXPECT_EQ(E.ResultCode(), C.SqliteCode) << C.Sql << ": " << E.Message();
                EXPECT_NE(E.Message().find(C.SqliteMessage), std::string::npos) << C.Sql << ": " << E.Message();
                EXPECT_EQ(E.Sqlstate(), "") << C.Sql;
            } else {
                EXPECT_EQ(E.Sqlstate(), C.Sqlstate) << C.Sql << ": " << E.Message();
                EXPECT_NE(E.Message().find(C.PostgresMessage), std::string::npos) << C.Sql << ": " << E.Message();
                EXPECT_EQ(E.ResultCode(), 0) << C.Sql;
            }
        }
        EXPECT_FALSE(Q.Active()) << C.Sql;
    }
    // The catalogue's answer for a table that is not there reads the same.
    TTable Missing(nullptr);
    Missing.SetDatabaseName(Db->DatabaseName());
    Missing.SetTableName("missing");
    try {
        Missing.Open();
        FAIL() << "no exception";
    } catch (const EDatabaseError& E) {
        EXPECT_NE(E.Message().find("no such table: missing"), std::string::npos) << E.Message();
        if (IsLocal())
            EXPECT_EQ(E.ResultCode(), SQLITE_ERROR);
        else
            EXPECT_EQ(E.Sqlstate(), "42P01");
    }
    // Nothing half-done is left behind.
    TQuery Count(nullptr);
    Count.SetDatabaseName(Db->DatabaseName());
    Count.SQL()->SetText("SELECT COUNT(*) AS n FROM person");
    Count.Open();
    EXPECT_EQ(Count.FieldByName("n")->AsInteger(), 1);
}

VELT_INSTANTIATE_DB_SUITE(DriverBoundary);

} // namespace
