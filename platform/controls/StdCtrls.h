// Standard controls: the edit box, the combo box, the label, the check box
// and the push button.
//
// The widget of a control's peer does the editing (typing, deleting, moving
// the caret, walking the list) and reports the result (TextEdited, PickItem,
// HighlightItem...); the key handlers run before it and may consume the key.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Controls.h"

namespace platform {

// ---- TCustomEdit, TEdit ----------------------------------------------------

/// A one-line edit box. Text is what it shows and what the user types
/// (UTF-8); setting it in code puts the caret at the start and calls Change
/// like typing does. Descendants choose what to publish with
/// PublishEditProperties; TEdit publishes it all.
class TCustomEdit : public TWinControl {
    VELT_CLASS(TCustomEdit, TWinControl)
public:
    /// Owned by AOwner, as every control; 121 by 21 pixels, in clWindow, a
    /// tab stop.
    explicit TCustomEdit(TComponent* AOwner);
    ~TCustomEdit() override;

    /// Runs after every change of the text, typed or set; raises OnChange.
    virtual void Change();

    /// The caret and the selection, counted in bytes from 0 in the UTF-8
    /// text; a position inside a character goes to the character's start.
    /// Values past the text are taken as its end. Setting SelStart empties
    /// the selection; SelLength counts on from SelStart.
    ///@{
    int SelStart() const { return FSelStart; }
    void SetSelStart(int V);
    int SelLength() const { return FSelLength; }
    void SetSelLength(int V);
    ///@}
    /// The selected text.
    std::string SelText() const;
    /// Replaces the selection; the caret goes after the new text.
    void SetSelText(const std::string& V);
    /// Selects the whole text.
    void SelectAll();
    /// Empties the text, which calls Change.
    void Clear() { SetText(""); }

    /// The user cannot change the text; code still can.
    ///@{
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool V);
    ///@}
    /// Longest text the user can type, in characters; 0 for no limit. Set
    /// text is not cut. Negative values are taken as 0.
    ///@{
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int V);
    ///@}
    /// Set when the user changed the text; text set in code leaves it as it
    /// is, and only SetModified clears it.
    ///@{
    bool Modified() const { return FModified; }
    void SetModified(bool V) { FModified = V; }
    ///@}

    /// An edit box types letters: they are never accelerators here.
    bool TakesText() const override { return true; }

    /// Raised by Change, after every change of the text, typed or set.
    TNotifyEvent OnChange;

protected:
    void TextChanged() override;
    void HandleInput(TInput& Message) override;
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;

private:
    void Edited(const std::string& NewText, int NewSelStart, int NewSelLength);
    int FSelStart = 0;
    int FSelLength = 0;
    bool FReadOnly = false;
    int FMaxLength = 0;
    bool FModified = false;
    bool FEditing = false;
};

/// The edit box's standard published properties, for TEdit and descendants
/// of TCustomEdit that publish them.
/// They are MaxLength, ReadOnly, Text and OnChange.
void PublishEditProperties(TPropsBuilder<TCustomEdit> P);

/// The edit box of forms. Published besides TWinControl's: MaxLength (0, no
/// limit), ReadOnly (false), Text (empty). Event: OnChange.
class TEdit : public TCustomEdit {
    VELT_CLASS(TEdit, TCustomEdit)
public:
    /// Owned by AOwner, as every control.
    explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// ---- TCustomComboBox, TComboBox --------------------------------------------

/// What the user may do with a combo box's text.
enum class TComboBoxStyle {
    csDropDown,         ///< Type any text, or pick an entry from the list (the default).
    csSimple,           ///< Read from form files; behaves as csDropDown.
    csDropDownList,     ///< Only pick an entry: the text is always an entry's, or empty.
    csOwnerDrawFixed,   ///< Read from form files; behaves as csDropDown.
    csOwnerDrawVariable ///< Read from form files; behaves as csDropDown.
};
VELT_ENUM_NAMES(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)

/// An edit box with a list of entries under it. The user types (unless
/// Style is csDropDownList) or opens the list and picks an entry: the list
/// closes, the text becomes the entry, Click runs (OnClick), then DoSelect
/// (OnSelect, or OnChange when OnSelect is unassigned). Walking the open
/// list with the keys does the same for each entry on the way, and the list
/// stays open. Typing raises OnChange. Descendants choose what to publish with
/// PublishComboBoxProperties; TComboBox publishes it all.
class TCustomComboBox : public TWinControl {
    VELT_CLASS(TCustomComboBox, TWinControl)
public:
    /// Owned by AOwner, as every control; 145 by 21 pixels, in clWindow, a
    /// tab stop.
    explicit TCustomComboBox(TComponent* AOwner);
    ~TCustomComboBox() override;

