// Control behaviour under a user's input, run on every widget set: keys and
// the mouse reach the handlers in the platform's order, the edit box and the
// combo box edit, walk and pick as their widgets do, grids follow keys and
// the mouse.
#include <gtest/gtest.h>

#include "ControlProbes.h"
#include "WidgetSetTest.h"
#include "platform/controls/Grids.h"

using namespace platform;
using veltws::Plain;
using veltws::TLoggedCombo;
using veltws::TProbe;
using veltws::WidgetSetTest;

namespace {


} // namespace

// ---- Keys and the mouse ----------------------------------------------------

class Input : public WidgetSetTest {};

TEST_P(Input, KeyDownRunsTheApplicationHandlerFirst) {
    struct Case {
        // The key is passed by reference, so what the handler leaves in it is what the control's
        // own KeyDown gets in Seen. Zero means consumed, yet KeyDown still runs and sees 0.
        int SetTo; // what the application's handler leaves, -1 for no handler
        int Seen;
    };
    Show();
    for (Case C : {Case{-1, VK_RETURN}, Case{VK_RETURN, VK_RETURN}, Case{0, 0}, Case{VK_TAB, VK_TAB}}) {
        auto* P = Add<TProbe>();
        std::vector<std::string> Log;
        // The log lives for one round of the loop, and the probe keeps a plain pointer to it. The
        // probe is deleted at the end of the round, before the log goes.
        P->Log = &Log;
        if (C.SetTo >= 0)
            P->OnKeyDown = [&, C](TObject* Sender, int& Key, TShiftState) {
                EXPECT_EQ(Sender, P);
                Log.push_back("OnKeyDown " + std::to_string(Key));
                Key = C.SetTo;
            };
        User().Key(*P, VK_RETURN);
        EXPECT_EQ(P->KeySeen, C.Seen);
        ASSERT_FALSE(Log.empty());
        if (C.SetTo >= 0) {
            EXPECT_EQ(Log.front(), "OnKeyDown 13");
        }
        EXPECT_EQ(Log.back(), "KeyDown " + std::to_string(C.Seen));
        delete P;
    }
}

TEST_P(Input, AKeyConsumedTypesNothing) {
    auto* P = Add<TProbe>();
    std::vector<std::string> Seen;
    P->OnKeyPress = [&](TObject*, char& Ch) { Seen.push_back(std::string(1, Ch)); };
    P->OnKeyUp = [&](TObject*, int& Key, TShiftState) { Seen.push_back("up " + std::to_string(Key)); };
    Show();
    User().Key(*P, 'A');
    // Key codes name the key and are those of the capital letter, 65 for A, while the press
    // handler gets the character typed without Shift, a small one.
    EXPECT_EQ(Seen, (std::vector<std::string>{"a", "up 65"}));
    P->OnKeyDown = [](TObject*, int& Key, TShiftState) { Key = 0; };
    User().Key(*P, 'A');
    // Zeroing the key in OnKeyDown suppresses the character but not the release, so a handler that
    // pairs down and up still gets its up.
    EXPECT_EQ(Seen, (std::vector<std::string>{"a", "up 65", "up 65"}));
}

TEST_P(Input, PressAndReleaseInsideIsAClick) {
    auto* P = Add<TProbe>();
    P->SetTabStop(false);
    P->SetBounds(0, 0, 50, 20);
    std::vector<std::string> Log;
    P->Log = &Log;
    P->OnMouseUp = [&](TObject*, TMouseButton, TShiftState, int, int) { Log.push_back("OnMouseUp"); };
    Show();
    User().ClickAt(*P, 10, 10);
    // Click comes before OnMouseUp, so a click handler runs before the application hears of the
    // release.
    EXPECT_EQ(Log, (std::vector<std::string>{"Click", "OnMouseUp"}));
    Log.clear();
    User().MouseDown(*P, 10, 10);
    // The probe is 50 pixels wide, so x = 60 is outside. The release still reaches the control
    // that took the press, but it makes no click.
    User().MouseUp(*P, 60, 10); // released outside
    EXPECT_EQ(Log, (std::vector<std::string>{"OnMouseUp"}));
    Log.clear();
    User().MouseDown(*P, 10, 10, mbRight);
    // The right button released inside gives the release alone; a click belongs to the left
    // button.
    User().MouseUp(*P, 10, 10, mbRight);
    EXPECT_EQ(Log, (std::vector<std::string>{"OnMouseUp"}));
}

