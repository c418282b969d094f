// Grids: cells, rows and columns, fixed rows, the cell cursor, scrolling,
// mouse and keyboard, and the string grid's cells.

#include "platform/controls/Grids.h"

#include <climits>

#include <algorithm>

namespace platform {

namespace {

using O = TGridOption;

// Does not return, so callers index their vectors right after the range test without an else
// branch.
[[noreturn]] void IndexOutOfRange() { throw EInvalidGridOperation("Grid index out of range"); }

// Lo wins if the range is inside out: Clamp(5, 2, 1) gives 2.
int Clamp(int V, int Lo, int Hi) { return std::max(Lo, std::min(V, Hi)); }

// Moves element From to position To, the others closing up.
template <class V>
void MoveItem(V& Items, int From, int To) {
    // To is the index the element has afterwards, counted once the gap has closed. Moving 1 to 3
    // in A B C D takes B out (A C D) and inserts it at 3, giving A C D B; moving 3 to 1 gives A D
    // B C.
    if (From == To) return;
    auto Item = std::move(Items[size_t(From)]);
    Items.erase(Items.begin() + From);
    Items.insert(Items.begin() + To, std::move(Item));
}

// Where an index ends up when the entry at From moves to To.
int MoveAdjust(int Index, int From, int To) {
    // Must mirror MoveItem, so that the cursor and anchor stay on their own row or column. For a
    // move from 1 to 3, index 1 becomes 3, 2 becomes 1, 3 becomes 2, and 0 and 4 stay.
    if (Index == From) return To;
    if (From < To && Index > From && Index <= To) return Index - 1;
    if (From > To && Index >= To && Index < From) return Index + 1;
    return Index;
}

// Lends the canvas of one paint to a slot for as long as the scope lasts. The destructor empties
// the slot even when a drawing handler throws, so no pointer to a finished paint's canvas stays
// behind.
class TCanvasScope {
public:
    TCanvasScope(TCanvas*& Slot, TCanvas* C) : FSlot(Slot) { FSlot = C; }
    ~TCanvasScope() { FSlot = nullptr; }

private:
    TCanvas*& FSlot;
};

// Set for a scope, as it was afterwards.
class TScopedFlag {
public:
    // Keeps the earlier value, so that a nested scope does not clear a flag its outer scope still
    // needs.
    explicit TScopedFlag(bool& Flag) : FFlag(Flag), FOld(Flag) { FFlag = true; }
    ~TScopedFlag() { FFlag = FOld; }

private:
    bool& FFlag;
    bool FOld;
};

} // namespace

// ---- One axis of the layout ------------------------------------------------

// Columns (or rows) as positions along one direction of the client area.
struct TCustomGrid::TAxis {
    int Count;
    // The leading cells that do not scroll. The grid keeps Fixed below Count, so at least one cell
    // can scroll.
    int Fixed;
    int First; // first scrolled cell shown
    int Client;
    // Thickness of the line drawn after a cell; it counts towards the position of the next one.
    int Line;
    // Points at the grid's own vector, so an axis is a snapshot for immediate use: take a new one
    // after changing counts, sizes or the scroll position.
    const std::vector<int>* Sizes;

