// Forms and the application: top-level windows and the event loop.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"
#include "platform/core/Busy.h"

namespace platform {

/// What closing a form does, as OnClose chooses it. The application's main
/// form is hidden and ends the application whatever is chosen but caNone.
enum class TCloseAction {
    caNone,    ///< The form stays open.
    caHide,    ///< The form is hidden (the default).
    caFree,    ///< The form is hidden and freed at the next ProcessMessages (see TForm::Release).
    caMinimize ///< Taken as caHide: forms are not minimized.
};
/// Raised by TForm::Close once the form may close; Action (in/out, caHide
/// when it comes) says what happens next.
using TCloseEvent = Event<void(TObject* Sender, TCloseAction& Action)>;
/// Raised by TForm::CloseQuery; setting CanClose (in/out, true when it
/// comes) to false keeps the form open.
using TCloseQueryEvent = Event<void(TObject* Sender, bool& CanClose)>;
/// A failure that reached the event loop; E lives only during the call.
using TExceptionEvent = Event<void(TObject* Sender, const std::exception& E)>;
/// The progress of long work, for a status bar; empty when it ended.
using TBusyEvent = Event<void(TObject* Sender, const std::string& Text)>;

// ---- TForm -----------------------------------------------------------------

/// A top-level window. It owns the components placed on it and frees them
/// while it is still whole; it gets its peers (and those of every control on
/// it) when it is first shown.
///
/// A form starts hidden, 480 by 320 pixels, in clBtnFace. Make it with
/// `Application->CreateForm<TMyForm>()` (the application owns and frees it)
/// or `new TForm(Owner)`, and show it with Show.
///
/// Published besides TWinControl's: ActiveControl (none), Caption (the
/// window title, empty), KeyPreview (false). Events: OnShow and OnHide (on
/// every change of Visible, not while a form file is read), OnCloseQuery
/// and OnClose (from Close).
class TForm : public TWinControl {
    VELT_CLASS(TForm, TWinControl)
public:
    /// Owned by AOwner (none: the caller frees it).
    explicit TForm(TComponent* AOwner);
    /// Frees the components it owns first, then its window.
    ~TForm() override;

    /// The control that has the focus, none for the form itself. Setting it
    /// raises "Cannot focus a disabled or invisible window." for a control
    /// that is not on the form or cannot take the focus.
    /// While a form file is read, the control is only remembered and is
    /// focused once it is read.
    ///@{
    TWinControl* ActiveControl() const;
    void SetActiveControl(TWinControl* Control);
    ///@}

    /// Shows the form (its peers come on the first show) and brings its
    /// window to the front; raises OnShow when it was hidden.
    void Show();
    /// Hides the form without closing it: no OnCloseQuery or OnClose, and
    /// the application goes on; raises OnHide.
    void Hide() { SetVisible(false); }
    /// Asks OnCloseQuery, then OnClose (hiding by default); closing the
    /// application's main form ends the application.
    void Close();
    /// Whether the form may close: raises OnCloseQuery. Descendants may ask
    /// more (unsaved work) and call the inherited one.
    virtual bool CloseQuery();
    /// Hides the form and frees it at the application's next ProcessMessages,
    /// so a handler of one of its own controls may call it safely.
    void Release();

    /// The form's own key handlers run before those of the focused control;
    /// a key they set to 0 (or a character they clear) goes no further.
    ///@{
    bool KeyPreview() const { return FKeyPreview; }
    void SetKeyPreview(bool V) { FKeyPreview = V; }
    ///@}

    /// A key the focused control (From) left: Alt with a letter or digit
    /// offers that accelerator, Enter clicks the focused or the default
    /// button, Escape the cancel button. True when something took it.
    bool DialogKey(int Key, TShiftState Shift, TWinControl& From);

    /// Focuses the ActiveControl the form file named, and gives a form that
    /// the file made visible its peers.
    void Loaded() override;
    /// Forgets a remembered ActiveControl that is freed.
    void Notification(TComponent* AComponent, TOperation Operation) override;

