// The driver seam: type mappings, quoting, URIs without passwords, the one
// password rule, parameter markers, keyset conditions, SQLite connections,
// the wrappers and injected faults.

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "platform/db/DBTables.h"
#include "platform/db/DBDialectInternal.h"
#include "platform/db/DBTablesInternal.h"
#include "platform/db/DriversInternal.h"
#include "tests/support/DbFixture.h"

using namespace platform;

namespace {

TEST(SqliteTypes, DeclaredTypesMapByNameThenAffinity) {
    struct Case {
        const char* Decl;
        TFieldType Type;
        int Size;
    } Cases[] = {
        {"INTEGER", TFieldType::ftInteger, 0},
        {"int", TFieldType::ftInteger, 0},
        {"BIGINT", TFieldType::ftLargeint, 0},
        {"smallint", TFieldType::ftSmallint, 0},
        {"TINYINT", TFieldType::ftSmallint, 0},
        {"MEDIUMINT", TFieldType::ftInteger, 0},
        {"TEXT", TFieldType::ftString, 0},
        {"VARCHAR(30)", TFieldType::ftString, 30},
        {"varchar ( 12 )", TFieldType::ftString, 12},
        {"CHARACTER VARYING(5)", TFieldType::ftString, 5},
        {"CHAR(3)", TFieldType::ftFixedChar, 3},
        {"CLOB", TFieldType::ftMemo, 0},
        {"BLOB", TFieldType::ftBlob, 0},
        {"", TFieldType::ftVariant, 0},
        {"REAL", TFieldType::ftFloat, 0},
        {"DOUBLE PRECISION", TFieldType::ftFloat, 0},
        {"FLOAT", TFieldType::ftFloat, 0},
        {"NUMERIC", TFieldType::ftBCD, 0},
        {"DECIMAL(10,2)", TFieldType::ftBCD, 2},
        {"BOOLEAN", TFieldType::ftBoolean, 0},
        {"DATE", TFieldType::ftDate, 0},
        {"DATETIME", TFieldType::ftDateTime, 0},
        {"TIMESTAMP", TFieldType::ftDateTime, 0},
        {"TIME", TFieldType::ftTime, 0},
        {"MONEY", TFieldType::ftCurrency, 0},
        {"NUMBER", TFieldType::ftFloat, 0},
    };
    for (auto& C : Cases) {
        int Size = -1;
        EXPECT_EQ(SqliteFieldType(C.Decl, Size), C.Type) << C.Decl;
        EXPECT_EQ(Size, C.Size) << C.Decl;
    }
}

TEST(PostgresTypes, OidsMapToFieldTypes) {
    struct Case {
        unsigned Oid;
        int Typmod;
        TFieldType Type;
        int Size;
    } Cases[] = {
        {21, -1, TFieldType::ftSmallint, 0}, {23, -1, TFieldType::ftInteger, 0},
        {20, -1, TFieldType::ftLargeint, 0}, {16, -1, TFieldType::ftBoolean, 0},
        {700, -1, TFieldType::ftFloat, 0},   {701, -1, TFieldType::ftFloat, 0},
        {1700, (12 << 16 | 3) + 4, TFieldType::ftBCD, 3},
        {790, -1, TFieldType::ftCurrency, 0}, {25, -1, TFieldType::ftString, 0},
        {1043, 24, TFieldType::ftString, 20}, {1042, 9, TFieldType::ftFixedChar, 5},
        {1082, -1, TFieldType::ftDate, 0},   {1083, -1, TFieldType::ftTime, 0},
        {1114, -1, TFieldType::ftDateTime, 0}, {1184, -1, TFieldType::ftTimeStamp, 0},
        {17, -1, TFieldType::ftBlob, 0},     {2950, -1, TFieldType::ftGuid, 0},
        {3802, -1, TFieldType::ftMemo, 0},   {600, -1, TFieldType::ftString, 0},
    };
    for (auto& C : Cases) {
        int Size = -1;
        EXPECT_EQ(PostgresFieldType(C.Oid, C.Typmod, Size), C.Type) << C.Oid;
        EXPECT_EQ(Size, C.Size) << C.Oid;
    }
}

// A value refilled row after row keeps its buffer: each text written over
// whatever the one before left (shorter, longer, inline or on the heap, with
// a zero byte inside) reads back as exactly that text.
TEST(Values, ARefilledTextReadsBackAsWrittenWhateverItHeldBefore) {
    const std::string Long(40, 'x'), Longer(100, 'y');
    const std::string Cases[] = {"",        "a",       "seven77",        "eight888",   std::string("nul\0in", 6),
                                 "abcdefghijklmno", "abcdefghijklmnop", "abcdefghijklmnopq", Long, "b",
                                 Longer,    "ab",      "tab\there", "",        Long.substr(0, 20)};
    TDbValue V;
    for (const std::string& Before : Cases)
        for (const std::string& After : Cases) {
            V.SetText(Before.data(), Before.size());
            V.SetText(After.data(), After.size());
            EXPECT_EQ(V.Kind(), TDbValueKind::Text);
            EXPECT_EQ(V.AsText(), After) << "after \"" << Before << "\"";
            EXPECT_EQ(V.AsText().c_str()[After.size()], '\0');
        }
    V.SetNull();
    V.SetText("after null", 10);
    EXPECT_EQ(V.AsText(), "after null");
}

TEST(Quoting, IdentifiersAreDoubleQuotedWithInnerQuotesDoubled) {
    EXPECT_EQ(QuoteIdentifier("name"), "\"name\"");
    EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(QuoteIdentifier("x\"; DROP TABLE t; --"), "\"x\"\"; DROP TABLE t; --\"");
    EXPECT_EQ(QuoteQualifiedName("sales.orders"), "\"sales\".\"orders\"");
}

TEST(Uris, PasswordsNeverShow) {
    EXPECT_TRUE(IsPostgresUri("postgresql://h/db"));
    EXPECT_TRUE(IsPostgresUri("postgres://h/db"));
    EXPECT_FALSE(IsPostgresUri("shop.sqlite"));
    EXPECT_EQ(RedactUri("postgresql://user:secret@host:5432/db"), "postgresql://user@host:5432/db");
    EXPECT_EQ(RedactUri("postgresql://host/db?user=u&password=secret&sslmode=require"),
              "postgresql://host/db?user=u&sslmode=require");
    EXPECT_EQ(RedactUri("postgresql:///db?PASSWORD=x"), "postgresql:///db");
    EXPECT_EQ(RedactUri("postgresql://u@h/db"), "postgresql://u@h/db");
}

// One rule decides, wherever settings come from: the keywords a connection
// is made with, a TDatabase's Params, a DatabaseName.
TEST(PasswordRule, EveryFormIsRefusedThroughTheOneRule) {
    struct Case {
        const char* Key;
        const char* Value;
    } Refused[] = {
        {"password", "secret"},
        {" PassWord ", "secret"},
        {"dbname", "postgresql://user:secret@localhost/db"},
        {"dbname", "postgres://localhost/db?sslmode=disable&password=secret"},
        {"uri", "postgresql://localhost/db?PASSWORD=secret"},
        {"options", "postgresql://u:secret@h/db"},
        {"dbname", "host=/nonexistent-velt-dir password=secret"},
        {"dbname", "host = /nonexistent-velt-dir  PASSWORD = 'sec ret'"},
        {"uri", "user='a b' password=secret"},
    };
    for (auto& C : Refused) {
        std::string Direct;
        try {
            CheckNoPassword(C.Key, C.Value);
            ADD_FAILURE() << "not refused: " << C.Key << "=" << C.Value;
        } catch (const EDatabaseError& E) {
            Direct = E.Message();
        }
        EXPECT_NE(Direct.find("PGPASSWORD"), std::string::npos) << Direct;
        EXPECT_EQ(Direct.find("secret"), std::string::npos) << Direct;
        EXPECT_EQ(Direct.find("sec ret"), std::string::npos) << Direct;

        // The connect wrapper refuses the same before any connection is tried
        // (the hosts given do not exist, so a connect would fail otherwise).
        TDbConnectParams P;
        P.Kind = TDriverKind::dkPostgreSQL;
        P.Keywords.emplace_back("host", "/nonexistent-velt-dir");
        P.Keywords.emplace_back(std::string(C.Key) == "uri" ? "dbname" : C.Key, C.Value);
        try {
            DbConnect(P);
            ADD_FAILURE() << "connected: " << C.Key << "=" << C.Value;
        } catch (const EDatabaseError& E) {
            EXPECT_NE(E.Message().find("PGPASSWORD"), std::string::npos) << E.Message();
            EXPECT_EQ(E.Message().find("secret"), std::string::npos) << E.Message();
        }

        // A TDatabase drops the line as it comes, naming itself.
        TDatabase D(nullptr);
        D.SetDatabaseName("Shop");
        D.SetDriverKind(TDriverKind::dkPostgreSQL);
        D.Params()->Add("host=/nonexistent-velt-dir");
        try {
            D.Params()->Add(std::string(C.Key) + "=" + C.Value);
            ADD_FAILURE() << "kept: " << C.Key << "=" << C.Value;
        } catch (const EDatabaseError& E) {
            EXPECT_EQ(E.Message().rfind("TDatabase Shop: passwords are not taken", 0), 0u) << E.Message();
            EXPECT_EQ(E.Message().find("secret"), std::string::npos) << E.Message();
        }
        EXPECT_EQ(D.Params()->Count(), 1);
    }

    // Settings that only look alike pass.
    Case Allowed[] = {
        {"dbname", "postgresql://user@localhost/db?sslmode=require"},
        {"dbname", "shop"},
        {"user", "password"},
        {"options", "-c password_encryption=scram-sha-256"},
        {"dbname", "host=h user=password"},
        {"dbname", "host='a password=b' user=u"},
        {"passfile", "/home/u/.pgpass"},
    };
    for (auto& C : Allowed) EXPECT_NO_THROW(CheckNoPassword(C.Key, C.Value)) << C.Key << "=" << C.Value;
}

TEST(Uris, AUriWithAPasswordIsRefusedWithoutShowingIt) {
    TTable T(nullptr);
    T.SetDatabaseName("postgresql://user:secret@localhost/db?password=other");
    T.SetTableName("t");
    try {
        T.Open();
        FAIL() << "no exception";
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message().find("secret"), std::string::npos) << E.Message();
        EXPECT_EQ(E.Message().find("other"), std::string::npos) << E.Message();
        EXPECT_NE(E.Message().find("PGPASSWORD"), std::string::npos) << E.Message();
    }
}

