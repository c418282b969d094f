// Grids: fixed rows and columns, mapping points to cells, scrolling,
// keyboard and mouse, the string cells, the in-place editor and painting.
#include <gtest/gtest.h>

#include "ControlProbes.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Grids.h"

using namespace platform;
using veltws::Plain;

namespace {


// Records what a grid paints.
class TRecordingCanvas : public TCanvas {
public:
    std::vector<std::pair<TRect, std::string>> Texts;
    std::vector<std::pair<TRect, TColor>> Fills;
    int FocusRects = 0;
    // The colour is copied at the moment of the fill, because the brush belongs to the canvas and
    // may have another colour by the time the test looks.
    void FillRect(const TRect& R) override { Fills.push_back({R, Brush()->Color()}); }
    void FrameRect(const TRect&) override {}
    void DrawFocusRect(const TRect&) override { ++FocusRects; }
    void TextOut(int, int, const std::string&) override {}
    void TextRect(const TRect& R, int, int, const std::string& T) override { Texts.push_back({R, T}); }
    int TextWidth(const std::string& T) override { return int(T.size()) * 6; }
    int TextHeight(const std::string&) override { return 13; }
    void Draw(int, int, const TBitmap&, bool) override {}

protected:
    void Line(TPoint, TPoint) override {}
};

// Turns a thrown Exception into its message and a normal return into an empty string, so a table
// of cases can hold both outcomes in one column. Anything not derived from Exception passes
// through and fails the test.
std::string MessageOf(const std::function<void()>& F) {
    try {
        F();
    } catch (const Exception& E) {
        return E.Message();
    }
    return "";
}

} // namespace

TEST(GridDefaults, FiveByFiveWithOneFixedRowAndColumn) {
    TStringGrid G(nullptr);
    EXPECT_EQ(G.ColCount(), 5);
    EXPECT_EQ(G.RowCount(), 5);
    EXPECT_EQ(G.FixedCols(), 1);
    EXPECT_EQ(G.FixedRows(), 1);
    EXPECT_EQ(G.Col(), 1);
    EXPECT_EQ(G.Row(), 1);
    EXPECT_EQ(G.DefaultColWidth(), 64);
    EXPECT_EQ(G.DefaultRowHeight(), 24);
    EXPECT_EQ(G.GridLineWidth(), 1);
    EXPECT_EQ(G.ColWidths(4), 64);
    EXPECT_EQ(G.RowHeights(4), 24);
    EXPECT_EQ(G.Options(), (TGridOptions{TGridOption::goFixedVertLine, TGridOption::goFixedHorzLine,
                                         TGridOption::goVertLine, TGridOption::goHorzLine, TGridOption::goRangeSelect}));
    EXPECT_EQ(G.TopRow(), 1);
    EXPECT_EQ(G.LeftCol(), 1);
}