    /// Raised when the form is shown or hidden.
    ///@{
    TNotifyEvent OnShow;
    TNotifyEvent OnHide;
    ///@}
    /// Raised by Close, after OnCloseQuery allowed it.
    TCloseEvent OnClose;
    /// Raised by Close (through CloseQuery) before anything happens.
    TCloseQueryEvent OnCloseQuery;

protected:
    void VisibleChanged() override;
    void HandleInput(TInput& Message) override;
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;

private:
    TWinControl* FPendingActive = nullptr; ///< read from a form file before the controls exist
    bool FKeyPreview = false;
};

/// The form a control is on (its topmost parent, when that is a form), or
/// none; none for none.
TForm* GetParentForm(const TControl* Control);

// ---- TApplication ----------------------------------------------------------

/// The program's run: its main form, the event loop, failures that reach the
/// loop and the watch over long work. There is one, Application, made before
/// main and freed after it; it owns the forms made by CreateForm.
///
/// A program sets the widget set it wants (the headless one is in use until
/// then), makes its forms and calls Run:
///
///     Application->SetWidgetSet(std::make_unique<TQtWidgetSet>(argc, argv));
///     Application->CreateForm<TMainForm>();
///     Application->Run();
///
/// Published: Title (empty).
class TApplication : public TComponent {
    VELT_CLASS(TApplication, TComponent)
public:
    /// Only the process's Application watches long work (see BusyDelay).
    explicit TApplication(TComponent* AOwner);
    /// Frees the components it owns (its forms); the process's Application
    /// then becomes none.
    ~TApplication() override;

    /// The widget set in use, the same as platform::WidgetSet() and
    /// platform::SetWidgetSet(): NewSet is kept until another replaces it, and
    /// forms that are showing move to it.
    ///@{
    TWidgetSet& WidgetSet() const { return platform::WidgetSet(); }
    void SetWidgetSet(std::unique_ptr<TWidgetSet> NewSet) { platform::SetWidgetSet(std::move(NewSet)); }
    ///@}

    /// The first form made by CreateForm, unless set otherwise. Closing it
    /// ends the application; it becomes none when it is freed.
    ///@{
    TForm* MainForm() const { return FMainForm; }
    void SetMainForm(TForm* Form);
    ///@}
    /// A form owned by the application.
    template <class F>
    F* CreateForm() {
        F* Form = new F(this);
        if (!FMainForm) SetMainForm(Form);
        return Form;
    }

    /// The program's name for the user.
    ///@{
    const std::string& Title() const { return FTitle; }
    void SetTitle(const std::string& V) { FTitle = V; }
    ///@}

    /// Shows the main form and handles events until Terminate (the headless
    /// widget set has no events and returns at once).
    void Run();
    /// Asks the event loop to stop; Run returns once what is running now
    /// has returned.
    void Terminate();
    /// Terminate was called (Run clears it when it begins).
    bool Terminated() const { return FTerminated; }
    /// Handles pending events, then frees released forms.
    void ProcessMessages();
    /// A failure that reached the event loop: OnException, or the widget set shows it.
    /// A silent one (EAbort, a statement the user stopped) is dropped.
    void HandleException(const std::exception& E);

    /// Forgets a main form or a released form that is freed.
    void Notification(TComponent* AComponent, TOperation Operation) override;

    /// Long work (a statement the database runs, see TBusyWork): once it has
    /// run BusyDelay milliseconds the busy cursor shows, and from then on
    /// every BusyInterval milliseconds the windows paint, OnBusy gets the
    /// progress text for a status bar ("Sorting by City (2.4 s; press Escape
    /// to stop)") and Escape stops the work. No input reaches the controls
    /// meanwhile. When the work ends the cursor comes back and OnBusy gets an
    /// empty text. Negative values are taken as 0. The defaults are 200 and 25.
    /// The stopped work fails with its own error (a statement raises
    /// EDbCancelled), which the application does not show.
    ///@{
    int BusyDelay() const { return FBusyDelay; }
    void SetBusyDelay(int Milliseconds);
    int BusyInterval() const { return FBusyInterval; }
    void SetBusyInterval(int Milliseconds);
    ///@}

    /// Replaces the widget set's message for failures that reach the event
    /// loop (see HandleException).
    TExceptionEvent OnException;
    /// Raised during long work with its progress text, and with an empty
    /// text when it ends (see BusyDelay).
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

/// The application object of the process; none once it is freed at exit.
extern TApplication* Application;

} // namespace platform
