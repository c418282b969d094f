/*
 * Carries events and state between Qt widgets and the platform's controls. A widget's events pass
 * through its bridge to HandleEvent, which turns them into input messages, and Send delivers these
 * to the control. Changes of the control come back through the Apply methods, which hold FApplying
 * so that their own effects are not taken for input. A control may destroy its peer while it
 * handles a message, so code after Send must not touch members unless Send returned true.
 * Conversions of colours, fonts, keys and text positions, and a canvas over QPainter, serve both
 * directions.
 */
#include "widgetset/qt/QtPeersInternal.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPalette>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QImage>
#include <QKeyEvent>
#include <QInputEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>

#include "platform/controls/ControlsInternal.h"

namespace platform::qtws {

// ---- Conversions -----------------------------------------------------------

namespace {
// The palette role that stands for a system colour; false for those the
// palette has no role for (they keep the fixed defaults).
bool PaletteRoleOf(int Index, QPalette::ColorGroup& Group, QPalette::ColorRole& Role) {
    // Only grey text leaves the active group, since Qt keeps it as the disabled form of Text. When
    // the result is false Role has not been set, so callers must test the result first.
    Group = QPalette::Active;
    switch (SystemColor(Index)) {
    case clWindow: Role = QPalette::Base; return true;
    case clWindowText: Role = QPalette::Text; return true;
    case clBtnFace: Role = QPalette::Button; return true;
    case clBtnText: Role = QPalette::ButtonText; return true;
    case clBtnShadow: Role = QPalette::Dark; return true;
    case clBtnHighlight: Role = QPalette::Light; return true;
    case cl3DDkShadow: Role = QPalette::Shadow; return true;
    case cl3DLight: Role = QPalette::Midlight; return true;
    case clHighlight: Role = QPalette::Highlight; return true;
    case clHighlightText: Role = QPalette::HighlightedText; return true;
    case clInfoBk: Role = QPalette::ToolTipBase; return true;
    case clInfoText: Role = QPalette::ToolTipText; return true;
    case clHotLight: Role = QPalette::Link; return true;
    case clMenu:
    case clMenuBar: Role = QPalette::Window; return true;
    case clMenuText: Role = QPalette::WindowText; return true;
    case clAppWorkSpace: Role = QPalette::Mid; return true;
    case clGrayText: Group = QPalette::Disabled; Role = QPalette::Text; return true;
    default: return false;
    }
}
} // namespace

// System colours are the application palette's, so the controls follow the
// desktop's theme; other colours are what they say.
QColor ToQColor(TColor C) {
    // Nothing to paint is settled first. The default colour then turns into the window colour and
    // takes the palette's way below like any system colour.
    if (C == clNone) return QColor(Qt::transparent);
    if (C == clDefault) C = clWindow;
    QPalette::ColorGroup Group;
    QPalette::ColorRole Role;
    // The palette needs a QGuiApplication; without one, system colours fall through to ColorToRGB.
    // The tests run from left to right, so Group and Role are read only after PaletteRoleOf has
    // set them.
    if (IsSystemColor(C) && qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
        PaletteRoleOf(int(uint32_t(C) & 0xFF), Group, Role))
        return QGuiApplication::palette().color(Group, Role);
    TColor R = ColorToRGB(C);
    return QColor(GetRValue(R), GetGValue(R), GetBValue(R));
}

// Converts a byte position in UTF-8 to one in Qt's UTF-16 units by converting the text before it
// and counting the result.
int ToQtPosition(const std::string& Text, int BytePos) {
    int Start = detail::Utf8CharStart(Text, BytePos);
    return int(QString::fromUtf8(Text.data(), qsizetype(Start)).size());
}

// The way back: in "éa", position 1 gives 2, as é takes two bytes. Position 1 inside an emoji of
// two units steps back to 0, so that half a character is never converted.
int FromQtPosition(const QString& Text, int Pos) {
    // Positions outside the text count as its nearest end.
    Pos = std::clamp(Pos, 0, int(Text.size()));
    // Never between the two halves of a character beyond the first plane.
    if (Pos > 0 && Pos < Text.size() && Text[Pos].isLowSurrogate() && Text[Pos - 1].isHighSurrogate()) --Pos;
    return int(Text.left(Pos).toUtf8().size());
}

// The sign of the height is dropped, so -13 and 13 both give 13 pixels. A height of 0 becomes 1,
// because Qt takes no pixel size below that.
QFont ToQFont(const TFont& F) {
    QFont Q(ToQString(F.Name()));
    // A negative height is the character height in pixels.
    Q.setPixelSize(std::max(1, F.Height() < 0 ? -F.Height() : F.Height()));
    Q.setBold(F.Style().Contains(fsBold));
    Q.setItalic(F.Style().Contains(fsItalic));
    Q.setUnderline(F.Style().Contains(fsUnderline));
    Q.setStrikeOut(F.Style().Contains(fsStrikeOut));
    return Q;
}

// Buttons holds the buttons that are down; key events leave it out, so their state tells of Shift,
// Ctrl and Alt only.
TShiftState ShiftOf(Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons) {
    TShiftState S;
    if (Mods & Qt::ShiftModifier) S.Include(ssShift);
    if (Mods & Qt::ControlModifier) S.Include(ssCtrl);
    if (Mods & Qt::AltModifier) S.Include(ssAlt);
    if (Buttons & Qt::LeftButton) S.Include(ssLeft);
    if (Buttons & Qt::RightButton) S.Include(ssRight);
    if (Buttons & Qt::MiddleButton) S.Include(ssMiddle);
    return S;
}

// Letters, digits and function keys lie in unbroken runs in Qt, so the distance from the first is
// enough: Key_C gives 'A' + 2 = 'C'. The result 0 means no code; HandleEvent then sends no key
// message but may still send a character.
int VirtualKeyOf(int K) {
    if (K >= Qt::Key_A && K <= Qt::Key_Z) return 'A' + (K - Qt::Key_A);
    if (K >= Qt::Key_0 && K <= Qt::Key_9) return '0' + (K - Qt::Key_0);
    if (K >= Qt::Key_F1 && K <= Qt::Key_F12) return VK_F1 + (K - Qt::Key_F1);
    switch (K) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own. It becomes a plain Tab here, and HandleEvent adds
    // the Shift for a key press.
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Pause: return VK_PAUSE;
    case Qt::Key_CapsLock: return VK_CAPITAL;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    default: return 0;
    }
}

