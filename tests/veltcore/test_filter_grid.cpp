// The filter grid on real tables and queries of each driver: its vocabulary,
// layout and rows, the expressions it builds (and the rows they select once
// applied), the lists of its cell combo box, and its state in the designer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/db/DBTables.h"
#include "platform/db/Drivers.h"
#include "support/DbFixture.h"
#include "veltcore/DBFilterGrid.h"

using namespace platform;
using namespace velt;
using veltdb::DbTest;
using O = TFilterGridOption;
using I = TFilterOperatorIndex;

namespace {

using TRow = std::array<std::string, 4>;  // field, operator, value, connector

// Qty is an integer, Name a string and Paid a date.
const char* PaySchema =
    "CREATE TABLE pay (id INTEGER PRIMARY KEY, Qty INTEGER, Name VARCHAR(20), Paid DATE);"
    "INSERT INTO pay VALUES (1, 5, 'Smith', '2024-01-01');"
    "INSERT INTO pay VALUES (2, 12, 'Jones', NULL);"
    "INSERT INTO pay VALUES (3, 1, 'smalley', NULL);"
    "INSERT INTO pay VALUES (4, 2, 'Brown', '2024-02-01');"
    "INSERT INTO pay VALUES (5, 20, 'Smith', '2024-03-01');";

// Turns the outcome of a call into text, so that one comparison checks both that it raised and
// what it said. A call that raises nothing gives a marker no expected message equals. Exceptions
// not derived from the platform's Exception pass through to the test framework.
std::string Messages(const std::function<void()>& F) {
    try {
        F();
    } catch (const Exception& E) {
        return E.Message();
    }
    return "(no exception)";
}

// Makes the grid exactly as long as the given rows plus the title row, then writes the four filter
// cells of each. Two rows on a grid with one fixed row give a RowCount of 3. The fixed row and
// column are left alone.
void SetRows(TDBFilterGrid& G, const std::vector<TRow>& Rows) {
    G.SetRowCount(G.FixedRows() + int(Rows.size()));
    for (size_t R = 0; R < Rows.size(); ++R)
        for (int C = 0; C < 4; ++C) G.SetCells(G.FixedCols() + C, G.FixedRows() + int(R), Rows[R][size_t(C)]);
}

// The counterpart of SetRows: reads the filter cells below the title row, so what SetRows wrote
// comes back equal unless the grid rewrote it.
std::vector<TRow> GetRows(const TDBFilterGrid& G) {
    std::vector<TRow> Rows;
    for (int R = G.FixedRows(); R < G.RowCount(); ++R) {
        TRow Row;
        for (int C = 0; C < 4; ++C) Row[size_t(C)] = G.Cells(G.FixedCols() + C, R);
        Rows.push_back(Row);
    }
    return Rows;
}

// Flattens rows to one string so that a failed comparison is readable; a row of Qty, =, 1 and OR
// becomes "Qty / = / 1 / OR; ".
std::string Show(const std::vector<TRow>& Rows) {
    std::string S;
    for (auto& R : Rows) S += R[0] + " / " + R[1] + " / " + R[2] + " / " + R[3] + "; ";
    return S;
}

// Walks the dataset from its first record and leaves it at the end. The ids come in the dataset's
// own order, so the filtered tables and queries built below sort by id to match the expected
// vectors.
std::vector<int> Ids(TDataSet& D) {
    std::vector<int> R;
    for (D.First(); !D.EOF(); D.Next()) R.push_back(D.FieldByName("id")->AsInteger());
    return R;
}

std::vector<std::string> ItemsOf(const TCustomComboBox& C) {
    std::vector<std::string> R;
    for (int I = 0; I < C.Items()->Count(); ++I) R.push_back(C.Items()->Strings(I));
    return R;
}

// Owner holds the table, source and grid, and further components a test hangs on it, so resetting
// it frees them together. The grid starts with its default options on the open table pay, and
// tests that need other data point Source elsewhere.
class FilterGridTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // A skip in the base SetUp ends only that function, so it has to be asked about here
        // before Db is used.
        if (IsSkipped()) return;
        Owner = std::make_unique<TComponent>(nullptr);
        Db->Exec(PaySchema);
        Table = new TTable(Owner.get());
        Table->SetName("Pay");
        Table->SetDatabaseName(Db->DatabaseName());
        Table->SetTableName("pay");
        Source = new TDataSource(Owner.get());
        Source->SetDataSet(Table);
        Grid = new TDBFilterGrid(Owner.get());
        Grid->SetDataSource(Source);
        Table->Open();
    }
    void TearDown() override { Owner.reset(); }

    // Opens the list of the cell as the user would, with the box over it.
    std::vector<std::string> ListOf(int Col, int Row) {
        // The box must be placed first, because the cell it covers decides which list the
        // drop-down builds: 1 fields, 2 operators, 3 values, 4 connectors. The check is an EXPECT
        // since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(Grid->ComboBox()->ShowPositioned(TGridCoord{Col, Row}));
        Grid->ComboBox()->SetDroppedDown(true);
        auto R = ItemsOf(*Grid->ComboBox());
        // Closed again so that the next call opens the list anew and has it rebuilt.
        Grid->ComboBox()->SetDroppedDown(false);
        return R;
    }

    std::unique_ptr<TComponent> Owner;
    TTable* Table = nullptr;
    TDataSource* Source = nullptr;
    TDBFilterGrid* Grid = nullptr;
};

// ---- Vocabulary ------------------------------------------------------------------

TEST(FilterGridVocabulary, NameTablesAndOperatorSets) {
    EXPECT_EQ(fcnEnglish, (TFilterColumnNames{"Field", "Operator", "Value", "Bool"}));
    EXPECT_EQ(fcnSerbian, (TFilterColumnNames{"Polje", "Operator", "Vrednost", "Veznik"}));
    // The Serbian names beyond ASCII are checked with the other text tests.
    EXPECT_EQ(fonSerbian[size_t(I::foiIsNotNull)], "nema vrednost");
    EXPECT_EQ(fonEnglish[size_t(I::foiStartingWith)], "begins with");
    EXPECT_EQ(fonComputer[size_t(I::foiIsNotNull)], "IS NOT NULL");
    EXPECT_EQ(fbnSerbian, (TFilterBoolNames{"i", "ili"}));
    EXPECT_EQ(fbnEnglish, (TFilterBoolNames{"and", "or"}));
    EXPECT_EQ(fbnComputer, (TFilterBoolNames{"AND", "OR"}));
    // One bit per operator, in the order of fonComputer. 0x07FF is bits 0 to 10, all eleven;
    // 0x003F is bits 0 to 5, the comparisons; 0x063F adds bits 9 and 10, the two null tests, and
    // leaves out bits 6 to 8, the text operators.
    EXPECT_EQ(AllFilterOperatorIndexes.ToBits(), 0x07FFu);
    EXPECT_EQ(SimpleFilterOperatorIndexes.ToBits(), 0x003Fu);
    EXPECT_EQ(UnquotedFilterOperatorIndexes.ToBits(), 0x063Fu);
    // Eleven operators do not fit in eight bits, hence two bytes for their set, while the options
    // fit in one.
    EXPECT_EQ(sizeof(TFilterOperatorIndexes), 2u);
    EXPECT_EQ(sizeof(TFilterGridOptions), 1u);
    EXPECT_TRUE(UnquotedFilterOperatorIndexes.Contains(I::foiIsNull));
    EXPECT_FALSE(UnquotedFilterOperatorIndexes.Contains(I::foiLike));
}

