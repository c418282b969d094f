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

class TQtWidgetSet : public TWidgetSet {
public:
    TQtWidgetSet();
    TQtWidgetSet(int& argc, char** argv);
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

    void ProcessMessages() override;
    void Run() override;
    void Quit() override;
    void ShowException(const std::string& Message) override;
    /// The wait cursor over every window while busy; input is dropped before
    /// any widget sees it, Escape only noted.
    void SetBusy(bool Busy) override;
    bool ProcessPaintAndInput() override;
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
/// form is not shown, or another widget set is in use).
QWidget* NativeWidget(const TControl& Control);
/// The form's window as it looks now, after pending events are handled; a
/// null image while the form has no window.
QImage GrabForm(TForm& Form);

} // namespace platform
