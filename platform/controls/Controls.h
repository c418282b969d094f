// Controls: TControl and TWinControl, the visual components.
//
// A control keeps its whole state here (geometry, text, font, colour,
// visibility, focus) and runs its virtual input handlers here; a widget set's
// peer only mirrors it (see WidgetSet.h).
//
// Sections: event types; TControl; TWinControl.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Graphics.h"
#include "platform/controls/Keyboard.h"
#include "platform/controls/WidgetSet.h"
#include "platform/core/Classes.h"

namespace platform {

class TWinControl;

// ---- Event types -----------------------------------------------------------

/// A mouse button went down or up at X, Y (client coordinates of Sender, in
/// pixels), with Shift the modifiers and buttons down at that moment.
using TMouseEvent = Event<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
/// The mouse moved to X, Y (client coordinates of Sender, in pixels).
using TMouseMoveEvent = Event<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
/// A key went down or up. Key is a virtual-key code (see Keyboard.h) and is
/// in/out: a handler that sets it to 0 consumes the key, so neither the
/// control nor the form acts on it.
using TKeyEvent = Event<void(TObject* Sender, int& Key, TShiftState Shift)>;
/// A typed character of one byte (ASCII or a control character such as
/// Enter or Backspace), in/out: 0 consumes it, another character replaces it.
/// Characters beyond ASCII reach only TWinControl::UTF8KeyPress.
using TKeyPressEvent = Event<void(TObject* Sender, char& Key)>;

/// Where a control keeps itself inside its parent: along an edge (taking the
/// whole width or height there) or in all that the edges leave.
enum class TAlign {
    alNone,   ///< Not aligned: the bounds are the control's own (the default).
    alTop,    ///< Along the top edge, the whole width, its own height.
    alBottom, ///< Along the bottom edge, the whole width, its own height.
    alLeft,   ///< Along the left edge, the whole height, its own width.
    alRight,  ///< Along the right edge, the whole height, its own width.
    alClient  ///< All that the edge-aligned controls leave.
};
VELT_ENUM_NAMES(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)

/// What a kind of control does with its input and its children; each class
/// sets its own in its constructor (see TControl::ControlStyle). Only
/// csClickEvents and csDoubleClicks change what the control does; the others
/// are marks that no code reads yet.
enum class TControlStyleItem {
    csAcceptsControls, ///< Made to hold other controls (forms, panels). A mark only.
    csCaptureMouse,    ///< Keeps the mouse while a button is down on it. A mark only.
    csClickEvents,     ///< A left press and release inside it is a Click. Buttons, check
                       ///< boxes and combo boxes go without: their widget reports the click.
    csDoubleClicks,    ///< A double click runs DblClick.
    csOpaque           ///< Paints all of its area. A mark only.
};
/// The style of a control, bit n for ordinal n.
using TControlStyle = Set<TControlStyleItem, 8>;

/// Raised by operations that the control's state does not allow: focusing a
/// control that cannot take the focus, a parent inside the control itself.
class EInvalidOperation : public Exception {
public:
    /// Takes the message, as every Exception does.
    using Exception::Exception;
};

// ---- TControl --------------------------------------------------------------

/// A visual component: a rectangle inside its parent with text, a font, a
/// colour, visibility and the handlers of the mouse. TControl itself has no
/// window and cannot take the focus (a label, a speed button); TWinControl
/// adds children, keys and the focus.
///
/// Two links hold a control. Its owner (the constructor's AOwner, usually the
/// form) frees it; its parent (SetParent) shows it inside itself and frees
/// nothing. A control made in code needs both; a form file sets both:
///
///     auto* Edit = new TEdit(Form); // Form frees it
///     Edit->SetParent(Form);        // Form shows it
///
/// Published: Left, Top, Width, Height (0 here; each class sets its own
/// size), Enabled and Visible (true), Color (clWindow here, clBtnFace for
/// most controls), Font (stored only while ParentFont is false), ParentFont
/// (true: the font follows the parent's). Events: OnClick, OnDblClick,
/// OnMouseDown, OnMouseMove, OnMouseUp, OnMouseEnter, OnMouseLeave, OnResize.
///
/// Like the whole library, controls belong to the user-interface thread:
/// create, change and free them only there. A handler of an event may free
/// the control that raised it; the control checks its life token after each
/// handler and touches nothing more.
class TControl : public TComponent {
    VELT_CLASS(TControl, TComponent)
public:
    /// Owned by AOwner, which frees it (none: the caller frees it); without a
    /// parent until SetParent.
    explicit TControl(TComponent* AOwner);
    /// Leaves the parent and drops the peer; the focus leaves it without
    /// OnExit.
    ~TControl() override;