TEST(FilterGridVocabulary, OperatorNamesToIndexesAndToSql) {
    TDBFilterGrid G(nullptr);
    // Blanks around the name and its case do not matter, but blanks inside it do: the doubled one
    // in " is  null" further down makes the name unknown. There is no correction at this level, so
    // "==" raises too.
    EXPECT_EQ(G.OperatorNameToIndex(" is null "), I::foiIsNull);
    EXPECT_EQ(G.OperatorNameToIndex("starting with"), I::foiStartingWith);
    EXPECT_EQ(G.OperatorNameToIndex("<>"), I::foiNotEqual);
    EXPECT_EQ(Messages([&] { G.OperatorNameToIndex("=="); }),
              "TDBFilterGrid.OperatorNameToIndex() Unknown operator name: '=='.");
    EXPECT_EQ(Messages([&] { G.OperatorNameToIndex(""); }),
              "TDBFilterGrid.OperatorNameToIndex() Unknown operator name: ''.");
    // The name as passed, blanks and all.
    EXPECT_EQ(Messages([&] { G.OperatorNameToIndex(" is  null"); }),
              "TDBFilterGrid.OperatorNameToIndex() Unknown operator name: ' is  null'.");
    // The enumerators 0 to 10 index fonComputer directly, so reordering one without the other
    // breaks this loop. 11 is the first value past the end and must raise rather than read beyond
    // the table.
    for (int K = 0; K <= 10; ++K)
        EXPECT_EQ(TDBFilterGrid::OperatorIndexTOSQLOperator(TFilterOperatorIndex(K)), fonComputer[size_t(K)]);
    EXPECT_EQ(Messages([] { TDBFilterGrid::OperatorIndexTOSQLOperator(TFilterOperatorIndex(11)); }),
              "TDBFilterGrid.OperatorIndexTOSQLOperator() Unknown operator index.");
}

TEST_P(FilterGridTest, QuotedTypesFollowTheFieldsTypes) {
    // The drivers need different types for id and m. The column names agree, so one list of cases
    // serves both.
    Db->Exec(Db->IsLocal()
        ? "CREATE TABLE kinds (id INTEGER PRIMARY KEY, d DATE, t TIME, m CLOB, big BIGINT, b BOOLEAN,"
          " c MONEY, i INTEGER, f REAL, \"Last Name\" VARCHAR(10))"
        : "CREATE TABLE kinds (id SERIAL PRIMARY KEY, d DATE, t TIME, m JSON, big BIGINT, b BOOLEAN,"
          " c MONEY, i INTEGER, f REAL, \"Last Name\" VARCHAR(10))");
    auto* Kinds = new TTable(Owner.get());
    Kinds->SetDatabaseName(Db->DatabaseName());
    Kinds->SetTableName("kinds");
    Source->SetDataSet(Kinds);
    // The dataset is checked before the field is looked up, so a closed one gives this message
    // even for a field that exists.
    EXPECT_EQ(Messages([&] { Grid->QuotedType("d"); }), "TDBFilterGrid.QuotedType() DataSet is not active.");
    Kinds->Open();
    // BIGINT counts as quoted although INTEGER does not, so the rule is about field types and not
    // about being a number. The last two cases show that outer blanks and the square brackets are
    // taken off before the field is looked up.
    struct {
        const char* Field;
        bool Quoted;
    } Cases[] = {{"d", true},  {"t", true},  {"m", true},  {"big", true},  {"b", false}, {"c", false},
                 {"id", false}, {"i", false}, {"f", false}, {"[Last Name]", true}, {" [Last Name] ", true}};
    for (auto& C : Cases) EXPECT_EQ(Grid->QuotedType(C.Field), C.Quoted) << C.Field;
    // The dataset's own error for a field it lacks.
    EXPECT_NE(Messages([&] { Grid->QuotedType("nosuch"); }).find("Field 'nosuch' not found"), std::string::npos);
    // A source without a dataset is told apart from one whose dataset is closed.
    Source->SetDataSet(nullptr);
    EXPECT_EQ(Messages([&] { Grid->QuotedType("d"); }), "TDBFilterGrid.QuotedType() DataSet is not assigned.");
}

TEST_P(FilterGridTest, StrictOperatorsCheckTheFieldFirstThenTheOperator) {
    // The cases cross the filter kind with the field's type. The simple kind allows the six
    // comparisons whatever the field; the SQL kind adds the null tests, and the text operators for
    // quoted fields only. The message repeats the operator as typed, in its own case.
    struct {
        TFilterKind Kind;
        const char* Op;
        const char* Field;
        const char* Result;  // the index's SQL text, or the message
    } Cases[] = {
        {TFilterKind::fkSQL, "LIKE", "Qty", "TDBFilterGrid.OperatorNameToIndexStrict() Operator \"LIKE\" not applicable to field \"Qty\"."},
        {TFilterKind::fkSimple, "LIKE", "Qty", "TDBFilterGrid.OperatorNameToIndexStrict() Operator \"LIKE\" not applicable to field \"Qty\"."},
        {TFilterKind::fkSQL, "IS NULL", "Qty", "IS NULL"},
        {TFilterKind::fkSimple, "IS NULL", "Qty", "TDBFilterGrid.OperatorNameToIndexStrict() Operator \"IS NULL\" not applicable to field \"Qty\"."},
        {TFilterKind::fkSQL, "containing", "Name", "CONTAINING"},
        {TFilterKind::fkSimple, "containing", "Name", "TDBFilterGrid.OperatorNameToIndexStrict() Operator \"containing\" not applicable to field \"Name\"."},
        {TFilterKind::fkSimple, " >= ", "[Name]", ">="},
    };
    for (auto& C : Cases) {
        Grid->SetFilterKind(C.Kind);
        // A successful result is thrown as a message too, so Got holds either the operator's SQL
        // text or the error. If the strict lookup raises, that happens first and the outer throw
        // is not reached.
        std::string Got = Messages([&] { throw Exception(TDBFilterGrid::OperatorIndexTOSQLOperator(
                                          Grid->OperatorNameToIndexStrict(C.Op, C.Field))); });
        EXPECT_EQ(Got, C.Result) << C.Op << " " << C.Field;
    }
    // Both the operator and the dataset are wrong here. The dataset's message wins, which shows
    // that the field's type is asked for before the operator is read.
    Table->Close();
    EXPECT_EQ(Messages([&] { Grid->OperatorNameToIndexStrict("nonsense", "Qty"); }),
              "TDBFilterGrid.QuotedType() DataSet is not active.");
}

// ---- The grid model --------------------------------------------------------------

TEST(FilterGridModel, ANewGridHasOneTitleRowOneFilterRowAndFourFilterColumns) {
    TComponent Owner(nullptr);
    auto* G = new TDBFilterGrid(&Owner);
    EXPECT_EQ(G->ColCount(), 5);
    EXPECT_EQ(G->FixedCols(), 1);
    EXPECT_EQ(G->FixedRows(), 1);
    EXPECT_EQ(G->RowCount(), 2);
    EXPECT_EQ(G->DefaultRowHeight(), 21);
    std::vector<int> Widths;
    for (int C = 0; C < 5; ++C) Widths.push_back(G->ColWidths(C));
    EXPECT_EQ(Widths, (std::vector<int>{21, 120, 100, 120, 40}));
    EXPECT_EQ(G->Width(), 425);
    EXPECT_EQ(GetRows(*G), (std::vector<TRow>{{"", "", "", ""}}));
    // Column 0 is the fixed one, so the title of grid column C is entry C - 1 of the names.
    for (int C = 1; C <= 4; ++C) EXPECT_EQ(G->Cells(C, 0), fcnEnglish[size_t(C - 1)]);
    EXPECT_TRUE(G->Options().Contains(TGridOption::goColSizing));
    EXPECT_TRUE(G->Options().Contains(TGridOption::goThumbTracking));
    // The grid's own cell editor is off; text is entered through the combo box laid over a cell.
    EXPECT_FALSE(G->Options().Contains(TGridOption::goEditing));
    EXPECT_EQ(G->FilterKind(), TFilterKind::fkSQL);
    EXPECT_EQ(G->FilterMaxDropDownCount(), 15);
    EXPECT_EQ(G->DefaultOperator(), I::foiEqual);
    EXPECT_EQ(G->Wildcards(), "*?");
    EXPECT_EQ(G->TargetWildcards(), "%_");
    // Tests that use SetFilterGridOptions replace this whole set, so they have to repeat the
    // defaults they still want.
    EXPECT_EQ(G->FilterGridOptions(), (TFilterGridOptions{O::fgoCorrect, O::fgoNonTableValueList, O::fgoStrictOperators}));
    EXPECT_EQ(G->OperatorNames(), fonComputer);
    EXPECT_EQ(G->BoolNames(), fbnComputer);
    // The companions exist at run time, owned by the grid.
    ASSERT_TRUE(G->ComboBox() && G->ValueQuery() && G->DeleteButton());
    // With the grid as owner the three companions are freed along with it.
    EXPECT_EQ(G->ComboBox()->Owner(), G);
    EXPECT_EQ(G->ValueQuery()->Owner(), G);
    EXPECT_EQ(G->DeleteButton()->Owner(), G);
    EXPECT_FALSE(G->ComboBox()->Visible());
    EXPECT_FALSE(G->DeleteButton()->Visible());
}

