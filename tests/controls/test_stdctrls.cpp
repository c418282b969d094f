// The edit box and the combo box: their state and the order of their events
// (typing and picking through a widget set are in test_input.cpp).
#include <gtest/gtest.h>

#include "ControlProbes.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Streaming.h"

using namespace platform;
using veltws::TLoggedCombo;

namespace {


} // namespace

// ---- Edit ------------------------------------------------------------------

TEST(Edit, ChangeOnEverySetText) {
    // Made without an owner, so the edit on the stack is not freed a second time by one.
    TEdit E(nullptr);
    std::vector<std::string> Seen;
    E.OnChange = [&](TObject* S) { Seen.push_back(static_cast<TEdit*>(S)->Text()); };
    E.SetText("one");
    E.SetText("one"); // the same text is no change
    E.SetText("two");
    E.Clear();
    EXPECT_EQ(Seen, (std::vector<std::string>{"one", "two", ""}));
    // Text set from code raises OnChange but does not count as a user's edit.
    EXPECT_FALSE(E.Modified());
}

TEST(Edit, SelectionReplacesAndSetTextResetsIt) {
    TEdit E(nullptr);
    E.SetText("Smithers");
    EXPECT_EQ(E.SelStart(), 0);
    E.SetSelStart(3);
    // From position 3 the 8 characters of Smithers leave 5, so a length of 20 is cut to 5 and the
    // selection is "thers".
    E.SetSelLength(20);
    EXPECT_EQ(E.SelLength(), 5);
    EXPECT_EQ(E.SelText(), "thers");
    int Changes = 0;
    int CaretSeen = -1;
    E.OnChange = [&](TObject*) {
        ++Changes;
        // Read inside the handler, because the caret must already be in place when the event
        // comes. "Smi" plus "th" puts it at 3 + 2 = 5.
        CaretSeen = E.SelStart();
    };
    E.SetSelText("th");
    EXPECT_EQ(E.Text(), "Smith");
    EXPECT_EQ(Changes, 1);
    EXPECT_EQ(CaretSeen, 5);
    E.SelectAll();
    THeadlessWidgetSet::Type(E, "x"); // typing replaces the selection
    EXPECT_EQ(E.Text(), "x");
}

TEST(Edit, TextFromTheWidgetIsStoredAndChangesOnce) {
    TEdit E(nullptr);
    int Changes = 0;
    E.OnChange = [&](TObject*) { ++Changes; };
    // The message carries the whole text together with the caret, as a widget reports it after
    // typing. The edit compares it with what it holds, which is why sending it twice gives one
    // OnChange.
    TInput M = TInput::TextMessage("abc", 3, 0);
    E.Input(M);
    E.Input(M); // the same text again is no change
    EXPECT_EQ(E.Text(), "abc");
    EXPECT_EQ(E.SelStart(), 3);
    EXPECT_EQ(Changes, 1);
}

// ---- Combo box -------------------------------------------------------------

TEST(Combo, StartsEditableWithEightLines) {
    TComboBox C(nullptr);
    EXPECT_EQ(C.Style(), TComboBoxStyle::csDropDown);
    EXPECT_EQ(C.DropDownCount(), 8);
    EXPECT_EQ(C.ItemIndex(), -1);
    EXPECT_FALSE(C.DroppedDown());
}

// Choosing an entry from code copies its text but stays silent. The link between index and text is
// loose in this style: setting index -1 empties the text, whereas setting a text, or clearing the
// list, leaves the other side alone.
TEST(Combo, ItemIndexSetsTheTextWithoutEvents) {
    TComboBox C(nullptr);
    C.Items()->Add("a");
    C.Items()->Add("b");
    int Events = 0;
    // Both events get the same counter, so either one firing would show in the total.
    C.OnChange = C.OnClick = [&](TObject*) { ++Events; };
    C.SetItemIndex(1);
    EXPECT_EQ(C.Text(), "b");
    C.SetItemIndex(-1);
    EXPECT_EQ(C.Text(), "");
    EXPECT_EQ(Events, 0);
    // Two entries allow indexes 0 and 1, with -1 for none; 2 is refused by an exception.
    EXPECT_THROW(C.SetItemIndex(2), Exception);
    C.SetItemIndex(0);
    C.SetText("typed elsewhere"); // set text keeps the selected entry
    EXPECT_EQ(C.ItemIndex(), 0);
    C.Items()->Clear();
    EXPECT_EQ(C.ItemIndex(), -1);
    EXPECT_EQ(C.Text(), "typed elsewhere");
}