TEST(GridFixed, AGridKeepsFewerFixedRowsAndColumnsThanItHas) {
    // Do changes a fresh default grid of five by five with one fixed row and column. The four
    // numbers are the counts expected afterwards, also when Do throws, and an empty Error means
    // that it must not throw.
    struct Case {
        const char* What;
        std::function<void(TStringGrid&)> Do;
        int Cols, Rows, FixedCols, FixedRows;
        const char* Error;
    };
    // The two directions differ. Lowering a count pulls the fixed count down with it: two fixed
    // rows and then a row count of 2 leave one fixed row. Raising the fixed count up to the count
    // is refused and changes nothing. A row count of 0 ends as one row, with none fixed.
    std::vector<Case> Cases = {
        {"two fixed rows, then two rows", [](TStringGrid& G) { G.SetFixedRows(2); G.SetRowCount(2); }, 5, 2, 1, 1, ""},
        {"one row", [](TStringGrid& G) { G.SetRowCount(1); }, 5, 1, 1, 0, ""},
        {"no rows at all", [](TStringGrid& G) { G.SetRowCount(0); }, 5, 1, 1, 0, ""},
        {"rows above the fixed ones", [](TStringGrid& G) { G.SetFixedRows(3); G.SetRowCount(4); }, 5, 4, 1, 3, ""},
        {"fixed rows as many as rows", [](TStringGrid& G) { G.SetFixedRows(5); }, 5, 5, 1, 1,
         "Fixed row count must be less than row count"},
        {"negative fixed rows", [](TStringGrid& G) { G.SetFixedRows(-1); }, 5, 5, 1, 1, "Grid index out of range"},
        {"no fixed rows", [](TStringGrid& G) { G.SetFixedRows(0); }, 5, 5, 1, 0, ""},
        {"two fixed columns, then two columns", [](TStringGrid& G) { G.SetFixedCols(2); G.SetColCount(2); }, 2, 5, 1, 1, ""},
        {"one column", [](TStringGrid& G) { G.SetColCount(1); }, 1, 5, 0, 1, ""},
        {"fixed columns as many as columns", [](TStringGrid& G) { G.SetFixedCols(5); }, 5, 5, 1, 1,
         "Fixed column count must be less than column count"},
    };
    for (auto& C : Cases) {
        TStringGrid G(nullptr);
        EXPECT_EQ(MessageOf([&] { C.Do(G); }), C.Error) << C.What;
        EXPECT_EQ(G.ColCount(), C.Cols) << C.What;
        EXPECT_EQ(G.RowCount(), C.Rows) << C.What;
        EXPECT_EQ(G.FixedCols(), C.FixedCols) << C.What;
        EXPECT_EQ(G.FixedRows(), C.FixedRows) << C.What;
        // The current cell stays a non-fixed one.
        EXPECT_GE(G.Row(), G.FixedRows()) << C.What;
        EXPECT_LT(G.Row(), G.RowCount()) << C.What;
        EXPECT_GE(G.Col(), G.FixedCols()) << C.What;
    }
}

TEST(GridFixed, MoreFixedRowsMoveTheCurrentCellDown) {
    TStringGrid G(nullptr);
    // Rows 0 to 2 become fixed, so the current row and the top row, both 1 before, are pushed to
    // 3, the first row that can scroll.
    G.SetFixedRows(3);
    EXPECT_EQ(G.Row(), 3);
    EXPECT_EQ(G.TopRow(), 3);
    EXPECT_THROW(G.SetRow(2), EInvalidGridOperation);
    // Refused for the other reason: columns run from 0 to 4, so 5 lies past the last one, whereas
    // row 2 above exists but is fixed.
    EXPECT_THROW(G.SetCol(5), EInvalidGridOperation);
}

TEST(GridGeometry, MouseCoordAndCellRect) {
    struct Case {
        int LeftCol, TopRow, X, Y;
        TGridCoord Cell;
    };
    // Columns are 30 pixels wide and rows 20 high, each followed by a line of one pixel, so they
    // repeat every 31 and 21 pixels. With LeftCol 4 and TopRow 3 the point (93, 63) lies two steps
    // past the first scrolling cell at (31, 21), which gives (6, 5). Points outside the client
    // area of 200 by 100 give (-1, -1).
    std::vector<Case> Points = {
        {1, 1, 0, 0, {0, 0}},      {1, 1, 29, 19, {0, 0}},  {1, 1, 30, 20, {0, 0}}, // a line belongs to the cell before
        {1, 1, 31, 21, {1, 1}},    {1, 1, 61, 41, {1, 1}},  {1, 1, 62, 42, {2, 2}},
        {1, 1, 199, 5, {6, 0}},    {1, 1, 200, 5, {-1, -1}}, {1, 1, -1, 5, {-1, -1}},
        {1, 1, 5, -1, {-1, -1}},   {1, 1, 5, 100, {-1, -1}}, {4, 3, 31, 21, {4, 3}},
        {4, 3, 10, 25, {0, 3}},    {4, 3, 35, 5, {4, 0}},   {4, 3, 93, 63, {6, 5}},
    };
    for (auto& C : Points) {
        TDrawGrid G(nullptr);
        Plain(G, 10, 10, 200, 100);
        G.SetLeftCol(C.LeftCol);
        G.SetTopRow(C.TopRow);
        // The grid limits how far it scrolls, so the setters may end at another value than asked.
        // Stopping here keeps a wrong scroll position from showing up as a wrong cell.
        ASSERT_EQ(G.LeftCol(), C.LeftCol);
        ASSERT_EQ(G.TopRow(), C.TopRow);
        EXPECT_EQ(G.MouseCoord(C.X, C.Y), C.Cell) << C.X << ", " << C.Y << " from " << C.LeftCol << ", " << C.TopRow;
    }
    struct RectCase {
        int LeftCol, TopRow, Col, Row;
        TRect Expected;
    };
    // Fixed cells keep their place along the fixed axis while the other axis scrolls: from TopRow
    // 3, cell (0, 5) starts at 21 + 2 * 21 = 63. Row 4 would span 84 to 104 and is cut at 100.
    // Cells scrolled away, beyond the client edge or outside the grid give an empty rectangle.
    std::vector<RectCase> Rects = {
        {1, 1, 0, 0, Rect(0, 0, 30, 20)},    {1, 1, 1, 1, Rect(31, 21, 61, 41)},
        {1, 1, 6, 0, Rect(186, 0, 200, 20)}, // cut at the client edge
        {1, 1, 7, 0, TRect{}},               {1, 1, 0, 4, Rect(0, 84, 30, 100)},
        {4, 3, 1, 1, TRect{}},               {4, 3, 4, 3, Rect(31, 21, 61, 41)},
        {4, 3, 0, 5, Rect(0, 63, 30, 83)},   {1, 1, 10, 1, TRect{}},
        {1, 1, -1, 1, TRect{}},
    };
    for (auto& C : Rects) {
        TDrawGrid G(nullptr);
        Plain(G, 10, 10, 200, 100);
        G.SetLeftCol(C.LeftCol);
        G.SetTopRow(C.TopRow);
        EXPECT_EQ(G.CellRect(C.Col, C.Row), C.Expected) << C.Col << ", " << C.Row;
    }
}

