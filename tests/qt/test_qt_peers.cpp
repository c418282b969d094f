// Qt peers: real Qt events reach the controls' handlers in the platform's
// order, and the widgets follow the controls without echoing back.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTest>

#include "platform/controls/Buttons.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Grids.h"
#include "platform/controls/StdCtrls.h"
#include "widgetset/qt/QtPeersInternal.h"
#include "widgetset/qt/QtWidgetSet.h"

using namespace platform;

namespace {

// The probe classes append to this list, and so do the handlers without captures, which can reach
// it because it has namespace scope. SetUp empties it, so a test can compare the whole list with
// the calls it expects, in order.
std::vector<std::string> Log;

// Gives null instead of failing when the control has no peer, since a dynamic_cast of a null
// pointer gives null, and also when the peer is not one of Qt's. The tests use the null to tell
// that a control has no widget yet.
QWidget* WidgetOf(TControl& C) {
    auto* P = dynamic_cast<qtws::TQtPeerBase*>(C.Peer());
    return P ? P->Widget() : nullptr;
}

// Both overrides call the inherited method first and log afterwards. An entry therefore stands
// behind whatever the control's own event handler logged, and shows the state that handler left.
class TProbeEdit : public TEdit {
public:
    using TEdit::TEdit;
    // Key is a reference, so the number logged is the one left after OnKeyDown: a handler that
    // sets 'X' (88) to 0 makes this log "KeyDown 0".
    void KeyDown(int& Key, TShiftState Shift) override {
        TEdit::KeyDown(Key, Shift);
        Log.push_back("KeyDown " + std::to_string(Key));
    }
    void Change() override {
        TEdit::Change();
        Log.push_back("Change " + Text());
    }
};

// Logs the order of opening, closing and picking, with the open state at each moment. The place of
// the logging line relative to the inherited call differs between the methods and is part of what
// the tests compare.
class TProbeCombo : public TComboBox {
public:
    using TComboBox::TComboBox;
    // Logs before anything else, so the entry shows whether the list counted as open when the call
    // came. The items are cleared before they are added, so a second opening again gives three
    // entries and not six.
    void DropDown() override {
        Log.push_back("DropDown dropped=" + std::to_string(DroppedDown()));
        TComboBox::DropDown();
        Items()->Clear();
        for (const char* S : {"alpha", "beta", "gamma"}) Items()->Add(S);
    }
    void CloseUp() override {
        TComboBox::CloseUp();
        Log.push_back("CloseUp");
    }
    // Text, index and open state go into one entry, so a test sees whether the pick had already
    // been stored and the list already closed when Click ran.
    void Click() override {
        TComboBox::Click();
        Log.push_back("Click " + Text() + " " + std::to_string(ItemIndex()) + " dropped=" + std::to_string(DroppedDown()));
    }
};

class TProbeGrid : public TStringGrid {
public:
    using TStringGrid::TStringGrid;
    // Turns the client coordinates into a cell through MouseCoord and logs column before row. A
    // point outside the cells is logged as "-1,-1".
    void MouseMove(TShiftState Shift, int X, int Y) override {
        TStringGrid::MouseMove(Shift, X, Y);
        TGridCoord C = MouseCoord(X, Y);
        Log.push_back("MouseMove " + std::to_string(C.X) + "," + std::to_string(C.Y));
    }
    // The row is read after the inherited method has moved the cursor, so the entry shows the row
    // arrived at and not the one left.
    void KeyDown(int& Key, TShiftState Shift) override {
        TStringGrid::KeyDown(Key, Shift);
        Log.push_back("KeyDown " + std::to_string(Key) + " row " + std::to_string(Row()));
    }
};

class QtPeers : public ::testing::Test {
protected:
    // The widget set is installed before the form is made, so that it is in place when the form
    // and its controls ask for their widgets.
    void SetUp() override {
        Log.clear();
        SetWidgetSet(std::make_unique<TQtWidgetSet>());
        Form = std::make_unique<TForm>(nullptr);
        Form->SetBounds(0, 0, 400, 300);
    }
    // The form goes first, with the controls it owns, while the widget set that made their widgets
    // is still installed. The other order would destroy peers after their maker.
    void TearDown() override {
        Form.reset();
        SetWidgetSet(nullptr);
    }
    // Tests add their controls and handlers before calling this. The window is made active because
    // key and focus tests need Qt to give it the focus, and the wait lets it be exposed before
    // events are sent. The ASSERT macros return from the function, so it has to return void.
    void ShowForm() {
        Form->Show();
        QWidget* W = WidgetOf(*Form);
        ASSERT_TRUE(W);
        QApplication::setActiveWindow(W);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
    }
    std::unique_ptr<TForm> Form;
};

} // namespace

