// TControl and TWinControl: parents, fonts, visibility, input handlers,
// focus and the keyboard state.
#include <gtest/gtest.h>

#include <memory>

#include "ControlProbes.h"
#include "platform/controls/Controls.h"
#include "platform/controls/Forms.h"

using namespace platform;
using veltws::TProbe;

namespace {

// Pressed keys are held by the widget set, not by a test, and the key state test ends with Ctrl
// and Shift still down. Releasing them in TearDown, which also runs after a failed assertion,
// keeps them from reaching the next test.
class KeysReleased : public ::testing::Test {
protected:
    void TearDown() override { THeadlessWidgetSet::ReleaseAllKeys(); }
};

} // namespace

TEST(Parent, ChildrenFollowTheirParent) {
    TForm F(nullptr);
    // The constructor argument makes the form the owner, which frees the control. The place on
    // screen comes from SetParent, so ControlCount stays 0 until then.
    TWinControl* A = new TWinControl(&F);
    TControl* B = new TControl(&F);
    A->SetParent(&F);
    B->SetParent(A);
    // B is owned by the form but sits inside A, so the form counts A alone.
    EXPECT_EQ(F.ControlCount(), 1);
    EXPECT_EQ(A->Controls(0), B);
    EXPECT_EQ(B->GetParentComponent(), A);
    // Setting a new parent also takes the control out of the old one: A drops to 0 children and
    // the form rises to 2.
    B->SetParentComponent(&F);
    EXPECT_EQ(A->ControlCount(), 0);
    EXPECT_EQ(F.ControlCount(), 2);
    EXPECT_TRUE(F.ContainsControl(B));
    EXPECT_THROW(A->Controls(0), Exception);
    // A child freed before its form has to leave the form's lists, or the form's destructor would
    // reach a dangling pointer.
    delete B;
    EXPECT_EQ(F.ControlCount(), 1);
}

TEST(Parent, ACycleIsRefused) {
    TWinControl A(nullptr), B(nullptr);
    B.SetParent(&A);
    // B already sits in A, so putting A in B would close a loop that a walk up the parents never
    // leaves.
    EXPECT_THROW(A.SetParent(&B), EInvalidOperation);
    EXPECT_THROW(A.SetParent(&A), EInvalidOperation);
    EXPECT_EQ(A.Parent(), nullptr);
}

TEST(Parent, AFreedParentLetsGoOfItsChildren) {
    // The child has no owner and outlives P, so P's destructor must clear the link without freeing
    // the child.
    auto Child = std::make_unique<TControl>(nullptr);
    {
        TWinControl P(nullptr);
        Child->SetParent(&P);
    }
    EXPECT_EQ(Child->Parent(), nullptr);
}

TEST(Font, ParentFontFollowsUntilTheFontIsChanged) {
    TWinControl P(nullptr);
    TControl C(nullptr);
    P.Font()->SetName("Parent");
    C.SetParent(&P);
    EXPECT_TRUE(C.ParentFont());
    EXPECT_EQ(C.Font()->Name(), "Parent");
    P.Font()->SetColor(clRed);
    EXPECT_EQ(C.Font()->Color(), clRed);
    // Changing the control's own font switches ParentFont off, so the later blue does not arrive
    // and the red copied earlier stays.
    C.Font()->SetStyle({fsBold});
    EXPECT_FALSE(C.ParentFont());
    P.Font()->SetColor(clBlue);
    EXPECT_EQ(C.Font()->Color(), clRed);
    // Following again copies the parent's whole font at once: the colour turns blue and the bold
    // style is lost.
    C.SetParentFont(true);
    EXPECT_EQ(C.Font()->Color(), clBlue);
    EXPECT_TRUE(C.Font()->Style().Empty());
}

TEST(Geometry, BoundsAndResize) {
    TControl C(nullptr);
    int Resized = 0;
    C.OnResize = [&](TObject*) { ++Resized; };
    C.SetBounds(5, 6, 70, 80);
    // Rect takes right and bottom edges, not sizes: 5 + 70 = 75 and 6 + 80 = 86.
    EXPECT_EQ(C.BoundsRect(), Rect(5, 6, 75, 86));
    EXPECT_EQ(Resized, 1);
    C.SetLeft(9); // a move is no resize
    EXPECT_EQ(Resized, 1);
    // A negative width is stored as 0, while the height of 80 is kept.
    C.SetWidth(-4);
    EXPECT_EQ(C.Width(), 0);
    EXPECT_EQ(C.ClientRect(), Rect(0, 0, 0, 80));
}

