// The demo's form on Qt's offscreen platform, driven through real Qt mouse
// and key events as a user gives them: what each component does to the
// customer table and to the window.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QTest>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "Demo.h"
#include "DemoUser.h"
#include "platform/controls/Dialogs.h"
#include "platform/db/Drivers.h"
#include "veltcore/Velt_Shared.h"
#include "widgetset/qt/QtWidgetSet.h"

using namespace platform;
using velt_demo::TDemo;
using velt_demo::TUser;
using velt::TDBFilterGrid;

namespace {

class DemoForm : public ::testing::Test {
protected:
    // The sample the form shows.
    virtual std::string Database() {
        std::ostringstream Quiet;
        return velt_demo::BundledDatabase(Quiet);
    }
    void SetUp() override {
        SetWidgetSet(std::make_unique<TQtWidgetSet>());
        D = std::make_unique<TDemo>(Database(), Out);
        D->Form->Show();
        QWidget* W = TUser::WidgetOf(*D->Form);
        QApplication::setActiveWindow(W);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
    }
    void TearDown() override {
        D.reset();
        SetWidgetSet(nullptr);
    }

    int Column(TDBGrid& G, const std::string& Field) {
        for (int I = 0; I < G.Columns()->Count(); ++I)
            if (G.Columns()->Items(I)->FieldName() == Field) return I + G.FixedCols();
        ADD_FAILURE() << "no column " << Field;
        return 0;
    }
    std::string Caption(TDBGrid& G, const std::string& Field) {
        return G.Columns()->Items(Column(G, Field) - G.FixedCols())->Title()->Caption();
    }
    std::string Company() { return D->Customers->FieldByName("company")->AsString(); }
    // The companies of the rows the grid shows, top down.
    std::vector<std::string> ShownCompanies() {
        std::vector<std::string> Names;
        TDBGrid& G = *D->CustomerGrid;
        int Col = Column(G, "company") - G.FixedCols();
        for (int Row = 0; Row < G.RowCount() - G.FixedRows(); ++Row) Names.push_back(G.CellText(Col, Row));
        return Names;
    }
    // Two filter rows, as a user leaves them after building.
    void TwoFilterRows() {
        TDBFilterGrid& G = *D->FilterGrid;
        G.SetRowCount(G.FixedRows() + 2);
        int F = G.FixedCols();
        G.SetCells(F, 1, "country");
        G.SetCells(F + 2, 1, "Iceland");
        G.SetCells(F + 3, 1, "OR");
        G.SetCells(F, 2, "country");
        G.SetCells(F + 2, 2, "Malta");
    }

