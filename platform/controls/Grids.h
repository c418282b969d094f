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

struct TGridCoord {
    int X = 0;
    int Y = 0;
    bool operator==(const TGridCoord&) const = default;
};

struct TGridRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    bool operator==(const TGridRect&) const = default;
};

enum class TGridOption {
    goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
    goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect,
    goAlwaysShowEditor, goThumbTracking
};
VELT_ENUM_NAMES(TGridOption,
    goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected,
    goRowSizing, goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor,
    goThumbTracking)
using TGridOptions = Set<TGridOption, 16>;

enum class TGridDrawStateItem { gdSelected, gdFocused, gdFixed };
using TGridDrawState = Set<TGridDrawStateItem, 8>;

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };
VELT_ENUM_NAMES(TScrollStyle, ssNone, ssHorizontal, ssVertical, ssBoth)
enum class TBorderStyle { bsNone, bsSingle };
VELT_ENUM_NAMES(TBorderStyle, bsNone, bsSingle)
enum class TGridState { gsNormal, gsSelecting, gsRowSizing, gsColSizing, gsRowMoving, gsColMoving };

/// A scroll bar as a peer shows it: positions Min..Max, Page of them visible.
struct TScrollInfo {
    bool Visible = false;
    int Max = 0;
    int Page = 1;
    int Position = 0;
};

class EInvalidGridOperation : public Exception {
public:
    using Exception::Exception;
};

/// Limits on what a grid holds; larger counts and sizes raise
/// EInvalidGridOperation (a form file asking for them fails to read). Rows or
/// columns of any grid: a million, 4 bytes each. Cells of a string grid
/// (columns x rows): four million, some 300 MB at most. A column width, row
/// height or grid line: 65,535 pixels.
inline constexpr int MaxGridCount = 1000000;
inline constexpr int64_t MaxStringGridCells = 4000000;
inline constexpr int MaxGridCellSize = 65535;

using TSelectCellEvent = Event<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TDrawCellEvent = Event<void(TObject* Sender, int ACol, int ARow, const TRect& Rect, TGridDrawState State)>;
using TMovedEvent = Event<void(TObject* Sender, int FromIndex, int ToIndex)>;
using TGetEditEvent = Event<void(TObject* Sender, int ACol, int ARow, std::string& Value)>;
using TSetEditEvent = Event<void(TObject* Sender, int ACol, int ARow, const std::string& Value)>;

class TCustomGrid;

// ---- TInplaceEdit ----------------------------------------------------------

/// The grid's own cell editor, owned by the grid and placed over its current cell.
class TInplaceEdit : public TCustomEdit {
    VELT_CLASS(TInplaceEdit, TCustomEdit)
public:
    explicit TInplaceEdit(TComponent* AOwner);
    TCustomGrid* Grid() const { return FGrid; }
    void KeyDown(int& Key, TShiftState Shift) override;
    void KeyPress(char& Key) override;
    /// Tells the grid of the user's changes, not of the grid's own loading.
    void Change() override;
    void DoExit() override;

private:
    TCustomGrid* FGrid;
};

// ---- TCustomGrid -----------------------------------------------------------

class TCustomGrid : public TWinControl {
    VELT_CLASS(TCustomGrid, TWinControl)
public:
    explicit TCustomGrid(TComponent* AOwner);
    ~TCustomGrid() override;

