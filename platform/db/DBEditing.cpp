// Changing data through a dataset: its editing states, Edit, Insert, Post,
// Cancel and Delete with their notices, and where the current record goes
// after a write.

#include "platform/db/DB.h"

#include "platform/db/DBInternal.h"

namespace platform {

namespace {

bool Editing(TDataSetState S) { return S == TDataSetState::dsEdit || S == TDataSetState::dsInsert; }

} // namespace

bool TDataSet::CanModify() const { return !FReadOnly && ReadOnlyReason().empty(); }

void TDataSet::CheckCanModify() const {
    if (FReadOnly) throw EDatabaseError(Prefix() + "Cannot modify a read-only dataset.");
    if (std::string Why = ReadOnlyReason(); !Why.empty()) throw EDatabaseError(Prefix() + Why);
}

void TDataSet::SetReadOnly(bool Value) { FReadOnly = Value; }

void TDataSet::InitNewRecord(TRecord& R) {
    size_t Width = 0;
    for (TField* F : FFields)
        if (F->FFieldKind == TFieldKind::fkData && F->FSlot >= 0) Width = std::max(Width, size_t(F->FSlot) + 1);
    R.Values.assign(Width, TDbValue());
}

void TDataSet::InternalPost(const TRecord*, TRecord&) {
    throw EDatabaseError(Prefix() + ReadOnlyReason());
}

void TDataSet::InternalDelete(const TRecord&) { throw EDatabaseError(Prefix() + ReadOnlyReason()); }

void TDataSet::SetState(TDataSetState Value) {
    if (Value == FState) return;
    FState = Value;
    DataEvent(TDataEvent::deUpdateState);
}

void TDataSet::UpdateRecord() {
    if (!Editing(FState)) return;
    // Sent while controls are disabled too: what was typed is never lost.
    FRecords.SetShownOffset(0);
    SendToLinks(TDataEvent::deUpdateRecord, 0);
}

void TDataSet::CheckBrowseMode() {
    CheckActive("CheckBrowseMode");
    if (!Editing(FState)) return;
    auto Life = LifeToken();
    UpdateRecord();
    if (Life.expired() || !Active() || !Editing(FState)) return;
    if (FModified)
        Post();
    else
        Cancel();
}

void TDataSet::Edit() {
    CheckActive("Edit");
    if (Editing(FState)) return;
    CheckCanModify();
    if (FRecords.Empty()) {
        Insert();
        return;
    }
    auto Life = LifeToken();
    if (BeforeEdit) {
        BeforeEdit(this);
        if (Life.expired() || !Active() || Editing(FState)) return;
    }
    // The window shows the copy being edited; the record as read stays
    // aside for OldValue, Cancel and the check that nobody changed the row.
    TRecordPtr Copy = NewRecord();
    TRecordPtr Cur = CurrentRecord();
    Copy->Values = Cur->Values;
    Copy->Seq = Cur->Seq;
    FOldRecord = FRecords.ReplaceCurrent(std::move(Copy));
    FModified = false;
    SetState(TDataSetState::dsEdit);
    if (Life.expired()) return;
    DataEvent(TDataEvent::deRecordChange);
    if (Life.expired()) return;
    if (AfterEdit) AfterEdit(this);
}

void TDataSet::Insert() { BeginInsert(false); }

void TDataSet::Append() { BeginInsert(true); }

void TDataSet::BeginInsert(bool AtEnd) {
    CheckActive(AtEnd ? "Append" : "Insert");
    CheckCanModify();
    if (!LeaveEditing()) return;
    auto Life = LifeToken();
    if (BeforeInsert) {
        BeforeInsert(this);
        if (Life.expired() || !Active() || Editing(FState)) return;
    }
    if (AtEnd) {
        TBatchScope Batch(this);
        FRecords.ToLast();
    }
    TRecordPtr R = NewRecord();
    InitNewRecord(*R);
    FRecords.InsertCurrent(std::move(R), AtEnd);
    FOldRecord.reset();
    FAppending = AtEnd;
    FModified = false;
    SetState(TDataSetState::dsInsert);
    if (Life.expired()) return;
    DataEvent(TDataEvent::deDataSetChange);
    if (Life.expired()) return;
    if (OnNewRecord) {
        OnNewRecord(this);
        if (Life.expired() || FState != TDataSetState::dsInsert) return;
        // Values set by the handler are defaults, not the user's typing.
        FModified = false;
    }
    if (AfterInsert) AfterInsert(this);
}

void TDataSet::Cancel() {
    CheckActive("Cancel");
    if (!Editing(FState)) return;
    auto Life = LifeToken();
    if (BeforeCancel) {
        BeforeCancel(this);
        if (Life.expired() || !Active() || !Editing(FState)) return;
    }
    if (FState == TDataSetState::dsEdit)
        Recycle(FRecords.ReplaceCurrent(std::move(FOldRecord)));
    else
        FRecords.RemoveCurrent();
    FOldRecord.reset();
    FModified = false;
    FAppending = false;
    SetState(TDataSetState::dsBrowse);
    if (Life.expired()) return;
    DataEvent(TDataEvent::deDataSetChange);
    if (Life.expired()) return;
    if (AfterCancel) AfterCancel(this);
}

void TDataSet::RunWrite(const std::function<void()>& Write, TDataSetErrorEvent& Handler) {
    auto Life = LifeToken();
    for (;;) {
        try {
            TBatchScope Batch(this);
            Write();
            return;
        } catch (EDatabaseError& E) {
            if (!Handler || Life.expired()) throw;
            TDataAction Action = TDataAction::daFail;
            Handler(this, E, Action);
            if (Life.expired()) throw;
            if (Action == TDataAction::daRetry) continue;
            if (Action == TDataAction::daAbort) throw EAbort();
            throw;
        }
    }
}

void TDataSet::Post() {
    CheckActive("Post");
    if (!Editing(FState)) return;
    auto Life = LifeToken();
    // What a control holds, typed but not yet written, goes into the record.
    UpdateRecord();
    if (Life.expired() || !Active() || !Editing(FState)) return;
    if (BeforePost) {
        BeforePost(this);
        if (Life.expired() || !Active() || !Editing(FState)) return;
    }
    TRecordPtr R = CurrentRecord();
    for (TField* F : FFields)
        if (F->FRequired && F->FFieldKind == TFieldKind::fkData && F->FSlot >= 0 &&
            R->Values[size_t(F->FSlot)].IsNull())
            throw EDatabaseError(Prefix() + "Field '" + F->FFieldName + "' must have a value.");
    // What was typed stays in the window's copy until the write has stood.
    RunWrite([&] { InternalPost(FOldRecord.get(), *R); }, OnPostError);
    if (Life.expired()) return;
    TRecordPtr Old = std::move(FOldRecord);
    FModified = false;
    FAppending = false;
    R->Calc.clear();
    R->CalcDone = false;
    FState = TDataSetState::dsBrowse;
    // The row is written: a failure to read where it now stands leaves the
    // written record on show and goes on to the caller.
    try {
        // A record inserted into the result counts; an edited one the
        // filter or master now keeps out no longer does.
        bool Stands = PlaceAfterWrite(R, nullptr);
        if (!Old && Stands) PositionCountChanged(1);
        if (Old && !Stands) PositionCountChanged(-1);
    } catch (...) {
        if (!Life.expired()) DataEvent(TDataEvent::deUpdateState);
        throw;
    }
    if (Life.expired()) return;
    DataEvent(TDataEvent::deUpdateState);
    if (Life.expired()) return;
    if (AfterPost) AfterPost(this);
}

void TDataSet::Delete() {
    CheckActive("Delete");
    if (FState == TDataSetState::dsInsert) {
        Cancel();
        return;
    }
    if (FRecords.Empty()) throw EDatabaseError(Prefix() + "Cannot perform this operation on an empty dataset.");
    CheckCanModify();
    auto Life = LifeToken();
    if (FState == TDataSetState::dsEdit) {
        Cancel();
        if (Life.expired() || !Active() || Editing(FState)) return;
    }
    if (BeforeDelete) {
        BeforeDelete(this);
        if (Life.expired() || !Active() || Editing(FState) || FRecords.Empty()) return;
    }
    TRecordPtr R = CurrentRecord();
    RunWrite([&] { InternalDelete(*R); }, OnDeleteError);
    if (Life.expired()) return;
    PositionCountChanged(-1);
    try {
        PlaceAfterWrite(nullptr, R);
    } catch (...) {
        // The row is gone: a failure to read its neighbour leaves it on
        // show no longer.
        if (Life.expired()) throw;
        FRecords.RemoveCurrent();
        DataEvent(TDataEvent::deDataSetChange);
        throw;
    }
    if (Life.expired()) return;
    if (AfterDelete) AfterDelete(this);
}

// Written: the record now in the database; Gone: the record deleted. The
// window is rebuilt around the record that stands for it in the result.
bool TDataSet::PlaceAfterWrite(const TRecordPtr& Written, const TRecordPtr& Gone) {
    TBatchScope Batch(this);
    const TRecord& From = Written ? *Written : *Gone;
    TRecordPtr At = Written ? FetchAgain(*Written) : nullptr;
    bool Stands = At != nullptr;
    if (!At) {
        TRecordList L;
        FetchAfter(From, 1, L);
        if (L.empty()) FetchBefore(From, 1, L);
        if (!L.empty()) At = L[0];
    }
    if (At)
        FRecords.StartAround(At);
    else
        FRecords.StartAt({}, 0);
    DataEvent(TDataEvent::deDataSetChange);
    return Stands;
}

} // namespace platform
