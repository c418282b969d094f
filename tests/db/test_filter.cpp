// Dataset filters on every driver: what filter text means on tables and
// queries, how quoted text reads, long and deep filters, rejected filters,
// and the condition handed to applications that write their own SQL.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/DB.h"
#include "platform/db/DBFilter.h"
#include "platform/db/DBTables.h"
#include "tests/support/DbFixture.h"

using namespace platform;
using veltdb::DbTest;

namespace {

// The fields of the filter builder's examples: qty (integer), name
// (string), paid (date), plus a name with a blank and a plain integer.
const char* Schema =
    "CREATE TABLE item (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER, paid DATE,"
    " \"First Name\" VARCHAR(20), a INTEGER);"
    "INSERT INTO item VALUES (1, 'ab', 1, '2024-01-05', 'x', 1);"
    "INSERT INTO item VALUES (2, 'AB', 2, NULL, 'X', 0);"
    "INSERT INTO item VALUES (3, 'abc', 5, '2024-02-01', 'z', 0);"
    "INSERT INTO item VALUES (4, 'Abc', 10, '2024-03-01', 'z', 1);"
    "INSERT INTO item VALUES (5, 'xaby', 11, NULL, 'z', 0);"
    "INSERT INTO item VALUES (6, 'XABY', 100, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (7, 'a_bzc', 101, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (8, 'axbzc', 0, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (9, '50%off', 3, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (10, '50xoff', 4, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (11, 'a*b', 5, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (12, 'a*bc', 6, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (13, 'O''Brien', 7, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (14, NULL, 8, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (15, '', 9, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (16, 'a?c', 12, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (17, 'Smith', 20, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (18, 'smithy', 3, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (19, 'a\xC3\xA9', 1, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (20, 'A\xC3\x89', 2, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (21, 'Ana', 0, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (22, 'ab*', 0, '2023-12-31', 'z', 0);"
    "INSERT INTO item VALUES (23, 'C:\\temp', 0, '2023-12-31', 'z', 0);";

struct TCase {
    const char* Filter;
    std::vector<int> Rows;
};

// The builder's worked examples (the conditions it returns), and what they
// mean on the rows above.
const std::vector<int> AllNamed = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23};
const TCase WorkedExamples[] = {
    {"UPPER(name) STARTING WITH 'AB'", {1, 2, 3, 4, 22}},
    {"name CONTAINING 'ab'", {1, 2, 3, 4, 5, 6, 22}},
    {"name LIKE '%ab%'", {1, 3, 5, 22}},
    {"UPPER(name) LIKE '%AB%'", {1, 2, 3, 4, 5, 6, 22}},
    {"UPPER(name) LIKE 'A_C'", {3, 4, 16}},
    {"UPPER(name) LIKE 'A\\_B%C'", {7}},
    {"UPPER(name) LIKE '50\\%%OFF'", {9}},
    {"UPPER(name) STARTING WITH 'A*B'", {11, 12}},
    {"UPPER(name) = 'A*B'", {11}},
    {"UPPER(name) = 'O\\'BRIEN'", {13}},
    {"UPPER(name) CONTAINING 'AB'", {1, 2, 3, 4, 5, 6, 22}},
    {"UPPER(name) LIKE 'AB%'", {1, 2, 3, 4, 22}},
    {"UPPER(name) STARTING WITH ''", AllNamed},
    {"name CONTAINING ''", AllNamed},
    {"UPPER(name) LIKE '%A'", {21}},
    {"UPPER(name) LIKE 'A?C'", {16}},
    {"UPPER(name) = 'AB*'", {22}},
    {"UPPER(name) = ''", {15}},
    {"name IS NULL", {14}},
    {"qty > 100", {7}},
    {"UPPER([First Name]) = 'X'", {1, 2}},
    {"a = 1 OR UPPER(name) = 'XABY'", {1, 4, 5, 6}},
    {"a = 1 AND UPPER(name) = 'ABC'", {4}},
    {"a = 1", {1, 4}},
    // The filter grid's examples.
    {"qty >= 10 OR UPPER(name) STARTING WITH 'SM'", {4, 5, 6, 7, 16, 17, 18}},
    {"qty > 10 AND name = 'Smith'", {17}},
    {"paid IS NULL", {2, 5}},
    {"qty = 1 AND qty = 2", {}},
    {"qty BETWEEN 1 and 5", {1, 2, 3, 9, 10, 11, 18, 19, 20}},
    // The same meaning on every database.
    {"UPPER(name) = 'A\xC3\x89'", {19, 20}},             // UPPER changes every letter
    {"UPPER(name) = 'A\xC3\xA9'", {}},
    {"name CONTAINING '\xC3\xA9'", {19, 20}},            // and CONTAINING ignores every letter's case
    {"name LIKE 'ab%'", {1, 3, 22}},                     // LIKE matches case
    {"name STARTING WITH 'A'", {2, 4, 20, 21}},          // and so does STARTING WITH
    {"name < 'B'", {2, 4, 9, 10, 15, 20, 21}},           // text orders by bytes
    {"paid = '2024-01-05'", {1}},                        // dates as ISO text
    {"paid > '2024-01-31'", {3, 4}},
    {"NOT (paid > '2024-01-31')", {1, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}},
    {"name = 'C:\\temp'", {23}},                          // an inner backslash is itself
};

class FilterTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (!Db) return;
        Db->Exec(Schema);
        Owner = std::make_unique<TComponent>(nullptr);
        Items = new TTable(Owner.get());
        Items->SetName("Items");
        Items->SetDatabaseName(Db->DatabaseName());
        Items->SetTableName("item");
        Query = new TQuery(Owner.get());
        Query->SetName("ItemQuery");
        Query->SetDatabaseName(Db->DatabaseName());
        Query->SQL()->SetText("SELECT id, name, qty, paid, \"First Name\", a FROM item WHERE id < 100 ORDER BY id");
    }
    void TearDown() override { Owner.reset(); }

    static std::vector<int> Walk(TDataSet* D) {
        std::vector<int> R;
        for (D->First(); !D->EOF(); D->Next()) R.push_back(D->FieldByName("id")->AsInteger());
        return R;
    }
    int Id(TDataSet* D) { return D->FieldByName("id")->AsInteger(); }

    std::unique_ptr<TComponent> Owner;
    TTable* Items = nullptr;
    TQuery* Query = nullptr;
};

TEST_P(FilterTest, WorkedExamplesReturnTheRowsTheyMeanOnTablesAndQueries) {
    for (TDataSet* D : {static_cast<TDataSet*>(Items), static_cast<TDataSet*>(Query)}) {
        D->Open();
        D->SetFiltered(true);
        for (const TCase& C : WorkedExamples) {
            SCOPED_TRACE(D->Name() + ": " + C.Filter);
            D->SetFilter(C.Filter);
            EXPECT_EQ(Walk(D), C.Rows);
            EXPECT_EQ(D->RecordCount(), int(C.Rows.size()));
        }
        D->Close();
    }
}

TEST_P(FilterTest, QuotedTextReadsAsTheBuilderQuotesIt) {
    Db->Exec("CREATE TABLE v (id INTEGER PRIMARY KEY, s VARCHAR(20));"
             "INSERT INTO v VALUES (1, 'C:\\temp'), (2, 'C:\\'), (3, 'O''Brien'), (4, 'a\\\\b'),"
             " (5, 'x\\'), (6, '\\\\'), (7, 'A*B'), (8, 'C:temp'), (9, 'it''s\\');");
    TTable T(Owner.get());
    T.SetDatabaseName(Db->DatabaseName());
    T.SetTableName("v");
    T.Open();
    T.SetFiltered(true);
    const TCase Cases[] = {
        {"s = 'C:\\temp'", {1}},          // not C:temp
        {"s = 'C:\\\\'", {2}},            // the doubled trailing backslash is one
        {"s = 'O\\'Brien'", {3}},
        {"s = \"O'Brien\"", {3}},
        {"s = 'a\\\\b'", {4}},            // an inner pair stands for itself
        {"s = 'x\\\\'", {5}},
        {"s = '\\\\\\\\'", {6}},
        {"s = 'A*B'", {7}},
        {"s = 'it\\'s\\\\'", {9}},
        {"s LIKE 'C:\\\\%'", {1, 2}},     // in a pattern a pair is an escaped backslash
        {"s LIKE 'x\\\\\\\\'", {5}},
        {"s LIKE '%\\'%'", {3, 9}},
        {"s STARTING WITH 'C:\\\\'", {1, 2}},   // trailing, so one backslash
        {"s STARTING WITH 'C:'", {1, 2, 8}},
        {"s CONTAINING '\\\\b'", {4}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Filter);
        T.SetFilter(C.Filter);
        EXPECT_EQ(Walk(&T), C.Rows);
    }
}

