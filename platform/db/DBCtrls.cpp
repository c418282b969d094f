// Data-aware controls: the field edit box, check box and label, and the
// navigator bar (see DBCtrls.h for what each shows and does).

#include "platform/db/DBCtrls.h"

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/core/SysUtils.h"

#include "platform/controls/Dialogs.h"


namespace platform {

namespace {

// Separates an emptied text field from an emptied value of another type: UpdateData stores an
// empty string for these types and clears the field for the rest. Memos count here although
// HasSizeLimit leaves them out.
bool IsTextField(const TField& F) {
    switch (F.DataType()) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo: return true;
    default: return false;
    }
}

// A size of 0 means no limit, and so does a type outside these three, whatever its Size() says.
bool HasSizeLimit(const TField& F) {
    TFieldType T = F.DataType();
    return (T == TFieldType::ftString || T == TFieldType::ftFixedChar || T == TFieldType::ftWideString) &&
           F.Size() > 0;
}

// A character that changes the text when typed: printable text, Backspace,
// and the cut and paste control characters.
bool EditsText(const std::string& Ch) {
    // The first byte is enough: the lead byte of a multi-byte UTF-8 character is above 0x7f and
    // passes. 0x16 is Ctrl+V and 0x18 is Ctrl+X; Ctrl+C, 0x03, is left out, so copying starts no
    // edit.
    if (Ch.empty()) return false;
    auto B = static_cast<unsigned char>(Ch[0]);
    return B >= 0x20 ? B != 0x7f : (B == '\b' || B == 0x16 || B == 0x18);
}

// Points a control's data link at another data source, moving the free
// notice that clears it when the source goes; false when it was that one.
bool Relink(TComponent& Control, TDataLink& Link, TDataSource* Value) {
    // Notification also comes through here with a null Value while Old is being freed, so Old must
    // still be usable at that point.
    TDataSource* Old = Link.DataSource();
    if (Old == Value) return false;
    if (Old) Control.RemoveFreeNotification(Old);
    Link.SetDataSource(Value);
    if (Value) Control.FreeNotification(Value);
    return true;
}

// Whether a notice tells that the link's own data source is being freed.
bool SourceFreed(const TDataLink* Link, TComponent* AComponent, TOperation Operation) {
    // Link is null once a destructor has reset it, and the navigator can still be notified after
    // that, while it deletes its buttons.
    return Operation == TOperation::opRemove && AComponent && Link && AComponent == Link->DataSource();
}

} // namespace

// ---- TDBEdit -----------------------------------------------------------------

VELT_PUBLISHED(TDBEdit, TCustomEdit, P) {
    using T = TDBEdit;
    P.Ref<TDataSource>("DataSource", &T::DataSource, &T::SetDataSource)
     .Text("DataField", &T::DataField, &T::SetDataField)
     .Bool("ReadOnly", &T::ReadOnly, &T::SetReadOnly)
     .Int("MaxLength", &T::MaxLength, &T::SetMaxLength)
     // The limit taken from the field is not the form's: stored, it would
     // stop following the field once the form is read again.
     .StoredIf([](const T& E) {
         // With a string field of size 20, a MaxLength of 20 is left out of the form and 15 is
         // stored. Without a size-limited field, 0 is the value left out.
         TField* F = E.Field();
         return E.MaxLength() != (F && HasSizeLimit(*F) ? F->Size() : 0);
     })
     .Event<TNotifyEvent>("OnChange", &T::OnChange);
}

// Opening or closing the dataset can change the text, the limit and the read-only state together,
// so OnActiveChange shares DataChange. A change of editing state alone goes to EditingChange,
// which leaves the text as it is.
TDBEdit::TDBEdit(TComponent* AOwner) : TCustomEdit(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    FDataLink->OnDataChange.Bind(this, &TDBEdit::DataChange);
    FDataLink->OnActiveChange.Bind(this, &TDBEdit::DataChange);
    FDataLink->OnEditingChange.Bind(this, &TDBEdit::EditingChange);
    FDataLink->OnUpdateData.Bind(this, &TDBEdit::UpdateData);
    ApplyReadOnly();
}

