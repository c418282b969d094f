// Editing: Edit, Post and Cancel in code; values a field refuses; typing
// into a grid cell and an edit box; the navigator; a transaction.
#include <QImage>

#include <iostream>
#include <memory>
#include <string>

#include <platform/controls/Forms.h>
#include <platform/controls/Keyboard.h>
#include <platform/controls/WidgetSet.h>
#include <platform/db/DBCtrls.h>
#include <platform/db/DBGrids.h>
#include <platform/db/DBTables.h>
#include <widgetset/qt/QtWidgetSet.h>

#include "ExampleArgs.h"
#include "ExampleDb.h"

using namespace platform;
using WS = THeadlessWidgetSet;

namespace {

void Show(const char* What, TTable& T) {
    std::cout << What << ": " << T.FieldByName("company")->AsString() << ", "
              << T.FieldByName("city")->AsString() << ", " << T.FieldByName("balance")->DisplayText() << " ["
              << EnumName(T.State()) << "]\n";
}

// Runs Work and prints the message it is refused with.
template <class F>
void Refused(const char* What, F Work) {
    try {
        Work();
        std::cout << What << ": taken\n";
    } catch (const Exception& E) {
        std::cout << What << ": " << E.Message() << "\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    example::TArgs Args = example::ReadArgs(argc, argv, "editing");
    int Result = 0;
    try {
        TDatabase Db(nullptr);
        example::MakeCustomers(Db, Args.Database);

        auto Form = std::make_unique<TForm>(nullptr);
        Form->SetCaption("Customers");
        Form->SetBounds(0, 0, 560, 330);
        auto* Customers = new TTable(Form.get());
        Customers->SetName("Customers");
        Customers->SetDatabaseName("Shop");
        Customers->SetTableName("customer");
        Customers->SetIndexFieldNames("company");
        auto* Source = new TDataSource(Form.get());
        Source->SetDataSet(Customers);
        auto* Navigator = new TDBNavigator(Form.get());
        Navigator->SetParent(Form.get());
        Navigator->SetBounds(8, 8, 400, 25);
        Navigator->SetDataSource(Source);
        auto* CityEdit = new TDBEdit(Form.get());
        CityEdit->SetParent(Form.get());
        CityEdit->SetBounds(416, 8, 136, 24);
        CityEdit->SetDataSource(Source);
        CityEdit->SetDataField("city");
        auto* Grid = new TDBGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(8, 40, 544, 282);
        Grid->SetDataSource(Source);
        Customers->Open();
        Grid->Columns()->Items(1)->SetWidth(150);   // company

        // In code: Edit, write fields, then Post or Cancel.
        Show("Current", *Customers);
        Customers->Edit();
        Customers->FieldByName("city")->SetAsString("Brisbane");
        Show("Edited", *Customers);
        Customers->Cancel();
        Show("Cancelled", *Customers);
        Customers->Edit();
        Customers->FieldByName("balance")->SetAsString("12.75");
        Customers->Post();
        Show("Posted", *Customers);

        // A refused value names its field; the old value stays.
        Customers->Edit();
        Refused("balance 'a lot'", [&] { Customers->FieldByName("balance")->SetAsString("a lot"); });
        Refused("city of 31 characters", [&] { Customers->FieldByName("city")->SetAsString(std::string(31, 'x')); });
        Customers->Cancel();
        Customers->Append();
        Customers->FieldByName("city")->SetAsString("Oslo");
        Refused("a customer without company", [&] { Customers->Post(); });
        Customers->Cancel();

        // The grid: the user types into a cell and Enter writes it into the
        // field; the record is posted when the user leaves it or presses
        // the navigator's Post.
        // Keys go where the focus is: the grid, then the editor it opens.
        auto Focused = [&]() -> TWinControl& {
            TInplaceEdit* E = Grid->InplaceEditor();
            return E && E->Visible() ? static_cast<TWinControl&>(*E) : *Grid;
        };
        Customers->First();
        WS::Focus(*Grid);
        Grid->SetCol(3);                       // the indicator, custno, company, city
        WS::Type(Focused(), "C");              // the first key replaces the cell's text
        WS::Type(Focused(), "airns");
        std::cout << "The cell's editor holds '" << Grid->InplaceEditor()->Text() << "' ["
                  << EnumName(Customers->State()) << "]\n";
        WS::Key(Focused(), VK_RETURN);
        Show("Typed into the grid", *Customers);
        std::cout << "Post button enabled: " << (Navigator->Buttons(TNavigateBtn::nbPost)->Enabled() ? "yes" : "no")
                  << "\n";
        Navigator->Buttons(TNavigateBtn::nbPost)->Click();
        Show("Posted by the navigator", *Customers);

        // The edit box: typing starts the edit, Escape puts the field back.
        Navigator->Buttons(TNavigateBtn::nbNext)->Click();
        WS::Focus(*CityEdit);
        WS::Key(*CityEdit, VK_END);
        WS::Type(*CityEdit, "!");
        std::cout << "The box holds '" << CityEdit->Text() << "' [" << EnumName(Customers->State()) << "]\n";
        WS::Key(*CityEdit, VK_ESCAPE);
        std::cout << "After Escape '" << CityEdit->Text() << "'\n";
        Customers->Cancel();

        // A transaction: every change of the datasets on "Shop" is one,
        // until Commit makes it or Rollback undoes it.
        Db.StartTransaction();
        Customers->Edit();
        Customers->FieldByName("balance")->SetAsInteger(0);
        Customers->Post();
        Show("In the transaction", *Customers);
        Db.Rollback();
        Show("Rolled back", *Customers);

        // What the user sees: the form on Qt, the city being edited.
        SetWidgetSet(std::make_unique<TQtWidgetSet>(argc, argv));
        Form->Show();
        Customers->Edit();
        Customers->FieldByName("city")->SetAsString("Göteborg C");
        Application->ProcessMessages();
        std::cout << "On " << WidgetSet().Name() << " the box shows '" << CityEdit->Text() << "'\n";
        if (!Args.Picture.empty()) {
            QImage Picture = GrabForm(*Form);
            if (Picture.isNull() || !Picture.save(QString::fromStdString(Args.Picture)))
                throw Exception("Cannot save the picture to " + Args.Picture + ".");
        }
        Customers->Cancel();
        Form.reset();
    } catch (const std::exception& E) {
        std::cerr << "editing: " << E.what() << "\n";
        Result = 1;
    }
    SetWidgetSet(nullptr);
    return Result;
}
