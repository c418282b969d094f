// velt-demo: customers and their orders on a form read from a form file,
// with every component at work: title sorting, the sort combo box, the
// locate edit with its field combo box, the filter grid, and the orders grid
// as a detail table.
//
//   velt-demo [--database FILE|postgresql://...] [--tour] [--screenshots DIR]
//   velt-demo --help | --version
//
// With a display it opens a window. Without one (or with --tour) it runs a
// scripted tour on Qt's offscreen platform through real Qt input events and
// writes one screenshot per step.
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Demo.h"
#include "DemoUser.h"
#include "platform/db/Drivers.h"
#include "velt/Version.h"
#include "veltcore/Velt_Shared.h"
#include "widgetset/qt/QtWidgetSet.h"

namespace fs = std::filesystem;
using namespace platform;
using velt_demo::TDemo;
using velt_demo::TUser;

namespace {

struct TOptions {
    std::string Database;
    bool Tour = false;
    std::string Screenshots;
};

[[noreturn]] void Usage(const std::string& Problem, int Code = 2) {
    (Code ? std::cerr : std::cout) << "velt-demo: " << Problem << "\n"
              << "usage: velt-demo [--database FILE|postgresql://...] [--tour] [--screenshots DIR]\n"
              << "       velt-demo --help | --version\n";
    std::exit(Code);
}

TOptions ParseOptions(int argc, char** argv) {
    TOptions O;
    for (int I = 1; I < argc; ++I) {
        std::string A = argv[I];
        auto Value = [&]() -> std::string {
            if (I + 1 >= argc) Usage(A + " needs a value");
            return argv[++I];
        };
        if (A == "--database")
            O.Database = Value();
        else if (A == "--tour")
            O.Tour = true;
        else if (A == "--screenshots")
            O.Screenshots = Value();
        else if (A == "--help" || A == "-h")
            Usage("shows customers and their orders", 0);
        else if (A == "--version") {
            std::cout << "velt-demo " << velt::LibraryVersion() << "\n";
            std::exit(0);
        }
        else
            Usage("unknown argument '" + A + "'");
    }
    if (O.Screenshots.empty()) O.Screenshots = (velt_demo::ProgramDir() / "demo-screens").string();
    return O;
}

// ---- The tour ----------------------------------------------------------------

class TTour {
public:
    TTour(TDemo& D, fs::path Dir) : D(D), FDir(std::move(Dir)) {}