// ---- The bridge ------------------------------------------------------------

namespace {
// A count and not a flag, because handling one message can cause another to be delivered inside
// it.
int DispatchDepth = 0;
int Suppressed = 0; // widgets are going: the events they cause are not input

// The destructor lowers the count on every way out, so a failure cannot leave the peers believing
// that a message is still under way.
class TDispatchScope {
public:
    TDispatchScope() { ++DispatchDepth; }
    ~TDispatchScope() { --DispatchDepth; }
};

// Counts for the same reason: deleting one widget may lead to another peer's end within it.
class TSuppressScope {
public:
    TSuppressScope() { ++Suppressed; }
    ~TSuppressScope() { --Suppressed; }
};

// The widget a control's widget goes into, and where the control's parent
// client area lies in it. A parent without a widget of its own is skipped.
QWidget* ParentWidgetOf(const TControl& C, QPoint& Offset) {
    Offset = QPoint(0, 0);
    for (const TWinControl* P = C.Parent(); P; P = P->Parent()) {
        TPoint O = P->ClientOffset();
        Offset += QPoint(O.X, O.Y);
        if (auto* Q = dynamic_cast<TQtPeerBase*>(P->Peer()); Q && Q->Widget()) return Q->Widget();
        // A parent without a widget adds its own place, as its children land in the next widget
        // up. With such a parent at 10, 20, client offset 2, 2, and none in the widget above, a
        // control at 5, 5 goes to 17, 27.
        Offset += QPoint(P->Left(), P->Top());
    }
    // No widget above. For a control without a parent Offset is still zero here.
    return nullptr;
}
} // namespace

// The peer's destructor asks this to choose between deleting at once and later.
bool InDispatch() { return DispatchDepth > 0; }

// Nothing thrown by a control may unwind through Qt's event code, so every failure ends here. The
// message goes by reference: what the control changes in it, such as a key set to 0, is its answer
// to the caller.
void Deliver(TControl& Control, TInput& Message) {
    TDispatchScope Scope;
    try {
        Control.Input(Message);
    } catch (const std::exception& E) {
        if (Application) Application->HandleException(E);
    } catch (...) {
        if (Application) Application->HandleException(Exception("Unknown failure."));
    }
}

