// Grids: the general grid, the owner-drawn grid and the string grid.
//
// Coordinates are client coordinates (inside the border, see ClientOffset).
// A cell's extent is its size followed by GridLineWidth pixels of grid line;
// a point on a line belongs to the cell before it. The fixed rows and columns
// stay in place; the others scroll from TopRow and LeftCol.
//
// Sections: types; TInplaceEdit; TCustomGrid; TDrawGrid; TStringGrid.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/controls/StdCtrls.h"

namespace platform {

// ---- Types -----------------------------------------------------------------

/// A cell of a grid by its column and row index, fixed ones counted; (-1, -1)
/// stands for no cell.
struct TGridCoord {
    int X = 0; ///< the column
    int Y = 0; ///< the row
    /// Same column and same row.
    bool operator==(const TGridCoord&) const = default;
};

/// A block of cells, both corners included: columns Left to Right, rows Top
/// to Bottom. A grid's selection is one.
struct TGridRect {
    int Left = 0;   ///< the first column
    int Top = 0;    ///< the first row
    int Right = 0;  ///< the last column, not below Left
    int Bottom = 0; ///< the last row, not below Top
    /// Same four corners.
    bool operator==(const TGridRect&) const = default;
};

/// What a grid lets the user do and how it draws; TCustomGrid::Options holds
/// a set of them (TGridOptions).
enum class TGridOption {
    goFixedVertLine,     ///< lines between the fixed columns
    goFixedHorzLine,     ///< lines between the fixed rows
    goVertLine,          ///< lines between the other columns
    goHorzLine,          ///< lines between the other rows
    goRangeSelect,       ///< Shift with a key or click, or a drag, selects a block of cells
    goDrawFocusSelected, ///< the current cell is drawn selected too, not only focused
    goRowSizing,         ///< the user drags a row's lower edge in the fixed columns
    goColSizing,         ///< the user drags a column's right edge in the fixed rows
    goRowMoving,         ///< the user drags a row by its fixed cell to another place
    goColMoving,         ///< the user drags a column by its fixed cell to another place
    goEditing,           ///< the in-place editor opens on the current cell (F2, Enter, typing, a click on it)
    goTabs,              ///< Tab and Shift+Tab walk the cells instead of leaving the grid
    goRowSelect,         ///< the whole row is selected; no editing, Left and Right scroll
    goAlwaysShowEditor,  ///< with goEditing, the editor stays open from cell to cell
    goThumbTracking      ///< kept for form files: the grid follows a dragged thumb whether set or not
};
VELT_ENUM_NAMES(TGridOption,
    goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
    goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor,
    goThumbTracking)
/// The grid's options, a set of TGridOption.
using TGridOptions = Set<TGridOption, 16>;

/// How a cell stands when it is drawn (see TCustomGrid::DrawCell).
enum class TGridDrawStateItem {
    gdSelected, ///< in the selection
    gdFocused,  ///< the current cell
    gdFixed     ///< a fixed cell (title or indicator); never selected or focused
};
/// The draw state of one cell, a set of TGridDrawStateItem.
using TGridDrawState = Set<TGridDrawStateItem, 8>;

/// Which scroll bars a grid may show; a bar shows only while the cells do not fit.
enum class TScrollStyle {
    ssNone,       ///< no bar
    ssHorizontal, ///< the bar below
    ssVertical,   ///< the bar at the right
    ssBoth        ///< either bar as needed
};
VELT_ENUM_NAMES(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
/// The frame round a grid.
enum class TBorderStyle {
    bsNone,  ///< none: the cells start at the control's edge
    bsSingle ///< a frame of 2 pixels on each side (BorderWidth)
};
VELT_ENUM_NAMES(TBorderStyle, bsNone, bsSingle)
/// What a mouse drag in the grid is doing, from press to release.
enum class TGridState {
    gsNormal,    ///< no drag
    gsSelecting, ///< extending the selection (goRangeSelect)
    gsRowSizing, ///< sizing a row (goRowSizing)
    gsColSizing, ///< sizing a column (goColSizing)
    gsRowMoving, ///< moving a row (goRowMoving)
    gsColMoving  ///< moving a column (goColMoving)
};

/// A scroll bar as a peer shows it: positions 0 to Max, Page of them visible.
/// What a position stands for is the grid's business: a scrolled row or
/// column of a plain grid, a record of the data grid.
struct TScrollInfo {
    bool Visible = false; ///< the bar is shown
    int Max = 0;          ///< the last position, where the thumb stands when the end shows
    int Page = 1;         ///< positions shown at once: the thumb's size and a page's step
    int Position = 0;     ///< where the thumb stands
};

/// Raised by a grid for an index outside it ("Grid index out of range"), a
/// fixed count that leaves no other row or column, and counts or sizes beyond
/// the limits below.
class EInvalidGridOperation : public Exception {
public:
    /// Made from its message, as every Exception.
    using Exception::Exception;
};

/// Limits on what a grid holds; larger counts and sizes raise
/// EInvalidGridOperation (a form file asking for them fails to read). Rows or
/// columns of any grid: a million, 4 bytes each. Cells of a string grid
/// (columns x rows): four million, some 300 MB at most. A column width, row
/// height or grid line: 65,535 pixels.
///@{
inline constexpr int MaxGridCount = 1000000;
inline constexpr int64_t MaxStringGridCells = 4000000;
inline constexpr int MaxGridCellSize = 65535;
///@}

/// The current cell is about to move to ACol, ARow; a handler that sets
/// CanSelect to false keeps it where it is.
using TSelectCellEvent = Event<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
/// Paint cell ACol, ARow on the grid's Canvas inside Rect (client
/// coordinates, grid lines excluded), drawn as State says.
using TDrawCellEvent = Event<void(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State)>;
/// A row or column moved from index FromIndex to ToIndex; the others between
/// closed up.
using TMovedEvent = Event<void(TObject* Sender, int FromIndex, int ToIndex)>;
/// The editor opens on a cell: Value comes in as the cell's text (empty for a
/// draw grid) and what the handler leaves there is what the editor shows.
using TGetEditEvent = Event<void(TObject* Sender, int ACol, int ARow, std::string& Value)>;
/// The editor closes on a cell: Value is its text, changed or not.
using TSetEditEvent = Event<void(TObject* Sender, int ACol, int ARow, const std::string& Value)>;

class TCustomGrid;

// ---- TInplaceEdit ----------------------------------------------------------

/// The grid's own cell editor, owned by the grid and placed over its current cell.
/// The grid makes it the first time the editor opens and frees it with
/// itself; an application reaches it through TCustomGrid::InplaceEditor to
/// read or style it, never to free it.
class TInplaceEdit : public TCustomEdit {
    VELT_CLASS(TInplaceEdit, TCustomEdit)
public:
    /// An editor of the grid AOwner, hidden and out of the tab order.
    explicit TInplaceEdit(TComponent* AOwner);
    /// The grid it edits for; none when its owner is no grid.
    TCustomGrid* Grid() const { return FGrid; }
    /// The grid sees the key first (TCustomGrid::EditorKeyDown). Up, Down,
    /// Page Up and Page Down move the grid's current cell, writing this one
    /// first; Tab does so with goTabs. Escape puts the cell's text back and
    /// closes the editor; Enter writes the text and closes it.
    void KeyDown(int& Key, TShiftState Shift) override;
    /// Enter and Escape type nothing: KeyDown has handled them.
    void KeyPress(char& Key) override;
    /// Tells the grid of the user's changes, not of the grid's own loading.
    void Change() override;
    /// Tells the grid (TCustomGrid::EditorExit), after the control's own exit.
    void DoExit() override;

private:
    TCustomGrid* FGrid;
};

// ---- TCustomGrid -----------------------------------------------------------

/// The grid in general: rows and columns of cells, the first FixedRows and
/// FixedCols of them fixed (titles), a current cell with a selection around
/// it, scrolling, sizing and moving by the mouse, and an in-place editor. It
/// holds no cell data: a descendant paints each cell in DrawCell and gives
/// the editor its text through GetEditText and SetEditText (TDrawGrid raises
/// events for them, TStringGrid keeps texts). Use TDrawGrid or TStringGrid on
/// a form; derive from this class for a grid of your own.
///
/// A new grid has 5 columns and 5 rows, one of each fixed, cells of 64 by 24
/// pixels with 1-pixel lines, a single border and both scroll bars as needed,
/// is 320 by 120 pixels and takes the focus by Tab. Sizes are pixels, indexes
/// count from 0 with the fixed rows and columns. The current cell moving (by
/// the user or by SetCol and SetRow) raises OnSelectCell first and OnClick
/// after. Like every control, a grid is used from the user-interface thread
/// only.
class TCustomGrid : public TWinControl {
    VELT_CLASS(TCustomGrid, TWinControl)
public:
    /// A grid owned by AOwner, which frees it.
    explicit TCustomGrid(TComponent* AOwner);
    /// Frees the in-place editor with the grid.
    ~TCustomGrid() override;

    /// The number of columns (rows). At least one of each; fewer fixed ones
    /// than all: a count not above the fixed count leaves count - 1 fixed. A
    /// count below 1 is taken as 1. The setters raise EInvalidGridOperation
    /// past MaxGridCount (and, for a string grid, MaxStringGridCells) and
    /// change nothing then. The current cell and the selection stay inside,
    /// and an editor on a cell that went away closes without writing it.
    ///@{
    int ColCount() const { return FColCount; }
    void SetColCount(int V);
    int RowCount() const { return FRowCount; }
    void SetRowCount(int V);
    ///@}
    /// The number of fixed columns (rows), which stay in place while the others
    /// scroll. The setters raise "Fixed row count must be less than row
    /// count" (and the column form) for a count that leaves no other row,
    /// and "Grid index out of range" for a negative one, both as
    /// EInvalidGridOperation; the current cell moves out of the fixed ones.
    ///@{
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int V);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int V);
    ///@}

