// The data-aware grid painting its cells in their fields' display formats and
// alignments, on each widget set: the headless one through a canvas that
// records where text goes, Qt through the pixels its real widget paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "WidgetSetTest.h"
#include "platform/db/DBGrids.h"
#include "platform/db/DBTables.h"
#include "support/DbFixture.h"

#if defined(VELT_TEST_QT)
#include <QImage>
#include <QWidget>

#include "widgetset/qt/QtWidgetSet.h"
#endif

using namespace platform;
using veltws::WidgetSetTest;

namespace {

// Seven pixels a character, so that widths are known.
class TRecordingCanvas : public TCanvas {
public:
    struct TText {
        TRect R;
        int X;
        std::string S;
    };
    std::vector<TText> Texts;
    void FillRect(const TRect&) override {}
    void FrameRect(const TRect&) override {}
    void DrawFocusRect(const TRect&) override {}
    void TextOut(int, int, const std::string&) override {}
    // Keeps the cell rectangle and the horizontal start and drops the vertical position. Text
    // drawn through TextOut would go unrecorded, so the tests rely on the grid painting its cells
    // with TextRect.
    void TextRect(const TRect& R, int X, int, const std::string& S) override { Texts.push_back({R, X, S}); }
    int TextWidth(const std::string& S) override {
        int N = 0;
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted, so the width
        // follows characters, not bytes: "23,935.20" is 9 characters and 63 pixels wide.
        for (unsigned char C : S) N += (C & 0xC0) != 0x80;
        return 7 * N;
    }
    int TextHeight(const std::string&) override { return 12; }
    void Draw(int, int, const TBitmap&, bool) override {}

protected:
    void Line(TPoint, TPoint) override {}
};

struct TExtent {
    // Both ends are inclusive. They stay -1 when no text is found, which the position checks in
    // the tests then report as a failure.
    int Left = -1, Right = -1;   // first and last pixel column of the text, client coordinates
};

class GridFormats : public WidgetSetTest {
protected:
    void SetUp() override {
        WidgetSetTest::SetUp();
        Db = veltdb::TestDb::Sqlite();
        Db->Exec("CREATE TABLE item (id INTEGER PRIMARY KEY, name VARCHAR(20), amount NUMERIC(12, 2));"
                 "INSERT INTO item VALUES (1, 'Ann', 23935.2), (2, 'Bob', 21700.64), (3, 'Cy', 5);");
        Table = new TTable(Form.get());
        Table->SetDatabaseName(Db->DatabaseName());
        Table->SetTableName("item");
        auto* Source = new TDataSource(Form.get());
        Source->SetDataSet(Table);
        Grid = Add<TDBGrid>();
        Form->SetBounds(0, 0, 560, 300);
        Grid->SetBounds(0, 0, 520, 200);
        Grid->SetDefaultColWidth(110);
        Grid->SetDataSource(Source);
        Table->Open();
        // Set on the field of the open table and before Show, so the first painting already uses
        // the format with separators and two decimals that the tests expect.
        Table->FieldByName("amount")->SetCurrency(true);
        Show();
    }
    void TearDown() override {
        // The base class tears down first, while the database behind the open table still exists;
        // resetting Db earlier would pull it away from under the table.
        WidgetSetTest::TearDown();
        Db.reset();
    }
    // Turns a field's index into a grid column by skipping the fixed columns. CellRect needs the
    // result, while CellText and Columns()->Items take the bare index.
    int Col(int Index) const { return Index + Grid->FixedCols(); }

