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
/// EditText while it has. Text fields limit the typing to their Size (unless
/// MaxLength is set). The box is read-only while its own ReadOnly is set or
/// the field or dataset cannot change. Typing puts the dataset into edit;
/// Enter, Tab and leaving the box write the text into the field (empty text
/// makes a field of another kind than text NULL); Escape puts back the
/// field's value, undoing the typing and leaving the record's other changes.
class TDBEdit : public TCustomEdit {
    VELT_CLASS(TDBEdit, TCustomEdit)
public:
    explicit TDBEdit(TComponent* AOwner);
    ~TDBEdit() override;

    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    const std::string& DataField() const { return FDataLink->FieldName(); }
    void SetDataField(const std::string& Value);
    /// The field shown, none while the dataset is closed or no field is named.
    TField* Field() const { return FDataLink->Field(); }
    /// The box's own setting; the box is also read-only when the field
    /// cannot change (see TCustomEdit::ReadOnly for what it does now).
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value);
    /// Writes a changed text into the field now; raises when it refuses.
    void UpdateRecord();
    /// Puts the field's value back, forgetting the typing.
    void Reset();

    void Change() override;
    void KeyDown(int& Key, TShiftState Shift) override;
    void UTF8KeyPress(std::string& Key) override;
    void DoEnter() override;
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
class TDBCheckBox : public TCustomCheckBox {
    VELT_CLASS(TDBCheckBox, TCustomCheckBox)
public:
    explicit TDBCheckBox(TComponent* AOwner);
    ~TDBCheckBox() override;

    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    const std::string& DataField() const { return FDataLink->FieldName(); }
    void SetDataField(const std::string& Value);
    TField* Field() const { return FDataLink->Field(); }
    bool ReadOnly() const { return FDataLink->ReadOnly(); }
    void SetReadOnly(bool Value) { FDataLink->SetReadOnly(Value); }
    /// "True" and "False" until set.
    const std::string& ValueChecked() const { return FValueChecked; }
    void SetValueChecked(const std::string& Value);
    const std::string& ValueUnchecked() const { return FValueUnchecked; }
    void SetValueUnchecked(const std::string& Value);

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
class TDBText : public TCustomLabel {
    VELT_CLASS(TDBText, TCustomLabel)
public:
    explicit TDBText(TComponent* AOwner);
    ~TDBText() override;

    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    const std::string& DataField() const { return FDataLink->FieldName(); }
    void SetDataField(const std::string& Value);
    TField* Field() const { return FDataLink->Field(); }

    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    void DataChange(TObject* Sender);
    std::unique_ptr<TFieldDataLink> FDataLink;
};

// ---- TDBNavigator ------------------------------------------------------------

enum class TNavigateBtn { nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel, nbRefresh };
VELT_ENUM_NAMES(TNavigateBtn, nbFirst, nbPrior, nbNext, nbLast, nbInsert, nbDelete, nbEdit, nbPost, nbCancel,
                nbRefresh)
using TNavButtonSet = Set<TNavigateBtn, 16>;
using TNavClick = Event<void(TObject* Sender, TNavigateBtn Button)>;

class TDBNavigator;

/// One button of a navigator: a speed button that asks its navigator to act.
class TNavButton : public TSpeedButton {
    VELT_CLASS(TNavButton, TSpeedButton)
public:
    TNavButton(TDBNavigator* ANavigator, TNavigateBtn AIndex);
    TNavigateBtn Index() const { return FIndex; }
    /// The button's hint: the navigator's Hints line, or its standard one.
    std::string Hint() const;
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
///   dataset     first prior  next last  insert  delete   edit      post cancel  refresh
///   closed      off   off    off  off   off     off      off       off  off     off
///   open        not at BOF   not at EOF CanModify CanModify, CanModify, editing  on
///                                               not empty not editing
///
/// Pressing a button calls BtnClick: BeforeAction, then the dataset's call
/// (with ConfirmDelete, Delete asks "Delete record?" through ConfirmMessage
/// first, and a no deletes nothing), then OnClick. A call the dataset
/// refuses raises, and OnClick does not run. Hints names each button.
class TDBNavigator : public TWinControl {
    VELT_CLASS(TDBNavigator, TWinControl)
public:
    explicit TDBNavigator(TComponent* AOwner);
    ~TDBNavigator() override;

    TDataSource* DataSource() const;
    void SetDataSource(TDataSource* Value);
    TNavButtonSet VisibleButtons() const { return FVisibleButtons; }
    void SetVisibleButtons(TNavButtonSet Value);
    bool ConfirmDelete() const { return FConfirmDelete; }
    void SetConfirmDelete(bool Value) { FConfirmDelete = Value; }
    /// One line per button in TNavigateBtn order; an empty or missing line
    /// keeps the button's standard hint.
    TStrings* Hints() const;
    void SetHints(const TStrings* Value);
    bool Flat() const { return FFlat; }
    void SetFlat(bool Value);

    TNavButton* Buttons(TNavigateBtn Index) const { return FButtons[size_t(Index)]; }
    /// Does what the button does, as if pressed (whether or not it is enabled).
    void BtnClick(TNavigateBtn Index);

    void Notification(TComponent* AComponent, TOperation Operation) override;

    /// The keyboard: the navigator is a tab stop; Left and Right (Home, End)
    /// move its focus among the shown buttons, Space and Enter press the
    /// one with the focus when it is enabled.
    TNavigateBtn FocusedButton() const { return FFocusButton; }
    void KeyDown(int& Key, TShiftState Shift) override;
    void DoEnter() override;
    void DoExit() override;

    TNavClick BeforeAction;
    TNavClick OnClick;

protected:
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