TEST(ParamMarkers, NamedMarkersOutsideQuotesAndComments) {
    struct Case {
        const char* Sql;
        std::vector<std::string> Names;
    } Cases[] = {
        {"SELECT * FROM t WHERE a = :a AND b = :b_2", {"a", "b_2"}},
        {"SELECT ':no', \":no\" FROM t WHERE x = :yes", {"yes"}},
        {"SELECT 'it''s :no' WHERE x = :yes", {"yes"}},
        {"SELECT a::text, b FROM t -- :no\nWHERE c = :c /* :no */", {"c"}},
        {"SELECT $$ :no $$, $tag$ :no $tag$ WHERE a = :a", {"a"}},
        {"SELECT E'\\' :no' WHERE a = :a", {"a"}},
        {"SELECT x FROM t WHERE a = :a OR b = :a", {"a", "a"}},
        {"SELECT 1", {}},
    };
    for (auto& C : Cases) {
        std::vector<std::string> Names;
        auto Pieces = SplitParamMarkers(C.Sql, Names);
        EXPECT_EQ(Names, C.Names) << C.Sql;
        ASSERT_EQ(Pieces.size(), Names.size() + 1) << C.Sql;
    }
    std::vector<std::string> Names;
    auto Pieces = SplitParamMarkers("a = :x AND b::int = 1", Names);
    EXPECT_EQ(Pieces[0], "a = ");
    EXPECT_EQ(Pieces[1], " AND b::int = 1");
}

