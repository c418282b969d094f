// The data-aware grid on real tables of each driver: default and persistent
// columns, column identity, titles and their repainting, the rows around
// the current record and the input that moves it, lifetimes and form files.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/controls/WidgetSet.h"
#include "platform/core/Streaming.h"
#include "platform/db/DBGrids.h"
#include "platform/db/DBTables.h"
#include "support/DbFixture.h"

using namespace platform;
using veltdb::DbTest;
using O = TDBGridOption;

namespace {

// Runs a grid against a customer table of twenty records that the fixture fills for each test, and
// compares what the grid shows with where the dataset stands. Records pass from the table through
// a data source to the grid, while simulated keys and clicks go the other way, from the grid to
// the dataset's current record. The fixture leaves the dataset closed, so a test can set up
// columns, options or widget set before or after opening it. The widget set, the held keys and the
// repaint counter are shared by the whole process, so they are put back or zeroed where they
// matter.
constexpr int Rows = 20;

// customer rows 1..20: name N01..N20, city Oslo for odd numbers, Bern for even.
std::string Schema() {
    // The tests count on record n having custno n, so the numbers start at 1 and have no gaps.
    std::string S = "CREATE TABLE customer (custno INTEGER PRIMARY KEY, name VARCHAR(20), city VARCHAR(20));";
    for (int I = 1; I <= Rows; ++I) {
        // Pads to two digits, 7 giving 07 and 12 staying 12, so the names sort in the same order
        // as the numbers.
        std::string N = (I < 10 ? "0" : "") + std::to_string(I);
        // For I = 3 this adds (3, 'N03', 'Oslo'). The conditional needs its parentheses, since +
        // binds tighter than ?:.
        S += "INSERT INTO customer VALUES (" + std::to_string(I) + ", 'N" + N + "', '" +
             (I % 2 ? "Oslo" : "Bern") + "');";
    }
    return S;
}

// A table that can announce a change of its field layout.
class TLayoutTable : public TTable {
public:
    using TTable::TTable;
    // Kept apart from the change itself: a test first alters a field and then sends the notice, so
    // it knows at which point the grid has to rebuild its columns.
    void AnnounceLayout() { DataEvent(TDataEvent::deLayoutChange); }
};

// Counts the repaint notices the grid's peer receives.
int Invalidates = 0;

// The count is kept outside the peer, so a test can zero it without getting hold of the peer,
// which the widget set creates.
class TCountingGridPeer : public TGridPeer {
public:
    using TGridPeer::TGridPeer;
    // Does not call the inherited method: the notice is counted and goes no further.
    void Invalidate() override { ++Invalidates; }
};

// Stands in for the real widget set where a test must know that a repaint was asked for. Grids get
// the counting peer, and no key is ever reported as held down.
class TCountingSet : public TWidgetSet {
public:
    std::string Name() const override { return "counting"; }
    std::unique_ptr<TGridPeer> CreateGridPeer(TCustomGrid& G) override { return std::make_unique<TCountingGridPeer>(G); }
    bool IsKeyDown(int) override { return false; }
};

// Writes a string as a form file literal by doubling the quotes inside it: it's becomes 'it''s'.
// The database name goes through here because it depends on the driver and could hold a quote that
// would end the literal early.
std::string Quote(const std::string& S) {
    std::string R = "'";
    // Both branches are made strings so that the conditional has one type; a bare character and a
    // literal would not combine.
    for (char C : S) R += C == '\'' ? std::string("''") : std::string(1, C);
    return R + "'";
}

// Title row 25 pixels (24 and a line), then 25 per data row: a client area of
// 160 pixels holds the title and five whole data rows, with 10 to spare.
constexpr int FiveRowsHeight = 4 + 6 * 25 + 10;

// Gives each test a form that owns a table, a data source and a grid, wired together with the
// dataset still closed. The raw pointers only borrow from the form, so a test that deletes one of
// these components must not use its pointer afterwards.
class DbGridTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        // Without a database the form and the pointers stay null. TearDown still works then, since
        // resetting an empty unique_ptr does nothing.
        if (!Db) return;
        Db->Exec(Schema());
        Form = std::make_unique<TForm>(nullptr);
        Table = new TLayoutTable(Form.get());
        // The names are not decoration: the grid's own name, set below, is part of the error
        // messages that later tests compare word for word.
        Table->SetName("Customers");
        Table->SetDatabaseName(Db->DatabaseName());
        Table->SetTableName("customer");
        Source = new TDataSource(Form.get());
        Source->SetName("CustomerSource");
        Source->SetDataSet(Table);
        // Has to follow the creation of Source, which NewGrid attaches when it is given no other
        // source.
        Grid = NewGrid(Form.get());
        Grid->SetName("Grid");
    }
    void TearDown() override {
        // The form goes first, so its controls and their peers are destroyed while the widget set
        // that made them is still installed.
        Form.reset();
        // The installed set belongs to the process, not to the form, and would otherwise carry
        // over from a test that chose its own into the next one.
        SetWidgetSet(nullptr);
        THeadlessWidgetSet::ReleaseAllKeys();
    }

    // The owner frees the grid. A null S means the fixture's Source, not no source, so a caller
    // that wants a detached grid has to call SetDataSource(nullptr) afterwards.
    TDBGrid* NewGrid(TComponent* Owner, TDataSource* S = nullptr) {
        auto* G = new TDBGrid(Owner);
        // An owner that is no windowed control makes the cast yield null, and the grid then has an
        // owner but no parent.
        if (auto* F = dynamic_cast<TWinControl*>(Owner)) G->SetParent(F);
        // At 400 pixels the indicator and three columns of default width fit without a horizontal
        // scroll bar, which would cost a row. Tests that want the bar narrow the grid to 200.
        G->SetBounds(0, 0, 400, FiveRowsHeight);
        G->SetDataSource(S ? S : Source);
        return G;
    }
    static std::vector<std::string> FieldNames(TDBGrid* G) {
        std::vector<std::string> R;
        // Reads the name kept in the column, not its field, so it works on a closed dataset too. A
        // column without a field contributes an empty string.
        for (int I = 0; I < G->Columns()->Count(); ++I) R.push_back(G->Columns()->Items(I)->FieldName());
        return R;
    }
    // The custno column of every visible data row.
    static std::vector<std::string> Shown(TDBGrid* G, int Column = 0) {
        std::vector<std::string> R;
        // Rows count from 0 at the first data row, without the title. The result has one entry per
        // visible row even when records run out: two records in five rows give 1, 2 and three
        // empty strings.
        for (int Row = 0; Row < G->VisibleDataRows(); ++Row) R.push_back(G->CellText(Column, Row));
        return R;
    }
    // Both ends are included, so Numbers(3, 7) gives the five strings 3 to 7, ready to compare
    // with Shown.
    static std::vector<std::string> Numbers(int From, int To) {
        std::vector<std::string> R;
        for (int I = From; I <= To; ++I) R.push_back(std::to_string(I));
        return R;
    }
    // Asks the dataset and not the grid, so a test can tell a move of the record from a mere
    // change of display. The table must be open. As custno has no gaps, the value is also the
    // record's position.
    int Current() const { return Table->FieldByName("custno")->AsInteger(); }
    // The centre of a grid cell, in client coordinates.
    static TPoint Centre(TDBGrid* G, int ACol, int ARow) {
        // ACol and ARow count the fixed cells too. With titles and indicator shown, row 0 is the
        // title, column 0 the indicator, and data row r lies at row r + 1.
        TRect R = G->CellRect(ACol, ARow);
        return TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
    }
    static void Click(TDBGrid* G, int ACol, int ARow) {
        TPoint P = Centre(G, ACol, ARow);
        THeadlessWidgetSet::ClickAt(*G, P.X, P.Y);
    }

    // Sole owner of the components below. Tests that delete one of them early rely on it leaving
    // its owner's list, so that it is not deleted a second time here.
    std::unique_ptr<TForm> Form;
    TLayoutTable* Table = nullptr;
    TDataSource* Source = nullptr;
    TDBGrid* Grid = nullptr;
};

} // namespace