TEST(FilterGridModel, TheRowDeleteGlyphIsABlackCrossWithGreyEdgesOnWhite) {
    TComponent Owner(nullptr);
    auto* G = new TDBFilterGrid(&Owner);
    ASSERT_TRUE(G->DeleteGlyph());
    // The glyph is read from the button, where it is used, and checked at chosen points before the
    // whole picture is scanned.
    const TBitmap* B = G->DeleteButton()->Glyph();
    ASSERT_EQ(B->Width(), 16);
    ASSERT_EQ(B->Height(), 16);
    EXPECT_EQ(B->Pixel(0, 0), clWhite);
    EXPECT_EQ(B->Pixel(0, 15), clWhite);  // the transparent colour
    EXPECT_EQ(B->Pixel(7, 7), clBlack);
    EXPECT_EQ(B->Pixel(8, 7), clBlack);
    EXPECT_EQ(B->Pixel(3, 3), clBlack);
    EXPECT_EQ(B->Pixel(12, 3), clBlack);
    EXPECT_EQ(B->Pixel(4, 3), clGray);
    EXPECT_EQ(B->Pixel(3, 4), clGray);
    // Only the three colours, and black on both diagonals.
    for (int Y = 0; Y < 16; ++Y)
        for (int X = 0; X < 16; ++X) {
            TColor C = B->Pixel(X, Y);
            EXPECT_TRUE(C == clWhite || C == clBlack || C == clGray) << X << "," << Y;
            // The cross spans columns 3 to 12. One arm has X equal to Y, the other has X + Y = 15,
            // as at (12, 3) and (8, 7). Grey belongs beside the arms, as at (4, 3), so a grey
            // pixel on an arm fails here.
            if (X >= 3 && X <= 12 && (X == Y || X + Y == 15)) {
                EXPECT_EQ(C, clBlack) << X << "," << Y;
            }
        }
}

TEST(FilterGridModel, RowsAreDeletedOrClearedButTheLastOneStays) {
    TComponent Owner(nullptr);
    auto* G = new TDBFilterGrid(&Owner);
    SetRows(*G, {{"a", "=", "1", ""}});
    // The result tells whether a row was removed. The only filter row is emptied instead, so the
    // answer is false although the cells changed.
    EXPECT_FALSE(G->DeleteOrClearRow(1));
    EXPECT_EQ(GetRows(*G), (std::vector<TRow>{{"", "", "", ""}}));
    SetRows(*G, {{"a", "", "", ""}, {"b", "", "", ""}, {"c", "", "", ""}, {"d", "", "", ""}});
    // Row 2 holds b, since row 0 is the title. The rows below it move up and the count drops from
    // 5 to 4.
    EXPECT_TRUE(G->DeleteOrClearRow(2));
    EXPECT_EQ(GetRows(*G), (std::vector<TRow>{{"a", "", "", ""}, {"c", "", "", ""}, {"d", "", "", ""}}));
    // With four rows left the valid ones are 1 to 3. Row 0, row 4 and a negative row are refused
    // without an error and without a change, which the title and the count then confirm.
    EXPECT_FALSE(G->DeleteOrClearRow(0));  // the title row
    EXPECT_FALSE(G->DeleteOrClearRow(4));  // beyond the rows
    EXPECT_FALSE(G->DeleteOrClearRow(-1));
    EXPECT_EQ(G->Cells(1, 0), "Field");
    EXPECT_EQ(G->RowCount(), 4);
    SetRows(*G, {{"a", "", "", ""}, {"b", "", "", ""}, {"c", "", "", ""}, {"d", "", "", ""}});
    // Clear goes down to one empty row and not to none, and it keeps the titles.
    G->Clear();
    EXPECT_EQ(GetRows(*G), (std::vector<TRow>{{"", "", "", ""}}));
    EXPECT_EQ(G->Cells(4, 0), "Bool");
}

TEST(FilterGridModel, CellCoordinatesAndEmptyRows) {
    TComponent Owner(nullptr);
    auto* G = new TDBFilterGrid(&Owner);
    // The pair is column, then row. Column 0 and row 0 are the fixed ones, so the smallest valid
    // cell is {1, 1}.
    EXPECT_FALSE(G->ValidCellCoordinates({0, 1}));
    EXPECT_FALSE(G->ValidCellCoordinates({1, 0}));
    EXPECT_FALSE(G->ValidCellCoordinates({-1, -1}));
    EXPECT_TRUE(G->ValidCellCoordinates({1, 1}));
    EXPECT_TRUE(G->ValidCellCoordinates({9, 9}));  // no upper bound
    EXPECT_TRUE(G->UnexistinqOrEmptyRow(1));
    // The title row has text in its cells and still counts as no filter row. Row 2 lies past the
    // end of a two-row grid and is reported the same way, so callers need no range check of their
    // own.
    EXPECT_TRUE(G->UnexistinqOrEmptyRow(0));
    EXPECT_TRUE(G->UnexistinqOrEmptyRow(2));
    G->SetCells(3, 1, " ");  // a blank counts as text
    EXPECT_FALSE(G->UnexistinqOrEmptyRow(1));
    G->SetCells(3, 1, "");
    G->SetCells(0, 1, "x");  // the fixed column is no filter cell
    EXPECT_TRUE(G->UnexistinqOrEmptyRow(1));
}

// ---- The expression --------------------------------------------------------------

struct TExample {
    const char* Name;
    TFilterKind Kind;
    // Changes to the default options for this example: the test adds the first set and then takes
    // away the second.
    TFilterGridOptions Add, Remove;
    std::vector<TRow> Rows;
    std::string Expression;
    // The grid after the expression was read, since reading it may rewrite cells.
    std::vector<TRow> After;   // empty: unchanged
    std::vector<int> Selected; // the rows of pay the cells mean
    // False where the expression uses STARTING WITH or CONTAINING; such text is tried as a dataset
    // filter but not sent as SQL.
    bool PlainSql;             // also SQL both databases speak
};

const TFilterGridOptions None;

// Each example ties together the typed rows, the text built from them, the cells left behind and
// the ids selected, so a wrong expectation in one place contradicts the others.
std::vector<TExample> Examples() {
    // In the first example Qty >= 10 holds for ids 2 and 5, and names starting with SM in any case
    // are 1, 3 and 5, together 1, 2, 3 and 5. In the simple kind the star is an ordinary
    // character, so the same rows find just 2 and 5. In the empty middle row, the connector used
    // is the one directly above the contributing row; that cell is blank and becomes AND, so the
    // OR further up has no effect and no record matches.
    return {
        {"defaults", TFilterKind::fkSQL, None, None,
         {{"Qty", ">=", "10", "OR"}, {"Name", "=", "Sm*", ""}},
         "Qty >= 10 OR UPPER(Name) STARTING WITH 'SM'",
         {{"Qty", ">=", "10", "OR"}, {"Name", "STARTING WITH", "Sm", ""}}, {1, 2, 3, 5}, false},
        {"simple, case-sensitive", TFilterKind::fkSimple, {O::fgoCaseSensitive}, None,
         {{"Qty", ">", "10", "AND"}, {"Name", "=", "Smith", ""}},
         "Qty > 10 AND Name = 'Smith'", {}, {5}, true},
        {"null default", TFilterKind::fkSQL, None, None,
         {{"Paid", "", "", ""}}, "Paid IS NULL", {{"Paid", "IS NULL", "", ""}}, {2, 3}, true},
        {"empty middle row", TFilterKind::fkSQL, None, None,
         {{"Qty", "=", "1", "OR"}, {"", "", "", ""}, {"Qty", "=", "2", ""}},
         "Qty = 1 AND Qty = 2",
         {{"Qty", "=", "1", "OR"}, {"", "", "", "AND"}, {"Qty", "=", "2", ""}}, {}, true},
        {"free operator", TFilterKind::fkSQL, None, {O::fgoStrictOperators},
         {{"Qty", "between", "1 and 5", ""}}, "Qty BETWEEN 1 and 5",
         {{"Qty", "BETWEEN", "1 and 5", ""}}, {1, 3, 4}, true},
        // The same rows in the other filter kind.
        {"defaults, simple", TFilterKind::fkSimple, None, None,
         {{"Qty", ">=", "10", "OR"}, {"Name", "=", "Sm*", ""}},
         "Qty >= 10 OR UPPER(Name) = 'SM*'", {}, {2, 5}, true},
        {"case-sensitive, sql", TFilterKind::fkSQL, {O::fgoCaseSensitive}, None,
         {{"Qty", ">", "10", "AND"}, {"Name", "=", "Smith", ""}},
         "Qty > 10 AND Name = 'Smith'", {}, {5}, true},
        {"containing, sql", TFilterKind::fkSQL, None, None,
         {{"Name", "=", "*it*", ""}}, "Name CONTAINING 'it'",
         {{"Name", "CONTAINING", "it", ""}}, {1, 5}, false},
    };
}

