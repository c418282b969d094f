// The data-aware grid: a column per field (default columns built from the
// dataset, or persistent ones), titles with caption, colour and font, and
// the rows around the dataset's current record.
//
// Sections: TColumnTitle; TColumn; TDBGridColumns; TCustomDBGrid; TDBGrid.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/controls/Graphics.h"
#include "platform/controls/Grids.h"
#include "platform/db/DB.h"

namespace platform {

class TColumn;
class TCustomDBGrid;
class TDBGridColumns;

// ---- TColumnTitle ----------------------------------------------------------

/// The title cell of a data grid's column: its caption, background colour and
/// font. Owned by its column. Published: Caption (stored only when set),
/// Color (clBtnFace) and Font (stored only when the title has a font of its
/// own). A change shows at once.
class TColumnTitle : public TPersistent {
    VELT_CLASS(TColumnTitle, TPersistent)
public:
    /// The title of AColumn, which owns it; its font starts as the grid's
    /// TitleFont.
    explicit TColumnTitle(TColumn* AColumn);
    ~TColumnTitle() override;

    /// The column it is the title of.
    TColumn* Column() const { return FColumn; }
    /// The caption set, else the field's display label, else the field name.
    /// Setting one, even the text it showed, makes it stored.
    ///@{
    std::string Caption() const;
    void SetCaption(const std::string& Value);
    ///@}
    /// Whether a caption was set (and goes into the form file).
    bool IsCaptionStored() const { return FCaptionAssigned; }
    /// Forgets the set caption: the title shows the field's label again.
    void RestoreDefaultCaption();
    /// The title cell's background, clBtnFace at first.
    ///@{
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    ///@}
    /// What the title says to assistive technology beyond its caption (how
    /// the grid is sorted by the column); set by whoever knows, never stored.
    ///@{
    const std::string& AccessibleDescription() const { return FAccessibleDescription; }
    void SetAccessibleDescription(const std::string& Value) { FAccessibleDescription = Value; }
    ///@}
    /// The grid's title font until the title is given a font of its own (one
    /// that differs from it); then it keeps its own. A font changed back to
    /// look like the grid's follows the grid again. The title owns it.
    TFont* Font() const { return FFont.get(); }
    /// Whether the title has a font of its own (and stores it).
    bool IsFontStored() const { return FFontAssigned; }

    /// Copies another title's caption, colour and font.
    void Assign(const TPersistent* Source) override;
    /// Its column.
    TPersistent* GetOwner() const override;

private:
    friend class TCustomDBGrid;
    void Changed();
    void FontChanged();
    void TitleFontChanged();
    TColumn* FColumn;
    std::string FCaption;
    bool FCaptionAssigned = false;
    TColor FColor = clBtnFace;
    std::unique_ptr<TFont> FFont;
    bool FFontAssigned = false;
    bool FFollowingTitleFont = false;
    std::string FAccessibleDescription;
};

// ---- TColumn ---------------------------------------------------------------

/// One column of a data grid: the field it shows, its title, width,
/// visibility, alignment and whether it takes typing.
///
/// A grid's columns are either default ones, which the grid builds from the
/// visible fields of its open dataset and builds anew whenever the dataset
/// opens, closes or changes its fields (so changes to them do not last), or
/// persistent ones, which the application or the form file adds and which
/// stay as they are (see TDBGridColumns). Published: FieldName, Title, Width,
/// Visible (true), Alignment (stored only when set) and ReadOnly (false).
class TColumn : public TCollectionItem {
    VELT_CLASS(TColumn, TCollectionItem)
public:
    /// A column in ACollection, which owns it (TDBGridColumns::Add makes one).
    explicit TColumn(TCollection* ACollection);
    ~TColumn() override;

    /// The grid whose columns hold it; none outside a grid's columns.
    TCustomDBGrid* Grid() const;
    /// The field of the grid's dataset named FieldName; none when the dataset
    /// is absent or closed without such a field.
    TField* Field() const;
    /// The name of the field the column shows; empty for a column that shows
    /// nothing.
    const std::string& FieldName() const { return FFieldName; }
    /// A name that the grid's open dataset lacks raises and changes nothing;
    /// so does opening a dataset (or showing an open one) that lacks the
    /// field of a persistent column. An empty name is always allowed. The
    /// exception is EDatabaseError, "Grid1.Columns[0]: Field 'Name' not found."
    void SetFieldName(const std::string& Value);
    /// The column's title; the column owns it.
    TColumnTitle* Title() const { return FTitle.get(); }
    /// The width in pixels: the one set, else the grid's DefaultColWidth. A
    /// width below 0 raises "TColumn.SetWidth() Width is negative."; the
    /// user's sizing of the column (dgColumnResize) sets it too.
    ///@{
    int Width() const;
    void SetWidth(int Value);
    ///@}
    /// Whether the grid shows the column; a hidden one keeps its place with
    /// no width.
    ///@{
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    ///@}
    /// Where the cells' text sits: the one set, else the field's alignment.
    ///@{
    TAlignment Alignment() const;
    void SetAlignment(TAlignment Value);
    ///@}
    /// Whether an alignment was set (and goes into the form file).
    bool IsAlignmentStored() const { return FAlignmentSet; }
    /// Forgets the set alignment: the cells follow the field again.
    void RestoreDefaultAlignment();
    /// The column's cells take no typing (the field may still change otherwise).
    ///@{
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    ///@}
    /// Built from the fields rather than set by the application.
    bool IsDefault() const { return FDefault; }

