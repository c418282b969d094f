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

class TColumnTitle : public TPersistent {
    VELT_CLASS(TColumnTitle, TPersistent)
public:
    explicit TColumnTitle(TColumn* AColumn);
    ~TColumnTitle() override;

    TColumn* Column() const { return FColumn; }
    /// The caption set, else the field's display label, else the field name.
    std::string Caption() const;
    void SetCaption(const std::string& Value);
    bool IsCaptionStored() const { return FCaptionAssigned; }
    /// Forgets the set caption: the title shows the field's label again.
    void RestoreDefaultCaption();
    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    /// What the title says to assistive technology beyond its caption (how
    /// the grid is sorted by the column); set by whoever knows, never stored.
    const std::string& AccessibleDescription() const { return FAccessibleDescription; }
    void SetAccessibleDescription(const std::string& Value) { FAccessibleDescription = Value; }
    /// The grid's title font until the title is given a font of its own (one
    /// that differs from it); then it keeps its own.
    TFont* Font() const { return FFont.get(); }
    bool IsFontStored() const { return FFontAssigned; }

    void Assign(const TPersistent* Source) override;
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

class TColumn : public TCollectionItem {
    VELT_CLASS(TColumn, TCollectionItem)
public:
    explicit TColumn(TCollection* ACollection);
    ~TColumn() override;

    TCustomDBGrid* Grid() const;
    /// The field of the grid's dataset named FieldName; none when the dataset
    /// is absent or closed without such a field.
    TField* Field() const;
    const std::string& FieldName() const { return FFieldName; }
    /// A name that the grid's open dataset lacks raises and changes nothing;
    /// so does opening a dataset (or showing an open one) that lacks the
    /// field of a persistent column. An empty name is always allowed.
    void SetFieldName(const std::string& Value);
    TColumnTitle* Title() const { return FTitle.get(); }
    int Width() const;
    void SetWidth(int Value);
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);
    /// Where the cells' text sits: the one set, else the field's alignment.
    TAlignment Alignment() const;
    void SetAlignment(TAlignment Value);
    bool IsAlignmentStored() const { return FAlignmentSet; }
    /// Forgets the set alignment: the cells follow the field again.
    void RestoreDefaultAlignment();
    /// The column's cells take no typing (the field may still change otherwise).
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    /// Built from the fields rather than set by the application.
    bool IsDefault() const { return FDefault; }

    std::string DisplayName() const override;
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

enum class TDBGridColumnsState { csDefault, csCustomized };

class TDBGridColumns : public TCollection {
    VELT_CLASS(TDBGridColumns, TCollection)
public:
    explicit TDBGridColumns(TCustomDBGrid* AGrid);

    TCustomDBGrid* Grid() const { return FGrid; }
    TColumn* Items(int Index) const { return static_cast<TColumn*>(TCollection::Items(Index)); }
    TColumn* operator[](int Index) const { return Items(Index); }
    /// A column the application adds makes the columns persistent.
    TColumn* Add() { return static_cast<TColumn*>(TCollection::Add()); }
    /// Customised while the columns are persistent ones.
    TDBGridColumnsState State() const;
    /// Default rebuilds the columns from the fields; customised keeps the
    /// present columns as persistent ones.
    void SetState(TDBGridColumnsState Value);
    void RebuildColumns();

protected:
    void Update(TCollectionItem* Item) override;
    void Notify(TCollectionItem* Item, bool Added) override;

private:
    TCustomDBGrid* FGrid;
    bool FRebuilding = false;
    /// The ID each field's default column had, so that a column rebuilt for
    /// the same field (the dataset re-opened) keeps its identity.
    std::map<std::string, int> FDefaultIDs;
};

// ---- TCustomDBGrid ---------------------------------------------------------

enum class TDBGridOption {
    dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
    dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect
};
VELT_ENUM_NAMES(TDBGridOption,
    dgEditing, dgAlwaysShowEditor, dgTitles, dgIndicator, dgColumnResize, dgColLines, dgRowLines, dgTabs,
    dgRowSelect, dgAlwaysShowSelection, dgConfirmDelete, dgCancelOnExit, dgMultiSelect)
using TDBGridOptions = Set<TDBGridOption, 16>;

using TDBGridClickEvent = Event<void(TColumn* Column)>;

class TCustomDBGrid : public TCustomGrid {
    VELT_CLASS(TCustomDBGrid, TCustomGrid)
public:
    explicit TCustomDBGrid(TComponent* AOwner);
    ~TCustomDBGrid() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* Value);
    TDBGridColumns* Columns() const { return FColumns.get(); }
    TFont* TitleFont() const { return FTitleFont.get(); }
    TDBGridOptions DBOptions() const { return FDBOptions; }
    void SetDBOptions(TDBGridOptions Value);
    /// The column of a grid column index, none for fixed columns.
    TColumn* ColumnAt(int ACol) const;
    /// The text a data cell shows for the record in Row of the visible rows:
    /// its field's DisplayText.
    std::string CellText(int ColumnIndex, int VisibleRow) const;
    /// Visible data rows, and the one of the current record.
    int VisibleDataRows() const;
    int CurrentDataRow() const;
    /// As the grid's setters; the records shown then follow the rows that fit.
    void SetDefaultRowHeight(int Value);
    void SetGridLineWidth(int Value);