    int Size(int I) const { return (*Sizes)[size_t(I)]; }
    // Sums run in 64 bits and end at the largest int: many wide cells must
    // not wrap around.
    static int Clip(int64_t V) { return int(std::min<int64_t>(V, INT_MAX)); }
    int FixedExtent() const {
        int64_t E = 0;
        for (int I = 0; I < Fixed; ++I) E += int64_t(Size(I)) + Line;
        return Clip(E);
    }
    // Start of cell I, or -1 when it is scrolled off or past the client area.
    int Start(int I) const {
        if (I < 0 || I >= Count) return -1;
        int64_t P = 0;
        if (I < Fixed) {
            for (int J = 0; J < I && P < Client; ++J) P += int64_t(Size(J)) + Line;
        } else {
            if (I < First) return -1;
            P = FixedExtent();
            for (int J = First; J < I && P < Client; ++J) P += int64_t(Size(J)) + Line;
        }
        // The loops stop once P reaches Client, so a P that passes this test fits an int.
        return P < Client ? int(P) : -1;
    }
    // The cell whose extent (cell and its line) holds position P, or -1.
    int At(int P) const {
        // Walks the fixed cells and then those from First on, as Start does. With the sizes in the
        // example there, position 64 is the line of cell 0 and still belongs to it, while 65
        // belongs to cell 3.
        if (P < 0 || P >= Client) return -1;
        int64_t Pos = 0;
        for (int I = 0; I < Fixed; ++I) {
            Pos += int64_t(Size(I)) + Line;
            if (P < Pos) return I;
        }
        for (int I = First; I < Count; ++I) {
            Pos += int64_t(Size(I)) + Line;
            if (P < Pos) return I;
        }
        return -1;
    }
    // Scrolled cells shown whole from First.
    int FullVisible() const {
        // The line after the last cell need not fit. With a fixed part of 65, sizes of 64 and
        // Client 200, the first two cells end at 129 and 194 and count; the third would end at 259
        // and does not.
        int64_t Pos = FixedExtent();
        int N = 0;
        for (int I = First; I < Count && Pos + Size(I) <= Client; ++I) {
            ++N;
            Pos += int64_t(Size(I)) + Line;
        }
        return N;
    }
    int Total() const {
        int64_t E = 0;
        for (int I = 0; I < Count; ++I) E += int64_t(Size(I)) + Line;
        return Clip(E);
    }
    // The first cell from which the cells up to Last fit whole.
    int FirstFitting(int Last) const {
        // Walks back from Last while one more cell and its line still fit. With 135 pixels free
        // and sizes of 64, Last 9 takes in cell 8 (129) but not 7 (194), so the result is 8. Last
        // itself is returned even when it is larger than the free room.
        int64_t Avail = int64_t(Client) - FixedExtent();
        int T = Last;
        int64_t Ext = Size(Last);
        while (T - 1 >= Fixed && Ext + Line + Size(T - 1) <= Avail) {
            --T;
            Ext += int64_t(Line) + Size(T);
        }
        return T;
    }
};

// ---- TInplaceEdit ----------------------------------------------------------

VELT_PUBLISHED(TInplaceEdit, TCustomEdit, P) {}

// The grid is taken from the owner; with another owner FGrid is null, which the handlers below
// test before using it. The editor starts hidden, and the grid's UpdateEdit places and shows it.
TInplaceEdit::TInplaceEdit(TComponent* AOwner) : TCustomEdit(AOwner), FGrid(dynamic_cast<TCustomGrid*>(AOwner)) {
    SetTabStop(false);
    SetVisible(false);
}

// A Key of 0 means the key is used up. The base class comes first, then the grid's EditorKeyDown,
// and what is left is either handed to the grid as a cell move or closes the editor.
void TInplaceEdit::KeyDown(int& Key, TShiftState Shift) {
    TCustomEdit::KeyDown(Key, Shift);
    if (!FGrid || !Key) return;
    FGrid->EditorKeyDown(Key, Shift);
    if (!Key) return;
    switch (Key) {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
        // Row moves belong to the grid; they commit this cell first.
        FGrid->KeyDown(Key, Shift);
        Key = 0;
        break;
    case VK_TAB:
        // Without goTabs the key stays as it is and the editor remains on its cell.
        if (FGrid->Options().Contains(O::goTabs)) {
            FGrid->KeyDown(Key, Shift);
            Key = 0;
        }
        break;
    case VK_ESCAPE:
        // HideEditor writes the edit's text back to the cell, so Escape first restores the text
        // the cell holds; the write that follows then changes nothing. The flag keeps this SetText
        // from being reported as typing.
        if (FGrid->FInplaceCell.X >= 0) {
            TScopedFlag Loading(FGrid->FLoadingEditor);
            SetText(FGrid->GetEditText(FGrid->FInplaceCell.X, FGrid->FInplaceCell.Y));
        }
        FGrid->HideEditor();
        Key = 0;
        break;
    case VK_RETURN:
        // Closing is also what commits: HideEdit passes the text to SetEditText.
        FGrid->HideEditor();
        Key = 0;
        break;
    default:
        break;
    }
}

void TInplaceEdit::KeyPress(char& Key) {
    TCustomEdit::KeyPress(Key);
    // KeyDown has already acted on Return and Escape (character 27), so their characters are
    // dropped here.
    if (Key == '\r' || Key == 27) Key = 0;
}

void TInplaceEdit::Change() {
    TCustomEdit::Change();
    // The flag tells typing apart from text that the grid itself loads into the editor.
    if (FGrid && !FGrid->FLoadingEditor) FGrid->EditorChanged();
}

void TInplaceEdit::DoExit() {
    TCustomEdit::DoExit();
    if (FGrid) FGrid->EditorExit();
}

// ---- TCustomGrid -----------------------------------------------------------

VELT_PUBLISHED(TCustomGrid, TWinControl, P) {}

TCustomGrid::TCustomGrid(TComponent* AOwner)
    : TWinControl(AOwner) {
    // From here on the size vectors have as many entries as the counts say. TAxis indexes them
    // without a check, so a change of count has to resize them too.
    FColWidths.assign(size_t(FColCount), FDefaultColWidth);
    FRowHeights.assign(size_t(FRowCount), FDefaultRowHeight);
    FOptions = {O::goFixedVertLine, O::goFixedHorzLine, O::goVertLine, O::goHorzLine, O::goRangeSelect};
    // The grid clicks when its current cell moves, not on every release.
    SetControlStyle({TControlStyleItem::csCaptureMouse, TControlStyleItem::csDoubleClicks, TControlStyleItem::csOpaque});
    SetBounds(0, 0, 320, 120);
    SetTabStop(true);
    SetColor(clWindow);
}

TCustomGrid::~TCustomGrid() {
    // The peer was created with a reference to this grid, so it is let go while the grid is still
    // whole.
    DetachPeers();
    delete FInplaceEdit; // before the grid's members go
}

std::unique_ptr<TControlPeer> TCustomGrid::CreatePeer(TWidgetSet& WS) { return WS.CreateGridPeer(*this); }

TGridPeer* TCustomGrid::GridPeer() const { return PeerAs<TGridPeer>(); }

// Describes the rows when Vertical, otherwise the columns. It goes through ClientRect and so
// depends on which scroll bars are shown; the scroll bar tests therefore build their axes by hand,
// as calling this would recurse without end.
TCustomGrid::TAxis TCustomGrid::Axis(bool Vertical) const {
    TRect C = ClientRect();
    if (Vertical) return TAxis{FRowCount, FFixedRows, FTopLeft.Y, C.Height(), FGridLineWidth, &FRowHeights};
    return TAxis{FColCount, FFixedCols, FTopLeft.X, C.Width(), FGridLineWidth, &FColWidths};
}

// Decides both bars together, since one can make the other necessary. Suppose the bars are 16
// thick, the area is 200 x 100 and the cells take 210 x 95. The first pass finds no vertical bar
// but a horizontal one; that leaves 84 pixels of height, so the second pass turns the vertical bar
// on as well.
bool TCustomGrid::VertScrollBarShown() const {
    bool WantH = FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
    bool WantV = FScrollBars == TScrollStyle::ssVertical || FScrollBars == TScrollStyle::ssBoth;
    int W = Width() - 2 * BorderWidth(), H = Height() - 2 * BorderWidth();
    TAxis X{FColCount, FFixedCols, FFixedCols, W, FGridLineWidth, &FColWidths};
    TAxis Y{FRowCount, FFixedRows, FFixedRows, H, FGridLineWidth, &FRowHeights};
    int TX = X.Total(), TY = Y.Total();
    bool Hs = false, Vs = false;
    // Each bar takes room from the other direction.
    for (int Pass = 0; Pass < 2; ++Pass) {
        Vs = WantV && TY > H - (Hs ? ScrollBarSize : 0);
        Hs = WantH && TX > W - (Vs ? ScrollBarSize : 0);
    }
    return Vs;
}

bool TCustomGrid::HorzScrollBarShown() const {
    bool WantH = FScrollBars == TScrollStyle::ssHorizontal || FScrollBars == TScrollStyle::ssBoth;
    if (!WantH) return false;
    int W = Width() - 2 * BorderWidth();
    TAxis X{FColCount, FFixedCols, FFixedCols, W, FGridLineWidth, &FColWidths};
    // The same test as the last step of VertScrollBarShown, made with its final answer, so the two
    // methods agree.
    return X.Total() > W - (VertScrollBarShown() ? ScrollBarSize : 0);
}

// The area inside border and scroll bars, with its origin at 0, 0; ClientOffset gives where that
// origin lies in the control. A control smaller than its border and bars gets an empty area, not a
// negative one.
TRect TCustomGrid::ClientRect() const {
    int W = Width() - 2 * BorderWidth() - (VertScrollBarShown() ? ScrollBarSize : 0);
    int H = Height() - 2 * BorderWidth() - (HorzScrollBarShown() ? ScrollBarSize : 0);
    return Rect(0, 0, std::max(W, 0), std::max(H, 0));
}

TPoint TCustomGrid::ClientOffset() const { return TPoint{BorderWidth(), BorderWidth()}; }

void TCustomGrid::LayoutChanged() {
    if (auto* P = GridPeer()) P->LayoutChanged();
    Invalidate();
}

void TCustomGrid::InvalidateCell(int ACol, int ARow) {
    if (auto* P = GridPeer()) P->CellChanged(ACol, ARow);
}

void TCustomGrid::InvalidateGrid() { Invalidate(); }

// ---- Counts ----------------------------------------------------------------

void TCustomGrid::ChangeSize(int NewColCount, int NewRowCount) {
    // Expects checked counts of at least 1 with the fixed counts already below them, because the
    // clamps below rely on a non-empty range. The old counts are kept for SizeChanged.
    int OldC = FColCount, OldR = FRowCount;
    if (FInplaceCell.X >= NewColCount || FInplaceCell.Y >= NewRowCount) {
        // The edited cell goes away with its text.
        FInplaceCell = {-1, -1};
        // FInplaceCell is cleared before hiding, so a HideEdit reached from here returns at once
        // and writes nothing to a cell that is about to go.
        if (FInplaceEdit) FInplaceEdit->Hide();
    }
    FColCount = NewColCount;
    FRowCount = NewRowCount;
    // Entries are dropped or added at the end; those that stay keep their own size, and new ones
    // get the default.
    FColWidths.resize(size_t(NewColCount), FDefaultColWidth);
    FRowHeights.resize(size_t(NewRowCount), FDefaultRowHeight);
    auto Fit = [&](TGridCoord& C) {
        C.X = Clamp(C.X, FFixedCols, FColCount - 1);
        C.Y = Clamp(C.Y, FFixedRows, FRowCount - 1);
    };
    // Cursor, anchor and selection are pulled back inside: on going from 10 columns to 5, a
    // current column of 8 becomes 4.
    Fit(FCurrent);
    Fit(FAnchor);
    FSelection.Left = Clamp(FSelection.Left, FFixedCols, FColCount - 1);
    FSelection.Right = Clamp(FSelection.Right, FFixedCols, FColCount - 1);
    FSelection.Top = Clamp(FSelection.Top, FFixedRows, FRowCount - 1);
    FSelection.Bottom = Clamp(FSelection.Bottom, FFixedRows, FRowCount - 1);
    // Must come before the layout calls: a descendant brings its cell storage to the new counts
    // here, and UpdateEdit may read a cell through GetEditText.
    SizeChanged(OldC, OldR);
    // Fewer cells can mean a smaller largest scroll position, so the old one is clamped again.
    // SetTopLeft does nothing when the position stays, hence the LayoutChanged of its own.
    SetTopLeft(FTopLeft.X, FTopLeft.Y);
    LayoutChanged();
    UpdateEdit();
}

namespace {

// What a grid holds at most: counts and sizes beyond these are refused, so a
// form file of a few bytes cannot ask for gigabytes (see Grids.h).
void CheckLimit(int V, int Max, const char* What) {
    if (V > Max)
        throw EInvalidGridOperation(std::string(What) + " " + std::to_string(V) + " is too large (at most " +
                                    std::to_string(Max) + ")");
}

} // namespace

// The setters call this before they touch a field, so a refused count leaves the grid as it was.
// TStringGrid adds a limit on the product of the two.
void TCustomGrid::CheckCounts(int NewColCount, int NewRowCount) const {
    CheckLimit(NewColCount, MaxGridCount, "Column count");
    CheckLimit(NewRowCount, MaxGridCount, "Row count");
}

void TCustomGrid::SetColCount(int V) {
    V = std::max(V, 1);
    CheckCounts(V, FRowCount);
    if (V == FColCount) return;
    // Keeps one scrollable column: with 3 fixed columns, a count of 3 leaves 2 fixed, and a count
    // of 1 leaves none.
    if (V <= FFixedCols) FFixedCols = V - 1;
    ChangeSize(V, FRowCount);
}

void TCustomGrid::SetRowCount(int V) {
    V = std::max(V, 1);
    CheckCounts(FColCount, V);
    if (V == FRowCount) return;
    // As for the columns, at least one row stays scrollable.
    if (V <= FFixedRows) FFixedRows = V - 1;
    ChangeSize(FColCount, V);
}

void TCustomGrid::SetFixedCols(int V) {
    if (V < 0) IndexOutOfRange();
    if (V >= FColCount) throw EInvalidGridOperation("Fixed column count must be less than column count");
    if (V == FFixedCols) return;
    FFixedCols = V;
    // The current cell, the anchor and the selection may not lie in fixed columns. Raising the
    // fixed count from 1 to 3 moves a current column of 2 to 3.
    if (FCurrent.X < V) FCurrent.X = V;
    if (FAnchor.X < V) FAnchor.X = V;
    FSelection.Left = std::max(FSelection.Left, V);
    FSelection.Right = std::max(FSelection.Right, V);
    SetTopLeft(std::max(FTopLeft.X, V), FTopLeft.Y);
    LayoutChanged();
}

void TCustomGrid::SetFixedRows(int V) {
    if (V < 0) IndexOutOfRange();
    if (V >= FRowCount) throw EInvalidGridOperation("Fixed row count must be less than row count");
    if (V == FFixedRows) return;
    FFixedRows = V;
    // The same rule for rows: whatever now falls into the fixed part moves to the first scrollable
    // row.
    if (FCurrent.Y < V) FCurrent.Y = V;
    if (FAnchor.Y < V) FAnchor.Y = V;
    FSelection.Top = std::max(FSelection.Top, V);
    FSelection.Bottom = std::max(FSelection.Bottom, V);
    SetTopLeft(FTopLeft.X, std::max(FTopLeft.Y, V));
    LayoutChanged();
}

// ---- Sizes and options -----------------------------------------------------

int TCustomGrid::ColWidths(int Index) const {
    if (Index < 0 || Index >= FColCount) IndexOutOfRange();
    return FColWidths[size_t(Index)];
}

void TCustomGrid::SetColWidths(int Index, int V) {
    if (Index < 0 || Index >= FColCount) IndexOutOfRange();
    V = std::max(V, 0);
    CheckLimit(V, MaxGridCellSize, "Column width");
    if (FColWidths[size_t(Index)] == V) return;
    FColWidths[size_t(Index)] = V;
    // How far the grid can scroll depends on the widths, so the position is clamped again.
    // UpdateEdit then moves the open editor, whose cell may have shifted or changed size.
    SetTopLeft(FTopLeft.X, FTopLeft.Y);
    LayoutChanged();
    UpdateEdit();
}

int TCustomGrid::RowHeights(int Index) const {
    if (Index < 0 || Index >= FRowCount) IndexOutOfRange();
    return FRowHeights[size_t(Index)];
}

void TCustomGrid::SetRowHeights(int Index, int V) {
    if (Index < 0 || Index >= FRowCount) IndexOutOfRange();
    V = std::max(V, 0);
    CheckLimit(V, MaxGridCellSize, "Row height");
    if (FRowHeights[size_t(Index)] == V) return;
    FRowHeights[size_t(Index)] = V;
    SetTopLeft(FTopLeft.X, FTopLeft.Y);
    LayoutChanged();
    UpdateEdit();
}

void TCustomGrid::SetDefaultColWidth(int V) {
    V = std::max(V, 0);
    CheckLimit(V, MaxGridCellSize, "Column width");
    FDefaultColWidth = V;
    // Overwrites widths set one by one, so set the default first and single columns afterwards. An
    // unchanged default is not skipped, since it still levels such columns.
    std::fill(FColWidths.begin(), FColWidths.end(), V);
    SetTopLeft(FTopLeft.X, FTopLeft.Y);
    LayoutChanged();
    UpdateEdit();
}

void TCustomGrid::SetDefaultRowHeight(int V) {
    V = std::max(V, 0);
    CheckLimit(V, MaxGridCellSize, "Row height");
    FDefaultRowHeight = V;
    std::fill(FRowHeights.begin(), FRowHeights.end(), V);
    SetTopLeft(FTopLeft.X, FTopLeft.Y);
    LayoutChanged();
    UpdateEdit();
}

void TCustomGrid::SetGridLineWidth(int V) {
    V = std::max(V, 0);
    CheckLimit(V, MaxGridCellSize, "Grid line width");
    if (V == FGridLineWidth) return;
    FGridLineWidth = V;
    SetTopLeft(FTopLeft.X, FTopLeft.Y);
    LayoutChanged();
}

void TCustomGrid::SetOptions(TGridOptions V) {
    if (V == FOptions) return;
    FOptions = V;
    // Turning editing off, or row selection on, closes the editor, which commits its text.
    if (!FOptions.Contains(O::goEditing) || FOptions.Contains(O::goRowSelect)) HideEditor();
    // Only notes that the editor is wanted; the UpdateEdit at the end opens it if nothing else
    // forbids it.
    if (FOptions.Contains(O::goAlwaysShowEditor) && FOptions.Contains(O::goEditing)) FEditorMode = true;
    // The selection takes the full width at once, without waiting for the next cursor move; its
    // rows stay.
    if (FOptions.Contains(O::goRowSelect)) {
        FSelection.Left = FFixedCols;
        FSelection.Right = FColCount - 1;
    }
    LayoutChanged();
    UpdateEdit();
}

void TCustomGrid::SetFixedColor(TColor V) {
    if (V == FFixedColor) return;
    FFixedColor = V;
    Invalidate();
}

void TCustomGrid::SetScrollBars(TScrollStyle V) {
    if (V == FScrollBars) return;
    FScrollBars = V;
    SetTopLeft(FTopLeft.X, FTopLeft.Y);
    LayoutChanged();
}

void TCustomGrid::SetBorderStyle(TBorderStyle V) {
    if (V == FBorderStyle) return;
    FBorderStyle = V;
    SetTopLeft(FTopLeft.X, FTopLeft.Y);
    LayoutChanged();
}

void TCustomGrid::Resize() {
    TWinControl::Resize();
    // A new size changes how many cells fit, and a larger one may allow less scrolling than
    // before.
    SetTopLeft(FTopLeft.X, FTopLeft.Y);
    LayoutChanged();
    UpdateEdit();
}

void TCustomGrid::FontChanged() {
    TWinControl::FontChanged();
    if (FInplaceEdit) FInplaceEdit->SetFont(Font());
}

// ---- Scrolling -------------------------------------------------------------

int TCustomGrid::MaxTop(bool Vertical) const {
    // The furthest scroll position is the one that just shows the last cell whole. With 10 rows,
    // 135 pixels for the scrolled part, rows of 64 and lines of 1, that is row 8, which shows rows
    // 8 and 9.
    TAxis A = Axis(Vertical);
    return std::max(A.Fixed, A.FirstFitting(A.Count - 1));
}

void TCustomGrid::SetTopLeft(int Left, int Top) {
    // The scroll position is changed here and nowhere else in this code, so callers may pass any
    // number, such as one row above the top, and leave the limits to the clamps.
    Left = Clamp(Left, FFixedCols, MaxTop(false));
    Top = Clamp(Top, FFixedRows, MaxTop(true));
    if (Left == FTopLeft.X && Top == FTopLeft.Y) return;
    // The position is stored, then layout and editor follow, and the event comes last, so its
    // handler sees the finished state.
    FTopLeft = {Left, Top};
    LayoutChanged();
    UpdateEdit();
    TopLeftChanged();
}

void TCustomGrid::SetTopRow(int V) { SetTopLeft(FTopLeft.X, V); }
void TCustomGrid::SetLeftCol(int V) { SetTopLeft(V, FTopLeft.Y); }

void TCustomGrid::TopLeftChanged() {
    if (OnTopLeftChanged) OnTopLeftChanged(this);
}

int TCustomGrid::VisibleRowCount() const { return Axis(true).FullVisible(); }
int TCustomGrid::VisibleColCount() const { return Axis(false).FullVisible(); }

TScrollInfo TCustomGrid::ScrollInfo(bool Vertical) const {
    TScrollInfo I;
    I.Visible = Vertical ? VertScrollBarShown() : HorzScrollBarShown();
    int Fixed = Vertical ? FFixedRows : FFixedCols;
    // Positions count from the first scrollable cell. With one fixed row, a furthest top row of 8
    // gives Max 7, and top row 3 gives Position 2; ScrollBarInput adds the fixed count again to
    // get back to 3.
    I.Max = MaxTop(Vertical) - Fixed;
    I.Page = std::max(1, Vertical ? VisibleRowCount() : VisibleColCount());
    I.Position = (Vertical ? FTopLeft.Y : FTopLeft.X) - Fixed;
    return I;
}

void TCustomGrid::ClampInView() {
    // Scrolls no further than needed to show the current cell. Both directions are worked out on
    // copies and applied by one SetTopLeft, so there is at most one scroll notice.
    int Left = FTopLeft.X, Top = FTopLeft.Y;
    for (bool Vertical : {false, true}) {
        TAxis A = Axis(Vertical);
        int Cur = Vertical ? FCurrent.Y : FCurrent.X;
        int& First = Vertical ? Top : Left;
        // A cell before the first one shown becomes the first; one past the whole cells becomes
        // the last. With rows 3 and 4 shown and room for two, going to row 6 makes row 5 the
        // first. Counting at least one cell as shown keeps a cell larger than the area in place.
        if (Cur < First)
            First = Cur;
        else if (Cur >= First + std::max(A.FullVisible(), 1))
            First = std::max(First, A.FirstFitting(Cur));
    }
    SetTopLeft(Left, Top);
}

// ---- Mapping points and cells ----------------------------------------------

TGridCoord TCustomGrid::MouseCoord(int X, int Y) const {
    TGridCoord C{Axis(false).At(X), Axis(true).At(Y)};
    // A miss in one direction makes both parts -1, so callers may test X alone.
    if (C.X < 0 || C.Y < 0) return TGridCoord{-1, -1};
    return C;
}

TRect TCustomGrid::CellRect(int ACol, int ARow) const {
    TAxis AX = Axis(false), AY = Axis(true);
    int L = AX.Start(ACol), T = AY.Start(ARow);
    if (L < 0 || T < 0) return TRect{};
    // The part of the cell inside the client area, without its line. A column that starts at 195
    // and is 64 wide in an area of 200 gives 5 pixels. Cells out of view or without size come back
    // as an empty rectangle at 0, 0.
    TRect R{L, T, std::min(L + AX.Size(ACol), AX.Client), std::min(T + AY.Size(ARow), AY.Client)};
    return R.IsEmpty() ? TRect{} : R;
}

// ---- The current cell ------------------------------------------------------

bool TCustomGrid::SelectCell(int ACol, int ARow) {
    // Without a handler every cell may be selected; a handler refuses by clearing CanSelect.
    bool CanSelect = true;
    if (OnSelectCell) OnSelectCell(this, ACol, ARow, CanSelect);
    return CanSelect;
}

// The common route for moving the cursor from keys, mouse, wheel, SetCol and SetRow. It clamps the
// cell, asks SelectCell, commits the open editor, and then sets cursor, anchor and selection
// before it scrolls and notifies.
void TCustomGrid::FocusCell(int ACol, int ARow, bool MoveAnchor) {
    ACol = Clamp(ACol, FFixedCols, FColCount - 1);
    ARow = Clamp(ARow, FFixedRows, FRowCount - 1);
    if (!SelectCell(ACol, ARow)) return;
    // Has to run while FCurrent is still the old cell: if the text is refused, HideEdit reopens
    // the editor there and throws, and the cursor has not moved.
    if (TGridCoord{ACol, ARow} != FInplaceCell) HideEdit();
    FCurrent = {ACol, ARow};
    // With the anchor left in place the selection stretches from it to the new cell; otherwise it
    // shrinks to that cell, or to its row with goRowSelect.
    if (MoveAnchor || !FOptions.Contains(O::goRangeSelect)) FAnchor = FCurrent;
    if (FOptions.Contains(O::goRowSelect)) {
        FSelection = {FFixedCols, std::min(FAnchor.Y, FCurrent.Y), FColCount - 1, std::max(FAnchor.Y, FCurrent.Y)};
    } else {
        // The anchor may lie on either side of the cursor, so the corners are sorted: anchor 2, 3
        // and cursor 4, 1 select columns 2 to 4 and rows 1 to 3.
        FSelection = {std::min(FAnchor.X, FCurrent.X), std::min(FAnchor.Y, FCurrent.Y),
                      std::max(FAnchor.X, FCurrent.X), std::max(FAnchor.Y, FCurrent.Y)};
    }
    ClampInView();
    UpdateEdit();
    if (auto* P = GridPeer()) P->SelectionChanged();
    Invalidate();
    // Last, so that the click handler finds cursor, selection and scroll position already settled.
    Click();
}

void TCustomGrid::SetCol(int V) {
    // Raises for a fixed or missing column, where FocusCell would clamp. Setting the current
    // column again does nothing, so neither the selection nor the click is affected.
    if (V < FFixedCols || V >= FColCount) IndexOutOfRange();
    if (V != FCurrent.X) FocusCell(V, FCurrent.Y, true);
}

void TCustomGrid::SetRow(int V) {
    if (V < FFixedRows || V >= FRowCount) IndexOutOfRange();
    if (V != FCurrent.Y) FocusCell(FCurrent.X, V, true);
}

void TCustomGrid::SetSelection(const TGridRect& V) {
    // The whole rectangle is checked before the editor is closed or anything is changed.
    if (V.Left > V.Right || V.Top > V.Bottom || V.Left < FFixedCols || V.Top < FFixedRows ||
        V.Right >= FColCount || V.Bottom >= FRowCount)
        IndexOutOfRange();
    HideEdit();
    // The anchor takes the top-left corner and the cursor the bottom-right one, which is also the
    // corner scrolled into view. Unlike FocusCell, this neither asks SelectCell nor clicks.
    FAnchor = {V.Left, V.Top};
    FCurrent = {V.Right, V.Bottom};
    FSelection = V;
    ClampInView();
    UpdateEdit();
    if (auto* P = GridPeer()) P->SelectionChanged();
    Invalidate();
}

// ---- The in-place editor ---------------------------------------------------

bool TCustomGrid::CanEditShow() const {
    // FEditorMode says that the editor is wanted; the other conditions can hold it back without
    // forgetting that wish.
    return FOptions.Contains(O::goEditing) && !FOptions.Contains(O::goRowSelect) && FEditorMode && !IsDesigning();
}

std::string TCustomGrid::GetEditText(int, int) { return std::string(); }

void TCustomGrid::SetEditText(int, int, const std::string&) {}

void TCustomGrid::SetEditorMode(bool V) {
    if (V)
        ShowEditor();
    else
        HideEditor();
}

void TCustomGrid::ShowEditor() {
    FEditorMode = true;
    UpdateEdit();
}

void TCustomGrid::HideEditor() {
    // The mode is cleared first, so an UpdateEdit set off by the commit does not open the editor
    // again. When the commit is refused, HideEdit sets the mode back.
    FEditorMode = false;
    HideEdit();
}

// Brings the editor in line with the current cell, the layout and the mode. It can be called after
// any change, as it loads text only for a newly opened cell.
void TCustomGrid::UpdateEdit() {
    if (!CanEditShow()) return;
    if (!FInplaceEdit) {
        // Made on first use, with the grid as owner, which is where the editor gets its FGrid
        // from.
        FInplaceEdit = new TInplaceEdit(this);
        FInplaceEdit->SetFont(Font());
        FInplaceEdit->SetParent(this);
    }
    // A call after scrolling or resizing finds the same cell and skips this block, so text typed
    // but not yet committed survives.
    if (FInplaceCell != FCurrent) {
        HideEdit();
        FInplaceCell = FCurrent;
        TScopedFlag Loading(FLoadingEditor);
        FInplaceEdit->SetText(GetEditText(FCurrent.X, FCurrent.Y));
        FInplaceEdit->SelectAll();
    }
    TRect R = CellRect(FCurrent.X, FCurrent.Y);
    FInplaceEdit->SetBounds(R.Left, R.Top, R.Width(), R.Height());
    bool HadFocus = Focused();
    // A current cell scrolled out of view has an empty rectangle. The editor is then hidden, but
    // FInplaceCell and the typed text stay until the cell shows again.
    FInplaceEdit->SetVisible(!R.IsEmpty());
    // The editor takes the focus over from the grid, but not from another control.
    if (HadFocus && FInplaceEdit->CanFocus()) FInplaceEdit->SetFocus();
}

// Closes the editor and commits its text through SetEditText, which may throw. FEditorMode is left
// alone, so a cursor move can commit one cell here and open the next in UpdateEdit.
void TCustomGrid::HideEdit() {
    if (!FInplaceEdit || FInplaceCell.X < 0) return;
    TGridCoord Cell = FInplaceCell;
    // Cleared before hiding and moving the focus, since either may lead back here; the second call
    // then returns at the top and the text is committed once.
    FInplaceCell = {-1, -1};
    bool HadFocus = FInplaceEdit->Focused();
    std::string Text = FInplaceEdit->Text();
    FInplaceEdit->Hide();
    if (HadFocus && CanFocus()) SetFocus();
    try {
        SetEditText(Cell.X, Cell.Y, Text);
    } catch (...) {
        // A refused value keeps its editor open with what was typed.
        if (FInplaceEdit && Cell == FCurrent && FInplaceCell.X < 0) {
            // Reopened only while the cursor is still on that cell and no other cell has been
            // opened in the meantime.
            FInplaceCell = Cell;
            FEditorMode = true;
            FInplaceEdit->Show();
            if (HadFocus && FInplaceEdit->CanFocus()) FInplaceEdit->SetFocus();
        }
        // Passed on so that the caller stops too: FocusCell, for one, must not move the cursor
        // away from the refused text.
        throw;
    }
}

// ---- Rows and columns ------------------------------------------------------

void TCustomGrid::MoveRow(int FromIndex, int ToIndex) {
    if (FromIndex < 0 || FromIndex >= FRowCount || ToIndex < 0 || ToIndex >= FRowCount) IndexOutOfRange();
    if (FromIndex == ToIndex) return;
    // The text is committed while the edited cell still has its old index.
    HideEdit();
    MoveItem(FRowHeights, FromIndex, ToIndex);
    // Cursor and anchor follow their rows: after a move from 2 to 5, a current row of 4 becomes 3.
    // The clamp keeps them out of the fixed rows when a row is moved in there.
    FCurrent.Y = Clamp(MoveAdjust(FCurrent.Y, FromIndex, ToIndex), FFixedRows, FRowCount - 1);
    FAnchor.Y = Clamp(MoveAdjust(FAnchor.Y, FromIndex, ToIndex), FFixedRows, FRowCount - 1);
    FSelection.Top = std::min(FAnchor.Y, FCurrent.Y);
    FSelection.Bottom = std::max(FAnchor.Y, FCurrent.Y);
    // Descendants move their cells here, so it has to come before UpdateEdit, which may load the
    // current cell's text.
    RowMoved(FromIndex, ToIndex);
    LayoutChanged();
    UpdateEdit();
}

void TCustomGrid::MoveColumn(int FromIndex, int ToIndex) {
    if (FromIndex < 0 || FromIndex >= FColCount || ToIndex < 0 || ToIndex >= FColCount) IndexOutOfRange();
    if (FromIndex == ToIndex) return;
    HideEdit();
    MoveItem(FColWidths, FromIndex, ToIndex);
    FCurrent.X = Clamp(MoveAdjust(FCurrent.X, FromIndex, ToIndex), FFixedCols, FColCount - 1);
    FAnchor.X = Clamp(MoveAdjust(FAnchor.X, FromIndex, ToIndex), FFixedCols, FColCount - 1);
    // With row selection the columns already span the whole width and stay so.
    if (!FOptions.Contains(O::goRowSelect)) {
        FSelection.Left = std::min(FAnchor.X, FCurrent.X);
        FSelection.Right = std::max(FAnchor.X, FCurrent.X);
    }
    ColumnMoved(FromIndex, ToIndex);
    LayoutChanged();
    UpdateEdit();
}

void TCustomGrid::RowMoved(int FromIndex, int ToIndex) {
    if (OnRowMoved) OnRowMoved(this, FromIndex, ToIndex);
}

void TCustomGrid::ColumnMoved(int FromIndex, int ToIndex) {
    if (OnColumnMoved) OnColumnMoved(this, FromIndex, ToIndex);
}

void TCustomGrid::DeleteRow(int ARow) {
    if (ARow < 0 || ARow >= FRowCount) IndexOutOfRange();
    // The only row stays: a grid always has one.
    if (FRowCount == 1) return;
    // Shrinking drops entries at the end, so the row is moved there first: deleting 1 from A B C D
    // gives A C D B, then A C D. OnRowMoved is therefore raised unless it was already the last
    // row.
    MoveRow(ARow, FRowCount - 1);
    SetRowCount(FRowCount - 1);
}

void TCustomGrid::DeleteColumn(int ACol) {
    if (ACol < 0 || ACol >= FColCount) IndexOutOfRange();
    if (FColCount == 1) return;
    MoveColumn(ACol, FColCount - 1);
    SetColCount(FColCount - 1);
}

void TCustomGrid::InsertRow(int ARow) {
    // An index equal to the count is allowed and appends.
    if (ARow < 0 || ARow > FRowCount) IndexOutOfRange();
    SetRowCount(FRowCount + 1);
    // The count has already grown, so the source is the new last row: InsertRow(2) on 5 rows moves
    // row 5 to 2, while InsertRow(5) moves nothing.
    MoveRow(FRowCount - 1, ARow);
}

// ---- Keyboard and mouse ----------------------------------------------------

void TCustomGrid::KeyDown(int& Key, TShiftState Shift) {
    TWinControl::KeyDown(Key, Shift);
    if (!Key) return;
    bool RowSelect = FOptions.Contains(O::goRowSelect);
    // The keys only change these two copies; limits, scrolling and the cursor move follow after
    // the switch.
    TGridCoord New = FCurrent;
    TGridCoord TopLeft = FTopLeft;
    int PageRows = std::max(1, VisibleRowCount());
    int PageCols = std::max(1, VisibleColCount());
    bool Ctrl = Shift.Contains(ssCtrl);
    bool Moves = true;
    switch (Key) {
    case VK_UP:
        // With Ctrl the view scrolls and the current cell stays.
        if (Ctrl) TopLeft.Y--; else New.Y--;
        break;
    case VK_DOWN:
        if (Ctrl) TopLeft.Y++; else New.Y++;
        break;
    case VK_LEFT:
        // With row selection there is no column to move to, so left and right scroll sideways.
        if (RowSelect) TopLeft.X -= Ctrl ? PageCols : 1;
        else New.X -= Ctrl ? PageCols : 1;
        break;
    case VK_RIGHT:
        if (RowSelect) TopLeft.X += Ctrl ? PageCols : 1;
        else New.X += Ctrl ? PageCols : 1;
        break;
    case VK_PRIOR:
        // Ctrl goes to the first row shown. A plain page moves cursor and view by the same amount,
        // so the cursor keeps its place on the screen: with 2 rows to a page, cursor 6 and top 5
        // become 4 and 3.
        if (Ctrl) New.Y = FTopLeft.Y;
        else { New.Y -= PageRows; TopLeft.Y -= PageRows; }
        break;
    case VK_NEXT:
        if (Ctrl) New.Y = FTopLeft.Y + PageRows - 1;
        else { New.Y += PageRows; TopLeft.Y += PageRows; }
        break;
    case VK_HOME:
        if (Ctrl) { New.X = FFixedCols; New.Y = FFixedRows; }
        else if (RowSelect) New.Y = FFixedRows;
        else New.X = FFixedCols;
        break;
    case VK_END:
        if (Ctrl) { New.X = FColCount - 1; New.Y = FRowCount - 1; }
        else if (RowSelect) New.Y = FRowCount - 1;
        else New.X = FColCount - 1;
        break;
    case VK_TAB:
        if (!FOptions.Contains(O::goTabs) || Shift.Contains(ssAlt)) { Moves = false; break; }
        // Along the row, then on to the next (previous) one.
        if (Shift.Contains(ssShift)) {
            // At the first scrollable cell neither branch applies, so the cursor stays there and
            // does not wrap to the end.
            if (New.X > FFixedCols) New.X--;
            else if (New.Y > FFixedRows) { New.X = FColCount - 1; New.Y--; }
        } else {
            if (New.X < FColCount - 1) New.X++;
            else if (New.Y < FRowCount - 1) { New.X = FFixedCols; New.Y++; }
        }
        break;
    case VK_F2:
        if (FOptions.Contains(O::goEditing)) ShowEditor();
        Moves = false;
        break;
    default:
        Moves = false;
        break;
    }
    if (!Moves) return;
    New.X = Clamp(New.X, FFixedCols, FColCount - 1);
    New.Y = Clamp(New.Y, FFixedRows, FRowCount - 1);
    // The page scroll comes first; FocusCell then corrects the view only if the new cell is still
    // outside it.
    if (TopLeft != FTopLeft) SetTopLeft(TopLeft.X, TopLeft.Y);
    if (New != FCurrent) {
        // Shift with Tab means backwards, so it does not stretch the selection.
        bool Extend = Shift.Contains(ssShift) && Key != VK_TAB && FOptions.Contains(O::goRangeSelect);
        FocusCell(New.X, New.Y, !Extend);
    }
}

void TCustomGrid::KeyPress(char& Key) {
    TWinControl::KeyPress(Key);
    if (!Key || !FOptions.Contains(O::goEditing) || FOptions.Contains(O::goRowSelect)) return;
    if (Key == '\r') {
        // With the editor permanently shown, Return is left to others and does not toggle it.
        if (FOptions.Contains(O::goAlwaysShowEditor)) return;
        if (FEditorMode)
            HideEditor();
        else
            ShowEditor();
        Key = 0;
    } else if (static_cast<unsigned char>(Key) >= 32 && Key != 127 && !FEditorMode) {
        // The unsigned test lets in bytes from 128 up, which are negative where char is signed;
        // control characters and 127 (delete) are left out.
        std::string Typed(1, Key);
        TypeIntoEditor(Typed);
        Key = 0;
    }
}

void TCustomGrid::UTF8KeyPress(std::string& Key) {
    TWinControl::UTF8KeyPress(Key);
    // One-byte characters go on to KeyPress.
    if (Key.size() < 2 || !FOptions.Contains(O::goEditing) || FOptions.Contains(O::goRowSelect) || FEditorMode)
        return;
    TypeIntoEditor(Key);
    // An empty string marks the character as used up.
    Key.clear();
}

// A typed character opens the editor and replaces the cell's text.
void TCustomGrid::TypeIntoEditor(const std::string& Ch) {
    ShowEditor();
    // ShowEditor may not have opened anything, for instance while designing or when the cell has
    // no visible area, so both are tested.
    if (FInplaceEdit && FInplaceEdit->Visible()) {
        FInplaceEdit->SelectAll();
        FInplaceEdit->SetSelText(Ch);
    }
}

bool TCustomGrid::SizingAt(int X, int Y, bool& Vertical, int& Index) const {
    TAxis AX = Axis(false), AY = Axis(true);
    constexpr int Slack = 2;
    // Columns are sized from within the fixed rows, and rows from within the fixed columns; a grid
    // without them offers no place to grab.
    if (FOptions.Contains(O::goColSizing) && Y >= 0 && Y < AY.FixedExtent()) {
        for (int I = 0; I < FColCount; ++I) {
            int S = AX.Start(I);
            if (S < 0) continue;
            int Edge = S + AX.Size(I);
            // The edge can be grabbed 2 pixels to either side of the line. A column that starts at
            // 65 and is 64 wide, with a line of 1, answers for X from 127 to 131. Where two such
            // zones overlap, the left column wins.
            if (X >= Edge - Slack && X < Edge + FGridLineWidth + Slack) {
                Vertical = false;
                Index = I;
                return true;
            }
        }
    }
    if (FOptions.Contains(O::goRowSizing) && X >= 0 && X < AX.FixedExtent()) {
        for (int I = 0; I < FRowCount; ++I) {
            int S = AY.Start(I);
            if (S < 0) continue;
            int Edge = S + AY.Size(I);
            if (Y >= Edge - Slack && Y < Edge + FGridLineWidth + Slack) {
                Vertical = true;
                Index = I;
                return true;
            }
        }
    }
    return false;
}

void TCustomGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TWinControl::MouseDown(Button, Shift, X, Y);
    if (Button != TMouseButton::mbLeft || IsDesigning()) return;
    if (!Focused() && CanFocus()) SetFocus();
    bool Vertical = false;
    int Index = -1;
    // Sizing is tried first, as its zones lie on fixed cells that could otherwise start a move.
    if (SizingAt(X, Y, Vertical, Index)) {
        FGridState = Vertical ? TGridState::gsRowSizing : TGridState::gsColSizing;
        FGridStateIndex = Index;
        // MouseMove takes the new size as the distance from this position, so no earlier mouse
        // position is needed.
        FSizingStart = Axis(Vertical).Start(Index);
        return;
    }
    TGridCoord C = MouseCoord(X, Y);
    if (C.X < 0) return;
    if (C.Y < FFixedRows && C.X >= FFixedCols && FOptions.Contains(O::goColMoving)) {
        // Only notes which column was picked up; MouseUp makes the move.
        FGridState = TGridState::gsColMoving;
        FGridStateIndex = C.X;
        return;
    }
    if (C.X < FFixedCols && C.Y >= FFixedRows && FOptions.Contains(O::goRowMoving)) {
        FGridState = TGridState::gsRowMoving;
        FGridStateIndex = C.Y;
        return;
    }
    if (C.X < FFixedCols || C.Y < FFixedRows) return;
    // A click on the cell that is already current opens its editor; elsewhere the first click just
    // moves the cursor.
    if (C == FCurrent && FOptions.Contains(O::goEditing) && !Shift.Contains(ssShift)) {
        ShowEditor();
        return;
    }
    // Handlers run by FocusCell may destroy the grid. The token shows whether it still exists, and
    // must be tested before any member is read.
    auto Life = LifeToken();
    FocusCell(C.X, C.Y, !(Shift.Contains(ssShift) && FOptions.Contains(O::goRangeSelect)));
    if (!Life.expired() && FOptions.Contains(O::goRangeSelect)) FGridState = TGridState::gsSelecting;
}

