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
// writes one screenshot per step. The tour changes records as a user does
// and puts them back when it ends; on the bundled sample it works on a copy,
// so the sample keeps what it was built with.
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
#include "platform/controls/Dialogs.h"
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
    // Empty means the bundled sample; main tests for that to choose between BundledDatabase and
    // PrepareDatabase, and to decide whether a tour gets a copy.
    std::string Database;
    bool Tour = false;
    std::string Screenshots;
};

// Code 0 is a request for help and goes to standard output; any other code is a mistake on the
// command line and goes to standard error. It does not return, so callers need no code after it.
[[noreturn]] void Usage(const std::string& Problem, int Code = 2) {
    (Code ? std::cerr : std::cout) << "velt-demo: " << Problem << "\n"
              << "usage: velt-demo [--database FILE|postgresql://...] [--tour] [--screenshots DIR]\n"
              << "       velt-demo --help | --version\n";
    std::exit(Code);
}

// Help, version and mistakes end the program from in here, before a widget set or a database is
// touched. An option given twice keeps its last value.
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
    // Keeps a reference to the demo, which must outlive the tour. The database must be the one the
    // demo shows, because the tour changes and reads the same records through a second connection.
    TTour(TDemo& D, std::string Database, fs::path Dir) : D(D), FDatabase(std::move(Database)), FDir(std::move(Dir)) {}
    // Also runs when a step throws, so the application's own confirm handler and the changed
    // records come back wherever the tour stopped.
    ~TTour() {
        if (FAnswering) SetConfirmHandler(std::move(FOldConfirm));
        PutBack();
    }

    // The steps build on each other: sort order, filter, current customer and focus carry over
    // from one to the next, so moving a step changes what later ones meet. A step that cannot be
    // carried out throws, and main turns that into exit code 1.
    int Run() {
        D.Form->Show();
        QWidget* Window = TUser::WidgetOf(*D.Form);
        // Keys go to the widget that has the focus, and TUser raises when there is none. The
        // window is therefore made active, and the pending events handled, before the first input.
        QApplication::setActiveWindow(Window);
        Window->activateWindow();
        QCoreApplication::processEvents();
        std::cout << "Tour: " << D.Customers->RecordCount() << " customers; " << Current() << " has "
                  << D.Orders->RecordCount() << " orders\n";
        Shot("01-start");

        Step("Click the Country title");
        // Row 0 of the grid is its title row; records start at row 1.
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
        // Ten pixels from the left edge and halfway down lands in the text part and gives the box
        // the focus. SelectAll then makes the typed text replace what was there.
        U.Click(*D.LocateEdit, QPoint(10, D.LocateEdit->Height() / 2));
        D.LocateEdit->SelectAll();
        U.Type("Rey");
        std::cout << "  locate edit searches " << D.LocateEdit->GetLocateField() << "; current: " << Current()
                  << " in " << D.Customers->FieldByName("city")->AsString() << ", with "
                  << D.Orders->RecordCount() << " orders\n";
        Shot("05-locate");

        Step("Build a two-row filter: hover the cells, pick from their lists, type a value and press Enter");
        // The first row carries the connector that joins it to the second; the last row has none.
        FilterRow(1, "country", "Iceland", "OR");
        FilterRow(2, "country", "Malta", "");
        std::cout << "  the filter grid reads: " << D.FilterGrid->GetFilterExpression() << "\n";
        Shot("07-filter-built");

        Step("Click Apply filter");
        U.Click(*D.ApplyFilter, Centre(*D.ApplyFilter));
        std::cout << "  " << D.Customers->RecordCount() << " customers pass; current: " << Current() << " in "
                  << D.Customers->FieldByName("country")->AsString() << "\n";
        Shot("08-filter-applied");

        Step("Hover the first row's fixed cell and click its delete button");
        // The last fixed column, just left of the first cell that can be filled: with one fixed
        // column this is column 0.
        int Fixed = D.FilterGrid->FixedCols() - 1;
        U.MoveToCell(*D.FilterGrid, Fixed, 1);
        auto* Delete = D.FilterGrid->DeleteButton();
        std::cout << "  the delete button is " << (Delete->Visible() ? "shown" : "hidden") << " over row "
                  << Delete->FilterRow << "\n";
        Shot("09-delete-button");
        U.Click(*Delete, QPoint(Delete->Width() / 2, Delete->Height() / 2));
        U.Click(*D.ApplyFilter, Centre(*D.ApplyFilter));
        // The fixed rows are headings, so they are taken off to count filter rows.
        std::cout << "  " << D.FilterGrid->RowCount() - D.FilterGrid->FixedRows() << " filter row left; "
                  << D.Customers->RecordCount() << " customers pass\n";
        Shot("10-row-deleted");

        Step("Click Clear filter, pick the field company for the locate edit and type \"Comité\"");
        U.Click(*D.ClearFilter, Centre(*D.ClearFilter));
        U.Pick(*D.LocateField, "company");
        U.Click(*D.LocateEdit, QPoint(10, D.LocateEdit->Height() / 2));
        D.LocateEdit->SelectAll();
        U.Type("Comité");
        std::cout << "  " << D.Customers->RecordCount() << " customers; the locate edit shows \"" << D.LocateEdit->Text()
                  << "\" and " << (D.LocateEdit->LastLocateResult() ? "found " : "did not find ") << Current() << "\n";
        // rfind with position 0 looks at the start of the string alone, so this is a prefix test:
        // the company found must begin with the text now in the box, which completion may have
        // made longer than what was typed.
        if (!D.LocateEdit->LastLocateResult() || D.Customers->FieldByName("company")->AsString().rfind(D.LocateEdit->Text(), 0) != 0)
            throw Exception("The locate edit did not find a company that starts with \"" + D.LocateEdit->Text() + "\".");
        Shot("11-locate-beyond-ascii");

        Step("Filter on a city typed in lower case: city = čačak, and click Apply filter");
        TypedFilterRow(1, "city", "=", "čačak");
        std::cout << "  the filter grid reads: " << D.FilterGrid->GetFilterExpression() << "\n";
        U.Click(*D.ApplyFilter, Centre(*D.ApplyFilter));
        // With no record passing there is no current customer to name, so that part is left out.
        std::cout << "  " << D.Customers->RecordCount() << " customers pass"
                  << (D.Customers->IsEmpty() ? std::string() : "; current: " + Current() + " in " +
                                                                   D.Customers->FieldByName("city")->AsString())
                  << "\n";
        Shot("12-filter-other-case");

        Step("Click Clear filter, then edit the first customer's city in the grid and post it with the navigator");
        U.Click(*D.ClearFilter, Centre(*D.ClearFilter));
        U.ClickCell(*D.CustomerGrid, Column(*D.CustomerGrid, "company"), 1);
        // Ctrl+Home goes to the first record of the table; the click before it gave the grid the
        // focus, and row 1 is just the first record in view.
        U.Key(Qt::Key_Home, Qt::ControlModifier);
        // Must come before the first edit: these values are what PutBack writes, and until they
        // are taken PutBack does nothing.
        Remember();
        // The two escaped bytes are one character in UTF-8, U+00F8.
        EditCell(*D.CustomerGrid, "city", "Troms\xC3\xB8");
        std::cout << "  the customer is " << StateName() << "; the city cell reads \""
                  << CurrentCell(*D.CustomerGrid, "city") << "\"\n";
        Press(TNavigateBtn::nbPost);
        // FieldByName tells what the form's table holds, Stored what a second connection reads
        // from the database. Printing both shows that the post went through.
        std::cout << "  posted: " << Current() << " in " << D.Customers->FieldByName("city")->AsString()
                  << ", the customer is " << StateName() << "; the database holds " << Stored("city") << "\n";
        Shot("13-grid-edit");

        Step("Type a new phone number into the Phone box, press Enter and click Post");
        U.Click(*D.PhoneEdit, QPoint(10, D.PhoneEdit->Height() / 2));
        D.PhoneEdit->SelectAll();
        U.Type("+47 777 1001");
        // Enter hands the text to the record; the Post button pressed further down is what sends
        // it to the database.
        U.Key(Qt::Key_Return);
        std::cout << "  the panel shows customer " << D.CustNoText->DisplayText() << ", " << StateName()
                  << ", with phone " << D.Customers->FieldByName("phone")->AsString()
                  << "; the grid's phone cell reads \"" << CurrentCell(*D.CustomerGrid, "phone") << "\"\n";
        Press(TNavigateBtn::nbPost);
        std::cout << "  posted; the database holds " << Stored("phone") << "\n";
        Shot("14-edit-box");

        Step("Insert an order in the orders grid: Insert, then type each cell and press Enter, Right between "
             "them; Up posts");
        InsertOrder();
        Shot("15-order-inserted");

        Step("Press Ctrl+Delete on the new order and answer the question with yes");
        // The handler in force is kept and goes back right after the delete, so the tour says yes
        // to this one question and to no later one.
        FOldConfirm = SetConfirmHandler([](const std::string& Question) {
            std::cout << "  asked \"" << Question << "\": yes\n";
            return true;
        });
        // Tells the destructor that a handler is waiting to be put back, should the click or the
        // key below throw.
        FAnswering = true;
        U.ClickCell(*D.OrderGrid, Column(*D.OrderGrid, "amount"), OrderRow(TourOrder));
        U.Key(Qt::Key_Delete, Qt::ControlModifier);
        SetConfirmHandler(std::move(FOldConfirm));
        FAnswering = false;
        std::cout << "  " << D.Orders->RecordCount() << " orders; order " << TourOrder << " is "
                  << (OrderStored(TourOrder) ? "still stored" : "gone") << "\n";
        Shot("16-order-deleted");

        Step("Another user changes the city first; the city typed here cannot be posted");
        // Comes after the form has read the record, so the form's idea of the old city is out of
        // date when it posts.
        OtherUserSetsCity("Bod\xC3\xB8");
        U.Click(*D.CityEdit, QPoint(10, D.CityEdit->Height() / 2));
        D.CityEdit->SelectAll();
        U.Type("Narvik");
        U.Key(Qt::Key_Return);
        Press(TNavigateBtn::nbPost);
        std::cout << "  the customer is still " << StateName() << ", the box keeps \"" << D.CityEdit->Text()
                  << "\"; the status bar says: " << D.StatusText(TDemo::spMessage) << "\n";
        Shot("17-conflict");

        Step("Cancel, Refresh to see the other user's city, then type the city again and post");
        // The refused edit is still open. Cancel gives it up, and Refresh then reads the other
        // user's city, so the next post starts from what the database holds.
        Press(TNavigateBtn::nbCancel);
        Press(TNavigateBtn::nbRefresh);
        std::cout << "  after Refresh the city box shows \"" << D.CityEdit->Text() << "\"\n";
        U.Click(*D.CityEdit, QPoint(10, D.CityEdit->Height() / 2));
        D.CityEdit->SelectAll();
        U.Type("Narvik");
        U.Key(Qt::Key_Return);
        Press(TNavigateBtn::nbPost);
        std::cout << "  posted: the database holds " << Stored("city") << "; the status bar's message is \""
                  << D.StatusText(TDemo::spMessage) << "\"\n";
        Shot("18-conflict-resolved");

        Step("Click the Cust No title, then drag the customer grid's scroll bar to the middle");
        U.ClickCell(*D.CustomerGrid, Column(*D.CustomerGrid, "custno"), 0);
        std::cout << "  the status bar says: " << D.StatusText(TDemo::spPosition) << "\n";
        // 0.5 asks for the thumb's top halfway along the distance it can travel, which is the
        // track's height less the thumb's.
        U.DragScrollBar(*D.CustomerGrid, 0.5);
        std::cout << "  the status bar says: " << D.StatusText(TDemo::spPosition) << "; current: " << Current() << "\n";
        Shot("19-scroll-bar");

        // Done here so its message comes before the list of pictures; the destructor's call then
        // finds nothing left to do.
        PutBack();
        for (auto& S : FShots) std::cout << "Wrote " << S << "\n";
        std::cout << "Screenshots are in " << FDir.string() << "\n";
        return 0;
    }

