// Labels, check boxes, push buttons, panels and the status bar under a
// user's input, and the form's keyboard (tab order, accelerators, Default
// and Cancel), run on every widget set.
#include <gtest/gtest.h>

#include "ControlProbes.h"
#include "WidgetSetTest.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Grids.h"

using namespace platform;
using veltws::TProbe;
using veltws::WidgetSetTest;

namespace {

// Counts a control's OnClick.
template <class C>
int* CountClicks(C& Control) {
    // The handler keeps a copy of the pointer, so the counter lives on the heap and must outlast
    // the last click. The caller owns it; the tests wrap it in a unique_ptr.
    auto* N = new int(0);
    Control.OnClick = [N](TObject*) { ++*N; };
    return N;
}

} // namespace

// ---- Check boxes -----------------------------------------------------------

class CheckBoxInput : public WidgetSetTest {};

// Follows one box through mouse, keyboard and code, noting the state seen inside each OnClick. The
// list at the end therefore proves both the number of events and that the new state is already in
// place when the handler runs.
TEST_P(CheckBoxInput, AClickOrSpaceTogglesAndEveryChangeClicks) {
    auto* B = Add<TCheckBox>();
    B->SetCaption("&Active");
    B->SetBounds(10, 10, 120, 20);
    std::vector<TCheckBoxState> Seen;
    B->OnClick = [&](TObject* S) { Seen.push_back(static_cast<TCheckBox*>(S)->State()); };
    Show();
    User().ClickAt(*B, 5, 8);
    EXPECT_TRUE(B->Focused());
    EXPECT_TRUE(B->Checked());
    User().Key(*B, VK_SPACE);
    EXPECT_FALSE(B->Checked());
    // With gray allowed a toggle goes unchecked, checked, grayed and back to unchecked. The box is
    // unchecked here, so two presses of Space reach gray and the click after them clears it.
    B->SetAllowGrayed(true);
    User().Key(*B, VK_SPACE);
    User().Key(*B, VK_SPACE);
    EXPECT_EQ(B->State(), TCheckBoxState::cbGrayed);
    User().ClickAt(*B, 5, 8);
    EXPECT_EQ(B->State(), TCheckBoxState::cbUnchecked);
    B->SetChecked(true); // set, not by the user: it clicks too
    using S = TCheckBoxState;
    EXPECT_EQ(Seen, (std::vector<S>{S::cbChecked, S::cbUnchecked, S::cbChecked, S::cbGrayed, S::cbUnchecked,
                                    S::cbChecked}));
}

TEST_P(CheckBoxInput, APressReleasedOutsideIsNoClick) {
    auto* B = Add<TCheckBox>();
    B->SetBounds(10, 10, 120, 20);
    Show();
    User().MouseDown(*B, 5, 8);
    // The box is 20 high, so a release at 60 lies below it although the press was inside.
    User().MouseUp(*B, 5, 60);
    EXPECT_FALSE(B->Checked());
}

// The handler runs again from within itself: the click checks the box, SetChecked(false) raises a
// second OnClick, and that one finds the box unchecked and stops. The toggle must not write its
// own state after the event, or the refusal would be lost.
TEST_P(CheckBoxInput, AHandlerThatTogglesBackWins) {
    auto* B = Add<TCheckBox>();
    B->SetBounds(10, 10, 120, 20);
    B->OnClick = [&](TObject*) {
        if (B->Checked()) B->SetChecked(false); // refuses the change
    };
    Show();
    User().ClickAt(*B, 5, 8);
    EXPECT_FALSE(B->Checked());
    User().Key(*B, VK_SPACE);
    EXPECT_FALSE(B->Checked());
}

VELT_INSTANTIATE_WIDGETSET_SUITE(CheckBoxInput);

// ---- Buttons ---------------------------------------------------------------

class ButtonInput : public WidgetSetTest {};

TEST_P(ButtonInput, TheMouseAndSpaceClickAndTheButtonTakesTheFocus) {
    auto* B = Add<TButton>();
    B->SetCaption("&Save");
    B->SetBounds(10, 10, 80, 25);
    std::unique_ptr<int> Clicks(CountClicks(*B));
    Show();
    User().ClickAt(*B, 10, 10);
    EXPECT_TRUE(B->Focused());
    EXPECT_EQ(*Clicks, 1);
    User().Key(*B, VK_SPACE);
    EXPECT_EQ(*Clicks, 2);
    User().MouseDown(*B, 10, 10);
    User().MouseUp(*B, 10, 90); // released outside
    EXPECT_EQ(*Clicks, 2);
}

