// The user of each widget set: headless input helpers, or real Qt events.
#include "WidgetSetTest.h"

#if defined(VELT_TEST_QT)
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <stdexcept>

#include "widgetset/qt/QtWidgetSet.h"
#endif

using namespace platform;

namespace veltws {

namespace {

// Each call goes straight to the headless set's static helper of the same name, apart from the
// double click, which is put together here. Pause stays the empty one of TUser.
class THeadlessUser : public TUser {
public:
    void Key(TControl& C, int VK, TShiftState Shift) override { THeadlessWidgetSet::Key(C, VK, Shift); }
    void Type(TControl& C, const std::string& Text) override { THeadlessWidgetSet::Type(C, Text); }
    void MouseDown(TControl& C, int X, int Y, TMouseButton B) override {
        THeadlessWidgetSet::MouseDown(C, X, Y, B, B == mbLeft ? TShiftState{ssLeft} : TShiftState{ssRight});
    }
    void MouseUp(TControl& C, int X, int Y, TMouseButton B) override { THeadlessWidgetSet::MouseUp(C, X, Y, B); }
    void MouseMove(TControl& C, int X, int Y, TShiftState Shift) override {
        THeadlessWidgetSet::MouseMove(C, X, Y, Shift);
    }
    // The order is press, release, double click, release. The DoubleClick input takes the place of
    // the second press and is handed to the control's Input directly; the other three go through
    // MouseDown and MouseUp above.
    void DoubleClickAt(TControl& C, int X, int Y) override {
        MouseDown(C, X, Y, mbLeft);
        MouseUp(C, X, Y, mbLeft);
        TInput M = TInput::Mouse(TInputKind::DoubleClick, {ssLeft}, X, Y);
        C.Input(M);
        MouseUp(C, X, Y, mbLeft);
    }
    void MouseEnter(TControl& C) override { THeadlessWidgetSet::MouseEnter(C); }
    void MouseLeave(TControl& C) override { THeadlessWidgetSet::MouseLeave(C); }
    void OpenList(TCustomComboBox& Box) override { THeadlessWidgetSet::OpenList(Box); }
    void PickItem(TCustomComboBox& Box, int Index) override { THeadlessWidgetSet::PickItem(Box, Index); }
    void CloseList(TCustomComboBox& Box) override { THeadlessWidgetSet::CloseList(Box); }
    void Scroll(TCustomGrid& G, bool Vertical, TScrollCode Code, int Position) override {
        THeadlessWidgetSet::Scroll(G, Vertical, Code, Position);
    }
};

#if defined(VELT_TEST_QT)

// Letters, digits and F1 to F12 are mapped by their distance from the first of their range, as
// both sides number them in a row: 'C' is 2 past 'A', so it gives Key_A + 2. The rest need a case
// of their own. A key without one throws, so a test cannot go on with a key that was never sent.
Qt::Key QtKeyOf(int VK) {
    if (VK >= 'A' && VK <= 'Z') return Qt::Key(Qt::Key_A + (VK - 'A'));
    if (VK >= '0' && VK <= '9') return Qt::Key(Qt::Key_0 + (VK - '0'));
    if (VK >= VK_F1 && VK <= VK_F12) return Qt::Key(Qt::Key_F1 + (VK - VK_F1));
    switch (VK) {
    case VK_BACK: return Qt::Key_Backspace;
    case VK_TAB: return Qt::Key_Tab;
    case VK_RETURN: return Qt::Key_Return;
    case VK_ESCAPE: return Qt::Key_Escape;
    case VK_SPACE: return Qt::Key_Space;
    case VK_PRIOR: return Qt::Key_PageUp;
    case VK_NEXT: return Qt::Key_PageDown;
    case VK_END: return Qt::Key_End;
    case VK_HOME: return Qt::Key_Home;
    case VK_LEFT: return Qt::Key_Left;
    case VK_UP: return Qt::Key_Up;
    case VK_RIGHT: return Qt::Key_Right;
    case VK_DOWN: return Qt::Key_Down;
    case VK_INSERT: return Qt::Key_Insert;
    case VK_DELETE: return Qt::Key_Delete;
    default: throw std::invalid_argument("no Qt key for virtual key " + std::to_string(VK));
    }
}

// Only Shift, Ctrl and Alt are carried over. A mouse button in the set is dropped here, so
// MouseMove looks for ssLeft itself.
Qt::KeyboardModifiers ModifiersOf(TShiftState S) {
    Qt::KeyboardModifiers M;
    if (S.Contains(ssShift)) M |= Qt::ShiftModifier;
    if (S.Contains(ssCtrl)) M |= Qt::ControlModifier;
    if (S.Contains(ssAlt)) M |= Qt::AltModifier;
    return M;
}

// The character a key types on the keyboard, as the headless set has it.
QString TextOf(int VK, TShiftState S) {
    // With Ctrl or Alt held the event has no text, so a shortcut is not also typed as a letter.
    // Otherwise a letter follows Shift: 'A' is 65, and without Shift 65 - 65 + 97 gives 'a'.
    if (S.Contains(ssCtrl) || S.Contains(ssAlt)) return QString();
    if (VK >= 'A' && VK <= 'Z') return QString(QChar(S.Contains(ssShift) ? VK : VK - 'A' + 'a'));
    if (VK >= '0' && VK <= '9') return QString(QChar(VK));
    switch (VK) {
    case VK_SPACE: return " ";
    case VK_RETURN: return "\r";
    case VK_BACK: return "\b";
    case VK_TAB: return "\t";
    case VK_ESCAPE: return QString(QChar(27));
    default: return QString();
    }
}

// Events are delivered to the control's native widget at once, so its handlers have run when
// sending returns. The form has to be shown before any of these calls, since Widget throws while
// there is no native widget.
class TQtUser : public TUser {
public:
    void Key(TControl& C, int VK, TShiftState Shift) override { Send(C, QtKeyOf(VK), ModifiersOf(Shift), TextOf(VK, Shift)); }
    // Each character as the keyboard types it; one beyond ASCII comes with
    // no key Qt knows, as a keyboard layout or an input method gives it.
    void Type(TControl& C, const std::string& Text) override {
        // Going through UTF-32 gives one key press per code point: the two UTF-8 bytes of "é"
        // arrive as one character, and one beyond 16 bits is not split into surrogates.
        for (char32_t Code : QString::fromUtf8(Text.data(), qsizetype(Text.size())).toUcs4()) {
            int VK = Code < 128 ? VirtualKeyOf(char(Code)) : 0;
            // No modifiers are sent, so a capital letter differs from a small one by the event's
            // text, not by Shift.
            Send(C, VK ? QtKeyOf(VK) : Qt::Key_unknown, {}, QString::fromUcs4(&Code, 1));
        }
    }
    void MouseDown(TControl& C, int X, int Y, TMouseButton B) override {
        QTest::mousePress(Widget(C), ButtonOf(B), {}, At(C, X, Y));
    }
    void MouseUp(TControl& C, int X, int Y, TMouseButton B) override {
        QTest::mouseRelease(Widget(C), ButtonOf(B), {}, At(C, X, Y));
    }
    void MouseMove(TControl& C, int X, int Y, TShiftState Shift) override {
        QWidget* W = Widget(C);
        QPoint P = At(C, X, Y);
        Qt::MouseButtons Buttons = Shift.Contains(ssLeft) ? Qt::LeftButton : Qt::NoButton;
        // A move changes no button, so the event's own button is NoButton; the button held during
        // a drag goes into Buttons.
        QMouseEvent Move(QEvent::MouseMove, P, W->mapToGlobal(P), Qt::NoButton, Buttons, ModifiersOf(Shift));
        QCoreApplication::sendEvent(W, &Move);
    }
    void DoubleClickAt(TControl& C, int X, int Y) override {
        QTest::mouseDClick(Widget(C), Qt::LeftButton, {}, At(C, X, Y));
    }
    void MouseEnter(TControl& C) override {
        QWidget* W = Widget(C);
        // The event is sent directly, so it does not depend on where the real pointer is; (1, 1)
        // is merely a point near the widget's corner.
        QEnterEvent Enter(QPointF(1, 1), QPointF(1, 1), W->mapToGlobal(QPointF(1, 1)));
        QCoreApplication::sendEvent(W, &Enter);
    }
    void MouseLeave(TControl& C) override {
        QEvent Leave(QEvent::Leave);
        QCoreApplication::sendEvent(Widget(C), &Leave);
    }
    void OpenList(TCustomComboBox& Box) override {
        Combo(Box)->showPopup(); // what the list's button does
        WaitForList(Box);
    }
    void PickItem(TCustomComboBox& Box, int Index) override {
        if (!Box.DroppedDown()) OpenList(Box);
        QComboBox* B = Combo(Box);
        // ASSERT leaves this function only. The calling test runs on after a failure here unless
        // it checks for one.
        ASSERT_TRUE(B->view()->isVisible());
        ASSERT_LT(Index, B->count());
        QRect Item = B->view()->visualRect(B->model()->index(Index, 0));
        // The list ignores a release as quick as a double click after it opened.
        QTest::qWait(QApplication::doubleClickInterval() + 50);
        // visualRect answers in the coordinates of the view's viewport, so the click must go to
        // the viewport and not to the view.
        QTest::mouseClick(B->view()->viewport(), Qt::LeftButton, {}, Item.center());
    }
    void CloseList(TCustomComboBox& Box) override { Combo(Box)->hidePopup(); }
    // Real presses on the bar's parts; the thumb is dragged by the mouse.
    void Scroll(TCustomGrid& G, bool Vertical, TScrollCode Code, int Position) override {
        // Only direct children are searched, so a scroll bar inside a widget nested in the grid is
        // not taken for the grid's own.
        QScrollBar* Bar = nullptr;
        for (QScrollBar* S : Widget(G)->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly))
            if ((S->orientation() == Qt::Vertical) == Vertical) Bar = S;
        if (!Bar || !Bar->isVisible()) throw std::runtime_error("the grid shows no such scroll bar");
        // The style can only say where the arrows, track and thumb lie when given the bar's whole
        // state. QScrollBar's own method for filling the option is protected, so it is copied by
        // hand; a missing range, page step or position would put the thumb elsewhere.
        QStyleOptionSlider Opt;
        Opt.initFrom(Bar);
        Opt.subControls = QStyle::SC_All;
        Opt.orientation = Bar->orientation();
        // initFrom knows nothing of orientation, and styles also read it from this flag.
        if (!Vertical) Opt.state |= QStyle::State_Horizontal;
        Opt.minimum = Bar->minimum();
        Opt.maximum = Bar->maximum();
        Opt.sliderPosition = Bar->sliderPosition();
        Opt.sliderValue = Bar->value();
        Opt.singleStep = Bar->singleStep();
        Opt.pageStep = Bar->pageStep();
        auto Part = [&](QStyle::SubControl SC) {
            return Bar->style()->subControlRect(QStyle::CC_ScrollBar, &Opt, SC, Bar);
        };
        // The release follows at once, before the bar's auto-repeat can add further steps to the
        // one asked for.
        auto Press = [&](QStyle::SubControl SC) {
            QPoint At = Part(SC).center();
            QTest::mousePress(Bar, Qt::LeftButton, {}, At);
            QTest::mouseRelease(Bar, Qt::LeftButton, {}, At);
        };
        switch (Code) {
        case TScrollCode::scLineUp: Press(QStyle::SC_ScrollBarSubLine); break;
        case TScrollCode::scLineDown: Press(QStyle::SC_ScrollBarAddLine); break;
        case TScrollCode::scPageUp: Press(QStyle::SC_ScrollBarSubPage); break;
        case TScrollCode::scPageDown: Press(QStyle::SC_ScrollBarAddPage); break;
        // What the bar's own menu offers.
        case TScrollCode::scTop: Bar->triggerAction(QAbstractSlider::SliderToMinimum); break;
        case TScrollCode::scBottom: Bar->triggerAction(QAbstractSlider::SliderToMaximum); break;
        case TScrollCode::scTrack:
        case TScrollCode::scPosition: {
            QRect Thumb = Part(QStyle::SC_ScrollBarSlider), Groove = Part(QStyle::SC_ScrollBarGroove);
            // Span is how many pixels the thumb can travel. With a groove of 100, a thumb of 20
            // and a range of 0 to 40, Span is 80 and Position 10 lies at To = 20; a thumb now at
            // From = 0 is dragged 20 pixels. The result is only as fine as a pixel: a range of
            // 50,000 over the same 80 pixels moves about 625 per pixel, so tests should not expect
            // the exact Position.
            int Span = Vertical ? Groove.height() - Thumb.height() : Groove.width() - Thumb.width();
            int To = QStyle::sliderPositionFromValue(Bar->minimum(), Bar->maximum(), Position, Span);
            int From = Vertical ? Thumb.top() - Groove.top() : Thumb.left() - Groove.left();
            QPoint Start = Thumb.center();
            QPoint End = Start + (Vertical ? QPoint(0, To - From) : QPoint(To - From, 0));
            QTest::mousePress(Bar, Qt::LeftButton, {}, Start);
            // The left button must be given as held, or the bar does not take the move as a drag.
            QMouseEvent Move(QEvent::MouseMove, End, Bar->mapToGlobal(End), Qt::NoButton, Qt::LeftButton, {});
            QCoreApplication::sendEvent(Bar, &Move);
            QTest::mouseRelease(Bar, Qt::LeftButton, {}, End);
            break;
        }
        }
    }
    // Qt's item views join keys typed within this interval into one search; the 50 ms are a margin
    // past it.
    void Pause() override { QTest::qWait(QApplication::keyboardInputInterval() + 50); }

private:
    static QWidget* Widget(TControl& C) {
        QWidget* W = NativeWidget(C);
        if (!W) throw std::logic_error(C.ClassName() + " has no widget: show its form first");
        return W;
    }
    // The cast relies on the widget set giving every combo box a QComboBox as its native widget.
    static QComboBox* Combo(TCustomComboBox& Box) { return static_cast<QComboBox*>(Widget(Box)); }
    // The list the control opened shows once Qt has handled its events.
    static void WaitForList(TCustomComboBox& Box) {
        // Waits only if the control says its list is open, so a list that was refused or closed
        // again does not end in a timeout. The wait runs the event loop, which lets the popup
        // appear.
        if (Box.DroppedDown() && !QTest::qWaitFor([&] { return Combo(Box)->view()->isVisible(); }))
            throw std::runtime_error("the list did not open");
    }
    static Qt::MouseButton ButtonOf(TMouseButton B) {
        return B == mbRight ? Qt::RightButton : B == mbMiddle ? Qt::MiddleButton : Qt::LeftButton;
    }
    // Client coordinates to the widget's, past a border.
    static QPoint At(TControl& C, int X, int Y) {
        // With a border 2 pixels wide, client point (10, 5) becomes (12, 7) in the widget.
        TPoint O = C.ClientOffset();
        return QPoint(X + O.X, Y + O.Y);
    }
    // Keys go where the keyboard sends them: to an open list, or to the widget.
    static void Send(TControl& C, Qt::Key K, Qt::KeyboardModifiers M, const QString& Text) {
        QWidget* W = Widget(C);
        if (auto* Box = dynamic_cast<TCustomComboBox*>(&C)) {
            // An open list may not be visible yet; waiting first keeps the key from reaching a
            // view that is still hidden.
            WaitForList(*Box);
            if (Box->DroppedDown()) W = Combo(*Box)->view();
        }
        // Handling the press may destroy the widget, for example by closing a form. QPointer then
        // turns null and the release is left out instead of going to a deleted object.
        QPointer<QWidget> Alive(W);
        QKeyEvent Press(QEvent::KeyPress, K, M, Text);
        QCoreApplication::sendEvent(W, &Press);
        if (!Alive) return;
        QKeyEvent Release(QEvent::KeyRelease, K, M, Text);
        QCoreApplication::sendEvent(W, &Release);
    }
};

#endif

} // namespace