TEST_P(FilterGridTest, WorkedExamplesGiveTheirExpressionCellsAndRows) {
    for (const TExample& E : Examples()) {
        SCOPED_TRACE(E.Name);
        Grid->SetFilterKind(E.Kind);
        // Built afresh from the defaults for each example, so that options added for one do not
        // carry over to the next.
        Grid->SetFilterGridOptions((TFilterGridOptions{O::fgoCorrect, O::fgoNonTableValueList, O::fgoStrictOperators} + E.Add) - E.Remove);
        SetRows(*Grid, E.Rows);
        // Must come before the cells are compared: this call does the correction that After
        // describes.
        std::string X = Grid->GetFilterExpression();
        EXPECT_EQ(X, E.Expression);
        EXPECT_EQ(Show(GetRows(*Grid)), Show(E.After.empty() ? E.Rows : E.After));

        // Applied as the dataset's filter, it selects the rows the cells mean.
        auto* Filtered = new TTable(Owner.get());
        Filtered->SetDatabaseName(Db->DatabaseName());
        Filtered->SetTableName("pay");
        // Fixes the order of the records, as Ids compares them in sequence.
        Filtered->SetIndexFieldNames("id");
        Filtered->SetFilter(X);
        Filtered->SetFiltered(true);
        Filtered->Open();
        EXPECT_EQ(Ids(*Filtered), E.Selected) << X;
        // Freed at the end of its round; otherwise Owner would keep one open table per example
        // until TearDown.
        delete Filtered;

        // As the WHERE clause of a query, where the text is SQL of both databases.
        if (E.PlainSql) {
            auto* Q = new TQuery(Owner.get());
            Q->SetDatabaseName(Db->DatabaseName());
            // The expression goes in as it stands, which shows that it is complete as a condition,
            // with its own quotes and connectors.
            Q->SQL()->SetText("SELECT id FROM pay WHERE " + X + " ORDER BY id");
            Q->Open();
            EXPECT_EQ(Ids(*Q), E.Selected) << X;
            delete Q;
        }
    }
}

TEST_P(FilterGridTest, TypedOperatorsAreCorrectedToTheNameWithTheLongestCommonPrefix) {
    // The prefix is compared without regard to case. "IS NOT" shares six characters with IS NOT
    // NULL but four with IS NULL, so the longer match wins. "is" fits both equally and takes the
    // earlier name. "=>" shares one character with "=", and "x" shares none, so it falls back to
    // the default operator.
    struct {
        const char* Typed;
        const char* Result;
    } Cases[] = {{"st", "STARTING WITH"}, {"is", "IS NULL"}, {"<", "<"}, {"=>", "="},
                 {"likewise", "LIKE"}, {"x", "="}, {"IS NOT", "IS NOT NULL"}, {"<>", "<>"}};
    for (auto& C : Cases) {
        SetRows(*Grid, {{"Name", C.Typed, "ab", ""}});
        Grid->GetFilterExpression();
        // Column 2 is the operator cell, where the corrected name is written back.
        EXPECT_EQ(Grid->Cells(2, 1), C.Result) << C.Typed;
    }
    // Starting no name: the default operator, or an error with fgoExceptions.
    Grid->SetDefaultOperator(I::foiNotEqual);
    SetRows(*Grid, {{"Name", "x", "ab", ""}});
    EXPECT_EQ(Grid->GetFilterExpression(), "UPPER(Name) <> 'AB'");
    // From here on an operator that begins no name is an error; the default no longer stands in
    // for it.
    Grid->SetFilterGridOptions(Grid->FilterGridOptions() + TFilterGridOptions{O::fgoExceptions});
    SetRows(*Grid, {{"Name", "x", "ab", ""}});
    EXPECT_EQ(Messages([&] { Grid->GetFilterExpression(); }), "GetOpCell() Bad operator.");
}

TEST_P(FilterGridTest, CorrectionRewritesConnectorsFieldsAndValues) {
    // Connector above a contributing row, upper-cased; the first row's and
    // the last row's connector cells are never used.
    SetRows(*Grid, {{"Qty", "=", "1", "or"}, {"Name", "=", "x", " and "}});
    EXPECT_EQ(Grid->GetFilterExpression(), "Qty = 1 OR UPPER(Name) = 'X'");
    EXPECT_EQ(Show(GetRows(*Grid)), Show({{"Qty", "=", "1", "OR"}, {"Name", "=", "x", " and "}}));

    // A null test empties the value cell, unless the value is kept in target wildcards.
    SetRows(*Grid, {{"Name", "is not null", "zz", ""}});
    EXPECT_EQ(Grid->GetFilterExpression(), "Name IS NOT NULL");
    EXPECT_EQ(Grid->Cells(3, 1), "");
    Grid->SetFilterGridOptions(Grid->FilterGridOptions() + TFilterGridOptions{O::fgoCorrectTranslateWildcards});
    SetRows(*Grid, {{"Name", "is not null", " zz ", ""}});
    Grid->GetFilterExpression();
    EXPECT_EQ(Grid->Cells(3, 1), "zz");
    SetRows(*Grid, {{"Name", "=", "a?c*", ""}});
    // The star and question mark of Wildcards become the percent sign and underscore of
    // TargetWildcards. The wildcard in the middle rules out STARTING WITH, so "a?c*" becomes a
    // LIKE with 'A_C%', in capitals because case is ignored.
    EXPECT_EQ(Grid->GetFilterExpression(), "UPPER(Name) LIKE 'A_C%'");
    EXPECT_EQ(Grid->Cells(3, 1), "A_C%");

    // Without fgoCorrect nothing is rewritten.
    Grid->SetFilterGridOptions({O::fgoStrictOperators});
    // The star still selects STARTING WITH and the empty operator still means the default one;
    // without fgoCorrect these decisions just do not reach the cells.
    SetRows(*Grid, {{"Name", "=", "Sm*", "or"}, {"Qty", "", "3", ""}});
    EXPECT_EQ(Grid->GetFilterExpression(), "UPPER(Name) STARTING WITH 'SM' OR Qty = 3");
    EXPECT_EQ(Show(GetRows(*Grid)), Show({{"Name", "=", "Sm*", "or"}, {"Qty", "", "3", ""}}));
}