TDbCapabilities FakeCapabilities() {
    TDbCapabilities C;
    C.Local = true;
    C.NullsSortFirst = true;
    C.ParamMarker = '$';
    return C;
}

class TFakeConnection : public TDbConnection {
public:
    TFakeConnection() : TDbConnection(FakeCapabilities(), SqliteDialect()) {}
    int64_t Execute(const std::string&, const TDbParams&) override { return 0; }
    std::unique_ptr<TDbCursor> OpenCursor(const std::string&, const TDbParams&) override { return nullptr; }
    TDbTableInfo TableInfo(const std::string&) override { return {}; }
    std::vector<TDbIndexInfo> Indexes(const std::string&) override { return {}; }
    bool IsBroken() const override { return false; }
    std::string DisplayName() const override { return "fake"; }
};

std::vector<std::string> Render(const std::vector<TSqlFragment>& Phases) {
    TFakeConnection C;
    std::vector<std::string> R;
    for (auto& P : Phases) {
        TDbParams Params;
        std::string S = P.Render(C, Params);
        for (auto& V : Params) S += V.IsNull() ? " [null]" : " [" + std::to_string(V.AsInteger()) + "]";
        R.push_back(S);
    }
    return R;
}

TEST(Keyset, EachPhaseIsAnEqualityPrefixAndOneRange) {
    std::vector<TOrderColumn> Order{{"\"a\"", 0, false}, {"id", 1, true}};
    TDbRow Key{TDbValue::Integer(5), TDbValue::Integer(9)};
    // NULLs first (ascending): nothing NULL comes after 5.
    EXPECT_EQ(Render(KeysetPhases(Order, Key, true, true)),
              (std::vector<std::string>{"\"a\" = $1 AND id > $2 [5] [9]", "\"a\" > $1 [5]"}));
    // NULLs last: the NULL rows follow.
    EXPECT_EQ(Render(KeysetPhases(Order, Key, true, false)),
              (std::vector<std::string>{"\"a\" = $1 AND id > $2 [5] [9]", "\"a\" > $1 [5]", "\"a\" IS NULL"}));
    EXPECT_EQ(Render(KeysetPhases(Order, Key, false, false)),
              (std::vector<std::string>{"\"a\" = $1 AND id < $2 [5] [9]", "\"a\" < $1 [5]"}));
    // From a NULL: the other NULLs, then the values where NULLs sort low.
    TDbRow NullKey{TDbValue(), TDbValue::Integer(9)};
    EXPECT_EQ(Render(KeysetPhases(Order, NullKey, false, true)),
              (std::vector<std::string>{"\"a\" IS NULL AND id < $1 [9]"}));
    EXPECT_EQ(Render(KeysetPhases(Order, NullKey, true, true)),
              (std::vector<std::string>{"\"a\" IS NULL AND id > $1 [9]", "\"a\" IS NOT NULL"}));
    // A NOT NULL column has no NULL phase.
    Order[0].NotNull = true;
    EXPECT_EQ(KeysetPhases(Order, Key, true, false).size(), 2u);
}