// Follows Enter and Escape from the focused control to the form. The control, or its key handler,
// has the first say; what it leaves goes to the default or the cancel button. The counters run on
// through the test, so an unchanged number means that the key went elsewhere.
TEST_P(ButtonInput, EnterClicksTheFocusedOrTheDefaultButtonEscapeTheCancelOne) {
    auto* E = Add<TEdit>();
    E->SetBounds(10, 10, 100, 24);
    auto* Combo = Add<TComboBox>();
    Combo->SetBounds(10, 40, 100, 24);
    Combo->Items()->Add("one");
    auto* Ok = Add<TButton>();
    Ok->SetBounds(10, 80, 80, 25);
    Ok->SetDefault(true);
    auto* Other = Add<TButton>();
    Other->SetBounds(100, 80, 80, 25);
    auto* No = Add<TButton>();
    No->SetBounds(200, 80, 80, 25);
    No->SetCancel(true);
    std::unique_ptr<int> OkClicks(CountClicks(*Ok)), OtherClicks(CountClicks(*Other)), NoClicks(CountClicks(*No));
    Show();
    E->SetFocus();
    // The edit box has no use for Enter, so the form clicks the default button although the focus
    // is not on it.
    User().Key(*E, VK_RETURN);
    EXPECT_EQ(*OkClicks, 1);
    User().Key(*E, VK_ESCAPE);
    EXPECT_EQ(*NoClicks, 1);
    Other->SetFocus();
    User().Key(*Other, VK_RETURN); // the focused button, not the default one
    EXPECT_EQ(*OtherClicks, 1);
    EXPECT_EQ(*OkClicks, 1);
    // An open list takes Enter and Escape itself.
    Combo->SetFocus();
    User().OpenList(*Combo);
    ASSERT_TRUE(Combo->DroppedDown());
    User().Key(*Combo, VK_ESCAPE);
    EXPECT_FALSE(Combo->DroppedDown());
    // Still 1 from the Escape sent to the edit box: this Escape closed the list and went no
    // further.
    EXPECT_EQ(*NoClicks, 1);
    // A key handler that takes Enter keeps it from the form.
    E->OnKeyDown = [](TObject*, int& Key, TShiftState) {
        // Key is passed by reference, and setting it to 0 marks the key as used up.
        if (Key == VK_RETURN) Key = 0;
    };
    E->SetFocus();
    User().Key(*E, VK_RETURN);
    EXPECT_EQ(*OkClicks, 1);
    // A disabled default button is no default.
    E->OnKeyDown.Clear();
    Ok->SetEnabled(false);
    User().Key(*E, VK_RETURN);
    EXPECT_EQ(*OkClicks, 1);
}

VELT_INSTANTIATE_WIDGETSET_SUITE(ButtonInput);

// ---- Accelerators ----------------------------------------------------------

class AcceleratorInput : public WidgetSetTest {};

// Takes one form with two labels, a check box and a button through the accelerator rules. The
// steps build on each other, since each key is sent to the control that the step before left in
// play.
TEST_P(AcceleratorInput, ALabelsAcceleratorFocusesItsControl) {
    auto* L = Add<TLabel>();
    L->SetCaption("&Name");
    L->SetBounds(10, 10, 60, 17);
    auto* Name = Add<TEdit>();
    Name->SetBounds(80, 10, 100, 24);
    L->SetFocusControl(Name);
    auto* L2 = Add<TLabel>();
    // A doubled ampersand stands for a plain one and marks nothing, so the accelerator here is the
    // C of Chips and the label shows a single ampersand.
    L2->SetCaption("Fish && &Chips");
    auto* City = Add<TEdit>();
    City->SetBounds(80, 40, 100, 24);
    L2->SetFocusControl(City);
    auto* Box = Add<TCheckBox>();
    Box->SetCaption("&Active");
    Box->SetBounds(10, 70, 100, 20);
    auto* Go = Add<TButton>();
    Go->SetCaption("&Go");
    Go->SetBounds(10, 100, 80, 25);
    std::unique_ptr<int> GoClicks(CountClicks(*Go));
    Show();
    EXPECT_EQ(L2->DisplayText(), "Fish & Chips");

    City->SetFocus();
    User().Key(*City, 'N', {ssAlt});
    EXPECT_TRUE(Name->Focused());
    // The letter must be used up by the accelerator; were it passed on as well, the newly focused
    // edit box would hold an n.
    EXPECT_EQ(Name->Text(), "");
    User().Key(*Name, 'C', {ssAlt});
    EXPECT_TRUE(City->Focused());
    // A letter alone goes into an edit box as text.
    User().Key(*City, 'N');
    EXPECT_TRUE(City->Focused());
    EXPECT_EQ(City->Text(), "n");
    // Alt with a check box's letter focuses and toggles it, a button's clicks it.
    User().Key(*City, 'A', {ssAlt});
    EXPECT_TRUE(Box->Focused());
    EXPECT_TRUE(Box->Checked());
    User().Key(*Box, 'G', {ssAlt});
    EXPECT_EQ(*GoClicks, 1);
    // Where typing makes no text, the letter alone will do.
    User().Key(*Box, 'N');
    EXPECT_TRUE(Name->Focused());
    // A letter nobody marks does nothing; a disabled target is passed over.
    User().Key(*Name, 'X', {ssAlt});
    EXPECT_TRUE(Name->Focused());
    // The same Alt+C moved the focus to this box earlier, so the disabling alone accounts for the
    // focus staying put.
    City->SetEnabled(false);
    User().Key(*Name, 'C', {ssAlt});
    EXPECT_TRUE(Name->Focused());
}

