// The data grid's scroll bars and column sizing under a user's input, on
// each widget set (headless, and Qt offscreen with real presses on the
// bars) and each driver: the vertical bar stands for the whole result,
// its arrows step, its track pages, its thumb goes where it is dragged; the
// horizontal bar scrolls wide columns; column edges are dragged and double
// clicked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "WidgetSetTest.h"
#include "platform/db/DBGrids.h"
#include "platform/db/DBTables.h"
#include "support/DbFixture.h"

#if defined(VELT_TEST_QT)
#include <QFontMetrics>
#include <QWidget>

#include "widgetset/qt/QtWidgetSet.h"
#endif

using namespace platform;
using veltws::WidgetSetTest;

namespace {

#if defined(VELT_DB_DRIVER_POSTGRES)
constexpr veltdb::TTestDriver Driver = veltdb::TTestDriver::Postgres;
#else
constexpr veltdb::TTestDriver Driver = veltdb::TTestDriver::Sqlite;
#endif

constexpr int N = 1000;

class DBGridScroll : public WidgetSetTest {
protected:
    void SetUp() override {
        WidgetSetTest::SetUp();
        Db = veltdb::TestDb::Create(Driver);
        if (!Db) GTEST_SKIP() << "no PostgreSQL server for this run (no $VELT_TEST_PG_DIR/uri)";
        Db->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(40))");
        if (Db->IsLocal())
            Db->Exec("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(N) +
                     ") INSERT INTO t SELECT x, 'n' || x FROM c");
        else
            Db->Exec("INSERT INTO t SELECT x, 'n' || x FROM generate_series(1, " + std::to_string(N) + ") x");
        Table = new TTable(Form.get());
        Table->SetDatabaseName(Db->DatabaseName());
        Table->SetTableName("t");
        auto* Source = new TDataSource(Form.get());
        Source->SetDataSet(Table);
        Form->SetBounds(0, 0, 700, 300);
        Grid = Add<TDBGrid>();
        Grid->SetBounds(0, 0, 600, 260);
        Grid->SetDataSource(Source);
        Table->Open();
        Show();
    }
    void TearDown() override {
        WidgetSetTest::TearDown();
        Db.reset();
    }
    int Id() { return Table->FieldByName("id")->AsInteger(); }
    // The record shown in the first data row.
    int TopId() { return std::stoi(Grid->CellText(0, 0)); }
    TScrollInfo Bar() { return Grid->ScrollInfo(true); }
    // The thumb stands for the first shown row.
    void ExpectThumbOnTopRow() {
        EXPECT_EQ(Bar().Position, TopId() - 1);
        EXPECT_EQ(Grid->CellText(0, Grid->CurrentDataRow()), std::to_string(Id()));
    }

    std::unique_ptr<veltdb::TestDb> Db;
    TTable* Table = nullptr;
    TDBGrid* Grid = nullptr;
};

TEST_P(DBGridScroll, TheVerticalBarStandsForTheWholeResult) {
    TScrollInfo B = Bar();
    int Rows = Grid->VisibleDataRows();
    ASSERT_GT(Rows, 3);
    EXPECT_TRUE(B.Visible);
    EXPECT_TRUE(Grid->VertScrollBarShown());
    EXPECT_EQ(B.Page, Rows);
    EXPECT_EQ(B.Max, N - Rows);
    EXPECT_EQ(B.Position, 0);
    User().Key(*Grid, VK_END, {ssCtrl});
    EXPECT_EQ(Id(), N);
    EXPECT_EQ(Bar().Position, N - Rows);
    // The dataset's own insert counts at once.
    Table->Append();
    Table->FieldByName("id")->SetAsInteger(N + 1);
    Table->Post();
    EXPECT_EQ(Bar().Max, N + 1 - Rows);
    ExpectThumbOnTopRow();
}

TEST_P(DBGridScroll, ArrowsStepTheRecordAndTheTrackPages) {
    int Rows = Grid->VisibleDataRows();
    // From the middle, where the track lies on both sides of the thumb.
    const int S = N / 2;
    Table->MoveBy(S - 1);
    struct {
        TScrollCode Code;
        int Id;
    } Steps[] = {
        {TScrollCode::scLineDown, S + 1},
        {TScrollCode::scPageDown, S + 1 + Rows},
        {TScrollCode::scPageDown, S + 1 + 2 * Rows},
        {TScrollCode::scLineDown, S + 2 + 2 * Rows},
        {TScrollCode::scPageUp, S + 2 + Rows},
        {TScrollCode::scLineUp, S + 1 + Rows},
        {TScrollCode::scBottom, N},
        {TScrollCode::scTop, 1},
    };
    for (auto& S : Steps) {
        User().Scroll(*Grid, true, S.Code);
        EXPECT_EQ(Id(), S.Id) << int(S.Code);
        ExpectThumbOnTopRow();
    }
}