bool TBridge::eventFilter(QObject* Watched, QEvent* Event) {
    // The handler holds the peer's address, so a bridge that outlives its peer must not call it.
    // False lets the event go on to the widget.
    if (!FAlive || !FHandler || Suppressed) return false;
    return FHandler(Watched, Event);
}

// ---- The peer base ---------------------------------------------------------

TQtPeerBase::~TQtPeerBase() {
    // Comes first: from here on no event reaches the dying peer, and a Send further up the stack
    // learns from the bridge that the peer has gone.
    if (FBridge) FBridge->Kill();
    TSuppressScope Quiet;
    if (InDispatch()) { // the widget may be inside its own event handler
        if (FWidget) {
            // Deletion waits for the event loop, so the widget is hidden now to vanish at once.
            FWidget->hide();
            FWidget->deleteLater();
        }
        // A running Send still holds this pointer and asks Alive after the delivery, so the bridge
        // must outlast the current message.
        if (FBridge) FBridge->deleteLater();
    } else {
        delete FWidget.data();
        delete FBridge;
    }
}

// Called by the peers' constructors once their widget exists. The Apply calls give it the
// control's present state, and FApplying keeps the events they cause from reaching a control whose
// peer is only half built.
void TQtPeerBase::Init(TControl& Control, QWidget* W) {
    FControl = &Control;
    FWidget = W;
    FBridge = new TBridge([this](QObject* O, QEvent* E) { return HandleEvent(O, E); });
    W->installEventFilter(FBridge);
    // Without tracking Qt reports moves only while a button is down, and the control would not see
    // the pointer pass.
    W->setMouseTracking(true);
    TApplying A(FApplying);
    ApplyFont();
    ApplyEnabled();
    ApplyBounds();
    ApplyAccessible(Control, W);
}

bool TQtPeerBase::Send(TInput& M) {
    // Taken before the delivery, since the control may destroy this peer in it; afterwards only
    // the local pointer is touched. False tells the caller that the peer has gone.
    TBridge* B = FBridge;
    Deliver(*FControl, M);
    return B->Alive();
}

void TQtPeerBase::ApplyBounds() {
    if (!FWidget) return;
    TApplying A(FApplying);
    QPoint Offset;
    // Only the offset is wanted here; the widget already has its parent.
    ParentWidgetOf(*FControl, Offset);
    FWidget->setGeometry(Offset.x() + FControl->Left(), Offset.y() + FControl->Top(), FControl->Width(),
                         FControl->Height());
}

void TQtPeerBase::ApplyVisible() {
    if (!FWidget) return;
    TApplying A(FApplying);
    // A widget without a parent widget would become a window of its own.
    bool Placed = FWidget->isWindow() == (FControl->Parent() == nullptr);
    // With a parent control but no parent widget, isWindow is true while the test for no parent is
    // false, so the widget stays hidden whatever Visible says.
    FWidget->setVisible(FControl->Visible() && Placed);
}

void TQtPeerBase::ApplyEnabled() {
    if (!FWidget) return;
    TApplying A(FApplying);
    FWidget->setEnabled(FControl->Enabled());
}

void TQtPeerBase::ApplyFont() {
    if (!FWidget) return;
    TApplying A(FApplying);
    FWidget->setFont(ToQFont(*FControl->Font()));
}

void TQtPeerBase::ApplyColor(QPalette::ColorRole Role) {
    if (!FWidget) return;
    TApplying A(FApplying);
    // Works on a copy of the widget's palette, so that the roles not named here keep their
    // colours.
    QPalette P = FWidget->palette();
    P.setColor(Role, ToQColor(FControl->Color()));
    // The text role follows the background's: Qt writes with Text on Base and with WindowText on
    // Window.
    P.setColor(Role == QPalette::Base ? QPalette::Text : QPalette::WindowText, ToQColor(FControl->Font()->Color()));
    FWidget->setPalette(P);
}

void TQtPeerBase::ApplyFocus() {
    auto* W = dynamic_cast<TWinControl*>(FControl);
    if (!FWidget || !W) return;
    TApplying A(FApplying);
    // Moves the focus only when the control has it and the widget does not. FApplying keeps the
    // resulting FocusIn from being told to the control again.
    if (W->Focused() && !FWidget->hasFocus()) FWidget->setFocus(Qt::OtherFocusReason);
}