    /// At least one of each; fewer fixed ones than all: a count not above the
    /// fixed count leaves count - 1 fixed.
    int ColCount() const { return FColCount; }
    void SetColCount(int V);
    int RowCount() const { return FRowCount; }
    void SetRowCount(int V);
    /// Both raise EInvalidGridOperation past MaxGridCount (and, for a string
    /// grid, MaxStringGridCells).
    /// Raise "Fixed row count must be less than row count" (and the column
    /// form) for a count that leaves no other row.
    int FixedCols() const { return FFixedCols; }
    void SetFixedCols(int V);
    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int V);

    /// The current cell, always a non-fixed one while there is one.
    int Col() const { return FCurrent.X; }
    void SetCol(int V);
    int Row() const { return FCurrent.Y; }
    void SetRow(int V);
    TGridRect Selection() const { return FSelection; }
    void SetSelection(const TGridRect& V);

    int ColWidths(int Index) const;
    void SetColWidths(int Index, int V);
    int RowHeights(int Index) const;
    void SetRowHeights(int Index, int V);
    /// Setting a default resets every column's (row's) size to it.
    int DefaultColWidth() const { return FDefaultColWidth; }
    void SetDefaultColWidth(int V);
    int DefaultRowHeight() const { return FDefaultRowHeight; }
    void SetDefaultRowHeight(int V);
    int GridLineWidth() const { return FGridLineWidth; }
    void SetGridLineWidth(int V);
    TGridOptions Options() const { return FOptions; }
    void SetOptions(TGridOptions V);
    TColor FixedColor() const { return FFixedColor; }
    void SetFixedColor(TColor V);
    bool DefaultDrawing() const { return FDefaultDrawing; }
    void SetDefaultDrawing(bool V) { FDefaultDrawing = V; Invalidate(); }
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle V);
    TBorderStyle BorderStyle() const { return FBorderStyle; }
    void SetBorderStyle(TBorderStyle V);

    /// Scrolling: the first non-fixed row and column shown.
    int TopRow() const { return FTopLeft.Y; }
    void SetTopRow(int V);
    int LeftCol() const { return FTopLeft.X; }
    void SetLeftCol(int V);
    /// Non-fixed rows (columns) shown whole from TopRow (LeftCol).
    int VisibleRowCount() const;
    int VisibleColCount() const;
    /// The scroll bar as a peer shows it; a grid whose rows are a window on
    /// more (the data grid) tells where that window stands.
    virtual TScrollInfo ScrollInfo(bool Vertical) const;

    /// The cell under a client point; (-1, -1) outside the cells.
    TGridCoord MouseCoord(int X, int Y) const;
    /// A cell's rectangle without its grid lines, cut to the client area;
    /// empty for a cell that is not shown.
    TRect CellRect(int ACol, int ARow) const;

    TRect ClientRect() const override;
    TPoint ClientOffset() const override;
    int BorderWidth() const { return FBorderStyle == TBorderStyle::bsSingle ? 2 : 0; }
    static constexpr int ScrollBarSize = 16;
    bool HorzScrollBarShown() const;
    virtual bool VertScrollBarShown() const;

    /// The in-place editor: shown over the current cell with goEditing.
    bool EditorMode() const { return FEditorMode; }
    void SetEditorMode(bool V);
    void ShowEditor();
    /// Writes the editor's text into its cell and hides it.
    void HideEditor();
    TInplaceEdit* InplaceEditor() const { return FInplaceEdit; }
    virtual bool CanEditShow() const;
    virtual std::string GetEditText(int ACol, int ARow);
    virtual void SetEditText(int ACol, int ARow, const std::string& Value);

    /// Rows below move up; the current row follows its row.
    void DeleteRow(int ARow);
    void DeleteColumn(int ACol);
    /// An empty row at ARow; rows from it move down.
    void InsertRow(int ARow);
    void MoveRow(int FromIndex, int ToIndex);
    void MoveColumn(int FromIndex, int ToIndex);

    void KeyDown(int& Key, TShiftState Shift) override;
    /// With goTabs, Tab walks the cells.
    bool WantTabs() const override { return FOptions.Contains(TGridOption::goTabs); }
    void KeyPress(char& Key) override;
    /// A typed character beyond ASCII opens the editor as a one-byte one does.
    void UTF8KeyPress(std::string& Key) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    /// Whether the current cell may move to a cell; raises OnSelectCell.
    virtual bool SelectCell(int ACol, int ARow);
    /// Paints one cell; the background was filled when DefaultDrawing is set.
    virtual void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) = 0;
    /// Paints every shown cell and the grid lines; peers call it.
    void Paint(TCanvas& Canvas) override;
    /// What assistive technology is told of a cell: the text it shows, and
    /// what it says beyond that text (a title's sort state), empty for nothing.
    virtual std::string AccessibleCellText(int ACol, int ARow) { return GetEditText(ACol, ARow); }
    virtual std::string AccessibleCellDescription(int ACol, int ARow) { return {}; }
    /// The canvas being painted on, none outside Paint.
    TCanvas* Canvas() const { return FCanvas; }
    TGridState GridState() const { return FGridState; }

    TSelectCellEvent OnSelectCell;
    TNotifyEvent OnTopLeftChanged;
    TMovedEvent OnColumnMoved;
    TMovedEvent OnRowMoved;

protected:
    void HandleInput(TInput& Message) override;
    void Resize() override;
    void FontChanged() override;
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;
    TGridPeer* GridPeer() const;

    /// Hooks for descendants that keep data per cell.
    virtual void SizeChanged(int OldColCount, int OldRowCount) {}
    /// Raises for counts beyond what the grid may hold.
    virtual void CheckCounts(int NewColCount, int NewRowCount) const;
    virtual void ColumnMoved(int FromIndex, int ToIndex);
    virtual void RowMoved(int FromIndex, int ToIndex);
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
    void InvalidateGrid();
    /// Moves the current cell through SelectCell, keeping it in view.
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
/// of TCustomGrid that publish them.
void PublishGridProperties(TPropsBuilder<TCustomGrid> P);

// ---- TDrawGrid -------------------------------------------------------------

class TDrawGrid : public TCustomGrid {
    VELT_CLASS(TDrawGrid, TCustomGrid)
public:
    explicit TDrawGrid(TComponent* AOwner);
    /// Raises OnDrawCell.
    void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
    std::string GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const std::string& Value) override;

    TDrawCellEvent OnDrawCell;
    TGetEditEvent OnGetEditText;
    TSetEditEvent OnSetEditText;
};

// ---- TStringGrid -----------------------------------------------------------

class TStringGrid : public TDrawGrid {
    VELT_CLASS(TStringGrid, TDrawGrid)
public:
    explicit TStringGrid(TComponent* AOwner);
    ~TStringGrid() override;

    /// Raise "Grid index out of range" outside the grid.
    const std::string& Cells(int ACol, int ARow) const;
    void SetCells(int ACol, int ARow, const std::string& Value);
    TObject* Objects(int ACol, int ARow) const;
    void SetObjects(int ACol, int ARow, TObject* Value);
    /// A row's (column's) cells as a live list of ColCount (RowCount) entries:
    /// changes go into the grid, and a list changed to another length is cut
    /// or padded with empty texts.
    TStrings* Rows(int Index) const;
    TStrings* Cols(int Index) const;

    void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
    std::string GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const std::string& Value) override;

protected:
    void SizeChanged(int OldColCount, int OldRowCount) override;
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
