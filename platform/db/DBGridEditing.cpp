// Editing in the data-aware grid: which cells take typing, the in-place
// editor's text and its way into the record's fields, the keys that insert,
// delete, cancel and append records, and the indicator column that shows
// whether the current record is browsed, edited or inserted.
//
// The editor is a view of one field of the current record. Its text is
// written into the field when the cell is left (Enter, Tab, another cell,
// another record); the dataset's own post-before-move then writes the
// record. A failure of any step goes to the application's exception path
// and leaves the editor open with what was typed: nothing typed is lost.

#include "platform/controls/Dialogs.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Keyboard.h"
#include "platform/db/DBGrids.h"

namespace platform {

namespace {

bool Editing(const TDataSet& D) {
    return D.State() == TDataSetState::dsEdit || D.State() == TDataSetState::dsInsert;
}

// Text fields keep an empty text; for the others an empty cell is no value.
bool HoldsText(const TField& F) {
    switch (F.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
        return true;
    default:
        return false;
    }
}

class TCounted {
public:
    explicit TCounted(int& Count) : FCount(Count) { ++FCount; }
    ~TCounted() { --FCount; }

private:
    int& FCount;
};

class TLoadingScope {
public:
    explicit TLoadingScope(bool& Flag) : FFlag(Flag), FOld(Flag) { FFlag = true; }
    ~TLoadingScope() { FFlag = FOld; }

private:
    bool& FFlag;
    bool FOld;
};

} // namespace

// ---- Which cells take typing -----------------------------------------------

// A dataset whose records can be changed, and a grid that edits.
bool TCustomDBGrid::CanChangeRecords() const {
    if (!FDBOptions.Contains(TDBGridOption::dgEditing)) return false;
    TDataSet* D = ActiveDataSet();
    return D && D->CanModify();
}

bool TCustomDBGrid::CanEditColumn(const TColumn* Column) const {
    if (!Column || Column->ReadOnly() || !CanChangeRecords()) return false;
    TField* F = Column->Field();
    // Calculated and lookup values come from elsewhere: nothing to type into.
    return F && !F->ReadOnly() && F->FieldKind() == TFieldKind::fkData;
}

bool TCustomDBGrid::CanEditShow() const {
    return TCustomGrid::CanEditShow() && Row() >= TitleRows() && CanEditColumn(ColumnAt(Col()));
}

// ---- The editor's text -----------------------------------------------------

// The editor stands on the current record's row: the field reads it.
std::string TCustomDBGrid::GetEditText(int ACol, int) {
    FEditDirty = false;
    TColumn* Column = ColumnAt(ACol);
    TField* F = Column && ActiveDataSet() ? Column->Field() : nullptr;
    if (!F || ActiveDataSet()->IsEmpty()) return std::string();
    return F->EditText();
}

void TCustomDBGrid::SetEditText(int ACol, int, const std::string& Value) {
    if (!FEditDirty) return;
    WriteCell(ColumnAt(ACol), Value);
}

void TCustomDBGrid::WriteCell(TColumn* Column, const std::string& Text) {
    TField* F = Column && ActiveDataSet() ? Column->Field() : nullptr;
    if (!F) {
        FEditDirty = false;
        return;
    }
    TDataSet* D = F->DataSet();
    TCounted Own(FOwnWrites);
    // Typed and typed back: the record stays as it was.
    if (Editing(*D) || D->IsEmpty() || Text != F->EditText()) {
        if (!Editing(*D)) D->Edit();
        if (Text.empty() && !HoldsText(*F))
            F->Clear();
        else
            F->SetAsString(Text);
    }
    FEditDirty = false;
}

void TCustomDBGrid::CommitEditor() {
    TInplaceEdit* E = InplaceEditor();
    if (!FEditDirty || !E || !E->Visible()) return;
    WriteCell(ColumnAt(Col()), E->Text());
}

// The first change of the text puts the dataset in edit, as typing into a
// data-aware edit does, so the indicator and the navigator show it at once.
void TCustomDBGrid::EditorChanged() {
    if (FLoadingEditor) return;
    if (!CanEditShow()) {
        // The cell stopped taking typing while its editor was open.
        FEditDirty = false;
        ReloadEditor();
        return;
    }
    FEditDirty = true;
    TDataSet* D = ActiveDataSet();
    if (!D || Editing(*D)) return;
    bool Failed = true;
    Guarded([&] {
        TCounted Own(FOwnWrites);
        D->Edit();
        Failed = false;
    });
    if (Failed) {
        // The record could not be edited: the cell shows it as it is.
        FEditDirty = false;
        ReloadEditor();
    }
}

void TCustomDBGrid::ReloadEditor() {
    TInplaceEdit* E = InplaceEditor();
    bool Always = FDBOptions.Contains(TDBGridOption::dgAlwaysShowEditor) &&
                  FDBOptions.Contains(TDBGridOption::dgEditing);
    if (E && E->Visible() && !CanEditShow()) {
        HideEditor();
        if (Always) ShowEditor(); // it comes back where it can
        return;
    }
    if (E && E->Visible()) {
        std::string Text = GetEditText(Col(), Row());
        if (Text == E->Text()) return;
        TLoadingScope Loading(FLoadingEditor);
        E->SetText(Text);
        E->SelectAll();
    } else if (Always && CanEditShow()) {
        ShowEditor();
    }
}

// ---- Notices from the dataset ----------------------------------------------

void TCustomDBGrid::RowsChanged() {
    bool Own = FOwnWrites > 0;
    // Another record, or this one changed by someone else: the text typed
    // over the old one belongs to nothing now. The grid's own moves wrote it
    // into the record first.
    if (!Own) FEditDirty = false;
    UpdateRowCount();
    PositionChanged();
    if (!Own) ReloadEditor();
    Invalidate();
}

void TCustomDBGrid::RecordChanged(TField* Field) {
    Invalidate();
    if (FOwnWrites > 0 || FEditDirty) return;
    TColumn* Column = ColumnAt(Col());
    if (!Field || (Column && Column->Field() == Field)) ReloadEditor();
}

// ---- Keys ------------------------------------------------------------------

void TCustomDBGrid::Guarded(const std::function<void()>& Work) {
    try {
        Work();
    } catch (const std::exception& E) {
        Application->HandleException(E);
    }
}

void TCustomDBGrid::EditorKeyDown(int& Key, TShiftState Shift) {
    switch (Key) {
    case VK_RETURN:
        Key = 0;
        Guarded([&] {
            CommitEditor();
            if (!FDBOptions.Contains(TDBGridOption::dgAlwaysShowEditor)) HideEditor();
        });
        break;
    case VK_ESCAPE:
        Key = 0;
        Guarded([&] { EscapePressed(); });
        break;
    case VK_DELETE:
        if (!Shift.Contains(ssCtrl)) break;
        Key = 0;
        Guarded([&] { DeletePressed(); });
        break;
    case VK_INSERT:
        // Inserting a record belongs to the grid, as in its own cells.
        if (Shift.Empty() && CanChangeRecords()) Guarded([&] { EditKeyDown(Key, Shift); });
        break;
    default:
        break;
    }
}

void TCustomDBGrid::EditKeyDown(int& Key, TShiftState Shift) {
    TDataSet* D = ActiveDataSet();
    switch (Key) {
    case VK_INSERT:
        if (!Shift.Empty() || !CanChangeRecords()) return;
        Key = 0;
        CommitEditor();
        D->Insert();
        break;
    case VK_DELETE:
        if (!Shift.Contains(ssCtrl)) return;
        Key = 0;
        DeletePressed();
        break;
    case VK_ESCAPE:
        if (!Editing(*D) && !EditorMode()) return;
        Key = 0;
        EscapePressed();
        break;
    default:
        break;
    }
}

// Down on the last record appends one; on a new record nobody typed into,
// it only takes that record away.
void TCustomDBGrid::NextOrAppend(TDataSet& D) {
    bool BlankNew = D.State() == TDataSetState::dsInsert && !D.Modified();
    D.Next();
    if (D.EOF() && !BlankNew && !Editing(D) && CanChangeRecords()) D.Append();
}

// The first Escape puts the cell's text back; the next cancels the record
// (an inserted one goes away).
void TCustomDBGrid::EscapePressed() {
    bool Always = FDBOptions.Contains(TDBGridOption::dgAlwaysShowEditor);
    TInplaceEdit* E = InplaceEditor();
    if (FEditDirty && E && E->Visible()) {
        FEditDirty = false;
        ReloadEditor();
        if (!Always) HideEditor();
        return;
    }
    FEditDirty = false;
    if (TDataSet* D = ActiveDataSet(); D && Editing(*D)) D->Cancel();
    if (!Always && EditorMode()) HideEditor();
}

void TCustomDBGrid::DeletePressed() {
    if (!CanChangeRecords()) return;
    TDataSet* D = ActiveDataSet();
    if (D->IsEmpty() && D->State() != TDataSetState::dsInsert) return;
    if (FDBOptions.Contains(TDBGridOption::dgConfirmDelete) && !ConfirmMessage("Delete record?")) return;
    FEditDirty = false;
    D->Delete();
}

// ---- Leaving the grid ------------------------------------------------------

void TCustomDBGrid::DoExit() {
    TCustomGrid::DoExit();
    FocusLeft();
}

// A new record left without a character typed is no record the user meant.
void TCustomDBGrid::FocusLeft() {
    if (!FDBOptions.Contains(TDBGridOption::dgCancelOnExit) || FEditDirty) return;
    TForm* Form = GetParentForm(this);
    TWinControl* Now = Form ? Form->ActiveControl() : nullptr;
    if (Now == this || (Now && Now == InplaceEditor())) return;
    TDataSet* D = ActiveDataSet();
    if (D && D->State() == TDataSetState::dsInsert && !D->Modified()) Guarded([&] { D->Cancel(); });
}

// ---- The indicator ---------------------------------------------------------

// Drawn with lines, so every widget set shows the same marks: an arrow on
// the current record while browsing, an I-beam while editing, a star on a
// record being inserted.
void TCustomDBGrid::DrawIndicator(TCanvas& C, const TRect& R, int DataRow) {
    if (DataRow != CurrentDataRow()) return;
    TDataSetState State = ActiveDataSet() ? ActiveDataSet()->State() : TDataSetState::dsInactive;
    C.Pen()->SetColor(Font()->Color());
    C.Pen()->SetWidth(1);
    C.Pen()->SetStyle(TPenStyle::psSolid);
    int X = R.Left + R.Width() / 2, Y = R.Top + R.Height() / 2;
    auto Line = [&](int X1, int Y1, int X2, int Y2) {
        C.MoveTo(X1, Y1);
        C.LineTo(X2, Y2);
    };
    switch (State) {
    case TDataSetState::dsEdit:
        Line(X, Y - 5, X, Y + 6);
        Line(X - 2, Y - 5, X + 3, Y - 5);
        Line(X - 2, Y + 5, X + 3, Y + 5);
        break;
    case TDataSetState::dsInsert:
        Line(X, Y - 4, X, Y + 5);
        Line(X - 4, Y, X + 5, Y);
        Line(X - 3, Y - 3, X + 4, Y + 4);
        Line(X - 3, Y + 3, X + 4, Y - 4);
        break;
    default:
        // A solid triangle pointing right, one column of pixels at a time.
        for (int I = 0; I < 5; ++I) Line(X - 2 + I, Y - 4 + I, X - 2 + I, Y + 5 - I);
        break;
    }
}

} // namespace platform
