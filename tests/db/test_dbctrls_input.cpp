// The data-aware edit box and the navigator under a user's input, on each
// widget set and each driver: typing edits the record, leaving the box
// writes the field, a post reaches the database, Escape and refusals keep
// what they should, and each navigator button acts and is enabled exactly
// when its call can do something.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DBCtrlsFixture.h"
#include "platform/controls/Dialogs.h"

#if defined(VELT_TEST_QT)
#include <QWidget>

#include "widgetset/qt/QtWidgetSet.h"
#endif

using namespace platform;
using veltdbctrls::DBCtrlsTest;

namespace {

class DBEditInput : public DBCtrlsTest {};

// Follows one value through its three places. Typing changes the box and puts the dataset in edit
// state, Tab moves "Paris" into the record, and only Post moves it to the database. Value shows
// the record and Stored the database, which is why they differ between the Tab and the Post.
TEST_P(DBEditInput, TypingAndTabbingAwayWritesTheFieldAndPostReachesTheDatabase) {
    Customers->Open();
    auto* City = EditOf("city", 10);
    // Tab needs a second control to move to, or the box would not be left.
    auto* Next = Place<TEdit>(50);
    Show();
    ASSERT_EQ(City->Text(), "Oslo");
    City->SetFocus();
    // Selecting the text first makes the typing replace "Oslo" instead of adding to it.
    City->SelectAll();
    User().Type(*City, "Paris");
    EXPECT_EQ(Customers->State(), TDataSetState::dsEdit);
    EXPECT_EQ(Value("city"), "Oslo");  // typed, not yet written
    User().Key(*City, VK_TAB);
    EXPECT_TRUE(Next->Focused());
    EXPECT_EQ(Value("city"), "Paris");
    EXPECT_EQ(Stored("city", 1), "Oslo");
    Customers->Post();
    EXPECT_EQ(Stored("city", 1), "Paris");
    EXPECT_TRUE(Errors.empty());
}

// The focus stays in the box throughout, so Post itself has to fetch the typed text before it
// writes the record.
TEST_P(DBEditInput, APostTakesWhatIsTypedWithoutLeavingTheBox) {
    Customers->Open();
    auto* Credit = EditOf("credit", 10);
    Show();
    Credit->SetFocus();
    Credit->SelectAll();
    User().Type(*Credit, "250");
    Customers->Post();
    EXPECT_EQ(Customers->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Stored("credit", 1), "250");
    EXPECT_EQ(Credit->Text(), "250");
    // Emptied, a number becomes NULL.
    Credit->SelectAll();
    // Post has put the dataset back in browse state, so this key must start a new edit just as
    // typing does. Stored gives a NULL as the word "NULL", which keeps it apart from a missing
    // row, for which it gives an empty text.
    User().Key(*Credit, VK_DELETE);
    User().Key(*Credit, VK_RETURN);
    Customers->Post();
    EXPECT_EQ(Stored("credit", 1), "NULL");
}

TEST_P(DBEditInput, AMoveTakesWhatIsTypedAndTheBoxFollowsTheRecord) {
    Customers->Open();
    auto* City = EditOf("city", 10);
    Show();
    City->SetFocus();
    City->SelectAll();
    User().Type(*City, "Riga");
    // The move alone saves the first record: "Riga" is written and posted before the second
    // record's "Bern" is shown. The box then counts as unmodified, because the new text came from
    // the record and not from the user.
    Customers->Next();
    EXPECT_EQ(City->Text(), "Bern");
    EXPECT_EQ(Stored("city", 1), "Riga");
    EXPECT_FALSE(City->Modified());
}

TEST_P(DBEditInput, EscapeUndoesTheTypingAndKeepsTheRecordsOtherChanges) {
    Customers->Open();
    auto* City = EditOf("city", 10);
    Show();
    // The edit is started by code, with a change to another field, before the box is touched.
    // Escape therefore has to undo the box's text alone; if it cancelled the whole edit, "Zed"
    // would be lost and the state would fall back to browse.
    Customers->Edit();
    Customers->FieldByName("name")->SetAsString("Zed");
    City->SetFocus();
    City->SelectAll();
    User().Type(*City, "Rome");
    User().Key(*City, VK_ESCAPE);
    EXPECT_EQ(City->Text(), "Oslo");
    EXPECT_EQ(Customers->State(), TDataSetState::dsEdit);
    EXPECT_EQ(Value("name"), "Zed");
    Customers->Post();
    EXPECT_EQ(Stored("city", 1), "Oslo");
    EXPECT_EQ(Stored("name", 1), "Zed");
}

// A value the field refuses: its type cannot read it, or OnValidate says no.
struct TRefusal {
    const char* Field;
    const char* Typed;
    const char* Message;
};

class DBEditRefusal : public DBCtrlsTest {};

// Each case is tried with both ways of losing the focus. The text, the focus and the edit state
// must outlast the refusal so that the user can correct the value, while the field keeps its old
// one.
TEST_P(DBEditRefusal, ARefusedValueKeepsTheTextAndTheFocusAndShowsTheError) {
    const TRefusal Cases[] = {
        {"credit", "12x", "'12x' is not a valid integer value"},
        {"name", "Nobody", "TCustomer.Validate() Nobody is no customer."},
    };
    Customers->Open();
    // The handler stays on the field for the whole test, but it throws for "Nobody" alone, so the
    // credit case and the original name pass it.
    Customers->FieldByName("name")->OnValidate = [](TField* F) {
        if (F->AsString() == "Nobody") throw Exception("TCustomer.Validate() Nobody is no customer.");
    };
    auto* Next = Place<TEdit>(90);
    for (const TRefusal& C : Cases) {
        SCOPED_TRACE(C.Field);
        auto* E = EditOf(C.Field, 10);
        // Taken before any typing, this is both what the field must still hold after a refusal and
        // what Escape must bring back.
        std::string Before = Value(C.Field);
        Show();
        for (bool ByTab : {true, false}) {
            // The counts below, one error and then two, hold for a single pass, so each pass
            // starts from an empty list.
            Errors.clear();
            E->SetFocus();
            E->SelectAll();
            User().Type(*E, C.Typed);
            if (ByTab)
                Do([&] { User().Key(*E, VK_TAB); });
            else
                Do([&] { Next->SetFocus(); });  // the focus taken away, as by the mouse
            // Exactly one error: sending the focus back to the box must not ask the field a second
            // time.
            ASSERT_EQ(Errors.size(), 1u);
            EXPECT_NE(Errors[0].find(C.Message), std::string::npos) << Errors[0];
            EXPECT_TRUE(E->Focused());
            EXPECT_EQ(E->Text(), C.Typed);
            EXPECT_EQ(Value(C.Field), Before);
            EXPECT_EQ(Customers->State(), TDataSetState::dsEdit);
            // Post asks again and is refused the same way; nothing is lost.
            Do([&] { Customers->Post(); });
            EXPECT_EQ(Errors.size(), 2u);
            EXPECT_EQ(Customers->State(), TDataSetState::dsEdit);
            EXPECT_EQ(E->Text(), C.Typed);
            // Escape also clears the refused text, so the next pass, or the removal of the box,
            // does not meet the same refusal again.
            User().Key(*E, VK_ESCAPE);
            EXPECT_EQ(E->Text(), Before);
        }
        // Escape has left the dataset in edit state, so the edit is cancelled here and the next
        // case starts from browse state with a new box in the same place.
        Customers->Cancel();
        delete E;
    }
}

// What makes the box read-only.
class DBEditReadOnly : public DBCtrlsTest {};

// Three separate causes must have the same effect: no change to the text, and no edit started on
// the dataset.
TEST_P(DBEditReadOnly, AFieldThatCannotChangeRefusesTyping) {
    enum class TWhy { Field, DataSet, Box };
    for (TWhy Why : {TWhy::Field, TWhy::DataSet, TWhy::Box}) {
        SCOPED_TRACE(int(Why));
        // Set on every pass, so the pass after the DataSet one gets a writable table again. The
        // Close at the end of each pass lets this happen while the table is closed.
        Customers->SetReadOnly(Why == TWhy::DataSet);
        Customers->Open();
        if (Why == TWhy::Field) Customers->FieldByName("city")->SetReadOnly(true);
        auto* City = EditOf("city", 10);
        if (Why == TWhy::Box) City->SetReadOnly(true);
        Show();
        // The qualified call asks the base edit, which must be read-only for all three causes,
        // even though the box's own SetReadOnly is called for just one of them.
        EXPECT_TRUE(City->TCustomEdit::ReadOnly());
        City->SetFocus();
        User().Type(*City, "x");
        User().Key(*City, VK_DELETE);
        EXPECT_EQ(City->Text(), "Oslo");
        // The dataset must still be browsing: a box that called Edit first and refused the key
        // afterwards would leave it in edit state.
        EXPECT_EQ(Customers->State(), TDataSetState::dsBrowse);
        delete City;
        Customers->Close();
    }
}

TEST_P(DBEditInput, TheFieldsSizeLimitsTheTyping) {
    Customers->Open();
    auto* City = EditOf("city", 10);
    auto* Credit = EditOf("credit", 50);
    // The limit follows from the field as soon as the box is linked to the open dataset, before
    // the form is shown. A number field gives 0, which means no limit.
    EXPECT_EQ(City->MaxLength(), 20);
    EXPECT_EQ(Credit->MaxLength(), 0);
    Show();
    City->SetFocus();
    City->SelectAll();
    User().Type(*City, "abcdefghijklmnopqrstuvwxyz");
    // Of the 26 letters typed, the first 20 are taken, up to "t".
    EXPECT_EQ(City->Text(), "abcdefghijklmnopqrst");
    // A limit the application set stays.
    Credit->SetMaxLength(3);
    // Moving the box to another field would normally bring in that field's size; the 3 has to
    // outlast the change.
    Credit->SetDataField("name");
    EXPECT_EQ(Credit->MaxLength(), 3);
}

// The box is linked while the dataset is closed and never linked again, so opening and closing
// must reach it through the data source. With no open field behind it, it shows no text and takes
// no typing.
TEST_P(DBEditInput, AClosedDatasetShowsNothingAndReopenedShowsTheField) {
    auto* City = EditOf("city", 10);
    Show();
    EXPECT_EQ(City->Text(), "");
    EXPECT_TRUE(City->TCustomEdit::ReadOnly());
    Customers->Open();
    EXPECT_EQ(City->Text(), "Oslo");
    EXPECT_FALSE(City->TCustomEdit::ReadOnly());
    Customers->Close();
    EXPECT_EQ(City->Text(), "");
}

// ---- TDBCheckBox, TDBText ------------------------------------------------------

class DBCheckBoxInput : public DBCtrlsTest {
protected:
    // The new box keeps its default checked and unchecked values; a test that needs others sets
    // them afterwards.
    TDBCheckBox* BoxOf(const std::string& Field) {
        auto* B = Place<TDBCheckBox>(10, 120, 20);
        B->SetDataSource(Source);
        B->SetDataField(Field);
        return B;
    }
};

using S = TCheckBoxState;

// The field's values over the three records, what the box shows for each,
// and what a click on the first record writes.
struct TBoxCase {
    const char* Field;
    // Null here, or in Unchecked, leaves the box's default value in place.
    const char* Checked;
    const char* Unchecked;
    S Shown[3];
    // A list such as "No;False" matches any of its items, but a click writes the first, here "No".
    // Where the driver gives the field as a boolean, this text is not compared.
    const char* Written;
};

TEST_P(DBCheckBoxInput, TheBoxShowsTheFieldAndAClickTogglesIt) {
    const TBoxCase Cases[] = {
        {"vip", nullptr, nullptr, {S::cbChecked, S::cbUnchecked, S::cbGrayed}, "0"},
        {"flag", "yes;True", "No;False", {S::cbChecked, S::cbUnchecked, S::cbGrayed}, "No"},
        {"credit", "100", "0", {S::cbChecked, S::cbGrayed, S::cbGrayed}, "0"},  // 300 is in neither list
    };
    for (const TBoxCase& C : Cases) {
        SCOPED_TRACE(C.Field);
        Customers->Open();
        auto* Box = BoxOf(C.Field);
        if (C.Checked) Box->SetValueChecked(C.Checked);
        if (C.Unchecked) Box->SetValueUnchecked(C.Unchecked);
        Show();
        // The third Next finds no further record, so the loop ends on the last one and First has
        // to go back before the click.
        for (int I = 0; I < 3; ++I) {
            EXPECT_EQ(Box->State(), C.Shown[I]) << I;
            Customers->Next();
        }
        Customers->First();
        User().ClickAt(*Box, 5, 8);
        EXPECT_EQ(Customers->State(), TDataSetState::dsEdit);
        EXPECT_EQ(Box->State(), S::cbUnchecked);
        TField* F = Customers->FieldByName(C.Field);
        // Whether vip is a boolean depends on the driver, so the test goes by the field's type: a
        // boolean is checked by its value, anything else by its text.
        if (F->DataType() == TFieldType::ftBoolean)
            EXPECT_FALSE(F->AsBoolean());
        else
            EXPECT_EQ(F->AsString(), C.Written);
        Customers->Post();
        if (F->DataType() != TFieldType::ftBoolean) { EXPECT_EQ(Stored(C.Field, 1), C.Written); }
        // Refresh reads the rows again, so the state checked next comes from the database and not
        // from what the click left in the record.
        Customers->Refresh();
        EXPECT_EQ(Box->State(), S::cbUnchecked);  // as the database holds it now
        User().ClickAt(*Box, 5, 8);
        EXPECT_EQ(Box->State(), S::cbChecked);
        Customers->Cancel();
        EXPECT_EQ(Box->State(), S::cbUnchecked);  // the cancelled toggle is undone
        delete Box;
        Customers->Close();
    }
    EXPECT_TRUE(Errors.empty());
}

TEST_P(DBCheckBoxInput, ABoxWhoseFieldCannotChangeDoesNotToggle) {
    Customers->Open();
    Customers->FieldByName("vip")->SetReadOnly(true);
    auto* Box = BoxOf("vip");
    Show();
    User().ClickAt(*Box, 5, 8);
    EXPECT_EQ(Box->State(), S::cbChecked);
    EXPECT_EQ(Customers->State(), TDataSetState::dsBrowse);
    // The field is made writable again so that the second click is refused on account of the box's
    // own setting alone.
    Customers->FieldByName("vip")->SetReadOnly(false);
    Box->SetReadOnly(true);
    User().ClickAt(*Box, 5, 8);
    EXPECT_EQ(Box->State(), S::cbChecked);
    EXPECT_EQ(Customers->State(), TDataSetState::dsBrowse);
}

class DBTextInput : public DBCtrlsTest {};

// Unlike an edit box, the label has nothing to write back; it only has to follow. It must show a
// changed field at once, before any Post, and drop the change on Cancel.
TEST_P(DBTextInput, TheLabelFollowsMovesAndChanges) {
    auto* Text = Place<TDBText>(10);
    Text->SetDataSource(Source);
    Text->SetDataField("name");
    Show();
    EXPECT_EQ(Text->Caption(), "");
    Customers->Open();
    EXPECT_EQ(Text->Caption(), "Adams");
    Customers->Next();
    EXPECT_EQ(Text->Caption(), "Baker");
    Customers->Edit();
    // In an ordinary caption the ampersand would mark an accelerator key and vanish from the
    // display; in a name it is plain data and must stay.
    Customers->FieldByName("name")->SetAsString("B&B");
    EXPECT_EQ(Text->Caption(), "B&B");
    EXPECT_EQ(Text->DisplayText(), "B&B");  // no accelerator in data
    Customers->Cancel();
    EXPECT_EQ(Text->Caption(), "Baker");
    Customers->Last();
    EXPECT_EQ(Text->Caption(), "Smith");
    // Changing the field takes effect on the current record without a move: Smith's city is Lyon.
    Text->SetDataField("city");
    EXPECT_EQ(Text->Caption(), "Lyon");
    Customers->Close();
    EXPECT_EQ(Text->Caption(), "");
}

// ---- TDBNavigator ------------------------------------------------------------

using N = TNavigateBtn;

class NavigatorInput : public DBCtrlsTest {
protected:
    TDBNavigator* Navigator() {
        auto* Nav = Place<TDBNavigator>(200, 300, 25);
        Nav->SetDataSource(Source);
        return Nav;
    }
    // The buttons enabled now, as the controls have it and, on Qt, as the
    // widgets show it.
    TNavButtonSet Enabled(TDBNavigator& Nav) {
        TNavButtonSet S;
        for (int I = 0; I < 10; ++I) {
            TNavButton* B = Nav.Buttons(N(I));
            if (B->Enabled()) S = S + TNavButtonSet{N(I)};
#if defined(VELT_TEST_QT)
            QWidget* W = NativeWidget(*B);
            EXPECT_TRUE(W && W->isEnabled() == B->Enabled()) << I;
#endif
        }
        return S;
    }
    // Clicks the middle of the button at its current size. It does not look at Enabled, so tests
    // can also use it to show that a disabled button ignores the click.
    void Press(TDBNavigator& Nav, N Btn) {
        TNavButton* B = Nav.Buttons(Btn);
        Do([&] { User().ClickAt(*B, B->Width() / 2, B->Height() / 2); });
    }
};

// Walks one navigator through the dataset's states without pressing anything, so each change must
// reach the buttons through the data source. Enabled lists the complete set each time, which
// catches a button wrongly left on as well as one wrongly off.
TEST_P(NavigatorInput, EachButtonIsEnabledExactlyByTheDatasetsState) {
    const TNavButtonSet Moves{N::nbFirst, N::nbPrior, N::nbNext, N::nbLast};
    const TNavButtonSet Changes{N::nbInsert, N::nbDelete, N::nbEdit};
    auto* Nav = Navigator();
    Show();
    EXPECT_EQ(Enabled(*Nav), TNavButtonSet{});  // closed
    Customers->Open();
    EXPECT_EQ(Enabled(*Nav), (TNavButtonSet{N::nbNext, N::nbLast, N::nbRefresh} + Changes));  // at the first
    Customers->Next();
    EXPECT_EQ(Enabled(*Nav), (Moves + Changes + TNavButtonSet{N::nbRefresh}));
    Customers->Last();
    EXPECT_EQ(Enabled(*Nav), (TNavButtonSet{N::nbFirst, N::nbPrior, N::nbRefresh} + Changes));
    Customers->Edit();
    // While editing on the last record, Edit gives way to Post and Cancel; Next and Last stay off
    // because of the position.
    EXPECT_EQ(Enabled(*Nav), (TNavButtonSet{N::nbFirst, N::nbPrior, N::nbInsert, N::nbDelete, N::nbPost,
                                            N::nbCancel, N::nbRefresh}));
    Customers->Cancel();
    Customers->Close();
    Customers->SetReadOnly(true);
    Customers->Open();
    // On a read-only dataset only the moves and Refresh remain, and at the first record First and
    // Prior are off too.
    EXPECT_EQ(Enabled(*Nav), (TNavButtonSet{N::nbNext, N::nbLast, N::nbRefresh}));
    Customers->Close();
    Customers->SetReadOnly(false);
    Db->Exec("DELETE FROM customer");
    Customers->Open();
    // With no records there is nothing to move to or delete, but Insert and Edit stay on.
    EXPECT_EQ(Enabled(*Nav), (TNavButtonSet{N::nbInsert, N::nbEdit, N::nbRefresh}));  // empty
    Source->SetDataSet(nullptr);
    EXPECT_EQ(Enabled(*Nav), TNavButtonSet{});
}

TEST_P(NavigatorInput, EachButtonDoesItsCall) {
    Customers->Open();
    auto* Nav = Navigator();
    // Otherwise the Delete press below would ask for confirmation first.
    Nav->SetConfirmDelete(false);
    std::vector<N> Clicked;
    Nav->OnClick = [&](TObject*, N B) { Clicked.push_back(B); };
    Show();
    auto Cust = [&] { return Customers->FieldByName("custno")->AsInteger(); };
    Press(*Nav, N::nbNext);
    EXPECT_EQ(Cust(), 2);
    Press(*Nav, N::nbLast);
    EXPECT_EQ(Cust(), 3);
    Press(*Nav, N::nbPrior);
    EXPECT_EQ(Cust(), 2);
    Press(*Nav, N::nbFirst);
    EXPECT_EQ(Cust(), 1);
    Press(*Nav, N::nbEdit);
    EXPECT_EQ(Customers->State(), TDataSetState::dsEdit);
    Customers->FieldByName("city")->SetAsString("Kiev");
    Press(*Nav, N::nbCancel);
    EXPECT_EQ(Customers->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Value("city"), "Oslo");
    Press(*Nav, N::nbEdit);
    Customers->FieldByName("city")->SetAsString("Kiev");
    Press(*Nav, N::nbPost);
    EXPECT_EQ(Stored("city", 1), "Kiev");
    Press(*Nav, N::nbInsert);
    EXPECT_EQ(Customers->State(), TDataSetState::dsInsert);
    // The inserted record needs a key of its own. It stays current after the Post, so the Delete
    // press that follows removes record 9 and none of the original three.
    Customers->FieldByName("custno")->SetAsInteger(9);
    Press(*Nav, N::nbPost);
    EXPECT_EQ(Stored("custno", 9), "9");
    Press(*Nav, N::nbDelete);
    EXPECT_EQ(Stored("custno", 9), "");
    // The row is changed directly in the database, so the open dataset can learn of "Nice" only by
    // the Refresh.
    Db->Exec("UPDATE customer SET city = 'Nice' WHERE custno = 1");
    Customers->First();
    Press(*Nav, N::nbRefresh);
    EXPECT_EQ(Value("city"), "Nice");
    EXPECT_EQ(Clicked, (std::vector<N>{N::nbNext, N::nbLast, N::nbPrior, N::nbFirst, N::nbEdit, N::nbCancel,
                                       N::nbEdit, N::nbPost, N::nbInsert, N::nbPost, N::nbDelete, N::nbRefresh}));
    EXPECT_TRUE(Errors.empty());
    // A disabled button does nothing.
    Press(*Nav, N::nbFirst);
    ASSERT_FALSE(Nav->Buttons(N::nbPrior)->Enabled());
    Press(*Nav, N::nbPrior);
    EXPECT_EQ(Clicked.size(), 13u);
}

// The Insert press succeeds and counts one click. The Post press is refused by the database for
// its duplicate key, so the count stays at 1, and the dataset stays in insert state with the new
// record still there to correct.
TEST_P(NavigatorInput, ARefusedCallShowsItsErrorAndOnClickDoesNotRun) {
    Customers->Open();
    auto* Nav = Navigator();
    int Clicks = 0;
    Nav->OnClick = [&](TObject*, N) { ++Clicks; };
    Show();
    Press(*Nav, N::nbInsert);
    Customers->FieldByName("custno")->SetAsInteger(1);  // taken
    Press(*Nav, N::nbPost);
    EXPECT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Customers->State(), TDataSetState::dsInsert);
    EXPECT_EQ(Clicks, 1);
}