TEST_P(FilterGridTest, ARowWrittenBackReadsAgainAsTheSameCondition) {
    // Whatever the correction writes into the cells, reading them again
    // gives the condition they gave before: blanks beside a wildcard that
    // moved into the operator, quotes, escapes, and an operator that became
    // another one.
    const char* Values[] = {"abc *", "* abc*", "*abc *", "* abc *", "abc*", "*abc*", "a?c", "a b",
                            "O'Brien*", "O'B *", "it's", "'ab'", "a\\*b *", "a\\ *", " *", "* *", "abc", "50%*"};
    const char* Ops[] = {"=", "CONTAINING", "STARTING WITH", "LIKE", "<>"};
    for (bool CaseSensitive : {false, true}) {
        TFilterGridOptions Options{O::fgoCorrect, O::fgoNonTableValueList, O::fgoStrictOperators};
        // Case sensitivity changes which operator a value ends up with, so all pairs run both
        // ways.
        if (CaseSensitive) Options.Include(O::fgoCaseSensitive);
        Grid->SetFilterGridOptions(Options);
        for (const char* Op : Ops)
            for (const char* V : Values) {
                SCOPED_TRACE(std::string(Op) + " / " + V + (CaseSensitive ? " (case-sensitive)" : ""));
                // The condition under test is in the second row, so that the connector above it
                // takes part in the writing back as well.
                SetRows(*Grid, {{"Qty", ">", "1", "or"}, {"Name", Op, V, ""}});
                std::string First = Grid->GetFilterExpression();
                // Taken between the two readings: the second one starts from these cells, so any
                // difference in its text or in the cells shows a rewrite that is not stable.
                std::vector<TRow> Written = GetRows(*Grid);
                EXPECT_EQ(Grid->GetFilterExpression(), First) << Show(Written);
                EXPECT_EQ(Show(GetRows(*Grid)), Show(Written));  // and the cells stay as written
            }
    }
    // What the user sees: the operator the wildcard chose, the value as typed
    // where its blank matters, the typed operator where the correction was one
    // of case.
    Grid->SetFilterGridOptions({O::fgoCorrect, O::fgoStrictOperators});
    // Values are trimmed when read. A cell holding "abc " beside STARTING WITH would be read as
    // 'ABC' without its blank, so the star stays in the cell to protect it.
    SetRows(*Grid, {{"Name", "=", "abc *", ""}});
    EXPECT_EQ(Grid->GetFilterExpression(), "UPPER(Name) STARTING WITH 'ABC '");
    EXPECT_EQ(Show(GetRows(*Grid)), Show({{"Name", "STARTING WITH", "abc *", ""}}));
    Grid->SetFilterGridOptions({O::fgoCorrect, O::fgoStrictOperators, O::fgoCaseSensitive});
    // With case sensitivity CONTAINING is expressed as LIKE with a percent sign at both ends. The
    // cells keep the typed operator, since LIKE beside a plain "mit" would no longer mean
    // "contains".
    SetRows(*Grid, {{"Name", "CONTAINING", "mit", ""}});
    EXPECT_EQ(Grid->GetFilterExpression(), "Name LIKE '%mit%'");
    EXPECT_EQ(Show(GetRows(*Grid)), Show({{"Name", "CONTAINING", "mit", ""}}));
    Table->SetFilter(Grid->GetFilterExpression());
    Table->SetFiltered(true);
    // Only the two rows named Smith, 1 and 5, contain "mit".
    EXPECT_EQ(Ids(*Table), (std::vector<int>{1, 5}));
}

TEST_P(FilterGridTest, StrictOperatorsWithoutCorrectionRaise) {
    // The set replaces the defaults, so fgoCorrect is off. An operator that does not suit the
    // field can then not be rewritten and is reported.
    Grid->SetFilterGridOptions({O::fgoStrictOperators});
    SetRows(*Grid, {{"Qty", "LIKE", "1", ""}});
    EXPECT_EQ(Messages([&] { Grid->GetFilterExpression(); }),
              "TDBFilterGrid.OperatorNameToIndexStrict() Operator \"LIKE\" not applicable to field \"Qty\".");
    // A row without a field still has its operator checked against it.
    SetRows(*Grid, {{"", "=", "", ""}});
    EXPECT_NE(Messages([&] { Grid->GetFilterExpression(); }).find("not found"), std::string::npos);
    // Operator names are matched without regard to case and blanks.
    SetRows(*Grid, {{"Name", " starting with ", "Sm", ""}});
    EXPECT_EQ(Grid->GetFilterExpression(), "UPPER(Name) STARTING WITH 'SM'");
}

TEST_P(FilterGridTest, SimpleKindTakesValuesLiterallyAndTheDefaultOperatorForEmptyOnes) {
    Grid->SetFilterKind(TFilterKind::fkSimple);
    SetRows(*Grid, {{"Name", "=", "a*b?", ""}});
    EXPECT_EQ(Grid->GetFilterExpression(), "UPPER(Name) = 'A*B?'");
    // The same empty row gives IS NULL in the SQL kind. The simple kind has no null test, so the
    // default operator is used with an empty string.
    SetRows(*Grid, {{"Name", "", "", ""}});
    EXPECT_EQ(Grid->GetFilterExpression(), "UPPER(Name) = ''");
    // With the field, operator and value all empty the row contributes nothing, and without other
    // rows the expression is empty.
    SetRows(*Grid, {{"", "", "", ""}});
    EXPECT_EQ(Grid->GetFilterExpression(), "");
}

// The dataset filter syntax has no TRUE or FALSE (it would read them as
// field names): there a boolean field's are 1 and 0, and another field has
// none; nor has it a plus sign before a number. The SQL kind keeps them.
TEST_P(FilterGridTest, TheFilterKindWritesUnquotedValuesInItsOwnSyntax) {
    // Row 3 has a null Flag, so it must be missing from the result of every comparison on that
    // field, including "<>" and BETWEEN.
    Db->Exec("CREATE TABLE flags (id INTEGER PRIMARY KEY, Flag BOOLEAN, Qty INTEGER);"
             "INSERT INTO flags VALUES (1, TRUE, 1), (2, FALSE, 2), (3, NULL, 3), (4, TRUE, 4);");
    // The table is closed while its name changes and then opened on the new one, so that the grid
    // sees the fields of flags.
    Table->Close();
    Table->SetTableName("flags");
    Table->Open();
    // Corrected is the value cell afterwards. In the BETWEEN cases both ends are translated and
    // the word between them keeps its case: "false and TRUE" becomes "0 and 1", which takes in ids
    // 1, 2 and 4 but not the null in 3. The SQL cases leave "+2" and TRUE as typed.
    const struct {
        TFilterKind Kind;
        TRow Row;
        const char* Expression;
        const char* Corrected;
        std::vector<int> Selected;
    } Cases[] = {
        {TFilterKind::fkSimple, {"Flag", "=", "true", ""}, "Flag = 1", "1", {1, 4}},
        {TFilterKind::fkSimple, {"Flag", "<>", " FALSE ", ""}, "Flag <> 0", "0", {1, 4}},
        {TFilterKind::fkSimple, {"Flag", "between", "false and TRUE", ""}, "Flag BETWEEN 0 and 1", "0 and 1", {1, 2, 4}},
        {TFilterKind::fkSimple, {"Flag", "=", "0", ""}, "Flag = 0", "0", {2}},
        {TFilterKind::fkSimple, {"Qty", ">", "+2", ""}, "Qty > 2", "2", {3, 4}},
        {TFilterKind::fkSimple, {"Qty", "between", "+1 AND +3", ""}, "Qty BETWEEN 1 AND 3", "1 AND 3", {1, 2, 3}},
        {TFilterKind::fkSQL, {"Qty", ">", "+2", ""}, "Qty > +2", "+2", {3, 4}},
        {TFilterKind::fkSQL, {"Flag", "=", "TRUE", ""}, "Flag = TRUE", "TRUE", {1, 4}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Expression);
        Grid->SetFilterKind(C.Kind);
        // fgoStrictOperators is left out, because BETWEEN is not among the known operators and
        // would not be accepted under it.
        Grid->SetFilterGridOptions({O::fgoCorrect});
        SetRows(*Grid, {C.Row});
        std::string X = Grid->GetFilterExpression();
        EXPECT_EQ(X, C.Expression);
        EXPECT_EQ(Grid->Cells(3, 1), C.Corrected);
        // Applied as what it is for: a dataset's filter, or a WHERE clause.
        std::unique_ptr<TDataSet> D;
        if (C.Kind == TFilterKind::fkSimple) {
            auto* T = new TTable(nullptr);
            D.reset(T);
            T->SetDatabaseName(Db->DatabaseName());
            T->SetTableName("flags");
            T->SetIndexFieldNames("id");
            T->SetFilter(X);
            T->SetFiltered(true);
        } else {
            auto* Q = new TQuery(nullptr);
            D.reset(Q);
            Q->SetDatabaseName(Db->DatabaseName());
            Q->SQL()->SetText("SELECT id FROM flags WHERE " + X + " ORDER BY id");
        }
        D->Open();
        EXPECT_EQ(Ids(*D), C.Selected);
    }
    Grid->SetFilterKind(TFilterKind::fkSimple);
    // A truth value for an integer field is refused with the grid's own message; passed on, the
    // filter syntax would read TRUE as the name of a field.
    SetRows(*Grid, {{"Qty", "=", "TRUE", ""}});
    EXPECT_EQ(Messages([&] { Grid->GetFilterExpression(); }),
              "TDBFilterGrid.GetFilterExpression() Value 'TRUE' is not a number for field \"Qty\".");
    // Only the sign of a number goes: what is no number stays for AppendFilter to refuse.
    SetRows(*Grid, {{"Qty", ">", "++2", ""}});
    EXPECT_EQ(Messages([&] { Grid->GetFilterExpression(); }), "AppendFilter() Value is not a number: '++2'.");
}