// ---- Default columns -------------------------------------------------------

TEST_P(DbGridTest, DefaultColumnsAreBuiltFromTheFieldsWhenTheDatasetOpensAndCloses) {
    // The source is attached already, but a closed dataset has no fields to build columns from.
    EXPECT_EQ(Grid->Columns()->Count(), 0);
    EXPECT_EQ(Grid->Columns()->State(), TDBGridColumnsState::csDefault);
    Table->Open();
    // Asserted, not just expected, because the loop below reads items 0 to 2.
    ASSERT_EQ(FieldNames(Grid), (std::vector<std::string>{"custno", "name", "city"}));
    EXPECT_EQ(Grid->Columns()->State(), TDBGridColumnsState::csDefault);
    EXPECT_EQ(Grid->ColCount(), 1 + 3); // the indicator and one per column
    EXPECT_EQ(Grid->FixedCols(), 1);
    for (int I = 0; I < 3; ++I) {
        TColumn* C = Grid->Columns()->Items(I);
        EXPECT_EQ(C->Grid(), Grid);
        EXPECT_EQ(C->Index(), I);
        EXPECT_EQ(C->Field(), Table->Fields()->Fields(I));
        // Grid columns are one ahead of the collection because of the indicator: item 0 sits in
        // grid column 1.
        EXPECT_EQ(Grid->ColumnAt(1 + I), C);
    }
    // The indicator belongs to no column, and grid column 4 lies past the third one; both give
    // null instead of failing.
    EXPECT_EQ(Grid->ColumnAt(0), nullptr);
    EXPECT_EQ(Grid->ColumnAt(4), nullptr);
    Table->Close();
    // Default columns live only as long as the fields they came from, while the state stays
    // csDefault, which lets the next opening build them anew.
    EXPECT_EQ(Grid->Columns()->Count(), 0);
    EXPECT_EQ(Grid->Columns()->State(), TDBGridColumnsState::csDefault);
    Table->Open();
    EXPECT_EQ(Grid->Columns()->Count(), 3);
}

// Follows one field's column through hiding, rebuilding and reopening, and uses IDs to tell
// whether it still counts as the same column.
TEST_P(DbGridTest, DefaultColumnsShowOnlyVisibleFieldsAndFollowALayoutChange) {
    Table->Open();
    std::map<std::string, int> Ids;
    // Recorded before anything changes, as the values that the rebuilt columns are held against.
    for (int I = 0; I < 3; ++I) Ids[Grid->Columns()->Items(I)->FieldName()] = Grid->Columns()->Items(I)->ID();
    Table->FieldByName("name")->SetVisible(false);
    Table->AnnounceLayout();
    EXPECT_EQ(FieldNames(Grid), (std::vector<std::string>{"custno", "city"}));
    EXPECT_EQ(Grid->ColCount(), 1 + 2);
    // With name hidden, city moves up to data column 1, and custno 1 is odd, hence Oslo.
    EXPECT_EQ(Grid->CellText(1, 0), "Oslo");
    // A column rebuilt for the same field keeps its identity, also across
    // a close and an open; the hidden field's column is gone.
    auto IdOf = [&](const std::string& F) {
        // Searches by field name because positions shift when a field is hidden. The fallback of
        // -1 is the ID of no column.
        for (int I = 0; I < Grid->Columns()->Count(); ++I)
            if (Grid->Columns()->Items(I)->FieldName() == F) return Grid->Columns()->Items(I)->ID();
        return -1;
    };
    EXPECT_EQ(IdOf("custno"), Ids["custno"]);
    EXPECT_EQ(IdOf("city"), Ids["city"]);
    EXPECT_EQ(Grid->Columns()->FindItemID(Ids["name"]), nullptr);
    Table->Close();
    Table->Open(); // new default fields, all visible
    ASSERT_EQ(Grid->Columns()->Count(), 3);
    // The loop includes name, whose column had gone in between. Its old ID has to return with it,
    // so the ID goes with the field name and not with the life of the column object.
    for (auto& [F, Id] : Ids) EXPECT_EQ(IdOf(F), Id) << F;
}

TEST_P(DbGridTest, AGridGivenAnOpenDatasetBuildsItsColumnsAtOnce) {
    Table->Open();
    TDBGrid* Late = NewGrid(Form.get());
    // NewGrid has attached the open source already, so the grid is detached first to make the
    // attachment below the moment under test.
    Late->SetDataSource(nullptr);
    EXPECT_EQ(Late->Columns()->Count(), 0);
    Late->SetDataSource(Source);
    EXPECT_EQ(FieldNames(Late), (std::vector<std::string>{"custno", "name", "city"}));
    EXPECT_EQ(Late->CellText(1, 0), "N01");
    Late->SetDataSource(nullptr);
    EXPECT_EQ(Late->Columns()->Count(), 0);
    // A detached grid answers with an empty string; asking for a cell needs no source.
    EXPECT_EQ(Late->CellText(0, 0), "");
}

// ---- Persistent columns ----------------------------------------------------

TEST_P(DbGridTest, TheFirstAddedColumnReplacesTheDefaultOnesAndSurvivesReopening) {
    Table->Open();
    // Turns the grid from default to persistent columns: the three built from fields go, and the
    // new one stands alone.
    TColumn* City = Grid->Columns()->Add();
    City->SetFieldName("city");
    EXPECT_EQ(FieldNames(Grid), (std::vector<std::string>{"city"}));
    EXPECT_EQ(Grid->Columns()->State(), TDBGridColumnsState::csCustomized);
    EXPECT_EQ(Grid->ColCount(), 1 + 1);
    TColumn* Missing = Grid->Columns()->Add();  // a column without a field
    // The dataset is open, so the name can be checked at once. The refused name is not kept, and
    // the column stays in place without a field.
    EXPECT_THROW(Missing->SetFieldName("nosuch"), EDatabaseError);
    EXPECT_EQ(Missing->FieldName(), "");
    EXPECT_EQ(Missing->Field(), nullptr);
    EXPECT_EQ(Grid->CellText(1, 0), "");
    // A column without a field still takes up a grid column.
    EXPECT_EQ(Grid->ColCount(), 1 + 2);
    int CityId = City->ID();
    Table->Close();
    // Unlike default columns, persistent ones outlive the closing; they only lose their fields.
    ASSERT_EQ(Grid->Columns()->Count(), 2);
    EXPECT_EQ(City->Field(), nullptr); // no field while the dataset is closed
    EXPECT_EQ(Grid->CellText(0, 0), "");
    Table->Open();
    ASSERT_EQ(FieldNames(Grid), (std::vector<std::string>{"city", ""}));
    // The same object under the same ID: reopening binds the existing column again and does not
    // replace it.
    EXPECT_EQ(Grid->Columns()->FindItemID(CityId), City);
    // Compared with a fresh lookup, since the field objects of the first opening are gone and a
    // kept pointer would dangle.
    EXPECT_EQ(City->Field(), Table->FieldByName("city")); // the reopened dataset's field
    // Data row 1 is custno 2, an even number, hence Bern.
    EXPECT_EQ(Grid->CellText(0, 1), "Bern");
}