namespace {
// An unhandled mouse or key event goes on to the parent widget; the control
// that got it first is the only one to see it. Only an ancestor of the widget
// that had it can be reached by the same event: a new event may reuse the
// address, type and time stamp of the last one (events made by a program
// carry no time).
struct TDelivered {
    // Compared by address only and never followed, as the event may be long gone.
    const QEvent* Event = nullptr;
    QEvent::Type Type = QEvent::None;
    quint64 Stamp = 0;
    // Turns null when the widget is destroyed, so a new object at its address is not mistaken for
    // it.
    QPointer<QObject> Receiver;
} LastDelivered;

bool IsPassedOn(QObject* Watched, QEvent* E) {
    auto* I = static_cast<QInputEvent*>(E);
    if (LastDelivered.Event != E || LastDelivered.Type != E->type() || LastDelivered.Stamp != I->timestamp())
        return false;
    QObject* First = LastDelivered.Receiver.data();
    if (!First || First == Watched || !Watched->isWidgetType() || !First->isWidgetType()) return false;
    // A press that a button leaves unhandled goes on to its panel, an ancestor, and is skipped
    // there. The same address seen at a sibling is a new event and is delivered.
    return static_cast<QWidget*>(Watched)->isAncestorOf(static_cast<QWidget*>(First));
}

// Each type listed must be a QInputEvent, because the callers cast to that for the time stamp.
bool IsInputEvent(QEvent::Type T) {
    switch (T) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return true;
    default:
        return false;
    }
}
} // namespace

namespace {
// A character a key handler typed instead of the user's: it goes to the
// widget only, the control has seen it already.
const QEvent* Retyped = nullptr;
} // namespace

