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

class TCustomEdit : public TWinControl {
    VELT_CLASS(TCustomEdit, TWinControl)
public:
    explicit TCustomEdit(TComponent* AOwner);
    ~TCustomEdit() override;

    /// Runs after every change of the text, typed or set; raises OnChange.
    virtual void Change();

    /// The caret and the selection, counted in bytes from 0 in the UTF-8
    /// text; a position inside a character goes to the character's start.
    int SelStart() const { return FSelStart; }
    void SetSelStart(int V);
    int SelLength() const { return FSelLength; }
    void SetSelLength(int V);
    std::string SelText() const;
    /// Replaces the selection; the caret goes after the new text.
    void SetSelText(const std::string& V);
    void SelectAll();
    void Clear() { SetText(""); }

    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool V);
    /// Longest text the user can type, in characters; 0 for no limit. Set
    /// text is not cut.
    int MaxLength() const { return FMaxLength; }
    void SetMaxLength(int V);
    /// Set when the user changed the text.
    bool Modified() const { return FModified; }
    void SetModified(bool V) { FModified = V; }

    bool TakesText() const override { return true; }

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
void PublishEditProperties(TPropsBuilder<TCustomEdit> P);

class TEdit : public TCustomEdit {
    VELT_CLASS(TEdit, TCustomEdit)
public:
    explicit TEdit(TComponent* AOwner) : TCustomEdit(AOwner) {}
};

// ---- TCustomComboBox, TComboBox --------------------------------------------

enum class TComboBoxStyle { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };
VELT_ENUM_NAMES(TComboBoxStyle, csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable)

class TCustomComboBox : public TWinControl {
    VELT_CLASS(TCustomComboBox, TWinControl)
public:
    explicit TCustomComboBox(TComponent* AOwner);
    ~TCustomComboBox() override;

    /// The list's entries; clearing them keeps the text.
    TStrings* Items() const;
    void SetItems(const TStrings* V);
    /// The selected entry, -1 for none. Setting it sets the text (-1 clears
    /// it) and raises no event. Typing selects the entry equal to the text.
    int ItemIndex() const { return FItemIndex; }
    void SetItemIndex(int V);
    /// csDropDown (the default) lets the user type any text.
    TComboBoxStyle Style() const { return FStyle; }
    void SetStyle(TComboBoxStyle V);
    bool DroppedDown() const { return FDroppedDown; }
    /// Opening calls DropDown just before the list opens; if it raises, the
    /// list stays closed. Closing calls CloseUp.
    void SetDroppedDown(bool V);
    /// Most lines the open list shows at once.
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int V);
    bool Sorted() const { return FSorted; }
    void SetSorted(bool V);
    int MaxLength() const { return FMaxLength; }
    /// Longest text the user can type, in characters; 0 for no limit.
    void SetMaxLength(int V);
    /// In bytes of the UTF-8 text, as the edit box counts them.
    int SelStart() const { return FSelStart; }
    void SetSelStart(int V);
    int SelLength() const { return FSelLength; }
    void SetSelLength(int V);
    void SelectAll();

    /// The user picked entry Index: the list closes, the text and the index
    /// are set, then Click and DoSelect run.
    void PickItem(int Index);

    virtual void DropDown();
    virtual void CloseUp();
    /// The user changed the text by typing; raises OnChange.
    virtual void Change();
    /// After Click on a pick: raises OnSelect, or Change when it is unassigned.
    /// (Not named Select, so that a descendant's own Select does not replace it.)
    virtual void DoSelect();

    TNotifyEvent OnChange;
    TNotifyEvent OnDropDown;
    TNotifyEvent OnCloseUp;
    TNotifyEvent OnSelect;

    /// An open list takes Enter and Escape.
    bool WantsDialogKey(int Key) const override { return FDroppedDown; }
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
void PublishComboBoxProperties(TPropsBuilder<TCustomComboBox> P);

class TComboBox : public TCustomComboBox {
    VELT_CLASS(TComboBox, TCustomComboBox)
public:
    explicit TComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}
};

// ---- Accelerators ----------------------------------------------------------

/// A caption marks its accelerator with '&' before the character ("&Name");
/// "&&" stands for a plain ampersand.
/// The caption as shown, without the marks.
std::string StripAccelerator(const std::string& Caption);
/// The marked character (UTF-8, ASCII letters in lower case), empty for none.
std::string AcceleratorOf(const std::string& Caption);
/// Whether a typed character (UTF-8) is the caption's accelerator, in
/// either case.
bool IsAccelerator(const std::string& Ch, const std::string& Caption);