TEST_P(DbGridTest, AColumnAddedBeforeTheDatasetOpensIsPersistent) {
    // Adding is enough to make the state csCustomized. Opening must then bind this column and not
    // build default ones beside it.
    Grid->Columns()->Add()->SetFieldName("name");
    EXPECT_EQ(Grid->Columns()->State(), TDBGridColumnsState::csCustomized);
    Table->Open();
    EXPECT_EQ(FieldNames(Grid), (std::vector<std::string>{"name"}));
    EXPECT_EQ(Grid->CellText(0, 0), "N01");
}

TEST_P(DbGridTest, WithoutPersistentColumnsLeftTheGridShowsItsDefaultColumnsAgain) {
    Table->Open();
    // The first Add drops the default columns and the second joins the first, which leaves two and
    // no custno.
    for (const char* F : {"name", "city"}) Grid->Columns()->Add()->SetFieldName(F);
    ASSERT_EQ(Grid->ColCount(), 1 + 2);
    // Emptying the collection while the dataset is open brings the default columns back at once,
    // without a reopening.
    Grid->Columns()->Clear();
    EXPECT_EQ(FieldNames(Grid), (std::vector<std::string>{"custno", "name", "city"}));
    EXPECT_EQ(Grid->Columns()->State(), TDBGridColumnsState::csDefault);
    EXPECT_EQ(Grid->ColCount(), 1 + 3);
    EXPECT_EQ(Grid->ColumnAt(3)->FieldName(), "city");

    // One by one: the last deletion brings the default columns back too.
    for (const char* F : {"name", "city"}) Grid->Columns()->Add()->SetFieldName(F);
    ASSERT_EQ(Grid->ColCount(), 1 + 2);
    // Deletes the object directly, whereas the next removal goes through the collection. Both ways
    // must take the column out and update the grid's column count.
    delete Grid->Columns()->Items(0);
    EXPECT_EQ(FieldNames(Grid), (std::vector<std::string>{"city"}));
    EXPECT_EQ(Grid->ColCount(), 1 + 1);
    Grid->Columns()->Delete(0);
    EXPECT_EQ(Grid->Columns()->Count(), 3);
    EXPECT_EQ(Grid->ColCount(), 1 + 3);
    EXPECT_EQ(Grid->CellText(2, 0), "Oslo");
}

TEST_P(DbGridTest, StateTurnsDefaultColumnsPersistentAndBack) {
    Table->Open();
    // Keeps the three columns that are there and makes them persistent, so they can be reordered
    // without being added by hand.
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    EXPECT_EQ(Grid->Columns()->State(), TDBGridColumnsState::csCustomized);
    // Moves name ahead of custno. The order surviving the close and open shows that the columns
    // are no longer rebuilt from the fields.
    Grid->Columns()->Items(1)->SetIndex(0);
    Table->Close();
    Table->Open();
    EXPECT_EQ(FieldNames(Grid), (std::vector<std::string>{"name", "custno", "city"}));
    // Going back to csDefault discards the changed order and builds the columns from the fields
    // again.
    Grid->Columns()->SetState(TDBGridColumnsState::csDefault);
    EXPECT_EQ(Grid->Columns()->State(), TDBGridColumnsState::csDefault);
    EXPECT_EQ(FieldNames(Grid), (std::vector<std::string>{"custno", "name", "city"}));
    EXPECT_EQ(Grid->ColCount(), 1 + 3);
}

// ---- Column identity, width and visibility ---------------------------------

TEST_P(DbGridTest, ColumnIDsAreUniqueAndSurviveReordering) {
    Table->Open();
    // The first Add replaces the default columns, so items 0 to 2 are the three added here.
    for (const char* F : {"custno", "name", "city"}) Grid->Columns()->Add()->SetFieldName(F);
    TDBGridColumns* Cols = Grid->Columns();
    std::set<int> Ids;
    for (int I = 0; I < Cols->Count(); ++I) Ids.insert(Cols->Items(I)->ID());
    // A set drops duplicates, so a size of three means three different IDs.
    EXPECT_EQ(Ids.size(), 3u);
    TColumn* City = Cols->Items(2);
    int CityId = City->ID();
    // Moving the last column to the front pushes the others one place right; only the index
    // changes, not the ID.
    City->SetIndex(0);
    EXPECT_EQ(FieldNames(Grid), (std::vector<std::string>{"city", "custno", "name"}));
    EXPECT_EQ(City->Index(), 0);
    EXPECT_EQ(City->ID(), CityId);
    EXPECT_EQ(Cols->FindItemID(CityId), City);
    EXPECT_EQ(Grid->ColumnAt(1), City);
    EXPECT_EQ(Grid->CellText(0, 0), "Oslo");
    EXPECT_EQ(Grid->CellText(1, 0), "1");
    // No column has an ID it was never given, and a deleted column's ID is not reused.
    EXPECT_EQ(Cols->FindItemID(-1), nullptr);
    // The set is sorted, so its last element is the highest ID among these columns, and one more
    // has not been handed out.
    EXPECT_EQ(Cols->FindItemID(*Ids.rbegin() + 1), nullptr);
    // After the move above, name is the last of the three, at index 2.
    int NameId = Cols->Items(2)->ID();
    Cols->Delete(2);
    EXPECT_EQ(Cols->FindItemID(NameId), nullptr);
    TColumn* Again = Cols->Add();
    Again->SetFieldName("name");
    // Ids still holds the deleted column's ID, so a count of zero rules out reuse as well as a
    // clash with the columns that remain.
    EXPECT_EQ(Ids.count(Again->ID()), 0u);
    EXPECT_EQ(Cols->FindItemID(Again->ID()), Again);
}

TEST_P(DbGridTest, WidthAndVisibleShapeTheGridColumns) {
    Table->Open();
    Grid->Columns()->Add()->SetFieldName("name");
    Grid->Columns()->Add()->SetFieldName("city");
    TColumn* Name = Grid->Columns()->Items(0);
    // Until a width is set, the column reports the grid's default width.
    EXPECT_EQ(Name->Width(), Grid->DefaultColWidth());
    EXPECT_EQ(Grid->ColWidths(1), Grid->DefaultColWidth());
    Name->SetWidth(120);
    EXPECT_EQ(Name->Width(), 120);
    EXPECT_EQ(Grid->ColWidths(1), 120);
    EXPECT_THROW(Name->SetWidth(-5), Exception);
    // The refused value leaves the earlier width in place, in the column and not only in the grid.
    EXPECT_EQ(Name->Width(), 120);
    Name->SetVisible(false);
    EXPECT_FALSE(Name->Visible());
    // A hidden column stays in the grid with width 0, so the grid columns after it keep their
    // numbers. A hidden field is different: its default column disappears.
    EXPECT_EQ(Grid->ColWidths(1), 0);
    Name->SetVisible(true);
    // The width set before hiding comes back, so hiding must not overwrite it with 0.
    EXPECT_EQ(Grid->ColWidths(1), 120);
    EXPECT_EQ(Grid->ColWidths(2), Grid->DefaultColWidth());
}

// ---- Titles ----------------------------------------------------------------