    // Where the text of a cell is painted.
    TExtent Painted(int ACol, int ARow) {
        TRect R = Grid->CellRect(ACol, ARow);
        TExtent E;
#if defined(VELT_TEST_QT)
        QWidget* W = NativeWidget(*Grid);
        QImage Img = W->grab().toImage();
        TPoint O = Grid->ClientOffset();
        // Samples the background just inside the lower left corner of the cell, a spot that must
        // be free of text and grid lines for the comparison below to work.
        QRgb Back = Img.pixel(O.X + R.Left + 1, O.Y + R.Bottom - 2);
        for (int X = R.Left; X < R.Right; ++X)
            for (int Y = R.Top; Y < R.Bottom; ++Y) {
                QRgb P = Img.pixel(O.X + X, O.Y + Y);
                // Only a strong difference in grey counts, which leaves out the faint edges of
                // smoothed glyphs. One such pixel settles the column; Right is overwritten by
                // later columns and so ends at the last.
                if (std::abs(qGray(P) - qGray(Back)) > 96) {
                    if (E.Left < 0) E.Left = X;
                    E.Right = X;
                    break;
                }
            }
#else
        TRecordingCanvas C;
        Grid->Paint(C);
        for (auto& T : C.Texts)
            if (T.R == R) {
                E.Left = T.X;
                // Right is the last pixel covered, hence the minus one: "5.00" is 28 pixels wide,
                // so from X = 10 it ends at 37.
                E.Right = T.X + C.TextWidth(T.S) - 1;
            }
#endif
        return E;
    }
    // Painted pixels may stand a little inside the glyph's advance.
    int Slack() const { return IsQt() ? 3 : 0; }

    std::unique_ptr<veltdb::TestDb> Db;
    TTable* Table = nullptr;
    TDBGrid* Grid = nullptr;
};

TEST_P(GridFormats, NumbersArePaintedRightAlignedInTheirDisplayFormat) {
    EXPECT_EQ(Grid->CellText(2, 0), "23,935.20");
    EXPECT_EQ(Grid->CellText(2, 1), "21,700.64");
    EXPECT_EQ(Grid->CellText(2, 2), "5.00");
    for (int Row = 1; Row <= 3; ++Row) {
        SCOPED_TRACE("row " + std::to_string(Row));
        TRect R = Grid->CellRect(Col(2), Row);
        TExtent Amount = Painted(Col(2), Row);
        // R.Right is exclusive, so a last text pixel at R.Right - 3 leaves two free columns, the
        // same margin that the left-aligned name has at N.Left + 2.
        EXPECT_NEAR(Amount.Right, R.Right - 3, Slack());
        EXPECT_GT(Amount.Left, R.Left + 8);
        TRect N = Grid->CellRect(Col(1), Row);
        EXPECT_NEAR(Painted(Col(1), Row).Left, N.Left + 2, Slack());
    }
    // The short number starts further right than the long ones.
    EXPECT_GT(Painted(Col(2), 3).Left, Painted(Col(2), 2).Left + 10);
}

TEST_P(GridFormats, AColumnsAlignmentOverridesTheFieldsUntilRestored) {
    TColumn* Name = Grid->Columns()->Items(1);
    TColumn* Amount = Grid->Columns()->Items(2);
    EXPECT_EQ(Amount->Alignment(), TAlignment::taRightJustify);
    EXPECT_FALSE(Amount->IsAlignmentStored());
    Name->SetAlignment(TAlignment::taRightJustify);
    Amount->SetAlignment(TAlignment::taLeftJustify);
    TRect N = Grid->CellRect(Col(1), 2), A = Grid->CellRect(Col(2), 2);
    EXPECT_NEAR(Painted(Col(1), 2).Right, N.Right - 3, Slack());
    EXPECT_NEAR(Painted(Col(2), 2).Left, A.Left + 2, Slack());
    Name->SetAlignment(TAlignment::taCenter);
    TExtent C = Painted(Col(1), 2);
    // Compares the free space on both sides of the text. The two pixels allow for rounding: a 21
    // pixel text in a 110 pixel cell leaves 44 and 45.
    EXPECT_NEAR((C.Left - N.Left) - (N.Right - 1 - C.Right), 0, 2 + Slack());
    // The field's alignment shows through again.
    Amount->RestoreDefaultAlignment();
    Table->FieldByName("amount")->SetAlignment(TAlignment::taCenter);
    EXPECT_EQ(Amount->Alignment(), TAlignment::taCenter);
    TExtent Centred = Painted(Col(2), 2);
    EXPECT_NEAR((Centred.Left - A.Left) - (A.Right - 1 - Centred.Right), 0, 2 + Slack());
}

VELT_INSTANTIATE_WIDGETSET_SUITE(GridFormats);

} // namespace