// Position of the fault, as the message names it.
std::string Position(const EDatabaseError& E) {
    const std::string& M = E.Message();
    size_t P = M.find("position ");
    if (P == std::string::npos) return "none";
    size_t End = M.find(':', P);
    return M.substr(P + 9, End - P - 9);
}

TEST_P(FilterTest, BadFiltersAreRefusedWithTheirPositionAndChangeNothing) {
    const struct {
        std::string Filter;
        const char* Position;
    } Cases[] = {
        {"name = ", "8"},
        {"name = 'x'; DROP TABLE item", "11"},
        {"name = 'x' -- c", "12"},
        {"name LIKE 'ab\\\\'", "11"},                        // the pattern ends in a lone escape
        {"name LIKE 'ab\\\\\\\\\\\\'", "11"},
        {"name = 'open", "8"},
        {"name = 'open\\'", "8"},
        {std::string("name = 'n1\0zzz'", 15), "11"},          // a NUL would cut the value
        {std::string("name CONTAINING '\0abc'", 22), "18"},
        {"name STARTING WITH 'x' AND paid = 2024", "35"},   // a number no date reads as
        {"5 BETWEEN qty AND paid", "1"},                     // the number meets each end, paid too
        {"qty = 1.5", "7"},
        {"'a' = 'a'", "1"},
        {"(name = 'x'", "12"},
        {"nosuch = 1 OR qty = 2", "1"},
        {"qty = 1 OR OR qty = 2", "12"},
        {"NOT", "4"},
    };
    for (TDataSet* D : {static_cast<TDataSet*>(Items), static_cast<TDataSet*>(Query)}) {
        D->Open();
        D->SetFilter("qty < 6");
        D->SetFiltered(true);
        D->First();
        D->Next();
        D->Next();
        const int Current = Id(D);
        for (auto& C : Cases) {
            SCOPED_TRACE(D->Name() + ": " + C.Filter);
            try {
                D->SetFilter(C.Filter);
                ADD_FAILURE() << "accepted";
            } catch (const EDatabaseError& E) {
                EXPECT_EQ(Position(E), C.Position) << E.Message();
            }
            EXPECT_EQ(D->Filter(), "qty < 6");
            EXPECT_EQ(Id(D), Current);
            EXPECT_EQ(D->RecordCount(), 13);
        }
        EXPECT_EQ(Walk(D), (std::vector<int>{1, 2, 3, 8, 9, 10, 11, 18, 19, 20, 21, 22, 23}));
        D->Close();
    }
}

TEST_P(FilterTest, AFilterOfThousandsOfConditionsApplies) {
    Db->Exec("CREATE TABLE n (id INTEGER PRIMARY KEY, k INTEGER);"
             "INSERT INTO n WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < 5000)"
             " SELECT i, i % 7 FROM s;");
    TTable T(Owner.get());
    T.SetDatabaseName(Db->DatabaseName());
    T.SetTableName("n");
    T.Open();
    T.SetFiltered(true);
    auto Build = [](int N, const std::string& Each, const std::string& Connector) {
        std::string F;
        for (int I = 1; I <= N; ++I) {
            if (I > 1) F += Connector;
            F += Each + std::to_string(I);
        }
        return F;
    };
    for (int N : {1000, 4000}) {
        SCOPED_TRACE(N);
        T.SetFilter(Build(N, "id = ", " OR "));
        EXPECT_EQ(T.RecordCount(), N);
        T.SetFilter(Build(N, "id <> ", " AND "));
        EXPECT_EQ(T.RecordCount(), 5000 - N);
        // As the filter grid joins rows: each row's own connector.
        std::string Mixed;
        for (int I = 1; I <= N; ++I) {
            if (I > 1) Mixed += I % 2 ? " OR " : " AND ";
            Mixed += I % 2 ? "id = " + std::to_string(I) : "k <> 9";
        }
        T.SetFilter(Mixed);
        EXPECT_EQ(T.RecordCount(), (N + 1) / 2);
    }
    T.First();
    EXPECT_EQ(T.FieldByName("id")->AsInteger(), 1);
}