// The link's handlers are bound to this object, so the link goes first, while the control is still
// a whole TDBEdit.
TDBEdit::~TDBEdit() { FDataLink.reset(); }

// Setting the source it already has does nothing, so text being typed is not replaced by the
// field's value.
void TDBEdit::SetDataSource(TDataSource* Value) {
    if (Relink(*this, *FDataLink, Value)) DataChange(nullptr);
}

void TDBEdit::SetDataField(const std::string& Value) {
    FDataLink->SetFieldName(Value);
    DataChange(nullptr);
}

// The link holds the setting and the edit's own flag is worked out from CanModify, so passing
// false does not make the box writable while the link cannot modify.
void TDBEdit::SetReadOnly(bool Value) {
    FDataLink->SetReadOnly(Value);
    ApplyReadOnly();
}

void TDBEdit::Notification(TComponent* AComponent, TOperation Operation) {
    if (SourceFreed(FDataLink.get(), AComponent, Operation)) SetDataSource(nullptr);
    TCustomEdit::Notification(AComponent, Operation);
}

// A focused box that can be modified shows the field's EditText, otherwise its DisplayText.
// DoEnter and DoExit call this to swap the two forms; without a field the box is empty.
void TDBEdit::ShowField() {
    std::string NewText;
    if (TField* F = Field()) NewText = Focused() && FDataLink->CanModify() ? F->EditText() : F->DisplayText();
    // Setting the same text would move the caret of the widget the user
    // is typing in.
    if (NewText == Text()) return;
    // While the flag is up, Change does not mark the link modified, so a value loaded from the
    // field is not taken for typing. SetText can still lead to the application's OnChange, which
    // is why callers hold a life token.
    TFlagScope Scope(FShowing, *this);
    SetText(NewText);
}

// The base setter is named outright because TDBEdit::SetReadOnly calls this method and the two
// would call each other without end.
void TDBEdit::ApplyReadOnly() { TCustomEdit::SetReadOnly(!FDataLink->CanModify()); }

// FFieldMaxLength remembers the last limit taken from a field. If a field of size 10 set both to
// 10, moving to one of size 30 makes both 30; had the application set 5 in between, 5 differs from
// 10 and stays. Setting MaxLength back to 0 lets the field rule again.
void TDBEdit::ApplyMaxLength() {
    TField* F = Field();
    int Limit = F && HasSizeLimit(*F) ? F->Size() : 0;
    // A limit the application set stays; one taken from a field follows it.
    if (MaxLength() != 0 && MaxLength() != FFieldMaxLength) return;
    FFieldMaxLength = Limit;
    SetMaxLength(Limit);
}

// ShowField can run application code that frees the control, hence the check before SetModified.
// The flag is cleared last because the text now comes from the field, not from typing.
void TDBEdit::DataChange(TObject*) {
    auto Life = LifeToken();
    ApplyReadOnly();
    ApplyMaxLength();
    ShowField();
    if (Life.expired()) return;
    SetModified(false);
}

// The text is not shown afresh here: an edit starts in the middle of a keystroke, and what stands
// in the box must survive it.
void TDBEdit::EditingChange(TObject*) { ApplyReadOnly(); }

// The other direction from ShowField: the link calls this to fetch the box's text. Emptying the
// box over an integer field clears the field, since empty text is no number, while over a string
// field it stores an empty string.
void TDBEdit::UpdateData(TObject*) {
    TField* F = Field();
    if (!F) return;
    if (Text().empty() && !IsTextField(*F))
        F->Clear();
    else
        F->SetAsString(Text());
}

// Without a pending change nothing is written and no edit begins, so tabbing through a form leaves
// its records alone.
void TDBEdit::UpdateRecord() {
    if (!FDataLink->IsModified()) return;
    // Text set by the application rather than typed starts the edit here.
    FDataLink->Edit();
    // This leads back to UpdateData. If the field refuses the text, the exception passes through
    // to the caller: in KeyDown it stops the key's handling, and DoExit brings the focus back.
    FDataLink->UpdateRecord();
}

