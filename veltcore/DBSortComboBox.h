// The sort combo box: a combo box of a dataset's possible orders. Picking an
// entry, or typing a field list and pressing Enter, sorts the dataset by it;
// a table is re-ordered here, any other dataset by the application's OnSort.
// While AutoUpdate is on, the box follows orders changed elsewhere.
#pragma once

#include <memory>
#include <string>

#include "platform/controls/StdCtrls.h"
#include "platform/db/DB.h"
#include "platform/db/DBTables.h"
#include "veltcore/Velt_Shared.h"

namespace velt {

/// OnSort of TDBSortComboBox. SortFieldNames: the field list just applied
/// (a table) or to be applied (any other dataset).
using TDBSortEvent = platform::Event<void(platform::TObject* Sender, platform::TDataSet* DataSet,
                                          const std::string& SortFieldNames)>;

/// A combo box of a dataset's possible orders; a pick, or a typed field
/// list and Enter, sorts by it.
///
/// The list is read each time it opens. A local table, or a server table
/// under StrictServerIndexing, offers its indexes' field lists, so every
/// entry can be sorted by; another server table offers each sortable field
/// alone; any other dataset its sortable fields. A detail table's entries
/// lead with its master link fields, which a typed list gets in front too.
/// Typing alone sorts nothing.
class TDBSortComboBox : public platform::TCustomComboBox {
    VELT_CLASS(TDBSortComboBox, platform::TCustomComboBox)
public:
    /// Lists nothing until it has a data source.
    explicit TDBSortComboBox(platform::TComponent* AOwner);
    ~TDBSortComboBox() override;

    /// None at first. Setting it shows a table's current order.
    ///@{
    platform::TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(platform::TDataSource* Value);
    ///@}
    /// Default on: the box shows a table's order whenever it changes (a title
    /// click, code), selecting the matching entry. Switching it on shows the
    /// current order at once.
    ///@{
    bool AutoUpdate() const { return FAutoUpdate; }
    void SetAutoUpdate(bool Value);
    ///@}
    /// Default on: a table that a failed sort left closed is opened again in
    /// its old order before the error goes on to the caller.
    ///@{
    bool ReopenAfterError() const { return FReopenAfterError; }
    void SetReopenAfterError(bool Value) { FReopenAfterError = Value; }
    ///@}
    /// Default off: a server table's list holds its indexes' field lists
    /// instead of its fields, so that no entry sorts without an index.
    ///@{
    bool StrictServerIndexing() const { return FStrictServerIndexing; }
    void SetStrictServerIndexing(bool Value) { FStrictServerIndexing = Value; }
    ///@}

    /// Raised after the box followed an order changed elsewhere (AutoUpdate
    /// on, a table), with the table.
    platform::TDataSetNotifyEvent AfterSortChange;
    /// Raised after a pick or Enter: for a table once it is re-ordered, for
    /// any other dataset to apply the order (as an ORDER BY, say).
    TDBSortEvent OnSort;

    /// True when the data source's dataset is a table.
    bool IsValidTableDataSource() const;
    /// Repaints, then shows a table's current sort field list.
    void Refresh();

    /// Fills the list from the dataset (see the class).
    void DropDown() override;
    /// A pick sorts.
    void Click() override;
    /// Enter sorts by the text (a handler that sets Key to 0 stops it).
    void KeyDown(int& Key, platform::TShiftState Shift) override;

    /// The link that reports order changes, for diagnostics.
    const TSortDataLink& SortDataLink() const { return *FDataLink; }

protected:
    /// Forgets the data source as it goes.
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;
    /// Applies the text as the dataset's order: sets a table's
    /// IndexFieldNames (what the table raises goes on), then raises OnSort.
    virtual void Sort();
    /// Calls OnSort when it is set.
    void DoOnSort(platform::TDataSet* DataSet, const std::string& SortFieldNames);
    /// The link's report of a new order: with AutoUpdate on, shows it.
    void DoAfterSortChange(platform::TObject* Sender, const std::string& OldFields, const std::string& NewFields,
                           bool& Done);

private:
    void FillItems(platform::TDataSet* DataSet);

    bool FAutoUpdate = true;
    std::unique_ptr<TSortDataLink> FDataLink;
    bool FReopenAfterError = true;
    bool FStrictServerIndexing = false;
};

/// Registration of TDBSortComboBox.
namespace DBSortComboBox {
/// Puts TDBSortComboBox on the palette page "Velt".
void Register();
} // namespace DBSortComboBox

} // namespace velt