// ---- TCustomLabel, TLabel --------------------------------------------------

/// Text beside another control. It cannot take the focus itself: its
/// accelerator moves the focus to FocusControl.
class TCustomLabel : public TControl {
    VELT_CLASS(TCustomLabel, TControl)
public:
    explicit TCustomLabel(TComponent* AOwner);
    ~TCustomLabel() override;

    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment V);
    /// While set, the label takes the size of its text (the width stays and
    /// the height follows when WordWrap is set too).
    bool AutoSize() const { return FAutoSize; }
    void SetAutoSize(bool V);
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool V);
    /// A transparent label shows its parent's background.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool V);
    /// Whether '&' in the caption marks an accelerator (otherwise it is shown).
    bool ShowAccelChar() const { return FShowAccelChar; }
    void SetShowAccelChar(bool V);
    /// The control the accelerator focuses, and whose label this is.
    TWinControl* FocusControl() const { return FFocusControl; }
    void SetFocusControl(TWinControl* V);
    /// The text as shown: the caption without its accelerator marks.
    std::string DisplayText() const;
    /// Sizes the label to its text now (AutoSize does it on every change).
    void AdjustBounds();

    bool DialogChar(const std::string& Ch) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    void TextChanged() override;
    void FontChanged() override;
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;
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
void PublishLabelProperties(TPropsBuilder<TCustomLabel> P);

class TLabel : public TCustomLabel {
    VELT_CLASS(TLabel, TCustomLabel)
public:
    explicit TLabel(TComponent* AOwner) : TCustomLabel(AOwner) {}
};

/// The labels whose FocusControl is Control, in the order of its form's controls.
std::vector<TCustomLabel*> LabelsOf(const TWinControl& Control);

// ---- TCustomCheckBox, TCheckBox --------------------------------------------

enum class TCheckBoxState { cbUnchecked, cbChecked, cbGrayed };
VELT_ENUM_NAMES(TCheckBoxState, cbUnchecked, cbChecked, cbGrayed)

/// A box the user checks and clears: a click or Space calls Toggle, which
/// moves State on; every change of State, by the user or set, raises
/// OnClick (through Click).
class TCustomCheckBox : public TWinControl {
    VELT_CLASS(TCustomCheckBox, TWinControl)
public:
    explicit TCustomCheckBox(TComponent* AOwner);
    ~TCustomCheckBox() override;

    TCheckBoxState State() const { return FState; }
    /// cbGrayed is refused unless AllowGrayed is set.
    virtual void SetState(TCheckBoxState V);
    bool Checked() const { return FState == TCheckBoxState::cbChecked; }
    void SetChecked(bool V) { SetState(V ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked); }
    /// Whether the user's toggling passes through cbGrayed.
    bool AllowGrayed() const { return FAllowGrayed; }
    void SetAllowGrayed(bool V);
    /// Which side of the box the caption is on: taRightJustify (the default)
    /// puts it to the right.
    TAlignment Alignment() const { return FAlignment; }
    void SetAlignment(TAlignment V);

    /// What the user's click does: unchecked, checked, then grayed when
    /// AllowGrayed is set, then unchecked again.
    virtual void Toggle();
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
void PublishCheckBoxProperties(TPropsBuilder<TCustomCheckBox> P);

class TCheckBox : public TCustomCheckBox {
    VELT_CLASS(TCheckBox, TCustomCheckBox)
public:
    explicit TCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner) {}
};

// ---- TButton ---------------------------------------------------------------

/// A push button that takes the focus: a click, Space while it is focused,
/// Enter while it is focused or it is the Default one, Escape when it is the
/// Cancel one, or its accelerator, all call Click.
class TButton : public TWinControl {
    VELT_CLASS(TButton, TWinControl)
public:
    explicit TButton(TComponent* AOwner);
    ~TButton() override;

    /// Enter on the form clicks the default button, unless the focused control
    /// takes Enter itself (or is another button, which is clicked instead).
    bool Default() const { return FDefault; }
    void SetDefault(bool V);
    /// Escape on the form clicks the cancel button.
    bool Cancel() const { return FCancel; }
    void SetCancel(bool V);

    bool DialogChar(const std::string& Ch) override;

protected:
    void HandleInput(TInput& Message) override;
    std::unique_ptr<TControlPeer> CreatePeer(TWidgetSet& WS) override;

private:
    bool FDefault = false;
    bool FCancel = false;
};

} // namespace platform
