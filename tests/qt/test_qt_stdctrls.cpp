// The label, check box, push button, panel and status bar in their real Qt
// widgets on the offscreen platform: Qt's focus follows the controls' tab
// order, Qt's own shortcuts never bypass the form, and every widget tells
// assistive technology its name and role.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

#include "platform/controls/Buttons.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Grids.h"
#include "platform/controls/StdCtrls.h"
#include "widgetset/qt/QtWidgetSet.h"
#include "QtFormTest.h"

using namespace platform;

namespace {

// Builds on the shared form fixture and adds ways to place a control, to send a key where the
// keyboard would send it, and to ask for what assistive technology is told.
class QtStdControls : public veltqt::QtFormTest {
protected:
    // The form becomes both owner, which frees the control, and parent, which shows it. Width and
    // height keep the control's defaults.
    template <class C>
    C* Add(int Left, int Top) {
        auto* X = new C(Form.get());
        X->SetParent(Form.get());
        X->SetLeft(Left);
        X->SetTop(Top);
        return X;
    }
    // A key as the keyboard gives it to the widget with the focus, through
    // Qt's shortcut handling.
    void KeyToFocus(Qt::Key K, Qt::KeyboardModifiers M = {}) {
        // Asks Qt and not the form for the focused widget, so the key goes where Qt believes the
        // focus is, even if the form disagrees.
        QWidget* F = QApplication::focusWidget();
        ASSERT_TRUE(F);
        QTest::keyClick(F, K, M);
    }
    // Needs the control's widget, so it is called after ShowForm.
    static QAccessibleInterface* Accessible(const TControl& C) {
        return QAccessible::queryAccessibleInterface(NativeWidget(C));
    }

};

} // namespace

