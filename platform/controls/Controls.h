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

using TMouseEvent = Event<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = Event<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = Event<void(TObject* Sender, int& Key, TShiftState Shift)>;
using TKeyPressEvent = Event<void(TObject* Sender, char& Key)>;

/// Where a control keeps itself inside its parent: along an edge (taking the
/// whole width or height there) or in all that the edges leave.
enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };
VELT_ENUM_NAMES(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient)

enum class TControlStyleItem { csAcceptsControls, csCaptureMouse, csClickEvents, csDoubleClicks, csOpaque };
using TControlStyle = Set<TControlStyleItem, 8>;

/// Raised by operations that the control's state does not allow.
class EInvalidOperation : public Exception {
public:
    using Exception::Exception;
};

// ---- TControl --------------------------------------------------------------

class TControl : public TComponent {
    VELT_CLASS(TControl, TComponent)
public:
    explicit TControl(TComponent* AOwner);
    ~TControl() override;

    /// The parent shows the control inside itself; it does not own it.
    TWinControl* Parent() const { return FParent; }
    virtual void SetParent(TWinControl* AParent);
    TComponent* GetParentComponent() const override;
    void SetParentComponent(TComponent* Value) override;

    /// Position in the parent's client area.
    int Left() const { return FLeft; }
    int Top() const { return FTop; }
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    void SetLeft(int V) { SetBounds(V, FTop, FWidth, FHeight); }
    void SetTop(int V) { SetBounds(FLeft, V, FWidth, FHeight); }
    void SetWidth(int V) { SetBounds(FLeft, FTop, V, FHeight); }
    void SetHeight(int V) { SetBounds(FLeft, FTop, FWidth, V); }
    /// Negative sizes become 0.
    virtual void SetBounds(int ALeft, int ATop, int AWidth, int AHeight);
    TRect BoundsRect() const { return Bounds(FLeft, FTop, FWidth, FHeight); }
    /// The area the control draws in, in its own coordinates.
    virtual TRect ClientRect() const { return Rect(0, 0, FWidth, FHeight); }
    int ClientWidth() const { return ClientRect().Width(); }
    int ClientHeight() const { return ClientRect().Height(); }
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
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign V);

    bool Visible() const { return FVisible; }
    void SetVisible(bool V);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    /// Visible, and so are all its parents.
    bool Showing() const;
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool V);

    /// Text and Caption are one string: an edit shows it, a form has it as title.
    const std::string& Text() const { return FText; }
    void SetText(const std::string& V);
    const std::string& Caption() const { return FText; }
    void SetCaption(const std::string& V) { SetText(V); }

    TFont* Font() const { return FFont.get(); }
    void SetFont(const TFont* V) { FFont->Assign(V); }
    /// While set, the font follows the parent's; changing the font clears it.
    bool ParentFont() const { return FParentFont; }
    void SetParentFont(bool V);
    TColor Color() const { return FColor; }
    void SetColor(TColor V);
    TControlStyle ControlStyle() const { return FControlStyle; }
    bool MouseInControl() const { return FMouseInControl; }

    /// Repaint requests, all answered by the peer at its next paint.
    void Invalidate();
    void Repaint() { Invalidate(); }
    void Refresh() { Repaint(); }

    /// Handlers of input, in the order the platform runs them; each raises its
    /// event first and descendants call the inherited one first.
    virtual void Click();
    virtual void DblClick();
    virtual void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    virtual void MouseMove(TShiftState Shift, int X, int Y);
    virtual void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y);
    /// The mouse entered or left the control.
    virtual void CMMouseEnter();
    virtual void CMMouseLeave();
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
    /// they join a parent that has them.
    virtual void AttachPeers(TWidgetSet& WS);
    virtual void DetachPeers();

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseMoveEvent OnMouseMove;
    TMouseEvent OnMouseUp;
    TNotifyEvent OnMouseEnter;
    TNotifyEvent OnMouseLeave;
    TNotifyEvent OnResize;

protected:
    /// Hooks run after the state changed and the peer was told.
    virtual void TextChanged() {}
    virtual void FontChanged();
    virtual void ColorChanged() {}
    virtual void VisibleChanged();
    virtual void EnabledChanged();
    virtual void Resize();
    virtual void HandleInput(TInput& Message);

    /// Asks the widget set for this kind's peer.
    virtual std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS);
    template <class P>
    P* PeerAs() const { return dynamic_cast<P*>(FPeer.get()); }

    /// Stores text that came from the peer: no notice goes back to it.
    void SetTextFromInput(const std::string& V);
    /// The same with Busy set while the change handlers run; it is cleared
    /// put back afterwards unless a handler freed the control.
    void SetTextFromInput(const std::string& V, bool& Busy);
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
class TWinControl : public TControl {
    VELT_CLASS(TWinControl, TControl)
public:
    explicit TWinControl(TComponent* AOwner);
    /// Children that are still inside are taken out, not freed: their owner frees them.
    ~TWinControl() override;

    int ControlCount() const { return int(FControls.size()); }
    TControl* Controls(int Index) const;
    /// This control or one inside it, at any depth.
    bool ContainsControl(const TControl* C) const;

    virtual void KeyDown(int& Key, TShiftState Shift);
    virtual void KeyUp(int& Key, TShiftState Shift);
    /// A typed character. Every one comes first to UTF8KeyPress as UTF-8 text
    /// (in/out: cleared when consumed, or replaced by another character);
    /// one of a single byte (ASCII and the control characters such as Enter
    /// and Backspace) then comes to KeyPress, which raises OnKeyPress.
    virtual void UTF8KeyPress(std::string& Key) {}
    virtual void KeyPress(char& Key);
    virtual void DoEnter();
    virtual void DoExit();

    /// One control per topmost parent (a form) has the focus.
    bool Focused() const;
    /// Visible and enabled, and so are its parents up to the topmost one.
    virtual bool CanFocus() const;
    /// Raises "Cannot focus a disabled or invisible window." when CanFocus is false.
    virtual void SetFocus();
    /// The focused control among those inside this topmost parent.
    TWinControl* FocusedControl() const { return FFocusedControl; }
    void AttachPeers(TWidgetSet& WS) override;
    void DetachPeers() override;
    bool TabStop() const { return FTabStop; }
    void SetTabStop(bool V) { FTabStop = V; }
    int TabOrder() const { return FTabOrder; }
    void SetTabOrder(int V) { FTabOrder = V; }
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
    void Loaded() override;
    /// Offers an accelerator to the controls inside, in the order they joined.
    bool DialogChar(const std::string& Ch) override;

    TKeyEvent OnKeyDown;
    TKeyEvent OnKeyUp;
    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnEnter;
    TNotifyEvent OnExit;

protected:
    void FontChanged() override;
    void VisibleChanged() override;
    void EnabledChanged() override;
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
