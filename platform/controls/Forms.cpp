// Forms and the application: top-level windows, the active form and the
// event loop.

#include "platform/controls/Forms.h"

#include <algorithm>

#include "platform/controls/StdCtrls.h"

namespace platform {

// ---- TForm -----------------------------------------------------------------

VELT_PUBLISHED(TForm, TWinControl, P) {
    P.Ref<TWinControl>("ActiveControl", &TForm::ActiveControl, &TForm::SetActiveControl)
     .Text("Caption", &TForm::Caption, &TForm::SetCaption)
     .Bool("KeyPreview", &TForm::KeyPreview, &TForm::SetKeyPreview)
     .Event<TNotifyEvent>("OnShow", &TForm::OnShow)
     .Event<TNotifyEvent>("OnHide", &TForm::OnHide)
     .Event<TCloseEvent>("OnClose", &TForm::OnClose)
     .Event<TCloseQueryEvent>("OnCloseQuery", &TForm::OnCloseQuery);
}

TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
    // These calls run in the constructor, so a descendant's override of a virtual method they
    // reach is not called yet.
    SetVisible(false);
    SetBounds(0, 0, 480, 320);
    SetColor(clBtnFace);
    // The flag is added to the style set by the base classes; assigning a fresh set would drop
    // their flags.
    SetControlStyle(ControlStyle() + TControlStyle{TControlStyleItem::csAcceptsControls});
}

TForm::~TForm() {
    // The components on the form go while it is still whole.
    DestroyComponents();
    // Peers are detached while the object is still a TForm; once this body ends, virtual calls
    // resolve to the base class.
    DetachPeers();
}

std::unique_ptr<TControlPeer> TForm::CreatePeer(TWidgetSet& WS) { return WS.CreateFormPeer(*this); }

TForm* GetParentForm(const TControl* Control) {
    if (!Control) return nullptr;
    return dynamic_cast<TForm*>(Control->Root());
}

TWinControl* TForm::ActiveControl() const {
    // While a form file is read, the getter answers with the remembered control, so it agrees with
    // what SetActiveControl was just given.
    if (IsLoading()) return FPendingActive;
    TWinControl* F = FocusedControl();
    // The form can hold the focus itself, which counts as no active control.
    return F == this ? nullptr : F;
}

void TForm::SetActiveControl(TWinControl* Control) {
    if (IsLoading()) { // the controls may not be there yet
        FPendingActive = Control;
        // The remembered pointer is not owned. The notification lets Notification clear it if the
        // control is freed before Loaded uses it.
        if (Control) FreeNotification(Control);
        return;
    }
    // The form needs its own test, because as the root it would pass the GetParentForm one. A null
    // Control skips the checks and goes on to SetFocusedControl.
    if (Control && (Control == this || GetParentForm(Control) != this || !Control->CanFocus()))
        throw EInvalidOperation("Cannot focus a disabled or invisible window.");
    SetFocusedControl(Control);
}

void TForm::Loaded() {
    TWinControl::Loaded();
    // The field is emptied before the control is focused, so nothing remembered outlives loading.
    // This must follow the inherited Loaded: while IsLoading holds, SetActiveControl would just
    // store the control again.
    TWinControl* Pending = FPendingActive;
    FPendingActive = nullptr;
    if (Pending) SetActiveControl(Pending);
    // VisibleChanged attaches no peers during loading, so a form that the file made visible gets
    // them here. A form with a parent is left out, as it is not top-level.
    if (Visible() && !Parent() && !PeersAttached()) AttachPeers(WidgetSet());
}

void TForm::Notification(TComponent* AComponent, TOperation Operation) {
    TWinControl::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FPendingActive) FPendingActive = nullptr;
}

void TForm::Show() {
    SetVisible(true);
    // Activate also runs when the form was already visible, which is how Show raises a window that
    // lies behind others.
    if (auto* P = PeerAs<TFormPeer>()) P->Activate();
}

void TForm::VisibleChanged() {
    TWinControl::VisibleChanged();
    // Peers are attached before OnShow runs, so its handler finds the window in place.
    if (Visible() && !IsLoading() && !Parent() && !PeersAttached()) AttachPeers(WidgetSet());
    if (IsLoading()) return;
    if (Visible()) {
        if (OnShow) OnShow(this);
    } else {
        if (OnHide) OnHide(this);
    }
}

bool TForm::CloseQuery() {
    bool CanClose = true;
    if (OnCloseQuery) OnCloseQuery(this, CanClose);
    return CanClose;
}

void TForm::Close() {
    if (!CloseQuery()) return;
    TCloseAction Action = TCloseAction::caHide;
    if (OnClose) OnClose(this, Action);
    // caNone is tested before the main form case, so OnClose can keep even the main form open
    // without ending the program.
    if (Action == TCloseAction::caNone) return;
    if (Application && Application->MainForm() == this) {
        // The main form is hidden but not put on the released list, even for caFree.
        Hide();
        Application->Terminate();
        return;
    }
    // caMinimize falls into the else branch with caHide.
    if (Action == TCloseAction::caFree)
        Release();
    else
        Hide();
}

void TForm::Release() {
    Hide();
    if (Application) Application->AddReleased(this);
}

