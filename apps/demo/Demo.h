// The demo's form and its database: what velt-demo shows, and what the tests
// of the demo drive.
//
//   std::string Db = velt_demo::PrepareDatabase(Where, std::cout);
//   velt_demo::TDemo Demo(Db);
//   Demo.Form->Show();
#pragma once

#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/db/DBCtrls.h"
#include "platform/db/DBGrids.h"
#include "platform/db/DBTables.h"
#include "platform/db/Drivers.h"
#include "veltcore/DBFieldComboBox.h"
#include "veltcore/DBFilterGrid.h"
#include "veltcore/DBGridTitleSort.h"
#include "veltcore/DBLocateEdit.h"
#include "veltcore/DBSortComboBox.h"

namespace velt_demo {

// The folder the program runs from.
std::filesystem::path ProgramDir();

// The bundled sample database beside the program, built from its script on
// first use; its path.
std::string BundledDatabase(std::ostream& Out);

// Makes a database ready for the demo: an SQLite file (made when missing) or
// a postgresql:// URI. Tables that are missing are created and filled from
// the sample script, and Out says so; tables of the demo's names with other
// columns are refused with an exception that says what differs. Returns
// what TDemo takes.
std::string PrepareDatabase(const std::string& Database, std::ostream& Out);

// A connection of its own to a database PrepareDatabase made ready: what
// another user of the same tables works through.
std::shared_ptr<platform::TDbConnection> ConnectAgain(const std::string& Database);

// The form read from the form file, on the given database, its tables open.
//
// The status bar tells where the current customer stands ("12,345 of
// 50,000 customers"), how many pass the filter, and the last failure that
// reached the application (a post the database refused, say), which the
// widget set also shows.
class TDemo {
public:
    // Sorting and filtering report to Out.
    TDemo(const std::string& Database, std::ostream& Out);
    ~TDemo();

    std::unique_ptr<platform::TForm> Form;
    platform::TTable* Customers = nullptr;
    platform::TTable* Orders = nullptr;
    platform::TDBGrid* CustomerGrid = nullptr;
    platform::TDBGrid* OrderGrid = nullptr;
    velt::TDBGridTitleSort* TitleSort = nullptr;
    velt::TDBSortComboBox* SortBox = nullptr;
    velt::TDBFieldComboBox* LocateField = nullptr;
    velt::TDBLocateEdit* LocateEdit = nullptr;
    velt::TDBFilterGrid* FilterGrid = nullptr;
    platform::TButton* ApplyFilter = nullptr;
    platform::TButton* ClearFilter = nullptr;
    platform::TDBNavigator* Navigator = nullptr;
    platform::TPanel* CustomerPanel = nullptr;
    platform::TDBText* CustNoText = nullptr;
    platform::TDBEdit* CompanyEdit = nullptr;
    platform::TDBEdit* CityEdit = nullptr;
    platform::TDBEdit* PhoneEdit = nullptr;
    platform::TStatusBar* StatusBar = nullptr;

    // The customer table's filter as the filter grid builds it, applied.
    void ApplyFilterGrid();
    void ClearFilterGrid();

    // The status bar's panels.
    enum TStatusPanelIndex { spPosition, spFilter, spMessage };
    std::string StatusText(TStatusPanelIndex Panel) const;
    // Shows a note in the message panel (empty clears it).
    void SetStatusMessage(const std::string& Text);

private:
    class TStatusLink;
    platform::TDataSource* CustomerSource() const;
    void UpdateStatus();

    std::ostream& FOut;
    std::unique_ptr<TStatusLink> FStatusLink;
    platform::TExceptionEvent FOldOnException;
    platform::TBusyEvent FOldOnBusy;
};

} // namespace velt_demo