    /// The parent shows the control inside itself; it does not own it.
    TWinControl* Parent() const { return FParent; }
    /// Moves the control into AParent (none takes it out): it takes the
    /// parent's font while ParentFont is set, gets a peer when the parent has
    /// peers, and the aligned controls are laid out again. Raises
    /// EInvalidOperation for the control itself or a control inside it.
    virtual void SetParent(TWinControl* AParent);
    /// The parent, as form files and the designer see it; setting a
    /// TWinControl makes it the parent, any other component is ignored.
    ///@{
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;
    ///@}

    /// Position and size in the parent's client area, in pixels. Each setter
    /// goes through SetBounds.
    ///@{
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int V) { SetBounds(V, FTop, FWidth, FHeight); }
    void SetTop(int V) { SetBounds(FLeft, V, FWidth, FHeight); }
    void SetWidth(int V) { SetBounds(FLeft, FTop, V, FHeight); }
    void SetHeight(int V) { SetBounds(FLeft, FTop, FWidth, V); }
    ///@}
    /// Moves and sizes in one step; negative sizes become 0. A change of size
    /// lays out the aligned controls inside and then calls Resize (OnResize).
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    /// Left, Top, Width and Height as a rectangle in the parent's client area.
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    /// The area the control draws in, in its own coordinates.
    virtual TRect ClientRect() const { return Rect(0, 0, FWidth, FHeight); }
    /// The size of ClientRect.
    ///@{
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
    ///@}
    /// Where the client area starts inside the bounds (past a border).
    virtual TPoint ClientOffset() const { return TPoint{0, 0}; }
    /// Client coordinates of this control to those of its topmost parent.
    TPoint ClientToRoot(TPoint P) const;