void TCustomGrid::MouseMove(TShiftState Shift, int X, int Y) {
    TWinControl::MouseMove(Shift, X, Y);
    switch (FGridState) {
    case TGridState::gsColSizing: {
        // At least one pixel, also when the mouse is dragged back past the column's start. With a
        // start of 65, X 165 gives a width of 100.
        int Width = std::max(1, X - FSizingStart);
        if (Width == ColWidths(FGridStateIndex)) break;
        SetColWidths(FGridStateIndex, Width);
        ColumnSized(FGridStateIndex);
        break;
    }
    case TGridState::gsRowSizing:
        SetRowHeights(FGridStateIndex, std::max(1, Y - FSizingStart));
        break;
    case TGridState::gsSelecting: {
        TGridCoord C = MouseCoord(X, Y);
        // The anchor stays where the button went down, so dragging stretches the selection.
        // Outside the cells MouseCoord gives -1, which fails these tests.
        if (C.X >= FFixedCols && C.Y >= FFixedRows && C != FCurrent) FocusCell(C.X, C.Y, false);
        break;
    }
    default:
        break;
    }
}

void TCustomGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGridState State = FGridState;
    // Reset before anything that may call a handler or throw, so the drag is over in any case.
    FGridState = TGridState::gsNormal;
    if (Button == TMouseButton::mbLeft) {
        TGridCoord C = MouseCoord(X, Y);
        // A drop on the column's own place, on a fixed column or outside the cells moves nothing.
        if (State == TGridState::gsColMoving && C.X >= FFixedCols && C.X != FGridStateIndex)
            MoveColumn(FGridStateIndex, C.X);
        else if (State == TGridState::gsRowMoving && C.Y >= FFixedRows && C.Y != FGridStateIndex)
            MoveRow(FGridStateIndex, C.Y);
    }
    TWinControl::MouseUp(Button, Shift, X, Y);
}