private:
    void Step(const std::string& What) {
        std::cout << What << ":\n";
        // Each step's outcome is its own: the status bar's note of an earlier one goes.
        D.SetStatusMessage("");
    }

    static QPoint Centre(const TControl& C) { return QPoint(C.Width() / 2, C.Height() / 2); }

    // States other than edit and insert read "browsed", a closed table included.
    std::string StateName() {
        switch (D.Customers->State()) {
        case TDataSetState::dsEdit: return "being edited";
        case TDataSetState::dsInsert: return "being inserted";
        default: return "browsed";
        }
    }

    // A click on a disabled button would have no effect and the tour would go on as if it had.
    // Raising here names the button instead.
    void Press(TNavigateBtn B) {
        TNavButton* Button = D.Navigator->Buttons(B);
        if (!Button->Enabled())
            throw Exception("The navigator's " + Button->Caption() + " button is not enabled.");
        U.Click(*Button, Centre(*Button));
    }

    // The text the grid shows in the current record's cell of Field.
    std::string CurrentCell(TDBGrid& G, const std::string& Field) {
        // Column counts grid columns and CellText counts data columns, so the fixed ones come off:
        // with one fixed column, the field at index 2 is grid column 3 and data column 2.
        return G.CellText(Column(G, Field) - G.FixedCols(), G.CurrentDataRow());
    }

    // Clicks the current record's cell of Field, types Text over what it
    // holds and presses Enter.
    void EditCell(TDBGrid& G, const std::string& Field, const std::string& Text) {
        // CurrentDataRow counts records from 0 and the title takes grid row 0, hence the 1. F2
        // comes before Ctrl+A so that the cell's editor is open and select-all works on its text.
        U.ClickCell(G, Column(G, Field), G.CurrentDataRow() + 1);
        U.Key(Qt::Key_F2);
        U.Key(Qt::Key_A, Qt::ControlModifier);
        U.Type(Text);
        U.Key(Qt::Key_Return);
    }

    // ---- What the tour changes, and putting it back

    // The customer the tour edits, and the values it found.
    void Remember() {
        // A number other than 0 also marks that there is something to put back.
        FCustNo = D.Customers->FieldByName("custno")->AsInteger();
        FCity = D.Customers->FieldByName("city")->AsString();
        FPhone = D.Customers->FieldByName("phone")->AsString();
    }

    // Takes integers and text alike, so the callers compare and print one form whichever kind the
    // driver returns.
    static std::string TextOf(const TDbValue& V) {
        return V.Kind() == TDbValueKind::Integer ? std::to_string(V.AsInteger()) : V.AsText();
    }

    // Connects on first use and keeps the connection for the rest of the tour. It is separate from
    // the form's own, so what it reads has reached the database.
    TDbConnection& OtherUser() {
        if (!FOther) FOther = velt_demo::ConnectAgain(FDatabase);
        return *FOther;
    }

    // What the database holds for the edited customer, read as another user reads it.
    std::string Stored(const std::string& Column) {
        // The column name is built into the statement, as a placeholder can stand for a value but
        // not for a name. The customer number goes in as a parameter.
        TDbConnection& C = OtherUser();
        auto Cursor = DbOpenCursor(C, "SELECT " + Column + " FROM customer WHERE custno = " + DbPlaceholder(C, 1),
                                   {TDbValue::Integer(FCustNo)});
        TDbRow Row;
        if (!DbFetch(*Cursor, Row) || Row.empty()) return "no such customer";
        // NULL is printed bare and text in quotes, so a missing value and the text NULL look
        // different.
        return Row[0].IsNull() ? "NULL" : "\"" + TextOf(Row[0]) + "\"";
    }

    bool OrderStored(int OrderNo) {
        TDbConnection& C = OtherUser();
        auto Cursor = DbOpenCursor(C, "SELECT count(*) FROM orders WHERE orderno = " + DbPlaceholder(C, 1),
                                   {TDbValue::Integer(OrderNo)});
        TDbRow Row;
        // A count gives one row even when nothing matches, so it is the value that decides and not
        // whether a row came.
        return DbFetch(*Cursor, Row) && !Row.empty() && TextOf(Row[0]) != "0";
    }

    void OtherUserSetsCity(const std::string& City) {
        TDbConnection& C = OtherUser();
        DbExecute(C, "UPDATE customer SET city = " + DbPlaceholder(C, 1) + " WHERE custno = " + DbPlaceholder(C, 2),
                  {TDbValue::Text(City), TDbValue::Integer(FCustNo)});
        std::cout << "  another user set the city of customer " << FCustNo << " to " << City << "\n";
    }

    // The records as the tour found them, whatever step it ended at.
    void PutBack() {
        // 0 means that Remember has not run or that the records are already back, which makes a
        // second call harmless.
        if (FCustNo == 0) return;
        // The destructor calls this too, perhaps while another exception is on its way, and an
        // exception leaving a destructor ends the program. A failure is therefore reported and
        // goes no further.
        try {
            TDbConnection& C = OtherUser();
            DbExecute(C, "UPDATE customer SET city = " + DbPlaceholder(C, 1) + ", phone = " + DbPlaceholder(C, 2) +
                             " WHERE custno = " + DbPlaceholder(C, 3),
                      {TDbValue::Text(FCity), TDbValue::Text(FPhone), TDbValue::Integer(FCustNo)});
            // Deletes no rows when the tour stopped before its order was stored, or has deleted it
            // already.
            DbExecute(C, "DELETE FROM orders WHERE orderno = " + DbPlaceholder(C, 1), {TDbValue::Integer(TourOrder)});
            std::cout << "The tour put back customer " << FCustNo << " as it found it\n";
        } catch (const std::exception& E) {
            std::cerr << "velt-demo: the tour could not put back customer " << FCustNo << ": " << E.what() << "\n";
        }
        // Cleared after a failure as well, so the destructor does not try a second time.
        FCustNo = 0;
    }

    // The row of the orders grid that shows OrderNo.
    int OrderRow(int OrderNo) {
        TDBGrid& G = *D.OrderGrid;
        int Col = Column(G, "orderno") - G.FixedCols();
        // Looks at the rows on display, not at the whole table. Row counts records from 0, and the
        // 1 added to the result steps over the title row, as ClickCell expects.
        for (int Row = 0; Row < G.VisibleDataRows(); ++Row)
            if (G.CellText(Col, Row) == std::to_string(OrderNo)) return Row + 1;
        throw Exception("The orders grid does not show order " + std::to_string(OrderNo) + ".");
    }

    void InsertOrder() {
        TDBGrid& G = *D.OrderGrid;
        U.ClickCell(G, Column(G, "orderno"), 1);
        // A click on the current cell opens its editor; Insert is the grid's key.
        if (G.EditorMode()) U.Key(Qt::Key_Escape);
        // Taken before Insert, so the line printed at the end can set the old count beside the new
        // one.
        int Before = D.Orders->RecordCount();
        U.Key(Qt::Key_Insert);
        std::cout << "  the orders are "
                  << (D.Orders->State() == TDataSetState::dsInsert ? "inserting" : "not inserting")
                  << " a record for customer " << D.Orders->FieldByName("custno")->AsString() << "\n";
        struct TCell {
            const char* Field;
            std::string Text;
        };
        // Listed from left to right as the grid shows them, because the loop below moves with
        // Right alone. custno is not typed; the message above prints what it holds after Insert.
        for (const TCell& C : {TCell{"orderno", std::to_string(TourOrder)}, TCell{"saledate", "2026-12-24"},
                               TCell{"amount", "1234.5"}, TCell{"payment", "Invoice"}}) {
            // Presses Right until the column is reached, passing over columns in between such as
            // custno. After eight presses without arriving it raises, so a grid that stops moving
            // cannot hold the tour forever.
            for (int Try = 0; G.Col() < Column(G, C.Field); ++Try) {
                if (Try == 8) throw Exception("Right does not reach the column " + std::string(C.Field) + ".");
                U.Key(Qt::Key_Right);
            }
            U.Type(C.Text);
            U.Key(Qt::Key_Return);
        }
        // Leaving the new row is what posts it, so the lookup and the count below come after this
        // key.
        U.Key(Qt::Key_Up);
        // OrderRow gives a grid row and CellText wants a data row, so the title row comes off
        // again.
        int Row = OrderRow(TourOrder) - 1;
        std::cout << "  " << Before << " orders before, " << D.Orders->RecordCount() << " now; the grid shows";
        for (const char* F : {"orderno", "custno", "saledate", "amount", "payment"})
            std::cout << " " << G.CellText(Column(G, F) - G.FixedCols(), Row);
        std::cout << "; order " << TourOrder << " is " << (OrderStored(TourOrder) ? "stored" : "not stored") << "\n";
    }

    std::string Current() {
        return D.Customers->FieldByName("company")->AsString() + " (" +
               D.Customers->FieldByName("custno")->AsString() + ")";
    }

    // Prints the table's order, the titles and the sort box together, because a title click and a
    // pick in the box should show in all three.
    void SortState() {
        std::cout << "  customers by " << velt::ExtractSortFieldNames(D.Customers) << "; titles:";
        for (int I = 0; I < D.CustomerGrid->Columns()->Count(); ++I)
            std::cout << (I ? ", " : " ") << D.CustomerGrid->Columns()->Items(I)->Title()->Caption();
        std::cout << "; sort box shows \"" << D.SortBox->Text() << "\"; current " << Current() << "\n";
    }

    // Gives the grid's column number, fixed columns included, as ClickCell takes it: with one
    // fixed column, the field at index 3 is column 4. The field name must match in case too.
    static int Column(TDBGrid& G, const std::string& Field) {
        for (int I = 0; I < G.Columns()->Count(); ++I)
            if (G.Columns()->Items(I)->FieldName() == Field) return I + (G.FixedCols());
        throw Exception("The grid " + G.Name() + " has no column " + Field + ".");
    }

    // One filter row, cell by cell: the pointer rests on the cell, the combo
    // box comes over it, the entry is picked from its list and Enter commits.
    void FilterRow(int Row, const std::string& Field, const std::string& Value, const std::string& Connector) {
        // Offsets count from the first cell that can be filled: 0 is the field, 1 the operator, 2
        // the value and 3 the connector.
        int First = D.FilterGrid->FixedCols();
        auto Fill = [&](int Offset, const std::string& Entry, const std::string& ShotName = {}) {
            U.MoveToCell(*D.FilterGrid, First + Offset, Row);
            // Asked for after the move, since the pointer resting on the cell is what brings the
            // box there.
            auto* Box = D.FilterGrid->ComboBox();
            if (!Box->Visible()) throw Exception("The filter grid shows no combo box over its cell.");
            // The list is opened and picked from in two calls, not with Pick, so that a picture
            // can be taken while it is open.
            U.OpenList(*Box);
            if (!ShotName.empty()) {
                std::cout << "  the list over " << D.FilterGrid->ColumnNames()[size_t(Offset)] << " of row " << Row
                          << " holds " << Box->Items()->Count() << " entries, from \"" << Box->Items()->Strings(0)
                          << "\" to \"" << Box->Items()->Strings(Box->Items()->Count() - 1) << "\"\n";
                Shot(ShotName);
            }
            U.PickFromOpenList(*Box, Entry);
            // Read back from the grid, not from the box, so a pick that never reached the cell
            // stops the tour here.
            std::string Now = D.FilterGrid->Cells(First + Offset, Row);
            if (Now != Entry)
                throw Exception("Picking \"" + Entry + "\" over row " + std::to_string(Row) + " left \"" + Now +
                                "\" in its cell.");
        };
        Fill(0, Field);
        // Row 1 picks its value from the list and other rows type theirs, so one filter exercises
        // both ways in.
        if (Row == 1) {
            Fill(2, Value, "06-filter-value-list");
        } else {
            // Typed into the box over the cell instead, and committed by Enter.
            U.MoveToCell(*D.FilterGrid, First + 2, Row);
            auto* Box = D.FilterGrid->ComboBox();
            if (!Box->Visible()) throw Exception("The filter grid shows no combo box over its cell.");
            // Near the left edge, in the text part; the arrow that opens the list is at the right.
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
        // The same box serves all three cells, moving to whichever the pointer rests on, so it is
        // fetched once and its visibility checked after each move.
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
        // The value must stand in the cell exactly as typed, capitals and accents included.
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
            // The painter lives in this block and so has finished with the picture before it is
            // saved. Open lists are top-level popup windows that a grab of the form does not
            // contain; they are drawn in at their place relative to the window.
            QPainter P(&Picture);
            for (QWidget* Top : QApplication::topLevelWidgets())
                if (Top != Window && Top->isVisible() && Top->windowType() == Qt::Popup)
                    P.drawPixmap(Window->mapFromGlobal(Top->mapToGlobal(QPoint(0, 0))), Top->grab());
        }
        // Makes missing parent folders too, and is no error when the folder exists already.
        fs::create_directories(FDir);
        fs::path File = FDir / (Name + ".png");
        if (Picture.isNull() || !Picture.save(QString::fromStdString(File.string())))
            throw Exception("Cannot write " + File.string());
        // Added after a successful save, so the list Run prints at the end names files that were
        // written.
        FShots.push_back(File.string());
    }

    // The order the tour inserts and deletes: above the sample's numbers.
    static constexpr int TourOrder = 900001;

    TDemo& D;
    std::string FDatabase;
    fs::path FDir;
    TUser U;
    std::vector<std::string> FShots;
    // Null until OtherUser is first called.
    std::shared_ptr<TDbConnection> FOther;
    // The tour answers the application's questions while it deletes.
    TConfirmHandler FOldConfirm;
    bool FAnswering = false;
    int FCustNo = 0;
    std::string FCity, FPhone;
};