TEST_F(QtPeers, TheFormGetsAWindowWhenShown) {
    auto* E = new TEdit(Form.get());
    E->SetParent(Form.get());
    E->SetBounds(10, 20, 100, 24);
    // Having a parent is not enough to get a widget: it comes into being when the form is shown.
    // Caption and bounds set before that must be carried over, which the checks below look for.
    EXPECT_EQ(WidgetOf(*E), nullptr);
    Form->SetCaption("Customers");
    ShowForm();
    QWidget* W = WidgetOf(*Form);
    EXPECT_EQ(W->windowTitle(), "Customers");
    QWidget* L = WidgetOf(*E);
    ASSERT_TRUE(L);
    EXPECT_EQ(L->parentWidget(), W);
    EXPECT_EQ(L->geometry(), QRect(10, 20, 100, 24));
    // From here the widget exists, so a change to the control has to reach it at once, without
    // another showing of the form.
    E->SetLeft(30);
    EXPECT_EQ(L->x(), 30);
    E->Hide();
    EXPECT_FALSE(L->isVisible());
}

TEST_F(QtPeers, AKeyPressReachesKeyDownAfterOnKeyDown) {
    auto* E = new TProbeEdit(Form.get());
    E->SetParent(Form.get());
    // Runs inside TEdit::KeyDown, ahead of the probe's own entry. Return passes with its code 13
    // unchanged; X arrives as 88 and leaves as 0.
    E->OnKeyDown = [](TObject*, int& Key, TShiftState) {
        Log.push_back("OnKeyDown " + std::to_string(Key));
        if (Key == 'X') Key = 0; // the widget never sees it
    };
    ShowForm();
    QWidget* L = WidgetOf(*E);
    QTest::keyClick(L, Qt::Key_Return);
    EXPECT_EQ(Log, (std::vector<std::string>{"OnKeyDown 13", "KeyDown 13"}));
    Log.clear();
    QTest::keyClick(L, Qt::Key_X);
    EXPECT_EQ(Log, (std::vector<std::string>{"OnKeyDown 88", "KeyDown 0"}));
    // The control and the widget are both looked at, because a letter that slipped into the widget
    // alone would leave the two out of step.
    EXPECT_EQ(E->Text(), "");
    EXPECT_EQ(static_cast<QLineEdit*>(L)->text(), "");
}

TEST_F(QtPeers, TypedTextReachesChangeOncePerChangeWithoutEcho) {
    auto* E = new TProbeEdit(Form.get());
    E->SetParent(Form.get());
    ShowForm();
    auto* L = static_cast<QLineEdit*>(WidgetOf(*E));
    QTest::keyClicks(L, "abc");
    // The log also holds a KeyDown entry for each letter, so the Change entries are picked out
    // before they are compared.
    std::vector<std::string> Changes;
    for (auto& S : Log)
        if (S.rfind("Change", 0) == 0) Changes.push_back(S);
    EXPECT_EQ(Changes, (std::vector<std::string>{"Change a", "Change ab", "Change abc"}));
    EXPECT_EQ(E->Text(), "abc");
    // The caret lives in the widget; after three typed letters the control has to report it behind
    // the third.
    EXPECT_EQ(E->SelStart(), 3);
    // Setting the text back into the widget would have cleared its undo history.
    EXPECT_TRUE(L->isUndoAvailable());
    Log.clear();
    // The other direction: the program sets the text and the widget follows. A single entry shows
    // that the widget's own change signal did not come back as a second Change.
    E->SetText("set");
    EXPECT_EQ(L->text(), "set");
    EXPECT_EQ(Log, (std::vector<std::string>{"Change set"}));
}