TEST_P(Input, MouseMovesAndLeaving) {
    auto* P = Add<TProbe>();
    P->SetBounds(0, 0, 50, 20);
    std::vector<std::string> Log;
    P->Log = &Log;
    TShiftState Seen;
    int SeenX = -1, SeenY = -1;
    P->OnMouseMove = [&](TObject*, TShiftState S, int X, int Y) {
        Seen = S;
        SeenX = X;
        SeenY = Y;
    };
    int Left = 0;
    P->OnMouseLeave = [&](TObject*) { ++Left; };
    Show();
    User().MouseEnter(*P);
    EXPECT_TRUE(P->MouseInControl());
    User().MouseMove(*P, 3, 4, {ssShift});
    EXPECT_EQ(SeenX, 3);
    EXPECT_EQ(SeenY, 4);
    EXPECT_EQ(Seen, TShiftState{ssShift});
    User().MouseLeave(*P);
    EXPECT_FALSE(P->MouseInControl());
    EXPECT_EQ(Left, 1);
    // The log holds what the probe itself writes; the handlers above keep their findings in the
    // variables instead. One entry shows that leaving ran the control's own method once.
    EXPECT_EQ(Log, (std::vector<std::string>{"MouseLeave"}));
}

TEST_P(Input, APressGivesTheFocusBeforeThePressArrives) {
    auto* A = Add<TProbe>();
    A->SetName("A");
    A->SetBounds(0, 0, 20, 20);
    auto* E = Add<TEdit>();
    E->SetName("E");
    E->SetBounds(0, 40, 100, 24);
    // This local name hides the helper function Plain for the rest of the test.
    auto* Plain = Add<TProbe>();
    Plain->SetTabStop(false);
    Plain->SetBounds(0, 80, 20, 20);
    std::vector<std::string> Log;
    // The casts give both pointers one type, which the braced list needs. The handlers take C by
    // value, since the loop variable is gone when they run, but Log by reference.
    for (TWinControl* C : {static_cast<TWinControl*>(A), static_cast<TWinControl*>(E)}) {
        C->OnEnter = [&, C](TObject*) { Log.push_back("enter " + C->Name()); };
        C->OnMouseDown = [&, C](TObject*, TMouseButton, TShiftState, int, int) {
            // Asks for the focus while the press is being handled. A focus that arrived just after
            // the press would leave out the word and fail the comparison below.
            Log.push_back("down " + C->Name() + (C->Focused() ? " focused" : ""));
        };
    }
    Show();
    Log.clear(); // a window may give its first control the focus when it opens
    User().ClickAt(*A, 2, 2);
    EXPECT_TRUE(A->Focused());
    User().ClickAt(*E, 5, 5);
    EXPECT_TRUE(E->Focused());
    EXPECT_EQ(Log, (std::vector<std::string>{"enter A", "down A focused", "enter E", "down E focused"}));
    User().ClickAt(*Plain, 2, 2); // not a tab stop: the focus stays
    EXPECT_TRUE(E->Focused());
}

VELT_INSTANTIATE_WIDGETSET_SUITE(Input);

// ---- The edit box ----------------------------------------------------------

class EditInput : public WidgetSetTest {};

TEST_P(EditInput, ChangeOnEveryTypedCharacter) {
    auto* E = Add<TEdit>();
    std::vector<std::string> Seen;
    // Notes the text and the caret as they stand inside the handler, which shows that both are up
    // to date before OnChange runs and not just afterwards.
    E->OnChange = [&](TObject*) { Seen.push_back(E->Text() + "|" + std::to_string(E->SelStart())); };
    Show();
    User().Type(*E, "smI");
    EXPECT_EQ(Seen, (std::vector<std::string>{"s|1", "sm|2", "smI|3"}));
    EXPECT_TRUE(E->Modified());
    Seen.clear();
    User().Key(*E, VK_BACK);
    User().Key(*E, VK_HOME);
    User().Key(*E, VK_DELETE);
    // Two entries for three keys: Home moves the caret without a change. Delete then removes the s
    // in front of which the caret stands, leaving "m" with the caret at 0.
    EXPECT_EQ(Seen, (std::vector<std::string>{"sm|2", "m|0"}));
}