// Set must be the one given to InstallWidgetSet, as WidgetSetTest::SetUp does. In a program built
// without Qt, asking for Qt throws here.
std::unique_ptr<TUser> MakeUser(TTestWidgetSet Set) {
#if defined(VELT_TEST_QT)
    if (Set == TTestWidgetSet::Qt) return std::make_unique<TQtUser>();
#endif
    if (Set != TTestWidgetSet::Headless) throw std::logic_error("this program has only the headless widget set");
    return std::make_unique<THeadlessUser>();
}

// Call this before the form is made and shown, so its widgets come from the chosen set. Without Qt
// built in, Set is not looked at and the default is installed; MakeUser is what refuses the
// request.
void InstallWidgetSet(TTestWidgetSet Set) {
#if defined(VELT_TEST_QT)
    if (Set == TTestWidgetSet::Qt) {
        SetWidgetSet(std::make_unique<TQtWidgetSet>());
        return;
    }
#endif
    SetWidgetSet(nullptr);
}

void ShowForm(TForm& Form) {
    Form.Show();
#if defined(VELT_TEST_QT)
    if (QWidget* W = NativeWidget(Form)) {
        // Qt gives keyboard focus only within the active window, so the form is activated before
        // any input is sent.
        QApplication::setActiveWindow(W);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(W));
    }
#endif
}

} // namespace veltws