TEST_F(QtPeers, APickFromTheOpenListReachesClickAfterTheListClosed) {
    auto* C = new TProbeCombo(Form.get());
    C->SetParent(Form.get());
    C->SetBounds(10, 10, 150, 24);
    ShowForm();
    auto* Box = static_cast<QComboBox*>(WidgetOf(*C));
    ASSERT_TRUE(Box);
    EXPECT_TRUE(Box->isEditable());
    QTest::mouseClick(Box, Qt::LeftButton, {}, QPoint(140, 12)); // the arrow
    ASSERT_TRUE(C->DroppedDown());
    // The entry says dropped=0 although the list is open by now, because DropDown is called before
    // the control counts as open.
    ASSERT_EQ(Log, (std::vector<std::string>{"DropDown dropped=0"}));
    QAbstractItemView* View = Box->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return View->isVisible(); }));
    ASSERT_EQ(Box->count(), 3);
    // Rows count from 0, so index 1 is "beta". The rectangle is in the coordinates of the view's
    // viewport, which is why the click below goes to the viewport and not to the view.
    QRect Item = View->visualRect(Box->model()->index(1, 0));
    // The list ignores a release that comes as quickly as a double click.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    QTest::mouseClick(View->viewport(), Qt::LeftButton, {}, Item.center());
    // CloseUp must stand before Click, and Click must already see the new text, index 1 and a
    // closed list. A handler that reads the control in OnClick depends on that.
    EXPECT_EQ(Log, (std::vector<std::string>{"DropDown dropped=0", "CloseUp", "Click beta 1 dropped=0"}));
    EXPECT_FALSE(C->DroppedDown());
    EXPECT_EQ(C->Text(), "beta");
    EXPECT_EQ(Box->currentText(), "beta");
}

TEST_F(QtPeers, ArrowsInTheOpenListClickWhileItStaysOpen) {
    auto* C = new TProbeCombo(Form.get());
    C->SetParent(Form.get());
    ShowForm();
    auto* Box = static_cast<QComboBox*>(WidgetOf(*C));
    // Opened by the program this time; the log is cleared once the list is visible, which removes
    // the DropDown entry and leaves the arrow keys' entries to compare.
    C->SetDroppedDown(true);
    QAbstractItemView* View = Box->view();
    ASSERT_TRUE(QTest::qWaitFor([&] { return View->isVisible(); }));
    Log.clear();
    // Nothing is chosen at first, so the first Down picks index 0 and the second index 1. Both
    // clicks report dropped=1, unlike a pick with the mouse, which closes the list first.
    QTest::keyClick(View, Qt::Key_Down);
    QTest::keyClick(View, Qt::Key_Down);
    EXPECT_EQ(Log, (std::vector<std::string>{"Click alpha 0 dropped=1", "Click beta 1 dropped=1"}));
    EXPECT_EQ(Box->currentText(), "beta");
    QTest::keyClick(View, Qt::Key_Return);
    EXPECT_FALSE(C->DroppedDown());
    // Looks at the last entry alone, so the test fixes that closing ends the sequence but not
    // whether Return logs something before it.
    EXPECT_EQ(Log.back(), "CloseUp");
    EXPECT_EQ(C->Text(), "beta");
}

TEST_F(QtPeers, SettingDroppedDownOpensTheListAfterDropDown) {
    auto* C = new TProbeCombo(Form.get());
    C->SetParent(Form.get());
    ShowForm();
    auto* Box = static_cast<QComboBox*>(WidgetOf(*C));
    C->SetDroppedDown(true);
    EXPECT_EQ(Log, (std::vector<std::string>{"DropDown dropped=0"}));
    EXPECT_EQ(Box->count(), 3); // filled by DropDown before the list opened
    EXPECT_TRUE(QTest::qWaitFor([&] { return Box->view()->isVisible(); }));
    C->SetDroppedDown(false);
    EXPECT_FALSE(Box->view()->isVisible());
    EXPECT_EQ(Log.back(), "CloseUp");
    // Added while the list is closed and without another DropDown: the widget's items must follow
    // the control's. Behind alpha, beta and gamma the new item has index 3.
    C->Items()->Add("delta");
    C->SetItemIndex(3);
    EXPECT_EQ(Box->currentText(), "delta");
}

TEST_F(QtPeers, TypingInTheComboBoxChangesItsText) {
    auto* C = new TProbeCombo(Form.get());
    C->SetParent(Form.get());
    int Changes = 0;
    C->OnChange = [&](TObject*) { ++Changes; };
    ShowForm();
    auto* Box = static_cast<QComboBox*>(WidgetOf(*C));
    QTest::keyClicks(Box, "Na");
    EXPECT_EQ(C->Text(), "Na");
    // One OnChange for each of the two letters; an echo from the control back into the widget
    // would raise the count.
    EXPECT_EQ(Changes, 2);
}

