// The data-aware grid: its columns, the rows it reads through its link,
// painting, and moving the current record from the grid.

#include "platform/db/DBGrids.h"

#include <algorithm>

#include "platform/controls/Keyboard.h"

namespace platform {

// ---- TColumnTitle ----------------------------------------------------------

VELT_PUBLISHED(TColumnTitle, TPersistent, P) {
    // Caption() and Font() answer with inherited values while none of their own is set, so both
    // are stored only when set. A stored field label would come back through SetCaption and stop
    // following the field.
    P.Text("Caption", &TColumnTitle::Caption, &TColumnTitle::SetCaption)
     .StoredIf(&TColumnTitle::IsCaptionStored)
     .Int("Color", &TColumnTitle::Color, &TColumnTitle::SetColor, ColorIdents())
     .Object("Font", &TColumnTitle::Font)
     .StoredIf(&TColumnTitle::IsFontStored);
}

TColumnTitle::TColumnTitle(TColumn* AColumn) : FColumn(AColumn), FFont(std::make_unique<TFont>()) {
    if (TCustomDBGrid* G = AColumn ? AColumn->Grid() : nullptr) FFont->Assign(G->TitleFont());
    // Hooked after the copy above, so taking over the grid's font runs neither FontChanged nor a
    // repaint.
    FFont->OnChange = [this](TObject*) { FontChanged(); };
}

TColumnTitle::~TColumnTitle() = default;

// Worked out at each call, so a title without a set caption follows a change of the field's label
// or of the column's field name.
std::string TColumnTitle::Caption() const {
    if (FCaptionAssigned) return FCaption;
    if (TField* F = FColumn ? FColumn->Field() : nullptr) return F->DisplayLabel();
    return FColumn ? FColumn->FieldName() : std::string();
}

// Equal text is not skipped: setting the caption already shown still pins it, and it no longer
// follows the field.
void TColumnTitle::SetCaption(const std::string& Value) {
    FCaption = Value;
    FCaptionAssigned = true;
    Changed();
}

void TColumnTitle::RestoreDefaultCaption() {
    FCaption.clear();
    FCaptionAssigned = false;
    Changed();
}

void TColumnTitle::SetColor(TColor Value) {
    if (Value == FColor) return;
    FColor = Value;
    Changed();
}

void TColumnTitle::Assign(const TPersistent* Source) {
    auto* S = dynamic_cast<const TColumnTitle*>(Source);
    if (!S) return TPersistent::Assign(Source);
    FCaption = S->FCaption;
    FCaptionAssigned = S->FCaptionAssigned;
    FColor = S->FColor;
    // The source's FFontAssigned is not copied. When the copy fires OnChange, FontChanged decides
    // it anew against this title's own grid, which may have another title font.
    FFont->Assign(S->FFont.get());
    Changed();
}

TPersistent* TColumnTitle::GetOwner() const { return FColumn; }

// A font that looks like the grid's title font is no font of its own, so a
// title given back its old look (after marking, say) follows the grid again.
void TColumnTitle::FontChanged() {
    // A copy made by TitleFontChanged must not be judged as a change of the title's own. Any other
    // change is compared with the grid's title font; without a grid to compare with, it counts as
    // the title's own.
    if (!FFollowingTitleFont) {
        TCustomDBGrid* G = FColumn ? FColumn->Grid() : nullptr;
        FFontAssigned = !G || !FFont->Equals(*G->TitleFont());
    }
    Changed();
}

void TColumnTitle::TitleFontChanged() {
    TCustomDBGrid* G = FColumn ? FColumn->Grid() : nullptr;
    if (FFontAssigned || !G) return;
    FFollowingTitleFont = true;
    try {
        FFont->Assign(G->TitleFont());
    } catch (...) {
        // The flag has to fall on failure too, or later changes of this font would never again be
        // judged in FontChanged.
        FFollowingTitleFont = false;
        throw;
    }
    FFollowingTitleFont = false;
}

// A title change shows at once.
void TColumnTitle::Changed() {
    if (TCustomDBGrid* G = FColumn ? FColumn->Grid() : nullptr) G->Invalidate();
}

// ---- TColumn ---------------------------------------------------------------

VELT_PUBLISHED(TColumn, TCollectionItem, P) {
    // Alignment() answers with the field's alignment while none is set, so it is stored only when
    // set; otherwise reading the form back would fix it and cut it off from the field.
    P.Text("FieldName", &TColumn::FieldName, &TColumn::SetFieldName)
     .Object("Title", &TColumn::Title)
     .Int("Width", &TColumn::Width, &TColumn::SetWidth)
     .Bool("Visible", &TColumn::Visible, &TColumn::SetVisible)
     .Enum<TAlignment>("Alignment", &TColumn::Alignment, &TColumn::SetAlignment)
     .StoredIf(&TColumn::IsAlignmentStored)
     .Bool("ReadOnly", &TColumn::ReadOnly, &TColumn::SetReadOnly);
}

TColumn::TColumn(TCollection* ACollection) : TCollectionItem(ACollection) {
    FTitle = std::make_unique<TColumnTitle>(this);
}

TColumn::~TColumn() = default;

// Null for a column in any other kind of collection or in none, so callers test the result before
// using it.
TCustomDBGrid* TColumn::Grid() const {
    auto* C = dynamic_cast<TDBGridColumns*>(Collection());
    return C ? C->Grid() : nullptr;
}

// The field is looked up by name at each call and no pointer is kept, so a dataset that replaces
// its field objects leaves nothing stale in the column. Callers must expect null.
TField* TColumn::Field() const {
    TCustomDBGrid* G = Grid();
    TDataSource* S = G ? G->DataSource() : nullptr;
    TDataSet* D = S ? S->DataSet() : nullptr;
    if (!D || FFieldName.empty()) return nullptr;
    return D->FindField(FFieldName);
}

void TColumn::SetFieldName(const std::string& Value) {
    if (Value == FFieldName) return;
    // Checked before the name is stored, so a refusal leaves the column with its old name.
    if (TCustomDBGrid* G = Grid()) G->CheckColumnName(Index(), Value);
    FFieldName = Value;
    Changed();
}

int TColumn::Width() const {
    // 0 is a width that was set; only the negative start value means that the grid's default
    // applies. Without a grid the answer is 64.
    if (FWidth >= 0) return FWidth;
    TCustomDBGrid* G = Grid();
    return G ? G->DefaultColWidth() : 64;
}

void TColumn::SetWidth(int Value) {
    if (Value < 0) throw Exception("TColumn.SetWidth() Width is negative.");
    FWidth = Value;
    Changed();
}

TAlignment TColumn::Alignment() const {
    if (FAlignmentSet) return FAlignment;
    TField* F = Field();
    return F ? F->Alignment() : TAlignment::taLeftJustify;
}

void TColumn::SetAlignment(TAlignment Value) {
    // The value alone does not decide: the first setting counts even when it equals the left
    // alignment FAlignment starts with, because it stops the column following its field.
    if (FAlignmentSet && Value == FAlignment) return;
    FAlignment = Value;
    FAlignmentSet = true;
    Changed();
}

void TColumn::RestoreDefaultAlignment() {
    if (!FAlignmentSet) return;
    FAlignmentSet = false;
    Changed();
}

void TColumn::SetVisible(bool Value) {
    if (Value == FVisible) return;
    FVisible = Value;
    Changed();
}

void TColumn::SetReadOnly(bool Value) {
    if (Value == FReadOnly) return;
    FReadOnly = Value;
    Changed();
}

std::string TColumn::DisplayName() const { return FFieldName.empty() ? ClassName() : FFieldName; }

void TColumn::Assign(const TPersistent* Source) {
    auto* S = dynamic_cast<const TColumn*>(Source);
    if (!S) return TPersistent::Assign(Source);
    // Members are copied directly rather than through the setters, so the column reports one
    // change at the end instead of one for each property.
    FFieldName = S->FFieldName;
    FWidth = S->FWidth;
    FVisible = S->FVisible;
    FAlignment = S->FAlignment;
    FAlignmentSet = S->FAlignmentSet;
    FReadOnly = S->FReadOnly;
    FTitle->Assign(S->FTitle.get());
    Changed();
}

void TColumn::Changed() { TCollectionItem::Changed(false); }

// ---- TDBGridColumns --------------------------------------------------------

VELT_PUBLISHED(TDBGridColumns, TCollection, P) {}

TDBGridColumns::TDBGridColumns(TCustomDBGrid* AGrid) : TCollection(TColumn::StaticClass(), AGrid), FGrid(AGrid) {}

// The first column speaks for all, because Notify frees the default columns as soon as another one
// is added and the two kinds do not stay mixed. No columns at all count as default.
TDBGridColumnsState TDBGridColumns::State() const {
    return Count() > 0 && !Items(0)->IsDefault() ? TDBGridColumnsState::csCustomized
                                                 : TDBGridColumnsState::csDefault;
}

void TDBGridColumns::SetState(TDBGridColumnsState Value) {
    if (Value == TDBGridColumnsState::csCustomized) {
        // Clearing the flags is enough: the columns, their fields and widths stay, so no new
        // layout is needed.
        for (int I = 0; I < Count(); ++I) Items(I)->FDefault = false;
        return;
    }
    // The flag keeps Update from rebuilding and laying out halfway through. Once the collection is
    // empty, State() answers csDefault, without which RebuildColumns would return at once.
    FRebuilding = true;
    Clear();
    FRebuilding = false;
    RebuildColumns();
    if (FGrid) {
        FGrid->ColumnsChanged();
        FGrid->ColumnsRebuilt();
    }
}

void TDBGridColumns::RebuildColumns() {
    // Persistent columns are never thrown away here, so the grid can call this at every change of
    // its dataset.
    if (!FGrid || State() == TDBGridColumnsState::csCustomized) return;
    TDataSource* S = FGrid->DataSource();
    TDataSet* D = S ? S->DataSet() : nullptr;
    // Rebuilding tells the grid nothing; its callers lay it out afterwards.
    struct TRebuild {
        bool& Flag;
        explicit TRebuild(bool& F) : Flag(F) { Flag = true; }
        // Done in a destructor so that the flag also falls when building a column raises; left
        // set, it would make Update and Notify ignore later changes.
        ~TRebuild() { Flag = false; }
    } Guard(FRebuilding);
    Clear();
    if (D && D->Active())
        for (TField* F : *D->Fields()) {
            if (!F->Visible()) continue;
            TColumn* C = Add();
            C->FDefault = true;
            // Written directly because SetFieldName would check the name and report a change for a
            // column still being built.
            C->FFieldName = F->FieldName();
            auto Known = FDefaultIDs.find(C->FFieldName);
            // FDefaultIDs outlives the cleared columns. If the default column of a field had ID 3,
            // the one built after closing and opening again asks for 3 as well. For a new field,
            // or when the old ID cannot be taken, the ID the column got is remembered instead.
            if (Known == FDefaultIDs.end() || !ReuseItemID(C, Known->second)) FDefaultIDs[C->FFieldName] = C->ID();
        }
}

void TDBGridColumns::Notify(TCollectionItem* Item, bool Added) {
    // The first column the application adds replaces the default ones.
    if (!Added || FRebuilding) return;
    // Without the flag each deletion below could reach Update, which would lay the grid out with
    // only part of the default columns gone.
    FRebuilding = true;
    // Counts down because each deletion shifts the columns behind it. With three default columns
    // and the new one at index 3, it skips 3 and deletes 2, 1 and 0.
    for (int I = Count() - 1; I >= 0; --I)
        if (Items(I) != Item && Items(I)->IsDefault()) delete Items(I);
    FRebuilding = false;
}

void TDBGridColumns::Update(TCollectionItem* Item) {
    if (FRebuilding || !FGrid) return;
    // Without persistent columns the grid shows its default ones again.
    if (Count() == 0 && !FGrid->IsDestroying() && !FGrid->IsLoading()) RebuildColumns();
    // Also needed after the rebuild above, since RebuildColumns does not lay the grid out itself.
    FGrid->ColumnsChanged();
}

// ---- TCustomDBGrid ---------------------------------------------------------

class TCustomDBGrid::TGridDataLink : public TDataLink {
public:
    explicit TGridDataLink(TCustomDBGrid* AGrid) : FGrid(AGrid) {}

protected:
    void ActiveChanged() override { FGrid->LinkActive(); }
    void DataSetChanged() override { FGrid->DataChanged(); }
    // The distance scrolled is not used: the rows are shown anew as after any other change.
    void DataSetScrolled(int) override { FGrid->Scrolled(); }
    void LayoutChanged() override { FGrid->LayoutChanged(); }
    void RecordChanged(TField* Field) override { FGrid->RecordChanged(Field); }
    void EditingChanged() override { FGrid->EditingChanged(); }
    void UpdateData() override { FGrid->CommitEditor(); }
    // CheckColumns raises for a missing field, and that is how an unsuitable dataset is refused
    // before the grid takes it on.
    void CheckDataSet(const TDataSet& DataSet) const override { FGrid->CheckColumns(DataSet); }

private:
    TCustomDBGrid* FGrid;
};

VELT_PUBLISHED(TCustomDBGrid, TCustomGrid, P) {}

TCustomDBGrid::TCustomDBGrid(TComponent* AOwner)
    : TCustomGrid(AOwner), FTitleFont(std::make_unique<TFont>()) {
    using O = TDBGridOption;
    // The columns and the link must both exist before SetDBOptions below, which runs
    // ColumnsChanged and through it reads the column count and sizes the link's buffer.
    FColumns = std::make_unique<TDBGridColumns>(this);
    FDataLink = std::make_unique<TGridDataLink>(this);
    FTitleFont->OnChange = [this](TObject*) { TitleFontChanged(); };
    SetDefaultColWidth(64);
    SetDBOptions({O::dgEditing, O::dgTitles, O::dgIndicator, O::dgColumnResize, O::dgColLines, O::dgRowLines,
                  O::dgTabs, O::dgConfirmDelete, O::dgCancelOnExit});
}

TCustomDBGrid::~TCustomDBGrid() {
    // Nothing may reach the grid through its link while it goes.
    FDataLink->SetDataSource(nullptr);
}

TDataSource* TCustomDBGrid::DataSource() const { return FDataLink->DataSource(); }

TDataLink* TCustomDBGrid::DataLink() const { return FDataLink.get(); }

void TCustomDBGrid::SetDataSource(TDataSource* Value) {
    if (Value == FDataLink->DataSource()) return;
    // Remembered before the switch. If the link refuses the new source, the exception leaves
    // before the free notifications are touched, so they still match the source that is kept.
    TDataSource* Old = FDataLink->DataSource();
    FDataLink->SetDataSource(Value); // an open dataset that lacks a column's field raises here
    if (Old) RemoveFreeNotification(Old);
    if (Value) FreeNotification(Value);
    LinkActive();
}

void TCustomDBGrid::TitleFontChanged() {
    if (FColumns)
        for (int I = 0; I < FColumns->Count(); ++I) FColumns->Items(I)->Title()->TitleFontChanged();
    Invalidate();
}

void TCustomDBGrid::SetDefaultRowHeight(int Value) {
    // The base setter comes first, because the number of rows that fit is computed from the new
    // height.
    TCustomGrid::SetDefaultRowHeight(Value);
    SyncBufferCount();
}

void TCustomDBGrid::SetGridLineWidth(int Value) {
    TCustomGrid::SetGridLineWidth(Value);
    SyncBufferCount();
}

void TCustomDBGrid::SetDBOptions(TDBGridOptions Value) {
    // Stored first: FixedDataCols() and TitleRows() read it while the calls below lay the grid
    // out.
    FDBOptions = Value;
    // The lines, sizing, tabs and row selection are the grid's own options.
    using D = TDBGridOption;
    using G = TGridOption;
    // Built from scratch, so options set directly on the plain grid are lost here.
    TGridOptions O{G::goFixedVertLine, G::goFixedHorzLine};
    if (Value.Contains(D::dgColLines)) O.Include(G::goVertLine);
    if (Value.Contains(D::dgRowLines)) O.Include(G::goHorzLine);
    if (Value.Contains(D::dgColumnResize)) O.Include(G::goColSizing);
    if (Value.Contains(D::dgTabs)) O.Include(G::goTabs);
    if (Value.Contains(D::dgRowSelect)) O.Include(G::goRowSelect);
    if (Value.Contains(D::dgEditing)) O.Include(G::goEditing);
    if (Value.Contains(D::dgAlwaysShowEditor)) O.Include(G::goAlwaysShowEditor);
    SetOptions(O);
    // Titles and indicator have no counterpart among the plain grid's options. They change the
    // fixed rows and columns, which only this layout brings about.
    ColumnsChanged();
}

void TCustomDBGrid::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomGrid::Notification(AComponent, Operation);
    // The comparison matters because other components' removals arrive here too. Passing null also
    // takes the rows and default columns off the grid.
    if (Operation == TOperation::opRemove && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
}

void TCustomDBGrid::Loaded() {
    TCustomGrid::Loaded();
    // Columns read after the grid was given an open dataset are checked now.
    if (FDataLink->Active()) CheckColumns(*FDataLink->DataSet());
    // LayoutChanged does nothing while the form is being read, so the columns and rows put off
    // until now are set up here.
    LinkActive();
}

// Persistent columns name their fields; default ones are built from them.
void TCustomDBGrid::CheckColumns(const TDataSet& DataSet) const {
    if (FColumns->State() != TDBGridColumnsState::csCustomized) return;
    for (int I = 0; I < FColumns->Count(); ++I) {
        const std::string& N = FColumns->Items(I)->FieldName();
        if (!N.empty() && !DataSet.FindField(N))
            throw EDatabaseError(ColumnPrefix(I) + "Field '" + N + "' not found.");
    }
}

void TCustomDBGrid::CheckColumnName(int Index, const std::string& Name) const {
    // Nothing can be checked against a closed dataset, and while loading the check is left to
    // Loaded. For persistent columns the link's CheckDataSet makes up for it when a dataset opens.
    if (Name.empty() || !FDataLink->Active() || IsLoading()) return;
    if (TDataSet* D = FDataLink->DataSet(); D && !D->FindField(Name))
        throw EDatabaseError(ColumnPrefix(Index) + "Field '" + Name + "' not found.");
}

// "<Grid>.Columns[<i>]: ", as a dataset names itself in its messages.
std::string TCustomDBGrid::ColumnPrefix(int Index) const {
    return (Name().empty() ? ClassName() : Name()) + ".Columns[" + std::to_string(Index) + "]: ";
}

TColumn* TCustomDBGrid::ColumnAt(int ACol) const {
    // With the indicator shown, grid column 0 gives -1 and so no column, and grid column 1 gives
    // column 0. A grid without columns still has one data cell per row, which gives none either.
    int I = ACol - FixedDataCols();
    return I >= 0 && I < FColumns->Count() ? FColumns->Items(I) : nullptr;
}

int TCustomDBGrid::VisibleDataRows() const {
    int Line = std::max(GridLineWidth(), 0);
    int Avail = ClientHeight() - TitleRows() * (DefaultRowHeight() + Line);
    // With a client height of 200, rows of 24, lines of 1 and a title row, 175 pixels remain and
    // 175 / 25 gives 7 rows. In a height of 20 the quotient is 0 and the answer is raised to 1.
    // The inner max keeps the divisor above 0.
    return std::max(1, Avail / std::max(1, DefaultRowHeight() + Line));
}

TDataSet* TCustomDBGrid::ActiveDataSet() const { return FDataLink->Active() ? FDataLink->DataSet() : nullptr; }

int TCustomDBGrid::CurrentDataRow() const { return FDataLink->Active() ? FDataLink->ActiveRecord() : -1; }

std::string TCustomDBGrid::CellText(int ColumnIndex, int VisibleRow) const {
    if (ColumnIndex < 0 || ColumnIndex >= FColumns->Count() || !FDataLink->Active()) return "";
    if (VisibleRow < 0 || VisibleRow >= FDataLink->RecordCount()) return "";
    TField* F = FColumns->Items(ColumnIndex)->Field();
    if (!F) return "";
    int Current = FDataLink->ActiveRecord();
    // A field reads the link's active record, so that is pointed at the wanted row for the moment
    // of reading. It must be put back on both ways out, since CurrentDataRow, painting and moves
    // take it for the current record.
    FDataLink->SetActiveRecord(VisibleRow);
    std::string Text;
    try {
        Text = F->DisplayText();
    } catch (...) {
        FDataLink->SetActiveRecord(Current);
        throw;
    }
    FDataLink->SetActiveRecord(Current);
    return Text;
}

// Opened or closed: the columns follow the fields as after a layout change.
void TCustomDBGrid::LinkActive() {
    LayoutChanged();
    if (!IsLoading() && !IsDestroying()) RowsChanged();
}

void TCustomDBGrid::LayoutChanged() {
    if (IsLoading() || IsDestroying()) return;
    FColumns->RebuildColumns();
    // The order matters: columns are built, then laid out, and only then are the handlers told, so
    // they find a finished grid.
    ColumnsChanged();
    ColumnsRebuilt();
}

void TCustomDBGrid::AddColumnsRebuiltHandler(const void* Key, TColumnsRebuiltHandler Handler) {
    for (auto& H : FRebuiltHandlers)
        if (H.first == Key) {
            // Replaced in place, so the handler keeps its turn among the others.
            H.second = std::move(Handler);
            return;
        }
    FRebuiltHandlers.emplace_back(Key, std::move(Handler));
}

void TCustomDBGrid::RemoveColumnsRebuiltHandler(const void* Key) {
    std::erase_if(FRebuiltHandlers, [Key](const auto& H) { return H.first == Key; });
}

void TCustomDBGrid::ColumnsRebuilt() {
    if (FColumns->State() == TDBGridColumnsState::csCustomized || FRebuiltHandlers.empty()) return;
    // A handler may remove itself or others meanwhile.
    std::vector<const void*> Keys;
    // Only the keys are copied, and each is looked up again before its call. A handler removed by
    // an earlier one is therefore skipped, and one added under a new key waits for the next
    // rebuild.
    for (auto& H : FRebuiltHandlers) Keys.push_back(H.first);
    for (const void* K : Keys)
        for (auto& H : FRebuiltHandlers)
            if (H.first == K) {
                // Runs a copy, because a handler that removes itself destroys the stored function
                // while it is still running.
                TColumnsRebuiltHandler Fn = H.second;
                Fn(*this);
                // The call may have changed the list, so this loop must not go on with its
                // iterator.
                break;
            }
}

void TCustomDBGrid::ColumnsChanged() {
    if (IsDestroying()) return;
    int Fixed = FixedDataCols();
    // At least one data column remains: with the indicator and no columns the grid has 2.
    int Cols = Fixed + std::max(1, FColumns->Count());
    SetColCount(Cols);
    SetFixedCols(Fixed);
    for (int I = 0; I < FColumns->Count(); ++I) {
        TColumn* C = FColumns->Items(I);
        // A hidden column keeps its place at width 0, so ColumnAt can go on mapping grid columns
        // to columns by a plain offset.
        SetColWidths(Fixed + I, C->Visible() ? C->Width() : 0);
    }
    // The columns may have brought or taken away a scroll bar.
    SyncBufferCount();
    Invalidate();
}

// The link holds as many records as whole rows fit below the titles. The
// rows themselves can bring a scroll bar that takes room, so settle twice.
void TCustomDBGrid::SyncBufferCount() {
    if (!FDataLink || IsDestroying()) return;
    // Say 7 rows fit at a height of 200. If the rows then bring a horizontal bar of 17 pixels, 183
    // leaves room for 6, and the second pass sets 6. The limit of two keeps a bar that comes and
    // goes with the count from looping forever.
    for (int Pass = 0; Pass < 2; ++Pass) {
        FDataLink->SetBufferCount(VisibleDataRows());
        UpdateRowCount();
        if (FDataLink->BufferCount() == VisibleDataRows()) break;
    }
}

void TCustomDBGrid::UpdateRowCount() {
    int Titles = TitleRows();
    int Records = FDataLink ? FDataLink->RecordCount() : 0;
    // Tells SelectCell that the row changes below follow the dataset; otherwise they could be
    // taken for the user's and move the dataset again.
    FSyncing = true;
    // One data row stays even without records: with titles, 0 records give 2 rows. With 5 records
    // there are 6, and active record 2 stands in row 3.
    SetRowCount(Titles + std::max(1, Records));
    SetFixedRows(Titles);
    if (Records > 0) SetRow(Titles + FDataLink->ActiveRecord());
    FSyncing = false;
}

void TCustomDBGrid::DataChanged() { RowsChanged(); }

void TCustomDBGrid::Scrolled() { RowsChanged(); }

void TCustomDBGrid::Resize() {
    TCustomGrid::Resize();
    SyncBufferCount();
}

// Moving to another data row moves the dataset; the grid follows its notice.
bool TCustomDBGrid::SelectCell(int ACol, int ARow) {
    if (FSyncing) return TCustomGrid::SelectCell(ACol, ARow);
    TDataSet* D = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    int Current = TitleRows() + CurrentDataRow();
    if (D && ARow >= TitleRows() && ARow != Current) {
        // The text belongs to the record being left, so it is written before the move. A refused
        // value raises here and the dataset stays where it is.
        CommitEditor();
        // With titles and active record 2, Current is 3, so choosing row 5 moves the dataset by 2.
        D->MoveBy(ARow - Current);
        // Only the column is set here, since the row comes from the dataset's notice. The false
        // answer keeps the caller from selecting the row asked for.
        SetCol(ACol);
        return false;
    }
    return TCustomGrid::SelectCell(ACol, ARow);
}

void TCustomDBGrid::KeyDown(int& Key, TShiftState Shift) {
    Guarded([&] {
        TDataSet* D = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
        // Home and End count only with Ctrl; alone they stay with the plain grid.
        bool Vertical = Key == VK_UP || Key == VK_DOWN || Key == VK_PRIOR || Key == VK_NEXT ||
                        ((Key == VK_HOME || Key == VK_END) && Shift.Contains(TShiftStateItem::ssCtrl));
        if (!D || !Vertical) {
            TCustomGrid::KeyDown(Key, Shift);
            // A key already used up is 0 by now, so only one left over gets to Insert, Ctrl+Delete
            // and Escape.
            if (D && Key) EditKeyDown(Key, Shift);
            return;
        }
        // Goes past TCustomGrid::KeyDown on purpose: that would move the grid's own row, while
        // here the dataset moves and the grid follows.
        TWinControl::KeyDown(Key, Shift); // the application's handler first
        if (!Key) return;
        CommitEditor(); // the cell goes into the record before it moves
        switch (Key) {
            case VK_UP: D->Prior(); break;
            case VK_DOWN: NextOrAppend(*D); break;
            case VK_PRIOR: D->MoveBy(-VisibleDataRows()); break;
            case VK_NEXT: D->MoveBy(VisibleDataRows()); break;
            case VK_HOME: D->First(); break;
            case VK_END: D->Last(); break;
            default: return;
        }
        Key = 0;
    });
}

void TCustomDBGrid::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TGridCoord C = MouseCoord(X, Y);
    FTitleDown = (Button == TMouseButton::mbLeft && C.Y >= 0 && C.Y < TitleRows()) ? C : TGridCoord{-1, -1};
    // A press on an edge sizes its column: no title click.
    bool Vertical = false;
    int Edge = -1;
    if (SizingAt(X, Y, Vertical, Edge)) FTitleDown = {-1, -1};
    // A double click that sized the column ends here, so the plain grid does not start dragging
    // the same edge.
    if (TitleEdgeDoubleClick(Shift, X, Y)) return;
    // The press can select another row, which writes the cell and moves the dataset; both can
    // raise.
    Guarded([&] { TCustomGrid::MouseDown(Button, Shift, X, Y); });
}

