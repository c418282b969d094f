// The locate edit: typing a search key makes the first customer that
// matches it current. Without a DataField it searches the field the table
// is sorted by. The program types as a user would, in both AutoLocate modes,
// and prints the edit's text and the current record.
//
//   locate_edit [--picture FILE] [DATABASE]
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <platform/controls/Forms.h>
#include <platform/db/DBGrids.h>
#include <platform/db/DBTables.h>
#include <veltcore/DBLocateEdit.h>

#include "ExampleArgs.h"
#include "ExampleDb.h"
#include "ExampleForm.h"
#include "ExampleRows.h"
#include "ExampleUser.h"

using namespace platform;

int main(int argc, char** argv) try {
    example::TArgs Args = example::ReadArgs(argc, argv, "locate_edit");
    example::TQtSession Qt(argc, argv);
    TDatabase Db(nullptr);
    example::MakeCustomers(Db, Args.Database);
    {
        TForm Form(nullptr);
        Form.SetCaption("Customers");
        Form.SetBounds(0, 0, 560, 330);
        auto [Customers, Source] = example::AddCustomers(Form);
        Customers->SetIndexFieldNames("company");

        // --- the component: searches company, the order's first field ---
        auto* Edit = new velt::TDBLocateEdit(&Form);
        Edit->SetParent(&Form);
        Edit->SetBounds(8, 8, 240, 24);
        Edit->SetDataSource(Source);
        Edit->AfterLocate = [&](TObject*) {
            std::cout << "  AfterLocate: \"" << Edit->Text() << "\" "
                      << (Edit->LastLocateResult() ? "found" : "not found") << "\n";
        };
        // ---

        auto* Grid = example::AddGrid(Form, Source, 40);
        Customers->Open();
        example::ShowForm(Form);
        Edit->SetFocus();

        auto Say = [&](const std::string& What) {
            std::cout << What << "\n  edit \"" << Edit->Text() << "\", current "
                      << Customers->FieldByName("custno")->AsString()
                      << " " << Customers->FieldByName("company")->AsString() << " ("
                      << Customers->FieldByName("city")->AsString() << ")\n";
        };

        std::cout << "AutoLocate alOnChange (the default): type \"sö\", one key at a time:\n";
        example::Type(*Edit, "sö");
        Say("  typed:");
        std::cout << "Type \"x\": no company begins with \"söx\", the record stays:\n";
        example::Type(*Edit, "x");
        Say("  typed:");
        example::PrintRows(*Customers, {"custno", "company", "city"});
        example::SavePicture(Form, Args.Picture);

        std::cout << "AutoUpdate on: Enter shows the current record's value:\n";
        Edit->SetAutoUpdate(true);
        Edit->SelectAll();
        example::Type(*Edit, "café");
        example::Key(*Edit, Qt::Key_Return);
        Say("  after Enter:");

        std::cout << "AutoLocate alReturnKey, DataField city: type \"łó\", then Enter:\n";
        Edit->SetAutoLocate(velt::TAutoLocate::alReturnKey);
        Edit->SetDataField("city");
        Edit->SelectAll();
        example::Type(*Edit, "łó");
        Say("  typed, not searched yet:");
        example::Key(*Edit, Qt::Key_Return);
        Say("  after Enter:");
    }
    return 0;
} catch (const std::exception& E) {
    std::cerr << "locate_edit: " << E.what() << "\n";
    return 1;
}