TEST_F(QtPeers, AMouseMoveOverTheGridReachesMouseMoveWithTheCellUnderIt) {
    auto* G = new TProbeGrid(Form.get());
    G->SetParent(Form.get());
    // With one-pixel lines between cells, column 1 starts at 31 and column 2 at 62, row 1 at 21
    // and row 2 at 42. So client point 35,25 is in cell 1,1 and 70,50 in cell 2,2, while x = 200
    // lies right of the last column.
    G->SetDefaultColWidth(30);
    G->SetDefaultRowHeight(20);
    G->SetBounds(10, 10, 300, 200);
    ShowForm();
    QWidget* W = WidgetOf(*G);
    ASSERT_TRUE(W);
    // The client area starts inside the two-pixel border.
    for (auto [P, Cell] : {std::pair{QPoint(2 + 35, 2 + 25), "1,1"}, std::pair{QPoint(2 + 5, 2 + 5), "0,0"},
                           std::pair{QPoint(2 + 70, 2 + 50), "2,2"}, std::pair{QPoint(2 + 200, 2 + 5), "-1,-1"}}) {
        Log.clear();
        // The move is built by hand with no button held and sent directly. sendEvent returns after
        // the event has been handled, so the log can be compared on the next line.
        QMouseEvent Move(QEvent::MouseMove, P, W->mapToGlobal(P), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(W, &Move);
        EXPECT_EQ(Log, (std::vector<std::string>{std::string("MouseMove ") + Cell}));
    }
    Log.clear();
    G->OnKeyDown = [](TObject*, int& Key, TShiftState) { Log.push_back("OnKeyDown " + std::to_string(Key)); };
    QTest::keyClick(W, Qt::Key_Down);
    // The handler logs first, with 40 for the Down key; then the grid moves from row 1 to row 2
    // and the probe logs the new row.
    EXPECT_EQ(Log, (std::vector<std::string>{"OnKeyDown 40", "KeyDown 40 row 2"}));
    // Row 3 starts at 3 * 21 = 63, so client point 70,70 falls in column 2 and row 3.
    QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(2 + 70, 2 + 70));
    EXPECT_EQ(G->Col(), 2);
    EXPECT_EQ(G->Row(), 3);
}

TEST_F(QtPeers, TheGridPaintsFromTheControl) {
    auto* G = new TStringGrid(Form.get());
    G->SetParent(Form.get());
    G->SetBounds(0, 0, 200, 150);
    G->SetFixedColor(clRed);
    ShowForm();
    // grab has the widget paint itself into a pixmap, so the pixels come from the grid's own
    // painting and not from the screen.
    QImage Img = WidgetOf(*G)->grab().toImage();
    QColor Fixed = Img.pixelColor(2 + 10, 2 + 10);
    // Across, the sum skips the border, the 64 pixels of column 0 and a line. Down, it is 72: row
    // 0 starts at 2, row 1 at 27 and row 2 at 52, so the point lies 20 pixels into row 2.
    QColor Cell = Img.pixelColor(2 + 64 + 1 + 30, 2 + 24 + 1 + 20 + 24 + 1); // row 2 of column 1
    EXPECT_EQ(Fixed, QColor(255, 0, 0));
    EXPECT_EQ(Cell, QColor(255, 255, 255));
}

TEST_F(QtPeers, ClosingTheWindowAsksTheForm) {
    ShowForm();
    bool Asked = false;
    // Refuses the first close. The form and its window must then both stay visible; one hidden
    // without the other would mean that Qt had closed the window on its own.
    Form->OnCloseQuery = [&](TObject*, bool& CanClose) {
        Asked = true;
        CanClose = false;
    };
    QWidget* W = WidgetOf(*Form);
    W->close();
    EXPECT_TRUE(Asked);
    EXPECT_TRUE(Form->Visible());
    EXPECT_TRUE(W->isVisible());
    // Without a handler nothing objects, and the second close goes through. It hides the form and
    // does not destroy it, so W can still be asked.
    Form->OnCloseQuery.Clear();
    W->close();
    EXPECT_FALSE(Form->Visible());
    EXPECT_FALSE(W->isVisible());
}