TEST_P(NavigatorInput, DeleteAsksFirstAndANoKeepsTheRecord) {
    Customers->Open();
    auto* Nav = Navigator();
    std::vector<std::string> Asked;
    bool Answer = false;
    // The handler is set for the whole program and refers to this test's local variables, so the
    // old one must be put back before they go out of scope.
    TConfirmHandler Old = SetConfirmHandler([&](const std::string& Text) {
        Asked.push_back(Text);
        return Answer;
    });
    Show();
    Press(*Nav, N::nbDelete);
    EXPECT_EQ(Stored("custno", 1), "1");
    Answer = true;
    Press(*Nav, N::nbDelete);
    EXPECT_EQ(Stored("custno", 1), "");
    EXPECT_EQ(Asked, (std::vector<std::string>{"Delete record?", "Delete record?"}));
    // Without ConfirmDelete nobody is asked.
    Nav->SetConfirmDelete(false);
    // Deleting record 1 has made record 2 current, so this press removes record 2, and the list of
    // questions stays at two.
    Press(*Nav, N::nbDelete);
    EXPECT_EQ(Stored("custno", 2), "");
    EXPECT_EQ(Asked.size(), 2u);
    SetConfirmHandler(Old);
}

// The bar takes the focus as a single control; the arrow keys, Home and End move FocusedButton
// within it, while Space and Enter press that button.
TEST_P(NavigatorInput, TabReachesTheBarAndItsKeysWalkAndPressTheButtons) {
    Customers->Open();
    auto* Before = Place<TEdit>(10);
    auto* Nav = Navigator();
    auto Cust = [&] { return Customers->FieldByName("custno")->AsInteger(); };
    Show();
    Before->SetFocus();
    User().Key(*Before, VK_TAB);
    ASSERT_TRUE(Nav->Focused());
    EXPECT_EQ(Nav->FocusedButton(), N::nbFirst);
    // A disabled button (First at the first record) takes no press.
    User().Key(*Nav, VK_SPACE);
    EXPECT_EQ(Cust(), 1);
    User().Key(*Nav, VK_RIGHT);
    // Two steps are needed because Prior, though disabled at the first record, is still walked
    // over; only hidden buttons are skipped.
    User().Key(*Nav, VK_RIGHT);
    EXPECT_EQ(Nav->FocusedButton(), N::nbNext);
    User().Key(*Nav, VK_SPACE);
    EXPECT_EQ(Cust(), 2);
    User().Key(*Nav, VK_END);
    EXPECT_EQ(Nav->FocusedButton(), N::nbRefresh);
    // Refresh is the last button, and the walk stops there instead of going round to the first.
    User().Key(*Nav, VK_RIGHT);
    EXPECT_EQ(Nav->FocusedButton(), N::nbRefresh);
    User().Key(*Nav, VK_HOME);
    User().Key(*Nav, VK_RETURN);
    EXPECT_EQ(Cust(), 1);
    // Hidden buttons are skipped.
    Nav->SetVisibleButtons(TNavButtonSet{N::nbFirst, N::nbLast});
    // The earlier Home left nbFirst focused, so one step now passes all the hidden buttons and
    // lands on nbLast.
    User().Key(*Nav, VK_RIGHT);
    EXPECT_EQ(Nav->FocusedButton(), N::nbLast);
    User().Key(*Nav, VK_RETURN);
    EXPECT_EQ(Cust(), 3);
    EXPECT_TRUE(Errors.empty());
}