TEST(Visibility, ShowingNeedsEveryParentVisible) {
    TWinControl P(nullptr);
    TControl C(nullptr);
    C.SetParent(&P);
    EXPECT_TRUE(C.Showing());
    P.Hide();
    // Visible is the control's own flag and ignores a hidden parent. Showing combines it with the
    // parents' flags.
    EXPECT_TRUE(C.Visible());
    EXPECT_FALSE(C.Showing());
    P.Show();
    C.Hide();
    EXPECT_FALSE(C.Showing());
}

TEST(Focus, OneFocusedControlPerForm) {
    TForm F(nullptr);
    F.SetName("F");
    auto* A = new TProbe(&F);
    auto* B = new TProbe(&F);
    A->SetName("A");
    B->SetName("B");
    A->SetParent(&F);
    B->SetParent(&F);
    std::vector<std::string> Log;
    A->Log = B->Log = &Log;
    A->SetFocus(); // a hidden form may choose its focused control
    EXPECT_TRUE(A->Focused());
    EXPECT_EQ(F.ActiveControl(), A);
    B->SetFocus();
    EXPECT_FALSE(A->Focused());
    EXPECT_TRUE(B->Focused());
    EXPECT_EQ(Log, (std::vector<std::string>{"Enter A", "Exit A", "Enter B"}));
    Log.clear();
    // Hiding the focused control clears the form's active control and does not hand the focus back
    // to A.
    B->Hide();
    EXPECT_EQ(F.ActiveControl(), nullptr);
    EXPECT_EQ(Log, (std::vector<std::string>{"Exit B"}));
    EXPECT_FALSE(B->CanFocus());
    EXPECT_THROW(B->SetFocus(), EInvalidOperation);
    A->SetEnabled(false);
    EXPECT_THROW(F.SetActiveControl(A), EInvalidOperation);
}

TEST(Focus, AControlThatLeavesTakesTheFocusAway) {
    TForm F(nullptr);
    auto* A = new TProbe(&F);
    A->SetParent(&F);
    A->SetFocus();
    // The form must forget a control that is deleted while focused, or ActiveControl would return
    // a dangling pointer.
    delete A;
    EXPECT_EQ(F.ActiveControl(), nullptr);
    TProbe Other(nullptr);
    EXPECT_THROW(F.SetActiveControl(&Other), EInvalidOperation);
}

TEST_F(KeysReleased, KeyStateHasTheHighBitWhileDown) {
    for (int VK : {VK_SHIFT, VK_MENU, VK_CONTROL}) {
        EXPECT_EQ(GetKeyState(VK), 0);
        THeadlessWidgetSet::PressKey(VK);
        // Callers may test the sign or mask with 0x8000, so both forms have to report a held key.
        EXPECT_LT(GetKeyState(VK), 0);
        EXPECT_NE(GetKeyState(VK) & 0x8000, 0);
        THeadlessWidgetSet::ReleaseKey(VK);
        EXPECT_EQ(GetKeyState(VK), 0);
    }
    THeadlessWidgetSet::PressKey(VK_CONTROL);
    THeadlessWidgetSet::PressKey(VK_SHIFT);
    EXPECT_EQ(GetShiftState(), (TShiftState{ssShift, ssCtrl}));
    EXPECT_EQ(VK_SHIFT, 0x10);
    EXPECT_EQ(VK_MENU, 0x12);
    EXPECT_EQ(VK_CONTROL, 0x11);
}

TEST(Reflection, ControlsPublishTheirStateInOrder) {
    std::vector<std::string> Names;
    for (auto* P : TWinControl::StaticClass().Properties()) Names.push_back(P->Name);
    // Comparing the first six names fixes their order but leaves later properties free to change.
    std::vector<std::string> Start(Names.begin(), Names.begin() + 6);
    EXPECT_EQ(Start, (std::vector<std::string>{"Name", "Tag", "Left", "Top", "Width", "Height"}));
    TWinControl C(nullptr);
    const TPropInfo* Color = C.ClassInfo().FindProperty("Color");
    ASSERT_TRUE(Color);
    EXPECT_FALSE(Color->Idents.empty());
    Color->SetOrd(C, clRed);
    EXPECT_EQ(C.Color(), clRed);
    const TPropInfo* Font = C.ClassInfo().FindProperty("Font");
    ASSERT_TRUE(Font);
    // An object property hands out the control's own font, not a copy.
    EXPECT_EQ(Font->GetObject(C), C.Font());
    EXPECT_TRUE(C.ClassInfo().FindProperty("OnKeyDown"));
}