TEST_F(QtPeers, FailuresInHandlersGoToTheApplication) {
    auto* E = new TEdit(Form.get());
    E->SetParent(Form.get());
    // Qt does not support exceptions thrown through its event delivery, so the peer has to catch
    // this one and hand it to the application before control returns to Qt.
    E->OnKeyDown = [](TObject*, int&, TShiftState) { throw Exception("handler failed"); };
    std::string Seen;
    Application->OnException = [&](TObject*, const std::exception& X) { Seen = X.what(); };
    ShowForm();
    QTest::keyClick(WidgetOf(*E), Qt::Key_A);
    // Application outlives the test while the handler holds a reference to the local Seen, so the
    // handler is removed before the test ends.
    Application->OnException.Clear();
    EXPECT_EQ(Seen, "handler failed");
}

TEST_F(QtPeers, AControlFreedInItsOwnHandlerIsSafe) {
    auto* E = new TEdit(Form.get());
    E->SetParent(Form.get());
    // Deletes the control while its own key event is still being delivered, with the control's and
    // the peer's methods further up the stack. Key is set first, so that the key counts as used
    // up.
    E->OnKeyDown = [E](TObject*, int& Key, TShiftState) {
        Key = 0;
        delete E;
    };
    ShowForm();
    QTest::keyClick(WidgetOf(*E), Qt::Key_A);
    // Runs what is still queued, so that work left over from the deleted control is done within
    // the test. The form must then have dropped the control from its list.
    Application->ProcessMessages();
    EXPECT_EQ(Form->ControlCount(), 0);
}

TEST_F(QtPeers, FocusGoesBothWays) {
    auto* A = new TEdit(Form.get());
    A->SetParent(Form.get());
    auto* B = new TEdit(Form.get());
    B->SetParent(Form.get());
    // Moves B below A; at the same place the two would overlap and the click could land on the
    // wrong one.
    B->SetTop(40);
    int Exits = 0;
    A->OnExit = [&](TObject*) { ++Exits; };
    ShowForm();
    A->SetFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return WidgetOf(*A)->hasFocus(); }));
    // First the control gave the focus to Qt; now a click gives it to Qt's widget, and the form's
    // ActiveControl has to follow, with one OnExit for A.
    QTest::mouseClick(WidgetOf(*B), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(WidgetOf(*B)->hasFocus());
    EXPECT_EQ(Form->ActiveControl(), B);
    EXPECT_EQ(Exits, 1);
}

TEST_F(QtPeers, TheGridEditorSitsOverItsCell) {
    auto* G = new TStringGrid(Form.get());
    G->SetParent(Form.get());
    G->SetBounds(10, 10, 300, 200);
    G->SetOptions(G->Options() + TGridOptions{TGridOption::goEditing});
    G->SetCells(1, 1, "old");
    ShowForm();
    G->SetFocus();
    QWidget* W = WidgetOf(*G);
    // F2 opens the editor, which is why goEditing was added to the options above; the other
    // options keep their values.
    QTest::keyClick(W, Qt::Key_F2);
    ASSERT_TRUE(G->InplaceEditor());
    auto* L = qobject_cast<QLineEdit*>(WidgetOf(*G->InplaceEditor()));
    ASSERT_TRUE(L);
    EXPECT_EQ(L->parentWidget(), W);
    TRect R = G->CellRect(1, 1);
    // CellRect counts from the client area, but the editor's widget is placed within the whole
    // grid widget, so the two-pixel border is added on both axes.
    EXPECT_EQ(L->geometry(), QRect(2 + R.Left, 2 + R.Top, R.Width(), R.Height()));
    EXPECT_EQ(L->text(), "old");
    QTest::keyClicks(L, "x");
    QTest::keyClick(L, Qt::Key_Return);
    // The result is "x" and not "oldx": typing replaces the text the editor opened with. Return
    // stores it in the cell and hides the editor.
    EXPECT_EQ(G->Cells(1, 1), "x");
    EXPECT_FALSE(L->isVisible());
}

TEST_F(QtPeers, KeyStateComesFromQt) {
    EXPECT_EQ(WidgetSet().Name(), "qt");
    // No input has been sent here, so both keys must read as up.
    EXPECT_EQ(GetKeyState(VK_SHIFT), 0);
    EXPECT_EQ(GetKeyState('A'), 0);
}