    /// An aligned control's bounds follow its parent's client area: edges
    /// first (top, bottom, left, right, each in the order the controls joined
    /// the parent), then alClient takes the rest. The parent lays them out
    /// when it is resized and when an aligned control joins, leaves, shows,
    /// hides or changes its alignment; bounds set by hand hold until then.
    /// Published by the controls made to be aligned (panels, the status bar).
    ///@{
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign V);
    ///@}

    /// Whether the control is shown when its parent is (true by default; a
    /// form starts hidden). Hiding a control inside a form takes the focus
    /// from it and from those inside it.
    ///@{
    bool Visible() const { return FVisible; }
    void SetVisible(bool V);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    ///@}
    /// Visible, and so are all its parents.
    bool Showing() const;
    /// Whether the control takes input (true by default). Disabling it takes
    /// the focus from it and from those inside it.
    ///@{
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool V);
    ///@}

    /// Text and Caption are one string: an edit shows it, a form has it as
    /// title. Setting it to what it holds does nothing; a change tells the
    /// peer, then runs TextChanged.
    ///@{
    const std::string& Text() const { return FText; }
    void SetText(const std::string& V);
    const std::string& Caption() const { return FText; }
    void SetCaption(const std::string& V) { SetText(V); }
    ///@}

    /// The control keeps its own font; SetFont copies V into it (none raises
    /// "Cannot assign a nil to a TFont."). The pointer stays the control's.
    ///@{
    TFont* Font() const { return FFont.get(); }
    void SetFont(const TFont* V) { FFont->Assign(V); }
    ///@}
    /// While set, the font follows the parent's; changing the font clears it.
    ///@{
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool V);
    ///@}
    /// The background colour (clWindow unless the class sets another).
    ///@{
    TColor Color() const { return FColor; }
    void SetColor(TColor V);
    ///@}
    /// What this kind of control does with its input (see TControlStyleItem).
    TControlStyle ControlStyle() const { return FControlStyle; }
    /// The mouse is over the control, between CMMouseEnter and CMMouseLeave.
    bool MouseInControl() const { return FMouseInControl; }

    /// Repaint requests, all answered by the peer at its next paint; without
    /// a peer they do nothing.
    ///@{
    void Invalidate();
    void Repaint() { Invalidate(); }
    void Refresh() { Repaint(); }
    ///@}

    /// Handlers of input, in the order the platform runs them; each raises its
    /// event first and descendants call the inherited one first. A left press
    /// and release inside the control is a Click, run before MouseUp (for
    /// controls with csClickEvents); a double click runs DblClick, then
    /// MouseDown with ssDouble. X and Y are client coordinates in pixels.
    ///@{
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    ///@}
    /// The mouse entered or left the control; they raise OnMouseEnter and
    /// OnMouseLeave. Leaving also forgets a press, so no Click follows.
    ///@{
    virtual void CMMouseEnter();
    virtual void CMMouseLeave();
    ///@}
    /// Draws the control; owner-drawn controls override it and their peers call it.
    virtual void Paint(TCanvas& Canvas) {}
    /// An accelerator character (UTF-8, as typed) reached the form: a control
    /// whose caption marks it acts on it and returns true.
    virtual bool DialogChar(const std::string& Ch) { return false; }

    /// The one entry for input from a widget set (or a test): runs the handlers.
    /// Mouse coordinates are client coordinates.
    void Input(TInput& Message);
    /// The widget set's peer, or none (headless, or not shown yet).
    TControlPeer* Peer() const { return FPeer.get(); }
    /// Whether the control's form is shown, so a widget set was asked for peers.
    bool PeersAttached() const { return FPeersAttached; }
    /// The topmost parent (this control when it has no parent).
    TControl* Root() const;
    /// Gives this control (and those inside it) peers of the widget set, or
    /// takes them away. Forms do it when they are shown; controls do it when
    /// they join a parent that has them. Applications leave this to the forms.
    ///@{
    virtual void AttachPeers(TWidgetSet& WS);
    virtual void DetachPeers();
    ///@}

    /// Raised by Click: a left press and release inside the control, or what
    /// the kind of control counts as a click (a picked entry, a toggled box).
    TNotifyEvent OnClick;
    /// Raised by DblClick.
    TNotifyEvent OnDblClick;
    /// Raised by MouseDown, MouseMove and MouseUp, with client coordinates.
    ///@{
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    ///@}
    /// Raised when the mouse enters or leaves the control.
    ///@{
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    ///@}
    /// Raised after every change of size, set in code, by the layout of an
    /// aligned control or by the user resizing the window.
    TNotifyEvent OnResize;