void TDBEdit::Reset() {
    FDataLink->Reset();
    SelectAll();
}

// False means the dataset did not go into editing; the key handlers then drop the key, so the text
// cannot drift from a field that may not change.
bool TDBEdit::StartEdit() { return FDataLink->Edit(); }

// The link is marked before the base call, so code run from there already finds the change
// pending.
void TDBEdit::Change() {
    if (!FShowing) FDataLink->Modified();
    TCustomEdit::Change();
}

// The base goes first, so an application handler can swallow the key by zeroing it, or free the
// control, before an edit is started.
void TDBEdit::KeyDown(int& Key, TShiftState Shift) {
    auto Life = LifeToken();
    TCustomEdit::KeyDown(Key, Shift);
    if (Life.expired() || Key == 0) return;
    bool Ctrl = Shift.Contains(ssCtrl), ShiftOnly = Shift.Contains(ssShift) && !Ctrl;
    switch (Key) {
    case VK_DELETE:
    // Insert without Shift changes no text and must not start an edit, so for that key ShiftOnly
    // has to hold. Delete counts with or without Shift.
    case VK_INSERT:
        // Delete, Shift+Delete (cut) and Shift+Insert (paste) change the text.
        if ((Key == VK_DELETE || ShiftOnly) && !StartEdit()) Key = 0;
        break;
    case 'V':
    case 'X':
        // Without Ctrl these are plain letters, which UTF8KeyPress deals with when the character
        // arrives.
        if (Ctrl && !StartEdit()) Key = 0;
        break;
    case VK_ESCAPE:
        // Only the typing is undone; a key with nothing to undo goes on.
        if (FDataLink->IsModified()) {
            Reset();
            Key = 0;
        }
        break;
    case VK_RETURN:
    case VK_TAB:
        // Written before the focus moves: a refused value keeps it here.
        if (!Ctrl && !Shift.Contains(ssAlt)) {
            UpdateRecord();
            // Writing the value can run application code that frees the control.
            if (Life.expired()) return;
            if (Key == VK_RETURN) SelectAll();
        }
        break;
    default: break;
    }
}

// The edit is decided on what the base call leaves in Key, so a character already cleared by a
// handler starts none.
void TDBEdit::UTF8KeyPress(std::string& Key) {
    TCustomEdit::UTF8KeyPress(Key);
    if (EditsText(Key) && !StartEdit()) Key.clear();
}

void TDBEdit::DoEnter() {
    auto Life = LifeToken();
    // A pending change is kept as typed, as when DoExit has just sent the focus back after a
    // refused value; showing the field here would wipe it.
    if (!FDataLink->IsModified()) ShowField();
    if (Life.expired()) return;
    TCustomEdit::DoEnter();
}

void TDBEdit::DoExit() {
    auto Life = LifeToken();
    try {
        UpdateRecord();
    } catch (...) {
        // The value stays with the focus, selected, for the user to mend.
        if (!Life.expired()) {
            SelectAll();
            if (CanFocus()) SetFocus();
        }
        // Rethrown so that the error still reaches the caller; the base DoExit does not run for a
        // refused value.
        throw;
    }
    if (Life.expired()) return;
    // With the focus gone this swaps the editing form of the value for the display form.
    if (!FDataLink->IsModified()) ShowField();
    if (Life.expired()) return;
    TCustomEdit::DoExit();
}

// ---- TDBCheckBox --------------------------------------------------------------