TEST_P(FilterGridTest, AClosedDatasetGivesNothingAndClearsTheGridUnderCorrection) {
    SetRows(*Grid, {{"Qty", "=", "1", "OR"}, {"Name", "=", "x", ""}});
    Table->Close();
    // A closed dataset gives an empty expression and no error. Without fgoCorrect the two rows
    // survive, so the user's input is still there when the dataset opens again.
    Grid->SetFilterGridOptions({O::fgoStrictOperators});
    EXPECT_EQ(Grid->GetFilterExpression(), "");
    EXPECT_EQ(GetRows(*Grid).size(), 2u);
    Grid->SetFilterGridOptions({O::fgoCorrect, O::fgoStrictOperators});
    EXPECT_EQ(Grid->GetFilterExpression(), "");
    // Under correction the cells are made to agree with the empty expression, which leaves one
    // blank row.
    EXPECT_EQ(GetRows(*Grid), (std::vector<TRow>{{"", "", "", ""}}));
    // A grid without a source gives an empty expression as well, unlike QuotedType, which raises.
    Grid->SetDataSource(nullptr);
    SetRows(*Grid, {{"Qty", "=", "1", ""}});
    EXPECT_EQ(Grid->GetFilterExpression(), "");
}

TEST_P(FilterGridTest, ThePendingEditReachesItsCellBeforeTheExpressionIsRead) {
    SetRows(*Grid, {{"Qty", "=", "", ""}});
    ASSERT_TRUE(Grid->ComboBox()->ShowPositioned({3, 1}));
    // The text is in the box but not yet in the cell. Reading the expression has to store it
    // first, or the condition would be built from an empty value; doing so also hides the box.
    Grid->ComboBox()->SetText("7");
    EXPECT_EQ(Grid->GetFilterExpression(), "Qty = 7");
    EXPECT_FALSE(Grid->ComboBox()->Visible());
    EXPECT_EQ(Grid->Cells(3, 1), "7");
}

// ---- The lists of the cell combo box ------------------------------------------

TEST_P(FilterGridTest, TheFieldListHoldsDataFieldsOnly) {
    // The large-text column has a type of its own on each driver, and neither form may appear in
    // the field list.
    Db->Exec(Db->IsLocal() ? "CREATE TABLE notes (id INTEGER PRIMARY KEY, title VARCHAR(10), body CLOB)"
                           : "CREATE TABLE notes (id INTEGER PRIMARY KEY, title VARCHAR(10), body JSON)");
    Db->Exec("INSERT INTO notes VALUES (1, 'x', NULL)");
    auto* Notes = new TTable(Owner.get());
    Notes->SetDatabaseName(Db->DatabaseName());
    Notes->SetTableName("notes");
    // A calculated and a lookup field stand beside the data fields. Neither is a column of the
    // table, so a condition on them could not be evaluated by the database.
    auto* Calc = new TField(Owner.get());
    Calc->SetFieldName("twice");
    Calc->SetFieldKind(TFieldKind::fkCalculated);
    Calc->SetDataType(TFieldType::ftInteger);
    Calc->SetDataSet(Notes);
    auto* Look = new TField(Owner.get());
    Look->SetFieldName("qty_of");
    Look->SetFieldKind(TFieldKind::fkLookup);
    Look->SetDataType(TFieldType::ftInteger);
    Look->SetLookupDataSet(Table);
    Look->SetKeyFields("id");
    Look->SetLookupKeyFields("id");
    Look->SetLookupResultField("Qty");
    Look->SetDataSet(Notes);
    Notes->OnCalcFields = [](TDataSet* D) { D->FieldByName("twice")->SetAsInteger(2); };
    Source->SetDataSet(Notes);
    Notes->Open();
    // Column 1 lists the fields: body is dropped for its type, twice and qty_of for their kind.
    EXPECT_EQ(ListOf(1, 1), (std::vector<std::string>{"id", "title"}));
    Notes->Close();
    // Closing the dataset empties the list on the next drop-down; the names from before are not
    // kept.
    EXPECT_EQ(ListOf(1, 1), (std::vector<std::string>{}));
}

TEST_P(FilterGridTest, TheOperatorListFitsTheRowsFieldAndTheFilterKind) {
    const std::vector<std::string> Six{"<", "<=", "=", ">=", ">", "<>"};
    std::vector<std::string> Eight = Six;
    Eight.insert(Eight.end(), {"IS NULL", "IS NOT NULL"});
    // Four rows for four answers: an integer field gets the comparisons and null tests, a string
    // field gets all eleven operators, and a row with no field or an unknown one gets an empty
    // list. The unknown field raises nothing as long as fgoExceptions is off.
    SetRows(*Grid, {{"Qty", "", "", ""}, {"Name", "", "", ""}, {"", "", "", ""}, {"nosuch", "", "", ""}});
    EXPECT_EQ(ListOf(2, 1), Eight);
    EXPECT_EQ(ListOf(2, 2), std::vector<std::string>(fonComputer.begin(), fonComputer.end()));
    EXPECT_EQ(ListOf(2, 3), (std::vector<std::string>{}));
    EXPECT_EQ(ListOf(2, 4), (std::vector<std::string>{}));
    Grid->SetFilterKind(TFilterKind::fkSimple);
    EXPECT_EQ(ListOf(2, 1), Six);
    EXPECT_EQ(ListOf(2, 2), Six);
    // The connector list depends on neither the row's field nor the filter kind.
    EXPECT_EQ(ListOf(4, 1), (std::vector<std::string>{"AND", "OR"}));
    // With fgoExceptions the field's error passes on and the list stays shut.
    Grid->SetFilterGridOptions(Grid->FilterGridOptions() + TFilterGridOptions{O::fgoExceptions});
    ASSERT_TRUE(Grid->ComboBox()->ShowPositioned({2, 4}));
    EXPECT_NE(Messages([&] { Grid->ComboBox()->SetDroppedDown(true); }).find("not found"), std::string::npos);
    // The exception leaves the box closed, not half open with an old list.
    EXPECT_FALSE(Grid->ComboBox()->DroppedDown());
    Table->Close();
    // The box is placed on the integer row this time, so the message is about the closed dataset
    // and not about the field.
    ASSERT_TRUE(Grid->ComboBox()->ShowPositioned({2, 1}));
    EXPECT_EQ(Messages([&] { Grid->ComboBox()->SetDroppedDown(true); }),
              "TDBFilterGrid.QuotedType() DataSet is not active.");
}

TEST_P(FilterGridTest, TheValueListOfATableComesFromADistinctQuery) {
    // The brackets around Name are stripped before the query is built, and neither form of the SQL
    // contains them.
    SetRows(*Grid, {{"[Name]", "", "", ""}, {"nosuch", "", "", ""}});
    auto Values = ListOf(3, 1);
    std::string Sent = Grid->ValueQuery()->SQL()->Text();
    if (Db->IsLocal())
        EXPECT_EQ(Sent, "SELECT DISTINCT ValueTable.\"Name\" ValueField FROM \"pay\" ValueTable ORDER BY ValueField\n");
    else
        EXPECT_EQ(Sent, "SELECT DISTINCT Name FROM pay ORDER BY Name\n");
    // The two databases may order upper and lower case differently, so the values are sorted by
    // character code here, which puts smalley last.
    std::sort(Values.begin(), Values.end());
    EXPECT_EQ(Values, (std::vector<std::string>{"Brown", "Jones", "Smith", "smalley"}));
    EXPECT_EQ(Grid->ValueQuery()->DatabaseName(), Table->DatabaseName());
    // Built at every drop-down: a new value shows at once.
    Db->Exec("INSERT INTO pay VALUES (6, 3, 'Adams', NULL)");
    // Four distinct names before, and Adams makes five; Smith occurs twice in the table and is
    // listed once.
    EXPECT_EQ(ListOf(3, 1).size(), 5u);
    // A field the dataset lacks lists nothing and sends nothing.
    Grid->ValueQuery()->SQL()->Clear();
    EXPECT_EQ(ListOf(3, 2), (std::vector<std::string>{}));
    EXPECT_EQ(Grid->ValueQuery()->SQL()->Text(), "");
    Grid->SetFilterGridOptions(Grid->FilterGridOptions() + TFilterGridOptions{O::fgoExceptions});
    // With fgoExceptions the unknown field is reported by the combo box under its own name, not by
    // the dataset.
    ASSERT_TRUE(Grid->ComboBox()->ShowPositioned({3, 2}));
    EXPECT_EQ(Messages([&] { Grid->ComboBox()->SetDroppedDown(true); }),
              "TDBFilterGridComboBox.DropDown() Unknown field: \"nosuch\".");
    // The value query follows the table: closed with it.
    Table->Close();
    EXPECT_FALSE(Grid->ValueQuery()->Active());
}