TEST_P(FilterTest, DeepNestingIsRefusedWithItsPositionNotByACrash) {
    Items->Open();
    Items->SetFilter("qty < 6");
    Items->SetFiltered(true);
    Items->Last();
    const int Current = Id(Items);
    auto Repeat = [](const std::string& S, int N) {
        std::string R;
        R.reserve(S.size() * size_t(N));
        for (int I = 0; I < N; ++I) R += S;
        return R;
    };
    const int Deep = 100000;
    const struct {
        std::string Filter;
        std::string Position;
    } Cases[] = {
        {Repeat("NOT ", Deep) + "qty = 1", std::to_string(4 * 256 + 1)},
        {Repeat("(", Deep) + "qty = 1" + Repeat(")", Deep), std::to_string(257)},
        {Repeat("UPPER(", Deep) + "name" + Repeat(")", Deep) + " = 'A'", std::to_string(6 * 257)},
        {Repeat("qty = 1 AND (", Deep) + "qty = 1" + Repeat(")", Deep), std::to_string(13 * 257)},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Filter.substr(0, 20));
        try {
            Items->SetFilter(C.Filter);
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& E) {
            EXPECT_EQ(Position(E), C.Position) << E.Message();
        }
        EXPECT_EQ(Items->Filter(), "qty < 6");
        EXPECT_EQ(Id(Items), Current);
    }
    // Nesting that only repeats itself is no deeper in SQL.
    Items->SetFilter(Repeat("NOT ", 200) + "(" + Repeat("UPPER(", 50) + "name" + Repeat(")", 50) + " = 'AB')");
    EXPECT_EQ(Walk(Items), (std::vector<int>{1, 2}));
}

TEST_P(FilterTest, AQueryKeepsItsCurrentRecordWhereTheFilterKeepsIt) {
    Query->Open();
    while (Id(Query) != 11) Query->Next();
    Query->SetFiltered(true);
    Query->SetFilter("qty <= 5");
    EXPECT_EQ(Id(Query), 11);
    EXPECT_EQ(Query->RecNo(), 7);   // 1, 2, 3, 8, 9, 10, 11
    Query->SetFilter("qty > 5");
    EXPECT_EQ(Id(Query), 4);        // 11 is gone: the first row
    Query->SetFiltered(false);
    EXPECT_EQ(Id(Query), 4);
    EXPECT_EQ(Query->RecordCount(), 23);
    // The statement's own parameters and the filter's are bound together.
    Query->Close();
    Query->SQL()->SetText("SELECT id, name FROM item WHERE qty > :q ORDER BY id");
    Query->ParamByName("q")->SetAsInteger(10);
    Query->SetFilter("name CONTAINING 'a'");
    Query->SetFiltered(true);
    Query->Open();
    EXPECT_EQ(Walk(Query), (std::vector<int>{5, 6, 7, 16}));
}

TEST_P(FilterTest, TablesKeepTheCurrentRecordWhereTheFilterKeepsIt) {
    Items->Open();
    Items->SetFiltered(true);
    Items->SetFilter("qty <= 5");
    while (Id(Items) != 11) Items->Next();
    Items->SetFilter("qty <= 6");
    EXPECT_EQ(Id(Items), 11);
    Items->SetFilter("qty > 5");
    EXPECT_EQ(Id(Items), 4);
}

// A grid of three rows: the first page of a new filter holds three records.
// Whether the current record stays is told from that page where the order
// allows, else by asking the database; the answer must be the same.
TEST_P(FilterTest, TheCurrentRecordStaysWhereTheNewFilterKeepsItWhereverItFalls) {
    struct TKeep {
        const char* Order;
        const char* From;
        int At;
        const char* To;
        int Expected;   // 0: the first record of the new filter
    };
    const TKeep Cases[] = {
        {"", "qty <= 5", 3, "qty < 10", 3},                        // in the first page
        {"", "qty >= 0", 4, "qty = 5 OR qty >= 11", 0},            // before the page's last, gone
        {"", "qty >= 0", 17, "qty >= 10", 17},                     // beyond the page, kept
        {"", "qty >= 0", 17, "qty < 10", 0},                       // beyond the page, gone
        {"qty", "qty >= 0", 16, "qty >= 5", 16},                   // an order of whole numbers
        {"qty", "qty >= 0", 10, "qty >= 5", 0},
        {"name", "qty >= 0", 5, "qty >= 10", 5},                   // text: the database is asked
        {"name", "qty >= 0", 9, "qty >= 10", 0},
    };
    auto* Source = new TDataSource(Owner.get());
    Source->SetDataSet(Items);
    TDataLink Grid;
    Grid.SetDataSource(Source);
    Grid.SetBufferCount(3);
    for (const TKeep& C : Cases) {
        SCOPED_TRACE(std::string(C.Order) + ": " + C.From + " at " + std::to_string(C.At) + ", then " + C.To);
        Items->Close();
        Items->SetIndexFieldNames(C.Order);
        Items->SetFilter(C.From);
        Items->SetFiltered(true);
        Items->Open();
        while (!Items->EOF() && Id(Items) != C.At) Items->Next();
        ASSERT_EQ(Id(Items), C.At);
        Items->SetFilter(C.To);
        int Got = Id(Items);
        int RecNo = Items->RecNo();
        Items->First();
        int Expected = C.Expected ? C.Expected : Id(Items);
        EXPECT_EQ(Got, Expected);
        // The window is whole either way: the record's place, and a walk
        // from it to the end.
        while (Id(Items) != Expected) Items->Next();
        EXPECT_EQ(RecNo, Items->RecNo());
    }
}

