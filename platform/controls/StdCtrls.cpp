// The standard controls: the edit box (text, caret, selection) and the
// combo box (its items and its drop-down list).

#include "platform/controls/StdCtrls.h"

#include <algorithm>

#include "platform/controls/ControlsInternal.h"
#include "platform/core/UnicodeCase.h"

namespace platform {

namespace {

// The lower bound wins: if Hi were below Lo, the result would be Lo. Clamp(9, 0, 5) gives 5 and
// Clamp(-2, 0, 5) gives 0.
int Clamp(int V, int Lo, int Hi) { return std::max(Lo, std::min(V, Hi)); }

// A caret and a selection inside the text, on whole characters: a position
// inside a character goes to its start.
void FitSelection(const std::string& Text, int& Start, int& Length) {
    // Positions are byte counts, so the limit is the size in bytes and not the number of
    // characters.
    int Len = int(Text.size());
    // Start is fitted first, because the room left for Length depends on it.
    Start = detail::Utf8CharStart(Text, Clamp(Start, 0, Len));
    // The end is fitted rather than the length, and the length follows from it. Clamping to Len -
    // Start before adding keeps a huge Length from overflowing. In a text of "a" and a two-byte
    // character, Start 1 and Length 1 end at byte 2, inside that character; the end goes back to 1
    // and the selection is empty.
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

// The peer is detached here, while this class's fields and overrides still exist; by the time a
// base destructor runs they are gone.
TCustomEdit::~TCustomEdit() { DetachPeers(); }

std::unique_ptr<TControlPeer> TCustomEdit::CreatePeer(TWidgetSet& WS) { return WS.CreateEditPeer(*this); }

void TCustomEdit::Change() {
    if (OnChange) OnChange(this);
}

// Tells typed text from set text by FEditing, which Edited and SetSelText use to mark a text whose
// caret they have already stored. Without the mark the old selection could lie past the end of the
// new text, so it is reset.
void TCustomEdit::TextChanged() {
    // Set text puts the caret at the start; typed text brings its own.
    bool Typed = FEditing;
    // The mark is used up before Change runs: a text that an OnChange handler sets is then taken
    // as set by code and puts the caret at the start.
    FEditing = false;
    if (!Typed && (FSelStart != 0 || FSelLength != 0)) {
        FSelStart = 0;
        FSelLength = 0;
        // The peer showed the new text with the old selection.
        if (auto* P = PeerAs<TEditPeer>()) P->SelectionChanged();
    }
    // Change comes last, so OnChange finds the caret and selection already matching the new text.
    Change();
}

// The old length is dropped before the fitting, so the result is a bare caret: with the text
// "abc", 10 becomes 3.
void TCustomEdit::SetSelStart(int V) {
    FSelStart = V;
    FSelLength = 0;
    FitSelection(Text(), FSelStart, FSelLength);
    if (auto* P = PeerAs<TEditPeer>()) P->SelectionChanged();
}

// A negative length becomes 0, and one that reaches past the text is cut at its end: in "hello"
// with SelStart 3, a length of 9 becomes 2.
void TCustomEdit::SetSelLength(int V) {
    FSelLength = V;
    FitSelection(Text(), FSelStart, FSelLength);
    if (auto* P = PeerAs<TEditPeer>()) P->SelectionChanged();
}

// Relies on FSelStart staying within the text: substr throws std::out_of_range for a start beyond
// the size, though a start equal to it gives an empty string.
std::string TCustomEdit::SelText() const { return Text().substr(size_t(FSelStart), size_t(FSelLength)); }

// Builds the whole new text and moves the caret before setting it. With "hello", SelStart 1 and
// SelLength 3, inserting "ey" gives "heyo" with the caret at 3. ReadOnly and MaxLength are not
// consulted, and Modified stays as it is, since this is a change by code.
void TCustomEdit::SetSelText(const std::string& V) {
    std::string NewText = Text();
    NewText.replace(size_t(FSelStart), size_t(FSelLength), V);
    FSelStart += int(V.size());
    FSelLength = 0;
    // Replacing a selection with the same text changes only the selection, so Change does not run.
    if (NewText != Text()) {
        FEditing = true; // keeps the caret after the new text
        SetText(NewText);
        // TextChanged clears the mark when it runs; clearing it here as well keeps it from
        // reaching a later SetText if this one did not get that far.
        FEditing = false;
    }
    if (auto* P = PeerAs<TEditPeer>()) P->SelectionChanged();
}

// No fitting is needed: 0 and the text's size are character boundaries in themselves.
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
    // Negative values are brought to 0 before the comparison, so -5 on a box without a limit
    // counts as no change.
    V = std::max(V, 0);
    if (V == FMaxLength) return;
    FMaxLength = V;
    if (auto* P = PeerAs<TEditPeer>()) P->MaxLengthChanged();
}

// Takes what the peer reports after an edit. The selection is fitted to NewText, as Text() still
// returns the old one, and stored before the text goes in, so that OnChange sees the new caret.
void TCustomEdit::Edited(const std::string& NewText, int NewSelStart, int NewSelLength) {
    FitSelection(NewText, NewSelStart, NewSelLength);
    FSelStart = NewSelStart;
    FSelLength = NewSelLength;
    // The same text again means that at most the caret moved: neither Modified nor OnChange is
    // concerned.
    if (NewText == Text()) return;
    // Set before the text, so that an OnChange handler already reads Modified as true.
    FModified = true;
    // FEditing goes along as the mark by which TextChanged keeps the selection stored above.
    SetTextFromInput(NewText, FEditing);
}

void TCustomEdit::HandleInput(TInput& M) {
    auto Life = LifeToken();
    TWinControl::HandleInput(M);
    // A handler run by the inherited call may have freed this control; from then on no member may
    // be touched.
    if (Life.expired()) return;
    switch (M.Kind) {
    case TInputKind::TextEdited:
        Edited(M.Text, M.SelStart, M.SelLength);
        break;
    case TInputKind::SelectionEdited:
        // The move came from the peer, so it is stored without calling SelectionChanged back,
        // unlike in SetSelStart.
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
    // True while ItemsChanged sorts the list, so that a change reported by the sorting does not
    // start another sort.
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
    // Where the properties are set in this order, Items is filled before ItemIndex, which refuses
    // an index the list does not hold, and Text comes after ItemIndex, which replaces the text.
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

// The peer goes before the list it shows. The reset leaves FItems null while the list is
// destroyed, which is the case the first test in ItemsChanged covers.
TCustomComboBox::~TCustomComboBox() {
    DetachPeers();
    FItems.reset();
}

std::unique_ptr<TControlPeer> TCustomComboBox::CreatePeer(TWidgetSet& WS) { return WS.CreateComboBoxPeer(*this); }

TComboBoxPeer* TCustomComboBox::ComboPeer() const { return PeerAs<TComboBoxPeer>(); }

TStrings* TCustomComboBox::Items() const { return FItems.get(); }

void TCustomComboBox::SetItems(const TStrings* V) { FItems->Assign(V); }

// Runs on every change the list reports and brings sorting, index and peer in line, in that order.
// It leaves the text alone and raises no event of the combo box.
void TCustomComboBox::ItemsChanged() {
    if (!FItems) return; // construction or destruction
    // Sort may report a change and so enter this method again; Sorting makes that inner call skip
    // the sort and only check the index and tell the peer.
    if (FSorted && !FItems->Sorting) {
        TFlagScope S(FItems->Sorting, *this);
        FItems->Sort();
    }
    // The index is dropped only when it lies past the end: with three entries and index 2,
    // removing one leaves a count of 2 and the index becomes -1.
    if (FItemIndex >= FItems->Count()) FItemIndex = -1;
    if (auto* P = ComboPeer()) P->ItemsChanged();
}

void TCustomComboBox::SetItemIndex(int V) {
    // Checked before anything is stored, so a refused index leaves the selection and the text as
    // they were. With three entries, -1 to 2 pass.
    if (V < -1 || V >= FItems->Count())
        throw Exception("List index out of bounds (" + std::to_string(V) + ").");
    FItemIndex = V;
    {
        // While FSettingText is set, TextChanged stops after resetting the caret: it does not look
        // the text up again, so the index given here stands even among equal entries.
        TFlagScope S(FSettingText, *this);
        SetText(V >= 0 ? FItems->Get(V) : std::string());
    }
    if (auto* P = ComboPeer()) P->ItemIndexChanged();
}

void TCustomComboBox::SetStyle(TComboBoxStyle V) {
    if (V == FStyle) return;
    FStyle = V;
    if (auto* P = ComboPeer()) P->StyleChanged();
    // The text may have been typed freely under the old style. Running TextChanged makes it obey
    // the new one: a text found among the entries selects its entry, any other is emptied and the
    // index becomes -1.
    if (FStyle == TComboBoxStyle::csDropDownList) TextChanged();
}

void TCustomComboBox::SetDroppedDown(bool V) {
    if (V == FDroppedDown) return;
    if (V) {
        DropDown(); // fills the list; a failure leaves it closed
        // Set only after DropDown, so an OnDropDown handler still reads DroppedDown as false.
        FDroppedDown = true;
        if (auto* P = ComboPeer()) P->DroppedDownChanged();
    } else {
        // Cleared before CloseUp, so OnCloseUp sees the list closed and closing it again from
        // there does nothing.
        FDroppedDown = false;
        if (auto* P = ComboPeer()) P->DroppedDownChanged();
        CloseUp();
    }
}

void TCustomComboBox::SetDropDownCount(int V) {
    // Raised to 1 before the comparison, so 0 on a combo box already showing one line is no
    // change.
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
    // ItemsChanged does the sorting and tells the peer; switching Sorted off needs neither, as the
    // entries keep their order.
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

// Settles the caret, the text and the index after any change of the text. Text set by the combo
// box itself stops early, csDropDownList looks for a matching entry without raising Change, and in
// the other styles only typed text moves the index and raises Change.
void TCustomComboBox::TextChanged() {
    bool Typed = FTyping;
    // Used up before any handler can run, so that text set from OnChange is not mistaken for
    // typing.
    FTyping = false;
    if (!Typed && (FSelStart != 0 || FSelLength != 0)) {
        FSelStart = 0;
        FSelLength = 0;
        // The peer showed the new text with the old selection.
        if (auto* P = ComboPeer()) P->SelectionChanged();
    }
    // Whoever set the flag has already chosen the index and looks after the events, so nothing
    // more is done here.
    if (FSettingText) return;
    // The current entry is tried first, so among equal entries the selected one stays selected
    // instead of giving way to the one IndexOf finds.
    if (FStyle == TComboBoxStyle::csDropDownList) {
        // Only an entry can be shown.
        int I = FItemIndex >= 0 && FItems->Get(FItemIndex) == Text() ? FItemIndex : FItems->IndexOf(Text());
        FItemIndex = I;
        // The text becomes the entry's own string, or empty when none was found. The inner SetText
        // runs under FSettingText and so does not come back into this search.
        std::string T = I >= 0 ? FItems->Get(I) : std::string();
        if (T != Text()) {
            TFlagScope S(FSettingText, *this);
            SetText(T);
        }
        if (auto* P = ComboPeer()) P->ItemIndexChanged();
        return;
    }
    if (Typed) {
        // The first entry exactly equal to the text wins. With the entries "ab" and "abc", typing
        // "ab" selects 0, and going on to "abx" gives -1.
        FItemIndex = -1;
        for (int I = 0; I < FItems->Count(); ++I)
            if (FItems->Get(I) == Text()) {
                FItemIndex = I;
                break;
            }
        // Runs after the search, so OnChange reads an ItemIndex that fits the typed text.
        Change();
    }
}

// The selection is fitted to the new text and stored first, as TextChanged keeps it for typed
// text. When the text is unchanged only the selection is taken and no event follows.
void TCustomComboBox::Typed(const std::string& NewText, int NewSelStart, int NewSelLength) {
    FitSelection(NewText, NewSelStart, NewSelLength);
    FSelStart = NewSelStart;
    FSelLength = NewSelLength;
    if (NewText == Text()) return;
    SetTextFromInput(NewText, FTyping);
}

// The pick did not come from the peer, so DoPick has to tell it of the closing and of the new
// index.
void TCustomComboBox::PickItem(int Index) { DoPick(Index, false); }

// The shared path of a pick. FromPeer means the widget has made the pick itself: it is not told
// again, and the text goes in as input. The events are the same either way: CloseUp if the list
// was open, then Click, then DoSelect.
void TCustomComboBox::DoPick(int Index, bool FromPeer) {
    if (Index < 0 || Index >= FItems->Count())
        throw Exception("List index out of bounds (" + std::to_string(Index) + ").");
    // The list closes first, so Click sees it closed.
    auto Life = LifeToken();
    if (FDroppedDown) {
        // With the flag cleared here, a CloseUp message from the peer after the pick finds the
        // list closed and does not raise OnCloseUp a second time.
        FDroppedDown = false;
        if (!FromPeer)
            if (auto* P = ComboPeer()) P->DroppedDownChanged();
        CloseUp();
        // An OnCloseUp handler may have freed the combo box.
        if (Life.expired()) return;
    }
    FItemIndex = Index;
    {
        // Keeps TextChanged from searching or raising Change, so that a pick is reported by Click
        // and DoSelect alone.
        TFlagScope S(FSettingText, *this);
        if (FromPeer)
            SetTextFromInput(FItems->Get(Index));
        else
            SetText(FItems->Get(Index));
    }
    if (!FromPeer)
        if (auto* P = ComboPeer()) P->ItemIndexChanged();
    Click();
    // DoSelect reads members, so it must not run if the OnClick handler freed the control.
    if (Life.expired()) return;
    DoSelect();
}

// The selection moved inside the open list: the text follows it (also in the
// widget's text part, which the list does not update), and it clicks.
void TCustomComboBox::Highlight(int Index) {
    // An index outside the list is ignored here, where DoPick raises. The entry already selected
    // is skipped too, so it does not click twice while walking; DoPick has no such test, so
    // confirming that entry clicks again.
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
        // DoPick or SetDroppedDown may have closed the list already; the test keeps CloseUp to one
        // call per closing. The peer reported this itself and is not told.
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
        // With csDropDownList the text must be an entry's or empty, so typed text is not taken
        // over.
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

namespace platform {

// ---- Accelerators ----------------------------------------------------------

std::string StripAccelerator(const std::string& Caption) {
    // Copies the caption byte by byte: "&Save && E&xit" becomes "Save & Exit". A single ampersand
    // is dropped wherever it stands, also at the very end.
    std::string Out;
    for (size_t I = 0; I < Caption.size(); ++I) {
        if (Caption[I] == '&') {
            if (I + 1 < Caption.size() && Caption[I + 1] == '&') {
                Out += '&';
                // Steps over the second ampersand of the pair, which would otherwise be read as a
                // mark itself.
                ++I;
            }
            continue;
        }
        Out += Caption[I];
    }
    return Out;
}

std::string AcceleratorOf(const std::string& Caption) {
    // Stops one byte before the end, since a mark needs a character after it; an ampersand at the
    // end marks nothing. Writing I + 1 < size also holds for an empty caption, where size - 1
    // would wrap around.
    for (size_t I = 0; I + 1 < Caption.size(); ++I) {
        if (Caption[I] != '&') continue;
        if (Caption[I + 1] == '&') {
            // A pair is passed as a whole, so "R&&D &Run" gives "r" and not "d". The first real
            // mark decides.
            ++I;
            continue;
        }
        int Start = int(I + 1);
        // The whole UTF-8 character is taken, which may be several bytes long.
        std::string Ch = Caption.substr(size_t(Start), size_t(detail::Utf8CharSize(Caption, Start)));
        // Only a single-byte letter is lowered here; IsAccelerator leaves the case of other
        // characters to UnicodeSameText.
        if (Ch.size() == 1 && Ch[0] >= 'A' && Ch[0] <= 'Z') Ch[0] = char(Ch[0] - 'A' + 'a');
        return Ch;
    }
    return {};
}

bool IsAccelerator(const std::string& Ch, const std::string& Caption) {
    std::string A = AcceleratorOf(Caption);
    // The tests for empty strings keep an empty input from matching a caption that has no
    // accelerator.
    return !A.empty() && !Ch.empty() && UnicodeSameText(Ch, A);
}

// ---- TCustomLabel, TLabel --------------------------------------------------

VELT_PUBLISHED(TCustomLabel, TControl, P) {}

VELT_PUBLISHED_GROUP(PublishLabelProperties, TCustomLabel, P) {
    using T = TCustomLabel;
    P.Enum<TAlignment>("Alignment", &T::Alignment, &T::SetAlignment)
     .Bool("AutoSize", &T::AutoSize, &T::SetAutoSize)
     .Text("Caption", &T::Caption, &T::SetCaption)
     .Ref<TWinControl>("FocusControl", &T::FocusControl, &T::SetFocusControl)
     .Bool("ShowAccelChar", &T::ShowAccelChar, &T::SetShowAccelChar)
     .Bool("Transparent", &T::Transparent, &T::SetTransparent)
     .Bool("WordWrap", &T::WordWrap, &T::SetWordWrap);
}

VELT_PUBLISHED(TLabel, TCustomLabel, P) { PublishLabelProperties(P); }

TCustomLabel::TCustomLabel(TComponent* AOwner) : TControl(AOwner) {
    SetBounds(0, 0, 65, 17);
    SetColor(clBtnFace);
}

TCustomLabel::~TCustomLabel() { DetachPeers(); }

std::unique_ptr<TControlPeer> TCustomLabel::CreatePeer(TWidgetSet& WS) { return WS.CreateLabelPeer(*this); }

std::string TCustomLabel::DisplayText() const { return FShowAccelChar ? StripAccelerator(Caption()) : Caption(); }

// The peer hears of the new look first, because AdjustBounds then asks that same peer to measure
// the text.
void TCustomLabel::LayoutChanged() {
    if (auto* P = PeerAs<TLabelPeer>()) P->LayoutChanged();
    if (FAutoSize) AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetAlignment(TAlignment V) {
    if (V == FAlignment) return;
    FAlignment = V;
    LayoutChanged();
}

void TCustomLabel::SetAutoSize(bool V) {
    if (V == FAutoSize) return;
    FAutoSize = V;
    // Switching it off leaves the label at its present size.
    if (V) AdjustBounds();
}

void TCustomLabel::SetWordWrap(bool V) {
    if (V == FWordWrap) return;
    FWordWrap = V;
    LayoutChanged();
}

void TCustomLabel::SetTransparent(bool V) {
    if (V == FTransparent) return;
    FTransparent = V;
    LayoutChanged();
}

void TCustomLabel::SetShowAccelChar(bool V) {
    if (V == FShowAccelChar) return;
    FShowAccelChar = V;
    LayoutChanged();
}

void TCustomLabel::SetFocusControl(TWinControl* V) {
    if (V == FFocusControl) return;
    // The label asks for notice only from its current control: the old one is released before the
    // new one is registered. Without the registration FFocusControl would keep pointing at a freed
    // control.
    if (FFocusControl) RemoveFreeNotification(FFocusControl);
    FFocusControl = V;
    if (V) FreeNotification(V);
    LayoutChanged();
}

void TCustomLabel::Notification(TComponent* AComponent, TOperation Operation) {
    TControl::Notification(AComponent, Operation);
    // Notices can concern other components too, so the address is compared; the pointer is only
    // cleared, not followed.
    if (Operation == TOperation::opRemove && AComponent == FFocusControl) {
        FFocusControl = nullptr;
        if (auto* P = PeerAs<TLabelPeer>()) P->LayoutChanged();
    }
}

void TCustomLabel::TextChanged() {
    TControl::TextChanged();
    if (FAutoSize) AdjustBounds();
    Invalidate();
}

void TCustomLabel::FontChanged() {
    TControl::FontChanged();
    if (FAutoSize) AdjustBounds();
}

void TCustomLabel::AdjustBounds() {
    if (IsLoading()) return;
    std::string T = DisplayText();
    // 0 stands for no limit, which the estimate below also tests for.
    int MaxWidth = FWordWrap ? Width() : 0;
    int W = 0, H = 0;
    auto* P = PeerAs<TLabelPeer>();
    if (!P || !P->MeasureText(T.empty() ? std::string(" ") : T, MaxWidth, W, H)) {
        // Without a widget to measure: the font's height per line and about
        // half of it per character.
        int FontH = std::max(1, Font()->Height() < 0 ? -Font()->Height() : Font()->Height());
        // Half the font height, rounded up: a height of 11 counts 6 pixels per character.
        int CharW = std::max(1, (FontH + 1) / 2);
        int Lines = 1, Longest = 0, Cur = 0;
        // Counts characters and not bytes, so accented text is not estimated too wide. Longest
        // ends as the length of the longest line.
        for (const std::string& Ch : detail::Utf8Chars(T)) {
            if (Ch == "\n") {
                ++Lines;
                Cur = 0;
                continue;
            }
            Longest = std::max(Longest, ++Cur);
        }
        W = Longest * CharW;
        if (MaxWidth > 0 && W > MaxWidth) {
            // Adds the further lines the longest line needs when broken. At 120 pixels and a limit
            // of 50, 119 / 50 adds 2, which makes three lines of at most 50 pixels.
            Lines += (W - 1) / MaxWidth;
            W = MaxWidth;
        }
        // A quarter of the height and one pixel are added as spacing: a font height of 11 gives 14
        // per line, so 42 for three lines.
        H = Lines * (FontH + FontH / 4 + 1);
    }
    // With WordWrap the width is kept even if the text came out narrower, so the alignment below
    // then moves nothing.
    if (FWordWrap) W = Width();
    // A right-aligned label keeps its right edge, a centred one its middle.
    int L = Left();
    // With Left 10, Width 65 and a new width of 40, a right-aligned label moves to 35 and still
    // ends at 75; a centred one moves to 22.
    if (FAlignment == TAlignment::taRightJustify) L = Left() + Width() - W;
    else if (FAlignment == TAlignment::taCenter) L = Left() + (Width() - W) / 2;
    SetBounds(L, Top(), W, H);
}

bool TCustomLabel::DialogChar(const std::string& Ch) {
    if (!FFocusControl || !FShowAccelChar || !Enabled() || !Showing() || !IsAccelerator(Ch, Caption())) return false;
    // False leaves the character unused, so it is not swallowed when the control cannot take the
    // focus.
    if (!FFocusControl->CanFocus()) return false;
    FFocusControl->SetFocus();
    return true;
}

std::vector<TCustomLabel*> LabelsOf(const TWinControl& Control) {
    std::vector<TCustomLabel*> Out;
    std::vector<const TControl*> Stack{Control.Root()};
    while (!Stack.empty()) {
        const TControl* C = Stack.back();
        Stack.pop_back();
        if (auto* L = dynamic_cast<const TCustomLabel*>(C); L && L->FocusControl() == &Control)
            Out.push_back(const_cast<TCustomLabel*>(L));
        // The children are pushed last to first, so the first is popped next, and all inside it
        // before its sibling. This gives the order of the form's controls without recursion.
        if (auto* W = dynamic_cast<const TWinControl*>(C))
            for (int I = W->ControlCount() - 1; I >= 0; --I) Stack.push_back(W->Controls(I));
    }
    return Out;
}

// ---- TCustomCheckBox, TCheckBox --------------------------------------------

VELT_PUBLISHED(TCustomCheckBox, TWinControl, P) {}

VELT_PUBLISHED_GROUP(PublishCheckBoxProperties, TCustomCheckBox, P) {
    using T = TCustomCheckBox;
    P.Enum<TAlignment>("Alignment", &T::Alignment, &T::SetAlignment)
     .Bool("AllowGrayed", &T::AllowGrayed, &T::SetAllowGrayed)
     .Text("Caption", &T::Caption, &T::SetCaption)
     // State says all that Checked does: only one of them is stored.
     .Bool("Checked", &T::Checked, &T::SetChecked)
     .StoredIf([](const T&) { return false; })
     .Enum<TCheckBoxState>("State", &T::State, &T::SetState);
}

VELT_PUBLISHED(TCheckBox, TCustomCheckBox, P) { PublishCheckBoxProperties(P); }

TCustomCheckBox::TCustomCheckBox(TComponent* AOwner) : TWinControl(AOwner) {
    // The widget reports its clicks (mouse or Space) itself: a release is no click here.
    SetControlStyle({TControlStyleItem::csCaptureMouse, TControlStyleItem::csDoubleClicks});
    SetBounds(0, 0, 97, 17);
    SetTabStop(true);
    SetColor(clBtnFace);
}

TCustomCheckBox::~TCustomCheckBox() { DetachPeers(); }

std::unique_ptr<TControlPeer> TCustomCheckBox::CreatePeer(TWidgetSet& WS) { return WS.CreateCheckBoxPeer(*this); }

// The one place where FState changes. The refusal comes before any change, and Click comes last,
// so OnClick sees the new state stored and the peer already told.
void TCustomCheckBox::ApplyState(TCheckBoxState V, bool Notify) {
    // A descendant may show a value as grayed (none) whatever the user may choose.
    if (Notify && V == TCheckBoxState::cbGrayed && !FAllowGrayed)
        throw Exception("TCustomCheckBox.SetState() The grayed state needs AllowGrayed.");
    // Setting the state it already has raises no OnClick.
    if (V == FState) return;
    FState = V;
    if (auto* P = PeerAs<TCheckBoxPeer>()) P->StateChanged();
    Invalidate();
    if (Notify) Click();
}

// Toggle, SetChecked and SetAllowGrayed all go through this virtual method, so an override sees
// those changes too; SetStateQuietly bypasses it.
void TCustomCheckBox::SetState(TCheckBoxState V) { ApplyState(V, true); }

void TCustomCheckBox::SetStateQuietly(TCheckBoxState V) { ApplyState(V, false); }

void TCustomCheckBox::SetAllowGrayed(bool V) {
    if (V == FAllowGrayed) return;
    FAllowGrayed = V;
    // Without it the box can only be checked or not.
    if (!V && FState == TCheckBoxState::cbGrayed) SetState(TCheckBoxState::cbUnchecked);
    if (auto* P = PeerAs<TCheckBoxPeer>()) P->StateChanged();
}

void TCustomCheckBox::SetAlignment(TAlignment V) {
    if (V == FAlignment) return;
    FAlignment = V;
    if (auto* P = PeerAs<TCheckBoxPeer>()) P->StateChanged();
    Invalidate();
}

void TCustomCheckBox::Toggle() {
    switch (FState) {
    case TCheckBoxState::cbUnchecked:
        SetState(TCheckBoxState::cbChecked);
        break;
    case TCheckBoxState::cbChecked:
        // Without AllowGrayed the grayed step has to be left out, as SetState would raise.
        SetState(FAllowGrayed ? TCheckBoxState::cbGrayed : TCheckBoxState::cbUnchecked);
        break;
    // Can occur without AllowGrayed as well, through SetStateQuietly; the next click then unchecks
    // the box.
    case TCheckBoxState::cbGrayed:
        SetState(TCheckBoxState::cbUnchecked);
        break;
    }
}

bool TCustomCheckBox::DialogChar(const std::string& Ch) {
    if (!IsAccelerator(Ch, Caption()) || !CanFocus() || !Showing()) return TWinControl::DialogChar(Ch);
    auto Life = LifeToken();
    SetFocus();
    // Handlers run by the change of focus may free the box or send the focus elsewhere; it is
    // toggled only if it is still there and has the focus.
    if (!Life.expired() && Focused()) Toggle();
    // The accelerator matched, so the character counts as used even when the box was not toggled.
    return true;
}

void TCustomCheckBox::HandleInput(TInput& M) {
    if (M.Kind == TInputKind::Click) {
        // Toggle reaches Click through SetState, so the message ends here and OnClick is raised
        // once for the new state.
        Toggle();
        return;
    }
    TWinControl::HandleInput(M);
}

} // namespace platform

namespace platform {

// ---- TButton ---------------------------------------------------------------

VELT_PUBLISHED(TButton, TWinControl, P) {
    P.Text("Caption", &TButton::Caption, &TButton::SetCaption)
     .Bool("Cancel", &TButton::Cancel, &TButton::SetCancel)
     .Bool("Default", &TButton::Default, &TButton::SetDefault);
}

TButton::TButton(TComponent* AOwner) : TWinControl(AOwner) {
    // The widget reports its clicks (mouse or Space) itself: a release is no click here.
    SetControlStyle({TControlStyleItem::csCaptureMouse, TControlStyleItem::csDoubleClicks});
    SetBounds(0, 0, 75, 25);
    SetTabStop(true);
    SetColor(clBtnFace);
}

TButton::~TButton() { DetachPeers(); }

std::unique_ptr<TControlPeer> TButton::CreatePeer(TWidgetSet& WS) { return WS.CreatePushButtonPeer(*this); }

void TButton::SetDefault(bool V) {
    if (V == FDefault) return;
    // Only this button's flag changes: a button that was the default before keeps its own.
    FDefault = V;
    if (auto* P = PeerAs<TPushButtonPeer>()) P->StateChanged();
}

void TButton::SetCancel(bool V) {
    if (V == FCancel) return;
    FCancel = V;
    if (auto* P = PeerAs<TPushButtonPeer>()) P->StateChanged();
}

bool TButton::DialogChar(const std::string& Ch) {
    // A character that is not for this button, or comes while it cannot be used, goes on to the
    // inherited handling.
    if (!IsAccelerator(Ch, Caption()) || !CanFocus() || !Showing()) return TWinControl::DialogChar(Ch);
    Click();
    // Nothing of the button is touched after Click, whose handler may free it, for instance along
    // with its form.
    return true;
}

void TButton::HandleInput(TInput& M) {
    if (M.Kind == TInputKind::Click) {
        Click();
        // Returns at once for the same reason: the inherited call would use a button that its
        // OnClick handler may have freed.
        return;
    }
    TWinControl::HandleInput(M);
}

} // namespace platform
