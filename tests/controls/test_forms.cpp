// Forms, the application, the speed button and loading controls from form files.
#include <gtest/gtest.h>

#include "platform/controls/Buttons.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Grids.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Streaming.h"

using namespace platform;

namespace {

// Looks at its form while it is freed.
class TWatcher : public TControl {
public:
    // The log is kept by reference, so it must outlive the form that frees this watcher.
    TWatcher(TComponent* AOwner, std::vector<std::string>& Log) : TControl(AOwner), FLog(Log) {}
    // This body runs before the TControl destructor, so the watcher is still linked to its parent
    // and counts itself among the form's controls.
    ~TWatcher() override {
        TForm* F = GetParentForm(this);
        FLog.push_back(F ? "form whole, " + std::to_string(F->ControlCount()) + " controls" : "no form");
    }

private:
    std::vector<std::string>& FLog;
};

// Records bitmap draws and the last text put out, and ignores the other drawing calls, so a test
// can see what a control painted without a real surface.
class TCountingCanvas : public TCanvas {
public:
    int Draws = 0;
    TPoint DrawnAt;
    std::string Text;
    void FillRect(const TRect&) override {}
    void FrameRect(const TRect&) override {}
    void DrawFocusRect(const TRect&) override {}
    void TextOut(int, int, const std::string& T) override { Text = T; }
    void TextRect(const TRect&, int, int, const std::string&) override {}
    // Fixed metrics, 6 pixels a character and 13 high, keep layout independent of installed fonts:
    // "Go" is 12 wide.
    int TextWidth(const std::string& T) override { return int(T.size()) * 6; }
    int TextHeight(const std::string&) override { return 13; }
    void Draw(int X, int Y, const TBitmap&, bool) override {
        ++Draws;
        DrawnAt = {X, Y};
    }

protected:
    void Line(TPoint, TPoint) override {}
};

} // namespace

TEST(Form, FreesItsComponentsWhileWhole) {
    std::vector<std::string> Log;
    auto* F = new TForm(nullptr);
    auto* A = new TWatcher(F, Log);
    auto* B = new TWatcher(F, Log);
    A->SetParent(F);
    B->SetParent(F);
    // B is freed first and counts itself and A, giving 2. By the time A is freed, B has left the
    // form, so A counts 1.
    delete F;
    // Newest first, each while the form still holds the others.
    EXPECT_EQ(Log, (std::vector<std::string>{"form whole, 2 controls", "form whole, 1 controls"}));
}

TEST(Form, StartsHiddenAndShowsAndCloses) {
    TForm F(nullptr);
    EXPECT_FALSE(F.Visible());
    std::vector<std::string> Log;
    F.OnShow = [&](TObject*) { Log.push_back("show"); };
    F.OnHide = [&](TObject*) { Log.push_back("hide"); };
    int Queries = 0;
    F.OnCloseQuery = [&](TObject*, bool& CanClose) {
        Log.push_back("query");
        // The first query gives 1 > 1, which refuses the close. The second gives 2 > 1, which
        // allows it.
        CanClose = ++Queries > 1;
    };
    F.OnClose = [&](TObject*, TCloseAction& A) {
        Log.push_back("close");
        // The handler receives the default action, caHide, and may replace it through the
        // reference.
        EXPECT_EQ(A, TCloseAction::caHide);
    };
    F.Show();
    F.Close(); // refused
    EXPECT_TRUE(F.Visible());
    F.Close();
    EXPECT_FALSE(F.Visible());
    // The refused close leaves just a "query" behind: OnClose and OnHide are not reached. On the
    // second attempt, "close" comes before "hide" because the action chosen in OnClose decides
    // whether the form hides.
    EXPECT_EQ(Log, (std::vector<std::string>{"show", "query", "query", "close", "hide"}));
    F.OnCloseQuery.Clear();
    // With the query handler gone nothing refuses the close, yet caNone still keeps the form
    // visible.
    F.OnClose = [](TObject*, TCloseAction& A) { A = TCloseAction::caNone; };
    F.Show();
    F.Close();
    EXPECT_TRUE(F.Visible());
}

TEST(Form, ReleasedFormsGoAtTheNextProcessMessages) {
    auto* F = new TForm(nullptr);
    F->Show();
    // With caFree the form is hidden at once but deleted later, since Close is still running on
    // the object when the action is chosen.
    F->OnClose = [](TObject*, TCloseAction& A) { A = TCloseAction::caFree; };
    std::vector<std::string> Log;
    // The form owns the watcher, so an entry in the log shows that the form has been freed. F
    // itself may not be touched after ProcessMessages.
    new TWatcher(F, Log);
    F->Close();
    EXPECT_FALSE(F->Visible());
    EXPECT_TRUE(Log.empty());
    Application->ProcessMessages();
    EXPECT_EQ(Log.size(), 1u);
}