TEST_P(DbGridTest, TitleCaptionsDefaultToTheDisplayLabelOrTheFieldName) {
    Grid->Columns()->Add()->SetFieldName("name");
    Grid->Columns()->Add()->SetFieldName("city");
    // These pointers stay good across the open and close below because the columns are persistent;
    // default columns would be rebuilt.
    TColumnTitle* Name = Grid->Columns()->Items(0)->Title();
    TColumnTitle* City = Grid->Columns()->Items(1)->Title();
    EXPECT_EQ(Name->Column(), Grid->Columns()->Items(0));
    EXPECT_EQ(Name->Caption(), "name"); // no dataset open: the field name
    Table->Open();
    // The label is set on the field while the column is untouched, so the caption has to be looked
    // up through the field when it is asked for.
    Table->FieldByName("name")->SetDisplayLabel("Customer");
    EXPECT_EQ(Name->Caption(), "Customer");
    EXPECT_EQ(City->Caption(), "city");
    // Tells a caption that was set from one that is only derived. An empty caption counts as set,
    // so testing the text for emptiness would not do.
    EXPECT_FALSE(City->IsCaptionStored());
    City->SetCaption("Town");
    EXPECT_EQ(City->Caption(), "Town");
    EXPECT_TRUE(City->IsCaptionStored());
    City->SetCaption(""); // an empty caption is a caption too
    EXPECT_EQ(City->Caption(), "");
    Table->Close();
    Table->Open(); // new fields, without the display label
    // The label went with the old field object, and the title, which has no caption of its own,
    // falls back to the field name.
    EXPECT_EQ(Name->Caption(), "name");
}

TEST_P(DbGridTest, TitleChangesRepaintTheGrid) {
    // Installed before the form is shown, so that the grid's peer comes from this set.
    SetWidgetSet(std::make_unique<TCountingSet>());
    Form->Show();
    ASSERT_NE(Grid->Peer(), nullptr);
    Table->Open();
    TColumnTitle* T = Grid->Columns()->Items(1)->Title();
    struct TCase {
        const char* What;
        std::function<void()> Change;
    };
    // The cases run in order on the same title and build on one another: the colour and style are
    // applied to the font assigned before them.
    std::vector<TCase> Cases{
        {"caption", [&] { T->SetCaption("Customer"); }},
        {"colour", [&] { T->SetColor(clRed); }},
        {"font assigned", [&] {
             // This font dies at the end of the lambda, so the title must copy its values and not
             // keep the pointer.
             TFont F;
             F.SetName("Serif");
             T->Font()->Assign(&F);
         }},
        {"font colour", [&] { T->Font()->SetColor(clBlue); }},
        {"font style", [&] { T->Font()->SetStyle({fsBold}); }},
        {"title font", [&] { Grid->TitleFont()->SetColor(clGreen); }},
        {"column width", [&] { Grid->Columns()->Items(0)->SetWidth(99); }},
    };
    for (auto& C : Cases) {
        // Zeroed right before the change, so repaints caused by opening the table or by an earlier
        // case do not count.
        Invalidates = 0;
        C.Change();
        // Asks for at least one notice and not an exact number, as one change may well cause
        // several.
        EXPECT_GT(Invalidates, 0) << C.What;
    }
    EXPECT_EQ(T->Color(), clRed);
    // Still blue although a later case made the grid's title font green: by then this title has a
    // font of its own.
    EXPECT_EQ(T->Font()->Color(), clBlue);
    EXPECT_EQ(T->Font()->Style(), TFontStyles{fsBold});
}

TEST_P(DbGridTest, TitlesUseTheGridsTitleFontUnlessGivenTheirOwn) {
    // Set before the dataset opens, so the default columns find it when they are created.
    Grid->TitleFont()->SetStyle({fsItalic});
    Table->Open();
    TColumnTitle* Custno = Grid->Columns()->Items(0)->Title();
    TColumnTitle* Name = Grid->Columns()->Items(1)->Title();
    EXPECT_EQ(Custno->Font()->Style(), TFontStyles{fsItalic}); // new columns start from it
    // Changing one property is enough to detach this title's font from the grid's.
    Name->Font()->SetColor(clRed);
    Grid->TitleFont()->SetStyle({fsBold});
    Grid->TitleFont()->SetColor(clNavy);
    EXPECT_EQ(Custno->Font()->Style(), TFontStyles{fsBold}); // and follow its changes
    EXPECT_EQ(Custno->Font()->Color(), clNavy);
    EXPECT_EQ(Name->Font()->Color(), clRed); // a title with a font of its own keeps it
    // A title given back the grid's title font follows it again.
    Name->Font()->Assign(Grid->TitleFont());
    Grid->TitleFont()->SetColor(clMaroon);
    EXPECT_EQ(Name->Font()->Color(), clMaroon);
    // Replaces the default columns. The new title starts from the title font as it is now, maroon,
    // not as it was when the dataset opened.
    Grid->Columns()->Add()->SetFieldName("city");
    EXPECT_EQ(Grid->Columns()->Items(0)->Title()->Font()->Color(), clMaroon);
}

// ---- Options ---------------------------------------------------------------

TEST_P(DbGridTest, OptionsDecideTheTitleRowAndTheIndicatorColumn) {
    Table->Open();
    // A copy of the options; the edits below have no effect until SetDBOptions hands the set back.
    TDBGridOptions Opts = Grid->DBOptions();
    EXPECT_TRUE(Opts.Contains(O::dgTitles));
    EXPECT_TRUE(Opts.Contains(O::dgIndicator));
    EXPECT_EQ(Grid->FixedRows(), 1);
    // The title takes row 0, which puts the first record in row 1.
    EXPECT_EQ(Grid->Row(), 1);
    Opts.Exclude(O::dgTitles);
    Opts.Exclude(O::dgIndicator);
    Grid->SetDBOptions(Opts);
    EXPECT_EQ(Grid->FixedRows(), 0);
    EXPECT_EQ(Grid->FixedCols(), 0);
    EXPECT_EQ(Grid->ColCount(), 3);
    EXPECT_EQ(Grid->ColumnAt(0)->FieldName(), "custno");
    // With the title gone the same record sits in row 0. The record has not moved, only its row
    // number.
    EXPECT_EQ(Grid->Row(), 0);
    Table->Next();
    EXPECT_EQ(Grid->Row(), 1);
    // Without titles a press on the top row is a press on a record.
    int Clicks = 0;
    Grid->OnTitleClick = [&](TColumn*) { ++Clicks; };
    // Row 0 now holds record 1 while record 2 is current, so the click has to bring the dataset
    // back by one.
    Click(Grid, 1, 0);
    EXPECT_EQ(Clicks, 0);
    EXPECT_EQ(Current(), 1);
    Grid->SetDBOptions(Grid->DBOptions() + TDBGridOptions{O::dgTitles, O::dgIndicator});
    EXPECT_EQ(Grid->FixedRows(), 1);
    EXPECT_EQ(Grid->FixedCols(), 1);
    EXPECT_EQ(Grid->ColCount(), 4);
    // Record 1 is current again and the title is back above it, hence row 1.
    EXPECT_EQ(Grid->Row(), 1);
}