void TCustomDBGrid::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
    TCustomGrid::MouseUp(Button, Shift, X, Y);
    TGridCoord C = MouseCoord(X, Y);
    // The X test is needed because a release outside the cells could equal the {-1, -1} that
    // stands for no press.
    bool Click = FTitleDown.X >= 0 && C == FTitleDown;
    // Cleared before the click is reported, so one press gives one click at most.
    FTitleDown = {-1, -1};
    if (Click)
        if (TColumn* Col = ColumnAt(C.X)) TitleClick(Col);
}

void TCustomDBGrid::TitleClick(TColumn* Column) {
    if (OnTitleClick) OnTitleClick(Column);
}

void TCustomDBGrid::DrawCell(int ACol, int ARow, const TRect& ARect, TGridDrawState AState) {
    TCanvas* C = Canvas();
    if (!C) return;
    int Titles = TitleRows();
    TColumn* Col = ColumnAt(ACol);
    if (ARow < Titles) {
        if (!Col) return;
        C->Brush()->SetColor(Col->Title()->Color());
        C->FillRect(ARect);
        C->Font()->Assign(Col->Title()->Font());
        C->TextRect(ARect, ARect.Left + 2, ARect.Top + 2, Col->Title()->Caption());
        return;
    }
    int DataRow = ARow - Titles;
    if (!Col) {
        DrawIndicator(*C, ARect, DataRow);
        return;
    }
    // Set before the text is measured below, as TextWidth depends on the canvas font.
    C->Font()->Assign(Font());
    std::string Text = CellText(ACol - FixedDataCols(), DataRow);
    int X = ARect.Left + 2;
    if (TAlignment A = Col->Alignment(); A != TAlignment::taLeftJustify && !Text.empty()) {
        int W = C->TextWidth(Text);
        // In a cell from 100 to 164 with text 30 wide, right alignment starts at 164 - 2 - 30 =
        // 132 and centring at 100 + (64 - 30) / 2 = 117.
        X = A == TAlignment::taRightJustify ? ARect.Right - 2 - W : ARect.Left + (ARect.Width() - W) / 2;
    }
    C->TextRect(ARect, X, ARect.Top + 2, Text);
}