    /// The field name, else the class name (in the designer's lists).
    std::string DisplayName() const override;
    /// Copies another column's field name, width, visibility, alignment,
    /// read-only flag and title; whether it is a default column stays as it was.
    void Assign(const TPersistent* Source) override;

private:
    friend class TDBGridColumns;
    friend class TColumnTitle;
    void Changed();
    std::string FFieldName;
    std::unique_ptr<TColumnTitle> FTitle;
    int FWidth = -1; ///< -1: the grid's default column width
    bool FVisible = true;
    bool FReadOnly = false;
    bool FDefault = false;
    TAlignment FAlignment = TAlignment::taLeftJustify;
    bool FAlignmentSet = false;
};

// ---- TDBGridColumns --------------------------------------------------------

/// Whether a grid's columns are built from the fields or set by the application.
enum class TDBGridColumnsState {
    csDefault,   ///< default columns, one per visible field of the open dataset
    csCustomized ///< persistent columns, kept as they are and stored in form files
};

/// A data grid's columns, owned by the grid (TCustomDBGrid::Columns). While
/// they are default ones the grid builds them from the fields; the first
/// column the application (or a form file) adds takes the default ones away
/// and makes the columns persistent, and when the last persistent column is
/// freed the default ones come back. A column is freed by deleting it; the
/// collection owns every column.
class TDBGridColumns : public TCollection {
    VELT_CLASS(TDBGridColumns, TCollection)
public:
    /// The columns of AGrid.
    explicit TDBGridColumns(TCustomDBGrid* AGrid);