    /// The list's entries; clearing them keeps the text. The list stays the
    /// combo box's: SetItems copies V's strings into it.
    ///@{
    TStrings* Items() const;
    void SetItems(const TStrings* V);
    ///@}
    /// The selected entry, -1 for none. Setting it sets the text (-1 clears
    /// it) and raises no event. Typing selects the entry equal to the text.
    /// Text set in code leaves ItemIndex as it is (with csDropDownList it
    /// selects the equal entry, or clears the text). An index outside -1 to
    /// Items()->Count() - 1 raises "List index out of bounds (N).".
    ///@{
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int V);
    ///@}
    /// csDropDown (the default) lets the user type any text.
    ///@{
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle V);
    ///@}
    /// Whether the list is open.
    bool DroppedDown() const { return FDroppedDown; }
    /// Opening calls DropDown just before the list opens; if it raises, the
    /// list stays closed. Closing calls CloseUp.
    void SetDroppedDown(bool V);
    /// Most lines the open list shows at once (8 by default, at least 1).
    ///@{
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int V);
    ///@}
    /// While set, the entries are kept sorted (as TStringList::Sort orders
    /// them), also after each change; clearing it leaves them as they are.
    ///@{
    bool Sorted() const { return FSorted; }
    void SetSorted(bool V);
    ///@}
    /// Longest text the user can type, in characters; 0 for no limit.
    /// Negative values are taken as 0.
    ///@{
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int V);
    ///@}
    /// In bytes of the UTF-8 text, as the edit box counts them.
    ///@{
    int SelStart() const { return FSelStart; }
    void SetSelStart(int V);
    int SelLength() const { return FSelLength; }
    void SetSelLength(int V);
    ///@}
    /// Selects the whole text.
    void SelectAll();

    /// The user picked entry Index: the list closes, the text and the index
    /// are set, then Click and DoSelect run. An Index that is not an entry's
    /// raises "List index out of bounds (N).".
    void PickItem(int Index);

    /// Runs just before the list opens (raises OnDropDown): the place to fill
    /// Items. What it raises keeps the list closed.
    virtual void DropDown();
    /// Runs when the list has closed, picked or not (raises OnCloseUp).
    virtual void CloseUp();
    /// The user changed the text by typing; raises OnChange.
    virtual void Change();
    /// After Click on a pick: raises OnSelect, or Change when it is unassigned.
    /// (Not named Select, so that a descendant's own Select does not replace it.)
    virtual void DoSelect();

    /// Raised by Change: typed text, or a pick when OnSelect is unassigned.
    TNotifyEvent OnChange;
    /// Raised by DropDown, just before the list opens.
    TNotifyEvent OnDropDown;
    /// Raised by CloseUp, after the list closed.
    TNotifyEvent OnCloseUp;
    /// Raised by DoSelect, after an entry was picked.
    TNotifyEvent OnSelect;

    /// An open list takes Enter and Escape.
    bool WantsDialogKey(int Key) const override { return FDroppedDown; }
    /// The text part types letters: they are never accelerators here.
    bool TakesText() const override { return true; }

protected:
    void TextChanged() override;
    void HandleInput(TInput& Message) override;
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;

private:
    class TItems;
    void ItemsChanged();
    void DoPick(int Index, bool FromPeer);
    void Highlight(int Index);
    void Typed(const std::string& NewText, int NewSelStart, int NewSelLength);
    TComboBoxPeer* ComboPeer() const;

    std::unique_ptr<TItems> FItems;
    int FItemIndex = -1;
    TComboBoxStyle FStyle = TComboBoxStyle::csDropDown;
    bool FDroppedDown = false;
    int FDropDownCount = 8;
    bool FSorted = false;
    int FMaxLength = 0;
    int FSelStart = 0;
    int FSelLength = 0;
    bool FTyping = false;
    bool FSettingText = false;
};

/// The combo box's standard published properties, for TComboBox and
/// descendants of TCustomComboBox that publish them.
/// They are Style, DropDownCount, MaxLength, Sorted, Items, ItemIndex, Text
/// and the events OnChange, OnCloseUp, OnDropDown and OnSelect.
void PublishComboBoxProperties(TPropsBuilder<TCustomComboBox> P);