// The bar is 300 wide, so three visible buttons get 100 each and stand at 0, 100 and 200, with no
// gaps for the hidden ones between them.
TEST_P(NavigatorInput, OnlyVisibleButtonsShowAndShareTheWidth) {
    auto* Nav = Navigator();
    Nav->SetVisibleButtons({N::nbPrior, N::nbNext, N::nbPost});
    Show();
    int X = 0;
    for (N B : {N::nbPrior, N::nbNext, N::nbPost}) {
        EXPECT_TRUE(Nav->Buttons(B)->Visible());
        EXPECT_EQ(Nav->Buttons(B)->Left(), X);
        EXPECT_EQ(Nav->Buttons(B)->Width(), 100);
        X += 100;
    }
    EXPECT_FALSE(Nav->Buttons(N::nbFirst)->Visible());
    EXPECT_EQ(Nav->Buttons(N::nbFirst)->Hint(), "First record");
    // Lines are matched to buttons by their place among all ten, not among the visible ones: the
    // first goes to the hidden nbFirst and the third to nbNext. The blank second line leaves
    // nbPrior its default hint.
    Nav->Hints()->SetText("Start\n\nBack");
    EXPECT_EQ(Nav->Buttons(N::nbFirst)->Hint(), "Start");
    EXPECT_EQ(Nav->Buttons(N::nbPrior)->Hint(), "Prior record");
    EXPECT_EQ(Nav->Buttons(N::nbNext)->Hint(), "Back");
}

} // namespace

// Each parameterised suite needs its own line here; without one, gtest has no parameters to run
// its tests with. A new suite class above has to be added to this list.
VELT_INSTANTIATE_DBCTRLS_SUITE(DBEditInput);
VELT_INSTANTIATE_DBCTRLS_SUITE(DBEditRefusal);
VELT_INSTANTIATE_DBCTRLS_SUITE(DBEditReadOnly);
VELT_INSTANTIATE_DBCTRLS_SUITE(NavigatorInput);
VELT_INSTANTIATE_DBCTRLS_SUITE(DBCheckBoxInput);
VELT_INSTANTIATE_DBCTRLS_SUITE(DBTextInput);