    /// The current cell's column (row), always a non-fixed one. Setting it
    /// moves the current cell as the user would (OnSelectCell, which may
    /// refuse, then OnClick) and collapses the selection to it; a fixed or
    /// missing index raises "Grid index out of range".
    ///@{
    int Col() const { return FCurrent.X; }
    void SetCol(int V);
    int Row() const { return FCurrent.Y; }
    void SetRow(int V);
    ///@}
    /// The selected block of cells, which holds the current cell. Setting it
    /// makes Right, Bottom the current cell without asking OnSelectCell and
    /// without OnClick; a block that is reversed or reaches fixed or missing
    /// cells raises "Grid index out of range".
    ///@{
    TGridRect Selection() const { return FSelection; }
    void SetSelection(const TGridRect& V);
    ///@}

    /// One column's width (row's height) in pixels, lines excluded. An index
    /// outside the grid raises "Grid index out of range"; a size below 0 is
    /// taken as 0 (the column is hidden), one beyond MaxGridCellSize raises
    /// EInvalidGridOperation. Sizes are not stored in form files.
    ///@{
    int ColWidths(int Index) const;
    void SetColWidths(int Index, int V);
    int RowHeights(int Index) const;
    void SetRowHeights(int Index, int V);
    ///@}
    /// The size new columns (rows) get, 64 (24) pixels at first. Setting a
    /// default resets every column's (row's) size to it.
    ///@{
    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int V);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int V);
    ///@}
    /// The width of the lines after each cell in pixels, 1 at first; 0 draws
    /// none. Below 0 is taken as 0, beyond MaxGridCellSize raises.
    ///@{
    int GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int V);
    ///@}
    /// What the user may do and which lines show; at first the four kinds of
    /// lines and goRangeSelect. Taking goEditing away, or adding goRowSelect,
    /// closes the editor (writing its text); goRowSelect also widens the
    /// selection to whole rows.
    ///@{
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions V);
    ///@}
    /// The background of the fixed cells, clBtnFace at first.
    ///@{
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor V);
    ///@}
    /// Whether the grid fills each cell's background (fixed, selected or
    /// plain) and sets the canvas's font before DrawCell, and draws the focus
    /// frame after it; on at first. Off, DrawCell paints the whole cell (a
    /// string grid then draws no text of its own).
    ///@{
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool V) { FDefaultDrawing = V; Invalidate(); }
    ///@}
    /// Which scroll bars may show, ssBoth at first.
    ///@{
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle V);
    ///@}
    /// The frame, bsSingle at first.
    ///@{
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle V);
    ///@}

    /// Scrolling: the first non-fixed row and column shown. A value set is
    /// kept between the first non-fixed index and the one from which the last
    /// row (column) just shows whole; a change raises OnTopLeftChanged. The
    /// current cell stays where it is.
    ///@{
    int TopRow() const { return FTopLeft.Y; }
    void SetTopRow(int V);
    int LeftCol() const { return FTopLeft.X; }
    void SetLeftCol(int V);
    ///@}
    /// Non-fixed rows (columns) shown whole from TopRow (LeftCol).
    ///@{
    int VisibleRowCount() const;
    int VisibleColCount() const;
    ///@}
    /// The scroll bar as a peer shows it; a grid whose rows are a window on
    /// more (the data grid) tells where that window stands. A plain grid's
    /// positions are its scrolled rows (columns): Position is TopRow less
    /// FixedRows.
    virtual TScrollInfo ScrollInfo(bool Vertical) const;

    /// The cell under a client point; (-1, -1) outside the cells.
    TGridCoord MouseCoord(int X, int Y) const;
    /// A cell's rectangle without its grid lines, cut to the client area;
    /// empty for a cell that is not shown.
    TRect CellRect(int ACol, int ARow) const;

    /// The part inside the border and the scroll bars shown, at 0, 0.
    TRect ClientRect() const override;
    /// Where the client area starts in the control: BorderWidth in from each edge.
    TPoint ClientOffset() const override;
    /// The frame's width on each side in pixels: 2 with bsSingle, else 0.
    int BorderWidth() const { return FBorderStyle == TBorderStyle::bsSingle ? 2 : 0; }
    /// The room a scroll bar takes, in pixels, whichever widget set shows it.
    static constexpr int ScrollBarSize = 16;
    /// Whether the horizontal (vertical) bar shows: ScrollBars allows it and
    /// the cells do not fit without it; each bar's room counts for the other.
    /// The data grid shows its vertical bar whenever its dataset is open.
    ///@{
    bool HorzScrollBarShown() const;
    virtual bool VertScrollBarShown() const;
    ///@}

    /// The in-place editor: shown over the current cell with goEditing. The
    /// mode stays on from cell to cell until HideEditor; setting it is
    /// ShowEditor or HideEditor.
    ///@{
    bool EditorMode() const { return FEditorMode; }
    void SetEditorMode(bool V);
    ///@}
    /// Opens the editor on the current cell, loaded from GetEditText with its
    /// text selected, when CanEditShow allows; otherwise only the mode is set.
    void ShowEditor();
    /// Writes the editor's text into its cell and hides it. When SetEditText
    /// raises, the editor stays open with what was typed and the exception
    /// goes on to the caller.
    void HideEditor();
    /// The editor, none before it was first shown; the grid owns it.
    TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }
    /// Whether the editor may show now: goEditing without goRowSelect, the
    /// editor mode on, and not at design time.
    virtual bool CanEditShow() const;
    /// The text the editor starts from for a cell; empty here.
    virtual std::string GetEditText(int ACol, int ARow);
    /// Takes the editor's text for a cell when the editor closes on it or
    /// leaves it, changed or not; does nothing here. It may raise to refuse
    /// the text (see HideEditor).
    virtual void SetEditText(int ACol, int ARow, const std::string& Value);

    /// Takes row ARow (column ACol) away. Rows below move up; the current row
    /// follows its row. The grid's only row (column) stays. An index outside
    /// the grid raises "Grid index out of range". OnRowMoved (OnColumnMoved)
    /// fires unless it was the last, since it first moves to the end.
    ///@{
    void DeleteRow(int ARow);
    void DeleteColumn(int ACol);
    ///@}
    /// An empty row at ARow, from 0 to RowCount (which appends); rows from it
    /// move down. OnRowMoved fires unless the row was appended.
    void InsertRow(int ARow);
    /// Moves a row (column) from FromIndex to ToIndex, the ones between
    /// closing up, fixed ones too; the current cell follows its cell. The
    /// editor writes its cell first; an index outside the grid raises
    /// "Grid index out of range". Raises OnRowMoved (OnColumnMoved).
    ///@{
    void MoveRow(int FromIndex, int ToIndex);
    void MoveColumn(int FromIndex, int ToIndex);
    ///@}

    /// After OnKeyDown: the arrows move the current cell (with Ctrl, Up and
    /// Down scroll, Left and Right go a page), Page Up and Page Down go a
    /// page (with Ctrl, to the first or last row shown), Home and End go to
    /// the row's ends (with goRowSelect the first and last row, with Ctrl the
    /// grid's first and last cell), Tab walks the cells with
    /// goTabs, F2 opens the editor with goEditing. Shift with goRangeSelect
    /// extends the selection.
    void KeyDown(int& Key, TShiftState Shift) override;
    /// With goTabs, Tab walks the cells.
    bool WantTabs() const override { return FOptions.Contains(TGridOption::goTabs); }
    /// With goEditing: Enter opens or closes the editor (not with
    /// goAlwaysShowEditor); a printable character opens it and replaces the
    /// cell's text with the character.
    void KeyPress(char& Key) override;
    /// A typed character beyond ASCII opens the editor as a one-byte one does.
    void UTF8KeyPress(std::string& Key) override;
    /// A left press takes the focus, then starts what is under it: sizing at
    /// an edge, moving at a fixed cell, the editor on the current cell with
    /// goEditing, else a move of the current cell (Shift with goRangeSelect
    /// extends the selection). Nothing at design time.
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    /// Carries on the drag MouseDown started (GridState): sizes the edge or
    /// extends the selection.
    void MouseMove(TShiftState Shift, int X, int Y) override;
    /// Ends the drag; a row or column being moved goes where it was let go.
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    /// Whether the current cell may move to a cell; raises OnSelectCell.
    virtual bool SelectCell(int ACol, int ARow);
    /// Paints one cell; the background was filled when DefaultDrawing is set.
    /// Draw on Canvas() inside ARect; ARect is in client coordinates.
    virtual void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) = 0;
    /// Paints every shown cell and the grid lines; peers call it.
    void Paint(TCanvas& Canvas) override;
    /// What assistive technology is told of a cell: the text it shows, and
    /// what it says beyond that text (a title's sort state), empty for nothing.
    /// The text is GetEditText's unless a descendant says otherwise.
    ///@{
    virtual std::string AccessibleCellText(int ACol, int ARow) { return GetEditText(ACol, ARow); }
    virtual std::string AccessibleCellDescription(int ACol, int ARow) { return {}; }
    ///@}
    /// The canvas being painted on, none outside Paint.
    TCanvas* Canvas() const { return FCanvas; }
    /// What a mouse drag is doing now.
    TGridState GridState() const { return FGridState; }

    /// Before the current cell moves (see TSelectCellEvent); not for SetSelection.
    TSelectCellEvent OnSelectCell;
    /// After TopRow or LeftCol changed, whatever moved them.
    TNotifyEvent OnTopLeftChanged;
    /// After a column moved (MoveColumn, a drag with goColMoving, DeleteColumn).
    TMovedEvent OnColumnMoved;
    /// After a row moved (MoveRow, a drag with goRowMoving, DeleteRow, InsertRow).
    TMovedEvent OnRowMoved;

