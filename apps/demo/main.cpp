// velt-demo: customers and their orders on the bundled sample database, a
// form read from a form file, title sorting on both grids, the orders grid
// a detail table of the customers.
//
//   velt-demo [--database FILE|postgresql://...] [--tour] [--screenshots DIR]
//
// With a display it opens a window. Without one (or with --tour) it runs a
// short scripted tour on Qt's offscreen platform and writes screenshots.
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/controls/Forms.h"
#include "platform/core/Resources.h"
#include "platform/core/Streaming.h"
#include "platform/db/DBGrids.h"
#include "platform/db/DBTables.h"
#include "platform/db/Drivers.h"
#include "veltcore/DBGridTitleSort.h"
#include "widgetset/qt/QtWidgetSet.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

struct TOptions {
    std::string Database;
    bool Tour = false;
    std::string Screenshots;
};

[[noreturn]] void Usage(const std::string& Problem) {
    std::cerr << "velt-demo: " << Problem << "\n"
              << "usage: velt-demo [--database FILE|postgresql://...] [--tour] [--screenshots DIR]\n";
    std::exit(2);
}

fs::path ProgramDir() {
    std::error_code E;
    fs::path Self = fs::read_symlink("/proc/self/exe", E);
    return E ? fs::current_path() : Self.parent_path();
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
            Usage("shows customers and their orders");
        else
            Usage("unknown argument '" + A + "'");
    }
    if (O.Screenshots.empty()) O.Screenshots = (ProgramDir() / "demo-screens").string();
    return O;
}

// The bundled sample database is made from its script on first use.
std::string SampleDatabase() {
    fs::path File = ProgramDir() / "velt-sample.sqlite";
    if (fs::exists(File)) return File.string();
    fs::path Partial = File;
    Partial += ".part";
    fs::remove(Partial);
    {
        TDbConnectParams P;
        P.Path = Partial.string();
        P.Create = true;
        auto Conn = DbConnect(P);
        DbExecute(*Conn, std::string(LoadResource("velt-demo", "SAMPLE")));
    }
    fs::rename(Partial, File);
    std::cout << "Built the sample database " << File.string() << "\n";
    return File.string();
}

// The form and the handlers its form file names.
class TDemo {
public:
    explicit TDemo(const std::string& Database) : Form(new TForm(nullptr)) {
        Form->RegisterHandler("GridTitleClick",
                              std::any(TDBGridClickEvent::Function([this](TColumn* C) { TitleClick(C); })));
        Form->RegisterHandler(
            "TitleSortSort",
            std::any(velt::TDBGridSortEvent::Function(
                [this](TObject*, TCustomGrid* G, TDataSet* D, const std::string& L) { Sorted(G, D, L); })));
        TReader::ReadComponent(Form.get(), std::string(LoadResource("velt-demo", "CUSTOMERFORM")));
        auto* Db = As<TDatabase>(Form->FindComponent("SampleDatabase"));
        Db->Params()->Clear();
        if (IsPostgresUri(Database)) {
            Db->SetDriverKind(TDriverKind::dkPostgreSQL);
            Db->Params()->Add("uri=" + Database);
        } else {
            Db->Params()->Add("path=" + Database);
        }
        Customers = As<TTable>(Form->FindComponent("Customers"));
        Orders = As<TTable>(Form->FindComponent("Orders"));
        CustomerGrid = As<TDBGrid>(Form->FindComponent("CustomerGrid"));
        OrderGrid = As<TDBGrid>(Form->FindComponent("OrderGrid"));
        TitleSort = As<velt::TDBGridTitleSort>(Form->FindComponent("TitleSort"));
        Customers->Open();
        Orders->Open();
    }

    void TitleClick(TColumn* Column) {
        try {
            TitleSort->Execute(Column);
        } catch (const std::exception& E) {
            Application->HandleException(E);
        }
    }
    void Sorted(TCustomGrid* Grid, TDataSet* D, const std::string& List) {
        std::cout << "  " << Grid->Name() << ": sorted by " << (List.empty() ? "its default order" : List) << "\n";
    }