// A handler asks for the keyboard as it is at the moment of its event.
TEST_F(QtPeers, KeyStateIsThatOfTheEventBeingHandled) {
    auto* E = new TEdit(Form.get());
    E->SetParent(Form.get());
    auto* G = new TStringGrid(Form.get());
    G->SetParent(Form.get());
    G->SetBounds(0, 40, 200, 100);
    std::vector<std::string> Seen;
    // GetKeyState returns a negative number for a key that is down, so each part of the string
    // appears just while its key or button is held.
    auto State = [] {
        return std::string(GetKeyState(VK_CONTROL) < 0 ? "ctrl " : "") + (GetKeyState(VK_SHIFT) < 0 ? "shift " : "") +
               (GetKeyState('A') < 0 ? "A " : "") + (GetKeyState(VK_LBUTTON) < 0 ? "left" : "");
    };
    E->OnKeyDown = [&](TObject*, int& Key, TShiftState) { Seen.push_back("down " + State()); };
    E->OnKeyUp = [&](TObject*, int& Key, TShiftState) { Seen.push_back("up " + State()); };
    G->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int, int) { Seen.push_back("press " + State()); };
    ShowForm();
    E->SetFocus();
    // Gives two OnKeyDown calls: Shift alone, then A with both held. On release, A goes first and
    // already reads as up in its own OnKeyUp, so that entry has "shift " and no "A "; then Shift
    // goes and leaves "up ".
    QTest::keyPress(WidgetOf(*E), Qt::Key_A, Qt::ShiftModifier);
    QTest::keyRelease(WidgetOf(*E), Qt::Key_A, Qt::ShiftModifier);
    QTest::mouseClick(WidgetOf(*G), Qt::LeftButton, Qt::ControlModifier, QPoint(30, 30));
    QTest::mouseClick(WidgetOf(*G), Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
    // QTest presses Shift before A and lets it go after.
    EXPECT_EQ(Seen, (std::vector<std::string>{"down shift ", "down shift A ", "up shift ", "up ",
                                              "press ctrl left", "press left"}));
    // Ctrl came from the modifiers of one click, and must not stay down once that event is over.
    EXPECT_EQ(GetKeyState(VK_CONTROL), 0);
    EXPECT_EQ(GetKeyState(VK_LBUTTON), 0);
}

TEST_F(QtPeers, SystemColoursAreThoseOfTheApplicationPalette) {
    // The palette belongs to the whole application, so it is saved here and put back right after
    // the picture is taken. The checks then read the picture, and a failing one leaves no odd
    // colours for later tests.
    QPalette Saved = QApplication::palette();
    QPalette P = Saved;
    P.setColor(QPalette::Button, QColor(10, 20, 30));
    P.setColor(QPalette::Base, QColor(40, 50, 60));
    QApplication::setPalette(P);
    auto* G = new TStringGrid(Form.get());
    G->SetParent(Form.get());
    G->SetBounds(0, 0, 200, 150);
    ShowForm();
    QImage Img = WidgetOf(*G)->grab().toImage();
    QApplication::setPalette(Saved);
    // The fixed cells are clBtnFace, the others clWindow.
    EXPECT_EQ(Img.pixelColor(2 + 10, 2 + 10), QColor(10, 20, 30));
    EXPECT_EQ(Img.pixelColor(2 + 64 + 10, 2 + 24 + 10), QColor(40, 50, 60));
    // A colour of its own stays what it is.
    EXPECT_EQ(qtws::ToQColor(clRed), QColor(255, 0, 0));
}