protected:
    /// The wheel moves the current row by one; a scroll bar's input goes to
    /// ScrollBarInput.
    void HandleInput(TInput& Message) override;
    /// Keeps the scroll position valid for the new size.
    void Resize() override;
    /// The editor takes the grid's font.
    void FontChanged() override;
    /// Asks the widget set for a grid peer.
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;
    /// The grid's peer, none while it has none.
    TGridPeer* GridPeer() const;

    /// Hooks for descendants that keep data per cell: the counts changed
    /// from the old ones (the new ones are ColCount and RowCount).
    virtual void SizeChanged(int OldColCount, int OldRowCount) {}
    /// Raises for counts beyond what the grid may hold, before they change.
    virtual void CheckCounts(int NewColCount, int NewRowCount) const;
    /// A column (row) moved; raises OnColumnMoved (OnRowMoved), so an
    /// override that keeps data per cell moves it and then calls this.
    ///@{
    virtual void ColumnMoved(int FromIndex, int ToIndex);
    virtual void RowMoved(int FromIndex, int ToIndex);
    ///@}
    /// TopRow or LeftCol changed; raises OnTopLeftChanged.
    virtual void TopLeftChanged();
    /// The user worked a scroll bar (GridScroll.cpp): scrolls to where its
    /// thumb stands.
    virtual void ScrollBarInput(bool Vertical, TScrollCode Code, int Position);
    /// The user dragged the right edge of column ACol to a new width.
    virtual void ColumnSized(int ACol) {}
    /// Whether X, Y is on an edge the user may drag: a column's (Vertical
    /// false) or a row's, with its index.
    bool SizingAt(int X, int Y, bool& Vertical, int& Index) const;
    /// Cell content changed: tells the peer.
    void InvalidateCell(int ACol, int ARow);
    /// Every cell may have changed: repaints the grid.
    void InvalidateGrid();
    /// Moves the current cell through SelectCell, keeping it in view.
    /// MoveAnchor false extends the selection from its anchor (goRangeSelect).
    void FocusCell(int ACol, int ARow, bool MoveAnchor);
    /// The user changed the editor's text (the grid loading it is no change).
    virtual void EditorChanged() {}
    /// A key in the editor before its own handling; setting Key to 0 takes it.
    virtual void EditorKeyDown(int& Key, TShiftState Shift) {}
    /// The editor lost the focus (perhaps to the grid itself).
    virtual void EditorExit() {}

