/*
 * Brings Qt up for the controls: it joins or makes the application object, hands out peers, and
 * passes event loop and message box calls on to Qt. Both constructors end in MakeApplication,
 * which also puts a key watch on the application; the watch fills a table from passing input
 * events, and IsKeyDown only reads that table. NativeWidget and GrabForm go from a control through
 * its peer to the widget.
 */
#include "widgetset/qt/QtWidgetSet.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <bitset>
#include <iostream>

#include "widgetset/qt/QtPeersInternal.h"

namespace platform {

using namespace qtws;

namespace {

// Watches every input event of the application before its receiver sees it,
// so a handler asking for a key's state learns it as of the event it is
// handling.
class TKeyWatch : public QObject {
public:
    // The range is tested first because the bitset's index operator does no check: -1 or 256
    // answers false.
    bool IsDown(int VirtualKey) const { return VirtualKey >= 0 && VirtualKey < 256 && FDown[size_t(VirtualKey)]; }

    bool eventFilter(QObject* Watched, QEvent* E) override {
        switch (E->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease: {
            auto* K = static_cast<QKeyEvent*>(E);
            // Modifiers go first, so a key whose own code is VK_SHIFT, VK_CONTROL or VK_MENU ends
            // up as its own press or release says.
            TakeModifiers(K->modifiers());
            int VK = VirtualKeyOf(K->key());
            if (VK > 0 && VK < 256) FDown[size_t(VK)] = E->type() == QEvent::KeyPress;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            auto* M = static_cast<QMouseEvent*>(E);
            TakeModifiers(M->modifiers());
            // buttons() is the state after the event: releasing left while right is held clears
            // the left entry and keeps the right one.
            FDown[VK_LBUTTON] = M->buttons() & Qt::LeftButton;
            FDown[VK_RBUTTON] = M->buttons() & Qt::RightButton;
            FDown[VK_MBUTTON] = M->buttons() & Qt::MiddleButton;
            break;
        }
        case QEvent::Wheel:
            TakeModifiers(static_cast<QInputEvent*>(E)->modifiers());
            break;
        case QEvent::ApplicationDeactivate:
            // Keys released in another application never reach this one.
            FDown.reset();
            break;
        default:
            break;
        }
        // The base answers false, so the event still reaches its receiver.
        return QObject::eventFilter(Watched, E);
    }

private:
    // Sets and clears alike, so a stale modifier is put right by the next key, mouse or wheel
    // event.
    void TakeModifiers(Qt::KeyboardModifiers M) {
        FDown[VK_SHIFT] = M & Qt::ShiftModifier;
        FDown[VK_CONTROL] = M & Qt::ControlModifier;
        FDown[VK_MENU] = M & Qt::AltModifier;
    }
    std::bitset<256> FDown;
};

} // namespace

TQtWidgetSet::TQtWidgetSet() {
    static char Name[] = "velt";
    // Args and N may end with the constructor, since MakeApplication copies the strings before Qt
    // gets them.
    char* Args[] = {Name, nullptr};
    int N = 1;
    MakeApplication(N, Args);
}

TQtWidgetSet::TQtWidgetSet(int& argc, char** argv) { MakeApplication(argc, argv); }

void TQtWidgetSet::MakeApplication(int& argc, char** argv) {
    if (!QApplication::instance()) {
        // Qt keeps the arguments for the application's lifetime: keep a copy.
        for (int I = 0; I < argc; ++I) FArgStore.emplace_back(argv[I] ? argv[I] : "");
        // A second pass, once the store has stopped growing: growth moves the strings and would
        // leave earlier pointers dangling.
        for (auto& S : FArgStore) FArgv.push_back(S.data());
        FArgv.push_back(nullptr);
        // A member, because QApplication keeps a reference to the count and may lower it. The
        // closing null is not counted: two arguments give three pointers and a count of 2.
        FArgc = int(FArgStore.size());
        FOwnApp = std::make_unique<QApplication>(FArgc, FArgv.data());
    }
    FKeyWatch = std::make_unique<TKeyWatch>();
    QCoreApplication::instance()->installEventFilter(FKeyWatch.get());
}

TQtWidgetSet::~TQtWidgetSet() {
    // Widgets left for later go now, before the application.
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Destroying the watch also takes it off the application, which matters when the program owns
    // that and it lives on.
    FKeyWatch.reset();
    FOwnApp.reset();
}

std::unique_ptr<TControlPeer> TQtWidgetSet::CreateControlPeer(TControl& Control) {
    return std::make_unique<TQtControlPeer>(Control);
}

std::unique_ptr<TFormPeer> TQtWidgetSet::CreateFormPeer(TForm& Form) { return std::make_unique<TQtFormPeer>(Form); }

std::unique_ptr<TEditPeer> TQtWidgetSet::CreateEditPeer(TCustomEdit& Edit) {
    return std::make_unique<TQtEditPeer>(Edit);
}

std::unique_ptr<TComboBoxPeer> TQtWidgetSet::CreateComboBoxPeer(TCustomComboBox& ComboBox) {
    return std::make_unique<TQtComboBoxPeer>(ComboBox);
}

std::unique_ptr<TGridPeer> TQtWidgetSet::CreateGridPeer(TCustomGrid& Grid) {
    return std::make_unique<TQtGridPeer>(Grid);
}

std::unique_ptr<TButtonPeer> TQtWidgetSet::CreateButtonPeer(TSpeedButton& Button) {
    return std::make_unique<TQtButtonPeer>(Button);
}

bool TQtWidgetSet::IsKeyDown(int VirtualKey) {
    return FKeyWatch && static_cast<TKeyWatch*>(FKeyWatch.get())->IsDown(VirtualKey);
}

void TQtWidgetSet::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // processEvents can leave deleteLater objects waiting, such as a combo box peer's view bridge;
    // naming the event type delivers them.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TQtWidgetSet::Run() { QApplication::exec(); }

void TQtWidgetSet::Quit() { QCoreApplication::quit(); }

QWidget* NativeWidget(const TControl& Control) {
    // The cast gives null both for no peer and for a peer of another widget set.
    auto* P = dynamic_cast<TQtPeerBase*>(Control.Peer());
    return P ? P->Widget() : nullptr;
}

QImage GrabForm(TForm& Form) {
    WidgetSet().ProcessMessages();
    // Looked up only after the messages, whose handlers may make or free the widget.
    QWidget* W = NativeWidget(Form);
    return W ? W->grab().toImage() : QImage();
}

void TQtWidgetSet::ShowException(const std::string& Message) {
    // Without a screen there is nobody to click a message box away.
    QString Platform = QGuiApplication::platformName();
    if (Platform == "offscreen" || Platform == "minimal") {
        std::cerr << Message << std::endl;
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QString::fromLatin1("Error"), ToQString(Message));
}

bool TQtWidgetSet::Confirm(const std::string& Text) {
    // Without a screen nobody can answer: no, as the headless set says.
    QString Platform = QGuiApplication::platformName();
    if (Platform == "offscreen" || Platform == "minimal") return false;
    // Enter takes the default, No, and only an explicit Yes returns true.
    return QMessageBox::question(QApplication::activeWindow(), QString::fromLatin1("Confirm"), ToQString(Text),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

} // namespace platform