TEST(GridGeometry, BeyondTheLastColumnIsOutside) {
    TDrawGrid G(nullptr);
    Plain(G, 3, 3, 200, 100);
    // Three columns with their lines take 3 * 31 = 93 pixels. Pixel 92 is the last line and still
    // counts to column 2; 93 is past the grid though inside the client area. Downwards the end is
    // 3 * 21 = 63.
    EXPECT_EQ(G.MouseCoord(92, 5), (TGridCoord{2, 0}));
    EXPECT_EQ(G.MouseCoord(93, 5), (TGridCoord{-1, -1}));
    EXPECT_EQ(G.MouseCoord(5, 63), (TGridCoord{-1, -1}));
}

TEST(GridGeometry, BorderAndScrollBarsNarrowTheClientArea) {
    TDrawGrid G(nullptr);
    Plain(G, 10, 10, 200, 100);
    G.SetBorderStyle(TBorderStyle::bsSingle);
    EXPECT_EQ(G.ClientOffset(), (TPoint{2, 2}));
    // The border takes two pixels on each side, so 200 by 100 becomes 196 by 96. Client
    // coordinates start inside it, which is why the rectangle still begins at 0, 0.
    EXPECT_EQ(G.ClientRect(), Rect(0, 0, 196, 96));
    G.SetScrollBars(TScrollStyle::ssBoth);
    EXPECT_TRUE(G.VertScrollBarShown());
    EXPECT_TRUE(G.HorzScrollBarShown());
    EXPECT_EQ(G.ClientRect(), Rect(0, 0, 196 - TCustomGrid::ScrollBarSize, 96 - TCustomGrid::ScrollBarSize));
    // Three columns and rows need 93 by 63 pixels and fit, so both bars go although the style
    // still asks for both.
    G.SetColCount(3);
    G.SetRowCount(3);
    EXPECT_FALSE(G.VertScrollBarShown());
    EXPECT_FALSE(G.HorzScrollBarShown());
}