TEST(Keyset, InnerNullableColumnsFollowTheNullRules) {
    std::vector<TOrderColumn> Order{{"a", 0, true}, {"b", 1, false}, {"id", 2, true}};
    TDbRow Key{TDbValue::Integer(1), TDbValue(), TDbValue::Integer(3)};
    EXPECT_EQ(Render(KeysetPhases(Order, Key, true, false)),
              (std::vector<std::string>{"a = $1 AND b IS NULL AND id > $2 [1] [3]", "a > $1 [1]"}));
    EXPECT_EQ(Render(KeysetPhases(Order, Key, true, true)),
              (std::vector<std::string>{"a = $1 AND b IS NULL AND id > $2 [1] [3]", "a = $1 AND b IS NOT NULL [1]",
                                        "a > $1 [1]"}));
}

TEST(Keyset, RowValuesJoinTheLevelsNoNullCanStop) {
    std::vector<TOrderColumn> Order{{"a", 0, false}, {"b", 1, false}, {"id", 2, true}};
    TDbRow Key{TDbValue::Integer(1), TDbValue::Integer(2), TDbValue::Integer(3)};
    // b may be NULL, so only (b, id) is one comparison.
    EXPECT_EQ(Render(KeysetPhases(Order, Key, true, false, true)),
              (std::vector<std::string>{"a = $1 AND (b, id) > ($2, $3) [1] [2] [3]", "a = $1 AND b IS NULL [1]",
                                        "a > $1 [1]", "a IS NULL"}));
    Order[1].NotNull = true;
    EXPECT_EQ(Render(KeysetPhases(Order, Key, false, false, true)),
              (std::vector<std::string>{"(a, b, id) < ($1, $2, $3) [1] [2] [3]"}));
    TDbRow NullB{TDbValue::Integer(1), TDbValue(), TDbValue::Integer(3)};
    Order[1].NotNull = false;
    EXPECT_EQ(Render(KeysetPhases(Order, NullB, true, false, true)),
              (std::vector<std::string>{"a = $1 AND b IS NULL AND id > $2 [1] [3]", "a > $1 [1]", "a IS NULL"}));
}