private:
    friend class TInplaceEdit;
    void TypeIntoEditor(const std::string& Ch);
    struct TAxis;
    TAxis Axis(bool Vertical) const;
    void LayoutChanged();
    void ChangeSize(int NewColCount, int NewRowCount);
    void ClampInView();
    void UpdateEdit();
    void HideEdit();
    int MaxTop(bool Vertical) const;
    void SetTopLeft(int Left, int Top);

    int FColCount = 5;
    int FRowCount = 5;
    int FFixedCols = 1;
    int FFixedRows = 1;
    TGridCoord FCurrent{1, 1};
    TGridCoord FAnchor{1, 1};
    TGridRect FSelection{1, 1, 1, 1};
    TGridCoord FTopLeft{1, 1};
    std::vector<int> FColWidths;
    std::vector<int> FRowHeights;
    int FDefaultColWidth = 64;
    int FDefaultRowHeight = 24;
    int FGridLineWidth = 1;
    TGridOptions FOptions;
    TColor FFixedColor = clBtnFace;
    bool FDefaultDrawing = true;
    TScrollStyle FScrollBars = TScrollStyle::ssBoth;
    TBorderStyle FBorderStyle = TBorderStyle::bsSingle;
    bool FEditorMode = false;
    bool FLoadingEditor = false;
    TInplaceEdit* FInplaceEdit = nullptr;
    TGridCoord FInplaceCell{-1, -1};
    TCanvas* FCanvas = nullptr;
    TGridState FGridState = TGridState::gsNormal;
    int FGridStateIndex = -1;
    int FSizingStart = 0;
};

