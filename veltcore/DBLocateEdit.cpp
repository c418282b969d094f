// The locate edit.
//
// Sections: construction and properties; searching; showing the current
// record; input.
//
// Two flags keep searching and showing apart: while a search runs, the
// record it makes current does not overwrite the typed text; while the edit
// shows a value (or clears), the text it writes does not start a search.
#include "veltcore/DBLocateEdit.h"

#include <exception>

#include "platform/controls/Keyboard.h"
#include "platform/design/Designer.h"
#include "veltcore/Velt_Shared.h"

namespace velt {

using namespace platform;

// ---- construction and properties -------------------------------------------

VELT_PUBLISHED(TDBLocateEdit, TCustomEdit, P) {
    using T = TDBLocateEdit;
    PublishEditProperties(P);
    P.Event("AfterLocate", &T::AfterLocate)
     .Enum<TAutoLocate>("AutoLocate", &T::AutoLocate, &T::SetAutoLocate)
     .Bool("AutoUpdate", &T::AutoUpdate, &T::SetAutoUpdate)
     .Text("DataField", &T::DataField, &T::SetDataField)
     .Ref<TDataSource>("DataSource", &T::DataSource, &T::SetDataSource)
     .SetOf<TLocateOptions>("LocateOptions", &T::LocateOptions, &T::SetLocateOptions);
}

TDBLocateEdit::TDBLocateEdit(TComponent* AOwner)
    : TCustomEdit(AOwner),
      FDataLink(std::make_unique<TFieldDataLink>()),
      FLocateOptions{TLocateOption::loCaseInsensitive, TLocateOption::loPartialKey} {
    FDataLink->OnDataChange.Bind(this, &TDBLocateEdit::DataChange);
    FDataLink->OnActiveChange.Bind(this, &TDBLocateEdit::DataChange);
}

TDBLocateEdit::~TDBLocateEdit() { FDataLink.reset(); }

void TDBLocateEdit::SetAutoUpdate(bool Value) {
    FAutoUpdate = Value;
    if (Value && !IsLoading()) UpdateText();
}

void TDBLocateEdit::SetDataField(const std::string& Value) {
    FDataLink->SetFieldName(Value);
    InternalUpdateText();
}

void TDBLocateEdit::SetDataSource(TDataSource* Value) {
    TDataSource* Old = DataSource();
    if (Old && Old != Value) RemoveFreeNotification(Old);
    FDataLink->SetDataSource(Value);
    if (Value) FreeNotification(Value);
    InternalUpdateText();
}

void TDBLocateEdit::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && AComponent && AComponent == DataSource()) SetDataSource(nullptr);
    TCustomEdit::Notification(AComponent, Operation);
}

std::string TDBLocateEdit::GetLocateField() const {
    if (!DataField().empty()) return DataField();
    return ExtractFirstSortFieldName(FDataLink->DataSet());
}

// ---- searching -----------------------------------------------------------------

bool TDBLocateEdit::Locate() {
    VELT_ASSERT(FDataLink);
    if (FUpdating) return false;
    TFlagScope Scope(FLocating, *this);
    FLastLocateResult = false;
    TDataSet* D = FDataLink->DataSet();
    if (Text().empty() || !D) return false;
    try {
        FLastLocateResult = D->Locate(GetLocateField(), Text(), FLocateOptions);
    } catch (const std::exception&) {
        // No search field, a field the dataset lacks, a value of the wrong
        // kind or a closed dataset: nothing found.
        FLastLocateResult = false;
    }
    bool Found = FLastLocateResult;
    DoAfterLocate();   // may free the edit
    return Found;
}

void TDBLocateEdit::DoAfterLocate() {
    if (AfterLocate) AfterLocate(this);
}

// ---- showing the current record ------------------------------------------------

void TDBLocateEdit::UpdateText() {
    if (FLocating) return;
    TFlagScope Scope(FUpdating, *this);
    VELT_ASSERT(FDataLink);
    TField* Field = nullptr;
    TDataSet* D = FDataLink->DataSet();
    // A closed dataset has no current record to show.
    if (D && D->Active()) {
        std::string Name = GetLocateField();
        if (!Name.empty()) Field = D->FindField(Name);
    }
    if (Field)
        SetText(Field->AsString());
    else
        ClearText();
}

void TDBLocateEdit::InternalUpdateText() {
    if (IsLoading()) return;
    if (FAutoUpdate)
        UpdateText();
    else
        ClearText();
}

void TDBLocateEdit::ClearText() {
    // What is shown instead of a value is no search key either.
    TFlagScope Scope(FUpdating, *this);
    SetText(IsDesigning() ? Name() : std::string());
}

void TDBLocateEdit::DataChange(TObject* Sender) {
    (void)Sender;
    if (FAutoUpdate) InternalUpdateText();
}

// ---- input -------------------------------------------------------------------------

void TDBLocateEdit::Change() {
    auto Life = LifeToken();
    TCustomEdit::Change();
    if (Life.expired()) return;
    if (FAutoLocate == TAutoLocate::alOnChange && !IsLoading()) Locate();
}

void TDBLocateEdit::KeyDown(int& Key, TShiftState Shift) {
    auto Life = LifeToken();
    TCustomEdit::KeyDown(Key, Shift);
    if (Life.expired() || Key != VK_RETURN) return;
    if (FAutoLocate == TAutoLocate::alReturnKey)
        Locate();
    else
        InternalUpdateText();
}

void TDBLocateEdit::DoExit() {
    auto Life = LifeToken();
    if (FAutoUpdate) InternalUpdateText();
    if (Life.expired()) return;
    TCustomEdit::DoExit();
}

// ---- registration ----------------------------------------------------------

namespace DBLocateEdit {
void Register() { platform::RegisterComponents("Velt", {&TDBLocateEdit::StaticClass()}); }
} // namespace DBLocateEdit

} // namespace velt