TEST(SqliteConnection, AMissingFileIsAnErrorNotANewDatabase) {
    auto Path = std::filesystem::temp_directory_path() / ("velt-missing-" + veltdb::UniqueSuffix() + ".sqlite");
    TTable T(nullptr);
    T.SetDatabaseName(Path.string());
    T.SetTableName("t");
    try {
        T.Open();
        FAIL() << "no exception";
    } catch (const EDatabaseError& E) {
        EXPECT_NE(E.Message().find("Cannot open database"), std::string::npos) << E.Message();
        EXPECT_EQ(E.ResultCode(), SQLITE_CANTOPEN) << E.Message();
    }
    EXPECT_FALSE(std::filesystem::exists(Path));
}

TEST(SqliteConnection, AFileThatIsNoDatabaseIsAnError) {
    auto Path = std::filesystem::temp_directory_path() / ("velt-junk-" + veltdb::UniqueSuffix() + ".sqlite");
    std::ofstream(Path) << "this is not a database file, just some text that is long enough to be read";
    TQuery Q(nullptr);
    Q.SetDatabaseName(Path.string());
    Q.SQL()->SetText("SELECT 1");
    try {
        Q.Open();
        ADD_FAILURE() << "no exception";
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.ResultCode(), SQLITE_NOTADB) << E.Message();
    }
    std::filesystem::remove(Path);
}

TEST(SqliteConnection, ExpressionColumnsTakeTheTypeOfTheirValues) {
    auto Db = veltdb::TestDb::Sqlite();
    TQuery Q(nullptr);
    Q.SetDatabaseName(Db->DatabaseName());
    Q.SQL()->SetText("SELECT 1 + 1 AS n, 'a' || 'b' AS s, 1.5 * 2 AS f, COUNT(*) AS c");
    Q.Open();
    EXPECT_EQ(Q.FieldByName("n")->DataType(), TFieldType::ftLargeint);
    EXPECT_EQ(Q.FieldByName("s")->DataType(), TFieldType::ftString);
    EXPECT_EQ(Q.FieldByName("f")->DataType(), TFieldType::ftFloat);
    EXPECT_EQ(Q.FieldByName("f")->AsString(), "3");
    EXPECT_EQ(Q.FieldByName("s")->AsString(), "ab");
    EXPECT_EQ(Q.RecordCount(), 1);
}

TEST(SqliteConnection, TablesWithoutRowidUseTheirPrimaryKey) {
    auto Db = veltdb::TestDb::Sqlite();
    Db->Exec("CREATE TABLE w (code TEXT PRIMARY KEY, n INTEGER) WITHOUT ROWID;"
             "INSERT INTO w VALUES ('b', 1), ('a', 1), ('c', 0);"
             "CREATE TABLE r (code TEXT PRIMARY KEY, n INTEGER);"
             "INSERT INTO r VALUES ('b', 1), ('a', 1), ('c', 0);");
    for (const char* Name : {"w", "r"}) {
        TTable T(nullptr);
        T.SetDatabaseName(Db->DatabaseName());
        T.SetTableName(Name);
        T.Open();
        std::string S;
        for (T.First(); !T.EOF(); T.Next()) S += T.FieldByName("code")->AsString();
        EXPECT_EQ(S, "abc") << Name;
        ASSERT_EQ(T.GetIndexFieldCount(), 1);
        EXPECT_EQ(T.GetIndexField(0)->FieldName(), "code");
        T.SetIndexFieldNames("n");
        S.clear();
        for (T.First(); !T.EOF(); T.Next()) S += T.FieldByName("code")->AsString();
        EXPECT_EQ(S, Name == std::string("w") ? "cab" : "cba") << Name;   // ties: key or rowid
    }
}