namespace {

// Whether Text is one of the ";" list's values, ignoring case.
bool InValueList(const std::string& List, const std::string& Text) {
    // Empty items are skipped, so empty text matches nothing, and blanks are not trimmed: "Y;;1"
    // holds Y and 1, while "Y; 1" holds Y and a blank followed by 1.
    size_t From = 0;
    for (;;) {
        size_t To = List.find(';', From);
        std::string Item = List.substr(From, To == std::string::npos ? std::string::npos : To - From);
        if (!Item.empty() && SameText(Item, Text)) return true;
        if (To == std::string::npos) return false;
        From = To + 1;
    }
}

// Without a semicolon find gives npos and the whole text is returned. "Yes;1" gives "Yes", and a
// list that starts with a semicolon gives an empty string.
std::string FirstOfList(const std::string& List) { return List.substr(0, List.find(';')); }

} // namespace

VELT_PUBLISHED(TDBCheckBox, TCustomCheckBox, P) {
    using T = TDBCheckBox;
    P.Enum<TAlignment>("Alignment", &T::Alignment, &T::SetAlignment)
     .Text("Caption", &T::Caption, &T::SetCaption)
     .Ref<TDataSource>("DataSource", &T::DataSource, &T::SetDataSource)
     .Text("DataField", &T::DataField, &T::SetDataField)
     .Bool("ReadOnly", &T::ReadOnly, &T::SetReadOnly)
     .Text("ValueChecked", &T::ValueChecked, &T::SetValueChecked)
     .Text("ValueUnchecked", &T::ValueUnchecked, &T::SetValueUnchecked);
}

TDBCheckBox::TDBCheckBox(TComponent* AOwner) : TCustomCheckBox(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    FDataLink->OnDataChange.Bind(this, &TDBCheckBox::DataChange);
    FDataLink->OnActiveChange.Bind(this, &TDBCheckBox::DataChange);
    FDataLink->OnUpdateData.Bind(this, &TDBCheckBox::UpdateData);
    // The same state FieldState gives for a box without a field.
    SetStateQuietly(TCheckBoxState::cbGrayed);
}

TDBCheckBox::~TDBCheckBox() { FDataLink.reset(); }

void TDBCheckBox::SetDataSource(TDataSource* Value) {
    if (Relink(*this, *FDataLink, Value)) DataChange(nullptr);
}

void TDBCheckBox::SetDataField(const std::string& Value) {
    FDataLink->SetFieldName(Value);
    DataChange(nullptr);
}

// The list decides how the current field value is read, so the box is worked out again although
// the data has not changed.
void TDBCheckBox::SetValueChecked(const std::string& Value) {
    FValueChecked = Value;
    DataChange(nullptr);
}

void TDBCheckBox::SetValueUnchecked(const std::string& Value) {
    FValueUnchecked = Value;
    DataChange(nullptr);
}

void TDBCheckBox::Notification(TComponent* AComponent, TOperation Operation) {
    if (SourceFreed(FDataLink.get(), AComponent, Operation)) SetDataSource(nullptr);
    TCustomCheckBox::Notification(AComponent, Operation);
}

// A boolean field ignores both lists. For other types the checked list is tried first, so a value
// in both shows as checked, and one in neither shows grayed like NULL.
TCheckBoxState TDBCheckBox::FieldState() const {
    TField* F = Field();
    if (!F || F->IsNull()) return TCheckBoxState::cbGrayed;
    if (F->DataType() == TFieldType::ftBoolean)
        return F->AsBoolean() ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked;
    const std::string& Text = F->AsString();
    if (InValueList(FValueChecked, Text)) return TCheckBoxState::cbChecked;
    if (InValueList(FValueUnchecked, Text)) return TCheckBoxState::cbUnchecked;
    return TCheckBoxState::cbGrayed;
}

// Showing a value does not go through Toggle, so moving between records starts no edit and writes
// nothing back.
void TDBCheckBox::DataChange(TObject*) { SetStateQuietly(FieldState()); }

// Unlike the edit box, which waits for Enter, Tab or the loss of focus, a toggle is written to the
// field at once. The edit must start first: if it is refused, the box keeps its state.
void TDBCheckBox::Toggle() {
    auto Life = LifeToken();
    if (!FDataLink->Edit() || Life.expired()) return;
    // Grayed is NULL: a toggle gives the field a value, unless the user
    // may choose NULL.
    TCustomCheckBox::Toggle();
    if (Life.expired()) return;
    FDataLink->Modified();
    try {
        FDataLink->UpdateRecord();
    } catch (...) {
        // The field refused the value: the box shows what the field holds.
        if (!Life.expired()) FDataLink->Reset();
        throw;
    }
}

