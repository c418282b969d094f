// The standard controls: the edit box (text, caret, selection) and the
// combo box (its items and its drop-down list).

#include "platform/controls/StdCtrls.h"

#include <algorithm>

#include "platform/controls/ControlsInternal.h"

namespace platform {

namespace {

int Clamp(int V, int Lo, int Hi) { return std::max(Lo, std::min(V, Hi)); }

// A caret and a selection inside the text, on whole characters: a position
// inside a character goes to its start.
void FitSelection(const std::string& Text, int& Start, int& Length) {
    int Len = int(Text.size());
    Start = detail::Utf8CharStart(Text, Clamp(Start, 0, Len));
    Length = detail::Utf8CharStart(Text, Start + Clamp(Length, 0, Len - Start)) - Start;
}

} // namespace

// ---- TCustomEdit, TEdit ----------------------------------------------------

VELT_PUBLISHED(TCustomEdit, TWinControl, P) {}

VELT_PUBLISHED_GROUP(PublishEditProperties, TCustomEdit, P) {
    P.Int("MaxLength", &TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength)
     .Bool("ReadOnly", &TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly)
     .Text("Text", &TCustomEdit::Text, &TCustomEdit::SetText)
     .Event<TNotifyEvent>("OnChange", &TCustomEdit::OnChange);
}

VELT_PUBLISHED(TEdit, TCustomEdit, P) { PublishEditProperties(P); }

TCustomEdit::TCustomEdit(TComponent* AOwner) : TWinControl(AOwner) {
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetColor(clWindow);
}

TCustomEdit::~TCustomEdit() { DetachPeers(); }

std::unique_ptr<TControlPeer> TCustomEdit::CreatePeer(TWidgetSet& WS) { return WS.CreateEditPeer(*this); }

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

void TCustomEdit::TextChanged() {
    // Set text puts the caret at the start; typed text brings its own.
    bool Typed = FEditing;
    FEditing = false;
    if (!Typed) {
        FSelStart = 0;
        FSelLength = 0;
    }
    Change();
}

void TCustomEdit::SetSelStart(int V) {
    FSelStart = V;
    FSelLength = 0;
    FitSelection(Text(), FSelStart, FSelLength);
    if (auto* P = PeerAs<TEditPeer>()) P->SelectionChanged();
}

void TCustomEdit::SetSelLength(int V) {
    FSelLength = V;
    FitSelection(Text(), FSelStart, FSelLength);
    if (auto* P = PeerAs<TEditPeer>()) P->SelectionChanged();
}

std::string TCustomEdit::SelText() const { return Text().substr(size_t(FSelStart), size_t(FSelLength)); }

void TCustomEdit::SetSelText(const std::string& V) {
    std::string NewText = Text();
    NewText.replace(size_t(FSelStart), size_t(FSelLength), V);
    FSelStart += int(V.size());
    FSelLength = 0;
    if (NewText != Text()) {
        FEditing = true; // keeps the caret after the new text
        SetText(NewText);
        FEditing = false;
    }
    if (auto* P = PeerAs<TEditPeer>()) P->SelectionChanged();
}

void TCustomEdit::SelectAll() {
    FSelStart = 0;
    FSelLength = int(Text().size());
    if (auto* P = PeerAs<TEditPeer>()) P->SelectionChanged();
}

void TCustomEdit::SetReadOnly(bool V) {
    if (V == FReadOnly) return;
    FReadOnly = V;
    if (auto* P = PeerAs<TEditPeer>()) P->ReadOnlyChanged();
}

void TCustomEdit::SetMaxLength(int V) {
    V = std::max(V, 0);
    if (V == FMaxLength) return;
    FMaxLength = V;
    if (auto* P = PeerAs<TEditPeer>()) P->MaxLengthChanged();
}

void TCustomEdit::Edited(const std::string& NewText, int NewSelStart, int NewSelLength) {
    FitSelection(NewText, NewSelStart, NewSelLength);
    FSelStart = NewSelStart;
    FSelLength = NewSelLength;
    if (NewText == Text()) return;
    FModified = true;
    SetTextFromInput(NewText, FEditing);
}

void TCustomEdit::HandleInput(TInput& M) {
    auto Life = LifeToken();
    TWinControl::HandleInput(M);
    if (Life.expired()) return;
    switch (M.Kind) {
    case TInputKind::TextEdited:
        Edited(M.Text, M.SelStart, M.SelLength);
        break;
    case TInputKind::SelectionEdited:
        FSelStart = M.SelStart;
        FSelLength = M.SelLength;
        FitSelection(Text(), FSelStart, FSelLength);
        break;
    default:
        break;
    }
}

// ---- TCustomComboBox, TComboBox --------------------------------------------

// The entries tell their combo box of every change.
class TCustomComboBox::TItems : public TStringList {
public:
    explicit TItems(TCustomComboBox& Owner) : FOwner(Owner) {}
    TPersistent* GetOwner() const override { return &FOwner; }
    bool Sorting = false;

protected:
    void Changed() override {
        TStringList::Changed();
        FOwner.ItemsChanged();
    }

private:
    TCustomComboBox& FOwner;
};

VELT_PUBLISHED(TCustomComboBox, TWinControl, P) {}

VELT_PUBLISHED_GROUP(PublishComboBoxProperties, TCustomComboBox, P) {
    using T = TCustomComboBox;
    P.Enum<TComboBoxStyle>("Style", &T::Style, &T::SetStyle)
     .Int("DropDownCount", &T::DropDownCount, &T::SetDropDownCount)
     .Int("MaxLength", &T::MaxLength, &T::SetMaxLength)
     .Bool("Sorted", &T::Sorted, &T::SetSorted)
     .Strings("Items", &T::Items)
     .Int("ItemIndex", &T::ItemIndex, &T::SetItemIndex)
     .Text("Text", &T::Text, &T::SetText)
     .Event<TNotifyEvent>("OnChange", &T::OnChange)
     .Event<TNotifyEvent>("OnCloseUp", &T::OnCloseUp)
     .Event<TNotifyEvent>("OnDropDown", &T::OnDropDown)
     .Event<TNotifyEvent>("OnSelect", &T::OnSelect);
}

VELT_PUBLISHED(TComboBox, TCustomComboBox, P) { PublishComboBoxProperties(P); }

TCustomComboBox::TCustomComboBox(TComponent* AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TItems>(*this)) {
    // A combo box clicks when an entry is picked, not on every release.
    SetControlStyle({TControlStyleItem::csCaptureMouse, TControlStyleItem::csDoubleClicks});
    SetBounds(0, 0, 145, 21);
    SetTabStop(true);
    SetColor(clWindow);
}

TCustomComboBox::~TCustomComboBox() {
    DetachPeers();
    FItems.reset();
}

std::unique_ptr<TControlPeer> TCustomComboBox::CreatePeer(TWidgetSet& WS) { return WS.CreateComboBoxPeer(*this); }

TComboBoxPeer* TCustomComboBox::ComboPeer() const { return PeerAs<TComboBoxPeer>(); }

TStrings* TCustomComboBox::Items() const { return FItems.get(); }

void TCustomComboBox::SetItems(const TStrings* V) { FItems->Assign(V); }

void TCustomComboBox::ItemsChanged() {
    if (!FItems) return; // construction or destruction
    if (FSorted && !FItems->Sorting) {
        TFlagScope S(FItems->Sorting, *this);
        FItems->Sort();
    }
    if (FItemIndex >= FItems->Count()) FItemIndex = -1;
    if (auto* P = ComboPeer()) P->ItemsChanged();
}

void TCustomComboBox::SetItemIndex(int V) {
    if (V < -1 || V >= FItems->Count())
        throw Exception("List index out of bounds (" + std::to_string(V) + ").");
    FItemIndex = V;
    {
        TFlagScope S(FSettingText, *this);
        SetText(V >= 0 ? FItems->Get(V) : std::string());
    }
    if (auto* P = ComboPeer()) P->ItemIndexChanged();
}

void TCustomComboBox::SetStyle(TComboBoxStyle V) {
    if (V == FStyle) return;
    FStyle = V;
    if (auto* P = ComboPeer()) P->StyleChanged();
    if (FStyle == TComboBoxStyle::csDropDownList) TextChanged();
}

void TCustomComboBox::SetDroppedDown(bool V) {
    if (V == FDroppedDown) return;
    if (V) {
        DropDown(); // fills the list; a failure leaves it closed
        FDroppedDown = true;
        if (auto* P = ComboPeer()) P->DroppedDownChanged();
    } else {
        FDroppedDown = false;
        if (auto* P = ComboPeer()) P->DroppedDownChanged();
        CloseUp();
    }
}

void TCustomComboBox::SetDropDownCount(int V) {
    V = std::max(V, 1);
    if (V == FDropDownCount) return;
    FDropDownCount = V;
    if (auto* P = ComboPeer()) P->DropDownCountChanged();
}

void TCustomComboBox::SetMaxLength(int V) {
    V = std::max(V, 0);
    if (V == FMaxLength) return;
    FMaxLength = V;
    if (auto* P = ComboPeer()) P->MaxLengthChanged();
}

void TCustomComboBox::SetSorted(bool V) {
    if (V == FSorted) return;
    FSorted = V;
    if (V) ItemsChanged();
}

void TCustomComboBox::SetSelStart(int V) {
    FSelStart = V;
    FSelLength = 0;
    FitSelection(Text(), FSelStart, FSelLength);
    if (auto* P = ComboPeer()) P->SelectionChanged();
}

void TCustomComboBox::SetSelLength(int V) {
    FSelLength = V;
    FitSelection(Text(), FSelStart, FSelLength);
    if (auto* P = ComboPeer()) P->SelectionChanged();
}

void TCustomComboBox::SelectAll() {
    FSelStart = 0;
    FSelLength = int(Text().size());
    if (auto* P = ComboPeer()) P->SelectionChanged();
}

void TCustomComboBox::DropDown() {
    if (OnDropDown) OnDropDown(this);
}

void TCustomComboBox::CloseUp() {
    if (OnCloseUp) OnCloseUp(this);
}

void TCustomComboBox::Change() {
    if (OnChange) OnChange(this);
}

void TCustomComboBox::DoSelect() {
    if (OnSelect)
        OnSelect(this);
    else
        Change();
}

void TCustomComboBox::TextChanged() {
    bool Typed = FTyping;
    FTyping = false;
    if (!Typed) {
        FSelStart = 0;
        FSelLength = 0;
    }
    if (FSettingText) return;
    if (FStyle == TComboBoxStyle::csDropDownList) {
        // Only an entry can be shown.
        int I = FItemIndex >= 0 && FItems->Get(FItemIndex) == Text() ? FItemIndex : FItems->IndexOf(Text());
        FItemIndex = I;
        std::string T = I >= 0 ? FItems->Get(I) : std::string();
        if (T != Text()) {
            TFlagScope S(FSettingText, *this);
            SetText(T);
        }
        if (auto* P = ComboPeer()) P->ItemIndexChanged();
        return;
    }
    if (Typed) {
        FItemIndex = -1;
        for (int I = 0; I < FItems->Count(); ++I)
            if (FItems->Get(I) == Text()) {
                FItemIndex = I;
                break;
            }
        Change();
    }
}

void TCustomComboBox::Typed(const std::string& NewText, int NewSelStart, int NewSelLength) {
    FitSelection(NewText, NewSelStart, NewSelLength);
    FSelStart = NewSelStart;
    FSelLength = NewSelLength;
    if (NewText == Text()) return;
    SetTextFromInput(NewText, FTyping);
}

void TCustomComboBox::PickItem(int Index) { DoPick(Index, false); }

void TCustomComboBox::DoPick(int Index, bool FromPeer) {
    if (Index < 0 || Index >= FItems->Count())
        throw Exception("List index out of bounds (" + std::to_string(Index) + ").");
    // The list closes first, so Click sees it closed.
    auto Life = LifeToken();
    if (FDroppedDown) {
        FDroppedDown = false;
        if (!FromPeer)
            if (auto* P = ComboPeer()) P->DroppedDownChanged();
        CloseUp();
        if (Life.expired()) return;
    }
    FItemIndex = Index;
    {
        TFlagScope S(FSettingText, *this);
        if (FromPeer)
            SetTextFromInput(FItems->Get(Index));
        else
            SetText(FItems->Get(Index));
    }
    if (!FromPeer)
        if (auto* P = ComboPeer()) P->ItemIndexChanged();
    Click();
    if (Life.expired()) return;
    DoSelect();
}

// The selection moved inside the open list: the text follows it (also in the
// widget's text part, which the list does not update), and it clicks.
void TCustomComboBox::Highlight(int Index) {
    if (Index < 0 || Index >= FItems->Count() || Index == FItemIndex) return;
    FItemIndex = Index;
    {
        TFlagScope S(FSettingText, *this);
        SetText(FItems->Get(Index));
    }
    auto Life = LifeToken();
    Click();
    if (Life.expired()) return;
    DoSelect();
}

void TCustomComboBox::HandleInput(TInput& M) {
    auto Life = LifeToken();
    TWinControl::HandleInput(M);
    if (Life.expired()) return;
    switch (M.Kind) {
    case TInputKind::DropDown:
        SetDroppedDown(true);
        break;
    case TInputKind::CloseUp:
        if (FDroppedDown) {
            FDroppedDown = false;
            CloseUp();
        }
        break;
    case TInputKind::PickItem:
        DoPick(M.Index, true);
        break;
    case TInputKind::HighlightItem:
        Highlight(M.Index);
        break;
    case TInputKind::TextEdited:
        if (FStyle != TComboBoxStyle::csDropDownList) Typed(M.Text, M.SelStart, M.SelLength);
        break;
    case TInputKind::SelectionEdited:
        FSelStart = M.SelStart;
        FSelLength = M.SelLength;
        FitSelection(Text(), FSelStart, FSelLength);
        break;
    default:
        break;
    }
}

} // namespace platform