TEST_P(EditInput, CaretKeysMoveAndEditWhereTheCaretIs) {
    struct Case {
        const char* Keys; // H home, E end, L left, R right, B backspace, D delete, other: typed
        const char* Text;
        int Caret;
    };
    // In "abcLLx" the caret goes from 3 to 1, the x lands between a and b, and the caret ends at
    // 2. The fourth Left in "abLLLLy" and the Rights in "abERRD" run against the ends and do
    // nothing, and so do the deleting keys in an empty box.
    const std::vector<Case> Cases = {
        {"abcLLx", "axbc", 2},  {"abcHD", "bc", 0},   {"abcHRB", "bc", 0}, {"abcHEB", "ab", 2},
        {"abLLLLy", "yab", 1},  {"abERRD", "ab", 2}, {"aB", "", 0},        {"HBD", "", 0},
    };
    auto* E = Add<TEdit>();
    Show();
    for (const Case& C : Cases) {
        // The edit is reused for all cases. Emptying it also brings the caret back to 0, the one
        // place it can have in an empty text.
        E->SetText("");
        PlayKeys(User(), *E, C.Keys);
        EXPECT_EQ(E->Text(), C.Text) << C.Keys;
        EXPECT_EQ(E->SelStart(), C.Caret) << C.Keys;
    }
}

TEST_P(EditInput, ReadOnlyAndMaxLengthLimitTypingOnly) {
    auto* E = Add<TEdit>();
    E->SetMaxLength(2);
    Show();
    User().Type(*E, "abc");
    EXPECT_EQ(E->Text(), "ab");
    // Set text is not cut, and the user cannot make it longer.
    E->SetText("longer than two");
    User().Key(*E, VK_END);
    // The text is already longer than the limit of 2, so nothing can be added, but deleting stays
    // allowed even though the result is still too long.
    User().Type(*E, "x");
    EXPECT_EQ(E->Text(), "longer than two");
    User().Key(*E, VK_BACK);
    EXPECT_EQ(E->Text(), "longer than tw");
    E->SetReadOnly(true);
    User().Type(*E, "x");
    // Read-only blocks typing and both deleting keys but not the caret. The Delete after the box
    // is writable again removes the first letter and so proves that Home worked.
    User().Key(*E, VK_HOME);
    User().Key(*E, VK_DELETE);
    User().Key(*E, VK_BACK);
    EXPECT_EQ(E->Text(), "longer than tw");
    E->SetReadOnly(false);
    User().Key(*E, VK_DELETE); // the caret keys still moved it home
    EXPECT_EQ(E->Text(), "onger than tw");
}

TEST_P(EditInput, TypingReplacesTheSelection) {
    auto* E = Add<TEdit>();
    Show();
    E->SetText("Smithers");
    E->SetSelStart(1);
    E->SetSelLength(4);
    // Four characters from index 1 are "mith". The x takes their place between "S" and "ers", and
    // the caret stands behind it at 2.
    User().Type(*E, "x");
    EXPECT_EQ(E->Text(), "Sxers");
    EXPECT_EQ(E->SelStart(), 2);
    E->SelectAll();
    User().Key(*E, VK_DELETE);
    EXPECT_EQ(E->Text(), "");
}

TEST_P(EditInput, AKeyPressHandlerMayTypeAnotherCharacterOrNone) {
    auto* E = Add<TEdit>();
    std::string Pressed;
    E->OnKeyPress = [&](TObject*, char& Ch) {
        // Recorded before the changes below, so Pressed holds what the user typed while the edit
        // gets what the handler left: A for a, and nothing for the dash that was set to 0.
        Pressed += Ch;
        if (Ch == 'a') Ch = 'A';
        if (Ch == '-') Ch = 0;
    };
    Show();
    User().Type(*E, "ab-c");
    EXPECT_EQ(E->Text(), "Abc");
    EXPECT_EQ(Pressed, "ab-c"); // each character once
}

