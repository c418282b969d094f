// The sort combo box: a list of the orders the customer table can take.
// Picking one, or typing a field list and pressing Enter, sorts the table;
// a title click elsewhere changes the order and the box follows. The
// program does all three as a user would and prints the box and the rows.
//
//   sort_combo [--picture FILE] [DATABASE]
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <platform/controls/Forms.h>
#include <platform/db/DBGrids.h>
#include <platform/db/DBTables.h>
#include <veltcore/DBGridTitleSort.h>
#include <veltcore/DBSortComboBox.h>

#include "ExampleArgs.h"
#include "ExampleDb.h"
#include "ExampleForm.h"
#include "ExampleRows.h"
#include "ExampleUser.h"

using namespace platform;

int main(int argc, char** argv) try {
    example::TArgs Args = example::ReadArgs(argc, argv, "sort_combo");
    example::TQtSession Qt(argc, argv);
    TDatabase Db(nullptr);
    example::MakeCustomers(Db, Args.Database);
    {
        TForm Form(nullptr);
        Form.SetCaption("Customers");
        Form.SetBounds(0, 0, 560, 330);
        auto [Customers, Source] = example::AddCustomers(Form);

        // --- the component ---
        auto* Sort = new velt::TDBSortComboBox(&Form);
        Sort->SetParent(&Form);
        Sort->SetBounds(8, 8, 240, 24);
        Sort->SetDataSource(Source);
        Sort->OnSort = [](TObject*, TDataSet*, const std::string& Fields) {
            std::cout << "  OnSort: \"" << Fields << "\"\n";
        };
        // ---

        auto* Grid = example::AddGrid(Form, Source, 40);
        auto* Titles = new velt::TDBGridTitleSort(&Form);
        Grid->OnTitleClick = [&](TColumn* Column) { Titles->Execute(Column); };
        Customers->Open();
        example::ShowForm(Form);

        auto Say = [&](const std::string& What) {
            std::cout << What << "\n  box \"" << Sort->Text() << "\", table order \""
                      << Customers->IndexFieldNames() << "\"\n";
        };
        auto Rows = [&] { example::PrintRows(*Customers, {"custno", "company", "city", "country"}); };

        Say("Shown:");
        std::cout << "Open the list, pick city:\n";
        example::Pick(*Sort, "city");  // opening fills the list
        std::cout << "  the list: " << example::Entries(*Sort) << "\n";
        Say("  picked:");
        Rows();

        std::cout << "Type country;company and press Enter:\n";
        Sort->SelectAll();
        example::Type(*Sort, "country;company");
        Say("  typed, not yet sorted:");
        example::Key(*Sort, Qt::Key_Return);
        Say("  after Enter:");
        Rows();
        example::SavePicture(Form, Args.Picture);

        std::cout << "Click the grid's title company:\n";
        for (int C = 0; C < Grid->ColCount(); ++C)
            if (TColumn* Col = Grid->ColumnAt(C); Col && Col->FieldName() == "company") example::ClickCell(*Grid, C, 0);
        Say("  the box follows:");
    }
    return 0;
} catch (const std::exception& E) {
    std::cerr << "sort_combo: " << E.what() << "\n";
    return 1;
}