TEST_P(DbGridTest, OptionsTurnTheGridsLinesSizingTabsAndRowSelectionOnAndOff) {
    using G = TGridOption;
    struct {
        TDBGridOption Option;
        TGridOption GridOption;
    } Cases[] = {
        {O::dgColLines, G::goVertLine}, {O::dgRowLines, G::goHorzLine}, {O::dgColumnResize, G::goColSizing},
        {O::dgTabs, G::goTabs},         {O::dgRowSelect, G::goRowSelect},
    };
    for (auto& C : Cases) {
        // Switched on first and then off, so both directions are checked whatever the option's
        // starting state.
        Grid->SetDBOptions(Grid->DBOptions() + TDBGridOptions{C.Option});
        EXPECT_TRUE(Grid->Options().Contains(C.GridOption)) << int(C.Option);
        Grid->SetDBOptions(Grid->DBOptions() - TDBGridOptions{C.Option});
        EXPECT_FALSE(Grid->Options().Contains(C.GridOption)) << int(C.Option);
    }
    // A new grid's options show in its own.
    TDBGrid Fresh(nullptr);
    // This grid has no owner and no data source, so what it reports comes from its construction
    // alone.
    EXPECT_TRUE(Fresh.Options().Contains(G::goVertLine));
    EXPECT_TRUE(Fresh.Options().Contains(G::goColSizing));
    EXPECT_FALSE(Fresh.Options().Contains(G::goRowSelect));
}

// ---- Rows around the current record ----------------------------------------

TEST_P(DbGridTest, TheGridShowsTheRowsAroundTheCurrentRecordAndScrollsWithIt) {
    Table->Open();
    const int N = Grid->VisibleDataRows();
    ASSERT_EQ(N, 5);
    EXPECT_EQ(Grid->CurrentDataRow(), 0);
    EXPECT_EQ(Shown(Grid), Numbers(1, 5));
    EXPECT_EQ(Grid->CellText(0, N), ""); // nothing below the shown rows
    EXPECT_EQ(Grid->CellText(1, 2), "N03");
    EXPECT_EQ(Grid->RowCount(), 1 + N);
    // Four steps lead from record 1 to record 5, the last one that fits in the five rows.
    for (int I = 0; I < 4; ++I) Table->Next();
    EXPECT_EQ(Grid->CurrentDataRow(), 4);
    EXPECT_EQ(Shown(Grid), Numbers(1, 5)); // moving inside the rows keeps them
    // Two steps past the bottom row scroll by just two: record 7 sits at the bottom and the rows
    // show 3 to 7.
    Table->Next();
    Table->Next();
    EXPECT_EQ(Current(), 7);
    EXPECT_EQ(Grid->CurrentDataRow(), 4);
    EXPECT_EQ(Shown(Grid), Numbers(3, 7));
    EXPECT_EQ(Grid->Row(), 1 + 4);
    // The step back happens inside the shown rows, so the highlighted row moves up and the
    // contents stay.
    Table->Prior();
    EXPECT_EQ(Grid->CurrentDataRow(), 3);
    EXPECT_EQ(Shown(Grid), Numbers(3, 7));
    Table->Last();
    EXPECT_EQ(Grid->CurrentDataRow(), N - 1);
    // The last page is full: 20 - 5 + 1 = 16, so the rows hold 16 to 20.
    EXPECT_EQ(Shown(Grid), Numbers(Rows - N + 1, Rows));
    Table->First();
    EXPECT_EQ(Grid->CurrentDataRow(), 0);
    EXPECT_EQ(Shown(Grid), Numbers(1, 5));
    // Reading another row never moves the dataset.
    EXPECT_EQ(Current(), 1);
    // Rows and columns outside the grid give an empty string; data columns run from 0 to 2 here,
    // so 3 is the first one outside.
    EXPECT_EQ(Grid->CellText(0, -1), "");
    EXPECT_EQ(Grid->CellText(3, 0), "");
    EXPECT_EQ(Grid->CellText(-1, 0), "");
}

TEST_P(DbGridTest, AFewRecordsFillOnlyTheirRows) {
    // Done before opening, so the table reads two records from the start.
    Db->Exec("DELETE FROM customer WHERE custno > 2");
    Table->Open();
    EXPECT_EQ(Shown(Grid), (std::vector<std::string>{"1", "2", "", "", ""}));
    EXPECT_EQ(Grid->RowCount(), 1 + 2);
    Db->Exec("DELETE FROM customer");
    // The deletion went to the database directly, past the open table, which reads the records
    // afresh by closing and opening.
    Table->Close();
    Table->Open();
    EXPECT_EQ(Grid->CellText(0, 0), "");
    EXPECT_EQ(Grid->RowCount(), 2); // the title and one empty row
    EXPECT_EQ(Grid->Columns()->Count(), 3);
}

TEST_P(DbGridTest, TheShownRowsFitTheGridWhenItsSizeOrRowHeightChanges) {
    Table->Open();
    // Checks one size of the grid from both ends of the table. It holds only while there are at
    // least as many records as rows, and it leaves the dataset at the first record for the next
    // call.
    auto Fits = [&](const char* When) {
        int N = Grid->VisibleDataRows();
        Table->Last();
        EXPECT_LT(Grid->CurrentDataRow(), N) << When;
        EXPECT_EQ(Grid->CellText(0, N - 1), std::to_string(Rows)) << When;
        // With 8 rows the top row must show 20 - 8 + 1 = 13, so the last page leaves no empty row.
        EXPECT_EQ(Grid->CellText(0, 0), std::to_string(Rows - N + 1)) << When;
        EXPECT_EQ(Grid->RowCount(), Grid->FixedRows() + N) << When;
        Table->First();
        EXPECT_EQ(Shown(Grid), Numbers(1, N)) << When;
    };
    Fits("as built");
    // The client area becomes 9 * 25 + 3 = 228 pixels: 25 for the title leave 203, which hold
    // eight whole rows of 25.
    Grid->SetHeight(4 + 9 * 25 + 3);
    EXPECT_EQ(Grid->VisibleDataRows(), 8);
    Fits("taller");
    Grid->SetDefaultRowHeight(39); // 40 a row with its line
    // The title row grows too and is taken off first: (228 - 40) / 40 = 4 whole rows, the
    // remainder being dropped.
    EXPECT_EQ(Grid->VisibleDataRows(), (9 * 25 + 3 - 40) / 40);
    Fits("higher rows");
    Grid->SetDefaultRowHeight(19);
    // Now (228 - 20) / 20 gives 10 rows, so the grid has to fetch more records than it showed
    // before.
    EXPECT_EQ(Grid->VisibleDataRows(), (9 * 25 + 3 - 20) / 20);
    Fits("lower rows");
    // Columns wider than the grid bring a horizontal scroll bar, which takes
    // a row's room.
    Grid->SetDefaultRowHeight(24);
    Grid->SetHeight(FiveRowsHeight);
    Grid->SetWidth(200);
    EXPECT_TRUE(Grid->HorzScrollBarShown());
    // The bar needs more than the 10 spare pixels under the fifth row, so only four whole rows
    // remain.
    EXPECT_EQ(Grid->VisibleDataRows(), 4);
    Fits("with a scroll bar");
}

TEST_P(DbGridTest, ADatasetOpenedUnderANarrowGridShowsWhatFits) {
    // The bar becomes necessary only when opening builds the columns, so the number of rows has to
    // be settled after that and not from the size before.
    Grid->SetWidth(200); // three columns will not fit beside the indicator
    Table->Open();
    ASSERT_TRUE(Grid->HorzScrollBarShown());
    int N = Grid->VisibleDataRows();
    EXPECT_EQ(N, 4);
    Table->Last();
    EXPECT_EQ(Grid->CurrentDataRow(), N - 1);
    EXPECT_EQ(Grid->CellText(0, N), "");
    EXPECT_EQ(Grid->RowCount(), 1 + N);
}