TEST_P(EditInput, AHandlerMayFreeItsEdit) {
    auto* E = Add<TEdit>();
    // The handler is stored in the edit it deletes, so it must not touch E or its own captures
    // after the delete. The control's code that called it is bound in the same way.
    E->OnChange = [E](TObject*) { delete E; };
    Show();
    User().Type(*E, "a"); // nothing touches the freed edit
    EXPECT_EQ(Form->ControlCount(), 0);
    // Works off messages still waiting, so that one meant for the freed edit would arrive within
    // this test.
    Application->ProcessMessages();
}

VELT_INSTANTIATE_WIDGETSET_SUITE(EditInput);

// ---- The combo box ---------------------------------------------------------

class ComboInput : public WidgetSetTest {};

TEST_P(ComboInput, APickClosesTheListSetsTheTextThenClicks) {
    auto* C = Add<TLoggedCombo>();
    int Changes = 0;
    C->OnChange = [&](TObject*) { ++Changes; };
    Show();
    User().PickItem(*C, 1);
    // The first line shows that OnDropDown runs before the list counts as open and while it is
    // still empty, which lets a handler fill it in time. By the time of Click, the text and the
    // index are set and the list is closed.
    EXPECT_EQ(C->Log, (std::vector<std::string>{"DropDown dropped=0 items=0", "CloseUp",
                                                "Click text=beta index=1 dropped=0"}));
    EXPECT_EQ(Changes, 1); // Select without OnSelect
    EXPECT_EQ(C->Text(), "beta");
    EXPECT_FALSE(C->DroppedDown());
}

TEST_P(ComboInput, AClickOnTheBoxItselfIsNoClick) {
    auto* C = Add<TComboBox>();
    int Clicks = 0;
    // For a combo box OnClick reports a pick from the list, so pressing the box itself must not
    // raise it.
    C->OnClick = [&](TObject*) { ++Clicks; };
    Show();
    User().ClickAt(*C, 5, 5);
    EXPECT_EQ(Clicks, 0);
}

TEST_P(ComboInput, ArrowsInTheOpenListClickWhileItStaysOpen) {
    auto* C = Add<TLoggedCombo>();
    Show();
    C->SetDroppedDown(true);
    // Opening the list from code logs its own entry, which is dropped here so that the comparison
    // covers the arrow keys alone.
    C->Log.clear();
    User().Key(*C, VK_DOWN);
    User().Key(*C, VK_DOWN);
    User().Key(*C, VK_UP);
    // With no entry chosen at first, Down goes to index 0, then 1, and Up returns to 0. Each step
    // is already a full pick with text and index set; Enter afterwards closes the list and keeps
    // it.
    EXPECT_EQ(C->Log, (std::vector<std::string>{"Click text=alpha index=0 dropped=1", "Click text=beta index=1 dropped=1",
                                                "Click text=alpha index=0 dropped=1"}));
    User().Key(*C, VK_RETURN);
    EXPECT_FALSE(C->DroppedDown());
    EXPECT_EQ(C->Log.back(), "CloseUp");
    EXPECT_EQ(C->Text(), "alpha");
}

TEST_P(ComboInput, ArrowsInTheClosedBoxPickTheNextEntry) {
    auto* C = Add<TComboBox>();
    C->Items()->Add("one");
    C->Items()->Add("two");
    std::vector<std::string> Picked;
    C->OnClick = [&](TObject*) { Picked.push_back(C->Text() + (C->DroppedDown() ? " open" : "")); };
    Show();
    User().Key(*C, VK_DOWN);
    User().Key(*C, VK_DOWN);
    User().Key(*C, VK_DOWN); // the last entry stays
    User().Key(*C, VK_UP);
    // Four keys give three picks: the index goes from -1 to 0 and 1, the third Down finds no
    // further entry and raises no click, and Up returns to 0.
    EXPECT_EQ(Picked, (std::vector<std::string>{"one", "two", "one"}));
    EXPECT_EQ(C->ItemIndex(), 0);
}