/// The grid's standard published properties, for TDrawGrid and descendants
/// of TCustomGrid that publish them: BorderStyle, ColCount, DefaultColWidth,
/// DefaultDrawing, DefaultRowHeight, FixedColor, FixedCols, RowCount,
/// FixedRows, GridLineWidth, Options and ScrollBars, and the events
/// OnColumnMoved, OnRowMoved, OnSelectCell and OnTopLeftChanged. Call it from
/// the class's own published table.
void PublishGridProperties(TPropsBuilder<TCustomGrid> P);

// ---- TDrawGrid -------------------------------------------------------------

/// A grid whose cells the application paints: OnDrawCell paints each cell,
/// OnGetEditText and OnSetEditText carry the editor's text to and from
/// wherever the application keeps its data.
///
/// Published, besides those of TWinControl: BorderStyle (bsSingle), ColCount
/// (5), DefaultColWidth (64), DefaultDrawing (true), DefaultRowHeight (24),
/// FixedColor (clBtnFace), FixedCols (1), RowCount (5), FixedRows (1),
/// GridLineWidth (1), Options (the four kinds of lines and goRangeSelect) and
/// ScrollBars (ssBoth), as TCustomGrid describes them; column widths, row
/// heights and the current cell are not stored. Events: OnDrawCell for every
/// cell painted, fixed ones too; OnSelectCell before the current cell moves
/// and OnClick after; OnTopLeftChanged after scrolling; OnColumnMoved and
/// OnRowMoved after a move; OnGetEditText when the editor opens on a cell and
/// OnSetEditText when it closes on it or leaves it.
class TDrawGrid : public TCustomGrid {
    VELT_CLASS(TDrawGrid, TCustomGrid)
public:
    /// A draw grid owned by AOwner, which frees it.
    explicit TDrawGrid(TComponent* AOwner);
    /// Raises OnDrawCell.
    void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
    /// What OnGetEditText leaves in an empty text.
    std::string GetEditText(int ACol, int ARow) override;
    /// Raises OnSetEditText; a handler that raises refuses the text.
    void SetEditText(int ACol, int ARow, const std::string& Value) override;

