// The filter grid: the user builds a filter row by row (field, operator,
// value, connector) in a grid above the customers; the application turns
// the rows into a filter and applies it. The program fills two rows as a
// user would, with the pointer and the keyboard, and prints the filter and
// the rows that pass it.
//
//   filter_grid [--picture FILE] [DATABASE]
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <platform/controls/Forms.h>
#include <platform/db/DBGrids.h>
#include <platform/db/DBTables.h>
#include <veltcore/DBFilterGrid.h>

#include "ExampleArgs.h"
#include "ExampleDb.h"
#include "ExampleForm.h"
#include "ExampleRows.h"
#include "ExampleUser.h"

using namespace platform;
using velt::TFilterColumnIndex;

int main(int argc, char** argv) try {
    example::TArgs Args = example::ReadArgs(argc, argv, "filter_grid");
    example::TQtSession Qt(argc, argv);
    TDatabase Db(nullptr);
    example::MakeCustomers(Db, Args.Database);
    {
        TForm Form(nullptr);
        Form.SetCaption("Customers");
        Form.SetBounds(0, 0, 560, 400);
        auto [Customers, Source] = example::AddCustomers(Form);

        // --- the component ---
        auto* Filter = new velt::TDBFilterGrid(&Form);
        Filter->SetParent(&Form);
        Filter->SetBounds(8, 8, 544, 110);
        Filter->SetDataSource(Source);
        // ---

        auto* Grid = example::AddGrid(Form, Source, 126);
        Customers->Open();
        example::ShowForm(Form);

        // A filter cell: its column (field, operator, value, connector) and row.
        auto Col = [&](TFilterColumnIndex C) { return Filter->FixedCols() + int(C); };
        auto* Box = Filter->ComboBox();
        // The pointer rests on the cell, the box comes over it; the user
        // picks from its list or types, and moves on (which commits).
        auto PickIn = [&](TFilterColumnIndex C, int Row, const std::string& Entry) {
            example::HoverCell(*Filter, Col(C), Row);
            example::Pick(*Box, Entry);
        };
        auto TypeIn = [&](TFilterColumnIndex C, int Row, const std::string& Text) {
            example::HoverCell(*Filter, Col(C), Row);
            example::Type(*Box, Text);
        };

        std::cout << "The titles: ";
        for (int C = Filter->FixedCols(); C < Filter->ColCount(); ++C) std::cout << "[" << Filter->Cells(C, 0) << "]";
        std::cout << "\nRow 1: the field list, the operators, the values of country:\n";
        PickIn(TFilterColumnIndex::fciLeftArg, 1, "country");
        std::cout << "  fields: " << example::Entries(*Box) << "\n";
        PickIn(TFilterColumnIndex::fciOperator, 1, "=");
        std::cout << "  operators: " << example::Entries(*Box) << "\n";
        TypeIn(TFilterColumnIndex::fciRightArg, 1, "germany");
        PickIn(TFilterColumnIndex::fciBoolOperator, 1, "OR");   // a connector adds a row
        std::cout << "Row 2: balance > 1000, typed:\n";
        TypeIn(TFilterColumnIndex::fciLeftArg, 2, "balance");
        TypeIn(TFilterColumnIndex::fciOperator, 2, ">");
        TypeIn(TFilterColumnIndex::fciRightArg, 2, "1000");
        example::HoverCell(*Filter, Col(TFilterColumnIndex::fciBoolOperator), 2);   // commits the value
        for (int R = 1; R < Filter->RowCount(); ++R) {
            std::cout << "  row " << R << ":";
            for (int C = Filter->FixedCols(); C < Filter->ColCount(); ++C)
                std::cout << " [" << Filter->Cells(C, R) << "]";
            std::cout << "\n";
        }

        // --- applying: the application's part ---
        std::string Expression = Filter->GetFilterExpression();
        Customers->SetFilter(Expression);
        Customers->SetFiltered(!Expression.empty());
        // ---
        std::cout << "Applied (FilterKind fkSQL, the default):\n  " << Expression << "\n";
        example::PrintRows(*Customers, {"custno", "company", "country", "balance"});
        example::SavePicture(Form, Args.Picture);

        velt::TFilterGridOptions Options = Filter->FilterGridOptions();
        Filter->SetFilterKind(velt::TFilterKind::fkSimple);
        std::cout << "The same rows as FilterKind fkSimple:\n  " << Filter->GetFilterExpression() << "\n";
        Filter->SetFilterKind(velt::TFilterKind::fkSQL);
        Filter->SetFilterGridOptions(Options + velt::TFilterGridOptions{velt::TFilterGridOption::fgoCaseSensitive});
        std::cout << "With fgoCaseSensitive:\n  " << Filter->GetFilterExpression() << "\n";
        Filter->SetFilterGridOptions(Options);

        std::cout << "Row 1's value typed over with *land* (wildcards * and ?):\n";
        example::HoverCell(*Filter, Col(TFilterColumnIndex::fciRightArg), 1);
        Box->SelectAll();
        example::Type(*Box, "*land*");
        Expression = Filter->GetFilterExpression();   // fgoCorrect rewrites the cells
        Customers->SetFilter(Expression);
        std::cout << "  " << Expression << "\n  row 1:";
        for (int C = Filter->FixedCols(); C < Filter->ColCount(); ++C) std::cout << " [" << Filter->Cells(C, 1) << "]";
        std::cout << "\n";
        example::PrintRows(*Customers, {"custno", "company", "country", "balance"});
    }
    return 0;
} catch (const std::exception& E) {
    std::cerr << "filter_grid: " << E.what() << "\n";
    return 1;
}