void TCustomGrid::HandleInput(TInput& M) {
    switch (M.Kind) {
    // Each wheel event moves one row, whatever the size of Delta, and stops at the first
    // scrollable and the last row.
    case TInputKind::MouseWheel:
        // The wheel moves the current row, as the platform's grids do.
        if (M.Delta < 0 && FCurrent.Y < FRowCount - 1)
            FocusCell(FCurrent.X, FCurrent.Y + 1, true);
        else if (M.Delta > 0 && FCurrent.Y > FFixedRows)
            FocusCell(FCurrent.X, FCurrent.Y - 1, true);
        break;
    case TInputKind::Scroll:
        ScrollBarInput(M.Vertical, M.ScrollCode, M.Position);
        break;
    default:
        TWinControl::HandleInput(M);
        break;
    }
}

// ---- Painting --------------------------------------------------------------

void TCustomGrid::Paint(TCanvas& C) {
    // Makes the canvas available to DrawCell, which is not given it as a parameter.
    TCanvasScope Scope(FCanvas, &C);
    TRect Client = ClientRect();
    C.Brush()->SetColor(Color());
    C.FillRect(Client);
    TAxis AX = Axis(false), AY = Axis(true);
    std::vector<int> Cols, Rows;
    for (int I = 0; I < FColCount; ++I)
        if (AX.Start(I) >= 0) Cols.push_back(I);
    for (int I = 0; I < FRowCount; ++I)
        if (AY.Start(I) >= 0) Rows.push_back(I);
    // The focus frame is left out where the whole row is the selection, and where the open editor
    // covers the cell.
    bool ShowFocus = Focused() && !FOptions.Contains(O::goRowSelect) && !(FEditorMode && FInplaceCell == FCurrent);
    for (int R : Rows) {
        for (int Col : Cols) {
            TRect Cell = CellRect(Col, R);
            bool Fixed = Col < FFixedCols || R < FFixedRows;
            // Lines after the cell: its right and bottom edges.
            int X = AX.Start(Col) + AX.Size(Col), Y = AY.Start(R) + AY.Size(R);
            bool VLine = FOptions.Contains(Fixed ? O::goFixedVertLine : O::goVertLine);
            bool HLine = FOptions.Contains(Fixed ? O::goFixedHorzLine : O::goHorzLine);
            // Lines between ordinary cells are silver, or gray on a silver background, where
            // silver could not be seen.
            C.Brush()->SetColor(Fixed ? clBlack : (ColorToRGB(Color()) == clSilver ? clGray : clSilver));
            if (FGridLineWidth > 0 && VLine && X < Client.Right)
                C.FillRect(Rect(X, AY.Start(R), std::min(X + FGridLineWidth, Client.Right),
                                std::min(Y + FGridLineWidth, Client.Bottom)));
            if (FGridLineWidth > 0 && HLine && Y < Client.Bottom)
                C.FillRect(Rect(AX.Start(Col), Y, std::min(X + FGridLineWidth, Client.Right),
                                std::min(Y + FGridLineWidth, Client.Bottom)));
            // A cell of zero width or height still gets its lines, but no content.
            if (Cell.IsEmpty()) continue;
            TGridDrawState State;
            bool IsCurrent = TGridCoord{Col, R} == FCurrent;
            bool InSelection = Col >= FSelection.Left && Col <= FSelection.Right && R >= FSelection.Top &&
                               R <= FSelection.Bottom;
            if (Fixed) {
                State.Include(TGridDrawStateItem::gdFixed);
            } else {
                if (IsCurrent) State.Include(TGridDrawStateItem::gdFocused);
                // The focused current cell keeps its normal colours inside a selection, so that it
                // stands out. It is drawn selected once the grid loses the focus, or when one of
                // the two options asks for it.
                if (InSelection && (!IsCurrent || FOptions.Contains(O::goDrawFocusSelected) ||
                                    FOptions.Contains(O::goRowSelect) || !Focused()))
                    State.Include(TGridDrawStateItem::gdSelected);
            }
            if (FDefaultDrawing) {
                bool Selected = State.Contains(TGridDrawStateItem::gdSelected);
                C.Brush()->SetColor(Fixed ? FFixedColor : Selected ? clHighlight : Color());
                C.FillRect(Cell);
                // Set anew for each cell, since drawing the previous one may have changed the
                // canvas font.
                C.Font()->Assign(Font());
                if (Selected) C.Font()->SetColor(clHighlightText);
            }
            DrawCell(Col, R, Cell, State);
            // Drawn after the cell's content, which would otherwise cover it.
            if (FDefaultDrawing && IsCurrent && !Fixed && ShowFocus) C.DrawFocusRect(Cell);
        }
    }
}

