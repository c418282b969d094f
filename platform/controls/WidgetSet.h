// The widget-set seam: peers, the widget-set factory, input messages and the
// headless widget set.
//
// The controls hold all state. A widget set attaches a peer to each control
// of a form when the form is shown; the control owns the peer and tells it
// through the notices below that some of its state changed; the peer reads
// the new state from the control (its plain back-reference) and mirrors it in
// a real widget. Real input comes back through TControl::Input, which runs
// the control's own handlers. A peer never echoes its own update: input that
// carries the widget's new state (typed text, a picked entry) is stored by the
// control without a notice back to the peer that sent it.
//
// Every notice has a do-nothing default, so a widget set can grow one
// capability at a time; a factory that returns no peer leaves that kind of
// control without a real widget.
//
// Sections: input messages; peers; the widget set; the headless widget set.
#pragma once

#include <memory>
#include <string>

#include "platform/controls/Keyboard.h"

namespace platform {

class TControl;
class TCustomEdit;
class TCustomComboBox;
class TCustomGrid;
class TSpeedButton;
class TForm;
class TFont;
class TCustomLabel;
class TCustomCheckBox;
class TButton;
class TCustomPanel;
class TStatusBar;

// ---- Input messages --------------------------------------------------------

/// What a TInput message reports; each kind reads only the fields named here.
enum class TInputKind {
    MouseMove,    ///< Shift, X, Y (client coordinates)
    MouseDown,    ///< Button, Shift, X, Y
    MouseUp,      ///< Button, Shift, X, Y
    DoubleClick,  ///< Button, Shift, X, Y: the second press of a double click
    MouseWheel,   ///< Shift, X, Y, Delta (positive away from the user, 120 a notch)
    MouseEnter,   ///< the mouse came over the widget
    MouseLeave,   ///< the mouse left the widget
    KeyDown,      ///< Key (in/out: 0 when the control consumed it), Shift
    KeyUp,        ///< Key, Shift
    KeyPress,     ///< Char: one character as UTF-8 (in/out: empty when the control consumed it)
    FocusIn,      ///< the widget received the input focus
    TextEdited,   ///< Text, SelStart, SelLength: the user changed the text
    SelectionEdited, ///< SelStart, SelLength: the user moved the caret or selection
    DropDown,     ///< the user asks to open the list
    CloseUp,      ///< the list closed without a pick
    PickItem,     ///< Index: the user picked an entry; the list is closed
    HighlightItem, ///< Index: the selection moved inside the open list
    Scroll,       ///< Vertical, ScrollCode, Position: a scroll bar moved
    Resize,       ///< X, Y are the new width and height (windows resized by the user)
    Move,         ///< X, Y are the new left and top
    Close,        ///< the user asks to close the window
    Click,        ///< the widget was clicked, by the mouse or by its key (a button, a check box)
};

/// What the user did at a scroll bar (up is left on a horizontal one): an
/// arrow, the track on either side of the thumb, the thumb dragged (Track
/// while it moves, Position where it was let go), or its ends.
enum class TScrollCode {
    scLineUp,   ///< the arrow towards the start
    scLineDown, ///< the arrow towards the end
    scPageUp,   ///< the track before the thumb
    scPageDown, ///< the track after the thumb
    scTrack,    ///< the thumb is being dragged
    scPosition, ///< the thumb was let go
    scTop,      ///< to the start
    scBottom    ///< to the end
};

/// One piece of input from a widget to its control, given to
/// TControl::Input. A peer (or a test) fills the fields its Kind names
/// (see TInputKind); the others keep their defaults. Some fields go both
/// ways: a control that consumes a key sets Key to 0 or empties Char, and
/// the widget then does nothing more with it. Text and Char are UTF-8;
/// SelStart and SelLength count bytes from 0, as TCustomEdit's do.
struct TInput {
    TInputKind Kind = TInputKind::MouseMove; ///< what happened
    TShiftState Shift;                       ///< the modifier keys and mouse buttons held
    TMouseButton Button = TMouseButton::mbLeft; ///< the button pressed or released
    int X = 0;          ///< mouse position in client coordinates, or a new width or left
    int Y = 0;          ///< mouse position in client coordinates, or a new height or top
    int Delta = 0;      ///< the wheel's turn
    int Key = 0;        ///< the virtual key (VK_ codes, Keyboard.h)
    std::string Char;   ///< the character typed, one as UTF-8
    int Index = -1;     ///< the list entry picked or highlighted
    bool Vertical = false; ///< the scroll bar is the vertical one
    TScrollCode ScrollCode = TScrollCode::scPosition; ///< what was done at the scroll bar
    int Position = 0;   ///< where the scroll bar's thumb now stands
    std::string Text;   ///< the widget's whole text after the user's edit
    int SelStart = 0;   ///< the caret or the selection's start after the edit
    int SelLength = 0;  ///< the selection's length after the edit