    /// The grid the columns belong to.
    TCustomDBGrid* Grid() const { return FGrid; }
    /// The column at Index, counted from 0 among the columns (the indicator
    /// is none of them); an index outside raises as the collection's do.
    ///@{
    TColumn* Items(int Index) const { return static_cast<TColumn*>(TCollection::Items(Index)); }
    TColumn* operator[](int Index) const { return Items(Index); }
    ///@}
    /// A column the application adds makes the columns persistent.
    TColumn* Add() { return static_cast<TColumn*>(TCollection::Add()); }
    /// Customised while the columns are persistent ones.
    TDBGridColumnsState State() const;
    /// Default rebuilds the columns from the fields; customised keeps the
    /// present columns as persistent ones.
    void SetState(TDBGridColumnsState Value);
    /// Builds the default columns anew from the visible fields of the open
    /// dataset (none while it is closed); does nothing while the columns are
    /// persistent. The grid does this itself when its dataset changes; a
    /// direct call does not lay the grid out, SetState(csDefault) does.
    void RebuildColumns();

protected:
    /// Lays the grid out; with no column left, builds the default ones again.
    void Update(TCollectionItem* Item) override;
    /// A column added by the application frees the default ones.
    void Notify(TCollectionItem* Item, bool Added) override;

private:
    TCustomDBGrid* FGrid;
    bool FRebuilding = false;
    /// The ID each field's default column had, so that a column rebuilt for
    /// the same field (the dataset re-opened) keeps its identity.
    std::map<std::string, int> FDefaultIDs;
};

// ---- TCustomDBGrid ---------------------------------------------------------

/// What a data grid shows and lets the user do; TCustomDBGrid::DBOptions
/// holds a set of them (published as Options).
enum class TDBGridOption {
    dgEditing,             ///< cells take typing and keys change records (see TCustomDBGrid)
    dgAlwaysShowEditor,    ///< with dgEditing, the editor stays open from cell to cell
    dgTitles,              ///< a title row above the records
    dgIndicator,           ///< a fixed first column marking the current record
    dgColumnResize,        ///< the user sizes a column at its title's edge; a double click there fits it to its text
    dgColLines,            ///< lines between the columns
    dgRowLines,            ///< lines between the rows
    dgTabs,                ///< Tab and Shift+Tab walk the cells instead of leaving the grid
    dgRowSelect,           ///< the whole row is selected; no editing
    dgAlwaysShowSelection, ///< kept for form files; no effect
    dgConfirmDelete,       ///< Ctrl+Delete asks "Delete record?" first
    dgCancelOnExit,        ///< leaving the grid cancels a new record nobody typed into
    dgMultiSelect          ///< kept for form files; no effect
};
VELT_ENUM_NAMES(TDBGridOption,
    dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
    dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect)
/// The data grid's options, a set of TDBGridOption.
using TDBGridOptions = Set<TDBGridOption, 16>;

/// The title of Column was clicked. There is no sender: Column->Grid() is
/// the grid.
using TDBGridClickEvent = Event<void(TColumn* Column)>;

/// The data-aware grid: one row per record of its data source's dataset
/// around the current record, one column per TColumn, titles above and an
/// indicator at the left. The grid holds only as many records as whole rows
/// fit (its link's buffer); moving its current row moves the dataset, and
/// the dataset's moves and changes move and repaint the grid. The vertical
/// scroll bar stands for the dataset's whole result (see ScrollInfo).
///
/// Editing (dgEditing): the editor opens on a cell whose column and field
/// take typing, in a dataset that can be changed; it starts from the
/// field's EditText, the first change puts the dataset in edit (an empty
/// one inserts), and Enter, Tab or a move to another cell writes the
/// cell into the field. A move to another record posts it (the dataset's
/// own post before a move). Escape puts the cell's text back, a second
/// one cancels the record; Insert inserts a record at the current row,
/// Down past the last row appends one, Ctrl+Delete deletes the current
/// record (asking "Delete record?" first with dgConfirmDelete, see
/// ConfirmMessage). A value the field refuses, or a post or delete that
/// fails, goes to the application's exception path (Application's
/// HandleException) and leaves the editor open with what was typed, so the
/// grid's key handling does not raise to its caller.
///
/// The grid's own Options (TCustomGrid::Options) follow DBOptions: setting
/// DBOptions sets them anew, so set DBOptions rather than Options. Like
/// every control and dataset, the grid is used from the user-interface
/// thread only.
class TCustomDBGrid : public TCustomGrid {
    VELT_CLASS(TCustomDBGrid, TCustomGrid)
public:
    /// A grid owned by AOwner, which frees it, with the options dgEditing,
    /// dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
    /// dgConfirmDelete and dgCancelOnExit.
    explicit TCustomDBGrid(TComponent* AOwner);
    /// Lets go of the data source first, so no notice reaches a grid half gone.
    ~TCustomDBGrid() override;

    /// Where the records come from; none at first. The grid does not own it
    /// and lets go of it when it is freed. Setting a data source whose open
    /// dataset lacks the field of a persistent column raises EDatabaseError
    /// and keeps the old one.
    ///@{
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* Value);
    ///@}
    /// The columns, owned by the grid.
    TDBGridColumns* Columns() const { return FColumns.get(); }
    /// The font of every title without a font of its own; the grid owns it.
    TFont* TitleFont() const { return FTitleFont.get(); }
    /// What the grid shows and lets the user do (see TDBGridOption).
    ///@{
    TDBGridOptions DBOptions() const { return FDBOptions; }
    void SetDBOptions(TDBGridOptions Value);
    ///@}
    /// The column of a grid column index, none for fixed columns.
    TColumn* ColumnAt(int ACol) const;
    /// The text a data cell shows for the record in row VisibleRow of the
    /// visible rows (0 the first under the titles): its field's DisplayText.
    /// ColumnIndex counts in Columns, not in the grid's columns. Empty for a
    /// row or column that is not there, a column without a field, or a
    /// closed dataset; a field's OnGetText that raises raises here.
    std::string CellText(int ColumnIndex, int VisibleRow) const;
    /// Visible data rows (whole rows under the titles, at least 1, records
    /// or not), and the one of the current record (from 0; -1 while the
    /// dataset is closed).
    ///@{
    int VisibleDataRows() const;
    int CurrentDataRow() const;
    ///@}
    /// As the grid's setters; the records shown then follow the rows that fit.
    /// They hide TCustomGrid's, which are not virtual: call them on the data
    /// grid itself.
    ///@{
    void SetDefaultRowHeight(int Value);
    void SetGridLineWidth(int Value);
    ///@}