TEST_P(FilterTest, ApplicationsGetTheConditionWithItsValuesBound) {
    Items->Open();
    // A doubled quote is no escape: the second literal is one too many.
    const std::string Filter = "name <> 'x''; DELETE FROM item --'";
    TFilterSql W = FilterToWhere(*Items, "UPPER(name) STARTING WITH 'A' AND name <> 'DROP' AND qty >= 5", 2);
    EXPECT_EQ(W.Where.find("DROP"), std::string::npos) << W.Where;
    EXPECT_EQ(W.Where.find("'A'"), std::string::npos) << W.Where;
    TDbParams P{TDbValue::Integer(12)};
    P.insert(P.end(), W.Params.begin(), W.Params.end());
    std::string Sql = "SELECT id FROM item WHERE id < " + DbPlaceholder(*Items->Connection(), 1) + " AND " + W.Where +
                      " ORDER BY id";
    auto Cursor = DbOpenCursor(*Items->Connection(), Sql, P);
    std::vector<int> Got;
    TDbRow Row;
    while (DbFetch(*Cursor, Row))
        Got.push_back(int(Row[0].Kind() == TDbValueKind::Integer ? Row[0].AsInteger() : std::stoi(Row[0].AsText())));
    EXPECT_EQ(Got, (std::vector<int>{3, 4, 7, 11}));
    // The same refusals as a dataset's filter, and a closed dataset has none.
    EXPECT_THROW(FilterToWhere(*Items, Filter), EDatabaseError);
    Items->Close();
    EXPECT_THROW(FilterToWhere(*Items, "qty = 1"), EDatabaseError);
}

// A server that reads backslashes in quoted statement text as escapes runs
// the same filters: no pattern escape is ever statement text.
TEST_P(FilterTest, PatternFiltersWorkWhateverTheServerMakesOfBackslashes) {
    if (IsLocal()) GTEST_SKIP() << "a server setting";
    TTable T(Owner.get());
    T.SetDatabaseName(Db->DatabaseName() + "%20-cstandard_conforming_strings%3Doff");
    T.SetTableName("item");
    T.Open();
    auto Conforming = DbOpenCursor(*T.Connection(), "SHOW standard_conforming_strings");
    TDbRow Row;
    ASSERT_TRUE(DbFetch(*Conforming, Row));
    ASSERT_EQ(Row[0].AsText(), "off");
    Conforming.reset();
    T.SetFiltered(true);
    const TCase Cases[] = {
        {"UPPER(name) LIKE 'A\\_B%C'", {7}},
        {"name CONTAINING 'ab'", {1, 2, 3, 4, 5, 6, 22}},
        {"name STARTING WITH 'C:\\\\'", {23}},
        {"name NOT LIKE '%a%'", {2, 4, 6, 9, 10, 13, 15, 17, 18, 20, 23}},
        {"name = 'C:\\temp'", {23}},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Filter);
        T.SetFilter(C.Filter);
        EXPECT_EQ(Walk(&T), C.Rows);
    }
}