// ---- TDrawGrid -------------------------------------------------------------

VELT_PUBLISHED_GROUP(PublishGridProperties, TCustomGrid, P) {
    using T = TCustomGrid;
    // ColCount and RowCount stand before FixedCols and FixedRows because the fixed setters raise
    // for a value not below the count. Set in this order, a fixed count is checked against the new
    // size and not the old one.
    P.Enum<TBorderStyle>("BorderStyle", &T::BorderStyle, &T::SetBorderStyle)
     .Int("ColCount", &T::ColCount, &T::SetColCount)
     .Int("DefaultColWidth", &T::DefaultColWidth, &T::SetDefaultColWidth)
     .Bool("DefaultDrawing", &T::DefaultDrawing, &T::SetDefaultDrawing)
     .Int("DefaultRowHeight", &T::DefaultRowHeight, &T::SetDefaultRowHeight)
     .Int("FixedColor", &T::FixedColor, &T::SetFixedColor, ColorIdents())
     .Int("FixedCols", &T::FixedCols, &T::SetFixedCols)
     .Int("RowCount", &T::RowCount, &T::SetRowCount)
     .Int("FixedRows", &T::FixedRows, &T::SetFixedRows)
     .Int("GridLineWidth", &T::GridLineWidth, &T::SetGridLineWidth)
     .SetOf<TGridOptions>("Options", &T::Options, &T::SetOptions)
     .Enum<TScrollStyle>("ScrollBars", &T::ScrollBars, &T::SetScrollBars)
     .Event<TMovedEvent>("OnColumnMoved", &T::OnColumnMoved)
     .Event<TMovedEvent>("OnRowMoved", &T::OnRowMoved)
     .Event<TSelectCellEvent>("OnSelectCell", &T::OnSelectCell)
     .Event<TNotifyEvent>("OnTopLeftChanged", &T::OnTopLeftChanged);
}

