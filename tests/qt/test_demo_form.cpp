// The demo's form on Qt's offscreen platform, driven through real Qt mouse
// and key events as a user gives them: what each component does to the
// customer table and to the window.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QTest>

#include <algorithm>
#include <sstream>

#include "Demo.h"
#include "DemoUser.h"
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
    void SetUp() override {
        SetWidgetSet(std::make_unique<TQtWidgetSet>());
        std::ostringstream Quiet;
        D = std::make_unique<TDemo>(velt_demo::BundledDatabase(Quiet), Out);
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

TEST_F(DemoForm, TabAndShiftTabMoveTheFocusInTabOrder) {
    U.Click(*D->LocateEdit, QPoint(10, 10));
    ASSERT_EQ(D->Form->ActiveControl(), D->LocateEdit);
    struct Step {
        Qt::KeyboardModifiers Modifiers;
        TWinControl* Then;
    };
    for (Step S : {Step{Qt::NoModifier, D->CustomerGrid}, Step{Qt::NoModifier, D->FilterGrid},
                   Step{Qt::NoModifier, D->OrderGrid}, Step{Qt::NoModifier, D->SortBox},
                   Step{Qt::ShiftModifier, D->OrderGrid}, Step{Qt::ShiftModifier, D->FilterGrid}}) {
        U.Key(Qt::Key_Tab, S.Modifiers);
        EXPECT_EQ(D->Form->ActiveControl(), S.Then) << (S.Then ? S.Then->Name() : "none");
        QWidget* Focus = QApplication::focusWidget();
        QWidget* Expected = TUser::WidgetOf(*S.Then);
        EXPECT_TRUE(Focus == Expected || Expected->isAncestorOf(Focus)) << S.Then->Name();
    }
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