    /// A mouse message of Kind at X, Y (client coordinates).
    static TInput Mouse(TInputKind Kind, TShiftState Shift, int X, int Y, TMouseButton Button = TMouseButton::mbLeft);
    /// A KeyDown or KeyUp message for Key.
    static TInput KeyMessage(TInputKind Kind, int Key, TShiftState Shift);
    /// A KeyPress message typing Ch: one character as UTF-8, or one byte.
    ///@{
    static TInput CharMessage(const std::string& Ch);
    static TInput CharMessage(char Ch) { return CharMessage(std::string(1, Ch)); }
    ///@}
    /// A message of Kind with no fields set; the caller fills what its kind reads.
    static TInput Notice(TInputKind Kind);
    /// A PickItem or HighlightItem message for entry Index.
    static TInput ItemMessage(TInputKind Kind, int Index);
    /// A TextEdited message: the text and selection the user left.
    static TInput TextMessage(const std::string& Text, int SelStart, int SelLength);
};

// ---- Peers -----------------------------------------------------------------

/// A control's counterpart in a widget set: it mirrors the control's state in
/// a real widget and sends the widget's input back through TControl::Input.
/// The control owns its peer and frees it when peers are taken away (the
/// form is freed, another widget set is installed); a peer reaches its
/// control through Control and never outlives it. Each notice below says that
/// some state of the control changed; the peer reads the new state from the
/// control. Every notice does nothing here, so a widget set may leave any out.
class TControlPeer {
public:
    /// A peer for AControl, which owns it.
    explicit TControlPeer(TControl& AControl) : FControl(AControl) {}
    /// A peer belongs to one control: no copies.
    ///@{
    TControlPeer(const TControlPeer&) = delete;
    TControlPeer& operator=(const TControlPeer&) = delete;
    ///@}
    /// The control frees a widget set's peer, and with it its widget, through this.
    virtual ~TControlPeer() = default;

    /// The control this peer shows.
    TControl& Control() const { return FControl; }

    /// The control's position or size changed.
    virtual void BoundsChanged() {}
    /// The control was shown or hidden.
    virtual void VisibleChanged() {}
    /// The control was enabled or disabled.
    virtual void EnabledChanged() {}
    /// The control's text (caption) changed, other than by this peer's own input.
    virtual void TextChanged() {}
    /// The control's background colour changed.
    virtual void ColorChanged() {}
    /// The control's font changed.
    virtual void FontChanged() {}
    /// The control gained or lost the focus of its form.
    virtual void FocusChanged() {}
    /// The control's look changed; repaint it from the control.
    virtual void Invalidate() {}

private:
    TControl& FControl;
};

/// The peer of an edit box (TCustomEdit).
class TEditPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// SelStart or SelLength changed, other than by this peer's own input.
    virtual void SelectionChanged() {}
    /// ReadOnly changed.
    virtual void ReadOnlyChanged() {}
    /// MaxLength changed.
    virtual void MaxLengthChanged() {}
};

/// The peer of a combo box (TCustomComboBox).
class TComboBoxPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// The list's entries changed.
    virtual void ItemsChanged() {}
    /// MaxLength changed.
    virtual void MaxLengthChanged() {}
    /// ItemIndex changed, other than by this peer's own input.
    virtual void ItemIndexChanged() {}
    /// Open or close the list as DroppedDown says.
    virtual void DroppedDownChanged() {}
    /// Style changed (whether the box takes typing, how its list is drawn).
    virtual void StyleChanged() {}
    /// DropDownCount, the entries the open list shows, changed.
    virtual void DropDownCountChanged() {}
    /// The text's selection changed, other than by this peer's own input.
    virtual void SelectionChanged() {}
};

/// The peer of a grid (TCustomGrid): it paints the grid through
/// TCustomGrid::Paint and shows the scroll bars as TCustomGrid::ScrollInfo says.
class TGridPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// Counts, sizes, options, scroll bars or the scroll position changed.
    virtual void LayoutChanged() {}
    /// Cell ACol, ARow shows something else now.
    virtual void CellChanged(int ACol, int ARow) {}
    /// The current cell or the selection moved.
    virtual void SelectionChanged() {}
    /// The width of Text in Font as this widget set draws it. The default
    /// is a fixed pitch of about half the font's height per character.
    virtual int TextWidth(const TFont& Font, const std::string& Text) const { return FixedPitchWidth(Font, Text); }
    /// That fixed pitch: the UTF-8 characters of Text times half the font's
    /// height in pixels (at least 1). A grid without a peer measures so.
    static int FixedPitchWidth(const TFont& Font, const std::string& Text);
};