protected:
    /// Hooks run after the state changed and the peer was told. FontChanged
    /// and EnabledChanged repaint; descendants call the inherited one.
    ///@{
    virtual void TextChanged() {}
    virtual void FontChanged();
    virtual void ColorChanged() {}
    virtual void VisibleChanged();
    virtual void EnabledChanged();
    ///@}
    /// Runs after a change of size; raises OnResize.
    virtual void Resize();
    /// Turns one input message into the handlers above (the body of Input);
    /// descendants handle their own kinds and pass the rest to the inherited one.
    virtual void HandleInput(TInput& Message);

    /// Asks the widget set for this kind's peer.
    virtual std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS);
    /// The peer as the peer class of this kind, or none.
    template <class P>
    P* PeerAs() const { return dynamic_cast<P*>(FPeer.get()); }

    /// Stores text that came from the peer: no notice goes back to it.
    void SetTextFromInput(const std::string& V);
    /// The same with Busy set while the change handlers run; it is put back
    /// afterwards unless a handler freed the control.
    void SetTextFromInput(const std::string& V, bool& Busy);
    /// Set once, in the constructor of a kind of control.
    void SetControlStyle(TControlStyle S) { FControlStyle = S; }
    /// Takes the control out of its parent without the SetParent hooks.
    void RemoveFromParent();
    /// Sets the size from the widget (a window resized by the user).
    void SetBoundsFromInput(int ALeft, int ATop, int AWidth, int AHeight);

private:
    friend class TWinControl;
    void ApplyBounds(int ALeft, int ATop, int AWidth, int AHeight, bool TellPeer);
    void FontChangeNotice(TObject* Sender);
    void TakeParentFont();

    TWinControl* FParent = nullptr;
    int FLeft = 0;
    int FTop = 0;
    int FWidth = 0;
    int FHeight = 0;
    bool FVisible = true;
    bool FEnabled = true;
    std::string FText;
    std::unique_ptr<TFont> FFont;
    bool FParentFont = true;
    bool FTakingParentFont = false;
    TColor FColor = clWindow;
    TControlStyle FControlStyle;
    bool FMouseInControl = false;
    bool FClicked = false;
    bool FPeersAttached = false;
    TAlign FAlign = TAlign::alNone;
    std::unique_ptr<TControlPeer> FPeer;
};

// ---- TWinControl -----------------------------------------------------------

/// A control that can hold other controls and take the input focus.
///
/// Keys go to the focused control: the form's own KeyDown first when its
/// KeyPreview is set, then the control's KeyDown (OnKeyDown). A Tab the
/// control leaves moves the focus in tab order; an Enter, Escape or Alt
/// accelerator it leaves goes to the form (TForm::DialogKey).
///
/// Published besides TControl's: TabOrder (-1, unset: after the others),
/// TabStop (false here; edits, combo boxes, check boxes, buttons and grids
/// set it). Events: OnEnter, OnExit, OnKeyDown, OnKeyPress, OnKeyUp.
class TWinControl : public TControl {
    VELT_CLASS(TWinControl, TControl)
public:
    /// Owned by AOwner, as every control.
    explicit TWinControl(TComponent* AOwner);
    /// Children that are still inside are taken out, not freed: their owner frees them.
    ~TWinControl() override;

    /// The controls whose parent this is, in the order they joined;
    /// Controls raises "List index out of bounds (N)." outside 0 to
    /// ControlCount() - 1.
    ///@{
    int ControlCount() const { return int(FControls.size()); }
    TControl* Controls(int Index) const;
    ///@}
    /// This control or one inside it, at any depth.
    bool ContainsControl(const TControl* C) const;

    /// A key went down or up while the control has the focus; they raise
    /// OnKeyDown and OnKeyUp. Key is in/out: 0 consumes it.
    ///@{
    virtual void KeyDown(int& Key, TShiftState Shift);
    virtual void KeyUp(int& Key, TShiftState Shift);
    ///@}
    /// A typed character. Every one comes first to UTF8KeyPress as UTF-8 text
    /// (in/out: cleared when consumed, or replaced by another character);
    /// one of a single byte (ASCII and the control characters such as Enter
    /// and Backspace) then comes to KeyPress, which raises OnKeyPress.
    virtual void UTF8KeyPress(std::string& Key) {}
    /// A typed character of one byte; raises OnKeyPress (0 consumes it).
    virtual void KeyPress(char& Key);
    /// The control got or lost the focus; they raise OnEnter and OnExit,
    /// after the focus moved.
    ///@{
    virtual void DoEnter();
    virtual void DoExit();
    ///@}