TEST(Combo, DroppedDownCallsDropDownJustBeforeTheListOpens) {
    TLoggedCombo C(nullptr);
    std::vector<std::string>& Log = C.Log;
    C.OnDropDown = [&](TObject*) { Log.push_back("OnDropDown"); };
    C.SetDroppedDown(true);
    EXPECT_TRUE(C.DroppedDown());
    // The DropDown method runs first and sees the list closed and still empty; the event follows
    // it. Entries can thus be filled in at the last moment, which is how the next test finds one
    // at index 2 without adding it.
    EXPECT_EQ(Log, (std::vector<std::string>{"DropDown dropped=0 items=0", "OnDropDown"}));
    C.SetDroppedDown(false);
    EXPECT_EQ(Log.back(), "CloseUp");
    C.FailDropDown = true;
    // When the filling throws, the exception reaches the caller and the combo must stay closed
    // instead of half open.
    EXPECT_THROW(C.SetDroppedDown(true), Exception);
    EXPECT_FALSE(C.DroppedDown());
}

TEST(Combo, APickFromCodeClosesTheListSetsTheTextThenClicks) {
    TLoggedCombo C(nullptr);
    std::vector<std::string>& Log = C.Log;
    int Changes = 0;
    C.OnChange = [&](TObject*) { ++Changes; };
    C.SetDroppedDown(true);
    // Drops what opening the list logged, so that the next check sees the pick alone.
    Log.clear();
    C.PickItem(2);
    // By the time Click runs the list is closed and both text and index are the new ones, so a
    // handler can rely on them.
    EXPECT_EQ(Log, (std::vector<std::string>{"CloseUp", "Click text=gamma index=2 dropped=0"}));
    EXPECT_EQ(Changes, 1); // Select without OnSelect
    EXPECT_THROW(C.PickItem(5), Exception);
}

// In this style the text must be one of the entries. A set text is looked up without regard to
// case and takes the entry's spelling, so "two" becomes "Two"; a text that matches none clears
// both text and index.
TEST(Combo, ListOnlyStyleShowsOnlyEntries) {
    TComboBox C(nullptr);
    C.Items()->Add("One");
    C.Items()->Add("Two");
    C.SetStyle(TComboBoxStyle::csDropDownList);
    C.SetText("two");
    EXPECT_EQ(C.Text(), "Two");
    EXPECT_EQ(C.ItemIndex(), 1);
    C.SetText("three");
    EXPECT_EQ(C.Text(), "");
    EXPECT_EQ(C.ItemIndex(), -1);
}

// Turning the option on sorts the entries already there, b and A, and later ones are added in
// their place, giving A, a2, b, c.
TEST(Combo, SortedKeepsEntriesInOrder) {
    TComboBox C(nullptr);
    C.Items()->Add("b");
    C.Items()->Add("A");
    C.SetSorted(true);
    C.Items()->Add("c");
    C.Items()->Add("a2");
    ASSERT_EQ(C.Items()->Count(), 4);
    EXPECT_EQ(C.Items()->Get(0), "A");
    EXPECT_EQ(C.Items()->Get(1), "a2");
    EXPECT_EQ(C.Items()->Get(3), "c");
}

TEST(Combo, IsReflectedForFormFiles) {
    std::vector<std::string> Own;
    for (auto& P : TComboBox::StaticClass().OwnProperties) Own.push_back(P.Name);
    // The comparison covers order as well as names, so adding or moving a property fails here.
    // Items stands before ItemIndex because an index whose entry does not exist yet is refused.
    EXPECT_EQ(Own, (std::vector<std::string>{"Style", "DropDownCount", "MaxLength", "Sorted", "Items", "ItemIndex",
                                             "Text", "OnChange", "OnCloseUp", "OnDropDown", "OnSelect"}));
    EXPECT_TRUE(FindClassInfo("TComboBox"));
    EXPECT_TRUE(FindClassInfo("TEdit"));
}

// The handler deletes the object that is raising the event, so the edit's code may not use a
// member once OnChange returns, nor the combo's once OnClick returns. There is nothing to assert:
// a breach shows as a crash or in a memory checker.
TEST(Edit, AHandlerMayFreeItsEdit) {
    auto* E = new TEdit(nullptr);
    E->OnChange = [E](TObject*) { delete E; };
    THeadlessWidgetSet::Type(*E, "a"); // nothing touches the freed edit
    auto* C = new TComboBox(nullptr);
    C->Items()->Add("x");
    C->OnClick = [C](TObject*) { delete C; };
    C->PickItem(0);
}

// ---- Accelerators, labels, check boxes, buttons ----------------------------

