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

#include "platform/controls/Buttons.h"
#include "platform/controls/Forms.h"
#include "platform/db/DBGrids.h"
#include "platform/db/DBTables.h"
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

// The form read from the form file, on the given database, its tables open.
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
    platform::TSpeedButton* ApplyFilter = nullptr;
    platform::TSpeedButton* ClearFilter = nullptr;

    // The customer table's filter as the filter grid builds it, applied.
    void ApplyFilterGrid();
    void ClearFilterGrid();

private:
    std::ostream& FOut;
};

} // namespace velt_demo
