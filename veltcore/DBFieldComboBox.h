// The field combo box: a combo box of a dataset's field names, of the kinds
// in FieldKinds. The chosen name goes to a related component: without
// further code, a locate edit on the same data source searches in that
// field; an OnRelate handler can relate it to anything else.
#pragma once

#include <memory>
#include <string>

#include "platform/controls/StdCtrls.h"
#include "platform/db/DB.h"

namespace velt {

// RelateTarget: the related component, possibly none. A handler that sets
// DefaultRelating to false skips the built-in relating.
using TRelateEvent = platform::Event<void(platform::TComponent* Sender, platform::TComponent* RelateTarget,
                                          bool& DefaultRelating)>;

class TDBFieldComboBox : public platform::TCustomComboBox {
    VELT_CLASS(TDBFieldComboBox, platform::TCustomComboBox)
public:
    explicit TDBFieldComboBox(platform::TComponent* AOwner);
    ~TDBFieldComboBox() override;

    platform::TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(platform::TDataSource* Value);
    platform::TFieldKinds FieldKinds() const { return FFieldKinds; }
    void SetFieldKinds(platform::TFieldKinds Value) { FFieldKinds = Value; }
    // Referenced, not owned; cleared when it is freed.
    platform::TComponent* RelatedComponent() const { return FRelatedComponent; }
    void SetRelatedComponent(platform::TComponent* Value);

    TRelateEvent OnRelate;

    // Refills the list from an open dataset; otherwise leaves it alone.
    void FillItems();

    void DropDown() override;
    void Click() override;
    void KeyDown(int& Key, platform::TShiftState Shift) override;

protected:
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;
    // Hands the text on to the related component.
    virtual void Relate();

private:
    std::unique_ptr<platform::TDataLink> FDataLink;
    platform::TFieldKinds FFieldKinds;
    platform::TComponent* FRelatedComponent = nullptr;
};

namespace DBFieldComboBox {
// Puts TDBFieldComboBox on the palette page "Velt".
void Register();
} // namespace DBFieldComboBox

} // namespace velt