    /// Scrolling and sizing (DBGridScroll.cpp). The vertical bar stands for
    /// the dataset's whole result, shown while the dataset is open: the
    /// thumb's place is the first shown row's record number less one, its
    /// size the shown rows, out of the record count, all as the dataset's
    /// Position tells them (estimated where it says so). Arrows step the
    /// current record, the track pages, the thumb goes to about its place.
    TScrollInfo ScrollInfo(bool Vertical) const override;
    bool VertScrollBarShown() const override;
    /// Widens or narrows a column to its title and the text of the shown
    /// rows, as a double click on its title's right edge does with
    /// dgColumnResize.
    void SizeColumnToText(TColumn* Column);

    TDBGridClickEvent OnTitleClick;

    /// Told after the grid built its default columns anew (the dataset opened,
    /// closed or changed its fields): their titles are new ones with the
    /// grid's look, so whoever had changed titles can put its look back. One
    /// handler per key; a handler added again replaces the old one. Removing
    /// is the key holder's business before it goes; a grid that goes first
    /// takes its handlers with it.
    using TColumnsRebuiltHandler = std::function<void(TCustomDBGrid& Grid)>;
    void AddColumnsRebuiltHandler(const void* Key, TColumnsRebuiltHandler Handler);
    void RemoveColumnsRebuiltHandler(const void* Key);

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
    /// HandleException) and leaves the editor open with what was typed.
    bool CanEditShow() const override;
    std::string GetEditText(int ACol, int ARow) override;
    void SetEditText(int ACol, int ARow, const std::string& Value) override;
    /// Whether the cells of a column take typing now.
    bool CanEditColumn(const TColumn* Column) const;

    void DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) override;
    /// Titles tell their caption and their title's description; data cells
    /// their text; the indicator marks the current record.
    std::string AccessibleCellText(int ACol, int ARow) override;
    std::string AccessibleCellDescription(int ACol, int ARow) override;
    void KeyDown(int& Key, TShiftState Shift) override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Loaded() override;

protected:
    virtual void TitleClick(TColumn* Column);
    bool SelectCell(int ACol, int ARow) override;
    void Resize() override;
    /// The link the grid reads its rows through.
    TDataLink* DataLink() const;
    void ScrollBarInput(bool Vertical, TScrollCode Code, int Position) override;
    /// A column's edge dragged with dgColumnResize: the column keeps the width.
    void ColumnSized(int ACol) override;
    void EditorChanged() override;
    void EditorKeyDown(int& Key, TShiftState Shift) override;
    void EditorExit() override { FocusLeft(); }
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
    /// Editing (DBGridEditing.cpp).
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

class TDBGrid : public TCustomDBGrid {
    VELT_CLASS(TDBGrid, TCustomDBGrid)
public:
    explicit TDBGrid(TComponent* AOwner) : TCustomDBGrid(AOwner) {}
};

} // namespace platform