TEST(FaultInjection, AFailingDriverCallLeavesTheDataSetClosed) {
    auto Db = veltdb::TestDb::Sqlite();
    Db->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t VALUES (1), (2);");
    TTable T(nullptr);
    T.SetDatabaseName(Db->DatabaseName());
    T.SetTableName("t");
    std::string Fail = "open";
    DbSetFaultHook([&](const char* Op) {
        if (Fail == Op) throw EDatabaseError("injected");
    });
    EXPECT_THROW(T.Open(), EDatabaseError);
    EXPECT_FALSE(T.Active());
    EXPECT_EQ(T.FieldCount(), 0);
    Fail = "";
    T.Open();
    Fail = "fetch";
    EXPECT_THROW(T.Last(), EDatabaseError);
    Fail = "";
    T.Last();
    EXPECT_EQ(T.FieldByName("id")->AsInteger(), 2);
    Fail = "tableinfo";
    T.Close();
    EXPECT_THROW(T.Open(), EDatabaseError);
    DbSetFaultHook(nullptr);
}

// Whether Op can be called on a T from outside the call boundary.
template <class T> concept CallsExecute = requires(T& C) { C.Execute(std::string(), TDbParams()); };
template <class T> concept CallsOpenCursor = requires(T& C) { C.OpenCursor(std::string(), TDbParams()); };
template <class T> concept CallsTableInfo = requires(T& C) { C.TableInfo(std::string()); };
template <class T> concept CallsBeginBatch = requires(T& C) { C.BeginBatch(); };
template <class T> concept CallsEndBatch = requires(T& C) { C.EndBatch(); };
template <class T> concept CallsIsBroken = requires(const T& C) { C.IsBroken(); };
template <class T> concept CallsNext = requires(T& C, TDbRow& R) { C.Next(R); };
template <class T> concept CallsColumn = requires(const T& C) { C.Column(0); };

TEST(Wrappers, DriverMembersAreReachableOnlyThroughTheWrappers) {
    EXPECT_FALSE(CallsExecute<TDbConnection>);
    EXPECT_FALSE(CallsOpenCursor<TDbConnection>);
    EXPECT_FALSE(CallsTableInfo<TDbConnection>);
    EXPECT_FALSE(CallsBeginBatch<TDbConnection>);
    EXPECT_FALSE(CallsEndBatch<TDbConnection>);
    EXPECT_FALSE(CallsIsBroken<TDbConnection>);
    EXPECT_FALSE(CallsNext<TDbCursor>);
    EXPECT_FALSE(CallsColumn<TDbCursor>);
}

TEST(Wrappers, RejectEmptyStatementsAndTableNames) {
    auto Db = veltdb::TestDb::Sqlite();
    EXPECT_THROW(DbExecute(Db->Connection(), "  "), EDatabaseError);
    EXPECT_THROW(DbOpenCursor(Db->Connection(), ""), EDatabaseError);
    EXPECT_THROW(DbTableInfo(Db->Connection(), ""), EDatabaseError);
    EXPECT_THROW(DbOpenCursor(Db->Connection(), "SELECT 1; SELECT 2"), EDatabaseError);
    auto C = DbOpenCursor(Db->Connection(), "SELECT 1 AS a, 2 AS b");
    EXPECT_EQ(DbColumnCount(*C), 2);
    EXPECT_EQ(DbColumn(*C, 1).Name, "b");
    EXPECT_THROW(DbColumn(*C, 2), EDatabaseError);
    EXPECT_THROW(DbColumn(*C, -1), EDatabaseError);
}

TEST(Aliases, AnAliasNamesADatabase) {
    auto Db = veltdb::TestDb::Sqlite();
    Db->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY); INSERT INTO t VALUES (7);");
    SetDatabaseAlias("SHOP", Db->DatabaseName());
    TTable T(nullptr);
    T.SetDatabaseName("shop");
    T.SetTableName("t");
    T.Open();
    EXPECT_EQ(T.FieldByName("id")->AsInteger(), 7);
    T.Close();
    SetDatabaseAlias("SHOP", "");
    EXPECT_THROW(T.Open(), EDatabaseError);
}

} // namespace