TEST_P(FilterGridTest, QuotedNamesOfTheValueQueryCannotEndEarly) {
    // Within an SQL identifier a double quote is written twice, so these statements create a table
    // named od"d with a column va"l.
    Db->Exec("CREATE TABLE \"od\"\"d\" (id INTEGER PRIMARY KEY, \"va\"\"l\" VARCHAR(10));"
             "INSERT INTO \"od\"\"d\" VALUES (1, 'q'), (2, 'p'), (3, 'q');");
    auto* Odd = new TTable(Owner.get());
    Odd->SetDatabaseName(Db->DatabaseName());
    Odd->SetTableName("od\"d");
    Source->SetDataSet(Odd);
    Odd->Open();
    // The cell holds the plain field name with its single quote. The query has to double it;
    // otherwise the identifier would end in the middle of the name.
    SetRows(*Grid, {{"va\"l", "", "", ""}});
    EXPECT_EQ(ListOf(3, 1), (std::vector<std::string>{"p", "q"}));
    if (Db->IsLocal())
        EXPECT_EQ(Grid->ValueQuery()->SQL()->Text(),
                  "SELECT DISTINCT ValueTable.\"va\"\"l\" ValueField FROM \"od\"\"d\" ValueTable ORDER BY ValueField\n");
    else
        EXPECT_EQ(Grid->ValueQuery()->SQL()->Text(), "SELECT DISTINCT \"va\"\"l\" FROM \"od\"\"d\" ORDER BY \"va\"\"l\"\n");
}

// The server's form sends a name bare where the server reads it so, as
// written, and quotes it (as the field spells it) where it would not:
// blanks, capitals, keywords.
TEST_P(FilterGridTest, TheValueQueryQuotesANameWhereTheServerNeedsIt) {
    Db->Exec("CREATE TABLE probe (id INTEGER PRIMARY KEY, \"First Name\" VARCHAR(20), \"City\" VARCHAR(20),"
             " \"order\" INTEGER, plain VARCHAR(10));"
             "INSERT INTO probe VALUES (1, 'Ann', 'Oslo', 2, 'p'), (2, 'Bob', 'Bern', 1, 'q'), (3, 'Ann', 'Bern', 2, 'p');");
    std::string Schema;
    if (!Db->IsLocal()) {
        // The schema is asked for rather than assumed, so the qualified case works whichever
        // schema the connection uses.
        auto C = DbOpenCursor(Db->Connection(), "SELECT current_schema()");
        TDbRow Row;
        ASSERT_TRUE(DbFetch(*C, Row));
        Schema = Row[0].AsText();
    }
    // "[city]" finds the field and is sent as "City", the field's own spelling, because a bare
    // name would be folded to lower case and miss the column. PLAIN may stay bare and as typed:
    // folding turns it into plain, which exists. The integer column order lists its numbers as
    // text.
    struct {
        const char* Table;
        const char* Cell;
        std::vector<std::string> Values;
        const char* Server;   // what is sent, the table's name put in at %
    } Cases[] = {
        {"probe", "First Name", {"Ann", "Bob"}, "SELECT DISTINCT \"First Name\" FROM % ORDER BY \"First Name\""},
        {"probe", "City", {"Bern", "Oslo"}, "SELECT DISTINCT \"City\" FROM % ORDER BY \"City\""},
        {"probe", "[city]", {"Bern", "Oslo"}, "SELECT DISTINCT \"City\" FROM % ORDER BY \"City\""},
        {"probe", "order", {"1", "2"}, "SELECT DISTINCT \"order\" FROM % ORDER BY \"order\""},
        {"probe", "PLAIN", {"p", "q"}, "SELECT DISTINCT PLAIN FROM % ORDER BY PLAIN"},
        {"schema", "City", {"Bern", "Oslo"}, "SELECT DISTINCT \"City\" FROM % ORDER BY \"City\""},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Table) + ": " + C.Cell);
        const bool Qualified = std::string(C.Table) == "schema";
        if (Qualified && Db->IsLocal()) continue;   // the local form quotes the name whole
        const std::string Name = Qualified ? Schema + ".probe" : std::string("probe");
        auto* Probe = new TTable(Owner.get());
        Probe->SetDatabaseName(Db->DatabaseName());
        Probe->SetTableName(Name);
        Source->SetDataSet(Probe);
        Probe->Open();
        SetRows(*Grid, {{C.Cell, "", "", ""}});
        EXPECT_EQ(ListOf(3, 1), C.Values);
        if (!Db->IsLocal()) {
            std::string Sent = C.Server;
            // Puts the table's name at the percent sign; the qualified case then expects the
            // schema and the table in the FROM clause, both unquoted.
            Sent.replace(Sent.find('%'), 1, Name);
            EXPECT_EQ(Grid->ValueQuery()->SQL()->Text(), Sent + "\n");
        }
        // The source is moved back to pay before Probe is deleted, so the next round starts from a
        // dataset that exists.
        Source->SetDataSet(Table);
        delete Probe;
    }
}

TEST_P(FilterGridTest, TheValueListOfAQueryIsAScanWithoutRepeats) {
    Db->Exec("CREATE TABLE tags (id INTEGER PRIMARY KEY, tag VARCHAR(10));"
             "INSERT INTO tags VALUES (1, 'a'), (2, 'A'), (3, 'a'), (4, 'b'), (5, 'B'), (6, 'a'), (7, 'ab'),"
             " (8, 'A'), (9, NULL);");
    auto* Q = new TQuery(Owner.get());
    Q->SetDatabaseName(Db->DatabaseName());
    Q->SQL()->SetText("SELECT id, tag FROM tags ORDER BY id");
    Source->SetDataSet(Q);
    Q->Open();
    // Three steps on from id 1 is id 4, a place the scan would not leave the query on by chance.
    Q->MoveBy(3);
    SetRows(*Grid, {{"TAG", "", "", ""}});
    Grid->ValueQuery()->SQL()->Clear();
    // Case-differing values all stay, each once, in the case-ignoring order.
    EXPECT_EQ(ListOf(3, 1), (std::vector<std::string>{"", "A", "a", "ab", "B", "b"}));
    EXPECT_EQ(Q->FieldByName("id")->AsInteger(), 4);  // the same record as before
    EXPECT_FALSE(Q->ControlsDisabled());
    EXPECT_EQ(Grid->ValueQuery()->SQL()->Text(), "");  // nothing sent for a query
    // Without fgoNonTableValueList a query lists nothing.
    Grid->SetFilterGridOptions(Grid->FilterGridOptions() - TFilterGridOptions{O::fgoNonTableValueList});
    EXPECT_EQ(ListOf(3, 1), (std::vector<std::string>{}));
}

// Display formats are for showing: the list offers values as stored, which
// is what a condition compares with.
TEST_P(FilterGridTest, TheValueListKeepsStoredValuesWhateverTheFieldsShow) {
    // The formats add text and separators that would not compare with the stored numbers and dates
    // if they got into the list.
    Table->FieldByName("Qty")->SetDisplayFormat("#,##0.00 'pcs'");
    Table->FieldByName("Paid")->SetDisplayFormat("d mmm yyyy");
    SetRows(*Grid, {{"Qty", "", "", ""}, {"Paid", "", "", ""}});
    auto Qty = ListOf(3, 1);
    // Sorted as strings, so 12 comes before 2.
    std::sort(Qty.begin(), Qty.end());
    EXPECT_EQ(Qty, (std::vector<std::string>{"1", "12", "2", "20", "5"}));
    auto Paid = ListOf(3, 2);
    // Two records have no date. The test is about the form of the dates, so an empty entry for the
    // nulls is removed before comparing.
    Paid.erase(std::remove(Paid.begin(), Paid.end(), ""), Paid.end());
    std::sort(Paid.begin(), Paid.end());
    EXPECT_EQ(Paid, (std::vector<std::string>{"2024-01-01", "2024-02-01", "2024-03-01"}));
    // A query's list is a scan of its own field, formatted or not.
    auto* Q = new TQuery(Owner.get());
    Q->SetDatabaseName(Db->DatabaseName());
    Q->SQL()->SetText("SELECT id, Qty FROM pay ORDER BY id");
    Source->SetDataSet(Q);
    Q->Open();
    Q->FieldByName("Qty")->SetDisplayFormat("#,##0.00");
    Q->FieldByName("Qty")->SetCurrency(true);
    // Makes sure that the format really changes what is shown; without that the next check would
    // prove nothing.
    ASSERT_EQ(Q->FieldByName("Qty")->DisplayText(), "5.00");
    Grid->ValueQuery()->SQL()->Clear();
    SetRows(*Grid, {{"Qty", "", "", ""}});
    // Not sorted by the test: the scan itself orders its entries as text, so "12" precedes "2".
    EXPECT_EQ(ListOf(3, 1), (std::vector<std::string>{"1", "12", "2", "20", "5"}));
}