TEST_P(DbGridTest, KeysMoveTheDatasetAfterTheApplicationsHandler) {
    // A grid that edits appends a record on Down past the end instead.
    Grid->SetDBOptions(Grid->DBOptions() - TDBGridOptions{O::dgEditing});
    Table->Open();
    const int N = Grid->VisibleDataRows();
    std::vector<int> SeenAt;
    // Notes the dataset's position at the moment the handler runs, which shows whether the grid
    // had already acted on the key.
    Grid->OnKeyDown = [&](TObject*, int& Key, TShiftState) {
        SeenAt.push_back(Current());
    };
    struct TCase {
        int Key;
        TShiftState Shift;
        int Expected;
    };
    // Each case starts where the one before ended. With five rows the records run 1, 2, 7, 8, 3,
    // 20, 20, 20, 19, 1, 1, so a case inserted in the middle shifts those after it.
    std::vector<TCase> Cases{
        {VK_UP, {}, 1},          // at the first record already
        {VK_DOWN, {}, 2},
        {VK_NEXT, {}, 2 + N},
        {VK_DOWN, {}, 3 + N},
        {VK_PRIOR, {}, 3},
        {VK_END, {ssCtrl}, Rows},
        {VK_DOWN, {}, Rows},     // past the end stays at the end
        {VK_NEXT, {}, Rows},
        {VK_UP, {}, Rows - 1},
        {VK_HOME, {ssCtrl}, 1},
        {VK_PRIOR, {}, 1},
    };
    for (size_t I = 0; I < Cases.size(); ++I) {
        int Before = Current();
        SeenAt.clear();
        THeadlessWidgetSet::Key(*Grid, Cases[I].Key, Cases[I].Shift);
        EXPECT_EQ(Current(), Cases[I].Expected) << "case " << I;
        // Comparing with a one-element list checks two things together: the handler was called
        // once, and the record had not moved yet.
        EXPECT_EQ(SeenAt, std::vector<int>{Before}) << "case " << I; // the handler ran first, once
        EXPECT_EQ(Grid->Row(), 1 + Grid->CurrentDataRow()) << "case " << I;
    }
    // Home and End without Ctrl move along the row, not through the records.
    Table->MoveBy(3);
    THeadlessWidgetSet::Key(*Grid, VK_END);
    EXPECT_EQ(Current(), 4);
    // The indicator is column 0, so the last of the three columns is 3, and Home below stops at 1
    // and not on the indicator.
    EXPECT_EQ(Grid->Col(), 3);
    THeadlessWidgetSet::Key(*Grid, VK_HOME);
    EXPECT_EQ(Current(), 4);
    EXPECT_EQ(Grid->Col(), 1);
    // A handler that takes the key leaves the dataset where it is.
    Grid->OnKeyDown = [&](TObject*, int& Key, TShiftState) { Key = 0; };
    for (int Key : {VK_DOWN, VK_UP, VK_NEXT, VK_PRIOR}) {
        // The zero written by the handler comes back from the call, which shows that the key was
        // taken.
        EXPECT_EQ(THeadlessWidgetSet::Key(*Grid, Key), 0);
        EXPECT_EQ(Current(), 4);
    }
    // Ctrl+End would jump to record 20 if only the plain keys respected the handler.
    THeadlessWidgetSet::Key(*Grid, VK_END, {ssCtrl});
    EXPECT_EQ(Current(), 4);
}

TEST_P(DbGridTest, ClickingADataRowMovesTheDatasetThere) {
    Table->Open();
    // Grid row 4 is data row 3, which shows record 4 while the rows start at record 1.
    Click(Grid, 2, 1 + 3);
    EXPECT_EQ(Current(), 4);
    EXPECT_EQ(Grid->CurrentDataRow(), 3);
    EXPECT_EQ(Grid->Row(), 1 + 3);
    EXPECT_EQ(Grid->Col(), 2);
    // From record 4 to 14: the rows scroll until 14 is at the bottom, so they show 10 to 14.
    Table->MoveBy(10); // custno 14, at the bottom row
    ASSERT_EQ(Grid->CurrentDataRow(), 4);
    Click(Grid, 1, 1);
    EXPECT_EQ(Current(), 10);
    // Clicking the top row moves the record but does not scroll, since record 10 is already in
    // view.
    EXPECT_EQ(Shown(Grid), Numbers(10, 14));
    Click(Grid, 3, 1); // the current row, another column
    EXPECT_EQ(Current(), 10);
    EXPECT_EQ(Grid->Col(), 3);
    // The title row and the indicator column move nothing.
    Click(Grid, 2, 0);
    // The indicator cell beside the fifth data row; were it treated as data, the dataset would go
    // to record 14.
    Click(Grid, 0, 1 + 4);
    EXPECT_EQ(Current(), 10);
}

TEST_P(DbGridTest, APressAndReleaseOnATitleRaisesOnTitleClick) {
    Table->Open();
    std::vector<TColumn*> Clicked;
    Grid->OnTitleClick = [&](TColumn* C) { Clicked.push_back(C); };
    // Grid column 2 is collection item 1, again because of the indicator. The click must not move
    // the record either.
    Click(Grid, 2, 0);
    ASSERT_EQ(Clicked.size(), 1u);
    EXPECT_EQ(Clicked[0], Grid->Columns()->Items(1));
    EXPECT_EQ(Current(), 1);
    Clicked.clear();
    // Pressed on one title and released on another, pressed on a record,
    // the right button, the indicator's title: no title click.
    TPoint A = Centre(Grid, 1, 0), B = Centre(Grid, 3, 0), R = Centre(Grid, 1, 2);
    // Press and release are sent separately so that they can land on different cells, which a
    // single click cannot do.
    THeadlessWidgetSet::MouseDown(*Grid, A.X, A.Y);
    THeadlessWidgetSet::MouseUp(*Grid, B.X, B.Y);
    THeadlessWidgetSet::MouseDown(*Grid, R.X, R.Y);
    THeadlessWidgetSet::MouseUp(*Grid, A.X, A.Y);
    THeadlessWidgetSet::MouseDown(*Grid, A.X, A.Y, TMouseButton::mbRight);
    THeadlessWidgetSet::MouseUp(*Grid, A.X, A.Y, TMouseButton::mbRight);
    Click(Grid, 0, 0);
    EXPECT_TRUE(Clicked.empty());
    // Reordered columns: the click names the column shown there.
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    // City becomes the first column and so lies in grid column 1; the click must look up the
    // column by its present place.
    Grid->Columns()->Items(2)->SetIndex(0);
    Click(Grid, 1, 0);
    ASSERT_EQ(Clicked.size(), 1u);
    EXPECT_EQ(Clicked[0]->FieldName(), "city");
    EXPECT_EQ(Clicked[0]->Grid(), Grid);
}

// ---- Lifetimes -------------------------------------------------------------

TEST_P(DbGridTest, ADataSourceFreedWhileInUseLeavesTheGridWithoutOne) {
    Table->Open();
    ASSERT_EQ(Grid->Columns()->Count(), 3);
    // The form owns both source and grid, yet the source goes first here, so the grid has to drop
    // its pointer when told.
    delete Source;
    EXPECT_EQ(Grid->DataSource(), nullptr);
    EXPECT_EQ(Grid->Columns()->Count(), 0);
    EXPECT_EQ(Grid->CellText(0, 0), "");
    // Key and click must do nothing when there is no dataset to move.
    THeadlessWidgetSet::Key(*Grid, VK_DOWN);
    Click(Grid, 1, 2);
    Table->Next(); // nothing reaches the grid any more
}