// The cell drawing and editing events belong to the draw grid.
VELT_PUBLISHED(TDrawGrid, TCustomGrid, P) {
    PublishGridProperties(P);
    P.Event("OnDrawCell", &TDrawGrid::OnDrawCell)
     .Event("OnGetEditText", &TDrawGrid::OnGetEditText)
     .Event("OnSetEditText", &TDrawGrid::OnSetEditText);
}

TDrawGrid::TDrawGrid(TComponent* AOwner) : TCustomGrid(AOwner) {}

void TDrawGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    if (OnDrawCell) OnDrawCell(this, ACol, ARow, ARect, AState);
}

std::string TDrawGrid::GetEditText(int ACol, int ARow) {
    std::string V;
    if (OnGetEditText) OnGetEditText(this, ACol, ARow, V);
    return V;
}

void TDrawGrid::SetEditText(int ACol, int ARow, const std::string& Value) {
    if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

// ---- TStringGrid -----------------------------------------------------------

// A row's or column's cells; it tells the grid when it was changed as a list.
class TStringGrid::TGridStrings : public TStrings {
public:
    TGridStrings(TStringGrid& Grid, bool IsRow, int Index, int Count) : FGrid(Grid), FIsRow(IsRow), FIndex(Index) {
        // Filled directly, without going through Changed, so the grid is not told about a list
        // that is still being built.
        FItems.resize(size_t(Count));
    }
    TPersistent* GetOwner() const override { return &FGrid; }

protected:
    void Changed() override {
        TStrings::Changed();
        // An edit made through the list's own interface is carried over to the lists that cross
        // it.
        FGrid.ListChanged(*this);
    }

private:
    friend class TStringGrid;
    TStringGrid& FGrid;
    bool FIsRow;
    int FIndex;
};

VELT_PUBLISHED(TStringGrid, TDrawGrid, P) {}

TStringGrid::TStringGrid(TComponent* AOwner) : TDrawGrid(AOwner) {
    for (int R = 0; R < RowCount(); ++R) FRowLists.push_back(std::make_unique<TGridStrings>(*this, true, R, ColCount()));
    // The row lists hold the cells; a column list is a copy that stays null until Cols asks for
    // it.
    FColLists.resize(size_t(ColCount()));
}

TStringGrid::~TStringGrid() {
    DetachPeers();
    // A change notice sent while the lists are being destroyed then returns at the top of
    // ListChanged and does not touch the other lists.
    FSyncing = true;
}

void TStringGrid::CheckCell(int ACol, int ARow) const {
    if (ACol < 0 || ACol >= ColCount() || ARow < 0 || ARow >= RowCount()) IndexOutOfRange();
}

const std::string& TStringGrid::Cells(int ACol, int ARow) const {
    CheckCell(ACol, ARow);
    return FRowLists[size_t(ARow)]->FItems[size_t(ACol)].S;
}

void TStringGrid::SetCells(int ACol, int ARow, const std::string& Value) {
    CheckCell(ACol, ARow);
    // Written straight into the items: a change through the list would run ListChanged, which
    // copies the whole row and repaints the whole grid.
    auto& Item = FRowLists[size_t(ARow)]->FItems[size_t(ACol)];
    if (Item.S == Value) return;
    Item.S = Value;
    // A column list that exists must be given the same value, or it would differ from its row.
    if (auto& C = FColLists[size_t(ACol)]) C->FItems[size_t(ARow)].S = Value;
    InvalidateCell(ACol, ARow);
}

TObject* TStringGrid::Objects(int ACol, int ARow) const {
    CheckCell(ACol, ARow);
    return FRowLists[size_t(ARow)]->FItems[size_t(ACol)].O;
}

void TStringGrid::SetObjects(int ACol, int ARow, TObject* Value) {
    CheckCell(ACol, ARow);
    FRowLists[size_t(ARow)]->FItems[size_t(ACol)].O = Value;
    // The column copy is kept in step, but nothing is repainted, as the grid draws the text and
    // not the objects.
    if (auto& C = FColLists[size_t(ACol)]) C->FItems[size_t(ARow)].O = Value;
}

TStrings* TStringGrid::Rows(int Index) const {
    if (Index < 0 || Index >= RowCount()) IndexOutOfRange();
    // The grid keeps ownership. The pointer follows its row when rows are moved and ends when that
    // row is deleted.
    return FRowLists[size_t(Index)].get();
}

TStrings* TStringGrid::Cols(int Index) const {
    if (Index < 0 || Index >= ColCount()) IndexOutOfRange();
    auto& C = FColLists[size_t(Index)];
    // Built from the row lists at the first call and kept from then on by the setters, ListChanged
    // and RefreshColumnLists.
    if (!C) {
        C = std::make_unique<TGridStrings>(const_cast<TStringGrid&>(*this), false, Index, RowCount());
        for (int R = 0; R < RowCount(); ++R) C->FItems[size_t(R)] = FRowLists[size_t(R)]->FItems[size_t(Index)];
    }
    return C.get();
}

void TStringGrid::ListChanged(TGridStrings& L) {
    // Set while the lists are being matched, so a notice arising from that does not start another
    // round.
    if (FSyncing) return;
    FSyncing = true;
    int N = L.FIsRow ? ColCount() : RowCount();
    // Adding or deleting lines may have changed the length, but the grid's size rules: with 5
    // columns, a row list left with 2 lines gets 3 blank ones, and lines beyond the fifth are
    // dropped.
    L.FItems.resize(size_t(N));
    if (L.FIsRow) {
        for (int C = 0; C < N; ++C)
            if (auto& Col = FColLists[size_t(C)]) Col->FItems[size_t(L.FIndex)] = L.FItems[size_t(C)];
    } else {
        // A changed column is written into the rows, which hold the cells.
        for (int R = 0; R < N; ++R) FRowLists[size_t(R)]->FItems[size_t(L.FIndex)] = L.FItems[size_t(R)];
    }
    FSyncing = false;
    InvalidateGrid();
}

// Brings the existing column lists up to date from the rows after a change of size or order. They
// are refilled in place, so pointers handed out by Cols stay valid for columns that remain.
void TStringGrid::RefreshColumnLists() {
    FColLists.resize(size_t(ColCount()));
    for (int C = 0; C < ColCount(); ++C) {
        auto& L = FColLists[size_t(C)];
        if (!L) continue;
        L->FIndex = C;
        L->FItems.resize(size_t(RowCount()));
        for (int R = 0; R < RowCount(); ++R) L->FItems[size_t(R)] = FRowLists[size_t(R)]->FItems[size_t(C)];
    }
}

void TStringGrid::CheckCounts(int NewColCount, int NewRowCount) const {
    TDrawGrid::CheckCounts(NewColCount, NewRowCount);
    // Two counts that are each allowed can still multiply to too many cells; the product is taken
    // in 64 bits so that it cannot overflow.
    if (int64_t(NewColCount) * NewRowCount > MaxStringGridCells)
        throw EInvalidGridOperation(std::to_string(NewColCount) + " x " + std::to_string(NewRowCount) +
                                    " cells are too many for a string grid (at most " +
                                    std::to_string(MaxStringGridCells) + ")");
}

void TStringGrid::SizeChanged(int OldColCount, int OldRowCount) {
    // Called once the counts have changed. Surplus rows go, new ones are added, then each row gets
    // the new number of columns; the column lists come last because they copy from the finished
    // rows.
    if (FRowLists.size() > size_t(RowCount())) FRowLists.resize(size_t(RowCount()));
    for (int R = int(FRowLists.size()); R < RowCount(); ++R)
        FRowLists.push_back(std::make_unique<TGridStrings>(*this, true, R, ColCount()));
    for (auto& L : FRowLists) L->FItems.resize(size_t(ColCount()));
    RefreshColumnLists();
}

void TStringGrid::RowMoved(int FromIndex, int ToIndex) {
    MoveItem(FRowLists, FromIndex, ToIndex);
    // The lists move as whole objects, so each is told its new index; ListChanged uses it to find
    // the cells to update.
    for (int R = 0; R < int(FRowLists.size()); ++R) FRowLists[size_t(R)]->FIndex = R;
    RefreshColumnLists();
    // The event comes after the move, so its handler reads the cells in their new order.
    TDrawGrid::RowMoved(FromIndex, ToIndex);
}

void TStringGrid::ColumnMoved(int FromIndex, int ToIndex) {
    // A column's cells are spread over the rows, so the move is made in each row. The column lists
    // move along to keep their pointers with their columns, and are then renumbered and refilled.
    for (auto& L : FRowLists) MoveItem(L->FItems, FromIndex, ToIndex);
    MoveItem(FColLists, FromIndex, ToIndex);
    RefreshColumnLists();
    TDrawGrid::ColumnMoved(FromIndex, ToIndex);
}

void TStringGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    // The text starts 2 pixels in from the corner and is clipped to the cell. OnDrawCell runs
    // afterwards and can draw over it.
    if (DefaultDrawing() && Canvas()) Canvas()->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, Cells(ACol, ARow));
    TDrawGrid::DrawCell(ACol, ARow, ARect, AState);
}

std::string TStringGrid::GetEditText(int ACol, int ARow) {
    // The handler is given the cell's own text and may replace it for editing.
    std::string V = Cells(ACol, ARow);
    if (OnGetEditText) OnGetEditText(this, ACol, ARow, V);
    return V;
}

void TStringGrid::SetEditText(int ACol, int ARow, const std::string& Value) {
    // Stored first, so that an OnSetEditText handler already finds the new text in Cells.
    SetCells(ACol, ARow, Value);
    TDrawGrid::SetEditText(ACol, ARow, Value);
}

} // namespace platform