std::string TCustomDBGrid::AccessibleCellText(int ACol, int ARow) {
    int Titles = TitleRows();
    TColumn* Col = ColumnAt(ACol);
    if (ARow < Titles) return Col ? Col->Title()->Caption() : std::string();
    if (!Col) return {};
    int DataRow = ARow - Titles;
    if (DataRow < 0 || DataRow >= VisibleDataRows()) return {};
    return CellText(ACol - FixedDataCols(), DataRow);
}

std::string TCustomDBGrid::AccessibleCellDescription(int ACol, int ARow) {
    int Titles = TitleRows();
    TColumn* Col = ColumnAt(ACol);
    if (ARow < Titles) return Col ? Col->Title()->AccessibleDescription() : std::string();
    // While the dataset is closed CurrentDataRow() is -1, which no row under the titles can equal,
    // so nothing is then called current.
    if (!Col && ARow - Titles == CurrentDataRow()) return "current record";
    return {};
}

// ---- TDBGrid ---------------------------------------------------------------

VELT_PUBLISHED(TDBGrid, TCustomDBGrid, P) {
    // Default columns are left out of the form file: they are built from the fields when the
    // dataset opens, and columns read from a file count as persistent.
    P.Ref<TDataSource>("DataSource", &TDBGrid::DataSource, &TDBGrid::SetDataSource)
     .Collection("Columns", &TDBGrid::Columns)
     .StoredIf([](const TDBGrid& G) { return G.Columns()->State() == TDBGridColumnsState::csCustomized; })
     .SetOf<TDBGridOptions>("Options", &TDBGrid::DBOptions, &TDBGrid::SetDBOptions)
     .Object("TitleFont", &TDBGrid::TitleFont)
     .Int("DefaultRowHeight", &TDBGrid::DefaultRowHeight, &TDBGrid::SetDefaultRowHeight)
     .Event("OnTitleClick", &TDBGrid::OnTitleClick);
}

} // namespace platform
