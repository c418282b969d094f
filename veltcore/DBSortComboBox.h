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

// SortFieldNames: the field list just applied (a table) or to be applied.
using TDBSortEvent = platform::Event<void(platform::TObject* Sender, platform::TDataSet* DataSet,
                                          const std::string& SortFieldNames)>;

class TDBSortComboBox : public platform::TCustomComboBox {
    VELT_CLASS(TDBSortComboBox, platform::TCustomComboBox)
public:
    explicit TDBSortComboBox(platform::TComponent* AOwner);
    ~TDBSortComboBox() override;

    platform::TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(platform::TDataSource* Value);
    bool AutoUpdate() const { return FAutoUpdate; }
    void SetAutoUpdate(bool Value);
    bool ReopenAfterError() const { return FReopenAfterError; }
    void SetReopenAfterError(bool Value) { FReopenAfterError = Value; }
    bool StrictServerIndexing() const { return FStrictServerIndexing; }
    void SetStrictServerIndexing(bool Value) { FStrictServerIndexing = Value; }

    platform::TDataSetNotifyEvent AfterSortChange;
    TDBSortEvent OnSort;

    // True when the data source's dataset is a table.
    bool IsValidTableDataSource() const;
    // Repaints, then shows a table's current sort field list.
    void Refresh();

    void DropDown() override;
    void Click() override;
    void KeyDown(int& Key, platform::TShiftState Shift) override;

    // The link that reports order changes, for diagnostics.
    const TSortDataLink& SortDataLink() const { return *FDataLink; }

protected:
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;
    // Applies the text as the dataset's order.
    virtual void Sort();
    void DoOnSort(platform::TDataSet* DataSet, const std::string& SortFieldNames);
    void DoAfterSortChange(platform::TObject* Sender, const std::string& OldFields, const std::string& NewFields,
                           bool& Done);

private:
    void FillItems(platform::TDataSet* DataSet);

    bool FAutoUpdate = true;
    std::unique_ptr<TSortDataLink> FDataLink;
    bool FReopenAfterError = true;
    bool FStrictServerIndexing = false;
};

namespace DBSortComboBox {
// Puts TDBSortComboBox on the palette page "Velt".
void Register();
} // namespace DBSortComboBox

} // namespace velt