TEST(Accelerator, MarkedCharacterAndShownText) {
    struct Case {
        const char* Caption;
        const char* Shown;
        const char* Accel;
    };
    // The first single mark gives the accelerator, yet every single ampersand is taken out of the
    // shown text: "&A&B" shows AB and answers to a. One at the end marks nothing. The result is
    // lowered for ASCII letters, while Ä comes back as it was written.
    for (Case C : {Case{"&Name", "Name", "n"}, Case{"Fish && &Chips", "Fish & Chips", "c"},
                   Case{"Fish && Chips", "Fish & Chips", ""}, Case{"No mark", "No mark", ""},
                   Case{"Trailing &", "Trailing ", ""}, Case{"&Ämter", "Ämter", "Ä"}, Case{"a&1", "a1", "1"},
                   Case{"&A&B", "AB", "a"}}) {
        EXPECT_EQ(StripAccelerator(C.Caption), C.Shown) << C.Caption;
        EXPECT_EQ(AcceleratorOf(C.Caption), C.Accel) << C.Caption;
    }
    EXPECT_TRUE(IsAccelerator("N", "&Name"));
    EXPECT_TRUE(IsAccelerator("n", "&Name"));
    EXPECT_TRUE(IsAccelerator("a", "N&ame&"));
    EXPECT_FALSE(IsAccelerator("m", "N&ame"));
    // Unlike the text returned by AcceleratorOf, this comparison ignores case beyond ASCII too. It
    // does not drop the accent, so a plain a is no match.
    EXPECT_TRUE(IsAccelerator("ä", "&Ämter"));
    EXPECT_FALSE(IsAccelerator("a", "&Ämter"));
    EXPECT_FALSE(IsAccelerator("", "&Name"));
}

TEST(CheckBox, GrayedNeedsAllowGrayedAndDroppingItClears) {
    TCheckBox B(nullptr);
    int Clicks = 0;
    B.OnClick = [&](TObject*) { ++Clicks; };
    try {
        B.SetState(TCheckBoxState::cbGrayed);
        FAIL() << "grayed was taken";
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), "TCustomCheckBox.SetState() The grayed state needs AllowGrayed.");
    }
    EXPECT_EQ(B.State(), TCheckBoxState::cbUnchecked);
    // A refused state must leave the box untouched and raise no event.
    EXPECT_EQ(Clicks, 0);
    B.SetAllowGrayed(true);
    B.SetState(TCheckBoxState::cbGrayed);
    EXPECT_FALSE(B.Checked());
    B.SetAllowGrayed(false);
    EXPECT_EQ(B.State(), TCheckBoxState::cbUnchecked);
    // One click came from setting gray and one from dropping AllowGrayed, which had to move the
    // box out of a state it may no longer hold.
    EXPECT_EQ(Clicks, 2);
    B.SetChecked(false); // no change, no click
    EXPECT_EQ(Clicks, 2);
}

TEST(Label, AutoSizeFollowsTheTextAndWordWrapKeepsTheWidth) {
    TForm F(nullptr);
    auto* L = new TLabel(&F);
    L->SetParent(&F);
    L->SetCaption("&Name");
    int Short = L->Width();
    EXPECT_GT(Short, 0);
    L->SetCaption("A much longer caption");
    EXPECT_GT(L->Width(), Short);
    int OneLine = L->Height();
    // 40 is narrower than the caption on one line, so wrapping at that width has to make the label
    // taller.
    L->SetWidth(40);
    L->SetWordWrap(true);
    EXPECT_EQ(L->Width(), 40);
    EXPECT_GT(L->Height(), OneLine);
    L->SetAutoSize(false);
    L->SetCaption("x");
    EXPECT_EQ(L->Width(), 40);
}

TEST(Label, LabelsOfAControl) {
    TForm F(nullptr);
    auto* E = new TEdit(&F);
    E->SetParent(&F);
    auto* A = new TLabel(&F);
    A->SetParent(&F);
    auto* B = new TLabel(&F);
    B->SetParent(&F);
    EXPECT_TRUE(LabelsOf(*E).empty());
    B->SetFocusControl(E);
    // The first label sits on the same form but points to no control, so sharing a parent is not
    // enough to be listed.
    EXPECT_EQ(LabelsOf(*E), (std::vector<TCustomLabel*>{B}));
}