TEST(Application, ClosingTheMainFormEndsTheRun) {
    auto* F = Application->CreateForm<TForm>();
    EXPECT_EQ(Application->MainForm(), F);
    Application->Run(); // headless: shows the main form and returns
    EXPECT_TRUE(F->Visible());
    // Closing the main form sets Terminated but does not free the form, so the test deletes it.
    // The application then drops its pointer, and MainForm returns null.
    F->Close();
    EXPECT_TRUE(Application->Terminated());
    delete F;
    EXPECT_EQ(Application->MainForm(), nullptr);
}

TEST(Application, ExceptionsGoToOnException) {
    std::string Seen;
    // The handler captures a local string, while Application outlives this test. It must be
    // cleared before the test returns, or a later exception would write to a dead variable.
    Application->OnException = [&](TObject*, const std::exception& E) { Seen = E.what(); };
    Application->HandleException(Exception("broken"));
    EXPECT_EQ(Seen, "broken");
    Application->OnException.Clear();
}

TEST(Form, ActiveControlFromAFormFileWaitsForLoaded) {
    TForm F(nullptr);
    auto* E = new TEdit(&F);
    // Outside loading, a control that is not inside the form is refused with EInvalidOperation.
    // While loading, the form just remembers the choice, and Loaded gives the control its focus
    // once the parent is set.
    F.BeginLoading();
    F.SetActiveControl(E); // not parented yet
    E->SetParent(&F);
    EXPECT_EQ(F.ActiveControl(), E);
    F.Loaded();
    EXPECT_TRUE(E->Focused());
}

TEST(Form, LoadsControlsFromAFormFile) {
    TForm F(nullptr);
    // ActiveControl names Search before that object has been read, so the reference can be
    // resolved only after the children exist. Items likewise stands before ItemIndex, which needs
    // an entry to point at.
    TReader::ReadComponent(&F, R"(object Main: TForm
  Left = 5
  Caption = 'Customers'
  ActiveControl = Search
  object Search: TEdit
    Left = 10
    Top = 12
    Text = 'smi'
    Font.Style = [fsBold]
    ParentFont = False
  end
  object Sort: TComboBox
    Items = ('Name' 'Name;City')
    ItemIndex = 1
  end
  object Cells: TStringGrid
    ColCount = 3
    FixedCols = 0
    RowCount = 2
    Options = [goFixedVertLine, goEditing]
    FixedColor = clRed
  end
  object Delete: TSpeedButton
    Flat = True
  end
end
)");
    EXPECT_EQ(F.Name(), "Main");
    EXPECT_EQ(F.Caption(), "Customers");
    ASSERT_EQ(F.ControlCount(), 4);
    auto* Search = dynamic_cast<TEdit*>(F.FindComponent("Search"));
    ASSERT_TRUE(Search);
    EXPECT_EQ(Search->Parent(), &F);
    EXPECT_EQ(Search->Text(), "smi");
    EXPECT_EQ(Search->Top(), 12);
    EXPECT_EQ(Search->Font()->Style(), TFontStyles{fsBold});
    EXPECT_EQ(F.ActiveControl(), Search);
    auto* Sort = dynamic_cast<TComboBox*>(F.FindComponent("Sort"));
    ASSERT_TRUE(Sort);
    // Index 1 is the second item. Its semicolon is part of the text and does not split it in two.
    EXPECT_EQ(Sort->Text(), "Name;City");
    auto* Cells = dynamic_cast<TStringGrid*>(F.FindComponent("Cells"));
    ASSERT_TRUE(Cells);
    EXPECT_EQ(Cells->ColCount(), 3);
    EXPECT_EQ(Cells->FixedCols(), 0);
    EXPECT_EQ(Cells->RowCount(), 2);
    // The form text does not mention FixedRows, so this is the grid's default, unlike FixedCols,
    // which the text sets to 0.
    EXPECT_EQ(Cells->FixedRows(), 1);
    EXPECT_EQ(Cells->FixedColor(), clRed);
    EXPECT_TRUE(Cells->Options().Contains(TGridOption::goEditing));
    auto* Delete = dynamic_cast<TSpeedButton*>(F.FindComponent("Delete"));
    ASSERT_TRUE(Delete);
    EXPECT_TRUE(Delete->Flat());
    // And back out again.
    std::string Text = TWriter::WriteComponent(&F);
    // The round trip compares text with text: a property lost or altered in reading or writing
    // would make the second output differ from the first.
    TForm G(nullptr);
    TReader::ReadComponent(&G, Text);
    EXPECT_EQ(TWriter::WriteComponent(&G), Text);
}

