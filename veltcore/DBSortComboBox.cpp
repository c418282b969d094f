// The sort combo box.
//
// Sections: construction and properties; the list; sorting; following
// order changes made elsewhere.
#include "veltcore/DBSortComboBox.h"

#include "platform/controls/Keyboard.h"
#include "platform/design/Designer.h"
#include "veltcore/Velt_SharedInternal.h"

namespace velt {

using namespace platform;

namespace {

// Whether List equals the master fields M or begins with M and ";".
bool LeadsWith(const std::string& List, const std::string& M) {
    if (List == M) return true;
    return List.size() > M.size() && List.compare(0, M.size(), M) == 0 && List[M.size()] == ';';
}

bool IsSortableField(const TField* F) { return F->FieldKind() == TFieldKind::fkData && !F->IsBlob(); }

} // namespace

// ---- construction and properties -------------------------------------------

VELT_PUBLISHED(TDBSortComboBox, TCustomComboBox, P) {
    using T = TDBSortComboBox;
    PublishComboBoxProperties(P);
    P.Bool("AutoUpdate", &T::AutoUpdate, &T::SetAutoUpdate)
     .Ref<TDataSource>("DataSource", &T::DataSource, &T::SetDataSource)
     .Bool("ReopenAfterError", &T::ReopenAfterError, &T::SetReopenAfterError)
     .Bool("StrictServerIndexing", &T::StrictServerIndexing, &T::SetStrictServerIndexing)
     .Event("AfterSortChange", &T::AfterSortChange)
     .Event("OnSort", &T::OnSort);
}

TDBSortComboBox::TDBSortComboBox(TComponent* AOwner)
    : TCustomComboBox(AOwner), FDataLink(std::make_unique<TSortDataLink>()) {
    FDataLink->OnSortChange.Bind(this, &TDBSortComboBox::DoAfterSortChange);
}

TDBSortComboBox::~TDBSortComboBox() { FDataLink.reset(); }

void TDBSortComboBox::SetDataSource(TDataSource* Value) {
    TDataSource* Old = DataSource();
    if (Old && Old != Value) RemoveFreeNotification(Old);
    FDataLink->SetDataSource(Value);
    if (Value) FreeNotification(Value);
    Refresh();
}

void TDBSortComboBox::SetAutoUpdate(bool Value) {
    FAutoUpdate = Value;
    if (Value) Refresh();
}

bool TDBSortComboBox::IsValidTableDataSource() const {
    TDataSource* S = DataSource();
    return S && S->DataSet() && dynamic_cast<TTable*>(S->DataSet());
}

void TDBSortComboBox::Refresh() {
    TCustomComboBox::Refresh();
    if (IsValidTableDataSource()) SetText(ExtractSortFieldNames(DataSource()->DataSet()));
}

void TDBSortComboBox::Notification(TComponent* AComponent, TOperation Operation) {
    TCustomComboBox::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove || !AComponent) return;
    if (AComponent == DataSource()) SetDataSource(nullptr);
}

// ---- the list ----------------------------------------------------------------

void TDBSortComboBox::DropDown() {
    TDataSource* S = DataSource();
    if (S && S->DataSet()) FillItems(S->DataSet());
    TCustomComboBox::DropDown();
}

// Only what the dataset already holds; a table's index definitions are read
// from the catalogue, as the list of a sequenced table must show them.
void TDBSortComboBox::FillItems(TDataSet* DataSet) {
    TStrings* L = Items();
    L->BeginUpdate();
    struct TEndUpdate {
        TStrings* L;
        ~TEndUpdate() { L->EndUpdate(); }
    } End{L};
    auto* Table = dynamic_cast<TTable*>(DataSet);
    if (!Table) {
        L->Clear();
        for (TField* F : *DataSet->Fields())
            if (IsSortableField(F)) L->Add(F->FieldName());
        return;
    }
    // A detail table's orders lead with its own fields of the master link.
    std::string M = LeadingSortFieldNames(Table);
    if (Table->IsSequenced() || FStrictServerIndexing) {
        TIndexDefs* Defs = Table->IndexDefs();
        Defs->Update();
        L->Clear();
        for (int I = 0; I < Defs->Count(); ++I) {
            const std::string& F = Defs->Items(I)->Fields();
            if (M.empty() || LeadsWith(F, M)) L->Add(F);
        }
        return;
    }
    L->Clear();
    for (TField* F : *Table->Fields()) {
        if (!IsSortableField(F)) continue;
        const std::string& N = F->FieldName();
        if (!M.empty())
            L->Add(N == M ? N : M + ";" + N);
        else
            L->Add(N);
    }
}

// ---- sorting -------------------------------------------------------------------

void TDBSortComboBox::Click() {
    auto Life = LifeToken();
    TCustomComboBox::Click();
    if (Life.expired()) return;
    Sort();
}

void TDBSortComboBox::KeyDown(int& Key, TShiftState Shift) {
    auto Life = LifeToken();
    TCustomComboBox::KeyDown(Key, Shift);
    if (Life.expired()) return;
    if (Key == VK_RETURN) Sort();
}

void TDBSortComboBox::Sort() {
    TDataSource* Source = DataSource();
    // Without a data source there is no dataset to hand on.
    if (!Source) return;
    if (IsValidTableDataSource()) {
        auto* Table = static_cast<TTable*>(Source->DataSet());
        try {
            std::string M = LeadingSortFieldNames(Table);
            if (!M.empty() && !LeadsWith(Text(), M)) SetText(Text().empty() ? M : M + ";" + Text());
            std::string Old = Table->IndexFieldNames();
            try {
                Table->SetIndexFieldNames(Text());
            } catch (...) {
                Table->SetIndexFieldNames(Old);
                throw;
            }
        } catch (const Exception&) {
            // A failure that closed the table leaves it open again, in its old
            // order, unless the source or the table went meanwhile.
            TDataSource* Now = DataSource();
            if (FReopenAfterError && Now == Source && Now->DataSet() == Table && !Table->Active()) Table->Open();
            throw;
        }
    }
    // Handlers ran meanwhile: the source is read again, and the text may
    // have followed the table's own report of the new order.
    Source = DataSource();
    if (Source) DoOnSort(Source->DataSet(), Text());
}

void TDBSortComboBox::DoOnSort(TDataSet* DataSet, const std::string& SortFieldNames) {
    if (OnSort) OnSort(this, DataSet, SortFieldNames);
}

// ---- following order changes made elsewhere ------------------------------------

void TDBSortComboBox::DoAfterSortChange(TObject* Sender, const std::string& OldFields, const std::string& NewFields,
                                        bool& Done) {
    (void)OldFields;
    (void)Done;
    if (!FAutoUpdate || !IsValidTableDataSource()) return;
    std::string First = NewFields.substr(0, NewFields.find(';'));
    int Found = -1;
    TStrings* L = Items();
    for (int I = 0; I < L->Count(); ++I) {
        if (L->Get(I) == NewFields) {
            Found = I;
            break;
        }
        if (L->Get(I) == First) Found = I;
    }
    if (Found >= 0) SetItemIndex(Found);
    SetText(NewFields);
    if (AfterSortChange) {
        auto* Link = dynamic_cast<TDataLink*>(Sender);
        AfterSortChange(Link ? Link->DataSet() : nullptr);
    }
}

// ---- registration ----------------------------------------------------------

namespace DBSortComboBox {
void Register() { platform::RegisterComponents("Velt", {&TDBSortComboBox::StaticClass()}); }
} // namespace DBSortComboBox

} // namespace velt