// Writes the first item of the matching list. With ValueChecked "Yes;1" a field holding 1 shows
// checked, but checking the box writes "Yes".
void TDBCheckBox::UpdateData(TObject*) {
    TField* F = Field();
    if (!F) return;
    if (State() == TCheckBoxState::cbGrayed)
        F->Clear();
    else if (F->DataType() == TFieldType::ftBoolean)
        F->SetAsBoolean(Checked());
    else
        F->SetAsString(FirstOfList(Checked() ? FValueChecked : FValueUnchecked));
}

// ---- TDBText -----------------------------------------------------------------

VELT_PUBLISHED(TDBText, TCustomLabel, P) {
    using T = TDBText;
    P.Enum<TAlignment>("Alignment", &T::Alignment, &T::SetAlignment)
     .Bool("AutoSize", &T::AutoSize, &T::SetAutoSize)
     .Ref<TDataSource>("DataSource", &T::DataSource, &T::SetDataSource)
     .Text("DataField", &T::DataField, &T::SetDataField)
     .Bool("Transparent", &T::Transparent, &T::SetTransparent)
     .Bool("WordWrap", &T::WordWrap, &T::SetWordWrap);
}

// No OnUpdateData is bound, since the label shows the field and never writes to it.
TDBText::TDBText(TComponent* AOwner) : TCustomLabel(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    FDataLink->OnDataChange.Bind(this, &TDBText::DataChange);
    FDataLink->OnActiveChange.Bind(this, &TDBText::DataChange);
    // Values come and go; the label keeps the place the form gave it.
    SetAutoSize(false);
    // An ampersand in a field's value is data and must be shown, not taken as the mark of an
    // accelerator key.
    SetShowAccelChar(false);
}

TDBText::~TDBText() { FDataLink.reset(); }

void TDBText::SetDataSource(TDataSource* Value) {
    if (Relink(*this, *FDataLink, Value)) DataChange(nullptr);
}

void TDBText::SetDataField(const std::string& Value) {
    FDataLink->SetFieldName(Value);
    DataChange(nullptr);
}

void TDBText::Notification(TComponent* AComponent, TOperation Operation) {
    if (SourceFreed(FDataLink.get(), AComponent, Operation)) SetDataSource(nullptr);
    TCustomLabel::Notification(AComponent, Operation);
}

void TDBText::DataChange(TObject*) {
    TField* F = Field();
    SetCaption(F ? F->DisplayText() : std::string());
}

// ---- TDBNavigator ------------------------------------------------------------

namespace {

struct TNavDefault {
    const char* Caption;
    const char* Hint;
};

// Indexed by the value of TNavigateBtn, so each entry must stand at its button's place in that
// enumeration.
constexpr TNavDefault NavDefaults[] = {
    {"|<", "First record"}, {"<", "Prior record"},   {">", "Next record"},   {">|", "Last record"},
    {"+", "Insert record"}, {"-", "Delete record"},  {"Edit", "Edit record"}, {"Post", "Post edit"},
    {"X", "Cancel edit"},   {"Refresh", "Refresh data"},
};

// Both the starting value of VisibleButtons and the mask SetVisibleButtons applies to new values.
constexpr TNavButtonSet AllNavButtons{
    TNavigateBtn::nbFirst,  TNavigateBtn::nbPrior,  TNavigateBtn::nbNext, TNavigateBtn::nbLast,
    TNavigateBtn::nbInsert, TNavigateBtn::nbDelete, TNavigateBtn::nbEdit, TNavigateBtn::nbPost,
    TNavigateBtn::nbCancel, TNavigateBtn::nbRefresh};

} // namespace