TEST(SpeedButton, ClicksWhenReleasedOverIt) {
    TSpeedButton B(nullptr);
    int Clicks = 0;
    B.OnClick = [&](TObject*) { ++Clicks; };
    THeadlessWidgetSet::ClickAt(B, 5, 5);
    EXPECT_EQ(Clicks, 1);
    THeadlessWidgetSet::MouseDown(B, 5, 5);
    EXPECT_EQ(B.State(), TButtonState::bsDown);
    // At x = 50 the pointer is outside the button, so it pops up though the mouse button is still
    // held. Releasing there adds no click.
    THeadlessWidgetSet::MouseMove(B, 50, 5, {ssLeft});
    EXPECT_EQ(B.State(), TButtonState::bsUp);
    THeadlessWidgetSet::MouseUp(B, 50, 5);
    EXPECT_EQ(Clicks, 1);
    B.SetEnabled(false);
    THeadlessWidgetSet::ClickAt(B, 5, 5);
    EXPECT_EQ(Clicks, 1);
}

TEST(SpeedButton, KeepsACopyOfItsGlyph) {
    TSpeedButton B(nullptr);
    {
        // The bitmap is gone at the end of this scope, so the checks below would fail if the
        // button kept the pointer instead of a copy.
        TBitmap G(4, 4, clRed);
        B.SetGlyph(&G);
    }
    EXPECT_EQ(B.Glyph()->Width(), 4);
    EXPECT_EQ(B.Glyph()->Pixel(3, 3), clRed);
    TCountingCanvas C;
    B.SetBounds(0, 0, 20, 20);
    B.Paint(C);
    EXPECT_EQ(C.Draws, 1);
    // The 4 by 4 glyph is centred in the 20 by 20 button: (20 - 4) / 2 = 8 both ways.
    EXPECT_EQ(C.DrawnAt, (TPoint{8, 8}));
    // Null empties the glyph but keeps the bitmap object, so Glyph() can still be dereferenced.
    // Painting then puts out the caption and draws no bitmap.
    B.SetGlyph(nullptr);
    EXPECT_TRUE(B.Glyph()->Empty());
    C.Draws = 0;
    B.SetCaption("Go");
    B.Paint(C);
    EXPECT_EQ(C.Draws, 0);
    EXPECT_EQ(C.Text, "Go");
}

TEST(SpeedButton, MouseLeaveRunsTheHandler) {
    class TProbe : public TSpeedButton {
    public:
        using TSpeedButton::TSpeedButton;
        int Leaves = 0;
        void CMMouseLeave() override {
            TSpeedButton::CMMouseLeave();
            ++Leaves;
            // Hides the button while its own leave message is still being handled. That must not
            // send a second leave, so the count stays 1.
            Hide();
        }
    };
    TProbe B(nullptr);
    THeadlessWidgetSet::MouseEnter(B);
    THeadlessWidgetSet::MouseLeave(B);
    EXPECT_EQ(B.Leaves, 1);
    EXPECT_FALSE(B.Visible());
}

TEST(SpeedButton, GroupedButtonsStayDownOneAtATime) {
    TWinControl P(nullptr);
    TSpeedButton A(nullptr), B(nullptr);
    A.SetParent(&P);
    B.SetParent(&P);
    // Buttons with the same nonzero group index under one parent exclude each other: pressing B
    // lifts A.
    A.SetGroupIndex(1);
    B.SetGroupIndex(1);
    THeadlessWidgetSet::ClickAt(A, 1, 1);
    EXPECT_TRUE(A.Down());
    THeadlessWidgetSet::ClickAt(B, 1, 1);
    EXPECT_TRUE(B.Down());
    EXPECT_FALSE(A.Down());
    THeadlessWidgetSet::ClickAt(B, 1, 1); // the last one down stays down
    EXPECT_TRUE(B.Down());
    // With AllowAllUp set, a click on the button that is down releases it, leaving the group with
    // none down.
    B.SetAllowAllUp(true);
    THeadlessWidgetSet::ClickAt(B, 1, 1);
    EXPECT_FALSE(B.Down());
    A.SetParent(nullptr);
    B.SetParent(nullptr);
}