TEST_P(DBGridScroll, DraggingTheThumbGoesThere) {
    int Max = Bar().Max;
    // A thumb moves by whole pixels: the place it reaches is the one asked
    // for, give or take what a pixel stands for.
    int Slack = Max / 100 + 2;
    for (int Place : {Max / 2, Max / 4, (Max * 9) / 10, Max / 3}) {
        User().Scroll(*Grid, true, TScrollCode::scTrack, Place);
        EXPECT_LE(std::abs(Bar().Position - Place), Slack) << Place;
        EXPECT_GT(TopId(), 1) << Place;
        ExpectThumbOnTopRow();
    }
    User().Scroll(*Grid, true, TScrollCode::scTrack, Max);
    EXPECT_EQ(Id(), N);
    EXPECT_EQ(Bar().Position, Max);
    User().Scroll(*Grid, true, TScrollCode::scTrack, 0);
    EXPECT_EQ(Id(), 1);
    EXPECT_EQ(TopId(), 1);
}

TEST_P(DBGridScroll, WideColumnsGetAHorizontalBar) {
    EXPECT_FALSE(Grid->HorzScrollBarShown());
    Grid->Columns()->Items(1)->SetWidth(700);
    ASSERT_TRUE(Grid->HorzScrollBarShown());
    TScrollInfo H = Grid->ScrollInfo(false);
    EXPECT_TRUE(H.Visible);
    EXPECT_EQ(H.Position, 0);
    EXPECT_GT(H.Max, 0);
    int Left = Grid->LeftCol();
    User().Scroll(*Grid, false, TScrollCode::scLineDown);
    EXPECT_EQ(Grid->LeftCol(), Left + 1);
    EXPECT_EQ(Grid->ScrollInfo(false).Position, 1);
    // Scrolling sideways leaves the record where it was.
    EXPECT_EQ(Id(), 1);
    EXPECT_TRUE(Bar().Visible);
}

TEST_P(DBGridScroll, AColumnEdgeDraggedKeepsItsWidthOnlyWithColumnResize) {
    for (bool Resize : {true, false}) {
        TDBGridOptions O = Grid->DBOptions();
        if (Resize) O.Include(TDBGridOption::dgColumnResize);
        else O.Exclude(TDBGridOption::dgColumnResize);
        Grid->SetDBOptions(O);
        TColumn* C = Grid->Columns()->Items(0);
        C->SetWidth(60);
        TRect Title = Grid->CellRect(1, 0);
        int Y = (Title.Top + Title.Bottom) / 2;
        User().MouseDown(*Grid, Title.Right, Y);
        User().MouseMove(*Grid, Title.Right + 35, Y, {ssLeft});
        User().MouseUp(*Grid, Title.Right + 35, Y);
        EXPECT_EQ(C->Width(), Resize ? 95 : 60) << Resize;
        EXPECT_EQ(Grid->ColWidths(1), Resize ? 95 : 60);
        // The column keeps it as the grid lays out again.
        Table->Next();
        Grid->SetDBOptions(Grid->DBOptions());
        EXPECT_EQ(Grid->ColWidths(1), Resize ? 95 : 60);
        Table->First();
    }
}

int ShownWidth(TDBGrid& G, const std::string& Text) {
#if defined(VELT_TEST_QT)
    if (QWidget* W = NativeWidget(G)) return QFontMetrics(W->font()).horizontalAdvance(QString::fromStdString(Text));
#endif
    return TGridPeer::FixedPitchWidth(*G.Font(), Text);
}

TEST_P(DBGridScroll, ADoubleClickOnATitleEdgeFitsTheColumnToItsText) {
    Db->Exec("UPDATE t SET name = 'a much longer name than the rest' WHERE id = 3");
    Table->Refresh();
    TColumn* C = Grid->Columns()->Items(1);
    int TitleClicks = 0;
    Grid->OnTitleClick = [&](TColumn*) { ++TitleClicks; };
    for (int Start : {20, 380}) {
        C->SetWidth(Start);
        TRect Title = Grid->CellRect(2, 0);
        int Y = (Title.Top + Title.Bottom) / 2;
        User().DoubleClickAt(*Grid, Title.Right, Y);
        EXPECT_EQ(C->Width(), ShownWidth(*Grid, "a much longer name than the rest") + 4) << Start;
    }
    // The presses on the edge were no title clicks and moved nothing.
    EXPECT_EQ(TitleClicks, 0);
    EXPECT_EQ(Id(), 1);
}

// Named by widget set and driver: each program runs one of each.
INSTANTIATE_TEST_SUITE_P(Ws, DBGridScroll, VELT_WIDGETSETS, [](const ::testing::TestParamInfo<veltws::TTestWidgetSet>& I) {
    return veltws::WidgetSetName(I) + (Driver == veltdb::TTestDriver::Sqlite ? "_Sqlite" : "_Postgres");
});

} // namespace