/// The combo box of forms. Published besides TWinControl's: Style
/// (csDropDown), DropDownCount (8), MaxLength (0), Sorted (false), Items
/// (empty), ItemIndex (-1), Text (empty). Events: OnChange, OnCloseUp,
/// OnDropDown, OnSelect.
class TComboBox : public TCustomComboBox {
    VELT_CLASS(TComboBox, TCustomComboBox)
public:
    /// Owned by AOwner, as every control.
    explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};

// ---- Accelerators ----------------------------------------------------------

// A caption marks its accelerator with '&' before the character ("&Name");
// "&&" stands for a plain ampersand.

/// The caption as shown, without the marks: an accelerator is marked with
/// `&` before its character (`&Name`), and `&&` stands for a plain ampersand.
std::string StripAccelerator(const std::string& Caption);
/// The marked character (UTF-8, ASCII letters in lower case), empty for none.
std::string AcceleratorOf(const std::string& Caption);
/// Whether a typed character (UTF-8) is the caption's accelerator, in
/// either case.
bool IsAccelerator(const std::string& Ch, const std::string& Caption);

// ---- TCustomLabel, TLabel --------------------------------------------------

/// Text beside another control. It cannot take the focus itself: its
/// accelerator moves the focus to FocusControl. Descendants choose what to
/// publish with PublishLabelProperties; TLabel publishes it all.
class TCustomLabel : public TControl {
    VELT_CLASS(TCustomLabel, TControl)
public:
    /// Owned by AOwner, as every control; 65 by 17 pixels, in clBtnFace,
    /// sized to its text at every change of caption or font (AutoSize).
    explicit TCustomLabel(TComponent* AOwner);
    ~TCustomLabel() override;

    /// Where the text sits in the label (taLeftJustify by default). With
    /// AutoSize, a right-aligned label keeps its right edge and a centred one
    /// its middle.
    ///@{
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment V);
    ///@}
    /// While set, the label takes the size of its text (the width stays and
    /// the height follows when WordWrap is set too). True by default.
    ///@{
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool V);
    ///@}
    /// Long text breaks into lines at the label's width (false by default).
    ///@{
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool V);
    ///@}
    /// A transparent label shows its parent's background.
    ///@{
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool V);
    ///@}
    /// Whether `&` in the caption marks an accelerator (otherwise it is
    /// shown). True by default.
    ///@{
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool V);
    ///@}
    /// The control the accelerator focuses, and whose label this is. Not
    /// owned: when it is freed the label forgets it.
    ///@{
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* V);
    ///@}
    /// The text as shown: the caption without its accelerator marks.
    std::string DisplayText() const;
    /// Sizes the label to its text now (AutoSize does it on every change).
    /// The peer measures the text; without one, the font's height gives an
    /// estimate. Nothing happens while a form file is read.
    void AdjustBounds();

    /// Its accelerator focuses FocusControl, when the label is showing and
    /// enabled and that control can take the focus.
    bool DialogChar(const std::string& Ch) override;
    /// Forgets a FocusControl that is freed.
    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    /// A new caption or font sizes the label again (AutoSize) and repaints.
    ///@{
    void TextChanged() override;
    void FontChanged() override;
    ///@}
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;
    /// Tells the peer that the look changed, sizes the label again
    /// (AutoSize) and repaints.
    void LayoutChanged();

private:
    TAlignment FAlignment = TAlignment::taLeftJustify;
    bool FAutoSize = true;
    bool FWordWrap = false;
    bool FTransparent = false;
    bool FShowAccelChar = true;
    TWinControl* FFocusControl = nullptr;
};

/// The label's standard published properties, for TLabel and descendants
/// of TCustomLabel that publish them.
/// They are Alignment, AutoSize, Caption, FocusControl, ShowAccelChar,
/// Transparent and WordWrap.
void PublishLabelProperties(TPropsBuilder<TCustomLabel> P);

