// The field combo box: a list of the customer table's fields. Picking one
// makes the locate edit beside it search that field. The program picks and
// types as a user would and prints the list, the edit and the current
// record.
//
//   field_combo [--picture FILE] [DATABASE]
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <platform/controls/Forms.h>
#include <platform/db/DBGrids.h>
#include <platform/db/DBTables.h>
#include <veltcore/DBFieldComboBox.h>
#include <veltcore/DBLocateEdit.h>

#include "ExampleArgs.h"
#include "ExampleDb.h"
#include "ExampleForm.h"
#include "ExampleRows.h"
#include "ExampleUser.h"

using namespace platform;

// The setup order matters, because locals go in reverse: the inner block destroys the form with
// its table and controls first, then the database goes, and the Qt session last. As the try spans
// the whole function, a thrown error reaches the handler only after all of them are gone.
int main(int argc, char** argv) try {
    example::TArgs Args = example::ReadArgs(argc, argv, "field_combo");
    example::TQtSession Qt(argc, argv);
    TDatabase Db(nullptr);
    example::MakeCustomers(Db, Args.Database);
    {
        TForm Form(nullptr);
        Form.SetCaption("Customers");
        Form.SetBounds(0, 0, 560, 330);
        auto [Customers, Source] = example::AddCustomers(Form);

        auto* Edit = new velt::TDBLocateEdit(&Form);
        Edit->SetParent(&Form);
        Edit->SetBounds(200, 8, 240, 24);
        Edit->SetDataSource(Source);

        // --- the component: its pick goes to the locate edit ---
        auto* Fields = new velt::TDBFieldComboBox(&Form);
        Fields->SetParent(&Form);
        Fields->SetBounds(8, 8, 184, 24);
        Fields->SetDataSource(Source);
        Fields->SetRelatedComponent(Edit);
        // Only reports: DefaultRelating comes by reference and is left as it was, so the handler
        // doesn't change the outcome.
        Fields->OnRelate = [](TComponent*, TComponent* Target, bool& DefaultRelating) {
            std::cout << "  OnRelate: to " << (Target ? Target->ClassName() : "none")
                      << (DefaultRelating ? ", default relating" : "") << "\n";
        };
        // ---

        auto* Grid = example::AddGrid(Form, Source, 40);
        Customers->Open();
        // Must precede the simulated input, which raises for a control that has no window yet.
        example::ShowForm(Form);

        // Reads the table's current record at each call, so the table must be open by then.
        auto Say = [&](const std::string& What) {
            std::cout << What << "\n  box \"" << Fields->Text() << "\", edit searches \"" << Edit->GetLocateField()
                      << "\", current " << Customers->FieldByName("custno")->AsString() << " "
                      << Customers->FieldByName("company")->AsString() << " ("
                      << Customers->FieldByName("country")->AsString() << ")\n";
        };

        std::cout << "Open the list, pick country:\n";
        example::Pick(*Fields, "country");
        // Printed after the pick because opening the list is what fills it.
        std::cout << "  the list: " << example::Entries(*Fields) << "\n";
        Say("  picked:");
        std::cout << "Type \"gr\" into the locate edit:\n";
        Edit->SetFocus();
        example::Type(*Edit, "gr");
        Say("  typed:");
        // Taken here, the picture shows the search by country; a failed save raises and skips the
        // second half.
        example::SavePicture(Form, Args.Picture);

        std::cout << "Type city into the box and press Enter, then type \"zü\" into the edit:\n";
        Fields->SetFocus();
        // Selected so that typing replaces "country" instead of adding to it.
        Fields->SelectAll();
        example::Type(*Fields, "city");
        example::Key(*Fields, Qt::Key_Return);
        Edit->SetFocus();
        Edit->SelectAll();
        // Sent as two keystrokes, not three bytes: "z" with its own key, "ü" as text with an
        // unknown key.
        example::Type(*Edit, "zü");
        Say("  typed:");
    }
    return 0;
} catch (const std::exception& E) {
    std::cerr << "field_combo: " << E.what() << "\n";
    return 1;
}