// Turns each of the dataset's notices into one full UpdateButtons. It keeps a plain reference to
// the navigator and so must go before it, which the navigator's destructor sees to.
class TDBNavigator::TNavDataLink : public TDataLink {
public:
    explicit TNavDataLink(TDBNavigator& N) : FNavigator(N) {}

protected:
    void ActiveChanged() override { FNavigator.UpdateButtons(); }
    void DataSetChanged() override { FNavigator.UpdateButtons(); }
    void EditingChanged() override { FNavigator.UpdateButtons(); }

private:
    TDBNavigator& FNavigator;
};

VELT_PUBLISHED(TNavButton, TSpeedButton, P) {}

TNavButton::TNavButton(TDBNavigator* ANavigator, TNavigateBtn AIndex)
    : TSpeedButton(ANavigator), FNavigator(ANavigator), FIndex(AIndex) {
    SetCaption(NavDefaults[size_t(AIndex)].Caption);
}

// Asked of the navigator at each call, so a change to its Hints shows without touching the
// buttons.
std::string TNavButton::Hint() const { return FNavigator->ButtonHint(FIndex); }

// Mouse clicks and the navigator's Space and Enter meet here. The base call can run code that
// frees or disables the button, so both are checked before the action.
void TNavButton::Click() {
    auto Life = LifeToken();
    TSpeedButton::Click();
    if (Life.expired() || !Enabled()) return;
    FNavigator->BtnClick(FIndex);
}

// The navigator holds the keyboard focus, not its buttons; the rectangle marks the one that Space
// or Enter would press.
void TNavButton::Paint(TCanvas& Canvas) {
    TSpeedButton::Paint(Canvas);
    if (FNavigator->Focused() && FNavigator->FocusedButton() == FIndex) {
        TRect R = ClientRect();
        Canvas.DrawFocusRect(Rect(R.Left + 3, R.Top + 3, R.Right - 3, R.Bottom - 3));
    }
}

VELT_PUBLISHED(TDBNavigator, TWinControl, P) {
    using T = TDBNavigator;
    P.Ref<TDataSource>("DataSource", &T::DataSource, &T::SetDataSource)
     .SetOf<TNavButtonSet>("VisibleButtons", &T::VisibleButtons, &T::SetVisibleButtons)
     .Bool("ConfirmDelete", &T::ConfirmDelete, &T::SetConfirmDelete)
     .Bool("Flat", &T::Flat, &T::SetFlat)
     .Strings("Hints", &T::Hints)
     .Event<TNavClick>("BeforeAction", &T::BeforeAction)
     .Event<TNavClick>("OnClick", &T::OnClick);
}

TDBNavigator::TDBNavigator(TComponent* AOwner)
    : TWinControl(AOwner),
      FDataLink(std::make_unique<TNavDataLink>(*this)),
      FHints(std::make_unique<TStringList>()),
      FVisibleButtons(AllNavButtons) {
    for (size_t I = 0; I < FButtons.size(); ++I) {
        auto* B = new TNavButton(this, TNavigateBtn(I));
        B->SetParent(this);
        FButtons[I] = B;
    }
    SetBounds(0, 0, 241, 25);
    SetTabStop(true);
    LayoutButtons();
    UpdateButtons();
}

// Steps among the shown buttons and stops at either end: with three shown and the second current,
// 1 moves to the third and a further 1 stays there. INT_MIN and INT_MAX mean first and last, and
// are tested before the addition, which INT_MAX would overflow.
void TDBNavigator::MoveFocusButton(int Step) {
    std::vector<TNavigateBtn> Shown;
    for (size_t I = 0; I < FButtons.size(); ++I)
        if (FButtons[I] && FVisibleButtons.Contains(TNavigateBtn(I))) Shown.push_back(TNavigateBtn(I));
    if (Shown.empty()) return;
    auto At = std::find(Shown.begin(), Shown.end(), FFocusButton);
    // A current button that has been hidden counts as the first place, so a step of 0 lands on the
    // first shown button.
    int Now = At == Shown.end() ? 0 : int(At - Shown.begin());
    int Next = Step == INT_MIN ? 0 : Step == INT_MAX ? int(Shown.size()) - 1
                                                      : std::clamp(Now + Step, 0, int(Shown.size()) - 1);
    TNavigateBtn Old = FFocusButton;
    FFocusButton = Shown[size_t(Next)];
    // Both are repainted: the old one to lose the focus rectangle, the new one to gain it.
    if (TNavButton* B = FButtons[size_t(Old)]) B->Invalidate();
    if (TNavButton* B = FButtons[size_t(FFocusButton)]) B->Invalidate();
}