    /// Scrolling and sizing (DBGridScroll.cpp). The vertical bar stands for
    /// the dataset's whole result, shown while the dataset is open: the
    /// thumb's place is the first shown row's record number less one, its
    /// size the shown rows, out of the record count, all as the dataset's
    /// Position tells them (estimated where it says so). Arrows step the
    /// current record, the track pages, the thumb goes to about its place.
    /// A result beyond what a bar counts shares positions among records.
    /// The horizontal bar is the plain grid's.
    ///@{
    TScrollInfo ScrollInfo(bool Vertical) const override;
    bool VertScrollBarShown() const override;
    ///@}
    /// Widens or narrows a column to its title and the text of the shown
    /// rows, as a double click on its title's right edge does with
    /// dgColumnResize. A column of another grid, or none, raises
    /// "TCustomDBGrid.SizeColumnToText() Column is not a column of this grid."
    void SizeColumnToText(TColumn* Column);

    /// A title was clicked: pressed and let go on the same title, not at a
    /// sizing edge. Raised by TitleClick.
    TDBGridClickEvent OnTitleClick;

    /// Told after the grid built its default columns anew (the dataset opened,
    /// closed or changed its fields): their titles are new ones with the
    /// grid's look, so whoever had changed titles can put its look back. One
    /// handler per key; a handler added again replaces the old one. Removing
    /// is the key holder's business before it goes; a grid that goes first
    /// takes its handlers with it. Not told while the columns are persistent.
    ///@{
    using TColumnsRebuiltHandler = std::function<void(TCustomDBGrid& Grid)>;
    void AddColumnsRebuiltHandler(const void* Key, TColumnsRebuiltHandler Handler);
    void RemoveColumnsRebuiltHandler(const void* Key);
    ///@}

    /// Whether the editor may show: the grid's rule (goEditing from
    /// dgEditing, the editor mode), on a data row, in a column that takes
    /// typing now (CanEditColumn).
    bool CanEditShow() const override;
    /// The current record's field EditText for a cell (the editor stands on
    /// the current record's row); empty for an empty dataset.
    std::string GetEditText(int ACol, int ARow) override;
    /// Writes the editor's text into the cell's field when the user changed
    /// it; an empty text makes a field of another kind than text NULL. The
    /// field's refusal raises.
    void SetEditText(int ACol, int ARow, const std::string& Value) override;
    /// Whether the cells of a column take typing now: dgEditing, a dataset
    /// that can be changed, a column not ReadOnly whose field is a data field
    /// (not calculated, not a lookup) and not read-only.
    bool CanEditColumn(const TColumn* Column) const;

