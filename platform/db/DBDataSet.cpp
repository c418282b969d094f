// Datasets: opening and closing, the filter properties, moving through the
// records, bookmarks and locate, calculated and lookup fields, and the
// notices a dataset sends its links.

#include "platform/db/DB.h"

#include <algorithm>

#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"
#include "platform/db/DBInternal.h"

namespace platform {

// Opens and closes a dataset, binds its fields to the result's columns, moves through the records,
// searches them and fills calculated fields. The position lives in the window FRecords. A longer
// move or a new result has LeaveEditing settle a pending edit, changes the window inside a
// TBatchScope, and then sends DataEvent, which goes through the sources to their links. Handlers
// run along the way may close or free the dataset, so the code holds a LifeToken and tests it
// before touching members again. Records are read through fetch hooks, which also let searches run
// without moving the position.
VELT_PUBLISHED(TDataSet, TComponent, P) {
    P.Bool("Active", &TDataSet::Active, &TDataSet::SetActive)
     .Text("Filter", &TDataSet::Filter, &TDataSet::SetFilter)
     .Bool("Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered)
     .Bool("ReadOnly", &TDataSet::ReadOnly, &TDataSet::SetReadOnly)
     .Event("BeforeOpen", &TDataSet::BeforeOpen)
     .Event("AfterOpen", &TDataSet::AfterOpen)
     .Event("BeforeClose", &TDataSet::BeforeClose)
     .Event("AfterClose", &TDataSet::AfterClose)
     .Event("BeforeScroll", &TDataSet::BeforeScroll)
     .Event("AfterScroll", &TDataSet::AfterScroll)
     .Event("OnCalcFields", &TDataSet::OnCalcFields)
     .Event("BeforeEdit", &TDataSet::BeforeEdit)
     .Event("AfterEdit", &TDataSet::AfterEdit)
     .Event("BeforeInsert", &TDataSet::BeforeInsert)
     .Event("AfterInsert", &TDataSet::AfterInsert)
     .Event("OnNewRecord", &TDataSet::OnNewRecord)
     .Event("BeforePost", &TDataSet::BeforePost)
     .Event("AfterPost", &TDataSet::AfterPost)
     .Event("BeforeCancel", &TDataSet::BeforeCancel)
     .Event("AfterCancel", &TDataSet::AfterCancel)
     .Event("BeforeDelete", &TDataSet::BeforeDelete)
     .Event("AfterDelete", &TDataSet::AfterDelete)
     .Event("OnPostError", &TDataSet::OnPostError)
     .Event("OnDeleteError", &TDataSet::OnDeleteError);
}

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

// Sources are detached first, so removing the default fields finds no links to tell. Default
// fields are owned here and freed; the fields still listed after that only lose their pointer to
// the dataset.
TDataSet::~TDataSet() {
    DetachForDestroy();
    // A subclass closes itself; what is left goes without a word.
    FRecords.Clear();
    FState = TDataSetState::dsInactive;
    FreeDefaultFields();
    for (TField* F : FFields) F->FDataSet = nullptr;
    FFields.FList.Clear();
}

// The loop ends because SetDataSet(nullptr) erases the source from FDataSources; a change that
// kept the source listed would make it spin forever.
void TDataSet::DetachForDestroy() {
    while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
}

// For a subclass to call while it is still whole: once ~TDataSet runs, virtual calls no longer
// reach the subclass. The quiet close skips LeaveEditing and the close events, so an unposted edit
// is dropped.
void TDataSet::CloseForDestroy() {
    DetachForDestroy();
    if (Active()) DoClose(true);
}

std::string TDataSet::Prefix() const { return Name().empty() ? std::string() : Name() + ": "; }

void TDataSet::CheckActive(const char* Operation) const {
    if (!Active()) throw EDatabaseError(Prefix() + "Cannot perform this operation on a closed dataset.");
}

void TDataSet::SetActive(bool Value) {
    // While the component is being loaded the wish to open is only noted, since other properties
    // may still be to come; Loaded carries it out.
    if (IsLoading()) {
        FStreamedActive = Value;
        return;
    }
    if (Value == Active()) return;
    if (Value)
        DoOpen();
    else
        DoClose(false);
}

void TDataSet::Loaded() {
    inherited::Loaded();
    if (FStreamedActive) {
        // Cleared before the open, so an open that raises does not leave the wish standing.
        FStreamedActive = false;
        SetActive(true);
    }
}

// Refuses only a filter that would take effect: Filtered is on and the text is not blank. A closed
// dataset takes either property without complaint, and DoOpen then makes this check.
void TDataSet::CheckFilter() const {
    if (!CanFilter() && FFiltered && !Trim(FFilter).empty())
        throw EDatabaseError(Prefix() + "Filters are not supported by this dataset.");
}

void TDataSet::SetFilter(const std::string& Value) {
    if (Value == FFilter) return;
    // A pending edit is settled while the old filter still applies. Posting runs handlers, hence
    // the life test before the text changes.
    if (Active() && FFiltered) {
        auto Life = LifeToken();
        LeaveEditing();
        if (Life.expired()) return;
    }
    std::string Old = FFilter;
    FFilter = Value;
    if (!Active() || !FFiltered) return;
    try {
        CheckFilter();
        FilterChanged();
    } catch (...) {
        // The old text comes back before the error goes on, so the property keeps matching the
        // filter that was in force.
        FFilter = Old;
        throw;
    }
}

void TDataSet::SetFiltered(bool Value) {
    if (Value == FFiltered) return;
    if (Active() && !Trim(FFilter).empty()) {
        auto Life = LifeToken();
        LeaveEditing();
        if (Life.expired()) return;
    }
    FFiltered = Value;
    // With a blank filter the switch makes no difference to the records, so only the flag changes
    // and nothing is run again.
    if (!Active() || Trim(FFilter).empty()) return;
    try {
        CheckFilter();
        FilterChanged();
    } catch (...) {
        // Equal values returned at the top, so the opposite of Value is the setting before the
        // call.
        FFiltered = !Value;
        throw;
    }
}

bool TDataSet::HasPersistentDataFields() const {
    for (TField* F : FFields)
        if (!F->FDefault && F->FFieldKind == TFieldKind::fkData) return true;
    return false;
}

// Takes one column of the result. If the dataset has persistent data fields, the column only fills
// in the slot, type and size of those with its name, ignoring case, and a column without such a
// field is dropped. Otherwise a default field is made for it, which lasts until FreeDefaultFields.
void TDataSet::AddColumn(const std::string& Name, TFieldType Type, int Size, const std::string& TypeName,
                         int Slot) {
    if (HasPersistentDataFields()) {
        for (TField* F : FFields)
            if (!F->FDefault && F->FFieldKind == TFieldKind::fkData && SameText(F->FFieldName, Name)) {
                F->FSlot = Slot;
                F->FDataType = Type;
                F->FSize = Size;
                F->FTypeName = TypeName;
            }
        return;
    }
    // Repeated names in a query's result get a suffix.
    std::string Unique = Name;
    // Three columns named ID become ID, ID_1 and ID_2. Persistent calculated and lookup fields are
    // in FFields too, so a column that shares the name of one of them also gets a suffix.
    for (int N = 1; FFields.FindField(Unique); ++N) Unique = Name + "_" + std::to_string(N);
    auto F = std::make_unique<TField>(nullptr);
    F->FFieldName = Unique;
    F->FDataType = Type;
    F->FSize = Size;
    F->FTypeName = TypeName;
    F->FSlot = Slot;
    F->FDefault = true;
    F->FDataSet = this;
    // FDefaultFields does not yet count this field, so its size is the next column's place:
    // default fields stand in column order, ahead of any persistent calculated or lookup fields.
    // The list holds a plain pointer; FDefaultFields owns the field.
    FFields.FList.Insert(int(FDefaultFields.size()), F.get());
    FDefaultFields.push_back(std::move(F));
}

void TDataSet::AddField(TField* F) {
    F->FDataSet = this;
    FFields.FList.Add(F);
}

// The links are called directly and not through DataEvent, so inactive links and those silenced by
// DisableControls hear it too. A TFieldDataLink that missed it would keep a pointer to a freed
// field.
void TDataSet::RemoveField(TField* F) {
    FFields.FList.Remove(F);
    F->FDataSet = nullptr;
    for (TDataSource* S : FDataSources)
        for (TDataLink* L : S->FLinks) L->FieldRemoved(F);
}

void TDataSet::FreeDefaultFields() {
    while (!FDefaultFields.empty()) {
        // Moved out of the vector first, so the field is still alive while RemoveField tells the
        // links and is freed at the end of the pass.
        std::unique_ptr<TField> F = std::move(FDefaultFields.back());
        FDefaultFields.pop_back();
        RemoveField(F.get());
    }
}

// Numbers the fields that are not data fields from 0, in list order, as indexes into a record's
// Calc. A data, a lookup and a calculated field in that order give the last two slots 0 and 1, and
// FCalcSlots is 2.
void TDataSet::BuildCalcFields() {
    FCalcSlots = 0;
    for (TField* F : FFields)
        if (F->FFieldKind != TFieldKind::fkData) F->FSlot = FCalcSlots++;
}

void TDataSet::DoOpen() {
    // Each notice below may reach a handler that frees the dataset.
    auto Life = LifeToken();
    if (BeforeOpen) {
        BeforeOpen(this);
        // A BeforeOpen handler may have opened the dataset itself, which leaves nothing to do.
        if (Life.expired() || Active()) return;
    }
    CheckFilter();
    TBatchScope Batch(this);
    try {
        // Minus one marks a data field as unbound. AddColumn gives it the slot of its column, so a
        // field still negative after InternalOpen names a column the result lacks.
        for (TField* F : FFields)
            if (F->FFieldKind == TFieldKind::fkData) F->FSlot = -1;
        InternalOpen();
        for (TField* F : FFields)
            if (F->FFieldKind == TFieldKind::fkData && F->FSlot < 0)
                throw EDatabaseError(Prefix() + "Field '" + F->FFieldName + "' not found.");
        // What shows the dataset may refuse its fields before it is open.
        for (TDataSource* S : FDataSources) S->CheckLinks(this, S->Enabled());
        BuildCalcFields();
        FState = TDataSetState::dsBrowse;
        ForgetPosition();
        FRecords.StartAt({}, 0);
    } catch (...) {
        FState = TDataSetState::dsInactive;
        FRecords.Clear();
        try {
            // Reached even when InternalOpen itself raised, so InternalClose must cope with a
            // half-finished open. Its own errors are swallowed, so the caller hears why the open
            // failed.
            InternalClose();
        } catch (...) {
        }
        FreeDefaultFields();
        throw;
    }
    // The state notice must come first: it turns the links active, and an inactive link ignores
    // the data notice that follows.
    DataEvent(TDataEvent::deUpdateState);
    if (Life.expired()) return;
    DataEvent(TDataEvent::deDataSetChange);
    if (Life.expired()) return;
    if (AfterOpen) {
        AfterOpen(this);
        if (Life.expired()) return;
    }
    DoAfterScroll();
}

void TDataSet::DoClose(bool Quiet) {
    auto Life = LifeToken();
    // A close posts what was typed; one that frees the dataset drops it.
    if (!Quiet) {
        LeaveEditing();
        // Posting and BeforeClose both run handlers, which may close or free the dataset; going on
        // would then close it a second time.
        if (Life.expired() || !Active()) return;
    }
    FOldRecord.reset();
    FModified = FAppending = false;
    if (!Quiet && BeforeClose) {
        BeforeClose(this);
        if (Life.expired() || !Active()) return;
    }
    FState = TDataSetState::dsInactive;
    FRecords.Clear();
    ForgetPosition();
    try {
        InternalClose();
    } catch (...) {
        // Closing never fails: a lost connection is simply dropped.
    }
    if (!Quiet) {
        // Links hear of the close while the default fields still exist, so handlers can let go of
        // them. Links that miss this notice, as when controls are disabled, are told by
        // RemoveField in FreeDefaultFields.
        DataEvent(TDataEvent::deUpdateState);
        if (Life.expired()) return;
    }
    FreeDefaultFields();
    if (!Quiet && AfterClose) AfterClose(this);
}

// ---- TDataSet: the window and changes of the result ------------------------------------

int TDataSet::MaxBufferCount() const {
    // The widest link decides how many records the window must hold: a grid of 10 rows and an edit
    // of 1 give 10. Links of disabled sources count as well.
    int B = 1;
    for (TDataSource* S : FDataSources)
        for (TDataLink* L : S->FLinks) B = std::max(B, L->FBufferCount);
    return B;
}

// Works out the row the current record would take in each active link of several rows after a move
// by Distance, as UpdateRange first does. In a link of 5 rows with the record on row 3, a move of
// 4 gives 7, held to row 4. Links of one row are left out, as their row is always 0.
void TDataSet::ShownRows(int Distance, std::vector<TShownRows>& Out) const {
    Out.clear();
    for (TDataSource* S : FDataSources)
        for (TDataLink* L : S->FLinks)
            if (L->FActive && L->FBufferCount > 1)
                Out.push_back({L->FBufferCount, std::clamp(L->FActiveRecord + Distance, 0, L->FBufferCount - 1)});
}

int TDataSet::RecordsBefore() const { return FRecords.Before(); }
int TDataSet::RecordsAfter() const { return FRecords.After(); }

void TDataSet::Resync() {
    if (!Active()) return;
    // What was typed is posted before the records change under it.
    if (!LeaveEditing()) return;
    TBatchScope Batch(this);
    ForgetPosition();
    FRecords.StartAt({}, 0);
    DataEvent(TDataEvent::deDataSetChange);
}

// Replaces the result under the window. Apply makes the change and returns how to undo it; Place
// then chooses the new position from the record that was current. Apply runs before the window is
// saved and outside the try, so if it raises it must itself leave the old result in place. Quiet
// leaves out AfterScroll, but the links are told either way.
void TDataSet::ChangeResult(const std::function<TResultUndo()>& Apply,
                            const std::function<TResultPlace(const TRecordPtr& Current)>& Place, bool Quiet) {
    if (!LeaveEditing()) return;
    // A notice handler may free the dataset, or close (or re-open) it.
    auto Life = LifeToken();
    TRecordPtr Cur = CurrentRecord();
    TBatchScope Batch(this);
    TResultUndo Undo = Apply();
    TRecordWindow::TSaved Saved = FRecords.Save();
    try {
        TResultPlace P = Place(Cur);
        // The new result is counted afresh when asked; the same rows in
        // another order keep their count, only where they stand is new.
        if (P.SameRows)
            PositionForgotten();
        else
            ForgetPosition();
        if (P.Around)
            FRecords.StartAround(P.Around);
        else
            FRecords.StartAt(std::move(P.FirstPage), P.Asked);
        DataEvent(TDataEvent::deDataSetChange);
    } catch (...) {
        if (Life.expired()) throw;
        // The old window goes back only if Undo reports success and the dataset is still open;
        // otherwise its records would not belong to the result now in force.
        if (Undo() && Active()) {
            FRecords.Restore(std::move(Saved));
            try {
                DataEvent(TDataEvent::deDataSetChange);
            } catch (...) {
                // The failure that undid the change is the one to report.
            }
        }
        throw;
    }
    if (Life.expired()) return;
    Cur.reset();
    FRecords.Discard(std::move(Saved));
    if (!Quiet) DoAfterScroll();
}

void TDataSet::Refresh() {
    CheckActive("Refresh");
    if (!LeaveEditing()) return;
    // RefreshRecords picks the record to stand around from the one that was current. The call is
    // quiet, so the links redraw but AfterScroll is not raised.
    ChangeResult([&] { return Rerun(); },
                 [&](const TRecordPtr& Cur) {
                     TResultPlace P;
                     P.Around = RefreshRecords(Cur.get());
                     return P;
                 },
                 true);
}

// ---- TDataSet: navigation ---------------------------------------------------------------

void TDataSet::DoBeforeScroll() {
    if (BeforeScroll) BeforeScroll(this);
}

void TDataSet::DoAfterScroll() {
    if (AfterScroll) AfterScroll(this);
}

void TDataSet::First() {
    CheckActive("First");
    if (!LeaveEditing()) return;
    auto Life = LifeToken();
    TBatchScope Batch(this);
    DoBeforeScroll();
    // The BeforeScroll handler may have closed the dataset, leaving no records to move in.
    if (Life.expired() || !Active()) return;
    FRecords.ToFirst();
    DataEvent(TDataEvent::deDataSetChange);
    if (Life.expired()) return;
    DoAfterScroll();
}

void TDataSet::Last() {
    CheckActive("Last");
    if (!LeaveEditing()) return;
    auto Life = LifeToken();
    TBatchScope Batch(this);
    DoBeforeScroll();
    if (Life.expired() || !Active()) return;
    FRecords.ToLast();
    DataEvent(TDataEvent::deDataSetChange);
    if (Life.expired()) return;
    DoAfterScroll();
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

// Returns the distance really moved, negative for backwards, which may be less than asked.
int TDataSet::MoveBy(int Distance) {
    // One step forward inside the window while browsing, heard by nobody (a
    // walk with the controls disabled and no scroll handlers), with no link
    // showing rows to keep filled: nothing to fetch and nothing to tell.
    if (Distance == 1 && FState == TDataSetState::dsBrowse && !FCalcRecord && FRecords.After() > 0 && !Heard() &&
        (FDataSources.empty() || MaxBufferCount() == 1)) [[likely]] {
        DoBeforeScroll();
        if (!FRecords.StepInside()) return 0;
        DoAfterScroll();
        return 1;
    }
    return MoveOther(Distance);
}

int TDataSet::MoveOther(int Distance) {
    // The same step watched: a notice may free or close the dataset.
    if (Distance == 1 && FState == TDataSetState::dsBrowse && !FCalcRecord && FRecords.After() > 0 &&
        MaxBufferCount() == 1) {
        auto Life = LifeToken();
        DoBeforeScroll();
        if (Life.expired() || !Active() || !FRecords.StepInside()) return 0;
        DataEvent(TDataEvent::deDataSetScroll, 1);
        if (Life.expired()) return 1;
        DoAfterScroll();
        return 1;
    }
    CheckActive("MoveBy");
    if (Distance == 0) return 0;
    if (!LeaveEditing()) return 0;
    // Both tests matter. On the last record with AtEOF still false the call goes on to Move, and
    // AfterScroll is raised even if Move returns 0.
    if ((Distance > 0 && FRecords.AtEOF() && FRecords.After() == 0) ||
        (Distance < 0 && FRecords.AtBOF() && FRecords.Before() == 0))
        return 0;
    auto Life = LifeToken();
    DoBeforeScroll();
    if (Life.expired() || !Active()) return 0;
    TBatchScope Batch(this);
    int Signed = FRecords.Move(Distance);
    if (Signed != 0) {
        // Links get the distance moved, not the one asked for. If MoveBy(10) gets only 3 records
        // on, a link of 5 rows with the record on row 1 shows it on row 4.
        DataEvent(TDataEvent::deDataSetScroll, Signed);
        if (Life.expired()) return Signed;
    }
    DoAfterScroll();
    return Signed;
}

int TDataSet::RecNo() const {
    if (!Active() || FRecords.Empty()) return 0;
    auto* Self = const_cast<TDataSet*>(this);
    TBatchScope Batch(Self);
    return int(Self->FRecords.RecNo());
}

int TDataSet::RecordCount() const {
    if (!Active()) return 0;
    // The count is worked out when asked for and remembered by the window until ForgetCount, so a
    // const call may change the window.
    auto* Self = const_cast<TDataSet*>(this);
    TBatchScope Batch(Self);
    return int(Self->FRecords.Count());
}

TField* TDataSet::FieldByName(const std::string& FieldName) const {
    TField* F = FindField(FieldName);
    if (!F) throw EDatabaseError(Prefix() + "Field '" + FieldName + "' not found.");
    return F;
}

void TDataSet::GetFieldNames(TStrings& List) const {
    List.BeginUpdate();
    List.Clear();
    for (TField* F : FFields) List.Add(F->FieldName());
    List.EndUpdate();
}

// ---- TDataSet: bookmarks and locate ----------------------------------------------------------

bool TDataSet::SameRecord(const TRecord& A, const TRecord& B) const { return &A == &B; }

TBookmark TDataSet::GetBookmark() const {
    TBookmark B;
    if (!Active()) return B;
    B.FRecord = CurrentRecord();
    if (B.FRecord) B.FOwner = this;
    return B;
}

// Reads the record again, so each call may cost a query, and the answer holds only for that
// moment.
bool TDataSet::BookmarkValid(const TBookmark& B) const {
    if (!Active() || B.Empty() || B.FOwner != this) return false;
    return const_cast<TDataSet*>(this)->FetchAgain(*B.FRecord) != nullptr;
}

// A failed read of the records around R leaves the window as it was.
bool TDataSet::MoveToRecord(const TRecordPtr& R) {
    auto Life = LifeToken();
    DoBeforeScroll();
    // False means that BeforeScroll's handler closed or freed the dataset before the move. Once
    // the window has moved the result is true, even if a later handler frees the dataset.
    if (Life.expired() || !Active()) return false;
    TRecordWindow::TSaved Saved = FRecords.Save();
    try {
        FRecords.MoveTo(R);
    } catch (...) {
        FRecords.Restore(std::move(Saved));
        throw;
    }
    FRecords.Discard(std::move(Saved));
    DataEvent(TDataEvent::deDataSetChange);
    if (Life.expired()) return true;
    DoAfterScroll();
    return true;
}

void TDataSet::GotoBookmark(const TBookmark& B) {
    CheckActive("GotoBookmark");
    if (!LeaveEditing()) return;
    TBatchScope Batch(this);
    if (B.Empty()) return;
    if (B.FOwner != this) throw EDatabaseError(Prefix() + "Invalid bookmark.");
    // Asked of the database even while the window holds the record: another
    // user may have deleted it since it was read.
    TRecordPtr R = FetchAgain(*B.FRecord);
    if (!R) throw EDatabaseError(Prefix() + "Record not found.");
    MoveToRecord(R);
}

// Null matches nothing, not even an empty text. Strings, blobs and dates are compared as the text
// ValueToText gives, so a date must be written in that form. With loPartialKey, "Smi" finds
// "Smith" and an empty Value finds every value that is not null. Other types compare as numbers
// and ignore the options, so "10" finds 10.0.
bool TDataSet::MatchValue(const TField& F, const TDbValue& V, const std::string& Value, TLocateOptions Options) {
    if (V.IsNull()) return false;
    TFieldType T = F.DataType();
    if (IsStringType(T) || T == TFieldType::ftBlob || T == TFieldType::ftDate || T == TFieldType::ftTime ||
        T == TFieldType::ftDateTime || T == TFieldType::ftTimeStamp) {
        std::string S = ValueToText(T, V);
        bool Insensitive = Options.Contains(TLocateOption::loCaseInsensitive);
        std::string A = Insensitive ? UnicodeUpperCase(S) : S;
        std::string B = Insensitive ? UnicodeUpperCase(Value) : Value;
        if (Options.Contains(TLocateOption::loPartialKey)) return A.compare(0, B.size(), B) == 0;
        return A == B;
    }
    TDbValue Want;
    // Text that is no value of the type matches only that very text, which
    // a local column of numeric affinity may hold beside its numbers.
    if (!TryTextToValue(T, Value, Want)) return V.Kind() == TDbValueKind::Text && V.AsText() == Value;
    // Whole numbers are compared as such, because a double cannot tell 9007199254740993 from
    // 9007199254740992.
    if (Want.Kind() == TDbValueKind::Integer && V.Kind() == TDbValueKind::Integer)
        return Want.AsInteger() == V.AsInteger();
    double X = Want.Kind() == TDbValueKind::Integer ? double(Want.AsInteger()) : Want.AsFloat();
    double Y;
    if (V.Kind() == TDbValueKind::Integer)
        Y = double(V.AsInteger());
    else if (V.Kind() == TDbValueKind::Float)
        Y = V.AsFloat();
    else if (T == TFieldType::ftBoolean) {
        bool B;
        if (!ParseBool(V.AsText(), B)) return false;
        Y = B;
    } else if (!ParseFloat(V.AsText(), Y))
        return false;
    return X == Y;
}

// Points FCalcRecord at R so that the field reads R instead of the current record. The former
// pointer is put back, not cleared, since the call may come from within a calculation for another
// record.
const TDbValue& TDataSet::RecordValue(TRecord& R, const TField& F) {
    TRecord* Saved = FCalcRecord;
    FCalcRecord = &R;
    const TDbValue* V = nullptr;
    try {
        V = &F.Value();
    } catch (...) {
        FCalcRecord = Saved;
        throw;
    }
    FCalcRecord = Saved;
    return *V;
}

// Steps through the records with the fetch hooks, leaving the position alone.
TRecordPtr TDataSet::FindFirst(TField& Field, const std::string& Value, TLocateOptions Options) {
    TRecordList Page;
    FetchFirst(TRecordWindow::KMinPage, Page);
    int Size = TRecordWindow::KMinPage;
    while (!Page.empty()) {
        for (auto& R : Page)
            if (MatchValue(Field, RecordValue(*R, Field), Value, Options)) return R;
        // A page shorter than asked for is the last one. When the records end exactly on a full
        // page, the next fetch comes back empty and ends the loop.
        if (int(Page.size()) < Size) break;
        TRecordPtr Last = Page.back();
        Page.clear();
        Size = std::min(Size * 2, TRecordWindow::KMaxPage);
        FetchAfter(*Last, Size, Page);
    }
    return nullptr;
}

// Searches from the first record, not from the current one. Without a match the position stays and
// no scroll event is raised, though a pending edit has already been settled.
bool TDataSet::Locate(const std::string& KeyField, const std::string& Value, TLocateOptions Options) {
    CheckActive("Locate");
    if (!LeaveEditing()) return false;
    TBatchScope Batch(this);
    TField* F = FieldByName(KeyField);
    TRecordPtr R = FindFirst(*F, Value, Options);
    return R && MoveToRecord(R);
}

// Neither moves the position nor settles an edit, so CalculateFields can call it on another
// dataset. Every key must match in full and in the same case. When nothing is found, Result and
// IsNull are left as they were.
bool TDataSet::Lookup(const std::string& KeyFields, const std::vector<std::string>& Values,
                      const std::string& ResultField, std::string& Result, bool& IsNull) {
    CheckActive("Lookup");
    std::vector<std::string> Names = SplitFieldNames(KeyFields);
    if (Names.size() != Values.size() || Names.empty())
        throw EDatabaseError(Prefix() + "Lookup() takes one value per key field.");
    std::vector<TField*> Keys;
    for (auto& N : Names) Keys.push_back(FieldByName(N));
    TField* Res = FieldByName(ResultField);
    TRecordList Page;
    FetchFirst(TRecordWindow::KMinPage, Page);
    int Size = TRecordWindow::KMinPage;
    while (!Page.empty()) {
        for (auto& R : Page) {
            bool All = true;
            for (size_t I = 0; I < Keys.size() && All; ++I)
                All = MatchValue(*Keys[I], RecordValue(*R, *Keys[I]), Values[I], {});
            if (All) {
                const TDbValue& V = RecordValue(*R, *Res);
                IsNull = V.IsNull();
                Result = ValueToText(Res->DataType(), V);
                return true;
            }
        }
        if (int(Page.size()) < Size) break;
        TRecordPtr Last = Page.back();
        Page.clear();
        Size = std::min(Size * 2, TRecordWindow::KMaxPage);
        FetchAfter(*Last, Size, Page);
    }
    return false;
}

// ---- TDataSet: calculated fields ------------------------------------------------------------

void TDataSet::CalculateFields(TRecord& R) {
    // Marked done and filled with nulls before any lookup or handler runs, so the slots exist when
    // they are written. A failure leaves the record marked, with the values found so far.
    R.CalcDone = true;
    R.Calc.assign(size_t(FCalcSlots), TDbValue());
    if (FCalcSlots == 0) return;
    TRecord* SavedRecord = FCalcRecord;
    TDataSetState SavedState = FState;
    FCalcRecord = &R;
    // A lookup's dataset or OnCalcFields may free this dataset, and R with it.
    auto Life = LifeToken();
    try {
        for (TField* F : FFields) {
            if (F->FFieldKind != TFieldKind::fkLookup || !F->FLookupDataSet || !F->FLookupDataSet->Active())
                continue;
            std::vector<std::string> Keys = SplitFieldNames(F->FKeyFields), Values;
            // A lookup field without key fields counts as having a null key, so it stays null and
            // no search is made.
            bool AnyNull = Keys.empty();
            for (auto& K : Keys) {
                TField* KF = FieldByName(K);
                if (KF->IsNull()) AnyNull = true;
                Values.push_back(KF->AsString());
            }
            if (AnyNull) continue;
            std::string Result;
            bool Null = true;
            bool Found = F->FLookupDataSet->Lookup(F->FLookupKeyFields, Values, F->FLookupResultField, Result, Null);
            if (Life.expired()) return;
            if (Found && !Null) R.Calc[size_t(F->FSlot)] = TDbValue::Text(Result);
        }
        if (OnCalcFields) {
            // Runs after the lookups, so the handler can use their values. The state is
            // dsCalcFields only for the length of the event.
            FState = TDataSetState::dsCalcFields;
            OnCalcFields(this);
            if (Life.expired()) return;
        }
    } catch (...) {
        // Once the dataset is freed its members must not be written, so the error goes on without
        // restoring them.
        if (Life.expired()) throw;
        FState = SavedState;
        FCalcRecord = SavedRecord;
        throw;
    }
    FState = SavedState;
    FCalcRecord = SavedRecord;
}

// ---- TDataSet: notices ---------------------------------------------------------------------

void TDataSet::DisableControls() {
    // Calls nest. Only the outermost notes whether the dataset was open, for EnableControls to
    // compare with.
    if (FDisableCount++ == 0) FDisabledActive = Active();
}

void TDataSet::EnableControls() {
    if (FDisableCount == 0) return;
    if (--FDisableCount > 0) return;
    // Makes up for the notices held back: one state notice if the dataset was opened or closed
    // meanwhile, then one data change that stands for all the moves and writes.
    if (FDisabledActive != Active()) {
        auto Life = LifeToken();
        SendToLinks(TDataEvent::deUpdateState, 0);
        if (Life.expired()) return;
    }
    if (Active()) SendToLinks(TDataEvent::deDataSetChange, 0);
}

void TDataSet::DataEvent(TDataEvent Event, int Info) {
    // This and the forgotten count come before the disabled test, because the window must stay
    // right even when no link is told. A row chosen by SetActiveRecord does not outlast a notice;
    // the links reset their FShownRecord in the same way.
    FRecords.SetShownOffset(0);
    if (Event == TDataEvent::deDataSetChange) FRecords.ForgetCount();
    if (FDisableCount > 0) return;
    SendToLinks(Event, Info);
}

bool TDataSet::Heard() const {
    return BeforeScroll || AfterScroll || (FDisableCount == 0 && !FDataSources.empty());
}

void TDataSet::SendToLinks(TDataEvent Event, int Info) {
    if (FDataSources.empty()) return;
    if (FDataSources.size() == 1) {
        // Nothing is touched after this call, so the handler may free the source or the dataset
        // without a copy or a life test here.
        FDataSources.front()->DataEvent(Event, Info);
        return;
    }
    // A handler may disconnect sources, free them or free the dataset: the
    // sources as they were are told in turn while they are still attached,
    // and the walk ends with the dataset.
    auto Life = LifeToken();
    std::vector<TDataSource*> Sources = FDataSources;
    for (TDataSource* S : Sources) {
        if (Life.expired()) return;
        if (std::find(FDataSources.begin(), FDataSources.end(), S) != FDataSources.end()) S->DataEvent(Event, Info);
    }
}

// Called when a source or link joins or a link changes its row count, as the window may then hold
// too few records around the current one.
void TDataSet::LinkBufferChanged() {
    if (!Active() || FRecords.Empty()) return;
    TBatchScope Batch(this);
    FRecords.EnsureAround();
}

void TDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    // CalculateFields skips lookup fields without a dataset, so they read as null from here on
    // instead of reaching a freed one.
    for (TField* F : FFields)
        if (F->FLookupDataSet == AComponent) F->FLookupDataSet = nullptr;
}

} // namespace platform
