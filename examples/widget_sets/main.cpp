// The widget sets: one form first on the headless set and then on Qt. The
// controls hold their state; a widget set's peers mirror it in widgets and
// feed the user's input back into the controls' own handlers.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QWidget>

#include <iostream>
#include <memory>
#include <string>

#include <platform/controls/Forms.h>
#include <platform/controls/StdCtrls.h>
#include <platform/controls/WidgetSet.h>
#include <platform/db/DBGrids.h>
#include <platform/db/DBTables.h>
#include <widgetset/qt/QtWidgetSet.h>

#include "ExampleArgs.h"
#include "ExampleDb.h"

using namespace platform;

namespace {

// What a user's key press at a Qt widget is: the events the window system
// would deliver.
void TypeAt(QWidget* W, const QString& Text) {
    for (QChar C : Text) {
        QKeyEvent Press(QEvent::KeyPress, 0, Qt::NoModifier, QString(C));
        QKeyEvent Release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(C));
        QApplication::sendEvent(W, &Press);
        QApplication::sendEvent(W, &Release);
    }
}

std::string NativeText(const TControl& C) {
    QWidget* W = NativeWidget(C);
    return W ? W->property("text").toString().toStdString() : "(no widget)";
}

} // namespace

int main(int argc, char** argv) {
    example::TArgs Args = example::ReadArgs(argc, argv, "widget_sets");
    int Result = 0;
    try {
        TDatabase Db(nullptr);
        example::MakeCustomers(Db, Args.Database);
        TTable Customers(nullptr);
        Customers.SetDatabaseName("Shop");
        Customers.SetTableName("customer");
        Customers.SetIndexFieldNames("company");
        Customers.Open();
        TDataSource Source(nullptr);
        Source.SetDataSet(&Customers);

        auto Form = std::make_unique<TForm>(nullptr);
        Form->SetCaption("Customers");
        Form->SetBounds(0, 0, 560, 300);
        auto* Search = new TEdit(Form.get());
        Search->SetParent(Form.get());
        Search->SetBounds(8, 8, 240, 24);
        auto* Grid = new TDBGrid(Form.get());
        Grid->SetParent(Form.get());
        Grid->SetBounds(8, 40, 544, 252);
        Grid->SetDataSource(&Source);
        Grid->Columns()->Items(1)->SetWidth(150);   // company
        int Changes = 0;
        Search->OnChange = [&](TObject*) { ++Changes; };

        // The headless set: peers without windows, which still do a native
        // widget's editing and report it through the control's one input path.
        std::cout << "Widget set: " << WidgetSet().Name() << "\n";
        THeadlessWidgetSet::Type(*Search, "Zür");
        std::cout << "  typed 'Zür': Text '" << Search->Text() << "', OnChange " << Changes << " times\n";
        std::cout << "  the grid's first row: " << Grid->CellText(1, 0) << " | " << Grid->CellText(2, 0) << "\n";

        // Qt: the showing form gets Qt peers; the controls keep their state.
        SetWidgetSet(std::make_unique<TQtWidgetSet>(argc, argv));
        Form->Show();
        Application->ProcessMessages();
        std::cout << "Widget set: " << WidgetSet().Name() << "\n";
        std::cout << "  the edit is a " << NativeWidget(*Search)->metaObject()->className() << " showing '"
                  << NativeText(*Search) << "'\n";
        QWidget* GridWidget = NativeWidget(*Grid);
        std::cout << "  the grid paints a widget of " << GridWidget->width() << " x " << GridWidget->height()
                  << " from the control's cells\n";

        // The control says its state changed; the peer mirrors it.
        Search->SetText("Lyon");
        std::cout << "  set Text 'Lyon': the widget shows '" << NativeText(*Search) << "'\n";

        // Keys at the widget reach the control as typed text, once.
        Changes = 0;
        TypeAt(NativeWidget(*Search), QString::fromUtf8("ß"));
        std::cout << "  typed 'ß' at the widget: Text '" << Search->Text() << "', OnChange " << Changes
                  << " time\n";

        // The grid paints from the control: moving the dataset moves its row.
        Customers.Last();
        Application->ProcessMessages();
        std::cout << "  after Last the grid's current row is " << Grid->CurrentDataRow() + 1 << " of "
                  << Grid->VisibleDataRows() << " shown: " << Customers.FieldByName("company")->AsString()
                  << "\n";

        if (!Args.Picture.empty()) {
            QImage Picture = GrabForm(*Form);
            if (Picture.isNull() || !Picture.save(QString::fromStdString(Args.Picture)))
                throw Exception("Cannot save the picture to " + Args.Picture + ".");
        }
        Form.reset();
    } catch (const std::exception& E) {
        std::cerr << "widget_sets: " << E.what() << "\n";
        Result = 1;
    }
    SetWidgetSet(nullptr);
    return Result;
}