TEST_P(AcceleratorInput, ALabelWhoseControlGoesForgetsIt) {
    auto* L = Add<TLabel>();
    L->SetCaption("&Name");
    auto* Name = Add<TEdit>();
    L->SetFocusControl(Name);
    auto* Other = Add<TEdit>();
    Other->SetTop(40);
    Show();
    Other->SetFocus();
    // The label holds a pointer to an edit box it does not own. It must drop that pointer when the
    // box is destroyed, or the Alt+N below would try to focus freed memory.
    delete Name;
    EXPECT_EQ(L->FocusControl(), nullptr);
    User().Key(*Other, 'N', {ssAlt});
    EXPECT_TRUE(Other->Focused());
}

TEST_P(AcceleratorInput, AnAcceleratorBeyondAsciiWorksAlone) {
    auto* L = Add<TLabel>();
    L->SetCaption("&Ämter");
    auto* E = Add<TEdit>();
    E->SetLeft(80);
    L->SetFocusControl(E);
    auto* B = Add<TButton>();
    B->SetTop(60);
    Show();
    B->SetFocus();
    // The mark in the caption is a capital and the typed letter is small, so matching has to
    // ignore case outside ASCII too. The button has the focus because it takes no text; in an edit
    // box the letter would be typed.
    User().Type(*B, "ä");
    EXPECT_TRUE(E->Focused());
}

VELT_INSTANTIATE_WIDGETSET_SUITE(AcceleratorInput);

// ---- Tab order -------------------------------------------------------------

class TabInput : public WidgetSetTest {};

// Tab order is kept per parent: the form's own row is B, the panel, A, and the panel's row is D,
// C. Both differ from the order of creation, so a walk that merely followed creation would fail.
TEST_P(TabInput, TabAndShiftTabWalkTheFocusableControlsInTabOrder) {
    auto* Panel = Add<TPanel>();
    Panel->SetBounds(0, 100, 300, 100);
    auto* A = Add<TEdit>();
    auto* B = Add<TCheckBox>();
    B->SetTop(30);
    auto* C = new TButton(Form.get());
    // The form is the owner and so frees the button, while the panel is the parent and decides its
    // place in the tab order.
    C->SetParent(Panel);
    auto* D = new TEdit(Form.get());
    D->SetParent(Panel);
    D->SetLeft(100);
    auto* Skipped = Add<TEdit>();
    Skipped->SetTop(60);
    // This box and the hidden button could otherwise take the focus; they must be missing from
    // both walks.
    Skipped->SetTabStop(false);
    auto* Hidden = Add<TButton>();
    Hidden->SetTop(60);
    Hidden->SetLeft(150);
    Hidden->SetVisible(false);
    auto* L = Add<TLabel>(); // never focused
    L->SetCaption("x");
    // A panel is passed through; inside it, its own order.
    B->SetTabOrder(0);
    Panel->SetTabOrder(1);
    A->SetTabOrder(2);
    D->SetTabOrder(0);
    C->SetTabOrder(1);
    Show();
    B->SetFocus();
    std::vector<TWinControl*> Walk;
    TWinControl* At = B;
    for (int I = 0; I < 5; ++I) {
        // The key goes to whichever control is active now, as a real keyboard's would, so one
        // wrong step shows in the rest of the walk.
        User().Key(*At, VK_TAB);
        At = Form->ActiveControl();
        ASSERT_NE(At, nullptr);
        Walk.push_back(At);
    }
    // The fourth Tab wraps from A, the last stop, to B, the first, and the fifth enters the panel
    // again at D.
    EXPECT_EQ(Walk, (std::vector<TWinControl*>{D, C, A, B, D}));
    Walk.clear();
    for (int I = 0; I < 4; ++I) {
        User().Key(*At, VK_TAB, {ssShift});
        At = Form->ActiveControl();
        ASSERT_NE(At, nullptr);
        Walk.push_back(At);
    }
    // Going back from D, the first stop in the panel, leads out to B, wraps to A, and then enters
    // the panel from its end, at C.
    EXPECT_EQ(Walk, (std::vector<TWinControl*>{B, A, C, D}));
}

