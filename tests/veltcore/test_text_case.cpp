// Ignoring letter case beyond ASCII, on each driver: mixed-case French,
// German, Serbian Latin and Greek values filtered (the filter's UPPER and
// CONTAINING, and AppendFilter's conditions), located (whole and partial
// keys, in an order the database seeks and in one it scans) and listed,
// with the same rows on both databases whatever the column's collation and
// however the server folds (a collation, or translate()).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/core/UnicodeCase.h"
#include "platform/db/DBTables.h"
#include "platform/db/DriversInternal.h"
#include "support/DbFixture.h"
#include "veltcore/DBFilterGrid.h"
#include "veltcore/DBLocateEdit.h"
#include "veltcore/Velt_Shared.h"

using namespace platform;
using namespace velt;
using veltdb::DbTest;

namespace {

const std::vector<std::string> Words = {
    "",   // ids count from 1
    "Comité", "COMITÉ", "comité", "Comite", "Straße", "STRASSE", "Čačak", "ČAČAK", "čačak", "Cacak",
    "Ελλάδα", "ΕΛΛΆΔΑ", "ελλαδα", "σοφός", "ΣΟΦΌΣ", "Éclair", "Zeta", "Réseau Géodésique Français 1993"};

using TIds = std::set<int>;

struct TFilterCase {
    std::string Filter;
    TIds Rows;
};

const TFilterCase FilterCases[] = {
    {"UPPER(name) = 'COMITÉ'", {1, 2, 3}},
    {"UPPER(name) = UPPER('comité')", {1, 2, 3}},
    {"UPPER(name) = 'comité'", {}},
    {"name CONTAINING 'omit'", {1, 2, 3, 4}},
    {"name CONTAINING 'MITÉ'", {1, 2, 3}},
    {"name CONTAINING 'čač'", {7, 8, 9}},
    {"UPPER(name) = 'ČAČAK'", {7, 8, 9}},
    {"UPPER(name) STARTING WITH 'ΕΛΛ'", {11, 12, 13}},
    {"UPPER(name) = 'ΕΛΛΆΔΑ'", {11, 12}},
    {"UPPER(name) = 'ΣΟΦΌΣ'", {14, 15}},   // σ and the final ς are both Σ
    {"name CONTAINING 'ς'", {14, 15}},
    {"UPPER(name) = 'STRAßE'", {5}},       // ß has no capital of its own here
    {"UPPER(name) = 'STRASSE'", {6}},
    {"UPPER(name) LIKE 'R_SEAU G%'", {18}},
    {"UPPER(name) LIKE '%ÇAIS%'", {18}},
    {"UPPER(name) > 'ZZ'", {7, 8, 9, 11, 12, 13, 14, 15, 16}},   // by bytes once folded
    {"UPPER(name) BETWEEN 'Α' AND 'ΩΩ'", {11, 12, 13, 14, 15}},
    {"name LIKE 'Com%'", {1, 4}},            // without UPPER, case counts
};

// What the filter grid hands AppendFilter for a typed value ignoring case,
// and what the condition selects.
struct TAppendCase {
    std::string Operator, Value, Condition;
    TIds Rows;
};

const TAppendCase AppendCases[] = {
    {"=", "comité", "UPPER(name) = 'COMITÉ'", {1, 2, 3}},
    {"=", "čač*", "UPPER(name) STARTING WITH 'ČAČ'", {7, 8, 9}},
    {"=", "*λλά*", "name CONTAINING 'λλά'", {11, 12}},
    {"=", "σοφός", "UPPER(name) = 'ΣΟΦΌΣ'", {14, 15}},
    {"<>", "éclair", "UPPER(name) <> 'ÉCLAIR'", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 17, 18}},
    {"=", "r?seau*", "UPPER(name) LIKE 'R_SEAU%'", {18}},
};

struct TLocateCase {
    std::string Key;
    bool Partial;
    TIds Matches;   // the first one in the order is found
};

const TLocateCase LocateCases[] = {
    {"comité", false, {1, 2, 3}},   {"COMITÉ", false, {1, 2, 3}},  {"comi", true, {1, 2, 3, 4}},
    {"čačak", false, {7, 8, 9}},    {"ČAČ", true, {7, 8, 9}},      {"ελλάδα", false, {11, 12}},
    {"ΕΛΛ", true, {11, 12, 13}},    {"σοφός", false, {14, 15}},    {"ΣΟΦΌς", false, {14, 15}},
    {"réseau", true, {18}},         {"RÉSEAU GÉO", true, {18}},    {"éclair", false, {16}},
    {"zeta", false, {17}},          {"straße", false, {5}},        {"strasse", false, {6}},
    {"comitè", false, {}},          {"Ελλαδα", false, {13}},
};

