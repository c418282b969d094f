// Data sources and data links: how a dataset's notices reach the controls
// that show it, and the rows a link showing several records reads.

#include <algorithm>

#include "platform/db/DBInternal.h"

namespace platform {

// ---- TDataSource -------------------------------------------------------------------------

VELT_PUBLISHED(TDataSource, TComponent, P) {
    P.Ref<TDataSet>("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet)
     .Bool("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled)
     .Event("OnDataChange", &TDataSource::OnDataChange)
     .Event("OnStateChange", &TDataSource::OnStateChange);
}

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
    // The removal notice goes out while the links still hold the source, so
    // the components they serve recognise it; links left after it lose
    // their source and hear that they are inactive.
    NotifyRemoval();
    while (!FLinks.empty()) {
        TDataLink* L = FLinks.back();
        FLinks.pop_back();
        L->FDataSource = nullptr;
        L->UpdateState();
    }
    if (FDataSet) {
        auto& V = FDataSet->FDataSources;
        V.erase(std::remove(V.begin(), V.end(), this), V.end());
        FDataSet = nullptr;
    }
}

TDataSetState TDataSource::State() const {
    return FDataSet && FEnabled ? FDataSet->State() : TDataSetState::dsInactive;
}

void TDataSource::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    if (Value && Value->Active()) CheckLinks(Value, FEnabled);
    TDataSetState Old = State();
    if (FDataSet) {
        auto& V = FDataSet->FDataSources;
        V.erase(std::remove(V.begin(), V.end(), this), V.end());
        RemoveFreeNotification(FDataSet);
    }
    FDataSet = Value;
    if (Value) {
        Value->FDataSources.push_back(this);
        FreeNotification(Value);
        Value->LinkBufferChanged();
    }
    if (!NotifyLinksActive()) return;
    if (State() != Old && OnStateChange) OnStateChange(this);
}

void TDataSource::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    if (Value && FDataSet && FDataSet->Active()) CheckLinks(FDataSet, true);
    TDataSetState Old = State();
    FEnabled = Value;
    if (!NotifyLinksActive()) return;
    if (State() != Old && OnStateChange) OnStateChange(this);
}

bool TDataSource::NotifyLinksActive() {
    auto Life = LifeToken();
    std::vector<TDataLink*> Links = FLinks;
    for (TDataLink* L : Links) {
        if (Life.expired()) return false;
        if (std::find(FLinks.begin(), FLinks.end(), L) != FLinks.end()) L->UpdateState();
    }
    return !Life.expired();
}

void TDataSource::CheckLinks(const TDataSet* DataSet, bool Enabled) const {
    if (!DataSet || !Enabled) return;
    for (TDataLink* L : FLinks) L->CheckDataSet(*DataSet);
}

void TDataSource::DataEvent(TDataEvent Event, int Info) {
    if (Event == TDataEvent::deUpdateState) {
        if (!NotifyLinksActive()) return;
        if (OnStateChange) OnStateChange(this);
        return;
    }
    if (!FEnabled) return;
    // A link's handler may free other links, this source or the dataset, or
    // give the source another dataset: the links as they were are told in
    // turn while they are still attached, and the walk ends when the source
    // goes or no longer shows the dataset that raised the notice.
    auto Life = LifeToken();
    TDataSet* From = FDataSet;
    auto Gone = [&] { return Life.expired() || FDataSet != From; };
    if (FLinks.size() == 1) {
        // One link, told without a copy: a scroll of a single grid.
        FLinks.front()->DataEvent(Event, Info);
        if (Gone()) return;
    } else {
        std::vector<TDataLink*> Links = FLinks;
        for (TDataLink* L : Links) {
            if (std::find(FLinks.begin(), FLinks.end(), L) == FLinks.end()) continue;
            L->DataEvent(Event, Info);
            if (Gone()) return;
        }
    }
    if (OnDataChange && Event != TDataEvent::deUpdateRecord) OnDataChange(this, nullptr);
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FDataSet) SetDataSet(nullptr);
}

// ---- TDataLink and TFieldDataLink ----------------------------------------------------------