TEST_F(QtStdControls, QtsFocusFollowsTheTabOrderNotTheOrderOfMaking) {
    // Made last, first, middle on purpose: if Qt kept its own order of creation, the Tab steps
    // below would arrive at the wrong controls.
    auto* Last = Add<TButton>(10, 100);
    auto* First = Add<TEdit>(10, 10);
    auto* Middle = Add<TCheckBox>(10, 50);
    First->SetTabOrder(0);
    Middle->SetTabOrder(1);
    Last->SetTabOrder(2);
    ShowForm();
    First->SetFocus();
    ASSERT_EQ(QApplication::focusWidget(), NativeWidget(*First));
    // The third step goes from Last round the end to First. The form's view and Qt's view of the
    // focus are compared after each Tab.
    for (TWinControl* Next : {static_cast<TWinControl*>(Middle), static_cast<TWinControl*>(Last),
                              static_cast<TWinControl*>(First)}) {
        KeyToFocus(Qt::Key_Tab);
        EXPECT_TRUE(Next->Focused());
        EXPECT_EQ(QApplication::focusWidget(), NativeWidget(*Next));
    }
    // Qt reports Shift+Tab as the key Backtab. From First it goes round the other way, to Last.
    KeyToFocus(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(Last->Focused());
    EXPECT_EQ(QApplication::focusWidget(), NativeWidget(*Last));
}

TEST_F(QtStdControls, AltWithALetterGoesThroughTheFormOnce) {
    auto* E = Add<TEdit>(10, 10);
    auto* L = Add<TLabel>(150, 10);
    L->SetCaption("&Name");
    auto* Name = Add<TEdit>(200, 10);
    L->SetFocusControl(Name);
    auto* Save = Add<TButton>(10, 100);
    Save->SetCaption("&Save");
    int Clicks = 0;
    Save->OnClick = [&](TObject*) { ++Clicks; };
    ShowForm();
    E->SetFocus();
    KeyToFocus(Qt::Key_S, Qt::AltModifier);
    QTest::qWait(50); // a shortcut of Qt's own would click later, animated
    // One click, not two: the form handles Alt+S, and a shortcut of the Qt button's own would add
    // another. The focus stays in the edit, since an accelerator does not move it to the button.
    EXPECT_EQ(Clicks, 1);
    EXPECT_TRUE(E->Focused());
    KeyToFocus(Qt::Key_N, Qt::AltModifier);
    // A label cannot take the focus, so its letter passes it on to the control it is set to serve.
    // The empty text below shows that the N itself was not typed there.
    EXPECT_TRUE(Name->Focused());
    EXPECT_EQ(QApplication::focusWidget(), NativeWidget(*Name));
    EXPECT_EQ(Name->Text(), "");
    // The label shows its accelerator underlined through its buddy.
    auto* Q = qobject_cast<QLabel*>(NativeWidget(*L));
    ASSERT_TRUE(Q);
    EXPECT_EQ(Q->buddy(), NativeWidget(*Name));
    EXPECT_EQ(Q->text(), "&Name");
}

TEST_F(QtStdControls, WidgetsShowTheControlsState) {
    auto* B = Add<TCheckBox>(10, 10);
    // Allows the third state, which Qt calls PartiallyChecked. It is set before the form is shown,
    // so the new widget has to pick it up.
    B->SetAllowGrayed(true);
    B->SetState(TCheckBoxState::cbGrayed);
    auto* Bar = Add<TStatusBar>(0, 0);
    Bar->Panels()->Add()->SetText("12 of 50");
    Bar->Panels()->Add()->SetText("filtered");
    ShowForm();
    auto* Q = qobject_cast<QCheckBox*>(NativeWidget(*B));
    ASSERT_TRUE(Q);
    EXPECT_EQ(Q->checkState(), Qt::PartiallyChecked);
    // SetChecked(true) leaves the grayed state for the checked one, now with the widget already
    // there.
    B->SetChecked(true);
    EXPECT_EQ(Q->checkState(), Qt::Checked);
    auto* S = qobject_cast<QStatusBar*>(NativeWidget(*Bar));
    ASSERT_TRUE(S);
    // findChildren also returns hidden labels, so just the visible ones are collected.
    QStringList Shown;
    for (QLabel* L : S->findChildren<QLabel*>())
        if (L->isVisible()) Shown << L->text();
    EXPECT_EQ(Shown, (QStringList{"12 of 50", "filtered"}));
    Bar->SetSimpleText("Reading customers");
    Bar->SetSimplePanel(true);
    EXPECT_EQ(S->currentMessage(), "Reading customers");
    // Changes a panel while the simple text covers the panels. When they come back, they must show
    // the new text and not the one from before.
    Bar->Panels()->Items(0)->SetText("13 of 50");
    Bar->SetSimplePanel(false);
    EXPECT_EQ(S->currentMessage(), "");
    Shown.clear();
    for (QLabel* L : S->findChildren<QLabel*>())
        if (L->isVisible()) Shown << L->text();
    EXPECT_EQ(Shown, (QStringList{"13 of 50", "filtered"}));
}

TEST_F(QtStdControls, EveryWidgetHasAnAccessibleNameAndRole) {
    auto* L = Add<TLabel>(10, 10);
    L->SetCaption("Customer &name");
    auto* Name = Add<TEdit>(100, 10);
    Name->SetName("NameEdit");
    auto* City = Add<TEdit>(100, 40);
    City->SetName("CityEdit");
    auto* Kind = Add<TComboBox>(100, 70);
    Kind->SetName("KindBox");
    auto* Active = Add<TCheckBox>(10, 100);
    Active->SetCaption("&Active");
    auto* Save = Add<TButton>(10, 130);
    Save->SetCaption("&Save");
    auto* Totals = Add<TPanel>(10, 160);
    Totals->SetCaption("Totals");
    auto* Bar = Add<TStatusBar>(0, 0);
    Bar->SetName("Status");
    auto* Cells = Add<TStringGrid>(200, 100);
    Cells->SetName("Cells");
    auto* Delete = Add<TSpeedButton>(300, 10);
    Delete->SetName("DeleteButton");
    Form->SetCaption("Customers");
    ShowForm();
    L->SetFocusControl(Name); // after the edit's widget exists: it learns its name now
    struct Case {
        TControl* Control;
        QAccessible::Role Role;
        QString Name;
        QString Description;
    };
    // A caption gives the name without its &, and the marked letter becomes the description:
    // "&Save" gives "Save" and "Alt+S". The edit served by the label takes both from it, while the
    // label's own description stays empty. Controls without a caption fall back on their component
    // name, as "CityEdit" does.
    for (const Case& C : {Case{L, QAccessible::StaticText, "Customer name", ""},
                          Case{Name, QAccessible::EditableText, "Customer name", "Alt+N"},
                          Case{City, QAccessible::EditableText, "CityEdit", ""},
                          Case{Kind, QAccessible::ComboBox, "KindBox", ""},
                          Case{Active, QAccessible::CheckBox, "Active", "Alt+A"},
                          Case{Save, QAccessible::Button, "Save", "Alt+S"},
                          Case{Totals, QAccessible::Pane, "Totals", ""},
                          Case{Bar, QAccessible::StatusBar, "Status", ""},
                          Case{Cells, QAccessible::Table, "Cells", ""},
                          Case{Delete, QAccessible::Button, "DeleteButton", ""},
                          Case{Form.get(), QAccessible::Window, "Customers", ""}}) {
        // The class name is added to each message because the checks run in a loop and would not
        // otherwise tell which control failed.
        QAccessibleInterface* A = Accessible(*C.Control);
        ASSERT_TRUE(A) << C.Control->ClassName();
        EXPECT_EQ(A->role(), C.Role) << C.Control->ClassName();
        EXPECT_EQ(A->text(QAccessible::Name), C.Name) << C.Control->ClassName();
        EXPECT_EQ(A->text(QAccessible::Description), C.Description) << C.Control->ClassName();
    }
    // A caption changed later is told too.
    Save->SetCaption("Sa&ve all");
    EXPECT_EQ(Accessible(*Save)->text(QAccessible::Name), "Save all");
    // Changes the label but asks the edit: the name taken from the label has to follow its
    // caption.
    L->SetCaption("&Company");
    EXPECT_EQ(Accessible(*Name)->text(QAccessible::Name), "Company");
}

TEST_F(QtStdControls, APaintedGridIsATableOfCells) {
    auto* G = Add<TStringGrid>(10, 10);
    G->SetBounds(10, 10, 300, 150);
    G->SetColCount(3);
    G->SetRowCount(4);
    G->SetCells(1, 0, "Name");
    G->SetCells(2, 0, "City");
    // SetCells takes column before row, so this is column 1 in row 2; Qt's cellAt below takes row
    // before column. The letters beyond ASCII check that the text gets through in the right
    // encoding.
    G->SetCells(1, 2, "Ängström");
    ShowForm();
    G->SetFocus();
    G->SetCol(1);
    G->SetRow(2);
    QAccessibleInterface* A = Accessible(*G);
    ASSERT_TRUE(A);
    QAccessibleTableInterface* T = A->tableInterface();
    ASSERT_TRUE(T);
    EXPECT_EQ(T->rowCount(), 4);
    EXPECT_EQ(T->columnCount(), 3);
    // Fixed cells count too: 4 rows of 3 columns make 12 children.
    EXPECT_EQ(A->childCount(), 12);
    EXPECT_EQ(T->columnDescription(2), "City");
    QAccessibleInterface* Cell = T->cellAt(2, 1);
    ASSERT_TRUE(Cell);
    EXPECT_EQ(Cell->role(), QAccessible::Cell);
    EXPECT_EQ(Cell->text(QAccessible::Name), "Ängström");
    // This is the cell the grid's cursor was put on above, so it must report both selected and
    // focused.
    EXPECT_TRUE(Cell->state().selected);
    EXPECT_TRUE(Cell->state().focused);
    QAccessibleTableCellInterface* CI = Cell->tableCellInterface();
    ASSERT_TRUE(CI);
    EXPECT_EQ(CI->rowIndex(), 2);
    EXPECT_EQ(CI->columnIndex(), 1);
    // Row 0 is the fixed row and serves as the header, so the header of column 1 is the cell with
    // "Name".
    ASSERT_EQ(CI->columnHeaderCells().size(), 1);
    EXPECT_EQ(CI->columnHeaderCells()[0]->text(QAccessible::Name), "Name");
    EXPECT_EQ(CI->columnHeaderCells()[0]->role(), QAccessible::ColumnHeader);
    // Children are numbered row by row, so row 2, column 1 of three columns has index 7. Index and
    // child must lead back to each other, with the same object for the same cell.
    EXPECT_EQ(A->indexOfChild(Cell), 2 * 3 + 1);
    EXPECT_EQ(A->child(2 * 3 + 1), Cell);
    EXPECT_EQ(A->focusChild(), Cell);
    // The cell is where the grid paints it.
    QRect R = Cell->rect();
    EXPECT_EQ(A->childAt(R.center().x(), R.center().y()), Cell);
    // Text set later is read when asked.
    G->SetCells(1, 2, "Berg");
    // The interface fetched before the change gives the new text, so it does not keep a copy of
    // the old one.
    EXPECT_EQ(Cell->text(QAccessible::Name), "Berg");
    // Rows run from 0 to 3, so row 4 is just past the end and gives null.
    EXPECT_FALSE(T->cellAt(4, 0));
}