class TextCaseTest : public DbTest {
protected:
    void TearDown() override {
        Owner.reset();
        PostgresFoldCollations() = Saved;
    }

    // The words in a table whose name column has the given type.
    void Fill(const std::string& NameType) {
        Db->Exec("DROP TABLE IF EXISTS words");
        std::string Sql = "CREATE TABLE words (id INTEGER PRIMARY KEY, name " + NameType + ");";
        for (size_t I = 1; I < Words.size(); ++I)
            Sql += "INSERT INTO words VALUES (" + std::to_string(I) + ", '" + Words[I] + "');";
        Db->Exec(Sql);
    }

    TTable& OpenTable() {
        Owner = std::make_unique<TComponent>(nullptr);
        Table = new TTable(Owner.get());
        Table->SetDatabaseName(Db->DatabaseName());
        Table->SetTableName("words");
        Table->Open();
        return *Table;
    }

    TIds Selected(TDataSet& D) {
        TIds R;
        for (D.First(); !D.EOF(); D.Next()) R.insert(D.FieldByName("id")->AsInteger());
        return R;
    }

    TIds Filtered(TDataSet& D, const std::string& Filter) {
        D.SetFilter(Filter);
        D.SetFiltered(true);
        TIds R = Selected(D);
        D.SetFiltered(false);
        return R;
    }

    void CheckFilters(TTable& T) {
        for (auto& C : FilterCases) EXPECT_EQ(Filtered(T, C.Filter), C.Rows) << C.Filter;
        for (auto& C : AppendCases) {
            std::string Bool, Field = "name", Op = C.Operator, Value = C.Value, Corrected;
            std::string Text = AppendFilter("", Bool, Field, Op, Value, Corrected, true, false, "*?", "%_", false, true);
            EXPECT_EQ(Text, C.Condition);
            EXPECT_EQ(Filtered(T, Text), C.Rows) << Text;
        }
    }

    // The first match of a walk in the current order.
    std::optional<int> FirstMatch(TTable& T, const TIds& Matches) {
        for (T.First(); !T.EOF(); T.Next()) {
            int Id = T.FieldByName("id")->AsInteger();
            if (Matches.count(Id)) return Id;
        }
        return std::nullopt;
    }

    void CheckLocate(TTable& T) {
        for (const char* Order : {"name", "id"}) {
            T.SetIndexFieldNames(Order);
            for (auto& C : LocateCases) {
                SCOPED_TRACE(C.Key + (C.Partial ? " partial" : "") + " in order " + Order);
                std::optional<int> Want = FirstMatch(T, C.Matches);
                T.First();
                const int Before = T.FieldByName("id")->AsInteger();
                TLocateOptions O{TLocateOption::loCaseInsensitive};
                if (C.Partial) O.Include(TLocateOption::loPartialKey);
                ASSERT_EQ(T.Locate("name", C.Key, O), Want.has_value());
                EXPECT_EQ(T.FieldByName("id")->AsInteger(), Want.value_or(Before));
            }
        }
    }

    std::unique_ptr<TComponent> Owner;
    TTable* Table = nullptr;
    std::vector<std::string> Saved = PostgresFoldCollations();
};

TEST_P(TextCaseTest, FiltersAndLocateIgnoreTheCaseOfEveryLetter) {
    Fill("VARCHAR(40)");
    TTable& T = OpenTable();
    CheckFilters(T);
    EXPECT_EQ(Filtered(T, "name = 'Comité'"), (TIds{1}));
    CheckLocate(T);
}

// A server without a collation that folds as velt does: the same rows
// through translate().
TEST_P(TextCaseTest, TheSameRowsWhenTheServerFoldsWithTranslate) {
    if (IsLocal()) GTEST_SKIP() << "the local database folds with its own upper()";
    PostgresFoldCollations().clear();
    Fill("VARCHAR(40)");
    TTable& T = OpenTable();
    ASSERT_EQ(DbCapabilities(*T.Connection()).Fold, TDbFold::Mapping);
    CheckFilters(T);
    CheckLocate(T);
}