TEST_P(FilterTest, DoubledEqualsIsRefusedWithItsPosition) {
    Items->Open();
    Items->SetFiltered(true);
    for (const char* F : {"qty == 5", "qty = 1 OR name == 'ab'"}) {
        SCOPED_TRACE(F);
        try {
            Items->SetFilter(F);
            ADD_FAILURE() << "accepted";
        } catch (const EDatabaseError& E) {
            EXPECT_EQ(E.Message(), std::string("Items: Filter error at position ") +
                                       (F[5] == '=' ? "5" : "17") + ": '==' is not an operator (equality is '=').");
        }
        EXPECT_EQ(Items->Filter(), "");
    }
    TFilterSql Sql;
    EXPECT_THROW(Sql = FilterToWhere(*Items, "qty == 5"), EDatabaseError);
}

// A local column declared with a type name of integer affinity holds text
// codes beside its numbers; a server's integer column holds numbers only.
// Quoted text compares as the database compares it with the column, and
// text no value of the column can be simply matches nothing.
TEST_P(FilterTest, QuotedTextMeetingANumericColumnComparesAsTheDatabaseDoes) {
    Db->Exec(std::string("CREATE TABLE codes (id INTEGER PRIMARY KEY, code ") +
             (IsLocal() ? "INTEGER_OR_TEXT" : "INTEGER") + ");"
             "INSERT INTO codes VALUES (1, 5), (3, NULL), (4, 12);" +
             (IsLocal() ? "INSERT INTO codes VALUES (2, 'ANDRAE');" : ""));
    TTable Codes(Owner.get());
    Codes.SetName("Codes");
    Codes.SetDatabaseName(Db->DatabaseName());
    Codes.SetTableName("codes");
    TQuery CodeQuery(Owner.get());
    CodeQuery.SetDatabaseName(Db->DatabaseName());
    CodeQuery.SQL()->SetText("SELECT id, code FROM codes ORDER BY id");
    struct {
        const char* Filter;
        std::vector<int> Local, Server;
    } Cases[] = {
        {"code = 'ANDRAE'", {2}, {}},
        {"'ANDRAE' = code", {2}, {}},
        {"code = '5'", {1}, {1}},
        {"code = 5", {1}, {1}},
        {"code <> 'ANDRAE'", {1, 4}, {1, 4}},
        {"NOT (code = 'ANDRAE')", {1, 4}, {1, 4}},
        {"code = 'ANDRAE' OR id = 3", {2, 3}, {3}},
        {"code < 'ANDRAE'", {1, 4}, {1, 4}},   // text sorts after every number
        {"code >= 'ANDRAE'", {2}, {}},
        {"'ANDRAE' > code", {1, 4}, {1, 4}},
        {"code BETWEEN 'A' AND 'Z'", {2}, {}},
        {"code NOT BETWEEN 1 AND 'Z'", {}, {}},
        {"code BETWEEN 1 AND 'Z'", {1, 2, 4}, {1, 4}},
        {"code BETWEEN 6 AND 'Z'", {2, 4}, {4}},
        {"code IS NULL", {3}, {3}},
    };
    for (TDataSet* D : {static_cast<TDataSet*>(&Codes), static_cast<TDataSet*>(&CodeQuery)}) {
        D->Open();
        EXPECT_TRUE(D->FieldByName("code")->DataType() == TFieldType::ftInteger) << D->Name();
        D->SetFiltered(true);
        for (auto& C : Cases) {
            SCOPED_TRACE(C.Filter);
            D->SetFilter(C.Filter);
            EXPECT_EQ(Walk(D), IsLocal() ? C.Local : C.Server);
        }
        // An unquoted number the type cannot read is the user's mistake.
        EXPECT_THROW(D->SetFilter("code = 1.5"), EDatabaseError);
        D->SetFiltered(false);
        // What the value list offers is located and looked up the same way.
        D->First();
        EXPECT_EQ(D->Locate("code", "ANDRAE", {}), IsLocal());
        EXPECT_EQ(Id(D), IsLocal() ? 2 : 1);
        EXPECT_TRUE(D->Locate("code", "12", {}));
        EXPECT_EQ(Id(D), 4);
        std::string Result;
        bool IsNull = true;
        EXPECT_EQ(D->Lookup("code", {"ANDRAE"}, "id", Result, IsNull), IsLocal());
        if (IsLocal()) {
            EXPECT_EQ(Result, "2");
        }
        EXPECT_EQ(Id(D), 4);
        D->Close();
    }
}

VELT_INSTANTIATE_DB_SUITE(FilterTest);

} // namespace