TEST_P(TabInput, TabLeavesAGridWithoutTheTabsOption) {
    auto* Before = Add<TEdit>();
    auto* G = Add<TStringGrid>();
    G->SetBounds(0, 30, 200, 100);
    auto* After = Add<TEdit>();
    After->SetTop(140);
    Show();
    G->SetFocus();
    User().Key(*G, VK_TAB);
    EXPECT_TRUE(After->Focused());
    G->SetFocus();
    User().Key(*G, VK_TAB, {ssShift});
    EXPECT_TRUE(Before->Focused());
    // The option is added to the present set, so the grid's other options stay as they were.
    G->SetOptions(G->Options() + TGridOptions{TGridOption::goTabs});
    G->SetFocus();
    User().Key(*G, VK_TAB);
    EXPECT_TRUE(G->Focused());
    // Ctrl+Tab leaves it all the same, without walking its cells.
    int Col = G->Col();
    User().Key(*G, VK_TAB, {ssCtrl});
    EXPECT_TRUE(After->Focused());
    EXPECT_EQ(G->Col(), Col);
    G->SetFocus();
    User().Key(*G, VK_TAB, {ssCtrl, ssShift});
    EXPECT_TRUE(Before->Focused());
}

VELT_INSTANTIATE_WIDGETSET_SUITE(TabInput);

// ---- Panels and the status bar ---------------------------------------------

class PanelInput : public WidgetSetTest {};

// The bar and the top panel take their strips first and the client panel gets what is left. With
// the top panel shown its height is H - 40 - the bar's height; with it hidden, H - the bar's
// height, starting from 0.
TEST_P(PanelInput, AlignedPanelsAndTheStatusBarShareTheForm) {
    Form->SetBounds(0, 0, 400, 300);
    auto* Bar = Add<TStatusBar>();
    auto* Top = Add<TPanel>();
    Top->SetHeight(40);
    Top->SetAlign(TAlign::alTop);
    auto* Client = Add<TPanel>();
    Client->SetAlign(TAlign::alClient);
    Show();
    // Aligned controls fill the client area, which can be smaller than the 400 by 300 given to the
    // form, so the expected rectangles start from these numbers and not from the bounds.
    int W = Form->ClientWidth(), H = Form->ClientHeight();
    EXPECT_EQ(Bar->Align(), TAlign::alBottom);
    EXPECT_EQ(Bar->BoundsRect(), Bounds(0, H - Bar->Height(), W, Bar->Height()));
    EXPECT_EQ(Top->BoundsRect(), Bounds(0, 0, W, 40));
    EXPECT_EQ(Client->BoundsRect(), Bounds(0, 40, W, H - 40 - Bar->Height()));
    // They follow the form's size, and a hidden one gives its room up.
    Form->SetBounds(0, 0, 500, 400);
    // Both sizes must be read again after the resize, since the checks below use them.
    W = Form->ClientWidth();
    H = Form->ClientHeight();
    EXPECT_EQ(Bar->BoundsRect(), Bounds(0, H - Bar->Height(), W, Bar->Height()));
    Top->SetVisible(false);
    EXPECT_EQ(Client->BoundsRect(), Bounds(0, 0, W, H - Bar->Height()));
}

// A panel takes no part in the keyboard tests as a target, yet it reports a mouse click through
// the same OnClick as a button.
TEST_P(PanelInput, AClickOnAPanelClicks) {
    auto* P = Add<TPanel>();
    P->SetBounds(10, 10, 100, 50);
    std::unique_ptr<int> Clicks(CountClicks(*P));
    Show();
    User().ClickAt(*P, 20, 20);
    EXPECT_EQ(*Clicks, 1);
}

VELT_INSTANTIATE_WIDGETSET_SUITE(PanelInput);