TEST_P(FilterGridTest, AScanThatFailsStillRestoresTheRecordAndTheControls) {
    std::string Rows;
    // Three thousand records with seven distinct tags keep the scan fetching long enough for the
    // failure below to happen in the middle of it.
    for (int K = 1; K <= 3000; ++K)
        Rows += std::string(K > 1 ? "," : "") + "(" + std::to_string(K) + ", 'v" + std::to_string(K % 7) + "')";
    Db->Exec("CREATE TABLE tags (id INTEGER PRIMARY KEY, tag VARCHAR(10)); INSERT INTO tags VALUES " + Rows + ";");
    auto* Q = new TQuery(Owner.get());
    Q->SetDatabaseName(Db->DatabaseName());
    Q->SQL()->SetText("SELECT id, tag FROM tags ORDER BY id");
    Source->SetDataSet(Q);
    Q->Open();
    Q->MoveBy(2);
    SetRows(*Grid, {{"tag", "", "", ""}});
    ASSERT_TRUE(Grid->ComboBox()->ShowPositioned({3, 1}));
    int Fetches = 0;
    DbSetFaultHook([&](const char* Op) {
        // Only fetches are counted, as the second test is skipped for other operations. Comparing
        // with exactly 20 makes one fetch fail and lets later ones through, so the grid can still
        // go back to the record it came from.
        if (std::string(Op) == "fetch" && ++Fetches == 20) throw EDatabaseError("connection lost");
    });
    std::string Message = Messages([&] { Grid->ComboBox()->SetDroppedDown(true); });
    // The hook is removed before the checks, so that nothing they do is counted or can fail
    // through it.
    DbSetFaultHook(nullptr);
    EXPECT_EQ(Message, "connection lost");
    EXPECT_FALSE(Q->ControlsDisabled());
    // MoveBy(2) from id 1 had put the query on id 3, and the failed scan must return there.
    EXPECT_EQ(Q->FieldByName("id")->AsInteger(), 3);
    EXPECT_FALSE(Grid->ComboBox()->DroppedDown());
}

TEST_P(FilterGridTest, TheOpenListShowsAtMostFilterMaxDropDownCountLines) {
    std::string Sql = "CREATE TABLE many (id INTEGER PRIMARY KEY, v VARCHAR(10));";
    for (int K = 1; K <= 40; ++K) Sql += "INSERT INTO many VALUES (" + std::to_string(K) + ", 'v" + std::to_string(K) + "');";
    Db->Exec(Sql);
    auto* Many = new TTable(Owner.get());
    Many->SetDatabaseName(Db->DatabaseName());
    Many->SetTableName("many");
    Source->SetDataSet(Many);
    Many->Open();
    SetRows(*Grid, {{"v", "", "", ""}});
    // The limit concerns the lines shown, not the content: all forty values are in the list.
    EXPECT_EQ(ListOf(3, 1).size(), 40u);
    EXPECT_TRUE(Grid->ComboBox()->ShowPositioned({3, 1}));
    Grid->ComboBox()->SetDroppedDown(true);
    // The smaller of the entry count and the limit is used: 40 entries with a limit of 15 give 15,
    // and with a limit of 50 they give 40.
    EXPECT_EQ(Grid->ComboBox()->DropDownCount(), 15);
    Grid->ComboBox()->SetDroppedDown(false);
    Grid->SetFilterMaxDropDownCount(50);
    // The number of lines is worked out again at each drop-down, so a changed limit takes effect
    // without moving the box.
    Grid->ComboBox()->SetDroppedDown(true);
    EXPECT_EQ(Grid->ComboBox()->DropDownCount(), 40);
    Grid->ComboBox()->SetDroppedDown(false);
    Source->SetDataSet(Table);
    SetRows(*Grid, {{"Qty", "", "", ""}});
    EXPECT_TRUE(Grid->ComboBox()->ShowPositioned({4, 1}));
    Grid->ComboBox()->SetDroppedDown(true);
    // AND and OR make two lines, far below the limit of 50.
    EXPECT_EQ(Grid->ComboBox()->DropDownCount(), 2);
}

// ---- Data source and designer ----------------------------------------------------

TEST_P(FilterGridTest, TheDataSourceIsForgottenWhenItIsFreed) {
    EXPECT_EQ(Grid->DataSource(), Source);
    // The source goes before the grid here, so the grid has to drop its pointer or it would be
    // left referring to freed memory.
    delete Source;
    EXPECT_EQ(Grid->DataSource(), nullptr);
    // A source of another owner is followed too.
    TComponent Other(nullptr);
    auto* Foreign = new TDataSource(&Other);
    Foreign->SetDataSet(Table);
    Grid->SetDataSource(Foreign);
    delete Foreign;
    EXPECT_EQ(Grid->DataSource(), nullptr);
}

TEST_P(FilterGridTest, InTheDesignerTheGridHasNoCompanionsAndFollowsItsDataSetsKind) {
    TComponent Designed(nullptr);
    // Set before the grid is created, because the new component takes the state from its owner and
    // the companions are made, or left out, at that time.
    Designed.SetDesigning(true);
    auto* G = new TDBFilterGrid(&Designed);
    EXPECT_TRUE(G->IsDesigning());
    EXPECT_EQ(G->ComboBox(), nullptr);
    EXPECT_EQ(G->ValueQuery(), nullptr);
    EXPECT_EQ(G->DeleteButton(), nullptr);
    EXPECT_EQ(G->DeleteGlyph(), nullptr);
    EXPECT_EQ(G->ComponentCount(), 0);
    G->MouseMove({}, 30, 30);  // nothing to place
    // While designing, assigning a source also adapts the options. A table is filtered through the
    // dataset's own syntax, so the kind becomes simple and fgoCaseSensitive is added to the
    // defaults.
    G->SetDataSource(Source);
    EXPECT_EQ(G->FilterKind(), TFilterKind::fkSimple);
    EXPECT_EQ(G->FilterGridOptions(),
              (TFilterGridOptions{O::fgoCaseSensitive, O::fgoCorrect, O::fgoNonTableValueList, O::fgoStrictOperators}));
    // A query: the dataset syntax only for a local one.
    auto* Q = new TQuery(Owner.get());
    Q->SetDatabaseName(Db->DatabaseName());
    auto* QSource = new TDataSource(Owner.get());
    QSource->SetDataSet(Q);
    // A second grid, so that the settings the table caused in the first cannot influence what the
    // query leads to.
    auto* G2 = new TDBFilterGrid(&Designed);
    G2->SetDataSource(QSource);
    EXPECT_EQ(G2->FilterKind(), Db->IsLocal() ? TFilterKind::fkSimple : TFilterKind::fkSQL);
    EXPECT_FALSE(G2->FilterGridOptions().Contains(O::fgoCaseSensitive));
    // At run time nothing changes.
    EXPECT_EQ(Grid->FilterKind(), TFilterKind::fkSQL);
    // Goes through null so that the second assignment is a real change of source; even then a grid
    // at run time keeps the kind and options it has.
    Grid->SetDataSource(nullptr);
    Grid->SetDataSource(Source);
    EXPECT_EQ(Grid->FilterKind(), TFilterKind::fkSQL);
    EXPECT_FALSE(Grid->FilterGridOptions().Contains(O::fgoCaseSensitive));
}

} // namespace

// Runs the TEST_P cases for each parameter the macro supplies. The plain TEST cases on vocabulary
// and grid model need no database and run once.
VELT_INSTANTIATE_DB_SUITE(FilterGridTest);
