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

enum class TInputKind {
    MouseMove,    // Shift, X, Y (client coordinates)
    MouseDown,    // Button, Shift, X, Y
    MouseUp,      // Button, Shift, X, Y
    DoubleClick,  // Button, Shift, X, Y: the second press of a double click
    MouseWheel,   // Shift, X, Y, Delta (positive away from the user)
    MouseEnter,
    MouseLeave,
    KeyDown,      // Key (in/out: 0 when the control consumed it), Shift
    KeyUp,        // Key, Shift
    KeyPress,     // Char: one character as UTF-8 (in/out: empty when the control consumed it)
    FocusIn,      // the widget received the input focus
    TextEdited,   // Text, SelStart, SelLength: the user changed the text
    SelectionEdited, // SelStart, SelLength: the user moved the caret or selection
    DropDown,     // the user asks to open the list
    CloseUp,      // the list closed without a pick
    PickItem,     // Index: the user picked an entry; the list is closed
    HighlightItem, // Index: the selection moved inside the open list
    Scroll,       // Vertical, ScrollCode, Position: a scroll bar moved
    Resize,       // X, Y are the new width and height (windows resized by the user)
    Move,         // X, Y are the new left and top
    Close,        // the user asks to close the window
    Click,        // the widget was clicked, by the mouse or by its key (a button, a check box)
};

/// What the user did at a scroll bar (up is left on a horizontal one): an
/// arrow, the track on either side of the thumb, the thumb dragged (Track
/// while it moves, Position where it was let go), or its ends.
enum class TScrollCode { scLineUp, scLineDown, scPageUp, scPageDown, scTrack, scPosition, scTop, scBottom };

struct TInput {
    TInputKind Kind = TInputKind::MouseMove;
    TShiftState Shift;
    TMouseButton Button = TMouseButton::mbLeft;
    int X = 0;
    int Y = 0;
    int Delta = 0;
    int Key = 0;
    std::string Char;
    int Index = -1;
    bool Vertical = false;
    TScrollCode ScrollCode = TScrollCode::scPosition;
    int Position = 0;   ///< where the scroll bar's thumb now stands
    std::string Text;
    int SelStart = 0;
    int SelLength = 0;

    static TInput Mouse(TInputKind Kind, TShiftState Shift, int X, int Y, TMouseButton Button = TMouseButton::mbLeft);
    static TInput KeyMessage(TInputKind Kind, int Key, TShiftState Shift);
    static TInput CharMessage(const std::string& Ch);
    static TInput CharMessage(char Ch) { return CharMessage(std::string(1, Ch)); }
    static TInput Notice(TInputKind Kind);
    static TInput ItemMessage(TInputKind Kind, int Index);
    static TInput TextMessage(const std::string& Text, int SelStart, int SelLength);
};

// ---- Peers -----------------------------------------------------------------

class TControlPeer {
public:
    explicit TControlPeer(TControl& AControl) : FControl(AControl) {}
    TControlPeer(const TControlPeer&) = delete;
    TControlPeer& operator=(const TControlPeer&) = delete;
    virtual ~TControlPeer() = default;

    TControl& Control() const { return FControl; }

    virtual void BoundsChanged() {}
    virtual void VisibleChanged() {}
    virtual void EnabledChanged() {}
    virtual void TextChanged() {}
    virtual void ColorChanged() {}
    virtual void FontChanged() {}
    /// The control gained or lost the focus of its form.
    virtual void FocusChanged() {}
    /// The control's look changed; repaint it from the control.
    virtual void Invalidate() {}

private:
    TControl& FControl;
};

class TEditPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    virtual void SelectionChanged() {}
    virtual void ReadOnlyChanged() {}
    virtual void MaxLengthChanged() {}
};

class TComboBoxPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    virtual void ItemsChanged() {}
    virtual void MaxLengthChanged() {}
    virtual void ItemIndexChanged() {}
    /// Open or close the list as DroppedDown says.
    virtual void DroppedDownChanged() {}
    virtual void StyleChanged() {}
    virtual void DropDownCountChanged() {}
    virtual void SelectionChanged() {}
};

class TGridPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// Counts, sizes, options, scroll bars or the scroll position changed.
    virtual void LayoutChanged() {}
    virtual void CellChanged(int ACol, int ARow) {}
    /// The current cell or the selection moved.
    virtual void SelectionChanged() {}
    /// The width of Text in Font as this widget set draws it. The default
    /// is a fixed pitch of about half the font's height per character.
    virtual int TextWidth(const TFont& Font, const std::string& Text) const { return FixedPitchWidth(Font, Text); }
    static int FixedPitchWidth(const TFont& Font, const std::string& Text);
};

class TButtonPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    virtual void GlyphChanged() {}
    /// Down, flat or the mouse-over state changed.
    virtual void StateChanged() {}
};

class TLabelPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// Alignment, word wrap, transparency or the control it names changed.
    virtual void LayoutChanged() {}
    /// The size the text takes in the control's font, wrapped at MaxWidth
    /// when that is above 0; false when the widget cannot tell.
    virtual bool MeasureText(const std::string& Text, int MaxWidth, int& Width, int& Height) { return false; }
};

class TCheckBoxPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// State or AllowGrayed changed.
    virtual void StateChanged() {}
};

class TPushButtonPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// Default or Cancel changed.
    virtual void StateChanged() {}
};

class TPanelPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// Bevels or alignment changed.
    virtual void LayoutChanged() {}
};

class TStatusBarPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// A panel was added, removed or changed, or the simple text or mode did.
    virtual void PanelsChanged() {}
};

class TFormPeer : public TControlPeer {
public:
    using TControlPeer::TControlPeer;
    /// Bring the window to the front and make it the active one.
    virtual void Activate() {}
};

// ---- The widget set --------------------------------------------------------

class TWidgetSet {
public:
    TWidgetSet() = default;
    TWidgetSet(const TWidgetSet&) = delete;
    TWidgetSet& operator=(const TWidgetSet&) = delete;
    virtual ~TWidgetSet() = default;

    virtual std::string Name() const = 0;

    /// One factory per control kind; controls of other kinds ask for a plain
    /// control peer. No peer is a valid answer.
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

    /// Whether a key is down now.
    virtual bool IsKeyDown(int VirtualKey) = 0;

    /// The event loop: handle what is pending, run until Quit, stop running.
    virtual void ProcessMessages() {}
    virtual void Run() {}
    virtual void Quit() {}
    /// Shows a failure that reached the event loop.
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

/// The widget set in use: the headless one until another is installed.
TWidgetSet& WidgetSet();
/// Installs a widget set: the peers of the old one are taken away first, and
/// forms that are showing get peers of the new one.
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
    bool IsKeyDown(int VirtualKey) override;

    void SetBusy(bool Busy) override;
    bool ProcessPaintAndInput() override;
    /// The busy cursor is showing.
    static bool BusyCursorShown();
    /// The user presses Escape during long work: at the Calls-th
    /// ProcessPaintAndInput from now (1: the next), once; 0 takes it back.
    static void PressEscapeWhenBusy(int Calls);

    static void PressKey(int VirtualKey);
    static void ReleaseKey(int VirtualKey);
    static void ReleaseAllKeys();

    /// Input as a user gives it, through the control's widget.
    static void MouseMove(TControl& Control, int X, int Y, TShiftState Shift = {});
    /// A widget that takes the focus on a press (edit, combo box, grid, a
    /// plain control with TabStop on the left button) gets it first.
    static void MouseDown(TControl& Control, int X, int Y, TMouseButton Button = TMouseButton::mbLeft, TShiftState Shift = {});
    static void MouseUp(TControl& Control, int X, int Y, TMouseButton Button = TMouseButton::mbLeft, TShiftState Shift = {});
    /// Down and up at one point.
    static void ClickAt(TControl& Control, int X, int Y, TShiftState Shift = {});
    static void MouseEnter(TControl& Control);
    static void MouseLeave(TControl& Control);
    /// A key press: key down, then the character it types (if any: Ch, one
    /// character as UTF-8, or the key's own) unless the control consumed the
    /// key, then the widget's own handling of what the control left, then key
    /// up; returns the key code left after KeyDown. A character without a key
    /// of its own (VirtualKey 0) is typed without key down and up.
    static int Key(TControl& Control, int VirtualKey, TShiftState Shift = {}, const std::string& Ch = {});
    /// Each character (UTF-8) as a key press.
    static void Type(TControl& Control, const std::string& Text);
    static void Focus(TControl& Control);
    /// The user opens the list (its button), picks an entry from it, or
    /// closes it without a pick.
    static void OpenList(TCustomComboBox& ComboBox);
    static void PickItem(TCustomComboBox& ComboBox, int Index);
    static void CloseList(TCustomComboBox& ComboBox);
    /// The user works a grid's scroll bar: the thumb then stands where the
    /// control's bar (ScrollInfo) puts it after the action, or at Position
    /// for scTrack and scPosition.
    static void Scroll(TCustomGrid& Grid, bool Vertical, TScrollCode Code, int Position = 0);
};

} // namespace platform