TEST_P(ComboInput, F4AndAltDownOpenAndCloseTheListEscapeClosesIt) {
    auto* C = Add<TLoggedCombo>();
    Show();
    User().Key(*C, VK_F4);
    EXPECT_TRUE(C->DroppedDown());
    User().Key(*C, VK_F4);
    EXPECT_FALSE(C->DroppedDown());
    User().Key(*C, VK_DOWN, {ssAlt});
    EXPECT_TRUE(C->DroppedDown());
    User().Key(*C, VK_ESCAPE);
    EXPECT_FALSE(C->DroppedDown());
    // The second opening finds three items, as those filled in at the first one stay in the box.
    EXPECT_EQ(C->Log, (std::vector<std::string>{"DropDown dropped=0 items=0", "CloseUp", "DropDown dropped=0 items=3",
                                                "CloseUp"}));
    User().OpenList(*C);
    EXPECT_TRUE(C->DroppedDown());
    User().CloseList(*C);
    EXPECT_FALSE(C->DroppedDown());
    EXPECT_EQ(C->Log.back(), "CloseUp");
    // Opening and closing in all these ways without a pick leaves the box with no entry chosen.
    EXPECT_EQ(C->ItemIndex(), -1);
}

TEST_P(ComboInput, AKeyHandlerRunsBeforeTheListMoves) {
    auto* C = Add<TLoggedCombo>();
    // Gives Down an entry it could pick, so that the unchanged index below is due to the handler
    // consuming the key.
    C->Items()->Add("x");
    C->OnKeyDown = [&](TObject*, int& Key, TShiftState) {
        C->Log.push_back("OnKeyDown");
        Key = 0;
    };
    Show();
    User().Key(*C, VK_DOWN);
    EXPECT_EQ(C->Log, (std::vector<std::string>{"OnKeyDown"}));
    EXPECT_EQ(C->ItemIndex(), -1);
    // The same handler zeroes this key too, so Alt+Down does not open the list.
    User().Key(*C, VK_DOWN, {ssAlt});
    EXPECT_FALSE(C->DroppedDown());
}

TEST_P(ComboInput, KeysInTheOpenListReachTheHandlersInOrder) {
    auto* C = Add<TLoggedCombo>();
    std::vector<std::string> Seen;
    C->OnKeyDown = [&](TObject*, int& Key, TShiftState) { Seen.push_back("down " + std::to_string(Key)); };
    C->OnKeyPress = [&](TObject*, char& Ch) { Seen.push_back(std::string("press ") + Ch); };
    C->OnKeyUp = [&](TObject*, int& Key, TShiftState) { Seen.push_back("up " + std::to_string(Key)); };
    Show();
    C->SetDroppedDown(true);
    User().Key(*C, 'G');
    // The combo's handlers get the keys while its list is open, in the same order of down, press
    // and up as with a closed box.
    EXPECT_EQ(Seen, (std::vector<std::string>{"down 71", "press g", "up 71"}));
}

TEST_P(ComboInput, TypingChangesAndSelectsTheEqualEntry) {
    auto* C = Add<TComboBox>();
    C->Items()->Add("Name");
    C->Items()->Add("Name;City");
    std::vector<std::string> Seen;
    C->OnChange = [&](TObject*) { Seen.push_back(C->Text() + "/" + std::to_string(C->ItemIndex())); };
    Show();
    User().Type(*C, "Name");
    // The index follows the text by equality, not by its beginning: "Nam" is the start of both
    // entries and selects none, and the full "Name" selects the first although "Name;City" starts
    // with it too. Deleting a letter takes the selection back.
    EXPECT_EQ(Seen, (std::vector<std::string>{"N/-1", "Na/-1", "Nam/-1", "Name/0"}));
    User().Key(*C, VK_BACK);
    EXPECT_EQ(Seen.back(), "Nam/-1");
    C->SetText("set");
    EXPECT_EQ(Seen.size(), 5u); // set text is no typing
}