bool TQtPeerBase::HandleEvent(QObject* Watched, QEvent* E) {
    // Events caused by the peer's own changes and retyped characters go straight to the widget.
    if (!FControl || FApplying || E == Retyped) return false;
    if (IsInputEvent(E->type())) {
        if (IsPassedOn(Watched, E)) return false;
        // Noted before any handler runs, so that a parent widget reached later by the same event
        // finds the entry.
        LastDelivered = {E, E->type(), static_cast<QInputEvent*>(E)->timestamp(), Watched};
    }
    // The peer's own kind goes first and may end the event with true; with false the general
    // handling below follows.
    if (HandleOwnEvent(Watched, E)) return true;
    QPoint Origin = ClientOrigin();
    // Gives the place in the control's client area, also for a child widget's event: a click at 5,
    // 5 in a child at 40, 10 is 45, 15 in the widget, and with an origin of 2, 2 the control gets
    // 43, 13.
    auto Pos = [&](QPointF P) {
        QPoint Q = P.toPoint();
        if (Watched != FWidget && Watched->isWidgetType())
            Q = static_cast<QWidget*>(Watched)->mapTo(FWidget, Q);
        return Q - Origin;
    };
    auto Button = [](Qt::MouseButton B) {
        return B == Qt::RightButton ? TMouseButton::mbRight
               : B == Qt::MiddleButton ? TMouseButton::mbMiddle
                                       : TMouseButton::mbLeft;
    };
    switch (E->type()) {
    case QEvent::MouseMove: {
        auto* M = static_cast<QMouseEvent*>(E);
        QPoint P = Pos(M->position());
        TInput I = TInput::Mouse(TInputKind::MouseMove, ShiftOf(M->modifiers(), M->buttons()), P.x(), P.y());
        Send(I);
        // The widget gets the event as well. The result of Send can be ignored because no member
        // is touched after it.
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick: {
        auto* M = static_cast<QMouseEvent*>(E);
        QPoint P = Pos(M->position());
        // For a double click Qt sends press, release, double click, release, so DoubleClick stands
        // in for the second MouseDown and a MouseUp still follows.
        TInputKind K = E->type() == QEvent::MouseButtonPress     ? TInputKind::MouseDown
                       : E->type() == QEvent::MouseButtonRelease ? TInputKind::MouseUp
                                                                 : TInputKind::DoubleClick;
        TInput I = TInput::Mouse(K, ShiftOf(M->modifiers(), M->buttons()), P.x(), P.y(), Button(M->button()));
        Send(I);
        return false;
    }
    case QEvent::Wheel: {
        auto* W = static_cast<QWheelEvent*>(E);
        QPoint P = Pos(W->position());
        TInput I = TInput::Mouse(TInputKind::MouseWheel, ShiftOf(W->modifiers(), W->buttons()), P.x(), P.y());
        // Qt counts in eighths of a degree, so a usual wheel notch is 120. Only the vertical part
        // is passed on.
        I.Delta = W->angleDelta().y();
        Send(I);
        return false;
    }
    case QEvent::Enter: {
        TInput I = TInput::Notice(TInputKind::MouseEnter);
        Send(I);
        return false;
    }
    case QEvent::Leave: {
        TInput I = TInput::Notice(TInputKind::MouseLeave);
        Send(I);
        return false;
    }
    case QEvent::KeyPress: {
        auto* K = static_cast<QKeyEvent*>(E);
        int VK = VirtualKeyOf(K->key());
        TShiftState S = ShiftOf(K->modifiers());
        if (K->key() == Qt::Key_Backtab) S.Include(ssShift);
        // A press reaches the control in up to two messages: first the key, then the character it
        // types. Keys without a code here, such as é, start with the character.
        if (VK) {
            TInput Down = TInput::KeyMessage(TInputKind::KeyDown, VK, S);
            // True keeps the event from the widget, both when the control set the key to 0 and
            // when the peer has gone; no character follows then. Down is a local, so it can be
            // read either way.
            if (!Send(Down) || Down.Key == 0) return true; // the control consumed the key
        }
        QString T = K->text();
        // One character (UTF-16 may take two units for it); Delete types
        // nothing on the platform, though Qt gives it a character.
        bool OneChar = T.size() == 1 || (T.size() == 2 && T[0].isHighSurrogate() && T[1].isLowSurrogate());
        if (OneChar && T[0].unicode() != 127) {
            std::string Ch = FromQString(T);
            TInput Press = TInput::CharMessage(Ch);
            // An emptied character means the control swallowed it.
            if (!Send(Press) || Press.Char.empty()) return true;
            // An unchanged character falls through, and the widget types it from the original
            // event.
            if (Press.Char != Ch) {
                // The handler typed another character instead.
                QKeyEvent Other(QEvent::KeyPress, 0, K->modifiers(), ToQString(Press.Char));
                // A retyped character may lead to another one inside it, so the outer one is put
                // back afterwards instead of null.
                const QEvent* Outer = Retyped;
                Retyped = &Other;
                // Runs through this filter again at once, where the comparison with Retyped lets
                // the event pass to the widget without a second message to the control. After it
                // only locals and the static are used, so the peer may have gone.
                QCoreApplication::sendEvent(Watched, &Other);
                Retyped = Outer;
                return true;
            }
        }
        // The controls move the focus in their tab order; Qt's own order is
        // that of the widgets' making.
        if (K->key() == Qt::Key_Tab || K->key() == Qt::Key_Backtab) return true;
        return false;
    }
    case QEvent::ShortcutOverride: {
        // Alt with a letter or digit is an accelerator, which the form finds
        // among the controls: the key comes as a key press, never as Qt's
        // own shortcut of a button or a label.
        auto* K = static_cast<QKeyEvent*>(E);
        int VK = VirtualKeyOf(K->key());
        // Ctrl with Alt is left out, since AltGr arrives as that pair on some systems and types
        // characters.
        bool Accel = (K->modifiers() & Qt::AltModifier) && !(K->modifiers() & Qt::ControlModifier) &&
                     ((VK >= 'A' && VK <= 'Z') || (VK >= '0' && VK <= '9'));
        if (!Accel) return false;
        // Accepting this event tells Qt to send the key as an ordinary press and not to look for a
        // shortcut; true keeps the widget from changing that answer.
        E->accept();
        return true;
    }
    case QEvent::KeyRelease: {
        auto* K = static_cast<QKeyEvent*>(E);
        if (int VK = VirtualKeyOf(K->key())) {
            TInput Up = TInput::KeyMessage(TInputKind::KeyUp, VK, ShiftOf(K->modifiers()));
            // As with the press, a key set to 0 is kept from the widget.
            if (!Send(Up) || Up.Key == 0) return true;
        }
        return false;
    }
    case QEvent::FocusIn: {
        // A form's window is no control to focus.
        if (dynamic_cast<TWinControl*>(FControl) && FControl->Parent()) {
            TInput I = TInput::Notice(TInputKind::FocusIn);
            Send(I);
        }
        return false;
    }
    default:
        return false;
    }
}

// ---- Plain controls --------------------------------------------------------

TQtControlPeer::TQtControlPeer(TControl& Control) : TQtPeer(Control) {
    // Needed for the call only; Init works out the place again through ApplyBounds.
    QPoint Offset;
    QWidget* Parent = ParentWidgetOf(Control, Offset);
    auto* W = new QWidget(Parent);
    // Qt then fills the widget with its Window colour, the role that ApplyColor sets below.
    W->setAutoFillBackground(true);
    Init(Control, W);
    ApplyColor(QPalette::Window);
    // Comes last, so that the widget is shown with its place, font and colour already set.
    ApplyVisible();
}

// A plain window takes the focus on a left press when its control is a tab
// stop; the focus comes back as FocusIn before the press.
bool TQtControlPeer::HandleOwnEvent(QObject* Watched, QEvent* E) {
    // Only the widget's own presses count, not those of widgets inside it.
    if (Watched != FWidget || E->type() != QEvent::MouseButtonPress) return false;
    auto* W = dynamic_cast<TWinControl*>(TQtPeerBase::FControl);
    if (W && W->TabStop() && static_cast<QMouseEvent*>(E)->button() == Qt::LeftButton && W->CanFocus() &&
        !W->Focused())
        FWidget->setFocus(Qt::MouseFocusReason);
    // Lets HandleEvent go on and send the press itself.
    return false;
}

void TQtControlPeer::Invalidate() {
    if (FWidget) FWidget->update();
}

// ---- Forms -----------------------------------------------------------------

TQtFormPeer::TQtFormPeer(TForm& Form) : TQtPeer(Form), FForm(Form) {
    auto* W = new QWidget(nullptr);
    // Closing must not delete the widget, which belongs to the peer.
    W->setAttribute(Qt::WA_DeleteOnClose, false);
    W->setAutoFillBackground(true);
    RegisterAccessibleRole(W, QAccessible::Window);
    Init(Form, W);
    // The scope in Init has ended. Without a new one, the resize and move events from showing the
    // window would reach the form as the user's doing.
    TApplying A(FApplying);
    W->setWindowTitle(ToQString(Form.Caption()));
    ApplyColor(QPalette::Window);
    W->setVisible(Form.Visible());
}

void TQtFormPeer::BoundsChanged() {
    if (!FWidget) return;
    TApplying A(FApplying);
    // Qt's geometry leaves out the window's frame. The Move event below reads the same geometry,
    // so a place set here and one reported back agree.
    FWidget->setGeometry(FForm.Left(), FForm.Top(), FForm.Width(), FForm.Height());
}

void TQtFormPeer::VisibleChanged() {
    if (!FWidget) return;
    TApplying A(FApplying);
    FWidget->setVisible(FForm.Visible());
}

void TQtFormPeer::TextChanged() {
    if (!FWidget) return;
    FWidget->setWindowTitle(ToQString(FForm.Caption()));
    ApplyAccessible(FForm, FWidget);
}

void TQtFormPeer::Invalidate() {
    if (FWidget) FWidget->update();
}

void TQtFormPeer::Activate() {
    if (!FWidget) return;
    FWidget->raise();
    FWidget->activateWindow();
}

bool TQtFormPeer::HandleOwnEvent(QObject* Watched, QEvent* E) {
    if (Watched != FWidget) return false;
    switch (E->type()) {
    case QEvent::Close: {
        // The form decides; hiding comes back through VisibleChanged.
        E->ignore();
        TInput I = TInput::Notice(TInputKind::Close);
        Send(I);
        // The event is ignored and consumed, so Qt leaves the window open until the form itself
        // hides it.
        return true;
    }
    case QEvent::Resize: {
        QSize S = FWidget->size();
        TInput I = TInput::Notice(TInputKind::Resize);
        // X and Y carry the size in a Resize notice, and the position in a Move notice.
        I.X = S.width();
        I.Y = S.height();
        Send(I);
        return false;
    }
    case QEvent::Move: {
        QRect G = FWidget->geometry();
        TInput I = TInput::Notice(TInputKind::Move);
        I.X = G.x();
        I.Y = G.y();
        Send(I);
        return false;
    }
    default:
        return false;
    }
}

// ---- The canvas ------------------------------------------------------------

void TQtCanvas::UseFont() {
    // The painter keeps copies, so the canvas font and its colour are set anew before each text.
    FPainter.setFont(ToQFont(*Font()));
    FPainter.setPen(ToQColor(Font()->Color()));
}

void TQtCanvas::FillRect(const TRect& R) {
    if (Brush()->Style() == TBrushStyle::bsClear || R.IsEmpty()) return;
    FPainter.fillRect(QRect(R.Left, R.Top, R.Width(), R.Height()), ToQColor(Brush()->Color()));
}

void TQtCanvas::FrameRect(const TRect& R) {
    if (R.IsEmpty()) return;
    FPainter.save();
    // The frame takes the brush's colour, not the pen's, as the platform's FrameRect does.
    FPainter.setPen(QPen(ToQColor(Brush()->Color()), 1));
    FPainter.setBrush(Qt::NoBrush);
    // The pen adds a pixel at the right and bottom: a rectangle 10 wide is drawn as 9 and covers
    // pixels 0 to 9, staying within R.
    FPainter.drawRect(QRect(R.Left, R.Top, R.Width() - 1, R.Height() - 1));
    FPainter.restore();
}

void TQtCanvas::DrawFocusRect(const TRect& R) {
    if (R.IsEmpty()) return;
    FPainter.save();
    FPainter.setPen(QPen(QColor(Qt::black), 1, Qt::DotLine));
    FPainter.setBrush(Qt::NoBrush);
    FPainter.drawRect(QRect(R.Left, R.Top, R.Width() - 1, R.Height() - 1));
    FPainter.restore();
}

void TQtCanvas::TextOut(int X, int Y, const std::string& Text) {
    UseFont();
    // Y is the top of the text, while Qt expects the baseline: with an ascent of 11, a top of 20
    // is drawn at 31.
    FPainter.drawText(QPoint(X, Y + FPainter.fontMetrics().ascent()), ToQString(Text));
}

void TQtCanvas::TextRect(const TRect& R, int X, int Y, const std::string& Text) {
    FPainter.save();
    // Narrows the clip already set. Replacing it would let a cell's text run over the grid's frame
    // and scroll bars.
    FPainter.setClipRect(QRect(R.Left, R.Top, R.Width(), R.Height()), Qt::IntersectClip);
    TextOut(X, Y, Text);
    FPainter.restore();
}

int TQtCanvas::TextWidth(const std::string& Text) {
    // Measures with the canvas font itself, so the result does not depend on what the painter was
    // last given.
    return QFontMetrics(ToQFont(*Font())).horizontalAdvance(ToQString(Text));
}

int TQtCanvas::TextHeight(const std::string&) { return QFontMetrics(ToQFont(*Font())).height(); }

void TQtCanvas::Draw(int X, int Y, const TBitmap& B, bool Transparent) {
    if (B.Empty()) return;
    QImage Img(B.Width(), B.Height(), QImage::Format_ARGB32);
    TColor See = B.TransparentColor();
    for (int PY = 0; PY < B.Height(); ++PY)
        for (int PX = 0; PX < B.Width(); ++PX) {
            // The stored value is compared with the transparent colour before conversion; a system
            // colour that merely looks the same does not match.
            TColor C = B.Pixel(PX, PY);
            TColor R = ColorToRGB(C);
            Img.setPixel(PX, PY, Transparent && C == See ? qRgba(0, 0, 0, 0)
                                                         : qRgb(GetRValue(R), GetGValue(R), GetBValue(R)));
        }
    FPainter.drawImage(QPoint(X, Y), Img);
}

void TQtCanvas::Line(TPoint From, TPoint To) {
    if (Pen()->Style() == TPenStyle::psClear) return;
    // Saving keeps the line's pen from staying on for later drawing.
    FPainter.save();
    FPainter.setPen(QPen(ToQColor(Pen()->Color()), Pen()->Width(),
                         Pen()->Style() == TPenStyle::psDot ? Qt::DotLine : Qt::SolidLine));
    FPainter.drawLine(QPoint(From.X, From.Y), QPoint(To.X, To.Y));
    FPainter.restore();
}

// The same walk up as ParentWidgetOf, without the offset. With null the new widget has no parent
// and counts as a window, which ApplyVisible keeps hidden if the control has a parent.
QWidget* PlaceOf(TControl& C) {
    for (const TWinControl* P = C.Parent(); P; P = P->Parent())
        if (auto* Q = dynamic_cast<TQtPeerBase*>(P->Peer()); Q && Q->Widget()) return Q->Widget();
    return nullptr;
}

} // namespace platform::qtws
