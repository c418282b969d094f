// Data-aware controls: an edit box, a check box and a label bound to one
// field of a data source, and a navigator bar that moves through and edits
// a dataset.
//
// Each field control holds a TFieldDataLink: it shows the field's value of
// the current record and, as the user changes it, puts the dataset into
// edit, marks the link modified and writes its value into the field when
// it is left or the record is posted. A value the field refuses stays in
// the control with the focus, and the error goes on to the caller (the
// event loop shows it).
//
// Sections: TDBEdit; TDBCheckBox; TDBText; TDBNavigator.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/controls/Buttons.h"
#include "platform/controls/StdCtrls.h"
#include "platform/db/DB.h"

namespace platform {

// ---- TDBEdit -----------------------------------------------------------------

/// An edit box showing one field: DisplayText while it has not the focus,
/// EditText while it has it and the field can change. Text fields limit the typing to their Size (unless
/// MaxLength is set). The box is read-only while its own ReadOnly is set or
/// the field or dataset cannot change. Typing puts the dataset into edit;
/// Enter, Tab and leaving the box write the text into the field (empty text
/// makes a field of another kind than text NULL); Escape puts back the
/// field's value, undoing the typing and leaving the record's other changes.
///
/// Published: DataSource (none), DataField (empty), ReadOnly (false),
/// MaxLength (0: the field's Size for a sized text field, else no limit)
/// and OnChange, which fires on every change of the text, typed or shown
/// from the field. The box does not own its data source and lets go of it
/// when the source is freed.
class TDBEdit : public TCustomEdit {
    VELT_CLASS(TDBEdit, TCustomEdit)
public:
    /// Owned by AOwner.
    explicit TDBEdit(TComponent* AOwner);
    ~TDBEdit() override;

    /// The source whose dataset's current record the box shows (not owned;
    /// nullptr for none). Setting it shows the new field at once.
    ///@{
    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    ///@}
    /// The name of the field shown. A name the open dataset lacks raises
    /// ("Field '<Name>' not found."), when set and when the dataset opens.
    ///@{
    const std::string& DataField() const { return FDataLink->FieldName(); }
    void SetDataField(const std::string& Value);
    ///@}
    /// The field shown, none while the dataset is closed or no field is named.
    TField* Field() const { return FDataLink->Field(); }
    /// The box's own setting; the box is also read-only when the field
    /// cannot change (see TCustomEdit::ReadOnly for what it does now).
    ///@{
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value);
    ///@}
    /// Writes a changed text into the field now (putting the dataset into
    /// edit for text the program set); raises what the field refuses.
    /// Nothing to write, nothing done.
    void UpdateRecord();
    /// Puts the field's value back, forgetting the typing, and selects it.
    void Reset();

    /// Marks the link modified unless the box is showing the field, then
    /// runs OnChange.
    void Change() override;
    /// Enter and Tab write the text (a refusal raises and keeps the focus);
    /// Escape with typing to undo resets; Delete, cut and paste first put
    /// the dataset into edit, and are dropped when it cannot be edited.
    void KeyDown(int& Key, TShiftState Shift) override;
    /// A character that changes the text first puts the dataset into edit;
    /// it is dropped when the dataset cannot be edited.
    void UTF8KeyPress(std::string& Key) override;
    /// Shows EditText, unless the user's typing is still there.
    void DoEnter() override;
    /// Writes the text into the field; a refusal raises with the text
    /// selected and the focus kept, so the user can mend it.
    void DoExit() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void DataChange(TObject* Sender);
    void EditingChange(TObject* Sender);
    void UpdateData(TObject* Sender);
    /// Shows the field's value (EditText while focused) without marking a change.
    void ShowField();
    void ApplyReadOnly();
    void ApplyMaxLength();
    /// A change the user starts: false when the dataset cannot be edited.
    bool StartEdit();

    std::unique_ptr<TFieldDataLink> FDataLink;
    bool FShowing = false;        ///< the text is being set from the field
    int FFieldMaxLength = 0;      ///< the MaxLength taken from the field, 0 for none
};

// ---- TDBCheckBox --------------------------------------------------------------

/// A check box showing one field: a boolean field's value, or for a field of
/// text or numbers whether its value is one of ValueChecked or of
/// ValueUnchecked (";" lists, compared ignoring case; the first of each is
/// what a toggle writes). NULL, or a value in neither list, shows grayed.
/// Toggling puts the dataset into edit and writes the field at once; a box
/// whose field cannot change does not toggle.
///
/// Published: Alignment (taRightJustify: the caption right of the box),
/// Caption (empty), DataSource (none), DataField (empty), ReadOnly (false),
/// ValueChecked ("True"), ValueUnchecked ("False"). Unbound, the box shows
/// grayed. It does not own its data source.
class TDBCheckBox : public TCustomCheckBox {
    VELT_CLASS(TDBCheckBox, TCustomCheckBox)
public:
    /// Owned by AOwner.
    explicit TDBCheckBox(TComponent* AOwner);
    ~TDBCheckBox() override;

