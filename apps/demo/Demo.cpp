/*
 * Gets a database ready for the customer and order tables, then puts a form on it and keeps the
 * form's status bar in step with the data. A caller takes a database name from BundledDatabase or
 * PrepareDatabase and hands it to TDemo, or to ConnectAgain for a second connection. TDemo reads
 * the form from a resource, points its database component at that name, finds the controls by name
 * and opens the tables. From then on a data link and two application events feed the status bar,
 * and the destructor undoes them before the form goes.
 */
#include "Demo.h"

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <vector>

#include <unistd.h>

#include "platform/core/Formats.h"
#include "platform/core/Resources.h"
#include "platform/core/Streaming.h"
#include "platform/core/SysUtils.h"
#include "platform/db/Drivers.h"
#include "veltcore/Velt_Shared.h"

namespace fs = std::filesystem;
using namespace platform;

namespace velt_demo {

// The link /proc/self/exe names the running executable whatever folder it was started from. When
// it cannot be read, the current folder stands in, so callers get a path either way.
fs::path ProgramDir() {
    std::error_code E;
    fs::path Self = fs::read_symlink("/proc/self/exe", E);
    return E ? fs::current_path() : Self.parent_path();
}

namespace {

// The demo's tables and their columns, as the sample script makes them.
struct TTableShape {
    const char* Name;
    // Written in lower case and in the table's own order, because CheckColumns lowers the names it
    // finds and compares the two lists place by place.
    std::vector<std::string> Columns;
};
// Built on the first call and shared after that. PrepareDatabase and IsCurrentSample both walk
// this list, so a table added here is looked for by both.
const std::vector<TTableShape>& DemoTables() {
    static const std::vector<TTableShape> Tables = {
        {"customer", {"custno", "company", "city", "country", "phone", "balance", "since"}},
        {"orders", {"orderno", "custno", "saledate", "amount", "payment"}},
    };
    return Tables;
}

// A postgresql URI goes in whole as the dbname keyword, and Create plays no part then. Anything
// else is taken as the path of an SQLite file, with Create saying whether a missing file may be
// made.
TDbConnectParams ConnectParamsOf(const std::string& Database, bool Create) {
    TDbConnectParams P;
    if (IsPostgresUri(Database)) {
        P.Kind = TDriverKind::dkPostgreSQL;
        P.Keywords.emplace_back("dbname", Database);
    } else {
        P.Path = Database;
        P.Create = Create;
    }
    return P;
}

// On PostgreSQL to_regclass gives NULL for a name it cannot resolve, so no oid matches and the
// count is 0 instead of an error. On SQLite a view of that name counts too, and NOCASE lets
// Customer match customer.
bool TableExists(TDbConnection& C, bool Server, const std::string& Name) {
    std::string Sql = Server ? "SELECT count(*) FROM pg_catalog.pg_class WHERE oid = to_regclass(" +
                                   DbPlaceholder(C, 1) + ")"
                             : "SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'view') AND name = " +
                                   DbPlaceholder(C, 1) + " COLLATE NOCASE";
    auto Cursor = DbOpenCursor(C, Sql, {TDbValue::Text(Name)});
    TDbRow Row;
    if (!DbFetch(*Cursor, Row) || Row.empty()) return false;
    const TDbValue& V = Row[0];
    // The count may come back as an integer or as text, so both are read: the integer 1 and the
    // text "1" mean the table is there, 0 and "0" that it is not.
    return V.Kind() == TDbValueKind::Integer ? V.AsInteger() > 0 : V.AsText() != "0";
}

// The separator goes before a name once something is already in the result: orderno and custno
// give "orderno, custno", and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& Names) {
    std::string S;
    for (const auto& N : Names) S += (S.empty() ? "" : ", ") + N;
    return S;
}

// Passes when names, number and order all agree, with case ignored: CustNo matches custno, but one
// extra column or two swapped ones raise. Where goes into the message as it is, so callers pass
// text fit to be shown.
void CheckColumns(TDbConnection& C, const TTableShape& Shape, const std::string& Where) {
    TDbTableInfo Info = DbTableInfo(C, Shape.Name);
    std::vector<std::string> Found;
    for (const auto& Col : Info.Columns) Found.push_back(LowerCase(Col.Name));
    if (Found == Shape.Columns) return;
    throw Exception("The table " + std::string(Shape.Name) + " in " + Where +
                    " is not the demo's: it has the columns (" + Joined(Found) + "), the demo needs (" +
                    Joined(Shape.Columns) + "). Point --database at another database or schema.");
}

std::string SampleScript() { return std::string(LoadResource("velt-demo", "SAMPLE")); }

// What the bundled file keeps as its SQLite user version: a hash of the
// script it was built from (FNV-1a, kept positive).
int SampleStamp() {
    // The arithmetic is unsigned on purpose: the product wraps at 32 bits, which is part of the
    // hash, while a signed overflow would be undefined.
    uint32_t H = 2166136261u;
    for (unsigned char C : SampleScript()) H = (H ^ C) * 16777619u;
    // Clearing the top bit keeps the value within a signed 32-bit integer, which is what SQLite
    // stores as user_version, so the number read back equals the one written.
    return int(H & 0x7FFFFFFF);
}

// SQLite reports 0 for a file whose user_version was never set. Text that is no number makes
// std::stoi throw, which IsCurrentSample turns into "not current".
int UserVersion(TDbConnection& C) {
    auto Cursor = DbOpenCursor(C, "PRAGMA user_version", {});
    TDbRow Row;
    if (!DbFetch(*Cursor, Row) || Row.empty()) return 0;
    const TDbValue& V = Row[0];
    return V.Kind() == TDbValueKind::Integer ? int(V.AsInteger()) : std::stoi(V.AsText());
}

// The bundled file is the demo's own: one left by an older sample script is
// made again rather than refused.
bool IsCurrentSample(const fs::path& File) {
    // Whatever goes wrong counts as not current: a file that does not open, or the exception
    // CheckColumns raises for other columns. The connection is released on the way out, before
    // BundledDatabase removes the file.
    try {
        auto Conn = DbConnect(ConnectParamsOf(File.string(), false));
        for (const auto& T : DemoTables()) {
            if (!TableExists(*Conn, false, T.Name)) return false;
            CheckColumns(*Conn, T, File.string());
        }
        return UserVersion(*Conn) == SampleStamp();
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

std::string BundledDatabase(std::ostream& Out) {
    fs::path File = ProgramDir() / "velt-demo.sqlite";
    if (fs::exists(File)) {
        if (IsCurrentSample(File)) return File.string();
        // The old file goes before the new one is built, so a failure from here on leaves no
        // sample under this name and the next start builds again.
        fs::remove(File);
    }
    // Built aside and then renamed, so an interrupted build is never taken
    // for a finished one.
    // Programs starting together each build their own and the last rename wins.
    fs::path Partial = File;
    // The process id keeps programs that build at the same time out of each other's files: process
    // 4711 writes velt-demo.sqlite.4711.part.
    Partial += "." + std::to_string(getpid()) + ".part";
    // An interrupted run with the same process id may have left its part file; the script has to
    // start on an empty database. Removing a file that is not there is no error.
    fs::remove(Partial);
    {
        // The block ends the connection before the file is renamed or removed below.
        auto Conn = DbConnect(ConnectParamsOf(Partial.string(), true));
        DbExecute(*Conn, SampleScript());
        DbExecute(*Conn, "PRAGMA user_version = " + std::to_string(SampleStamp()));
    }
    // Another program may have finished its build meanwhile. Its file is kept, this one is
    // dropped, and nothing is reported as built.
    if (fs::exists(File)) {
        fs::remove(Partial);
        return File.string();
    }
    fs::rename(Partial, File);
    Out << "Built the sample database " << File.string() << "\n";
    return File.string();
}

// Either both tables are there with the right columns, or neither is and the script makes them;
// one without the other is refused. The columns are checked before anything is created, so a
// refusal leaves existing tables as they were.
std::string PrepareDatabase(const std::string& Database, std::ostream& Out) {
    bool Server = IsPostgresUri(Database);
    // Used in messages and exceptions in place of the URI, which can carry a password. The
    // unredacted Database is what gets returned, since TDemo has to connect with it.
    std::string Where = Server ? RedactUri(Database) : Database;
    auto Conn = DbConnect(ConnectParamsOf(Database, true));
    std::vector<std::string> Present, Missing;
    for (const auto& T : DemoTables()) {
        if (!TableExists(*Conn, Server, T.Name)) {
            Missing.push_back(T.Name);
            continue;
        }
        Present.push_back(T.Name);
        CheckColumns(*Conn, T, Where);
    }
    if (Missing.empty()) return Database;
    if (!Present.empty())
        throw Exception(Where + " has the table " + Joined(Present) + " but not " + Joined(Missing) +
                        "; the demo makes its tables together. Drop " + Joined(Present) +
                        " or point --database at another database.");
    Out << "Creating the tables customer and orders in " << Where << " and filling them (50000 customers)...\n";
    DbExecute(*Conn, SampleScript());
    Out << "Created the tables customer and orders in " << Where << "\n";
    return Database;
}

std::shared_ptr<TDbConnection> ConnectAgain(const std::string& Database) {
    return DbConnect(ConnectParamsOf(Database, false));
}

// Hears the customers move and change, for the status bar.
class TDemo::TStatusLink : public TDataLink {
public:
    // Keeps a reference, so the link must not outlive its TDemo; the destructor resets it first.
    explicit TStatusLink(TDemo& D) : FDemo(D) {}

protected:
    void ActiveChanged() override { FDemo.UpdateStatus(); }
    void DataSetChanged() override { FDemo.UpdateStatus(); }
    void DataSetScrolled(int) override { FDemo.UpdateStatus(); }
    // A record left editing was posted or given up: a failure told about it is past.
    void EditingChanged() override {
        if (!Editing()) FDemo.SetStatusMessage("");
        FDemo.UpdateStatus();
    }

private:
    TDemo& FDemo;
};

TDemo::TDemo(const std::string& Database, std::ostream& Out) : Form(new TForm(nullptr)), FOut(Out) {
    // The handlers are registered before the form is read, when TitleSort and the other pointers
    // are still null. The lambdas capture this and read the pointers when the event comes.
    // Exceptions are caught here and given to the application instead of passing up through the
    // control that raised the event.
    Form->RegisterHandler("GridTitleClick", std::any(TDBGridClickEvent::Function([this](TColumn* C) {
                              try {
                                  TitleSort->Execute(C);
                              } catch (const std::exception& E) {
                                  Application->HandleException(E);
                              }
                          })));
    Form->RegisterHandler(
        "TitleSortSort", std::any(velt::TDBGridSortEvent::Function(
                             [this](TObject*, TCustomGrid* G, TDataSet*, const std::string& L) {
                                 FOut << "  " << G->Name() << ": sorted by "
                                      << (L.empty() ? "its default order" : L) << "\n";
                             })));
    Form->RegisterHandler("ApplyFilterClick", std::any(TNotifyEvent::Function([this](TObject*) {
                              try {
                                  ApplyFilterGrid();
                              } catch (const std::exception& E) {
                                  Application->HandleException(E);
                              }
                          })));
    Form->RegisterHandler("ClearFilterClick", std::any(TNotifyEvent::Function([this](TObject*) {
                              try {
                                  ClearFilterGrid();
                              } catch (const std::exception& E) {
                                  Application->HandleException(E);
                              }
                          })));
    // The form sees the keys first (KeyPreview): F5 applies the filter from
    // wherever the focus is.
    Form->RegisterHandler("FormKeyDown", std::any(TKeyEvent::Function([this](TObject*, int& Key, TShiftState Shift) {
                              // F5 with Shift, Ctrl or Alt is left for others. Key is zeroed
                              // before the filter is applied, so the key counts as used even when
                              // applying it fails.
                              if (Key != VK_F5 || !Shift.Empty()) return;
                              Key = 0;
                              try {
                                  ApplyFilterGrid();
                              } catch (const std::exception& E) {
                                  Application->HandleException(E);
                              }
                          })));
    TReader::ReadComponent(Form.get(), std::string(LoadResource("velt-demo", "CUSTOMERFORM")));
    auto* Db = As<TDatabase>(Form->FindComponent("SampleDatabase"));
    // The parameters that came with the form file are dropped, so the database given to the
    // constructor is the one in force. This has to happen before the tables open.
    Db->Params()->Clear();
    if (IsPostgresUri(Database)) {
        Db->SetDriverKind(TDriverKind::dkPostgreSQL);
        Db->Params()->Add("uri=" + Database);
    } else {
        Db->Params()->Add("path=" + Database);
    }
    // A component missing from the form file is named here, in the constructor, and not met later
    // as a null pointer.
    auto Find = [&](const char* Name) {
        TComponent* C = Form->FindComponent(Name);
        if (!C) throw Exception(std::string("The demo's form has no ") + Name + ".");
        return C;
    };
    Customers = As<TTable>(Find("Customers"));
    Orders = As<TTable>(Find("Orders"));
    CustomerGrid = As<TDBGrid>(Find("CustomerGrid"));
    OrderGrid = As<TDBGrid>(Find("OrderGrid"));
    TitleSort = As<velt::TDBGridTitleSort>(Find("TitleSort"));
    SortBox = As<velt::TDBSortComboBox>(Find("SortBox"));
    LocateField = As<velt::TDBFieldComboBox>(Find("LocateField"));
    LocateEdit = As<velt::TDBLocateEdit>(Find("LocateEdit"));
    FilterGrid = As<velt::TDBFilterGrid>(Find("FilterGrid"));
    ApplyFilter = As<TButton>(Find("ApplyFilter"));
    ClearFilter = As<TButton>(Find("ClearFilter"));
    Navigator = As<TDBNavigator>(Find("Navigator"));
    CustomerPanel = As<TPanel>(Find("CustomerPanel"));
    CustNoText = As<TDBText>(Find("CustNoText"));
    CompanyEdit = As<TDBEdit>(Find("CompanyEdit"));
    CityEdit = As<TDBEdit>(Find("CityEdit"));
    PhoneEdit = As<TDBEdit>(Find("PhoneEdit"));
    StatusBar = As<TStatusBar>(Find("StatusBar"));
    // spMessage is 2, so the bar needs at least three panels; with two, SetStatusMessage would
    // reach past the end.
    if (StatusBar->Panels()->Count() <= spMessage) throw Exception("The demo's status bar has too few panels.");
    // Made once StatusBar is known and before the tables open, so that opening them already fills
    // the panels.
    FStatusLink = std::make_unique<TStatusLink>(*this);
    FStatusLink->SetDataSource(CustomerSource());
    Customers->Open();
    Orders->Open();
    // A failure that reaches the event loop (a post the database refused)
    // stays readable in the status bar after the widget set showed it.
    FOldOnException = Application->OnException;
    // Installed after the tables are open: a constructor that throws gets no destructor call, and
    // a failed open would otherwise leave the application with a handler that points to a dead
    // object.
    Application->OnException = [this](TObject*, const std::exception& E) {
        SetStatusMessage(E.what());
        WidgetSet().ShowException(E.what());
    };
    // Long work (a re-order by an unindexed column, a value list) tells its
    // progress in the status bar while it runs; Escape stops it.
    FOldOnBusy = Application->OnBusy;
    Application->OnBusy = [this](TObject*, const std::string& Text) { SetStatusMessage(Text); };
}

// The application's handlers capture this, so the old ones return first. The link goes next, while
// the data source and the status bar it works with still exist, and the form last.
TDemo::~TDemo() {
    Application->OnException = FOldOnException;
    Application->OnBusy = FOldOnBusy;
    FStatusLink.reset();
    Form.reset();
}

TDataSource* TDemo::CustomerSource() const {
    return As<TDataSource>(Form->FindComponent("CustomerSource"));
}

std::string TDemo::StatusText(TStatusPanelIndex Panel) const { return StatusBar->Panels()->Items(Panel)->Text(); }

void TDemo::SetStatusMessage(const std::string& Text) { StatusBar->Panels()->Items(spMessage)->SetText(Text); }

void TDemo::UpdateStatus() {
    if (!StatusBar) return;
    std::string Where, Passing;
    try {
        if (Customers->Active()) {
            TRecordPosition P = Customers->Position();
            Where = PositionText(P, "customers");
            // The count is shown only while a filter is switched on and has text; otherwise
            // Passing stays empty and the panel is blanked below. With 1234 records it reads
            // "1,234 pass the filter".
            if (Customers->Filtered() && !Customers->Filter().empty())
                Passing = FormatFloat("#,##0", double(P.RecordCount)) + " pass the filter";
        }
    } catch (const std::exception& E) {
        // The count is only shown: a failure to take it is told, not raised
        // into the move that asked.
        Where = E.what();
    }
    StatusBar->Panels()->Items(spPosition)->SetText(Where);
    StatusBar->Panels()->Items(spFilter)->SetText(Passing);
}

// The grid's expression is the one source of the filter: an empty one switches filtering off, any
// other is set and switched on. The text is set before the switch, so filtering is not turned on
// with the previous expression.
void TDemo::ApplyFilterGrid() {
    std::string Expression = FilterGrid->GetFilterExpression();
    Customers->SetFilter(Expression);
    Customers->SetFiltered(!Expression.empty());
    // Turning an empty filter off changes no rows, and so tells no link.
    UpdateStatus();
    FOut << "  Customers: filter " << (Expression.empty() ? "none" : Expression) << "\n";
}

// Goes through ApplyFilterGrid, so the table, the status bar and the report follow the emptied
// grid as they do any other change.
void TDemo::ClearFilterGrid() {
    FilterGrid->Clear();
    ApplyFilterGrid();
}

} // namespace velt_demo