// Enter belongs to the box's key handlers: it picks nothing, also when the
// typed text equals an entry.
TEST_P(ComboInput, EnterAfterTypingAnEntryIsNoPick) {
    auto* C = Add<TComboBox>();
    C->Items()->Add("one");
    C->Items()->Add("two");
    int Clicks = 0, Enters = 0;
    C->OnClick = [&](TObject*) { ++Clicks; };
    C->OnKeyDown = [&](TObject*, int& Key, TShiftState) { Enters += Key == VK_RETURN; };
    Show();
    User().Type(*C, "two");
    User().Key(*C, VK_RETURN);
    EXPECT_EQ(Enters, 1);
    EXPECT_EQ(Clicks, 0);
    EXPECT_EQ(C->Text(), "two");
    // The index comes from typing the whole entry, not from Enter, which is why no click goes with
    // it.
    EXPECT_EQ(C->ItemIndex(), 1);
}

TEST_P(ComboInput, MaxLengthLimitsTyping) {
    auto* C = Add<TComboBox>();
    C->SetMaxLength(3);
    Show();
    User().Type(*C, "abcd");
    EXPECT_EQ(C->Text(), "abc");
    // Zero lifts the limit, so the fourth character is now accepted.
    C->SetMaxLength(0);
    User().Type(*C, "d");
    EXPECT_EQ(C->Text(), "abcd");
}

TEST_P(ComboInput, AListOnlyBoxSelectsByTheFirstLetter) {
    auto* C = Add<TComboBox>();
    for (const char* S : {"One", "Two", "three", "Four"}) C->Items()->Add(S);
    C->SetStyle(TComboBoxStyle::csDropDownList);
    std::vector<std::string> Clicked;
    C->OnClick = [&](TObject*) { Clicked.push_back(C->Text()); };
    Show();
    User().Type(*C, "t");
    EXPECT_EQ(C->Text(), "Two");
    // Lets the search by typing start afresh, so that the second t counts as a new first letter
    // and not as part of "tt". Letter case does not matter to the search: it finds "Two" and then
    // "three".
    User().Pause();
    User().Type(*C, "t"); // the same letter again goes on to the next entry
    EXPECT_EQ(C->Text(), "three");
    User().Pause();
    User().Type(*C, "x"); // no entry: nothing changes
    EXPECT_EQ(C->Text(), "three");
    EXPECT_EQ(C->ItemIndex(), 2);
    EXPECT_EQ(Clicked, (std::vector<std::string>{"Two", "three"}));
    User().Key(*C, VK_BACK); // nothing to delete in a list-only box
    EXPECT_EQ(C->Text(), "three");
}

VELT_INSTANTIATE_WIDGETSET_SUITE(ComboInput);

// ---- Grids -----------------------------------------------------------------

class GridInput : public WidgetSetTest {};

TEST_P(GridInput, NavigationStaysInsideTheScrollingCells) {
    struct Case {
        int Col, Row, Key;
        TShiftState Shift;
        int ToCol, ToRow;
    };
    const TShiftState None, Ctrl{ssCtrl}, Shift{ssShift};
    // Each line gives the start cell, the key and the cell expected. Column 0 and row 0 are fixed,
    // so the moves stay within columns 1 to 4 and rows 1 to 9. A page is two rows here: Page Down
    // goes from row 1 to 3, but from 8 to 9. Tab does nothing without goTabs.
    std::vector<Case> Cases = {
        {1, 1, VK_UP, None, 1, 1},      {1, 1, VK_LEFT, None, 1, 1},   {1, 1, VK_DOWN, None, 1, 2},
        {1, 1, VK_RIGHT, None, 2, 1},   {4, 9, VK_DOWN, None, 4, 9},   {4, 9, VK_RIGHT, None, 4, 9},
        {3, 5, VK_HOME, None, 1, 5},    {2, 5, VK_END, None, 4, 5},    {3, 5, VK_HOME, Ctrl, 1, 1},
        {2, 5, VK_END, Ctrl, 4, 9},     {1, 1, VK_NEXT, None, 1, 3},   {1, 8, VK_NEXT, None, 1, 9},
        {1, 5, VK_PRIOR, None, 1, 3},   {1, 2, VK_PRIOR, None, 1, 1},  {2, 2, VK_TAB, None, 2, 2},
        {2, 2, 'A', None, 2, 2},        {2, 2, VK_DOWN, Shift, 2, 3},
    };
    Show();
    for (auto& C : Cases) {
        auto* G = Add<TStringGrid>();
        // A height of 70 leaves room for two whole rows below the fixed one, and that sets the
        // page size the cases count on.
        Plain(*G, 5, 10, 200, 70);
        G->SetCol(C.Col);
        G->SetRow(C.Row);
        User().Key(*G, C.Key, C.Shift);
        EXPECT_EQ(G->Col(), C.ToCol) << "key " << C.Key << " from " << C.Col << ", " << C.Row;
        EXPECT_EQ(G->Row(), C.ToRow) << "key " << C.Key << " from " << C.Col << ", " << C.Row;
        delete G;
    }
}