    /// The source whose current record the box shows (not owned; nullptr
    /// for none).
    ///@{
    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    ///@}
    /// The name of the field shown.
    ///@{
    const std::string& DataField() const { return FDataLink->FieldName(); }
    void SetDataField(const std::string& Value);
    ///@}
    /// The field shown, none while the dataset is closed or no field is named.
    TField* Field() const { return FDataLink->Field(); }
    /// The box's own setting: set, it does not toggle (nor when the field
    /// cannot change).
    ///@{
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
    ///@}
    /// The values that check and uncheck the box, ";" lists; "True" and
    /// "False" until set. A change shows again at once.
    ///@{
    const std::string& ValueChecked() const { return FValueChecked; }
    void SetValueChecked(const std::string& Value);
    const std::string& ValueUnchecked() const { return FValueUnchecked; }
    void SetValueUnchecked(const std::string& Value);
    ///@}

    /// Puts the dataset into edit and writes the new state into the field
    /// at once; a field that refuses it raises and the box shows the field
    /// again. Does nothing when the dataset cannot be edited.
    void Toggle() override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void DataChange(TObject* Sender);
    void UpdateData(TObject* Sender);
    TCheckBoxState FieldState() const;

    std::unique_ptr<TFieldDataLink> FDataLink;
    std::string FValueChecked = "True";
    std::string FValueUnchecked = "False";
};

// ---- TDBText -----------------------------------------------------------------

/// A label showing one field's DisplayText of the current record; it follows
/// every move and change, and shows nothing while the dataset is closed.
/// Ampersands in the data are shown as they are.
///
/// Published: Alignment (taLeftJustify), AutoSize (false, unlike a label:
/// values come and go, the label keeps the place the form gave it),
/// DataSource (none), DataField (empty), Transparent (false), WordWrap
/// (false). It does not own its data source.
class TDBText : public TCustomLabel {
    VELT_CLASS(TDBText, TCustomLabel)
public:
    /// Owned by AOwner.
    explicit TDBText(TComponent* AOwner);
    ~TDBText() override;

    /// The source whose current record the label shows (not owned; nullptr
    /// for none).
    ///@{
    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    ///@}
    /// The name of the field shown.
    ///@{
    const std::string& DataField() const { return FDataLink->FieldName(); }
    void SetDataField(const std::string& Value);
    ///@}
    /// The field shown, none while the dataset is closed or no field is named.
    TField* Field() const { return FDataLink->Field(); }

    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void DataChange(TObject* Sender);
    std::unique_ptr<TFieldDataLink> FDataLink;
};

// ---- TDBNavigator ------------------------------------------------------------

/// The buttons of a navigator, in the order they show, each named by the
/// dataset call it makes.
enum class TNavigateBtn {
    nbFirst,   ///< First
    nbPrior,   ///< Prior
    nbNext,    ///< Next
    nbLast,    ///< Last
    nbInsert,  ///< Insert
    nbDelete,  ///< Delete, after ConfirmDelete's question
    nbEdit,    ///< Edit
    nbPost,    ///< Post
    nbCancel,  ///< Cancel
    nbRefresh  ///< Refresh
};
VELT_ENUM_NAMES(TNavigateBtn, nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel,
                nbRefresh)
/// A set of navigator buttons (VisibleButtons).
using TNavButtonSet = Set<TNavigateBtn, 16>;
/// A navigator's BeforeAction and OnClick: Button is the one pressed.
using TNavClick = Event<void(TObject* Sender, TNavigateBtn Button)>;

class TDBNavigator;

/// One button of a navigator: a speed button that asks its navigator to act.
/// The navigator makes, owns and frees its buttons (TDBNavigator::Buttons);
/// an application does not create them. Publishes nothing of its own.
class TNavButton : public TSpeedButton {
    VELT_CLASS(TNavButton, TSpeedButton)
public:
    /// Button AIndex of ANavigator, which owns it.
    TNavButton(TDBNavigator* ANavigator, TNavigateBtn AIndex);
    /// Which button it is.
    TNavigateBtn Index() const { return FIndex; }
    /// The button's hint: the navigator's Hints line, or its standard one.
    std::string Hint() const;
    /// An enabled button calls the navigator's BtnClick after its own OnClick.
    void Click() override;
    /// With the navigator's focus on this button, a focus frame inside it.
    void Paint(TCanvas& Canvas) override;

private:
    TDBNavigator* FNavigator;
    TNavigateBtn FIndex;
};