// The bundled sample, copied for a tour that changes records; the copy goes
// when the tour ends.
class TTourCopy {
public:
    // The process id in the name gives tours running at once a copy each, and overwriting replaces
    // one left by an earlier process with the same id. A copy that fails throws, so the tour does
    // not start on the sample itself.
    explicit TTourCopy(const std::string& Sample)
        : FFile(fs::temp_directory_path() / ("velt-demo-tour-" + std::to_string(getpid()) + ".sqlite")) {
        fs::copy_file(Sample, FFile, fs::copy_options::overwrite_existing);
    }
    ~TTourCopy() {
        // With an error code remove reports a failure there instead of throwing, which a
        // destructor must not do. The file then simply stays in the temporary folder.
        std::error_code E;
        fs::remove(FFile, E);
    }
    std::string Path() const { return FFile.string(); }

private:
    fs::path FFile;
};

// The offscreen platform's notes that it has no window manager are no news
// on a tour; everything else Qt says is passed on.
QtMessageHandler QtDefaultHandler = nullptr;
// Messages are matched by how they begin. The others go to the handler that was in place before,
// which qInstallMessageHandler returned to main.
void QuietOffscreen(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
    if (Message.startsWith(QLatin1String("This plugin does not support")) ||
        Message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
        return;
    if (QtDefaultHandler) QtDefaultHandler(Type, Context, Message);
}

} // namespace