    std::unique_ptr<TForm> Form;
    TTable *Customers = nullptr, *Orders = nullptr;
    TDBGrid *CustomerGrid = nullptr, *OrderGrid = nullptr;
    velt::TDBGridTitleSort* TitleSort = nullptr;
};

// A real press and release on the title of a grid's column.
void ClickTitle(TDBGrid* Grid, const std::string& FieldName) {
    for (int I = 0; I < Grid->Columns()->Count(); ++I) {
        TColumn* C = Grid->Columns()->Items(I);
        if (C->FieldName() != FieldName) continue;
        TRect R = Grid->CellRect(I + 1, 0);
        QPointF At(R.Left + 5, R.Top + 5);
        QWidget* W = NativeWidget(*Grid);
        if (!W) throw Exception("The grid " + Grid->Name() + " is not shown.");
        QMouseEvent Press(QEvent::MouseButtonPress, At, W->mapToGlobal(At), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(W, &Press);
        QMouseEvent Release(QEvent::MouseButtonRelease, At, W->mapToGlobal(At), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(W, &Release);
        Application->ProcessMessages();
        return;
    }
    throw Exception("The grid " + Grid->Name() + " has no column " + FieldName + ".");
}

void Screenshot(TDemo& Demo, const fs::path& Dir, const std::string& Name, std::vector<std::string>& Written) {
    QImage Picture = GrabForm(*Demo.Form);
    fs::create_directories(Dir);
    fs::path File = Dir / (Name + ".png");
    if (Picture.isNull() || !Picture.save(QString::fromStdString(File.string())))
        throw Exception("Cannot write " + File.string());
    Written.push_back(File.string());
}

std::string CurrentCustomer(TDemo& D) {
    return D.Customers->FieldByName("company")->AsString() + " (" + D.Customers->FieldByName("custno")->AsString() +
           ")";
}

int RunTour(TDemo& D, const TOptions& O) {
    std::vector<std::string> Shots;
    fs::path Dir = O.Screenshots;
    D.Form->Show();
    std::cout << "Tour: " << D.Customers->RecordCount() << " customers, " << CurrentCustomer(D) << " has "
              << D.Orders->RecordCount() << " orders\n";
    Screenshot(D, Dir, "1-start", Shots);
    std::cout << "Click the Company title:\n";
    ClickTitle(D.CustomerGrid, "company");
    Screenshot(D, Dir, "2-by-company", Shots);
    std::cout << "Click the City title (an index on city and company covers it):\n";
    ClickTitle(D.CustomerGrid, "city");
    for (int I = 0; I < 3; ++I) D.Customers->Next();
    std::cout << "Three rows down: " << CurrentCustomer(D) << " has " << D.Orders->RecordCount() << " orders\n";
    Screenshot(D, Dir, "3-by-city", Shots);
    std::cout << "Click the Sale Date title of the orders:\n";
    ClickTitle(D.OrderGrid, "saledate");
    Screenshot(D, Dir, "4-orders-by-date", Shots);
    std::cout << "Click the Phone title (no index covers it, so nothing changes):\n";
    ClickTitle(D.CustomerGrid, "phone");
    std::cout << "  customers still by " << velt::ExtractSortFieldNames(D.Customers) << "\n";
    for (auto& S : Shots) std::cout << "Wrote " << S << "\n";
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    TOptions O = ParseOptions(argc, argv);
    bool Display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!Display || O.Tour) {
        O.Tour = true;
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
    int Result = 0;
    SetWidgetSet(std::make_unique<TQtWidgetSet>(argc, argv));
    try {
        std::string Database = O.Database.empty() ? SampleDatabase() : O.Database;
        std::cout << "Database: " << RedactUri(Database) << "\n";
        TDemo Demo(Database);
        if (O.Tour) {
            Result = RunTour(Demo, O);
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