/// A bar of buttons over a data source, laid out side by side in the order
/// of TNavigateBtn (only VisibleButtons show). A button is enabled only when
/// its call can do something:
///
/// ~~~
///   dataset     first prior  next last  insert  delete   edit      post cancel  refresh
///   closed      off   off    off  off   off     off      off       off  off     off
///   open        not at BOF   not at EOF CanModify CanModify, CanModify, editing  on
///                                               not empty not editing
/// ~~~
///
/// Pressing a button calls BtnClick: BeforeAction, then the dataset's call
/// (with ConfirmDelete, Delete asks "Delete record?" through ConfirmMessage
/// first, and a no deletes nothing), then OnClick. A call the dataset
/// refuses raises, and OnClick does not run. Hints names each button.
///
/// Published: DataSource (none; not owned), VisibleButtons (all),
/// ConfirmDelete (true), Flat (false), Hints (empty: the standard hints),
/// and the events BeforeAction (before the dataset's call; raising stops
/// it) and OnClick (after it succeeded), both told which button. The bar
/// starts 241 by 25 pixels and splits its width evenly among the shown
/// buttons.
class TDBNavigator : public TWinControl {
    VELT_CLASS(TDBNavigator, TWinControl)
public:
    /// Owned by AOwner; makes its ten buttons.
    explicit TDBNavigator(TComponent* AOwner);
    /// Frees the buttons.
    ~TDBNavigator() override;

    /// The source whose dataset the bar moves and edits (not owned; nullptr
    /// for none: every button off).
    ///@{
    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* Value);
    ///@}
    /// The buttons shown; the others are hidden and take no room.
    ///@{
    TNavButtonSet VisibleButtons() const { return FVisibleButtons; }
    void SetVisibleButtons(TNavButtonSet Value);
    ///@}
    /// Whether Delete asks "Delete record?" first.
    ///@{
    bool ConfirmDelete() const { return FConfirmDelete; }
    void SetConfirmDelete(bool Value) { FConfirmDelete = Value; }
    ///@}
    /// One line per button in TNavigateBtn order; an empty or missing line
    /// keeps the button's standard hint. The list is owned by the
    /// navigator; SetHints copies Value.
    ///@{
    TStrings* Hints() const;
    void SetHints(const TStrings* Value);
    ///@}
    /// Buttons drawn flat, without a frame until the mouse is over them.
    ///@{
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);
    ///@}

    /// The button of Index, owned by the navigator.
    TNavButton* Buttons(TNavigateBtn Index) const { return FButtons[size_t(Index)]; }
    /// Does what the button does, as if pressed (whether or not it is
    /// enabled); nothing without an open dataset.
    void BtnClick(TNavigateBtn Index);

    void Notification(TComponent* AComponent, TOperation Operation) override;

    /// The keyboard: the navigator is a tab stop; Left and Right (Home, End)
    /// move its focus among the shown buttons, Space and Enter press the
    /// one with the focus when it is enabled. FocusedButton is that button.
    TNavigateBtn FocusedButton() const { return FFocusButton; }
    /// The keys above, with no modifier held.
    void KeyDown(int& Key, TShiftState Shift) override;
    /// The focus lands on a shown button, the one it had when it can.
    void DoEnter() override;
    /// Takes the focus frame off its button.
    void DoExit() override;

    /// Before the dataset's call of a pressed button; raising stops it.
    TNavClick BeforeAction;
    /// After the dataset's call of a pressed button succeeded.
    TNavClick OnClick;

protected:
    /// Lays the shown buttons out again over the new width.
    void Resize() override;

private:
    class TNavDataLink;
    friend class TNavButton;
    void UpdateButtons();
    void LayoutButtons();
    std::string ButtonHint(TNavigateBtn Index) const;

    std::unique_ptr<TNavDataLink> FDataLink;
    std::unique_ptr<TStrings> FHints;
    std::array<TNavButton*, 10> FButtons{};
    TNavButtonSet FVisibleButtons;
    bool FConfirmDelete = true;
    bool FFlat = false;
    TNavigateBtn FFocusButton = TNavigateBtn::nbFirst;
    /// The focus to the shown button Step places on (or the first or last).
    void MoveFocusButton(int Step);
};

} // namespace platform