    /// One control per topmost parent (a form) has the focus.
    bool Focused() const;
    /// Enabled and visible, and so are its parents; the topmost one need only
    /// be enabled, so that a hidden form can choose its focused control
    /// before it is shown.
    virtual bool CanFocus() const;
    /// Raises "Cannot focus a disabled or invisible window." when CanFocus is false.
    virtual void SetFocus();
    /// The focused control among those inside this topmost parent.
    TWinControl* FocusedControl() const { return FFocusedControl; }
    /// The controls inside get their peers after this one, and lose them
    /// before it, since a real widget takes its children with it.
    ///@{
    void AttachPeers(TWidgetSet& WS) override;
    void DetachPeers() override;
    ///@}
    /// Whether Tab stops at the control.
    ///@{
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool V) { FTabStop = V; }
    ///@}
    /// The control's place among its parent's children when Tab moves on;
    /// -1 (the default) puts it after those that have one. Numbers need not
    /// be distinct or follow each other.
    ///@{
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int V) { FTabOrder = V; }
    ///@}
    /// The controls inside this one, at any depth, in tab order: the children
    /// by TabOrder (unset ones after, as they were inserted), each followed by
    /// its own.
    std::vector<TWinControl*> TabList() const;
    /// The control after (GoForward) or before Current in that order, round
    /// the end; with CheckTabStop only tab stops count. None when no other
    /// control can take the focus.
    TWinControl* FindNextControl(TWinControl* Current, bool GoForward, bool CheckTabStop) const;
    /// Focuses that control; false when there is none.
    bool SelectNext(TWinControl* Current, bool GoForward, bool CheckTabStop);
    /// True when Tab is the control's own key rather than a move to the next
    /// control; Ctrl+Tab moves on all the same.
    virtual bool WantTabs() const { return false; }
    /// True when Enter or Escape (Key) is the control's own key now, so the
    /// form's default or cancel button does not take it.
    virtual bool WantsDialogKey(int Key) const { return false; }
    /// True when typed characters are the control's text (an edit box): a
    /// letter alone then never stands for an accelerator.
    virtual bool TakesText() const { return false; }
    /// Lays out the aligned controls inside this one again (not while a
    /// form file is read: Loaded does it then).
    void AlignControls();
    /// Once a form file is read, lays out the aligned controls inside.
    void Loaded() override;
    /// Offers an accelerator to the controls inside, in the order they joined.
    bool DialogChar(const std::string& Ch) override;

    /// Raised by KeyDown and KeyUp, while the control has the focus.
    ///@{
    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    ///@}
    /// Raised by KeyPress, for characters of one byte.
    TKeyPressEvent OnKeyPress;
    /// Raised when the focus came to the control or left it.
    ///@{
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;
    ///@}

protected:
    /// Passes the font on to the controls inside whose ParentFont is set.
    void FontChanged() override;
    /// Hidden or disabled, the control gives up the focus (with OnExit) when
    /// it or a control inside it has it; a hidden topmost control keeps it.
    ///@{
    void VisibleChanged() override;
    void EnabledChanged() override;
    ///@}
    /// Keys, characters and the focus: key preview, Tab and Ctrl+Tab, the
    /// form's dialog keys and accelerators (see the class).
    void HandleInput(TInput& Message) override;
    /// Moves the focus of this topmost parent; FromPeer when the widget
    /// already has it. Exit and enter handlers run after the move.
    virtual void SetFocusedControl(TWinControl* Control, bool FromPeer = false);
    /// Drops the focus when it lies in Control's part of the tree.
    void DefocusControl(TControl* Control, bool CallExit);

private:
    friend class TControl;
    /// UTF8KeyPress, then KeyPress for a one-byte character.
    void PressCharacter(std::string& Ch);
    std::vector<TControl*> FControls;
    TWinControl* FFocusedControl = nullptr;
    bool FAligning = false;
    bool FTabStop = false;
    int FTabOrder = -1;
};

} // namespace platform