TEST_P(GridInput, TabsWrapWithTheTabsOption) {
    auto* G = Add<TStringGrid>();
    G->SetOptions(G->Options() + TGridOptions{TGridOption::goTabs});
    G->SetCol(4);
    Show();
    User().Key(*G, VK_TAB);
    // Tab past the last column goes to column 1 of the next row, not to the fixed column 0, and
    // Shift+Tab takes the same way back.
    EXPECT_EQ(G->Col(), 1);
    EXPECT_EQ(G->Row(), 2);
    User().Key(*G, VK_TAB, {ssShift});
    EXPECT_EQ(G->Col(), 4);
    EXPECT_EQ(G->Row(), 1);
}

TEST_P(GridInput, TheApplicationHandlerComesFirst) {
    auto* G = Add<TStringGrid>();
    G->OnKeyDown = [](TObject*, int& Key, TShiftState) {
        // Only Down is consumed, so the Right below shows that the grid still handles the keys the
        // handler lets through.
        if (Key == VK_DOWN) Key = 0;
    };
    Show();
    User().Key(*G, VK_DOWN);
    EXPECT_EQ(G->Row(), 1);
    User().Key(*G, VK_RIGHT);
    EXPECT_EQ(G->Col(), 2);
}

TEST_P(GridInput, ShiftExtendsTheSelection) {
    auto* G = Add<TStringGrid>();
    Show();
    User().Key(*G, VK_DOWN, {ssShift});
    User().Key(*G, VK_RIGHT, {ssShift});
    // The selection spans from the cell where Shift was first held, (1, 1), to the current one,
    // (2, 2). A move without Shift drops it to the single new cell, one to the right of the
    // current cell.
    EXPECT_EQ(G->Selection(), (TGridRect{1, 1, 2, 2}));
    User().Key(*G, VK_RIGHT);
    EXPECT_EQ(G->Selection(), (TGridRect{3, 2, 3, 2}));
}

TEST_P(GridInput, APressSelectsTheCellUnderIt) {
    auto* G = Add<TStringGrid>();
    Plain(*G, 5, 5, 200, 200);
    int Clicks = 0;
    G->OnClick = [&](TObject*) { ++Clicks; };
    Show();
    // Columns repeat every 31 pixels and rows every 21: x = 70 lies in column 2, which starts at
    // 62, and y = 50 in row 2, which starts at 42. The later presses at 100 and 130 fall into
    // columns 3 and 4.
    User().ClickAt(*G, 70, 50); // cell (2, 2)
    EXPECT_EQ(G->Col(), 2);
    EXPECT_EQ(G->Row(), 2);
    EXPECT_EQ(Clicks, 1);
    EXPECT_TRUE(G->Focused());
    User().ClickAt(*G, 5, 50); // a fixed cell
    EXPECT_EQ(G->Col(), 2);
    // Refuses column 3 alone. A refused press leaves the current cell where it was, and the next
    // press on column 4 goes through.
    G->OnSelectCell = [](TObject*, int ACol, int, bool& CanSelect) { CanSelect = ACol != 3; };
    User().ClickAt(*G, 100, 50); // cell (3, 2) is refused
    EXPECT_EQ(G->Col(), 2);
    User().ClickAt(*G, 130, 50);
    EXPECT_EQ(G->Col(), 4);
}