/// The label of forms. Published besides TControl's: Alignment
/// (taLeftJustify), AutoSize (true), Caption (empty), FocusControl (none),
/// ShowAccelChar (true), Transparent (false), WordWrap (false).
class TLabel : public TCustomLabel {
    VELT_CLASS(TLabel, TCustomLabel)
public:
    /// Owned by AOwner, as every control.
    explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

/// The labels whose FocusControl is Control, in the order of its form's
/// controls (depth first, each parent before those inside it).
std::vector<TCustomLabel*> LabelsOf(const TWinControl& Control);

// ---- TCustomCheckBox, TCheckBox --------------------------------------------

/// The three states of a check box.
enum class TCheckBoxState {
    cbUnchecked, ///< Clear (the default).
    cbChecked,   ///< Checked.
    cbGrayed     ///< Neither: a value that is unknown or mixed (needs AllowGrayed).
};
VELT_ENUM_NAMES(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)

/// A box the user checks and clears: a click or Space calls Toggle, which
/// moves State on; every change of State, by the user or set, raises
/// OnClick (through Click). Descendants choose what to publish with
/// PublishCheckBoxProperties; TCheckBox publishes it all.
class TCustomCheckBox : public TWinControl {
    VELT_CLASS(TCustomCheckBox, TWinControl)
public:
    /// Owned by AOwner, as every control; 97 by 17 pixels, in clBtnFace, a
    /// tab stop.
    explicit TCustomCheckBox(TComponent* AOwner);
    ~TCustomCheckBox() override;

    /// The state now.
    TCheckBoxState State() const { return FState; }
    /// cbGrayed is refused unless AllowGrayed is set: it raises
    /// "TCustomCheckBox.SetState() The grayed state needs AllowGrayed.".
    virtual void SetState(TCheckBoxState V);
    /// State is cbChecked; setting it sets State to cbChecked or cbUnchecked.
    ///@{
    bool Checked() const { return FState == TCheckBoxState::cbChecked; }
    void SetChecked(bool V) { SetState(V ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }
    ///@}
    /// Whether the user's toggling passes through cbGrayed. Clearing it
    /// while the box is grayed unchecks it (raising OnClick).
    ///@{
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool V);
    ///@}
    /// Which side of the box the caption is on: taRightJustify (the default)
    /// puts it to the right.
    ///@{
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment V);
    ///@}

    /// What the user's click does: unchecked, checked, then grayed when
    /// AllowGrayed is set, then unchecked again.
    virtual void Toggle();
    /// Its accelerator focuses the box and toggles it.
    bool DialogChar(const std::string& Ch) override;

protected:
    /// Changes State without raising OnClick (a descendant showing a value);
    /// cbGrayed is taken whatever AllowGrayed says.
    void SetStateQuietly(TCheckBoxState V);
    void HandleInput(TInput& Message) override;
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;

private:
    void ApplyState(TCheckBoxState V, bool Notify);
    TCheckBoxState FState = TCheckBoxState::cbUnchecked;
    bool FAllowGrayed = false;
    TAlignment FAlignment = TAlignment::taRightJustify;
};

/// The check box's standard published properties, for TCheckBox and
/// descendants of TCustomCheckBox that publish them.
/// They are Alignment, AllowGrayed, Caption, Checked (never stored: State
/// says it) and State.
void PublishCheckBoxProperties(TPropsBuilder<TCustomCheckBox> P);

/// The check box of forms. Published besides TWinControl's: Alignment
/// (taRightJustify), AllowGrayed (false), Caption (empty), Checked (false),
/// State (cbUnchecked). Event: OnClick (TControl's), on every change of State.
class TCheckBox : public TCustomCheckBox {
    VELT_CLASS(TCheckBox, TCustomCheckBox)
public:
    /// Owned by AOwner, as every control.
    explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

// ---- TButton ---------------------------------------------------------------

/// A push button that takes the focus: a click, Space while it is focused,
/// Enter while it is focused or it is the Default one, Escape when it is the
/// Cancel one, or its accelerator, all call Click.
///
/// Published besides TWinControl's: Caption (empty), Cancel (false), Default
/// (false). Event: OnClick (TControl's).
class TButton : public TWinControl {
    VELT_CLASS(TButton, TWinControl)
public:
    /// Owned by AOwner, as every control; 75 by 25 pixels, in clBtnFace, a
    /// tab stop.
    explicit TButton(TComponent* AOwner);
    ~TButton() override;

    /// Enter on the form clicks the default button, unless the focused control
    /// takes Enter itself (or is another button, which is clicked instead).
    /// With several, the first that is visible and enabled, in the order of
    /// the form's controls.
    ///@{
    bool Default() const { return FDefault; }
    void SetDefault(bool V);
    ///@}
    /// Escape on the form clicks the cancel button.
    ///@{
    bool Cancel() const { return FCancel; }
    void SetCancel(bool V);
    ///@}

    /// Its accelerator clicks the button, without moving the focus.
    bool DialogChar(const std::string& Ch) override;

protected:
    void HandleInput(TInput& Message) override;
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;

private:
    bool FDefault = false;
    bool FCancel = false;
};

} // namespace platform