TEST_P(DbGridTest, ADataSourceOfAnotherOwnerFreedWhileInUseLeavesTheGridWithoutOne) {
    auto Other = std::make_unique<TComponent>(nullptr);
    // Owned outside the form, so the grid cannot count on a shared owner to tell it when this
    // source goes away.
    auto* S = new TDataSource(Other.get());
    S->SetDataSet(Table);
    Grid->SetDataSource(S);
    Grid->Columns()->Add()->SetFieldName("name");
    Table->Open();
    ASSERT_EQ(Grid->CellText(0, 0), "N01");
    Other.reset();
    EXPECT_EQ(Grid->DataSource(), nullptr);
    EXPECT_EQ(Grid->Columns()->Count(), 1); // persistent columns stay
    // The column stays but must let go of its field, although the table itself is still open.
    EXPECT_EQ(Grid->Columns()->Items(0)->Field(), nullptr);
    EXPECT_EQ(Grid->CellText(0, 0), "");
    // A grid that moved to another source is no longer told of the old one.
    auto* S2 = new TDataSource(nullptr);
    S2->SetDataSet(Table);
    // Attaches and leaves again at once. If the grid still reacted to this source, deleting it
    // would wipe out the link to the current one.
    Grid->SetDataSource(S2);
    Grid->SetDataSource(Source);
    delete S2;
    EXPECT_EQ(Grid->DataSource(), Source);
}

TEST_P(DbGridTest, ADatasetFreedUnderTheGridLeavesItEmpty) {
    Table->Open();
    delete Table;
    // Cleared because the fixture's pointer would dangle.
    Table = nullptr;
    // The source outlives its dataset and stays attached, now with nothing behind it.
    EXPECT_EQ(Grid->DataSource(), Source);
    EXPECT_EQ(Grid->Columns()->Count(), 0);
    EXPECT_EQ(Grid->CellText(0, 0), "");
    // With no dataset there is no current row, which is reported as -1 and not as row 0.
    EXPECT_EQ(Grid->CurrentDataRow(), -1);
}

TEST_P(DbGridTest, AGridFreedBeforeItsDataSourceIsForgotten) {
    Table->Open();
    auto Other = std::make_unique<TComponent>(nullptr);
    TDBGrid* G = NewGrid(Other.get());
    G->Columns()->Add()->SetFieldName("city");
    // Frees the second grid while it is attached to an open dataset; it has to take itself off the
    // source's list on the way out.
    Other.reset();
    // This step, the close and the deletion each notify whoever is still attached, so a leftover
    // entry for the freed grid would show here.
    Table->Next();
    Table->Close();
    delete Source; // must not reach the freed grid
    Source = nullptr;
    EXPECT_EQ(Grid->DataSource(), nullptr);
}

// ---- Columns that name no field ---------------------------------------------

TEST_P(DbGridTest, OpeningUnderAColumnThatNamesNoFieldRaisesAndLeavesNothingOpen) {
    Grid->Columns()->Add()->SetFieldName("name");
    // Sits between the two named columns, so the index in the expected message shows that empty
    // columns are counted.
    Grid->Columns()->Add()->SetFieldName("");  // an empty column stays allowed
    Grid->Columns()->Add()->SetFieldName("nosuch");
    // Another link on the same source hears nothing of the failed open.
    struct TCounting : TDataLink {
        int Changes = 0;
        void ActiveChanged() override { ++Changes; }
    } Other;
    // Attached after the grid, on the same source, so it would hear of the opening if the refusal
    // did not stop it.
    Other.SetDataSource(Source);
    std::string Message;
    try {
        Table->Open();
    } catch (const EDatabaseError& E) {
        Message = E.Message();
    }
    // The index counts from 0: the third column is Columns[2]. If nothing was thrown, Message is
    // empty and this fails.
    EXPECT_EQ(Message, "Grid.Columns[2]: Field 'nosuch' not found.");
    // A refused opening is undone in full: the dataset is inactive and its fields are gone, while
    // the grid's columns stay as they were set.
    EXPECT_FALSE(Table->Active());
    EXPECT_EQ(Table->Fields()->Count(), 0);
    EXPECT_EQ(Other.Changes, 0);
    EXPECT_EQ(FieldNames(Grid), (std::vector<std::string>{"name", "", "nosuch"}));
    EXPECT_EQ(Grid->CellText(0, 0), "");
    // Put right, the same grid opens and shows its rows.
    Grid->Columns()->Items(2)->SetFieldName("city");
    Table->Open();
    // One call in total, from the successful opening; the failed attempt contributed none.
    EXPECT_EQ(Other.Changes, 1);
    EXPECT_EQ(Grid->CellText(0, 0), "N01");
    EXPECT_EQ(Grid->CellText(1, 0), "");
    EXPECT_EQ(Grid->CellText(2, 0), "Oslo");
}

TEST_P(DbGridTest, AColumnThatNamesNoFieldOfAnOpenDatasetIsRefusedAndChangesNothing) {
    Table->Open();
    TDBGrid* G = NewGrid(Form.get(), nullptr);
    // Passing null to NewGrid attached the fixture's source, so the grid is detached here to leave
    // its columns unchecked for now.
    G->SetDataSource(nullptr);
    G->SetName("Orders");
    G->Columns()->Add()->SetFieldName("city");
    G->Columns()->Add()->SetFieldName("nosuch");  // no dataset yet: nothing to check against
    struct TCase {
        const char* What;
        std::function<void()> Step;
        const char* Message;
    } Cases[] = {
        {"the grid given the source", [&] { G->SetDataSource(Source); }, "Orders.Columns[1]: Field 'nosuch' not found."},
        {"a column renamed", [&] { Grid->Columns()->Add()->SetFieldName("name");
                                   Grid->Columns()->Items(0)->SetFieldName("nosuch"); },
         "Grid.Columns[0]: Field 'nosuch' not found."},
    };
    // Order matters little between the two cases, as they act on different grids, but what both
    // leave behind is checked only after the loop.
    for (auto& C : Cases) {
        SCOPED_TRACE(C.What);
        std::string Message;
        try {
            C.Step();
        } catch (const EDatabaseError& E) {
            Message = E.Message();
        }
        EXPECT_EQ(Message, C.Message);
    }
    // The refused source is not kept, so the grid is as detached as before the attempt.
    EXPECT_EQ(G->DataSource(), nullptr);
    EXPECT_EQ(G->CellText(0, 0), "");
    // The added column replaced the default ones, and the failed renaming left it with its old
    // name and field.
    EXPECT_EQ(FieldNames(Grid), (std::vector<std::string>{"name"}));
    EXPECT_EQ(Grid->CellText(0, 0), "N01");
    EXPECT_TRUE(Table->Active());
    // A source that is given the open dataset, or switched on, refuses too.
    auto* Off = new TDataSource(Form.get());
    // Accepted, because this source has no dataset yet and there is nothing to check the columns
    // against.
    G->SetDataSource(Off);
    EXPECT_THROW(Off->SetDataSet(Table), EDatabaseError);
    EXPECT_EQ(Off->DataSet(), nullptr);
    Off->SetEnabled(false);
    // A disabled source takes the dataset without complaint. The check comes when it is enabled,
    // and a refusal leaves it disabled.
    Off->SetDataSet(Table);
    EXPECT_THROW(Off->SetEnabled(true), EDatabaseError);
    EXPECT_FALSE(Off->Enabled());
    EXPECT_EQ(G->CellText(0, 0), "");
}