    /// Titles with their colour, font and caption; data cells with their
    /// text, aligned as their column says; the indicator with an arrow on
    /// the current record while browsing, an I-beam while editing and a
    /// star while inserting.
    void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
    /// Titles tell their caption and their title's description; data cells
    /// their text; the indicator marks the current record.
    ///@{
    std::string AccessibleCellText(int ACol, int ARow) override;
    std::string AccessibleCellDescription(int ACol, int ARow) override;
    ///@}
    /// With an open dataset, Up, Down, Page Up, Page Down, Ctrl+Home and
    /// Ctrl+End move the dataset (writing the cell first; Down past the last
    /// record appends one with dgEditing), and Insert, Ctrl+Delete and
    /// Escape work as the class says; the other keys are the grid's.
    /// Failures go to the application's exception path.
    void KeyDown(int& Key, TShiftState Shift) override;
    /// Notes a press on a title for OnTitleClick; a double click on a
    /// title's right edge with dgColumnResize fits the column to its text
    /// (SizeColumnToText). A failure of the move the press makes goes to the
    /// application's exception path.
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    /// A release on the title pressed is a title click (TitleClick).
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    /// The data source being freed: the grid lets go of it.
    void Notification(TComponent* AComponent, TOperation Operation) override;
    /// After reading a form file: persistent columns read after an open
    /// dataset are checked against its fields now (EDatabaseError for a
    /// missing one), and the grid shows the records.
    void Loaded() override;

protected:
    /// Raises OnTitleClick; a descendant overrides it to act on a title click.
    virtual void TitleClick(TColumn* Column);
    /// A move to another data row moves the dataset instead (writing the
    /// cell first); the grid follows the dataset's notice, so this answers
    /// false then.
    bool SelectCell(int ACol, int ARow) override;
    /// The records held follow the rows that fit.
    void Resize() override;
    /// The link the grid reads its rows through.
    TDataLink* DataLink() const;
    /// The vertical bar moves the dataset (see ScrollInfo); the horizontal
    /// one scrolls the columns.
    void ScrollBarInput(bool Vertical, TScrollCode Code, int Position) override;
    /// A column's edge dragged with dgColumnResize: the column keeps the width.
    void ColumnSized(int ACol) override;
    /// The first change of the text puts the dataset in edit; a record that
    /// cannot be edited puts the cell's text back.
    void EditorChanged() override;
    /// Enter writes the cell (and closes the editor unless
    /// dgAlwaysShowEditor), Escape, Ctrl+Delete and Insert work as in the
    /// grid's own cells.
    void EditorKeyDown(int& Key, TShiftState Shift) override;
    /// As DoExit: the focus may have left the grid.
    void EditorExit() override { FocusLeft(); }
    /// With dgCancelOnExit, a new record nobody typed into is cancelled when
    /// the focus leaves the grid and its editor.
    void DoExit() override;

private:
    friend class TDBGridColumns;
    friend class TColumn;
    friend class TColumnTitle;
    class TGridDataLink;
    void LinkActive();
    void DataChanged();
    void Scrolled();
    /// The linked dataset while it is open, else none.
    TDataSet* ActiveDataSet() const;
    // Editing (DBGridEditing.cpp).
    /// Runs input's work; a failure goes to the application's exception path.
    void Guarded(const std::function<void()>& Work);
    void RecordChanged(TField* Field);
    void EditingChanged() { Invalidate(); }
    /// The rows were shown anew: the editor follows the current record.
    void RowsChanged();
    void ReloadEditor();
    /// Writes the editor's changed text into its field; raises on refusal.
    void CommitEditor();
    void WriteCell(TColumn* Column, const std::string& Text);
    /// Keys the grid's own moves leave: Insert, Ctrl+Delete, Escape.
    void EditKeyDown(int& Key, TShiftState Shift);
    void NextOrAppend(TDataSet& D);
    void EscapePressed();
    void DeletePressed();
    bool CanChangeRecords() const;
    /// The focus went from the grid or its editor: where to, and whether a
    /// new record nobody typed into goes with it (dgCancelOnExit).
    void FocusLeft();
    void DrawIndicator(TCanvas& C, const TRect& R, int DataRow);
    void LayoutChanged();
    void ColumnsChanged();
    void ColumnsRebuilt();
    /// Raises for a column whose FieldName names no field of DataSet.
    void CheckColumns(const TDataSet& DataSet) const;
    /// Raises when the open dataset has no field Name for the column at Index.
    void CheckColumnName(int Index, const std::string& Name) const;
    std::string ColumnPrefix(int Index) const;
    void TitleFontChanged();
    void SyncBufferCount();
    void UpdateRowCount();
    /// The records moved or changed: the scroll bar follows.
    void PositionChanged();
    /// A double click on a title's right edge; false when it was not one.
    bool TitleEdgeDoubleClick(TShiftState Shift, int X, int Y);
    /// Record numbers per scroll position: 1 unless the result outgrows
    /// what a scroll bar counts.
    static int64_t ScrollScale(int64_t MaxTop);
    int FixedDataCols() const { return FDBOptions.Contains(TDBGridOption::dgIndicator) ? 1 : 0; }
    int TitleRows() const { return FDBOptions.Contains(TDBGridOption::dgTitles) ? 1 : 0; }

    std::unique_ptr<TFont> FTitleFont;
    std::unique_ptr<TDBGridColumns> FColumns;
    std::unique_ptr<TGridDataLink> FDataLink;
    TDBGridOptions FDBOptions;
    TGridCoord FTitleDown{-1, -1};
    bool FSyncing = false;
    /// The editor holds text the user changed since it was loaded or written.
    bool FEditDirty = false;
    /// The grid's own writes run: their notices leave the editor alone.
    int FOwnWrites = 0;
    bool FLoadingEditor = false;
    std::vector<std::pair<const void*, TColumnsRebuiltHandler>> FRebuiltHandlers;
};

// ---- TDBGrid ---------------------------------------------------------------

/// The data-aware grid to put on a form (see TCustomDBGrid).
///
/// Published, besides those of TWinControl: DataSource (none), Columns
/// (stored only while they are persistent), Options (the grid's DBOptions:
/// dgEditing, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines,
/// dgTabs, dgConfirmDelete and dgCancelOnExit), TitleFont and
/// DefaultRowHeight (24). The plain grid's other properties are not
/// published: ColCount, FixedRows and the like follow the columns and the
/// records.
/// Events: OnTitleClick when a title is clicked; OnClick when the current
/// cell moves; the key, mouse and focus events of every control.
class TDBGrid : public TCustomDBGrid {
    VELT_CLASS(TDBGrid, TCustomDBGrid)
public:
    /// A grid owned by AOwner, which frees it.
    explicit TDBGrid(TComponent* AOwner) : TCustomDBGrid(AOwner) {}
};

} // namespace platform
