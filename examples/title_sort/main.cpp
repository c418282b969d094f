// Title sorting: a click on a grid's column title sorts the customers by
// that column, a Ctrl-click adds a column to the order, and the sorted
// titles are marked. The program clicks as a user would and prints the
// order, the titles and the rows after each click.
//
//   title_sort [--picture FILE] [DATABASE]
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <platform/controls/Forms.h>
#include <platform/db/DBGrids.h>
#include <platform/db/DBTables.h>
#include <veltcore/DBGridTitleSort.h>

#include "ExampleArgs.h"
#include "ExampleDb.h"
#include "ExampleForm.h"
#include "ExampleRows.h"
#include "ExampleUser.h"

using namespace platform;

namespace {

// The grid column showing a field, as the grid counts its columns.
int GridCol(TDBGrid& Grid, const std::string& Field) {
    for (int C = 0; C < Grid.ColCount(); ++C)
        if (TColumn* Col = Grid.ColumnAt(C); Col && Col->FieldName() == Field) return C;
    throw std::runtime_error("no column shows " + Field);
}

} // namespace

int main(int argc, char** argv) try {
    example::TArgs Args = example::ReadArgs(argc, argv, "title_sort");
    example::TQtSession Qt(argc, argv);
    TDatabase Db(nullptr);
    example::MakeCustomers(Db, Args.Database);
    {
        TForm Form(nullptr);
        Form.SetCaption("Customers");
        Form.SetBounds(0, 0, 560, 330);
        auto [Customers, Source] = example::AddCustomers(Form);
        auto* Grid = new TDBGrid(&Form);
        Grid->SetParent(&Form);
        Grid->SetBounds(8, 8, 544, 314);
        // Persistent columns: only their titles take the caption mask.
        for (const char* F : {"custno", "company", "city", "country"}) {
            TColumn* Col = Grid->Columns()->Add();
            Col->SetFieldName(F);
            Col->SetWidth(std::string(F) == "company" ? 160 : 90);
        }
        Grid->SetDataSource(Source);

        // --- the component: one for every grid of the form ---
        auto* Titles = new velt::TDBGridTitleSort(&Form);
        Titles->SetClickedTitleMask("%t %s");   // "company 1", "city 2" in a sort by two
        Grid->OnTitleClick = [&](TColumn* Column) {
            std::string Applied = Titles->Execute(Column);
            std::cout << "  Execute gave \"" << Applied << "\"\n";
        };
        // ---

        Customers->Open();
        example::ShowForm(Form);

        auto Say = [&](const std::string& What) {
            std::cout << What << "\n  order \"" << Customers->IndexFieldNames() << "\", titles "
                      << example::Titles(*Grid) << "\n";
        };
        auto Rows = [&] { example::PrintRows(*Customers, {"custno", "company", "city"}); };

        std::cout << "Click the title country (no index; StrictLocalIndexing is on):\n";
        example::ClickCell(*Grid, GridCol(*Grid, "country"), 0);
        Say("  nothing sorted:");

        std::cout << "Click the title company (indexed):\n";
        example::ClickCell(*Grid, GridCol(*Grid, "company"), 0);
        Say("  sorted:");
        Rows();

        std::cout << "Ctrl-click the title city (no index covers company;city):\n";
        example::ClickCell(*Grid, GridCol(*Grid, "city"), 0, Qt::ControlModifier);
        Say("  refused:");

        std::cout << "StrictLocalIndexing off, Ctrl-click city again:\n";
        Titles->SetStrictLocalIndexing(false);
        example::ClickCell(*Grid, GridCol(*Grid, "city"), 0, Qt::ControlModifier);
        Say("  sorted by two:");
        Rows();
        example::SavePicture(Form, Args.Picture);

        std::cout << "Click city, then city again (UnSort is on):\n";
        example::ClickCell(*Grid, GridCol(*Grid, "city"), 0);
        Say("  first click:");
        example::ClickCell(*Grid, GridCol(*Grid, "city"), 0);
        Say("  second click, back to the table's own order:");
        Rows();
    }
    return 0;
} catch (const std::exception& E) {
    std::cerr << "title_sort: " << E.what() << "\n";
    return 1;
}