namespace {
// The first button of the form, at any depth, that is showing, enabled and
// has Default (or Cancel) set.
TButton* FindDialogButton(const TWinControl& W, bool Default) {
    // The search goes depth first in control order. A hidden or disabled container is skipped with
    // everything inside it, so a default button on a hidden panel is not found.
    for (int I = 0; I < W.ControlCount(); ++I) {
        TControl* C = W.Controls(I);
        if (!C->Visible() || !C->Enabled()) continue;
        if (auto* B = dynamic_cast<TButton*>(C); B && (Default ? B->Default() : B->Cancel())) return B;
        if (auto* Inner = dynamic_cast<TWinControl*>(C))
            if (TButton* B = FindDialogButton(*Inner, Default)) return B;
    }
    return nullptr;
}
} // namespace

bool TForm::DialogKey(int Key, TShiftState Shift, TWinControl& From) {
    // Ctrl is tested before Alt, so a key pressed with both is not offered as an accelerator.
    if (Shift.Contains(ssCtrl)) return false;
    if (Shift.Contains(ssAlt)) {
        if (!((Key >= 'A' && Key <= 'Z') || (Key >= '0' && Key <= '9'))) return false;
        // Letters are passed on in lower case: Alt+F arrives as 'F' and is offered as "f", while a
        // digit stays as it is.
        std::string Ch(1, Key >= 'A' && Key <= 'Z' ? char(Key - 'A' + 'a') : char(Key));
        return DialogChar(Ch);
    }
    // The focused control has the first claim on Enter and Escape; one that wants the key, as
    // WantsDialogKey tells, keeps it.
    if ((Key != VK_RETURN && Key != VK_ESCAPE) || From.WantsDialogKey(Key)) return false;
    TButton* B = nullptr;
    if (Key == VK_RETURN) {
        // A focused button takes Enter ahead of the default button, whether or not it has Default
        // set itself.
        B = dynamic_cast<TButton*>(&From);
        if (!B) B = FindDialogButton(*this, true);
    } else {
        B = FindDialogButton(*this, false);
    }
    if (!B) return false;
    B->Click();
    return true;
}

void TForm::HandleInput(TInput& M) {
    // A window's request to close goes through Close, so OnCloseQuery and OnClose can refuse it.
    // The base class does not see this message.
    if (M.Kind == TInputKind::Close) {
        Close();
        return;
    }
    TWinControl::HandleInput(M);
}

// ---- TApplication ----------------------------------------------------------

VELT_PUBLISHED(TApplication, TComponent, P) {
    P.Text("Title", &TApplication::Title, &TApplication::SetTitle);
}

namespace {
TApplication TheApplication(nullptr);
} // namespace

TApplication* Application = &TheApplication;

TApplication::TApplication(TComponent* AOwner) : TComponent(AOwner) {}

TApplication::~TApplication() {
    // The forms are destroyed while the object is whole and Application still points to it, so
    // their destructors can use it and Notification can drop them from its lists.
    DestroyComponents();
    if (this == Application) Application = nullptr;
}

void TApplication::SetMainForm(TForm* Form) {
    if (FMainForm == Form) return;
    // The old form's notification is withdrawn before the new form is watched, so one main form at
    // a time is registered here.
    if (FMainForm) RemoveFreeNotification(FMainForm);
    FMainForm = Form;
    if (Form) FreeNotification(Form);
}

void TApplication::Run() {
    FTerminated = false;
    if (FMainForm) FMainForm->Show();
    // A handler run by Show, such as OnShow, may already have called Terminate; the loop is then
    // not entered.
    if (!FTerminated) WidgetSet().Run();
    // This last call frees the forms released just before the loop ended.
    ProcessMessages();
}

void TApplication::Terminate() {
    FTerminated = true;
    WidgetSet().Quit();
}

void TApplication::ProcessMessages() {
    WidgetSet().ProcessMessages();
    // The list is read anew on each pass, because a form's destructor may release or free other
    // forms. The last one released goes first.
    while (!FReleased.empty()) {
        TForm* F = FReleased.back();
        // The form leaves the list and its notification is withdrawn before the delete, so the
        // list holds no pointer to a form being destroyed.
        FReleased.pop_back();
        RemoveFreeNotification(F);
        delete F;
    }
}

void TApplication::AddReleased(TForm* Form) {
    // Releasing a form twice must leave one entry, or ProcessMessages would delete it twice.
    if (std::find(FReleased.begin(), FReleased.end(), Form) != FReleased.end()) return;
    FReleased.push_back(Form);
    FreeNotification(Form);
}

void TApplication::HandleException(const std::exception& E) {
    if (dynamic_cast<const EAbort*>(&E)) return;
    if (OnException) {
        OnException(this, E);
        return;
    }
    WidgetSet().ShowException(E.what());
}

void TApplication::Notification(TComponent* AComponent, TOperation Operation) {
    TComponent::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (AComponent == FMainForm) FMainForm = nullptr;
    // The pointer is just compared, not used, as the component is already being destroyed. A
    // released form freed by other means is thereby not deleted again.
    FReleased.erase(std::remove(FReleased.begin(), FReleased.end(), AComponent), FReleased.end());
}

} // namespace platform