TEST_P(DbGridTest, AFormFileWhoseColumnNamesNoFieldFailsToRead) {
    std::string Text = "object GridForm: TComponent\n"
                       "  object Customers: TTable\n"
                       "    DatabaseName = " + Quote(Db->DatabaseName()) + "\n"
                       "    TableName = 'customer'\n"
                       "    Active = True\n"
                       "  end\n"
                       "  object CustomerSource: TDataSource\n    DataSet = Customers\n  end\n"
                       "  object Persistent: TDBGrid\n"
                       "    DataSource = CustomerSource\n"
                       "    Columns = <\n"
                       "      item\n        FieldName = 'name'\n      end\n"
                       "      item\n        FieldName = 'town'\n      end>\n"
                       "  end\n"
                       "end\n";
    auto Root = std::make_unique<TComponent>(nullptr);
    std::string Message;
    try {
        TReader::ReadComponent(Root.get(), Text);
    } catch (const Exception& E) {
        Message = E.Message();
    }
    // Looks for the message inside the text, so anything the reader adds around it does no harm.
    EXPECT_NE(Message.find("Persistent.Columns[1]: Field 'town' not found."), std::string::npos) << Message;
    auto* T = dynamic_cast<TTable*>(Root->FindComponent("Customers"));
    // Either outcome will do: the table is not there after the failed reading, or it is there but
    // closed.
    EXPECT_TRUE(!T || !T->Active());
}

// ---- Form files ------------------------------------------------------------

TEST_P(DbGridTest, AFormFileWithPersistentColumnsReadsWritesAndReadsBackEqual) {
    std::string Text = "object GridForm: TComponent\n"
                       "  object Customers: TTable\n"
                       "    DatabaseName = " + Quote(Db->DatabaseName()) + "\n"
                       "    TableName = 'customer'\n"
                       "    Active = True\n"
                       "  end\n"
                       "  object CustomerSource: TDataSource\n    DataSet = Customers\n  end\n"
                       "  object Persistent: TDBGrid\n"
                       "    DataSource = CustomerSource\n"
                       "    Columns = <\n"
                       "      item\n"
                       "        FieldName = 'name'\n"
                       "        Title.Caption = 'Customer'\n"
                       "        Title.Color = clYellow\n"
                       "        Width = 120\n"
                       "      end\n"
                       "      item\n"
                       "        FieldName = 'city'\n"
                       "        Title.Font.Color = clRed\n"
                       "        Visible = False\n"
                       "        Alignment = taRightJustify\n"
                       "      end>\n"
                       "    Options = [dgTitles, dgColLines, dgRowLines]\n"
                       "    TitleFont.Style = [fsBold]\n"
                       "    OnTitleClick = PersistentTitleClick\n"
                       "  end\n"
                       "  object Defaults: TDBGrid\n    DataSource = CustomerSource\n  end\n"
                       "end\n";
    std::vector<std::string> Clicked;
    // Builds a new tree from text. The handler is registered before reading, because the text
    // refers to it by name in OnTitleClick.
    auto Read = [&](const std::string& T) {
        auto Root = std::make_unique<TComponent>(nullptr);
        Root->RegisterHandler("PersistentTitleClick", std::any(TDBGridClickEvent::Function(
                                                          [&](TColumn* C) { Clicked.push_back(C->FieldName()); })));
        TReader::ReadComponent(Root.get(), T);
        return Root;
    };
    auto Root = Read(Text);
    auto* P = dynamic_cast<TDBGrid*>(Root->FindComponent("Persistent"));
    auto* D = dynamic_cast<TDBGrid*>(Root->FindComponent("Defaults"));
    ASSERT_TRUE(P && D);
    EXPECT_EQ(P->Columns()->State(), TDBGridColumnsState::csCustomized);
    ASSERT_EQ(FieldNames(P), (std::vector<std::string>{"name", "city"}));
    TColumn* Name = P->Columns()->Items(0);
    TColumn* City = P->Columns()->Items(1);
    EXPECT_EQ(Name->Title()->Caption(), "Customer");
    EXPECT_EQ(Name->Title()->Color(), clYellow);
    EXPECT_EQ(Name->Width(), 120);
    // The file sets TitleFont after the columns, so a title without its own font must follow a
    // change that comes later.
    EXPECT_EQ(Name->Title()->Font()->Style(), TFontStyles{fsBold}); // the grid's title font
    EXPECT_EQ(City->Title()->Caption(), "city");
    EXPECT_EQ(City->Title()->Font()->Color(), clRed);
    EXPECT_FALSE(City->Visible());
    EXPECT_EQ(City->Alignment(), TAlignment::taRightJustify);
    EXPECT_EQ(Name->Alignment(), TAlignment::taLeftJustify);  // its field's
    EXPECT_FALSE(Name->IsAlignmentStored());
    EXPECT_EQ(P->DBOptions(), (TDBGridOptions{O::dgTitles, O::dgColLines, O::dgRowLines}));
    // The options in the file leave out dgIndicator, so data starts in grid column 0, and the
    // click below on column 0 hits the first title.
    EXPECT_EQ(P->FixedCols(), 0);
    EXPECT_EQ(P->CellText(0, 0), "N01");
    EXPECT_EQ(Name->Field(), dynamic_cast<TDataSet*>(Root->FindComponent("Customers"))->FieldByName("name"));
    EXPECT_EQ(FieldNames(D), (std::vector<std::string>{"custno", "name", "city"}));
    EXPECT_EQ(D->Columns()->State(), TDBGridColumnsState::csDefault);
    // The file gives no size, so the grid gets one before a click is aimed at its cells.
    P->SetBounds(0, 0, 400, FiveRowsHeight);
    Click(P, 0, 0);
    EXPECT_EQ(Clicked, (std::vector<std::string>{"name"}));

    std::string Written = TWriter::WriteComponent(Root.get());
    size_t At = Written.find("object Defaults: TDBGrid");
    ASSERT_NE(At, std::string::npos);
    // Defaults is the last object in the text, so a search from there to the end covers just that
    // grid.
    EXPECT_EQ(Written.find("Columns", At), std::string::npos) << Written; // default columns are not written
    EXPECT_NE(Written.find("Title.Caption = 'Customer'"), std::string::npos) << Written;
    EXPECT_EQ(Written.find("Title.Caption = 'city'"), std::string::npos) << Written;
    EXPECT_NE(Written.find("OnTitleClick = PersistentTitleClick"), std::string::npos) << Written;
    EXPECT_NE(Written.find("Alignment = taRightJustify"), std::string::npos) << Written;
    // Looks for a second occurrence after the first: only the city column has an alignment of its
    // own, and name takes its field's.
    EXPECT_EQ(Written.find("Alignment", Written.find("Alignment") + 1), std::string::npos) << Written;

    // The first tree and its open table go before the second one is built from the same names.
    Root.reset();
    auto Again = Read(Written);
    auto* P2 = dynamic_cast<TDBGrid*>(Again->FindComponent("Persistent"));
    ASSERT_TRUE(P2);
    EXPECT_EQ(FieldNames(P2), (std::vector<std::string>{"name", "city"}));
    EXPECT_EQ(P2->Columns()->Items(0)->Title()->Font()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(P2->Columns()->Items(1)->Title()->Font()->Color(), clRed);
    EXPECT_EQ(P2->Columns()->Items(0)->Title()->Caption(), "Customer");
    EXPECT_EQ(P2->Columns()->Items(1)->Alignment(), TAlignment::taRightJustify);
    // Compares two written texts and not the hand-written one, whose order and layout the writer
    // need not repeat. Equality means reading lost nothing that writing had put down.
    EXPECT_EQ(TWriter::WriteComponent(Again.get()), Written);
}

// Tests declared with TEST_P run only once their suite is instantiated with parameters.
VELT_INSTANTIATE_DB_SUITE(DbGridTest);
