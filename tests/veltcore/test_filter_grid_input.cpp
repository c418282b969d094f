// The filter grid under the user's mouse and keyboard, on each widget set:
// the combo box following the pointer, its keys and picks, the grid's keys
// and the row-delete button.
#include <gtest/gtest.h>

#include <string>

#include "../controls/WidgetSetTest.h"
#include "platform/controls/Keyboard.h"
#include "veltcore/DBFilterGrid.h"

using namespace platform;
using namespace velt;
using veltws::WidgetSetTest;

namespace {

class FilterGridInput : public WidgetSetTest {
protected:
    void SetUp() override {
        WidgetSetTest::SetUp();
        Form->SetBounds(0, 0, 640, 400);
        Grid = Add<TDBFilterGrid>();
        Grid->SetBounds(10, 20, 425, 200);
        Combo = Grid->ComboBox();
        Show();
    }
    // The middle of a cell, in grid client coordinates.
    TPoint Middle(int Col, int Row) const {
        TRect R = Grid->CellRect(Col, Row);
        return TPoint{R.Left + R.Width() / 2, R.Top + R.Height() / 2};
    }
    void HoverOver(int Col, int Row) {
        TPoint P = Middle(Col, Row);
        User().MouseMove(*Grid, P.X, P.Y);
    }
    void Fill(int Rows) {
        Grid->SetRowCount(1 + Rows);
        for (int R = 1; R <= Rows; ++R) Grid->SetCells(1, R, "f" + std::to_string(R));
    }