    int Run() {
        D.Form->Show();
        QWidget* Window = TUser::WidgetOf(*D.Form);
        QApplication::setActiveWindow(Window);
        Window->activateWindow();
        QCoreApplication::processEvents();
        std::cout << "Tour: " << D.Customers->RecordCount() << " customers; " << Current() << " has "
                  << D.Orders->RecordCount() << " orders\n";
        Shot("01-start");

        Step("Click the Country title");
        U.ClickCell(*D.CustomerGrid, Column(*D.CustomerGrid, "country"), 0);
        SortState();
        Shot("02-title-click");

        Step("Ctrl+click the City title (adds a sort column)");
        U.ClickCell(*D.CustomerGrid, Column(*D.CustomerGrid, "city"), 0, Qt::ControlModifier);
        SortState();
        Shot("03-ctrl-title-click");

        Step("Pick the order company in the sort combo box");
        U.Pick(*D.SortBox, "company");
        SortState();
        Shot("04-sort-combo");

        Step("Pick the field city for the locate edit and type \"Rey\"");
        U.Pick(*D.LocateField, "city");
        U.Click(*D.LocateEdit, QPoint(10, D.LocateEdit->Height() / 2));
        D.LocateEdit->SelectAll();
        U.Type("Rey");
        std::cout << "  locate edit searches " << D.LocateEdit->GetLocateField() << "; current: " << Current()
                  << " in " << D.Customers->FieldByName("city")->AsString() << ", with "
                  << D.Orders->RecordCount() << " orders\n";
        Shot("05-locate");

        Step("Build a two-row filter: hover the cells, pick from their lists, type a value and press Enter");
        FilterRow(1, "country", "Iceland", "OR");
        FilterRow(2, "country", "Malta", "");
        std::cout << "  the filter grid reads: " << D.FilterGrid->GetFilterExpression() << "\n";
        Shot("07-filter-built");

        Step("Click Apply filter");
        U.Click(*D.ApplyFilter, QPoint(D.ApplyFilter->Width() / 2, D.ApplyFilter->Height() / 2));
        std::cout << "  " << D.Customers->RecordCount() << " customers pass; current: " << Current() << " in "
                  << D.Customers->FieldByName("country")->AsString() << "\n";
        Shot("08-filter-applied");

        Step("Hover the first row's fixed cell and click its delete button");
        int Fixed = D.FilterGrid->FixedCols() - 1;
        U.MoveToCell(*D.FilterGrid, Fixed, 1);
        auto* Delete = D.FilterGrid->DeleteButton();
        std::cout << "  the delete button is " << (Delete->Visible() ? "shown" : "hidden") << " over row "
                  << Delete->FilterRow << "\n";
        Shot("09-delete-button");
        U.Click(*Delete, QPoint(Delete->Width() / 2, Delete->Height() / 2));
        U.Click(*D.ApplyFilter, QPoint(D.ApplyFilter->Width() / 2, D.ApplyFilter->Height() / 2));
        std::cout << "  " << D.FilterGrid->RowCount() - D.FilterGrid->FixedRows() << " filter row left; "
                  << D.Customers->RecordCount() << " customers pass\n";
        Shot("10-row-deleted");

        Step("Click Clear filter, pick the field company for the locate edit and type \"Comité\"");
        U.Click(*D.ClearFilter, QPoint(D.ClearFilter->Width() / 2, D.ClearFilter->Height() / 2));
        U.Pick(*D.LocateField, "company");
        U.Click(*D.LocateEdit, QPoint(10, D.LocateEdit->Height() / 2));
        D.LocateEdit->SelectAll();
        U.Type("Comité");
        std::cout << "  " << D.Customers->RecordCount() << " customers; the locate edit shows \"" << D.LocateEdit->Text()
                  << "\" and " << (D.LocateEdit->LastLocateResult() ? "found " : "did not find ") << Current() << "\n";
        if (!D.LocateEdit->LastLocateResult() || D.Customers->FieldByName("company")->AsString().rfind(D.LocateEdit->Text(), 0) != 0)
            throw Exception("The locate edit did not find a company that starts with \"" + D.LocateEdit->Text() + "\".");
        Shot("11-locate-beyond-ascii");

        Step("Filter on a city typed in lower case: city = čačak, and click Apply filter");
        TypedFilterRow(1, "city", "=", "čačak");
        std::cout << "  the filter grid reads: " << D.FilterGrid->GetFilterExpression() << "\n";
        U.Click(*D.ApplyFilter, QPoint(D.ApplyFilter->Width() / 2, D.ApplyFilter->Height() / 2));
        std::cout << "  " << D.Customers->RecordCount() << " customers pass"
                  << (D.Customers->IsEmpty() ? std::string() : "; current: " + Current() + " in " +
                                                                   D.Customers->FieldByName("city")->AsString())
                  << "\n";
        Shot("12-filter-other-case");

        for (auto& S : FShots) std::cout << "Wrote " << S << "\n";
        std::cout << "Screenshots are in " << FDir.string() << "\n";
        return 0;
    }

private:
    void Step(const std::string& What) { std::cout << What << ":\n"; }

    std::string Current() {
        return D.Customers->FieldByName("company")->AsString() + " (" +
               D.Customers->FieldByName("custno")->AsString() + ")";
    }

    void SortState() {
        std::cout << "  customers by " << velt::ExtractSortFieldNames(D.Customers) << "; titles:";
        for (int I = 0; I < D.CustomerGrid->Columns()->Count(); ++I)
            std::cout << (I ? ", " : " ") << D.CustomerGrid->Columns()->Items(I)->Title()->Caption();
        std::cout << "; sort box shows \"" << D.SortBox->Text() << "\"; current " << Current() << "\n";
    }

    static int Column(TDBGrid& G, const std::string& Field) {
        for (int I = 0; I < G.Columns()->Count(); ++I)
            if (G.Columns()->Items(I)->FieldName() == Field) return I + (G.FixedCols());
        throw Exception("The grid " + G.Name() + " has no column " + Field + ".");
    }