int main(int argc, char** argv) {
    TOptions O = ParseOptions(argc, argv);
    // What counts is whether a variable is set: one set to an empty string still passes as a
    // display.
    bool Display = std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
    if (!Display || O.Tour) {
        O.Tour = true;
        // Qt reads this when its application object is created, so it has to be set before the
        // widget set is made below. The 1 replaces a value already in the environment.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        QtDefaultHandler = qInstallMessageHandler(QuietOffscreen);
    }
    int Result = 0;
    SetWidgetSet(std::make_unique<TQtWidgetSet>(argc, argv));
    try {
        std::string Database = O.Database.empty() ? velt_demo::BundledDatabase(std::cout)
                                                  : velt_demo::PrepareDatabase(O.Database, std::cout);
        // Redacted, because a URI can carry a password and this goes to the terminal.
        std::cout << "Database: " << RedactUri(Database) << "\n";
        // Declared before Demo and so destroyed after it: the copy is deleted once the form and
        // its tables are gone.
        std::unique_ptr<TTourCopy> Copy;
        // A database named on the command line is not copied. The tour changes it directly and
        // relies on PutBack to restore it.
        if (O.Tour && O.Database.empty()) {
            Copy = std::make_unique<TTourCopy>(Database);
            Database = Copy->Path();
            std::cout << "The tour works on a copy of the sample database\n";
        }
        TDemo Demo(Database, std::cout);
        if (O.Tour) {
            // The TTour is a temporary, destroyed at the end of this statement, so its clean-up
            // runs while Demo is still there.
            Result = TTour(Demo, Database, O.Screenshots).Run();
        } else {
            Application->SetMainForm(Demo.Form.get());
            Demo.Form->Show();
            Application->Run();
        }
    } catch (const std::exception& E) {
        // By now Demo and the tour's copy have been destroyed, so clean-up messages come before
        // this one.
        std::cerr << "velt-demo: " << E.what() << "\n";
        Result = 1;
    }
    // Qt goes while the program is still whole, not among the exit handlers.
    SetWidgetSet(std::make_unique<THeadlessWidgetSet>());
    std::cout.flush();
    return Result;
}