    TDBFilterGrid* Grid = nullptr;
    TDBFilterGridComboBox* Combo = nullptr;
};

TEST_P(FilterGridInput, TheComboBoxFollowsTheMouseAndCommitsEachCellOnce) {
    Grid->SetCells(2, 1, "=");
    HoverOver(1, 1);
    ASSERT_TRUE(Combo->Visible());
    EXPECT_EQ(Combo->Parent(), Form.get());
    EXPECT_EQ(Combo->EditedCell(), (TGridCoord{1, 1}));
    TRect R = Grid->CellRect(1, 1);
    EXPECT_EQ(Combo->BoundsRect(), Bounds(Grid->Left() + R.Left + 2, Grid->Top() + R.Top + 2, R.Width(), R.Height()));
    EXPECT_EQ(Grid->CurrentComboCell(), (TGridCoord{1, 1}));
    User().Type(*Combo, "Qty");
    EXPECT_EQ(Grid->Cells(1, 1), "");  // not yet
    HoverOver(2, 1);
    EXPECT_EQ(Grid->Cells(1, 1), "Qty");
    EXPECT_EQ(Combo->EditedCell(), (TGridCoord{2, 1}));
    EXPECT_EQ(Combo->Text(), "=");
    // The first cell is not written again by later moves.
    Grid->SetCells(1, 1, "changed");
    HoverOver(3, 1);
    HoverOver(3, 1);
    EXPECT_EQ(Grid->Cells(1, 1), "changed");
    EXPECT_EQ(Grid->Cells(2, 1), "=");
    // Over the fixed cells of the title row: neither the box nor the button.
    HoverOver(0, 0);
    EXPECT_FALSE(Combo->Visible());
    EXPECT_FALSE(Grid->DeleteButton()->Visible());
    HoverOver(2, 0);
    EXPECT_FALSE(Combo->Visible());
}

TEST_P(FilterGridInput, LeavingTheBoxCommitsUnlessItIsFocused) {
    HoverOver(3, 1);
    User().Type(*Combo, "7");
    User().MouseLeave(*Combo);
    EXPECT_FALSE(Combo->Visible());
    EXPECT_EQ(Grid->Cells(3, 1), "7");
    HoverOver(1, 1);
    Combo->SetFocus();
    User().MouseLeave(*Combo);
    EXPECT_TRUE(Combo->Visible());
    // While it has the focus the box stays where it is.
    HoverOver(2, 1);
    EXPECT_EQ(Combo->EditedCell(), (TGridCoord{1, 1}));
}

TEST_P(FilterGridInput, EnterInTheBoxCommitsAndMovesRightEscapeRestores) {
    Grid->SetFocus();
    Grid->SetCells(2, 1, "old");
    HoverOver(2, 1);
    User().Type(*Combo, "x");
    User().Key(*Combo, VK_ESCAPE);
    EXPECT_FALSE(Combo->Visible());
    EXPECT_EQ(Grid->Cells(2, 1), "old");
    EXPECT_EQ(Grid->Col(), 2);

    HoverOver(1, 1);
    Combo->SetFocus();
    User().Type(*Combo, "Qty");
    User().Key(*Combo, VK_RETURN);
    EXPECT_FALSE(Combo->Visible());
    EXPECT_EQ(Grid->Cells(1, 1), "Qty");
    EXPECT_EQ(Grid->Col(), 2);
    EXPECT_TRUE(Grid->Focused());
    EXPECT_TRUE(Grid->IgnoreNextMouseMove());
    // Enter on the grid opens the box over the current cell, focused.
    User().Key(*Grid, VK_RETURN);
    ASSERT_TRUE(Combo->Visible());
    EXPECT_EQ(Combo->EditedCell(), (TGridCoord{2, 1}));
    EXPECT_EQ(Combo->Text(), "old");
    EXPECT_TRUE(Combo->Focused());
    // An empty text is committed and does not move right.
    Combo->SetText("");
    User().Key(*Combo, VK_RETURN);
    EXPECT_EQ(Grid->Cells(2, 1), "");
    EXPECT_EQ(Grid->Col(), 2);
}

TEST_P(FilterGridInput, DownInTheBoxOpensItsListAndAConnectorPickAppendsARow) {
    Grid->SetFocus();
    Grid->SetCells(1, 1, "Qty");
    HoverOver(4, 1);
    Combo->SetFocus();
    User().Key(*Combo, VK_DOWN);
    ASSERT_TRUE(Combo->DroppedDown());
    EXPECT_EQ(Combo->Items()->Count(), 2);
    EXPECT_EQ(Combo->Items()->Strings(1), "OR");
    User().PickItem(*Combo, 1);
    EXPECT_FALSE(Combo->Visible());
    EXPECT_EQ(Grid->Cells(4, 1), "OR");
    EXPECT_EQ(Grid->RowCount(), 3);
    EXPECT_EQ(Grid->Col(), 1);
    EXPECT_EQ(Grid->Row(), 2);
    // The new last row is empty: another connector appends nothing.
    HoverOver(4, 1);
    User().OpenList(*Combo);
    User().PickItem(*Combo, 0);
    EXPECT_EQ(Grid->Cells(4, 1), "AND");
    EXPECT_EQ(Grid->RowCount(), 3);
    // A connector typed in lower case is no connector.
    Grid->SetCells(1, 2, "Name");
    HoverOver(4, 2);
    Combo->SetFocus();
    User().Type(*Combo, "or");
    User().Key(*Combo, VK_RETURN);
    EXPECT_EQ(Grid->Cells(4, 2), "or");
    EXPECT_EQ(Grid->RowCount(), 3);
}

TEST_P(FilterGridInput, DownOnTheGridAppendsARowOnlyAfterAFilledLastRow) {
    Grid->SetFocus();
    User().Key(*Grid, VK_DOWN);
    EXPECT_EQ(Grid->RowCount(), 2);
    EXPECT_EQ(Grid->Row(), 1);
    Grid->SetCells(3, 1, "5");
    User().Key(*Grid, VK_DOWN);
    EXPECT_EQ(Grid->RowCount(), 3);
    EXPECT_EQ(Grid->Row(), 2);
    // The mouse move after an arrow key leaves the box hidden; the next places it.
    HoverOver(2, 1);
    EXPECT_FALSE(Combo->Visible());
    HoverOver(2, 1);
    EXPECT_TRUE(Combo->Visible());
}

TEST_P(FilterGridInput, CtrlDeleteDeletesTheCurrentRowOrEmptiesTheOnlyOne) {
    Fill(3);
    Grid->SetFocus();
    Grid->SetRow(2);
    User().Key(*Grid, VK_DELETE);
    EXPECT_EQ(Grid->RowCount(), 4);
    User().Key(*Grid, VK_DELETE, TShiftState{ssCtrl});
    EXPECT_EQ(Grid->RowCount(), 3);
    EXPECT_EQ(Grid->Cells(1, 1), "f1");
    EXPECT_EQ(Grid->Cells(1, 2), "f3");
    Fill(1);
    Grid->SetRow(1);
    User().Key(*Grid, VK_DELETE, TShiftState{ssCtrl});
    EXPECT_EQ(Grid->RowCount(), 2);
    EXPECT_EQ(Grid->Cells(1, 1), "");
}

TEST_P(FilterGridInput, TheRowDeleteButtonSitsOverTheFixedCellOfTheRowUnderTheMouse) {
    Fill(4);
    HoverOver(0, 3);
    auto* B = Grid->DeleteButton();
    ASSERT_TRUE(B->Visible());
    EXPECT_EQ(B->Parent(), Grid);
    EXPECT_EQ(B->FilterRow, 3);
    TRect R = Grid->CellRect(0, 3);
    EXPECT_EQ(B->BoundsRect(), Bounds(R.Left, R.Top, R.Width(), R.Height()));
    EXPECT_FALSE(Combo->Visible());
    User().ClickAt(*B, 5, 5);
    EXPECT_FALSE(B->Visible());
    EXPECT_EQ(Grid->RowCount(), 4);
    EXPECT_EQ(Grid->Cells(1, 3), "f4");
    // Leaving the button hides it.
    HoverOver(0, 1);
    ASSERT_TRUE(B->Visible());
    User().MouseLeave(*B);
    EXPECT_FALSE(B->Visible());
}

TEST_P(FilterGridInput, AnApplicationKeyHandlerThatClearsTheKeySuppressesEnterAndCtrlDelete) {
    Fill(2);
    Grid->OnKeyDown = [](TObject*, int& Key, TShiftState) { Key = 0; };
    Grid->SetFocus();
    Grid->SetRow(2);
    User().Key(*Grid, VK_RETURN);
    EXPECT_FALSE(Combo->Visible());
    User().Key(*Grid, VK_DELETE, TShiftState{ssCtrl});
    EXPECT_EQ(Grid->RowCount(), 3);
    // The row append of the down arrow is decided before the handler.
    User().Key(*Grid, VK_DOWN);
    EXPECT_EQ(Grid->RowCount(), 4);
}

} // namespace

VELT_INSTANTIATE_WIDGETSET_SUITE(FilterGridInput);