// Both sides fold the same way whatever the column's collation: a
// linguistic one (whose own upper() maps more), a binary one, one that
// ignores case by itself.
TEST_P(TextCaseTest, TheSameRowsWhateverTheColumnsCollation) {
    std::vector<std::string> Collations = IsLocal() ? std::vector<std::string>{"BINARY", "NOCASE"}
                                                    : std::vector<std::string>{"\"C\"", "\"und-x-icu\""};
    for (auto& Coll : Collations) {
        SCOPED_TRACE(Coll);
        if (Coll == "\"und-x-icu\"") {
            auto C = DbOpenCursor(Db->Connection(), "SELECT 1 FROM pg_collation WHERE collname = 'und-x-icu'");
            TDbRow Row;
            if (!DbFetch(*C, Row)) {
                std::cout << "the server has no ICU collations: skipped" << std::endl;
                continue;
            }
        }
        Owner.reset();
        Fill("VARCHAR(40) COLLATE " + Coll);
        TTable& T = OpenTable();
        CheckFilters(T);
        CheckLocate(T);
    }
}

// A database whose default collation is linguistic: a column of its
// default and a byte-ordered one (which the name order seeks) fold alike.
TEST_P(TextCaseTest, TheSameRowsInADatabaseWithALinguisticDefault) {
    if (IsLocal()) GTEST_SKIP() << "the local database has no linguistic collations";
    const std::string Name = "vt_icu_" + veltdb::UniqueSuffix();
    try {
        DbExecute(Db->Connection(), "CREATE DATABASE " + Name +
                                        " TEMPLATE template0 ENCODING 'UTF8' LOCALE 'C' LOCALE_PROVIDER icu ICU_LOCALE 'und'");
    } catch (const EDatabaseError& E) {
        GTEST_SKIP() << "the server cannot create a database with an ICU default: " << E.Message();
    }
    std::string Uri = veltdb::TestDb::PostgresUri();
    const size_t Slash = Uri.find(":///") + 4, End = Uri.find('?', Slash);
    Uri = Uri.substr(0, Slash) + Name + (End == std::string::npos ? "" : Uri.substr(End));
    {
        TDbConnectParams P;
        P.Kind = TDriverKind::dkPostgreSQL;
        P.Keywords.emplace_back("dbname", Uri);
        auto C = DbConnect(P);
        for (const char* Coll : {"", " COLLATE \"C\""}) {
            std::string Sql = "DROP TABLE IF EXISTS words; CREATE TABLE words (id INTEGER PRIMARY KEY, name VARCHAR(40)" +
                              std::string(Coll) + ");";
            for (size_t I = 1; I < Words.size(); ++I)
                Sql += "INSERT INTO words VALUES (" + std::to_string(I) + ", '" + Words[I] + "');";
            DbExecute(*C, Sql);
            SCOPED_TRACE(std::string("column") + Coll);
            Owner = std::make_unique<TComponent>(nullptr);
            Table = new TTable(Owner.get());
            Table->SetDatabaseName(Uri);
            Table->SetTableName("words");
            Table->Open();
            CheckFilters(*Table);
            CheckLocate(*Table);
            Owner.reset();
        }
    }
    DbExecute(Db->Connection(), "DROP DATABASE " + Name + " WITH (FORCE)");
}

TEST_P(TextCaseTest, AScannedValueListOrdersLettersBeforeAccentsAndCase) {
    Fill("VARCHAR(40)");
    Owner = std::make_unique<TComponent>(nullptr);
    auto* Q = new TQuery(Owner.get());
    Q->SetDatabaseName(Db->DatabaseName());
    Q->SQL()->SetText("SELECT id, name FROM words ORDER BY id");
    auto* Source = new TDataSource(Owner.get());
    Source->SetDataSet(Q);
    auto* Grid = new TDBFilterGrid(Owner.get());
    Grid->SetDataSource(Source);
    Q->Open();
    Grid->SetRowCount(Grid->FixedRows() + 1);
    Grid->SetCells(Grid->FixedCols(), Grid->FixedRows(), "name");
    ASSERT_TRUE(Grid->ComboBox()->ShowPositioned({Grid->FixedCols() + 2, Grid->FixedRows()}));
    Grid->ComboBox()->SetDroppedDown(true);
    std::vector<std::string> Got;
    for (int I = 0; I < Grid->ComboBox()->Items()->Count(); ++I) Got.push_back(Grid->ComboBox()->Items()->Strings(I));
    EXPECT_EQ(Got, (std::vector<std::string>{"Cacak", "ČAČAK", "Čačak", "čačak", "Comite", "COMITÉ", "Comité",
                                             "comité", "Éclair", "Réseau Géodésique Français 1993", "STRASSE",
                                             "Straße", "Zeta", "ελλαδα", "ΕΛΛΆΔΑ", "Ελλάδα", "ΣΟΦΌΣ", "σοφός"}));
}

