// The field combo box.
#include "veltcore/DBFieldComboBox.h"

#include "platform/controls/Keyboard.h"
#include "platform/design/Designer.h"
#include "veltcore/DBLocateEdit.h"

namespace velt {

using namespace platform;

// Offers the field names of a dataset in a combo box and passes the chosen one to a related
// component. The data link leads to the dataset, FillItems() reads its fields of the wanted kinds,
// and Click() and KeyDown() end in Relate(). There OnRelate runs first, and a locate edit on the
// same data source then takes the text as its DataField unless the handler declined. Both
// referenced components are watched through free notifications, so Notification() can drop them
// when they are freed.
VELT_PUBLISHED(TDBFieldComboBox, TCustomComboBox, P) {
    using T = TDBFieldComboBox;
    PublishComboBoxProperties(P);
    P.Ref<TDataSource>("DataSource", &T::DataSource, &T::SetDataSource)
     .SetOf<TFieldKinds>("FieldKinds", &T::FieldKinds, &T::SetFieldKinds)
     .Ref<TComponent>("RelatedComponent", &T::RelatedComponent, &T::SetRelatedComponent)
     .Event("OnRelate", &T::OnRelate);
}

TDBFieldComboBox::TDBFieldComboBox(TComponent* AOwner)
    : TCustomComboBox(AOwner), FDataLink(std::make_unique<TDataLink>()), FFieldKinds{TFieldKind::fkData} {}

TDBFieldComboBox::~TDBFieldComboBox() { FDataLink.reset(); }

void TDBFieldComboBox::SetDataSource(TDataSource* Value) {
    // One watch serves both references when they name the same component.
    TDataSource* Old = DataSource();
    if (Old && Old != Value && Old != FRelatedComponent) RemoveFreeNotification(Old);
    FDataLink->SetDataSource(Value);
    if (Value) FreeNotification(Value);
    FillItems();
    SetText("");
}

void TDBFieldComboBox::SetRelatedComponent(TComponent* Value) {
    if (Value == FRelatedComponent) return;
    if (FRelatedComponent && FRelatedComponent != DataSource()) RemoveFreeNotification(FRelatedComponent);
    FRelatedComponent = Value;
    if (Value) FreeNotification(Value);
}

void TDBFieldComboBox::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && AComponent) {
        if (AComponent == DataSource()) SetDataSource(nullptr);
        if (AComponent == FRelatedComponent) FRelatedComponent = nullptr;
    }
    TCustomComboBox::Notification(AComponent, Operation);
}

void TDBFieldComboBox::FillItems() {
    TDataSet* D = FDataLink->DataSet();
    if (!D || !D->Active()) return;
    TStrings* L = Items();
    L->BeginUpdate();
    // Ends the update on every way out, so an exception while the fields are read cannot leave the
    // list in its updating state.
    struct TEndUpdate {
        TStrings* L;
        ~TEndUpdate() { L->EndUpdate(); }
    } End{L};
    L->Clear();
    for (TField* F : *D->Fields())
        if (FFieldKinds.Contains(F->FieldKind())) L->Add(F->FieldName());
}

void TDBFieldComboBox::DropDown() {
    FillItems();
    TCustomComboBox::DropDown();
}

void TDBFieldComboBox::Click() {
    // Handlers run by the base class may free this combo box; the token has expired then, and no
    // member may be touched afterwards.
    auto Life = LifeToken();
    TCustomComboBox::Click();
    if (Life.expired()) return;
    Relate();
}

void TDBFieldComboBox::KeyDown(int& Key, TShiftState Shift) {
    auto Life = LifeToken();
    TCustomComboBox::KeyDown(Key, Shift);
    if (Life.expired()) return;
    // Key is tested after the base class has seen it, so an Enter replaced with 0 there relates
    // nothing.
    if (Key == VK_RETURN) Relate();
}

void TDBFieldComboBox::Relate() {
    bool DefaultRelating = true;
    if (OnRelate) {
        auto Life = LifeToken();
        OnRelate(this, FRelatedComponent, DefaultRelating);
        if (Life.expired()) return;
    }
    // Read after the handler, which may have redirected it.
    if (!DefaultRelating || !FRelatedComponent) return;
    auto* Edit = dynamic_cast<TDBLocateEdit*>(FRelatedComponent);
    // A field name belongs to the dataset it was read from, hence the comparison of data sources.
    if (Edit && Edit->DataSource() == DataSource()) Edit->SetDataField(Text());
}

// ---- registration ----------------------------------------------------------

namespace DBFieldComboBox {
void Register() { platform::RegisterComponents("Velt", {&TDBFieldComboBox::StaticClass()}); }
} // namespace DBFieldComboBox

} // namespace velt