TEST(GridScrolling, TopRowStaysWhereRowsFill) {
    TDrawGrid G(nullptr);
    Plain(G, 5, 10, 200, 70); // two whole rows below the fixed one
    EXPECT_EQ(G.VisibleRowCount(), 2);
    G.SetTopRow(100);
    // The last possible top row is the one from which the remaining rows just fill the view: ten
    // rows less the two visible ones is 8. At the other end the fixed row limits it to 1.
    EXPECT_EQ(G.TopRow(), 8);
    G.SetTopRow(0);
    EXPECT_EQ(G.TopRow(), 1);
    int Notices = 0;
    G.OnTopLeftChanged = [&](TObject*) { ++Notices; };
    G.SetRow(5); // the current row is brought into view
    // Scrolls no further than needed. With two visible rows, row 5 comes in at the bottom under
    // row 4, while going back to row 2 puts that row at the top.
    EXPECT_EQ(G.TopRow(), 4);
    G.SetRow(2);
    EXPECT_EQ(G.TopRow(), 2);
    EXPECT_EQ(Notices, 2);
    TScrollInfo I = G.ScrollInfo(true);
    // Positions count from the first scrolling row, not from row 0: the top row runs from 1 to 8,
    // so Max is 7 and top row 2 is position 1.
    EXPECT_EQ(I.Max, 7);
    EXPECT_EQ(I.Position, 1);
    EXPECT_EQ(I.Page, 2);
}

TEST(StringGrid, CellsRowsAndColumnsAreOneStore) {
    TStringGrid G(nullptr);
    G.SetCells(2, 1, "x");
    EXPECT_EQ(G.Rows(1)->Get(2), "x");
    EXPECT_EQ(G.Cols(2)->Get(1), "x");
    // Taken before the cell is written, so the later reads through it show that the column is a
    // live view of the cells and not a copy.
    TStrings* Col = G.Cols(3);
    G.Rows(2)->Put(3, "y");
    EXPECT_EQ(G.Cells(3, 2), "y");
    EXPECT_EQ(Col->Get(2), "y");
    Col->Put(0, "title");
    EXPECT_EQ(G.Cells(3, 0), "title");
    G.Rows(1)->Clear(); // a row keeps one entry per column
    EXPECT_EQ(G.Rows(1)->Count(), 5);
    EXPECT_EQ(G.Cells(2, 1), "");
    // The text is split at line breaks, one line to a column from column 0 on. Columns without a
    // line are emptied.
    G.Rows(4)->SetText("a\nb");
    EXPECT_EQ(G.Cells(0, 4), "a");
    EXPECT_EQ(G.Cells(1, 4), "b");
    EXPECT_EQ(G.Cells(2, 4), "");
    EXPECT_THROW(G.Cells(5, 0), EInvalidGridOperation);
    EXPECT_THROW(G.SetCells(0, -1, "z"), EInvalidGridOperation);
    EXPECT_THROW(G.Rows(5), EInvalidGridOperation);
}

TEST(StringGrid, DeletingARowMovesTheRowsBelowUp) {
    TStringGrid G(nullptr);
    for (int R = 0; R < 5; ++R) G.SetCells(1, R, "r" + std::to_string(R));
    G.SetRow(4);
    G.DeleteRow(2);
    EXPECT_EQ(G.RowCount(), 4);
    EXPECT_EQ(G.Cells(1, 2), "r3");
    EXPECT_EQ(G.Cells(1, 3), "r4");
    EXPECT_EQ(G.Row(), 3); // the current row followed its row
    EXPECT_EQ(G.Cols(1)->Get(2), "r3");
    // The rows now hold r0, an empty one, r1, r3 and r4. Cutting the count to 2 below drops the
    // last three, so row 2 must come back empty and not as r1.
    G.InsertRow(1);
    EXPECT_EQ(G.RowCount(), 5);
    EXPECT_EQ(G.Cells(1, 1), "");
    EXPECT_EQ(G.Cells(1, 2), "r1");
    G.SetRowCount(2);
    EXPECT_EQ(G.Cells(1, 1), "");
    G.SetRowCount(3);
    EXPECT_EQ(G.Cells(1, 2), ""); // rows that come back are empty
    EXPECT_THROW(G.DeleteRow(3), EInvalidGridOperation);
}

TEST(StringGrid, MovingAColumnMovesItsCells) {
    TStringGrid G(nullptr);
    G.SetCells(1, 1, "a");
    G.SetCells(2, 1, "b");
    int From = -1, To = -1;
    G.OnColumnMoved = [&](TObject*, int F, int T) { From = F, To = T; };
    // The column is taken out and put back at index 3, so the columns between shift left by one:
    // the old order 0, 1, 2, 3, 4 becomes 0, 2, 3, 1, 4.
    G.MoveColumn(1, 3);
    EXPECT_EQ(G.Cells(1, 1), "b");
    EXPECT_EQ(G.Cells(3, 1), "a");
    EXPECT_EQ(From, 1);
    EXPECT_EQ(To, 3);
}

