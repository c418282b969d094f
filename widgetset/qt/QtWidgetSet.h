// The Qt 6 widget set: real windows for the controls.
//
//   platform::SetWidgetSet(std::make_unique<platform::TQtWidgetSet>(argc, argv));
//
// It makes the Qt application object when there is none yet and frees it again.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/WidgetSet.h"

class QApplication;

namespace platform {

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

    // Shift, Ctrl and Alt as Qt reports them; other keys are never down.
    bool IsKeyDown(int VirtualKey) override;

    void ProcessMessages() override;
    void Run() override;
    void Quit() override;
    void ShowException(const std::string& Message) override;

private:
    void MakeApplication(int& argc, char** argv);
    int FArgc = 0;
    std::vector<std::string> FArgStore;
    std::vector<char*> FArgv;
    std::unique_ptr<QApplication> FOwnApp;
};

} // namespace platform