    // One filter row, cell by cell: the pointer rests on the cell, the combo
    // box comes over it, the entry is picked from its list and Enter commits.
    void FilterRow(int Row, const std::string& Field, const std::string& Value, const std::string& Connector) {
        int First = D.FilterGrid->FixedCols();
        auto Fill = [&](int Offset, const std::string& Entry, const std::string& ShotName = {}) {
            U.MoveToCell(*D.FilterGrid, First + Offset, Row);
            auto* Box = D.FilterGrid->ComboBox();
            if (!Box->Visible()) throw Exception("The filter grid shows no combo box over its cell.");
            U.OpenList(*Box);
            if (!ShotName.empty()) {
                std::cout << "  the list over " << D.FilterGrid->ColumnNames()[size_t(Offset)] << " of row " << Row
                          << " holds " << Box->Items()->Count() << " entries, from \"" << Box->Items()->Strings(0)
                          << "\" to \"" << Box->Items()->Strings(Box->Items()->Count() - 1) << "\"\n";
                Shot(ShotName);
            }
            U.PickFromOpenList(*Box, Entry);
            std::string Now = D.FilterGrid->Cells(First + Offset, Row);
            if (Now != Entry)
                throw Exception("Picking \"" + Entry + "\" over row " + std::to_string(Row) + " left \"" + Now +
                                "\" in its cell.");
        };
        Fill(0, Field);
        if (Row == 1) {
            Fill(2, Value, "06-filter-value-list");
        } else {
            // Typed into the box over the cell instead, and committed by Enter.
            U.MoveToCell(*D.FilterGrid, First + 2, Row);
            auto* Box = D.FilterGrid->ComboBox();
            if (!Box->Visible()) throw Exception("The filter grid shows no combo box over its cell.");
            U.Click(*Box, QPoint(8, Box->Height() / 2));
            U.Type(Value);
            U.Key(Qt::Key_Return);
        }
        if (!Connector.empty()) Fill(3, Connector);
        U.Move(*D.Form, QPoint(D.Form->Width() - 10, D.Form->Height() - 10)); // off the grid
    }

    // A filter row typed rather than picked: the field and the operator come
    // from their lists, the value is typed into the box over its cell and
    // committed by Enter.
    void TypedFilterRow(int Row, const std::string& Field, const std::string& Operator, const std::string& Value) {
        int First = D.FilterGrid->FixedCols();
        auto* Box = D.FilterGrid->ComboBox();
        auto Over = [&](int Offset) {
            U.MoveToCell(*D.FilterGrid, First + Offset, Row);
            if (!Box->Visible()) throw Exception("The filter grid shows no combo box over its cell.");
        };
        Over(0);
        U.Pick(*Box, Field);
        Over(1);
        U.Pick(*Box, Operator);
        Over(2);
        U.Click(*Box, QPoint(8, Box->Height() / 2));
        U.Type(Value);
        U.Key(Qt::Key_Return);
        std::string Now = D.FilterGrid->Cells(First + 2, Row);
        if (Now != Value)
            throw Exception("Typing \"" + Value + "\" over row " + std::to_string(Row) + " left \"" + Now +
                            "\" in its cell.");
        U.Move(*D.Form, QPoint(D.Form->Width() - 10, D.Form->Height() - 10)); // off the grid
    }

    // The form's window with the lists open over it, as a screen shows them.
    void Shot(const std::string& Name) {
        QImage Picture = GrabForm(*D.Form);
        QWidget* Window = TUser::WidgetOf(*D.Form);
        if (!Picture.isNull()) {
            QPainter P(&Picture);
            for (QWidget* Top : QApplication::topLevelWidgets())
                if (Top != Window && Top->isVisible() && Top->windowType() == Qt::Popup)
                    P.drawPixmap(Window->mapFromGlobal(Top->mapToGlobal(QPoint(0, 0))), Top->grab());
        }
        fs::create_directories(FDir);
        fs::path File = FDir / (Name + ".png");
        if (Picture.isNull() || !Picture.save(QString::fromStdString(File.string())))
            throw Exception("Cannot write " + File.string());
        FShots.push_back(File.string());
    }

    TDemo& D;
    fs::path FDir;
    TUser U;
    std::vector<std::string> FShots;
};

// The offscreen platform's notes that it has no window manager are no news
// on a tour; everything else Qt says is passed on.
QtMessageHandler QtDefaultHandler = nullptr;
void QuietOffscreen(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    if (Message.startsWith(QLatin1String("This plugin does not support")) ||
        Message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (QtDefaultHandler) QtDefaultHandler(Type, Context, Message);
}

} // namespace

int main(int argc, char** argv) {
    TOptions O = ParseOptions(argc, argv);
    bool Display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!Display || O.Tour) {
        O.Tour = true;
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QtDefaultHandler = qInstallMessageHandler(QuietOffscreen);
    }
    int Result = 0;
    SetWidgetSet(std::make_unique<TQtWidgetSet>(argc, argv));
    try {
        std::string Database = O.Database.empty() ? velt_demo::BundledDatabase(std::cout)
                                                  : velt_demo::PrepareDatabase(O.Database, std::cout);
        std::cout << "Database: " << RedactUri(Database) << "\n";
        TDemo Demo(Database, std::cout);
        if (O.Tour) {
            Result = TTour(Demo, O.Screenshots).Run();
        } else {
            Application->SetMainForm(Demo.Form.get());
            Demo.Form->Show();
            Application->Run();
        }
    } catch (const std::exception& E) {
        std::cerr << "velt-demo: " << E.what() << "\n";
        Result = 1;
    }
    // Qt goes while the program is still whole, not among the exit handlers.
    SetWidgetSet(std::make_unique<THeadlessWidgetSet>());
    std::cout.flush();
    return Result;
}