TDataLink::~TDataLink() {
    if (FDataSource) {
        auto& V = FDataSource->FLinks;
        V.erase(std::remove(V.begin(), V.end(), this), V.end());
        FDataSource = nullptr;
    }
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

void TDataLink::SetDataSource(TDataSource* Value) {
    if (Value == FDataSource) return;
    if (Value && Value->Enabled())
        if (TDataSet* D = Value->DataSet(); D && D->Active()) CheckDataSet(*D);
    if (FDataSource) {
        auto& V = FDataSource->FLinks;
        V.erase(std::remove(V.begin(), V.end(), this), V.end());
    }
    FDataSource = Value;
    if (Value) {
        Value->FLinks.push_back(this);
        if (TDataSet* D = Value->DataSet()) D->LinkBufferChanged();
    }
    UpdateState();
}

void TDataLink::UpdateState() {
    TDataSet* D = DataSet();
    bool NewActive = FDataSource && FDataSource->Enabled() && D && D->Active();
    if (NewActive != FActive) {
        FActive = NewActive;
        FActiveRecord = 0;
        if (FActive) UpdateRange(0);
        auto Life = LifeToken();
        ActiveChanged();
        if (Life.expired()) return;
    }
    bool NewEditing = FActive && (D->State() == TDataSetState::dsEdit || D->State() == TDataSetState::dsInsert);
    if (NewEditing == FEditing) return;
    FEditing = NewEditing;
    EditingChanged();
}

void TDataLink::SetBufferCount(int Value) {
    if (Value < 1) Value = 1;
    if (Value == FBufferCount) return;
    FBufferCount = Value;
    if (TDataSet* D = DataSet()) D->LinkBufferChanged();
    if (FActive) UpdateRange(0);
}

void TDataLink::UpdateRange(int Distance) {
    TDataSet* D = DataSet();
    if (!D || !D->Active()) {
        FActiveRecord = 0;
        return;
    }
    int B = FBufferCount;
    int A = std::clamp(FActiveRecord + Distance, 0, B - 1);
    int Before = D->RecordsBefore(), After = D->RecordsAfter();
    A = std::min(A, Before);
    // Rows below the current record run out at the end: show more above.
    if (After < B - 1 - A) A = std::max(A, std::min(Before, B - 1 - After));
    FActiveRecord = std::max(0, A);
}

int TDataLink::ActiveRecord() const { return FShownRecord >= 0 ? FShownRecord : FActiveRecord; }

void TDataLink::SetActiveRecord(int Value) {
    TDataSet* D = DataSet();
    if (!FActive || !D) return;
    if (Value < 0 || Value >= std::max(1, RecordCount()))
        throw Exception("TDataLink.SetActiveRecord() Record index out of range: " + std::to_string(Value) + ".");
    FShownRecord = Value == FActiveRecord ? -1 : Value;
    D->SetDisplayRecord(Value - FActiveRecord);
}

int TDataLink::RecordCount() const {
    TDataSet* D = DataSet();
    if (!FActive || !D || !D->Active() || D->IsEmpty()) return 0;
    return std::min(FBufferCount, FActiveRecord + 1 + D->RecordsAfter());
}

void TDataLink::UpdateRecord() {
    // The flag goes back even when the write is refused or frees the link.
    auto Life = LifeToken();
    FUpdating = true;
    try {
        UpdateData();
    } catch (...) {
        if (!Life.expired()) FUpdating = false;
        throw;
    }
    if (!Life.expired()) FUpdating = false;
}

void TDataLink::DataEvent(TDataEvent Event, int Info) {
    FShownRecord = -1;
    if (!FActive) return;
    switch (Event) {
    case TDataEvent::deUpdateRecord:
        UpdateRecord();
        break;
    case TDataEvent::deDataSetChange:
        UpdateRange(0);
        DataSetChanged();
        break;
    case TDataEvent::deDataSetScroll:
        UpdateRange(Info);
        DataSetScrolled(Info);
        break;
    case TDataEvent::deLayoutChange:
        UpdateRange(0);
        LayoutChanged();
        break;
    case TDataEvent::deRecordChange: {
        TDataSet* D = DataSet();
        RecordChanged(D ? D->FChangedField : nullptr);
        break;
    }
    case TDataEvent::deUpdateState: break;
    }
}

void TFieldDataLink::SetFieldName(const std::string& Value) {
    if (Value == FFieldName) return;
    FFieldName = Value;
    UpdateField();
}

void TFieldDataLink::SetReadOnly(bool Value) {
    if (Value == FReadOnly) return;
    FReadOnly = Value;
    // The control shows whether it can change the field.
    if (OnEditingChange) OnEditingChange(this);
}

bool TFieldDataLink::CanModify() const {
    if (FReadOnly || !FField || FField->ReadOnly() || FField->Calculated()) return false;
    TDataSet* D = DataSet();
    return D && D->CanModify();
}

bool TFieldDataLink::Edit() {
    if (!Editing() && CanModify()) DataSet()->Edit();
    return Editing();
}

void TFieldDataLink::Reset() { RecordChanged(nullptr); }

void TFieldDataLink::UpdateField() {
    TField* F = nullptr;
    if (Active() && !FFieldName.empty()) F = DataSet()->FieldByName(FFieldName);
    if (F != FField) {
        FField = F;
        RecordChanged(nullptr);
    }
}

void TFieldDataLink::ActiveChanged() {
    if (!Active()) FField = nullptr;
    auto Life = LifeToken();
    UpdateField();   // its data-change notice may free the link
    if (Life.expired()) return;
    if (OnActiveChange) OnActiveChange(this);
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField* Field) {
    if (Field != nullptr && Field != FField) return;
    // The link's own write comes back as a change of its field: what the
    // control shows is what it wrote.
    if (Field != nullptr && Updating()) return;
    FModified = false;
    if (OnDataChange) OnDataChange(this);
}

void TFieldDataLink::EditingChanged() {
    if (OnEditingChange) OnEditingChange(this);
}

void TFieldDataLink::UpdateData() {
    if (!FModified) return;
    if (FField && OnUpdateData) OnUpdateData(this);
    FModified = false;
}

void TFieldDataLink::FieldRemoved(TField* F) {
    if (F == FField) FField = nullptr;
}

} // namespace platform