    std::ostringstream Out;
    std::unique_ptr<TDemo> D;
    TUser U;
};


// The form over a copy of the sample, for tests that change records.
class DemoFormOnCopy : public DemoForm {
protected:
    std::string Database() override {
        Copy = std::filesystem::temp_directory_path() /
               ("velt-demo-form-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".sqlite");
        std::filesystem::copy_file(DemoForm::Database(), Copy, std::filesystem::copy_options::overwrite_existing);
        return Copy.string();
    }
    void TearDown() override {
        DemoForm::TearDown();
        std::error_code E;
        std::filesystem::remove(Copy, E);
    }
    // What the database holds in a column of a customer, read through a connection of its own.
    std::string Stored(TDbConnection& C, const std::string& Column, int CustNo) {
        auto Cursor = DbOpenCursor(C, "SELECT " + Column + " FROM customer WHERE custno = " + DbPlaceholder(C, 1),
                                   {TDbValue::Integer(CustNo)});
        TDbRow Row;
        return DbFetch(*Cursor, Row) && !Row.empty() ? Row[0].AsText() : "none";
    }
    std::filesystem::path Copy;
};

} // namespace

TEST_F(DemoForm, ATitleClickSortsTheTableAndPaintsTheMarkedTitleInItsColours) {
    TDBGrid& G = *D->CustomerGrid;
    int Col = Column(G, "company");
    U.ClickCell(G, Col, 0);
    EXPECT_EQ(velt::ExtractSortFieldNames(D->Customers), "company");
    EXPECT_EQ(Caption(G, "company"), "Company (1)");
    EXPECT_EQ(Caption(G, "city"), "City");
    std::vector<std::string> Shown = ShownCompanies();
    ASSERT_GT(Shown.size(), 5u);
    EXPECT_TRUE(std::is_sorted(Shown.begin(), Shown.end()));
    EXPECT_NE(Out.str().find("CustomerGrid: sorted by company"), std::string::npos);

    // The marked title's face is the title sort's colour, as the palette
    // gives it; an unmarked title keeps the grid's fixed colour.
    QImage Img = TUser::WidgetOf(G)->grab().toImage();
    TPoint O = G.ClientOffset();
    TRect Marked = G.CellRect(Col, 0), Plain = G.CellRect(Column(G, "city"), 0);
    QColor MarkedFace = Img.pixelColor(O.X + Marked.Right - 4, O.Y + Marked.Bottom - 4);
    QColor PlainFace = Img.pixelColor(O.X + Plain.Right - 4, O.Y + Plain.Bottom - 4);
    EXPECT_EQ(MarkedFace.rgb(), QApplication::palette().color(QPalette::Active, QPalette::Midlight).rgb());
    EXPECT_EQ(PlainFace.rgb(), QApplication::palette().color(QPalette::Active, QPalette::Button).rgb());
    EXPECT_NE(MarkedFace.rgb(), PlainFace.rgb());
    // Its caption is drawn in the title sort's font colour.
    bool Red = false;
    for (int Y = O.Y + Marked.Top; Y < O.Y + Marked.Bottom; ++Y)
        for (int X = O.X + Marked.Left; X < O.X + Marked.Right; ++X)
            Red = Red || Img.pixelColor(X, Y) == QColor(255, 0, 0);
    EXPECT_TRUE(Red);
}

TEST_F(DemoForm, ACtrlTitleClickAddsASortColumnAndTheSortBoxFollows) {
    TDBGrid& G = *D->CustomerGrid;
    U.ClickCell(G, Column(G, "country"), 0);
    EXPECT_EQ(D->SortBox->Text(), "country");
    U.ClickCell(G, Column(G, "city"), 0, Qt::ControlModifier);
    EXPECT_EQ(velt::ExtractSortFieldNames(D->Customers), "country;city");
    EXPECT_EQ(Caption(G, "country"), "Country (1)");
    EXPECT_EQ(Caption(G, "city"), "City (2)");
    EXPECT_EQ(D->SortBox->Text(), "country;city");
    auto* Box = qobject_cast<QComboBox*>(TUser::WidgetOf(*D->SortBox));
    ASSERT_TRUE(Box);
    EXPECT_EQ(Box->currentText(), "country;city");
    // Without Ctrl a click starts again from one column.
    U.ClickCell(G, Column(G, "company"), 0);
    EXPECT_EQ(velt::ExtractSortFieldNames(D->Customers), "company");
    EXPECT_EQ(Caption(G, "city"), "City");
}

TEST_F(DemoForm, PickingAnOrderInTheSortBoxSortsTheTableAndMarksItsTitle) {
    U.Pick(*D->SortBox, "city;company");
    EXPECT_EQ(velt::ExtractSortFieldNames(D->Customers), "city;company");
    EXPECT_EQ(Caption(*D->CustomerGrid, "city"), "City (1)");
    EXPECT_EQ(Caption(*D->CustomerGrid, "company"), "Company (2)");
    D->Customers->First();
    EXPECT_EQ(D->Customers->FieldByName("city")->AsString(), "Akureyri");
}

TEST_F(DemoForm, TypingInTheLocateEditMovesTheCurrentRecord) {
    U.Pick(*D->LocateField, "city");
    EXPECT_EQ(D->LocateEdit->DataField(), "city");
    U.Click(*D->LocateEdit, QPoint(10, D->LocateEdit->Height() / 2));
    ASSERT_TRUE(D->LocateEdit->Focused());
    D->LocateEdit->SelectAll();
    U.Type("val");
    EXPECT_EQ(D->Customers->FieldByName("city")->AsString(), "Valletta");
    U.Key(Qt::Key_Backspace);
    U.Key(Qt::Key_Backspace);
    U.Type("ic");
    // Still a city that starts with the text, another one now.
    EXPECT_EQ(D->LocateEdit->Text(), "vic");
    EXPECT_FALSE(D->LocateEdit->LastLocateResult());
    EXPECT_EQ(D->Customers->FieldByName("city")->AsString(), "Valletta");
}

TEST_F(DemoForm, HoveringAFilterCellShowsTheComboBoxOverItWithTheValuesOfTheRowsField) {
    TDBFilterGrid& G = *D->FilterGrid;
    auto* Box = G.ComboBox();
    int F = G.FixedCols();
    U.MoveToCell(G, F, 1);
    ASSERT_TRUE(Box->Visible());
    QWidget* BoxWidget = TUser::WidgetOf(*Box);
    EXPECT_TRUE(BoxWidget->isVisible());
    // A real child widget lying over the cell.
    QWidget* GridWidget = TUser::WidgetOf(G);
    TRect Cell = G.CellRect(F, 1);
    QRect OnGrid(BoxWidget->mapTo(GridWidget->window(), QPoint(0, 0)) -
                     GridWidget->mapTo(GridWidget->window(), QPoint(G.ClientOffset().X, G.ClientOffset().Y)),
                 BoxWidget->size());
    EXPECT_EQ(OnGrid, QRect(Cell.Left, Cell.Top, Cell.Width(), Cell.Height()));
    U.Pick(*Box, "city");
    // A pick commits the cell and puts the box away.
    EXPECT_EQ(G.Cells(F, 1), "city");
    EXPECT_FALSE(Box->Visible());

    U.MoveToCell(G, F + 2, 1);
    ASSERT_TRUE(Box->Visible());
    U.OpenList(*Box);
    auto* Q = qobject_cast<QComboBox*>(BoxWidget);
    ASSERT_TRUE(Q);
    std::vector<std::string> Cities;
    for (int I = 0; I < Q->count(); ++I) Cities.push_back(Q->itemText(I).toStdString());
    EXPECT_EQ(Cities.size(), 18u);
    EXPECT_EQ(Cities.front(), "Akureyri");
    // In the database's order of bytes, and shown as the database holds them.
    EXPECT_EQ(Cities.back(), "\xC4\x8C\x61\xC4\x8D\x61k");
    EXPECT_NE(std::find(Cities.begin(), Cities.end(), "Z\xC3\xBCrich"), Cities.end());
    U.PickFromOpenList(*Box, "Cork");
    EXPECT_EQ(G.Cells(F + 2, 1), "Cork");
    U.Click(*D->ApplyFilter, QPoint(5, 5));
    EXPECT_TRUE(D->Customers->Filtered());
    EXPECT_EQ(D->Customers->FieldByName("city")->AsString(), "Cork");
    EXPECT_EQ(D->Customers->RecordCount(), 2778);
}

TEST_F(DemoForm, TextTypedIntoACellsComboBoxIsCommittedByEnter) {
    TDBFilterGrid& G = *D->FilterGrid;
    auto* Box = G.ComboBox();
    int F = G.FixedCols();
    U.MoveToCell(G, F + 2, 1);
    ASSERT_TRUE(Box->Visible());
    U.Click(*Box, QPoint(10, Box->Height() / 2));
    ASSERT_TRUE(Box->Focused());
    U.Type("Galway");
    EXPECT_EQ(G.Cells(F + 2, 1), "");
    U.Key(Qt::Key_Return);
    EXPECT_EQ(G.Cells(F + 2, 1), "Galway");
    EXPECT_FALSE(Box->Visible());
    // On to the next cell of the row, the grid focused again.
    EXPECT_EQ(G.Col(), F + 3);
    EXPECT_TRUE(G.Focused());
}

// The form previews the keys: F5 applies the filter wherever the focus is,
// and the control never sees it.
TEST_F(DemoForm, F5AppliesTheFilterFromAnyControl) {
    TwoFilterRows();
    int EditKeys = 0;
    D->LocateEdit->OnKeyDown = [&](TObject*, int&, TShiftState) { ++EditKeys; };
    U.Click(*D->LocateEdit, QPoint(10, 10));
    ASSERT_TRUE(D->LocateEdit->Focused());
    U.Key(Qt::Key_F5);
    EXPECT_EQ(EditKeys, 0);
    EXPECT_TRUE(D->Customers->Filtered());
    EXPECT_EQ(D->Customers->RecordCount(), 11111);
    U.Key(Qt::Key_F6);
    EXPECT_EQ(EditKeys, 1);
}

TEST_F(DemoForm, CtrlDeleteRemovesTheCurrentFilterRow) {
    TwoFilterRows();
    TDBFilterGrid& G = *D->FilterGrid;
    U.ClickCell(G, G.FixedCols() + 2, 2);
    ASSERT_TRUE(G.Focused());
    EXPECT_EQ(G.Row(), 2);
    U.Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(G.RowCount(), G.FixedRows() + 1);
    EXPECT_EQ(G.Cells(G.FixedCols() + 2, 1), "Iceland");
}

TEST_F(DemoForm, TheRowDeleteButtonAppearsOverTheFixedCellUnderTheMouse) {
    TwoFilterRows();
    TDBFilterGrid& G = *D->FilterGrid;
    auto* Button = G.DeleteButton();
    U.MoveToCell(G, G.FixedCols() - 1, 1);
    ASSERT_TRUE(Button->Visible());
    QWidget* W = TUser::WidgetOf(*Button);
    EXPECT_TRUE(W->isVisible());
    EXPECT_EQ(W->parentWidget(), TUser::WidgetOf(G));
    TRect Cell = G.CellRect(G.FixedCols() - 1, 1);
    TPoint O = G.ClientOffset();
    EXPECT_EQ(W->geometry(), QRect(O.X + Cell.Left, O.Y + Cell.Top, Cell.Width(), Cell.Height()));
    U.MoveToCell(G, G.FixedCols() - 1, 2);
    EXPECT_EQ(Button->FilterRow, 2);
    U.Click(*Button, QPoint(Button->Width() / 2, Button->Height() / 2));
    EXPECT_EQ(G.RowCount(), G.FixedRows() + 1);
    EXPECT_EQ(G.Cells(G.FixedCols() + 2, 1), "Iceland");
    EXPECT_FALSE(W->isVisible());
}

// Tab goes round every control that takes the focus, in tab order (the
// panel's boxes in theirs), and Shift+Tab goes back the same way.
TEST_F(DemoForm, TabAndShiftTabMoveTheFocusInTabOrder) {
    U.Click(*D->LocateEdit, QPoint(10, 10));
    ASSERT_EQ(D->Form->ActiveControl(), D->LocateEdit);
    auto Edit = [&](const char* Name) { return dynamic_cast<TWinControl*>(D->Form->FindComponent(Name)); };
    const std::vector<TWinControl*> Round = {
        Edit("Navigator"), D->CustomerGrid, Edit("CompanyEdit"), Edit("CityEdit"), Edit("CountryEdit"), Edit("PhoneEdit"),
        Edit("BalanceEdit"), Edit("SinceEdit"), D->FilterGrid, D->ApplyFilter, D->ClearFilter,
        D->OrderGrid, D->SortBox, D->LocateField, D->LocateEdit};
    auto Expect = [&](TWinControl* Then) {
        ASSERT_TRUE(Then);
        EXPECT_EQ(D->Form->ActiveControl(), Then) << Then->Name();
        QWidget* Focus = QApplication::focusWidget();
        QWidget* Expected = TUser::WidgetOf(*Then);
        EXPECT_TRUE(Focus == Expected || Expected->isAncestorOf(Focus)) << Then->Name();
    };
    for (TWinControl* Then : Round) {
        U.Key(Qt::Key_Tab);
        Expect(Then);
    }
    for (size_t I = Round.size() - 1; I-- > 0;) {
        U.Key(Qt::Key_Tab, Qt::ShiftModifier);
        Expect(Round[I]);
    }
}

// Alt with a label's marked letter focuses the label's control wherever the
// focus is, and a button's marked letter clicks it.
TEST_F(DemoForm, ALabelsAcceleratorFocusesItsControl) {
    struct Case {
        Qt::Key Key;
        const char* Label;
        const char* Control;
    };
    for (Case C : {Case{Qt::Key_O, "SortLabel", "SortBox"}, Case{Qt::Key_I, "LocateFieldLabel", "LocateField"},
                   Case{Qt::Key_F, "LocateLabel", "LocateEdit"}, Case{Qt::Key_U, "CustomerLabel", "CustomerGrid"},
                   Case{Qt::Key_M, "CompanyLabel", "CompanyEdit"}, Case{Qt::Key_T, "CityLabel", "CityEdit"},
                   Case{Qt::Key_E, "SinceLabel", "SinceEdit"}, Case{Qt::Key_L, "FilterLabel", "FilterGrid"},
                   Case{Qt::Key_D, "OrderLabel", "OrderGrid"}, Case{Qt::Key_P, "PhoneLabel", "PhoneEdit"}}) {
        SCOPED_TRACE(C.Control);
        auto* Label = dynamic_cast<TLabel*>(D->Form->FindComponent(C.Label));
        ASSERT_TRUE(Label);
        EXPECT_EQ(Label->FocusControl(), D->Form->FindComponent(C.Control));
        U.Key(C.Key, Qt::AltModifier);
        EXPECT_EQ(D->Form->ActiveControl(), Label->FocusControl());
    }
    TwoFilterRows();
    U.Key(Qt::Key_A, Qt::AltModifier);
    EXPECT_TRUE(D->Customers->Filtered());
    EXPECT_EQ(D->Customers->RecordCount(), 11111);
}

// The status bar says where the current customer stands among all of them
// with thousands separators, and how many pass a filter.
TEST_F(DemoForm, TheStatusBarTellsThePlaceAndHowManyPassTheFilter) {
    EXPECT_EQ(D->StatusText(TDemo::spPosition), "1 of 50,000 customers");
    EXPECT_EQ(D->StatusText(TDemo::spFilter), "");
    TDBGrid& G = *D->CustomerGrid;
    U.ClickCell(G, Column(G, "company"), 2);
    EXPECT_EQ(D->StatusText(TDemo::spPosition), "2 of 50,000 customers");
    U.Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(D->StatusText(TDemo::spPosition), "50,000 of 50,000 customers");
    TwoFilterRows();
    U.Click(*D->ApplyFilter, QPoint(5, 5));
    EXPECT_EQ(D->StatusText(TDemo::spFilter), "11,111 pass the filter");
    EXPECT_EQ(D->StatusText(TDemo::spPosition), "1 of 11,111 customers");
    U.Click(*D->ClearFilter, QPoint(5, 5));
    EXPECT_EQ(D->StatusText(TDemo::spFilter), "");
    // What the bar's widget shows is what its panels hold.
    QImage Before = TUser::WidgetOf(*D->StatusBar)->grab().toImage();
    U.ClickCell(G, Column(G, "company"), 3);
    EXPECT_NE(TUser::WidgetOf(*D->StatusBar)->grab().toImage(), Before);
}

// Long work tells its progress in the status bar while it runs, and the bar
// is free again when it ends.
TEST_F(DemoForm, TheStatusBarTellsTheProgressOfLongWork) {
    std::vector<std::string> Shown;
    TBusyEvent Demos = Application->OnBusy;
    ASSERT_TRUE(Demos);
    Application->OnBusy = [&](TObject* Sender, const std::string& Text) {
        Demos(Sender, Text);
        Shown.push_back(D->StatusText(TDemo::spMessage));
    };
    Application->SetBusyDelay(0);
    Application->SetBusyInterval(0);
    D->Customers->SetIndexFieldNames("phone");  // no index: the database sorts 50,000 rows
    Application->SetBusyDelay(200);
    Application->SetBusyInterval(25);
    Application->OnBusy = Demos;
    ASSERT_GE(Shown.size(), 2u);
    EXPECT_EQ(Shown.front().rfind("Sorting customer by phone (", 0), 0u) << Shown.front();
    EXPECT_EQ(Shown.back(), "");
    EXPECT_EQ(D->StatusText(TDemo::spMessage), "");
}

// Dragging the thumb of the grid's scroll bar to the middle of 50,000
// customers shows the customers there, reading only about a screen.
TEST_F(DemoForm, DraggingTheScrollBarToTheMiddleShowsTheMiddleCustomers) {
    TDBGrid& G = *D->CustomerGrid;
    U.ClickCell(G, Column(G, "company"), 1);
    int Screen = G.RowCount() - G.FixedRows();
    int Fetched = 0;
    DbSetFaultHook([&](const char* Op) {
        if (std::string(Op) == "fetch") ++Fetched;
    });
    U.DragScrollBar(G, 0.5);
    DbSetFaultHook(nullptr);
    EXPECT_LT(Fetched, 8 * Screen);
    int CustNo = D->Customers->FieldByName("custno")->AsInteger();
    EXPECT_GT(CustNo, 1000 + 25000 - 2 * Screen);
    EXPECT_LT(CustNo, 1000 + 25000 + 2 * Screen);
    EXPECT_NE(D->StatusText(TDemo::spPosition).find(" of 50,000 customers"), std::string::npos)
        << D->StatusText(TDemo::spPosition);
    EXPECT_EQ(G.CellText(Column(G, "custno") - G.FixedCols(), G.CurrentDataRow()), std::to_string(CustNo));
}

// Ctrl+End in the grid over 50,000 customers reads the last screen, not the
// rows on the way; Ctrl+Home comes back the same way.
TEST_F(DemoForm, ScrollingTheGridToItsEndsReadsOnlyWhatItShows) {
    TDBGrid& G = *D->CustomerGrid;
    U.ClickCell(G, Column(G, "company"), 2);
    ASSERT_TRUE(G.Focused());
    int Screen = G.RowCount() - G.FixedRows();
    ASSERT_GT(Screen, 5);
    int Fetched = 0;
    DbSetFaultHook([&](const char* Op) {
        if (std::string(Op) == "fetch") ++Fetched;
    });
    U.Key(Qt::Key_End, Qt::ControlModifier);
    int ToEnd = Fetched;
    Fetched = 0;
    U.Key(Qt::Key_Home, Qt::ControlModifier);
    int ToStart = Fetched;
    DbSetFaultHook(nullptr);
    EXPECT_LT(ToEnd, 4 * Screen);
    EXPECT_LT(ToStart, 4 * Screen);
    EXPECT_EQ(D->Customers->FieldByName("custno")->AsInteger(), 1001);
    U.Key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_TRUE(D->Customers->EOF());
    EXPECT_EQ(D->Customers->FieldByName("custno")->AsInteger(), 51000);
    // The last screen is what the window shows.
    EXPECT_EQ(G.CellText(Column(G, "custno") - G.FixedCols(), Screen - 1), "51000");
}

// A city another user changed first cannot be posted over theirs: the box
// keeps what was typed, the status bar says why; after Cancel and Refresh
// the box shows their city and a city typed again is posted.
TEST_F(DemoFormOnCopy, APostAnotherUserBeatStaysInTheBoxAndTheStatusBarSaysWhy) {
    auto Other = velt_demo::ConnectAgain(Copy.string());
    int CustNo = D->Customers->FieldByName("custno")->AsInteger();
    DbExecute(*Other, "UPDATE customer SET city = 'Bergen' WHERE custno = " + std::to_string(CustNo));
    auto Type = [&](const std::string& City) {
        U.Click(*D->CityEdit, QPoint(10, D->CityEdit->Height() / 2));
        D->CityEdit->SelectAll();
        U.Type(City);
        U.Key(Qt::Key_Return);
    };
    auto Press = [&](TNavigateBtn B) {
        TNavButton* Button = D->Navigator->Buttons(B);
        ASSERT_TRUE(Button->Enabled()) << Button->Caption();
        U.Click(*Button, QPoint(Button->Width() / 2, Button->Height() / 2));
    };
    Type("Narvik");
    Press(TNavigateBtn::nbPost);
    EXPECT_EQ(D->Customers->State(), TDataSetState::dsEdit);
    EXPECT_EQ(D->CityEdit->Text(), "Narvik");
    EXPECT_NE(D->StatusText(TDemo::spMessage).find("changed or deleted by another user"), std::string::npos)
        << D->StatusText(TDemo::spMessage);
    EXPECT_EQ(Stored(*Other, "city", CustNo), "Bergen");

    Press(TNavigateBtn::nbCancel);
    EXPECT_EQ(D->StatusText(TDemo::spMessage), "");
    Press(TNavigateBtn::nbRefresh);
    EXPECT_EQ(D->CityEdit->Text(), "Bergen");
    Type("Narvik");
    Press(TNavigateBtn::nbPost);
    EXPECT_EQ(D->Customers->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Stored(*Other, "city", CustNo), "Narvik");
    EXPECT_EQ(D->StatusText(TDemo::spMessage), "");
}

// An order inserted in the detail grid belongs to the current customer;
// Ctrl+Delete asks first and deletes it only on yes.
TEST_F(DemoFormOnCopy, AnOrderInsertedInTheDetailGridIsDeletedOnlyAfterYes) {
    TDBGrid& G = *D->OrderGrid;
    int Orders = D->Orders->RecordCount();
    U.ClickCell(G, Column(G, "payment"), 1);
    if (G.EditorMode()) U.Key(Qt::Key_Escape);
    U.Key(Qt::Key_Insert);
    ASSERT_EQ(D->Orders->State(), TDataSetState::dsInsert);
    EXPECT_EQ(D->Orders->FieldByName("custno")->AsString(), D->Customers->FieldByName("custno")->AsString());
    struct Cell {
        const char* Field;
        const char* Text;
    };
    for (Cell C : {Cell{"orderno", "900002"}, Cell{"saledate", "2026-12-24"}, Cell{"amount", "12.5"}}) {
        while (G.Col() > Column(G, C.Field)) U.Key(Qt::Key_Left);
        while (G.Col() < Column(G, C.Field)) U.Key(Qt::Key_Right);
        U.Type(C.Text);
        U.Key(Qt::Key_Return);
    }
    U.Key(Qt::Key_Up);
    ASSERT_EQ(D->Orders->State(), TDataSetState::dsBrowse) << D->StatusText(TDemo::spMessage);
    EXPECT_EQ(D->Orders->RecordCount(), Orders + 1);
    ASSERT_TRUE(D->Orders->Locate("orderno", "900002", {}));
    std::vector<std::string> Asked;
    bool Answer = false;
    TConfirmHandler Old = SetConfirmHandler([&](const std::string& Q) {
        Asked.push_back(Q);
        return Answer;
    });
    U.Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(D->Orders->RecordCount(), Orders + 1);
    Answer = true;
    U.Key(Qt::Key_Delete, Qt::ControlModifier);
    SetConfirmHandler(Old);
    EXPECT_EQ(Asked.size(), 2u);
    EXPECT_EQ(D->Orders->RecordCount(), Orders);
    EXPECT_FALSE(D->Orders->Locate("orderno", "900002", {}));
}
