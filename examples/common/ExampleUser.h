// What a user does at a shown form, for the guide's window programs: clicks,
// pointer moves and keys go to the real Qt widgets as Qt events, so the
// controls meet them through the widget set as they meet a person's input.
// Also the form's start and its picture.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>

#include <platform/controls/Forms.h>
#include <platform/controls/Grids.h>
#include <platform/controls/StdCtrls.h>
#include <platform/controls/WidgetSet.h>
#include <widgetset/qt/QtWidgetSet.h>

namespace example {

inline void Settle() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline QWidget* WidgetOf(const platform::TControl& C) {
    QWidget* W = platform::NativeWidget(C);
    if (!W) throw std::runtime_error(C.ClassName() + " has no window: show its form first");
    return W;
}

// Client coordinates of the control to its widget's, past a border.
inline QPoint At(const platform::TControl& C, int X, int Y) {
    platform::TPoint O = C.ClientOffset();
    return QPoint(X + O.X, Y + O.Y);
}

// The middle of a grid cell, in the grid's client coordinates.
inline platform::TPoint CellMiddle(const platform::TCustomGrid& Grid, int ACol, int ARow) {
    platform::TRect R = Grid.CellRect(ACol, ARow);
    return platform::TPoint{(R.Left + R.Right) / 2, (R.Top + R.Bottom) / 2};
}

inline void Click(platform::TControl& C, int X, int Y, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    QPointer<QWidget> W = WidgetOf(C);
    QPoint P = At(C, X, Y);
    QMouseEvent Press(QEvent::MouseButtonPress, P, W->mapToGlobal(P), Qt::LeftButton, Qt::LeftButton, Modifiers);
    QCoreApplication::sendEvent(W.data(), &Press);
    if (W) {
        QMouseEvent Release(QEvent::MouseButtonRelease, P, W->mapToGlobal(P), Qt::LeftButton, Qt::NoButton,
                            Modifiers);
        QCoreApplication::sendEvent(W.data(), &Release);
    }
    Settle();
}

inline void ClickCell(platform::TCustomGrid& Grid, int ACol, int ARow,
                      Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
    platform::TPoint P = CellMiddle(Grid, ACol, ARow);
    Click(Grid, P.X, P.Y, Modifiers);
}

// The pointer resting over a point of the control.
inline void MoveTo(platform::TControl& C, int X, int Y) {
    QWidget* W = WidgetOf(C);
    QPoint P = At(C, X, Y);
    QMouseEvent Move(QEvent::MouseMove, P, W->mapToGlobal(P), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(W, &Move);
    Settle();
}

inline void HoverCell(platform::TCustomGrid& Grid, int ACol, int ARow) {
    platform::TPoint P = CellMiddle(Grid, ACol, ARow);
    MoveTo(Grid, P.X, P.Y);
}

// A key press and release at the control's widget.
inline void Key(platform::TControl& C, Qt::Key K, Qt::KeyboardModifiers Modifiers = Qt::NoModifier,
                const QString& Text = QString()) {
    QPointer<QWidget> W = WidgetOf(C);
    QKeyEvent Press(QEvent::KeyPress, K, Modifiers, Text);
    QCoreApplication::sendEvent(W.data(), &Press);
    if (W) {
        QKeyEvent Release(QEvent::KeyRelease, K, Modifiers, Text);
        QCoreApplication::sendEvent(W.data(), &Release);
    }
    Settle();
}

// Each character as the keyboard types it; one beyond ASCII comes without a
// key of its own, as a keyboard layout or an input method gives it.
inline void Type(platform::TControl& C, const std::string& Text) {
    for (char32_t Code : QString::fromUtf8(Text.data(), qsizetype(Text.size())).toUcs4()) {
        Qt::Key K = Qt::Key_unknown;
        if (Code >= 'a' && Code <= 'z') K = Qt::Key(Qt::Key_A + int(Code - 'a'));
        else if (Code >= 'A' && Code <= 'Z') K = Qt::Key(Qt::Key_A + int(Code - 'A'));
        else if (Code >= '0' && Code <= '9') K = Qt::Key(Qt::Key_0 + int(Code - '0'));
        else if (Code == ' ') K = Qt::Key_Space;
        Qt::KeyboardModifiers M = Code >= 'A' && Code <= 'Z' ? Qt::ShiftModifier : Qt::NoModifier;
        Key(C, K, M, QString::fromUcs4(&Code, 1));
    }
}

// Handles events for a while: the list of a combo box ignores a release that
// comes as quickly after its opening as a double click would.
inline void Wait(int Milliseconds) {
    QElapsedTimer T;
    T.start();
    while (T.elapsed() < Milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
}

// The user opens the list with its button (which fills it) and clicks the
// entry that reads Entry; raises when there is none.
inline void Pick(platform::TCustomComboBox& Box, const std::string& Entry) {
    auto* B = qobject_cast<QComboBox*>(WidgetOf(Box));
    if (!B) throw std::runtime_error("a combo box without a Qt combo box");
    B->showPopup();
    Settle();
    int Index = -1;
    for (int I = 0; I < Box.Items()->Count(); ++I)
        if (Box.Items()->Get(I) == Entry) Index = I;
    if (Index < 0 || !B->view()->isVisible()) throw std::runtime_error("the list shows no entry " + Entry);
    Wait(QApplication::doubleClickInterval() + 50);
    QWidget* View = B->view()->viewport();
    QPoint P = B->view()->visualRect(B->model()->index(Index, 0)).center();
    QMouseEvent Press(QEvent::MouseButtonPress, P, View->mapToGlobal(P), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(View, &Press);
    QMouseEvent Release(QEvent::MouseButtonRelease, P, View->mapToGlobal(P), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(View, &Release);
    Settle();
}

// The entries of a combo box's list, each in quotes.
inline std::string Entries(const platform::TCustomComboBox& Box) {
    std::string R;
    for (int I = 0; I < Box.Items()->Count(); ++I) R += (I ? " \"" : "\"") + Box.Items()->Get(I) + "\"";
    return R;
}

// The Qt widget set for the program's forms while it lives. Qt goes before
// main returns, not among the exit handlers; the offscreen platform's notices
// about what it cannot do (raise a window, grab the keyboard) are dropped.
class TQtSession {
public:
    TQtSession(int& argc, char** argv) {
        Default() = qInstallMessageHandler(&Quiet);
        platform::SetWidgetSet(std::make_unique<platform::TQtWidgetSet>(argc, argv));
    }
    ~TQtSession() {
        platform::SetWidgetSet(std::make_unique<platform::THeadlessWidgetSet>());
        qInstallMessageHandler(Default());
    }
    TQtSession(const TQtSession&) = delete;
    TQtSession& operator=(const TQtSession&) = delete;

private:
    static QtMessageHandler& Default() {
        static QtMessageHandler H = nullptr;
        return H;
    }
    static void Quiet(QtMsgType Type, const QMessageLogContext& Context, const QString& Message) {
        if (Message.startsWith(QLatin1String("This plugin does not support")) ||
            Message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")))
            return;
        if (Default()) Default()(Type, Context, Message);
    }
};

// Shows the form and lets its window take input.
inline void ShowForm(platform::TForm& Form) {
    Form.Show();
    if (QWidget* W = platform::NativeWidget(Form)) QApplication::setActiveWindow(W);
    Settle();
}

inline void SavePicture(platform::TForm& Form, const std::string& File) {
    if (File.empty()) return;
    Settle();
    QImage Picture = platform::GrabForm(Form);
    if (Picture.isNull() || !Picture.save(QString::fromStdString(File)))
        throw std::runtime_error("could not save the picture " + File);
}

} // namespace example