void TDBNavigator::KeyDown(int& Key, TShiftState Shift) {
    TWinControl::KeyDown(Key, Shift);
    if (Key == 0 || !Shift.Empty()) return;
    switch (Key) {
    case VK_LEFT: MoveFocusButton(-1); break;
    case VK_RIGHT: MoveFocusButton(1); break;
    case VK_HOME: MoveFocusButton(INT_MIN); break;
    case VK_END: MoveFocusButton(INT_MAX); break;
    case VK_SPACE:
    case VK_RETURN: {
        TNavButton* B = FButtons[size_t(FFocusButton)];
        // Cleared before the click, whose handlers may free the navigator; the return then leaves
        // without touching it. The key is used up even when the button is disabled.
        Key = 0;
        if (B && B->Enabled() && B->Visible()) B->Click();
        return;
    }
    default: return;
    }
    Key = 0;
}

void TDBNavigator::DoEnter() {
    // The focus lands on a shown button, the one it had when it can.
    MoveFocusButton(0);
    TWinControl::DoEnter();
}

void TDBNavigator::DoExit() {
    // Repainted so that the focus rectangle goes.
    if (TNavButton* B = FButtons[size_t(FFocusButton)]) B->Invalidate();
    TWinControl::DoExit();
}

TDBNavigator::~TDBNavigator() {
    // The link goes first, so no data notice can reach UpdateButtons while the buttons are being
    // deleted.
    FDataLink.reset();
    // The buttons are owned and freed by the navigator; they go before it
    // stops being a navigator.
    for (TNavButton*& B : FButtons) {
        delete B;
        B = nullptr;
    }
}

TDataSource* TDBNavigator::DataSource() const { return FDataLink->DataSource(); }

void TDBNavigator::SetDataSource(TDataSource* Value) {
    if (Relink(*this, *FDataLink, Value)) UpdateButtons();
}

void TDBNavigator::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove && AComponent) {
        if (SourceFreed(FDataLink.get(), AComponent, Operation)) SetDataSource(nullptr);
        // A button freed on its own leaves a null slot, which is why the loops over FButtons test
        // each pointer.
        for (TNavButton*& B : FButtons)
            if (B == AComponent) B = nullptr;
    }
    TWinControl::Notification(AComponent, Operation);
}

void TDBNavigator::SetVisibleButtons(TNavButtonSet Value) {
    Value = Value * AllNavButtons;
    if (Value == FVisibleButtons) return;
    // Stored before the layout, which reads it. FFocusButton may now name a hidden button; KeyDown
    // checks for that, and the next MoveFocusButton picks a shown one.
    FVisibleButtons = Value;
    for (size_t I = 0; I < FButtons.size(); ++I)
        if (FButtons[I]) FButtons[I]->SetVisible(Value.Contains(TNavigateBtn(I)));
    LayoutButtons();
}

TStrings* TDBNavigator::Hints() const { return FHints.get(); }

void TDBNavigator::SetHints(const TStrings* Value) { FHints->Assign(Value); }

// Hints are matched by position, and a missing or empty line falls back to the default. With an
// empty first line and "Back" as the second, the first button says "First record" and the second
// "Back".
std::string TDBNavigator::ButtonHint(TNavigateBtn Index) const {
    int I = int(Index);
    if (I < FHints->Count() && !FHints->Get(I).empty()) return FHints->Get(I);
    return NavDefaults[size_t(I)].Hint;
}