TEST(GridPaint, EveryShownCellIsDrawnInItsRectangle) {
    TStringGrid G(nullptr);
    Plain(G, 3, 3, 200, 100);
    G.SetCells(0, 0, "corner");
    G.SetCells(2, 2, "last");
    std::vector<std::pair<TGridCoord, TGridDrawState>> Drawn;
    G.OnDrawCell = [&](TObject* Sender, int C, int R, const TRect& Rect, TGridDrawState S) {
        EXPECT_EQ(Rect, G.CellRect(C, R));
        // The canvas can be reached through the grid just while Paint runs; the check after Paint
        // expects null again. A handler must therefore not keep the pointer.
        EXPECT_NE(static_cast<TCustomGrid*>(Sender)->Canvas(), nullptr);
        Drawn.push_back({{C, R}, S});
    };
    TRecordingCanvas Canvas;
    G.Paint(Canvas);
    EXPECT_EQ(G.Canvas(), nullptr);
    ASSERT_EQ(Drawn.size(), 9u);
    EXPECT_TRUE(Drawn[0].second.Contains(TGridDrawStateItem::gdFixed));
    // Nine cells are drawn, and in a three by three grid index 4 is the middle cell and 8 the
    // last, whether the drawing goes by rows or by columns.
    EXPECT_TRUE(Drawn[4].second.Contains(TGridDrawStateItem::gdFocused)); // (1, 1)
    EXPECT_FALSE(Drawn[8].second.Contains(TGridDrawStateItem::gdFixed));
    // Nine texts arrive although a draw handler is set and most cells are empty: the string grid's
    // own drawing still runs and puts out empty text as well.
    ASSERT_EQ(Canvas.Texts.size(), 9u);
    EXPECT_EQ(Canvas.Texts[0].second, "corner");
    EXPECT_EQ(Canvas.Texts[8], (std::pair<TRect, std::string>{Rect(62, 42, 92, 62), "last"}));
    // The fixed cell's background is the fixed colour.
    bool FixedFilled = false;
    for (auto& [R, C] : Canvas.Fills) FixedFilled |= R == Rect(0, 0, 30, 20) && C == clBtnFace;
    EXPECT_TRUE(FixedFilled);
}

TEST(GridReflection, CountsComeBeforeFixedCounts) {
    std::vector<std::string> Names;
    for (auto* P : TStringGrid::StaticClass().Properties()) Names.push_back(P->Name);
    // A name that is not in the list gives the size of the list. The comparison of FixedRows with
    // that size below shows that the property was really found.
    auto At = [&](const std::string& N) { return std::find(Names.begin(), Names.end(), N) - Names.begin(); };
    // A fixed count must be less than its count. Code that sets the properties in this order can
    // give a grid ten rows and then five fixed ones; the other way round, five would be refused
    // against the default five rows.
    EXPECT_LT(At("ColCount"), At("FixedCols"));
    EXPECT_LT(At("RowCount"), At("FixedRows"));
    EXPECT_LT(At("FixedRows"), long(Names.size()));
    const TPropInfo* Options = TStringGrid::StaticClass().FindProperty("Options");
    ASSERT_TRUE(Options);
    // The comparison covers the order as well as the spelling, so a new option put between the
    // others changes the expected list.
    EXPECT_EQ(Options->Names,
              (std::vector<std::string>{"goFixedVertLine", "goFixedHorzLine", "goVertLine", "goHorzLine",
                                        "goRangeSelect", "goDrawFocusSelected", "goRowSizing", "goColSizing",
                                        "goRowMoving", "goColMoving", "goEditing", "goTabs", "goRowSelect",
                                        "goAlwaysShowEditor", "goThumbTracking"}));
    EXPECT_TRUE(FindClassInfo("TStringGrid"));
    EXPECT_TRUE(FindClassInfo("TDrawGrid"));
}