// Typed a letter at a time, in the order the edit searches (sought) and in
// another field's order (scanned).
TEST_P(TextCaseTest, TheLocateEditFindsWhatIsTypedInAnyCase) {
    Fill("VARCHAR(40)");
    TTable& T = OpenTable();
    auto* Source = new TDataSource(Owner.get());
    Source->SetDataSet(&T);
    auto* Edit = new TDBLocateEdit(Owner.get());
    Edit->SetDataSource(Source);
    Edit->SetDataField("name");
    for (const char* Order : {"name", "id"}) {
        SCOPED_TRACE(Order);
        T.SetIndexFieldNames(Order);
        struct {
            std::string Typed;
            TIds Matches;
        } Steps[] = {{"r", {18}}, {"ré", {18}}, {"rÉs", {18}}, {"RÉSEAU g", {18}}, {"č", {7, 8, 9}},
                     {"ČA", {7, 8, 9}}, {"čačak", {7, 8, 9}}, {"ε", {11, 12, 13}}, {"ελλά", {11, 12}},
                     {"ΣΟΦΌς", {14, 15}}};
        for (auto& S : Steps) {
            std::optional<int> Want = FirstMatch(T, S.Matches);
            Edit->SetText(S.Typed);
            EXPECT_EQ(T.FieldByName("id")->AsInteger(), Want.value_or(-1)) << S.Typed;
            EXPECT_EQ(Edit->Text(), S.Typed);
        }
    }
}

// SQL the application writes itself means the same on the local database.
TEST_P(TextCaseTest, TheLocalDatabasesOwnUpperFoldsEveryLetter) {
    if (!IsLocal()) GTEST_SKIP() << "a server's upper() follows its collations";
    Fill("VARCHAR(40)");
    Owner = std::make_unique<TComponent>(nullptr);
    auto* Q = new TQuery(Owner.get());
    Q->SetDatabaseName(Db->DatabaseName());
    Q->SQL()->SetText("SELECT id, upper(name) AS up FROM words WHERE upper(name) = 'ČAČAK' ORDER BY id");
    Q->Open();
    EXPECT_EQ(Selected(*Q), (TIds{7, 8, 9}));
    Q->First();
    EXPECT_EQ(Q->FieldByName("up")->AsString(), "ČAČAK");
    Q->Close();
    Q->SQL()->SetText("SELECT upper(NULL) IS NULL AS n, upper(12) AS i, upper('σοφός') AS g");
    Q->Open();
    EXPECT_EQ(Q->FieldByName("n")->AsInteger(), 1);
    EXPECT_EQ(Q->FieldByName("i")->AsString(), "12");
    EXPECT_EQ(Q->FieldByName("g")->AsString(), "ΣΟΦΌΣ");
}

// The server's way is chosen at connect by what its upper() does: C changes
// a to z only, a linguistic collation maps ß to SS; neither passes.
TEST_P(TextCaseTest, AServerCollationIsTakenOnlyWhenItFoldsAsVeltDoes) {
    if (IsLocal()) GTEST_SKIP() << "the local database folds with its own upper()";
    auto Connect = [&] { return Db->NewConnection(); };
    PostgresFoldCollations() = {"C", "und-x-icu", "no such collation"};
    EXPECT_EQ(DbCapabilities(*Connect()).Fold, TDbFold::Mapping);
    auto Have = DbOpenCursor(Db->Connection(), "SELECT 1 FROM pg_collation WHERE collname = 'C.utf8'");
    TDbRow Row;
    if (!DbFetch(*Have, Row)) GTEST_SKIP() << "the server has no C.utf8 collation";
    PostgresFoldCollations() = {"C", "C.utf8"};
    auto C = Connect();
    EXPECT_EQ(DbCapabilities(*C).Fold, TDbFold::Collation);
    EXPECT_EQ(DbCapabilities(*C).FoldCollation, "C.utf8");
    PostgresFoldCollations() = Saved;
    EXPECT_EQ(DbCapabilities(*Connect()).Fold, TDbFold::Collation);
}

VELT_INSTANTIATE_DB_SUITE(TextCaseTest);

} // namespace