// Reads a form with one of each standard control, checks what arrived, then writes it and reads it
// again. The label names NameEdit before that object appears in the text, so the reader has to
// settle the reference later. AllowGrayed stands before State because gray is refused without it.
TEST(StdControls, AreReadFromAndWrittenToFormFiles) {
    TForm F(nullptr);
    TReader::ReadComponent(&F, R"(object Main: TForm
  object NameLabel: TLabel
    Caption = '&Name'
    Alignment = taRightJustify
    FocusControl = NameEdit
    WordWrap = True
  end
  object NameEdit: TEdit
    TabOrder = 1
  end
  object Active: TCheckBox
    Caption = '&Active'
    AllowGrayed = True
    State = cbGrayed
    TabOrder = 0
  end
  object Ok: TButton
    Caption = 'OK'
    Default = True
    Cancel = True
  end
  object Totals: TPanel
    Align = alTop
    Height = 30
    BevelInner = bvLowered
    Caption = 'Totals'
    Alignment = taLeftJustify
  end
  object Status: TStatusBar
    Panels = <
      item
        Text = '12 of 50'
        Width = 120
      end
      item
        Text = 'Straße'
        Alignment = taRightJustify
      end>
  end
end
)");
    auto* L = dynamic_cast<TLabel*>(F.FindComponent("NameLabel"));
    ASSERT_TRUE(L);
    EXPECT_EQ(L->FocusControl(), F.FindComponent("NameEdit"));
    EXPECT_EQ(L->Alignment(), TAlignment::taRightJustify);
    EXPECT_TRUE(L->WordWrap());
    auto* A = dynamic_cast<TCheckBox*>(F.FindComponent("Active"));
    ASSERT_TRUE(A);
    EXPECT_EQ(A->State(), TCheckBoxState::cbGrayed);
    EXPECT_EQ(A->TabOrder(), 0);
    auto* Ok = dynamic_cast<TButton*>(F.FindComponent("Ok"));
    ASSERT_TRUE(Ok);
    EXPECT_TRUE(Ok->Default());
    EXPECT_TRUE(Ok->Cancel());
    auto* Totals = dynamic_cast<TPanel*>(F.FindComponent("Totals"));
    ASSERT_TRUE(Totals);
    EXPECT_EQ(Totals->Align(), TAlign::alTop);
    EXPECT_EQ(Totals->BevelInner(), TBevelCut::bvLowered);
    EXPECT_EQ(Totals->Alignment(), TAlignment::taLeftJustify);
    // The file gives just a height; alTop supplies the position and the form's full client width.
    EXPECT_EQ(Totals->BoundsRect(), Bounds(0, 0, F.ClientWidth(), 30));
    auto* Status = dynamic_cast<TStatusBar*>(F.FindComponent("Status"));
    ASSERT_TRUE(Status);
    ASSERT_EQ(Status->Panels()->Count(), 2);
    EXPECT_EQ(Status->Panels()->Items(0)->Width(), 120);
    EXPECT_EQ(Status->Panels()->Items(1)->Text(), "Straße");
    EXPECT_EQ(Status->Panels()->Items(1)->Alignment(), TAlignment::taRightJustify);
    // The first panel's width of 120 is where the second one begins, and the last panel runs on to
    // the bar's right edge.
    EXPECT_EQ(Status->PanelRect(1), Rect(120, 0, Status->Width(), Status->Height()));
    EXPECT_EQ(Status->Top() + Status->Height(), F.ClientHeight());
    std::string Text = TWriter::WriteComponent(&F);
    TForm G(nullptr);
    TReader::ReadComponent(&G, Text);
    // Written text is compared with written text, so the layout of the literal above does not
    // matter; a property lost or changed on the way through G would show as a difference.
    EXPECT_EQ(TWriter::WriteComponent(&G), Text);
}

TEST(StatusBar, PanelRectsAndBadIndexes) {
    TStatusBar B(nullptr);
    B.SetBounds(0, 0, 300, 20);
    B.Panels()->Add()->SetWidth(100);
    B.Panels()->Add()->SetWidth(250); // past the bar: cut at its edge
    // The second panel would end at 100 + 250 = 350 and is cut at 300, so this one has no room
    // left and its rectangle is empty, with both sides at 300.
    B.Panels()->Add()->SetWidth(10);
    EXPECT_EQ(B.PanelRect(0), Rect(0, 0, 100, 20));
    EXPECT_EQ(B.PanelRect(1), Rect(100, 0, 300, 20));
    EXPECT_EQ(B.PanelRect(2), Rect(300, 0, 300, 20));
    try {
        B.PanelRect(3);
        FAIL() << "a panel past the last was given";
    } catch (const Exception& E) {
        EXPECT_STREQ(E.what(), "TStatusBar.PanelRect() Panel index 3 is out of bounds.");
    }
    // A negative width is stored as 0, so a panel cannot pull the ones after it to the left.
    B.Panels()->Items(0)->SetWidth(-5);
    EXPECT_EQ(B.Panels()->Items(0)->Width(), 0);
}