void TDBNavigator::SetFlat(bool Value) {
    FFlat = Value;
    for (TNavButton* B : FButtons)
        if (B) B->SetFlat(Value);
}

void TDBNavigator::Resize() {
    LayoutButtons();
    TWinControl::Resize();
}

void TDBNavigator::LayoutButtons() {
    int Count = 0;
    for (size_t I = 0; I < FButtons.size(); ++I)
        if (FButtons[I] && FVisibleButtons.Contains(TNavigateBtn(I))) ++Count;
    // Also keeps the division below from dividing by zero.
    if (Count == 0) return;
    // The width left over by an even split goes one pixel at a time to the
    // first buttons, so the bar is filled to its edge.
    int W = ClientWidth() / Count, Extra = ClientWidth() % Count, X = 0;
    for (size_t I = 0; I < FButtons.size(); ++I) {
        TNavButton* B = FButtons[I];
        if (!B || !FVisibleButtons.Contains(TNavigateBtn(I))) continue;
        int BW = W + (Extra > 0 ? 1 : 0);
        if (Extra > 0) --Extra;
        B->SetBounds(X, 0, BW, ClientHeight());
        X += BW;
    }
}

void TDBNavigator::UpdateButtons() {
    // A closed dataset is treated like none at all. AtBOF, AtEOF and Empty then come out true and
    // the rest false, so all the buttons are disabled.
    TDataSet* D = FDataLink->Active() ? FDataLink->DataSet() : nullptr;
    bool Open = D != nullptr;
    bool AtBOF = !Open || D->BOF(), AtEOF = !Open || D->EOF();
    bool CanModify = Open && D->CanModify();
    bool Editing = Open && FDataLink->Editing();
    bool Empty = !Open || D->IsEmpty();
    using N = TNavigateBtn;
    auto Enable = [&](N Btn, bool On) {
        if (TNavButton* B = FButtons[size_t(Btn)]) B->SetEnabled(On);
    };
    Enable(N::nbFirst, !AtBOF);
    Enable(N::nbPrior, !AtBOF);
    Enable(N::nbNext, !AtEOF);
    Enable(N::nbLast, !AtEOF);
    Enable(N::nbInsert, CanModify);
    Enable(N::nbDelete, CanModify && !Empty);
    Enable(N::nbEdit, CanModify && !Editing);
    Enable(N::nbPost, Editing);
    Enable(N::nbCancel, Editing);
    Enable(N::nbRefresh, Open);
}

void TDBNavigator::BtnClick(TNavigateBtn Index) {
    TDataSource* S = DataSource();
    TDataSet* D = S ? S->DataSet() : nullptr;
    // Asked again here because a click does not prove that the dataset is open.
    if (!D || !D->Active()) return;
    auto Life = LifeToken();
    if (BeforeAction) {
        BeforeAction(this, Index);
        if (Life.expired()) return;
    }
    switch (Index) {
    case TNavigateBtn::nbFirst: D->First(); break;
    case TNavigateBtn::nbPrior: D->Prior(); break;
    case TNavigateBtn::nbNext: D->Next(); break;
    case TNavigateBtn::nbLast: D->Last(); break;
    case TNavigateBtn::nbInsert: D->Insert(); break;
    case TNavigateBtn::nbDelete:
        // Declining the question leaves the record alone but goes on past the switch, so OnClick
        // is still called.
        if (!FConfirmDelete || ConfirmMessage("Delete record?")) D->Delete();
        break;
    case TNavigateBtn::nbEdit: D->Edit(); break;
    case TNavigateBtn::nbPost: D->Post(); break;
    case TNavigateBtn::nbCancel: D->Cancel(); break;
    case TNavigateBtn::nbRefresh: D->Refresh(); break;
    }
    // Moving or posting can run application code that frees the navigator. An exception from the
    // dataset skips OnClick altogether.
    if (Life.expired()) return;
    if (OnClick) OnClick(this, Index);
}

} // namespace platform
