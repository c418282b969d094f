// Forms and the application: top-level windows and the event loop.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/core/Busy.h"

namespace platform {

enum class TCloseAction { caNone, caHide, caFree, caMinimize };
using TCloseEvent = Event<void(TObject* Sender, TCloseAction& Action)>;
using TCloseQueryEvent = Event<void(TObject* Sender, bool& CanClose)>;
using TExceptionEvent = Event<void(TObject* Sender, const std::exception& E)>;
using TBusyEvent = Event<void(TObject* Sender, const std::string& Text)>;

// ---- TForm -----------------------------------------------------------------

/// A top-level window. It owns the components placed on it and frees them
/// while it is still whole; it gets its peers (and those of every control on
/// it) when it is first shown.
class TForm : public TWinControl {
    VELT_CLASS(TForm, TWinControl)
public:
    explicit TForm(TComponent* AOwner);
    ~TForm() override;

    /// The control that has the focus, none for the form itself. Setting it
    /// raises "Cannot focus a disabled or invisible window." for a control
    /// that is not on the form or cannot take the focus.
    TWinControl* ActiveControl() const;
    void SetActiveControl(TWinControl* Control);

    void Show();
    void Hide() { SetVisible(false); }
    /// Asks OnCloseQuery, then OnClose (hiding by default); closing the
    /// application's main form ends the application.
    void Close();
    virtual bool CloseQuery();
    /// Frees the form at the application's next ProcessMessages.
    void Release();

    /// The form's own key handlers run before those of the focused control.
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool V) { FKeyPreview = V; }

    /// A key the focused control (From) left: Alt with a letter or digit
    /// offers that accelerator, Enter clicks the focused or the default
    /// button, Escape the cancel button. True when something took it.
    bool DialogKey(int Key, TShiftState Shift, TWinControl& From);

    void Loaded() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    TCloseEvent OnClose;
    TCloseQueryEvent OnCloseQuery;

protected:
    void VisibleChanged() override;
    void HandleInput(TInput& Message) override;
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;

private:
    TWinControl* FPendingActive = nullptr; ///< read from a form file before the controls exist
    bool FKeyPreview = false;
};

/// The form a control is on, or none.
TForm* GetParentForm(const TControl* Control);

// ---- TApplication ----------------------------------------------------------

class TApplication : public TComponent {
    VELT_CLASS(TApplication, TComponent)
public:
    explicit TApplication(TComponent* AOwner);
    ~TApplication() override;

    TWidgetSet& WidgetSet() const { return platform::WidgetSet(); }
    void SetWidgetSet(std::unique_ptr<TWidgetSet> NewSet) { platform::SetWidgetSet(std::move(NewSet)); }

    /// The first form made by CreateForm, unless set otherwise.
    TForm* MainForm() const { return FMainForm; }
    void SetMainForm(TForm* Form);
    /// A form owned by the application.
    template <class F>
    F* CreateForm() {
        F* Form = new F(this);
        if (!FMainForm) SetMainForm(Form);
        return Form;
    }

    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& V) { FTitle = V; }

    /// Shows the main form and handles events until Terminate (the headless
    /// widget set has no events and returns at once).
    void Run();
    void Terminate();
    bool Terminated() const { return FTerminated; }
    /// Handles pending events, then frees released forms.
    void ProcessMessages();
    /// A failure that reached the event loop: OnException, or the widget set shows it.
    void HandleException(const std::exception& E);

    void Notification(TComponent* AComponent, TOperation Operation) override;

    /// Long work (a statement the database runs, see TBusyWork): once it has
    /// run BusyDelay milliseconds the busy cursor shows, and from then on
    /// every BusyInterval milliseconds the windows paint, OnBusy gets the
    /// progress text for a status bar ("Sorting by City (2.4 s; press Escape
    /// to stop)") and Escape stops the work. No input reaches the controls
    /// meanwhile. When the work ends the cursor comes back and OnBusy gets an
    /// empty text. Negative values are taken as 0.
    int BusyDelay() const { return FBusyDelay; }
    void SetBusyDelay(int Milliseconds);
    int BusyInterval() const { return FBusyInterval; }
    void SetBusyInterval(int Milliseconds);

    TExceptionEvent OnException;
    TBusyEvent OnBusy;

private:
    friend class TForm;
    friend class TApplicationBusy;
    void AddReleased(TForm* Form);
    /// The process's application watches its long work.
    void InstallBusyHandler();
    std::unique_ptr<TBusyHandler> FBusy;
    int FBusyDelay = 200;
    int FBusyInterval = 25;
    TForm* FMainForm = nullptr;
    std::string FTitle;
    bool FTerminated = false;
    std::vector<TForm*> FReleased;
};

/// The application object of the process.
extern TApplication* Application;

} // namespace platform
