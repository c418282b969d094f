#include "DemoUser.h"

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

#include "platform/core/Exception.h"
#include "widgetset/qt/QtWidgetSet.h"

using namespace platform;

namespace velt_demo {

namespace {

void Settle() { QCoreApplication::processEvents(); }

// The deepest shown widget at a point of W's window, and the point in it.
QWidget* WidgetAt(QWidget* W, QPoint At, QPoint& Local) {
    QWidget* Top = W->window();
    QPoint InTop = W->mapTo(Top, At);
    QWidget* Hit = Top->childAt(InTop);
    if (!Hit) Hit = Top;
    Local = Hit->mapFrom(Top, InTop);
    return Hit;
}

} // namespace

QWidget* TUser::WidgetOf(const TControl& Control) {
    QWidget* W = NativeWidget(Control);
    if (!W) throw Exception("The control " + Control.Name() + " has no window (is its form shown?).");
    return W;
}

QPoint TUser::CellCentre(const TCustomGrid& Grid, int ACol, int ARow) {
    TRect R = Grid.CellRect(ACol, ARow);
    if (R.IsEmpty())
        throw Exception("The cell " + std::to_string(ACol) + ", " + std::to_string(ARow) + " of " + Grid.Name() +
                        " is not shown.");
    TPoint O = Grid.ClientOffset();
    return QPoint(O.X + (R.Left + R.Right) / 2, O.Y + (R.Top + R.Bottom) / 2);
}

void TUser::Move(QWidget* W, QPoint At) {
    QPoint Local;
    QWidget* Hit = WidgetAt(W, At, Local);
    if (Hit != FUnder) {
        if (FUnder) {
            QEvent Leave(QEvent::Leave);
            QCoreApplication::sendEvent(FUnder.data(), &Leave);
        }
        FUnder = Hit;
        QEnterEvent Enter(Local, Local, Hit->mapToGlobal(Local));
        QCoreApplication::sendEvent(Hit, &Enter);
    }
    if (!FUnder) return; // a handler took the widget away
    QMouseEvent Move(QEvent::MouseMove, Local, FUnder->mapToGlobal(Local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(FUnder.data(), &Move);
    Settle();
}

// A pointer arriving on a cell crosses its pixels before it rests: two moves.
void TUser::MoveToCell(const TCustomGrid& Grid, int ACol, int ARow) {
    QPoint Centre = CellCentre(Grid, ACol, ARow);
    Move(WidgetOf(Grid), Centre - QPoint(3, 2));
    Move(WidgetOf(Grid), Centre);
}

void TUser::Click(QWidget* W, QPoint At, Qt::KeyboardModifiers Modifiers) {
    Move(W, At);
    QPointer<QWidget> Target = FUnder;
    if (!Target) return;
    // Sent as the window system's own, so the widget takes the focus a press gives.
    QTest::mouseClick(Target.data(), Qt::LeftButton, Modifiers, Target->mapFromGlobal(W->mapToGlobal(At)));
    Settle();
}

void TUser::ClickCell(const TCustomGrid& Grid, int ACol, int ARow, Qt::KeyboardModifiers Modifiers) {
    Click(WidgetOf(Grid), CellCentre(Grid, ACol, ARow), Modifiers);
}

void TUser::Key(Qt::Key K, Qt::KeyboardModifiers Modifiers) {
    QWidget* Focus = QApplication::focusWidget();
    if (!Focus) throw Exception("No widget has the focus for a key.");
    QTest::keyClick(Focus, K, Modifiers);
    Settle();
}

void TUser::Type(const std::string& Text) {
    for (char32_t Code : QString::fromUtf8(Text.data(), qsizetype(Text.size())).toUcs4()) {
        // Each key goes where the focus is now: the first one typed into a
        // grid cell opens the cell's editor, which takes the rest.
        QWidget* Focus = QApplication::focusWidget();
        if (!Focus) throw Exception("No widget has the focus for typing.");
        if (Code < 128) {
            QTest::keyClick(Focus, char(Code));
            continue;
        }
        // A character beyond ASCII comes as a keyboard layout or an input
        // method gives it: a key Qt has no code for, carrying the character.
        QString Ch = QString::fromUcs4(&Code, 1);
        QKeyEvent Press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, Ch);
        QCoreApplication::sendEvent(Focus, &Press);
        QKeyEvent Release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, Ch);
        QCoreApplication::sendEvent(Focus, &Release);
    }
    Settle();
}

void TUser::OpenList(TCustomComboBox& Box) {
    auto* Q = qobject_cast<QComboBox*>(WidgetOf(Box));
    if (!Q) throw Exception(Box.Name() + " has no combo box widget.");
    Click(Q, QPoint(Q->width() - 8, Q->height() / 2)); // the arrow
    if (!QTest::qWaitFor([&] { return Q->view()->isVisible(); }, 2000))
        throw Exception("The list of " + Box.Name() + " does not open.");
    FListOpened.start();
}

void TUser::PickFromOpenList(TCustomComboBox& Box, const std::string& Entry) {
    auto* Q = qobject_cast<QComboBox*>(WidgetOf(Box));
    if (!Q || !Q->view()->isVisible()) throw Exception("The list of " + Box.Name() + " is not open.");
    QAbstractItemView* View = Q->view();
    int Index = Q->findText(QString::fromUtf8(Entry.data(), qsizetype(Entry.size())));
    if (Index < 0) {
        Box.SetDroppedDown(false);
        throw Exception("The list of " + Box.Name() + " has no entry \"" + Entry + "\".");
    }
    View->scrollTo(Q->model()->index(Index, 0));
    QRect Item = View->visualRect(Q->model()->index(Index, 0));
    // The list ignores a release as quick as a double click after it opened.
    qint64 Wait = QApplication::doubleClickInterval() + 30 - (FListOpened.isValid() ? FListOpened.elapsed() : 0);
    if (Wait > 0) QTest::qWait(int(Wait));
    // A busy machine can still make the click look too quick to the list;
    // then the user clicks again.
    for (int Try = 0; Try < 5 && View->isVisible(); ++Try) {
        if (Try > 0) QTest::qWait(QApplication::doubleClickInterval());
        QTest::mouseClick(View->viewport(), Qt::LeftButton, Qt::NoModifier, Item.center());
        Settle();
    }
    if (View->isVisible()) throw Exception("The list of " + Box.Name() + " stays open after a click on \"" + Entry + "\".");
}

namespace {

// What the style needs to tell where a bar's parts lie.
QStyleOptionSlider BarOption(QScrollBar& Bar) {
    QStyleOptionSlider O;
    O.initFrom(&Bar);
    O.subControls = QStyle::SC_All;
    O.orientation = Bar.orientation();
    O.minimum = Bar.minimum();
    O.maximum = Bar.maximum();
    O.sliderPosition = Bar.sliderPosition();
    O.sliderValue = Bar.value();
    O.singleStep = Bar.singleStep();
    O.pageStep = Bar.pageStep();
    O.upsideDown = Bar.invertedAppearance();
    if (Bar.orientation() == Qt::Horizontal) O.state |= QStyle::State_Horizontal;
    return O;
}

void SendMouse(QWidget* W, QEvent::Type Type, QPoint At, Qt::MouseButton Button, Qt::MouseButtons Held) {
    QMouseEvent E(Type, At, W->mapToGlobal(At), Button, Held, Qt::NoModifier);
    QCoreApplication::sendEvent(W, &E);
    Settle();
}

} // namespace

void TUser::DragScrollBar(const TCustomGrid& Grid, double Share) {
    QScrollBar* Bar = nullptr;
    for (QScrollBar* S : WidgetOf(Grid)->findChildren<QScrollBar*>())
        if (S->orientation() == Qt::Vertical && S->isVisible()) Bar = S;
    if (!Bar) throw Exception("The grid " + Grid.Name() + " shows no vertical scroll bar.");
    QStyleOptionSlider O = BarOption(*Bar);
    QRect Thumb = Bar->style()->subControlRect(QStyle::CC_ScrollBar, &O, QStyle::SC_ScrollBarSlider, Bar);
    QRect Track = Bar->style()->subControlRect(QStyle::CC_ScrollBar, &O, QStyle::SC_ScrollBarGroove, Bar);
    if (Thumb.isEmpty()) throw Exception("The scroll bar of " + Grid.Name() + " has no thumb to drag.");
    // Held where it was taken, the thumb's top goes to Share of the track.
    QPoint Grip = Thumb.center();
    int Target = Track.top() + int(Share * (Track.height() - Thumb.height()) + 0.5) + (Grip.y() - Thumb.top());
    Move(Bar, Grip);
    SendMouse(Bar, QEvent::MouseButtonPress, Grip, Qt::LeftButton, Qt::LeftButton);
    const int Steps = 4;
    for (int I = 1; I <= Steps; ++I) {
        QPoint At(Grip.x(), Grip.y() + (Target - Grip.y()) * I / Steps);
        SendMouse(Bar, QEvent::MouseMove, At, Qt::NoButton, Qt::LeftButton);
    }
    SendMouse(Bar, QEvent::MouseButtonRelease, QPoint(Grip.x(), Target), Qt::LeftButton, Qt::NoButton);
}

} // namespace velt_demo