TEST_F(QtPeers, TabAndShiftTabFollowTheTabOrderAndSkipWhatCannotTakeTheFocus) {
    auto* A = new TEdit(Form.get());
    auto* B = new TEdit(Form.get());
    auto* C = new TEdit(Form.get());
    auto* Hidden = new TEdit(Form.get());
    auto* G = new TStringGrid(Form.get());
    int Top = 0;
    // Steps of 40 pixels keep the controls apart. The grid comes last, so the extra height it gets
    // below covers none of them.
    for (TWinControl* W : std::vector<TWinControl*>{A, B, C, Hidden, G}) {
        W->SetParent(Form.get());
        W->SetTop(Top);
        Top += 40;
    }
    G->SetHeight(100);
    // Made in the order A, B, C; tabbed in the order C, A, B, then the grid.
    C->SetTabOrder(0);
    A->SetTabOrder(1);
    B->SetTabOrder(2);
    Hidden->SetTabOrder(3);
    Hidden->Hide();
    G->SetTabOrder(4);
    ShowForm();
    C->SetFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return WidgetOf(*C)->hasFocus(); }));
    // Sends the key to the widget Qt holds as focused but returns the form's active control, so
    // one step out of line between the two sides spoils the next.
    auto Tab = [&](Qt::KeyboardModifiers M) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, M);
        return Form->ActiveControl();
    };
    EXPECT_EQ(Tab(Qt::NoModifier), A);
    EXPECT_EQ(Tab(Qt::NoModifier), B);
    EXPECT_EQ(Tab(Qt::NoModifier), G);
    EXPECT_TRUE(WidgetOf(*G)->hasFocus());
    EXPECT_EQ(Tab(Qt::NoModifier), C); // round the end
    EXPECT_EQ(Tab(Qt::ShiftModifier), G);
    EXPECT_EQ(Tab(Qt::ShiftModifier), B);
    EXPECT_TRUE(WidgetOf(*B)->hasFocus());
    // A grid with goTabs keeps Tab for its cells.
    G->SetOptions(G->Options() + TGridOptions{TGridOption::goTabs});
    // With goTabs the same key stays in the grid: the active control remains G and the column goes
    // up by one.
    G->SetFocus();
    int Col = G->Col();
    EXPECT_EQ(Tab(Qt::NoModifier), G);
    EXPECT_EQ(G->Col(), Col + 1);
}

TEST_F(QtPeers, KeyPreviewHandsKeysToTheFormFirst) {
    auto* E = new TProbeEdit(Form.get());
    E->SetParent(Form.get());
    Form->OnKeyDown = [](TObject* Sender, int& Key, TShiftState) {
        Log.push_back("form " + std::to_string(Key));
        if (Key == VK_F5) Key = 0; // the form's own key
    };
    ShowForm();
    E->SetFocus();
    QTest::keyClick(WidgetOf(*E), Qt::Key_F5);
    // F5 is key 116 and F6 is 117. With KeyPreview off the form's handler is not called at all,
    // though it is set.
    EXPECT_EQ(Log, (std::vector<std::string>{"KeyDown 116"})); // no preview yet
    Log.clear();
    Form->SetKeyPreview(true);
    QTest::keyClick(WidgetOf(*E), Qt::Key_F5);
    QTest::keyClick(WidgetOf(*E), Qt::Key_F6);
    // F5 has no KeyDown entry, not even "KeyDown 0": a key the form sets to 0 does not get to the
    // edit. F6 passes the form unchanged and reaches it.
    EXPECT_EQ(Log, (std::vector<std::string>{"form 116", "form 117", "KeyDown 117"}));
}

namespace {

TEST_F(QtPeers, TheSpeedButtonPaintsItsGlyphAndClicksFromTheMouse) {
    // Counts calls to Click itself, so the test needs no OnClick handler.
    class TCounted : public TSpeedButton {
    public:
        using TSpeedButton::TSpeedButton;
        int Clicks = 0;
        void Click() override {
            TSpeedButton::Click();
            ++Clicks;
        }
    };
    auto* G = new TStringGrid(Form.get());
    G->SetParent(Form.get());
    G->SetBounds(0, 0, 200, 150);
    auto* B = new TCounted(Form.get());
    B->SetParent(G);  // inside another control, as a grid's row button
    B->SetBounds(3, 4, 16, 16);
    // A single red pixel on white marks the glyph. The search below covers the whole picture, so
    // the test does not depend on where in the button the glyph is placed.
    TBitmap Glyph(16, 16, clWhite);
    Glyph.SetPixel(8, 8, clRed);
    B->SetGlyph(&Glyph);
    ShowForm();
    QWidget* W = WidgetOf(*B);
    ASSERT_TRUE(W);
    EXPECT_EQ(W->parentWidget(), WidgetOf(*G));
    QImage Img = W->grab().toImage();
    bool Red = false;
    for (int Y = 0; Y < Img.height(); ++Y)
        for (int X = 0; X < Img.width(); ++X) Red = Red || Img.pixelColor(X, Y) == QColor(255, 0, 0);
    EXPECT_TRUE(Red);
    QTest::mouseClick(W, Qt::LeftButton, {}, QPoint(8, 8));
    EXPECT_EQ(B->Clicks, 1);
    B->Hide();
    EXPECT_FALSE(W->isVisible());
}

} // namespace
