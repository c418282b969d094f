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

/// OnRelate of TDBFieldComboBox. RelateTarget: the related component,
/// possibly none. A handler that sets DefaultRelating to false skips the
/// built-in relating.
using TRelateEvent = platform::Event<void(platform::TComponent* Sender, platform::TComponent* RelateTarget,
                                          bool& DefaultRelating)>;

/// A combo box of a dataset's field names; the chosen name goes to a
/// related component (see the file's opening comment).
///
/// The list holds the fields of the kinds in FieldKinds, in the dataset's
/// field order, and is read again each time it opens. A pick, or Enter
/// after typing, relates; typing alone does not. The text is not checked
/// against the list: a locate edit then searches nothing.
class TDBFieldComboBox : public platform::TCustomComboBox {
    VELT_CLASS(TDBFieldComboBox, platform::TCustomComboBox)
public:
    /// Lists nothing until it has an open dataset.
    explicit TDBFieldComboBox(platform::TComponent* AOwner);
    ~TDBFieldComboBox() override;

    /// None at first. Setting it fills the list from an open dataset and
    /// empties the text.
    ///@{
    platform::TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(platform::TDataSource* Value);
    ///@}
    /// Default {fkData}: the kinds of field listed; add fkCalculated or
    /// fkLookup to offer those too. Read when the list is next filled.
    ///@{
    platform::TFieldKinds FieldKinds() const { return FFieldKinds; }
    void SetFieldKinds(platform::TFieldKinds Value) { FFieldKinds = Value; }
    ///@}
    /// None at first: the component the chosen name goes to. Built in is a
    /// TDBLocateEdit on the same data source, whose DataField it sets.
    ///@{
    /// Referenced, not owned; cleared when it is freed.
    platform::TComponent* RelatedComponent() const { return FRelatedComponent; }
    void SetRelatedComponent(platform::TComponent* Value);
    ///@}

    /// Raised at each pick and each Enter, before the built-in relating,
    /// with RelatedComponent; relate anything else here.
    TRelateEvent OnRelate;

    /// Refills the list from an open dataset; otherwise leaves it alone.
    void FillItems();

    /// Refills the list before it opens.
    void DropDown() override;
    /// A pick relates.
    void Click() override;
    /// Enter relates the typed text.
    void KeyDown(int& Key, platform::TShiftState Shift) override;

protected:
    /// Forgets the data source and the related component as they go.
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;
    /// Hands the text on to the related component: OnRelate first, then,
    /// unless it declined, a locate edit on the same data source.
    virtual void Relate();

private:
    std::unique_ptr<platform::TDataLink> FDataLink;
    platform::TFieldKinds FFieldKinds;
    platform::TComponent* FRelatedComponent = nullptr;
};

/// Registration of TDBFieldComboBox.
namespace DBFieldComboBox {
/// Puts TDBFieldComboBox on the palette page "Velt".
void Register();
} // namespace DBFieldComboBox

} // namespace velt