/// The peer of a speed button (TSpeedButton).
class TButtonPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// The button's picture changed.
    virtual void GlyphChanged() {}
    /// Down, flat or the mouse-over state changed.
    virtual void StateChanged() {}
};

/// The peer of a label (TCustomLabel).
class TLabelPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// Alignment, word wrap, transparency or the control it names changed.
    virtual void LayoutChanged() {}
    /// The size the text takes in the control's font, wrapped at MaxWidth
    /// when that is above 0; false when the widget cannot tell.
    virtual bool MeasureText(const std::string& Text, int MaxWidth, int& Width, int& Height) { return false; }
};

/// The peer of a check box (TCustomCheckBox).
class TCheckBoxPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// State or AllowGrayed changed.
    virtual void StateChanged() {}
};

/// The peer of a push button (TButton).
class TPushButtonPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// Default or Cancel changed.
    virtual void StateChanged() {}
};

/// The peer of a panel (TCustomPanel).
class TPanelPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// Bevels or alignment changed.
    virtual void LayoutChanged() {}
};

/// The peer of a status bar (TStatusBar).
class TStatusBarPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// A panel was added, removed or changed, or the simple text or mode did.
    virtual void PanelsChanged() {}
};

/// The peer of a form (TForm): its window.
class TFormPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// Bring the window to the front and make it the active one.
    virtual void Activate() {}
};

// ---- The widget set --------------------------------------------------------

/// A widget set: the factory of peers for every kind of control, and the
/// event loop, keyboard state and dialogs of the windowing system behind it.
/// One is in use at a time (WidgetSet); SetWidgetSet installs another. A
/// widget set serves the user-interface thread, the one that made it: no
/// call may come from another thread.
class TWidgetSet {
public:
    TWidgetSet() = default;
    /// One per program: no copies.
    ///@{
    TWidgetSet(const TWidgetSet&) = delete;
    TWidgetSet& operator=(const TWidgetSet&) = delete;
    ///@}
    virtual ~TWidgetSet() = default;

    /// The set's short name: "headless", "qt".
    virtual std::string Name() const = 0;

    /// One factory per control kind; controls of other kinds ask for a plain
    /// control peer. No peer is a valid answer. The control owns what it gets.
    ///@{
    virtual std::unique_ptr<TControlPeer> CreateControlPeer(TControl& Control) { return nullptr; }
    virtual std::unique_ptr<TFormPeer> CreateFormPeer(TForm& Form) { return nullptr; }
    virtual std::unique_ptr<TEditPeer> CreateEditPeer(TCustomEdit& Edit) { return nullptr; }
    virtual std::unique_ptr<TComboBoxPeer> CreateComboBoxPeer(TCustomComboBox& ComboBox) { return nullptr; }
    virtual std::unique_ptr<TGridPeer> CreateGridPeer(TCustomGrid& Grid) { return nullptr; }
    virtual std::unique_ptr<TButtonPeer> CreateButtonPeer(TSpeedButton& Button) { return nullptr; }
    virtual std::unique_ptr<TLabelPeer> CreateLabelPeer(TCustomLabel& Label) { return nullptr; }
    virtual std::unique_ptr<TCheckBoxPeer> CreateCheckBoxPeer(TCustomCheckBox& CheckBox) { return nullptr; }
    virtual std::unique_ptr<TPushButtonPeer> CreatePushButtonPeer(TButton& Button) { return nullptr; }
    virtual std::unique_ptr<TPanelPeer> CreatePanelPeer(TCustomPanel& Panel) { return nullptr; }
    virtual std::unique_ptr<TStatusBarPeer> CreateStatusBarPeer(TStatusBar& StatusBar) { return nullptr; }
    ///@}

    /// Whether a key is down now. GetKeyState (Keyboard.h) asks this.
    virtual bool IsKeyDown(int VirtualKey) = 0;

    /// Handles what is pending, then returns; nothing here.
    virtual void ProcessMessages() {}
    /// The event loop: runs until Quit; returns at once here.
    virtual void Run() {}
    /// Makes Run return; nothing here.
    virtual void Quit() {}
    /// Shows a failure that reached the event loop (TApplication's
    /// HandleException); here it is written to the standard error stream.
    virtual void ShowException(const std::string& Message);

    /// Long work (see TApplication's busy handling): the busy cursor on or
    /// off. While it is on, no input reaches the controls.
    virtual void SetBusy(bool Busy) {}
    /// While busy: serves what windows need painted and drops the user's
    /// input; true when the user pressed Escape since the last call.
    virtual bool ProcessPaintAndInput() { return false; }
    /// Asks a yes-or-no question (see Dialogs.h); true for yes. A set that
    /// cannot ask answers no.
    virtual bool Confirm(const std::string& Text) { return false; }
};