TEST_P(GridInput, MovesReachMouseMoveWithTheCellUnderThePointer) {
    class TProbeGrid : public TStringGrid {
    public:
        using TStringGrid::TStringGrid;
        // Starts at a value that differs from the (-1, -1) for a point outside, so a move that
        // never arrived cannot pass for one beyond the cells.
        TGridCoord Seen{-2, -2};
        void MouseMove(TShiftState Shift, int X, int Y) override {
            TStringGrid::MouseMove(Shift, X, Y);
            Seen = MouseCoord(X, Y);
        }
    };
    auto* G = Add<TProbeGrid>();
    Plain(*G, 5, 5, 200, 200);
    Show();
    User().MouseMove(*G, 35, 25);
    EXPECT_EQ(G->Seen, (TGridCoord{1, 1}));
    // Five columns end at 5 * 31 = 155, so x = 190 is beyond the last one though still inside the
    // grid's client area.
    User().MouseMove(*G, 190, 25);
    EXPECT_EQ(G->Seen, (TGridCoord{-1, -1}));
}

TEST_P(GridInput, DraggingAColumnEdgeSizesIt) {
    auto* G = Add<TStringGrid>();
    Plain(*G, 5, 5, 300, 200);
    G->SetOptions(G->Options() + TGridOptions{TGridOption::goColSizing});
    Show();
    User().MouseDown(*G, 61, 5); // the right edge of column 1, in the title row
    EXPECT_EQ(G->GridState(), TGridState::gsColSizing);
    User().MouseMove(*G, 81, 5, {ssLeft});
    User().MouseUp(*G, 81, 5);
    // The width grows by the distance dragged: from x = 61 to 81 is 20 pixels, added to the 30 it
    // had.
    EXPECT_EQ(G->ColWidths(1), 50);
    EXPECT_EQ(G->GridState(), TGridState::gsNormal);
}

TEST_P(GridInput, TheEditorEditsTheCurrentCellAndWritesBack) {
    auto* G = Add<TStringGrid>();
    G->SetCells(1, 1, "old");
    G->SetOptions(G->Options() + TGridOptions{TGridOption::goEditing});
    Show();
    G->SetFocus();
    User().Key(*G, VK_F2);
    ASSERT_TRUE(G->InplaceEditor());
    // Fetched after F2 and used to the end of the test: the editor is hidden when an edit finishes
    // and shown again for the next, so the pointer stays good.
    TInplaceEdit* E = G->InplaceEditor();
    EXPECT_TRUE(G->EditorMode());
    EXPECT_TRUE(E->Visible());
    EXPECT_TRUE(E->Focused());
    EXPECT_EQ(E->Text(), "old");
    EXPECT_EQ(E->BoundsRect(), G->CellRect(1, 1));
    User().Type(*E, "new"); // replaces the selected text
    EXPECT_EQ(E->Text(), "new");
    EXPECT_EQ(G->Cells(1, 1), "old"); // written when the editor goes
    User().Key(*E, VK_RETURN);
    EXPECT_EQ(G->Cells(1, 1), "new");
    EXPECT_FALSE(E->Visible());
    EXPECT_TRUE(G->Focused());
    // A typed character opens the editor with it; Escape puts the text back.
    User().Type(*G, "z");
    EXPECT_EQ(E->Text(), "z");
    User().Type(*E, "y");
    EXPECT_EQ(E->Text(), "zy");
    // The typed character had replaced the text in the editor but not in the cell, so Escape has
    // just the editor's text to give up.
    User().Key(*E, VK_ESCAPE);
    EXPECT_EQ(G->Cells(1, 1), "new");
    // Moving to another cell commits the edit.
    G->ShowEditor();
    E->SetText("moved");
    // The key goes to the editor, which has no line below and leaves it to the grid. The old cell
    // must get its text before the current row changes, or "moved" would land in row 2.
    User().Key(*E, VK_DOWN);
    EXPECT_EQ(G->Cells(1, 1), "moved");
    EXPECT_EQ(G->Row(), 2);
}

VELT_INSTANTIATE_WIDGETSET_SUITE(GridInput);
