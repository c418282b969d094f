// The Qt 6 widget set: real windows for the controls.
//
//   platform::SetWidgetSet(std::make_unique<platform::TQtWidgetSet>(argc, argv));
//
// It makes the Qt application object when there is none yet and frees it again.
// An application reaches a control's real widget through NativeWidget and a
// form's picture through GrabForm, never through the peers themselves.
#pragma once

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/WidgetSet.h"

class QApplication;
class QObject;
class QWidget;

namespace platform {

class TControl;
class TForm;

/// Real Qt 6 Widgets windows for the controls: a peer per control kind, Qt's
/// event loop, its keyboard state, message boxes and the wait cursor.
/// Install it at the program's start (forms already showing get Qt windows
/// then) and keep it for the program's life; SetWidgetSet owns it. Qt's
/// rules hold: the set is made on the program's main thread and every
/// control is used from that thread only. On Qt's offscreen or minimal platform (tests, programs
/// without a screen) nothing waits for a user: exceptions go to the standard
/// error stream and Confirm answers no.
class TQtWidgetSet : public TWidgetSet {
public:
    /// Makes the application object, when there is none yet, from the
    /// arguments given (or from the program name alone). Qt reads its own
    /// options (-platform and the like) from a copy: argc and argv stay as
    /// they were.
    ///@{
    TQtWidgetSet();
    TQtWidgetSet(int& argc, char** argv);
    ///@}
    /// Frees the application object if this set made it; one made by the
    /// program stays the program's.
    ~TQtWidgetSet() override;

    std::string Name() const override { return "qt"; }

    std::unique_ptr<TControlPeer> CreateControlPeer(TControl& Control) override;
    std::unique_ptr<TFormPeer> CreateFormPeer(TForm& Form) override;
    std::unique_ptr<TEditPeer> CreateEditPeer(TCustomEdit& Edit) override;
    std::unique_ptr<TComboBoxPeer> CreateComboBoxPeer(TCustomComboBox& ComboBox) override;
    std::unique_ptr<TGridPeer> CreateGridPeer(TCustomGrid& Grid) override;
    std::unique_ptr<TButtonPeer> CreateButtonPeer(TSpeedButton& Button) override;
    std::unique_ptr<TLabelPeer> CreateLabelPeer(TCustomLabel& Label) override;
    std::unique_ptr<TCheckBoxPeer> CreateCheckBoxPeer(TCustomCheckBox& CheckBox) override;
    std::unique_ptr<TPushButtonPeer> CreatePushButtonPeer(TButton& Button) override;
    std::unique_ptr<TPanelPeer> CreatePanelPeer(TCustomPanel& Panel) override;
    std::unique_ptr<TStatusBarPeer> CreateStatusBarPeer(TStatusBar& StatusBar) override;

    /// Keys and mouse buttons as the application's input events left them:
    /// Shift, Ctrl and Alt as the latest event carried them, other keys from
    /// their presses and releases.
    bool IsKeyDown(int VirtualKey) override;

    /// Handles every pending event, and frees the widgets left for later.
    void ProcessMessages() override;
    /// Qt's event loop, until Quit.
    void Run() override;
    void Quit() override;
    /// A critical message box over the active window; on the offscreen or
    /// minimal platform, a line on the standard error stream.
    void ShowException(const std::string& Message) override;
    /// The wait cursor over every window while busy; input is dropped before
    /// any widget sees it, Escape only noted, and windows do not close.
    void SetBusy(bool Busy) override;
    /// Handles the pending events, the user's input dropped; false while not busy.
    bool ProcessPaintAndInput() override;
    /// A Yes and No message box over the active window, No the default; on
    /// the offscreen or minimal platform, no at once.
    bool Confirm(const std::string& Text) override;

private:
    void MakeApplication(int& argc, char** argv);
    int FArgc = 0;
    std::vector<std::string> FArgStore;
    std::vector<char*> FArgv;
    std::unique_ptr<QApplication> FOwnApp;
    std::unique_ptr<QObject> FKeyWatch;
    bool FBusy = false;
};

/// The Qt widget that shows the control, or nullptr while it has none (its
/// form is not shown, or another widget set is in use). The widget is the
/// peer's: read or style it, never free it or give it another parent; it
/// goes when the control is freed, is taken out of its form, or the widget
/// set changes.
QWidget* NativeWidget(const TControl& Control);
/// The form's window as it looks now, after pending events are handled; a
/// null image while the form has no window. Works on the offscreen platform too.
QImage GrabForm(TForm& Form);

} // namespace platform