/// The widget set in use: the headless one until another is installed. The
/// reference holds until the next SetWidgetSet.
TWidgetSet& WidgetSet();
/// Installs a widget set: the peers of the old one are taken away first, and
/// forms that are showing get peers of the new one. The library owns the set
/// from then on and frees it when another is installed or the program ends;
/// a null one installs a new headless set.
void SetWidgetSet(std::unique_ptr<TWidgetSet> NewSet);

// ---- The headless widget set -----------------------------------------------

/// Peers without real windows. Its edit and combo-box peers do the editing a
/// native widget does (typing, Backspace, Delete, caret keys, MaxLength,
/// ReadOnly, all on whole UTF-8 characters; opening, walking and closing the
/// list) and report the result
/// through TControl::Input as a Qt peer does (TextEdited, PickItem,
/// HighlightItem, DropDown, CloseUp), so a control has one input path
/// whichever widget set it runs on.
///
/// Peers come when a form is shown, as with every widget set. The input
/// helpers below stand for a user at a widget, and a user reaches only a
/// control that has one: while this set is in use, a helper first gives the
/// topmost parent of what it drives peers, as showing its form would (it
/// stays hidden). With another widget set in use the helpers send the messages
/// that set's peer would pass on, without the native editing. Tests set the
/// keyboard state by hand.
///
/// The keyboard state, the busy cursor and the Escape to come are kept once
/// for the program, not per set (the helpers are static). It has no event loop (Run returns at once), shows
/// exceptions on the standard error stream and answers every Confirm no.
class THeadlessWidgetSet : public TWidgetSet {
public:
    std::string Name() const override { return "headless"; }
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
    /// Whether PressKey pressed the key and nothing released it since.
    bool IsKeyDown(int VirtualKey) override;

    /// Only notes the busy cursor (BusyCursorShown).
    void SetBusy(bool Busy) override;
    /// True once, at the call PressEscapeWhenBusy named.
    bool ProcessPaintAndInput() override;
    /// The busy cursor is showing.
    static bool BusyCursorShown();
    /// The user presses Escape during long work: at the Calls-th
    /// ProcessPaintAndInput from now (1: the next), once; 0 takes it back.
    static void PressEscapeWhenBusy(int Calls);

    /// The keyboard state IsKeyDown reports: a key held down, let go, or
    /// every key let go. These send no input; Key does.
    ///@{
    static void PressKey(int VirtualKey);
    static void ReleaseKey(int VirtualKey);
    static void ReleaseAllKeys();
    ///@}

    /// Input as a user gives it, through the control's widget. Coordinates
    /// are the control's client coordinates.
    static void MouseMove(TControl& Control, int X, int Y, TShiftState Shift = {});
    /// A widget that takes the focus on a press (edit, combo box, grid, a
    /// plain control with TabStop on the left button) gets it first.
    static void MouseDown(TControl& Control, int X, int Y, TMouseButton Button = TMouseButton::mbLeft, TShiftState Shift = {});
    /// The button let go at X, Y.
    static void MouseUp(TControl& Control, int X, int Y, TMouseButton Button = TMouseButton::mbLeft, TShiftState Shift = {});
    /// Down and up at one point.
    static void ClickAt(TControl& Control, int X, int Y, TShiftState Shift = {});
    /// The mouse comes over the control, or leaves it.
    ///@{
    static void MouseEnter(TControl& Control);
    static void MouseLeave(TControl& Control);
    ///@}
    /// A key press: key down, then the character it types (if any: Ch, one
    /// character as UTF-8, or the key's own) unless the control consumed the
    /// key, then the widget's own handling of what the control left, then key
    /// up; returns the key code left after KeyDown. A character without a key
    /// of its own (VirtualKey 0) is typed without key down and up. The
    /// keyboard state (PressKey) is left as it was: Shift here goes only into
    /// the messages.
    static int Key(TControl& Control, int VirtualKey, TShiftState Shift = {}, const std::string& Ch = {});
    /// Each character (UTF-8) as a key press.
    static void Type(TControl& Control, const std::string& Text);
    /// The control's widget receives the focus.
    static void Focus(TControl& Control);
    /// The user opens the list (its button), picks an entry from it, or
    /// closes it without a pick. PickItem opens a closed list first.
    ///@{
    static void OpenList(TCustomComboBox& ComboBox);
    static void PickItem(TCustomComboBox& ComboBox, int Index);
    static void CloseList(TCustomComboBox& ComboBox);
    ///@}
    /// The user works a grid's scroll bar: the thumb then stands where the
    /// control's bar (ScrollInfo) puts it after the action, or at Position
    /// for scTrack and scPosition. A bar that is not shown takes no input.
    static void Scroll(TCustomGrid& Grid, bool Vertical, TScrollCode Code, int Position = 0);
};

} // namespace platform
