#include "widgetset/qt/QtWidgetSet.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <iostream>

#include "widgetset/qt/QtPeersInternal.h"

namespace platform {

using namespace qtws;

TQtWidgetSet::TQtWidgetSet() {
    static char Name[] = "velt";
    char* Args[] = {Name, nullptr};
    int N = 1;
    MakeApplication(N, Args);
}

TQtWidgetSet::TQtWidgetSet(int& argc, char** argv) { MakeApplication(argc, argv); }

void TQtWidgetSet::MakeApplication(int& argc, char** argv) {
    if (QApplication::instance()) return;
    // Qt keeps the arguments for the application's lifetime: keep a copy.
    for (int I = 0; I < argc; ++I) FArgStore.emplace_back(argv[I] ? argv[I] : "");
    for (auto& S : FArgStore) FArgv.push_back(S.data());
    FArgv.push_back(nullptr);
    FArgc = int(FArgStore.size());
    FOwnApp = std::make_unique<QApplication>(FArgc, FArgv.data());
}

TQtWidgetSet::~TQtWidgetSet() {
    // Widgets left for later go now, before the application.
    if (QCoreApplication::instance()) QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    Qt::KeyboardModifiers M = QGuiApplication::queryKeyboardModifiers();
    switch (VirtualKey) {
    case VK_SHIFT: return M & Qt::ShiftModifier;
    case VK_CONTROL: return M & Qt::ControlModifier;
    case VK_MENU: return M & Qt::AltModifier;
    default: return false;
    }
}

void TQtWidgetSet::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void TQtWidgetSet::Run() { QApplication::exec(); }

void TQtWidgetSet::Quit() { QCoreApplication::quit(); }

QWidget* NativeWidget(const TControl& Control) {
    auto* P = dynamic_cast<TQtPeerBase*>(Control.Peer());
    return P ? P->Widget() : nullptr;
}

QImage GrabForm(TForm& Form) {
    WidgetSet().ProcessMessages();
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

} // namespace platform