    /// Paints a cell (see TDrawCellEvent).
    TDrawCellEvent OnDrawCell;
    /// Gives the editor its text (see TGetEditEvent).
    TGetEditEvent OnGetEditText;
    /// Takes the editor's text (see TSetEditEvent).
    TSetEditEvent OnSetEditText;
};

// ---- TStringGrid -----------------------------------------------------------

/// A grid that keeps a text and an object per cell and draws the text; the
/// editor reads and writes the cell's text. Published as TDrawGrid; the cells
/// themselves are not stored in form files, so a program fills them. A
/// string grid holds at most MaxStringGridCells cells.
class TStringGrid : public TDrawGrid {
    VELT_CLASS(TStringGrid, TDrawGrid)
public:
    /// A string grid owned by AOwner, with every cell empty.
    explicit TStringGrid(TComponent* AOwner);
    ~TStringGrid() override;

    /// A cell's text (object), fixed cells included. Raise "Grid index out
    /// of range" outside the grid. The grid never frees an object: it stays
    /// the application's.
    ///@{
    const std::string& Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const std::string& Value);
    TObject* Objects(int ACol, int ARow) const;
    void SetObjects(int ACol, int ARow, TObject* Value);
    ///@}
    /// A row's (column's) cells as a live list of ColCount (RowCount) entries:
    /// changes go into the grid, and a list changed to another length is cut
    /// or padded with empty texts. The grid owns the list: it follows its row
    /// (column) when rows move and goes when the row does. An index outside
    /// the grid raises "Grid index out of range".
    ///@{
    TStrings* Rows(int Index) const;
    TStrings* Cols(int Index) const;
    ///@}

    /// With DefaultDrawing, draws the cell's text 2 pixels in from its
    /// top-left corner; then raises OnDrawCell.
    void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
    /// The cell's text, as OnGetEditText leaves it.
    std::string GetEditText(int ACol, int ARow) override;
    /// Writes the cell, then raises OnSetEditText.
    void SetEditText(int ACol, int ARow, const std::string& Value) override;

protected:
    void SizeChanged(int OldColCount, int OldRowCount) override;
    /// Also refuses more than MaxStringGridCells cells.
    void CheckCounts(int NewColCount, int NewRowCount) const override;
    void ColumnMoved(int FromIndex, int ToIndex) override;
    void RowMoved(int FromIndex, int ToIndex) override;

private:
    class TGridStrings;
    void ListChanged(TGridStrings& List);
    void RefreshColumnLists();
    void CheckCell(int ACol, int ARow) const;
    std::vector<std::unique_ptr<TGridStrings>> FRowLists;
    mutable std::vector<std::unique_ptr<TGridStrings>> FColLists;
    bool FSyncing = false;
};

} // namespace platform
