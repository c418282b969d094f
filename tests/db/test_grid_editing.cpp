// Editing in the data grid under a user's keys, on each widget set and each
// driver: cells written into fields and records posted by moves, Escape
// undoing the cell and then the record, inserting, appending and deleting
// records, the indicator, cells that refuse typing, and failures that keep
// what was typed.
#include "GridEditFixture.h"

#include <functional>
#include <set>
#include <utility>

#if defined(VELT_TEST_QT)
#include <QImage>
#include <QWidget>

#include "widgetset/qt/QtWidgetSet.h"
#endif

using namespace platform;
using veltgrid::GridEditTest;
using veltgrid::IdCol;
using veltgrid::NameCol;
using veltgrid::PopCol;

namespace {

class GridEditing : public GridEditTest {};

// The lines a grid paints, kept with the cell they fall in.
class TLineCanvas : public TCanvas {
public:
    std::vector<std::pair<TPoint, TPoint>> Lines;
    void FillRect(const TRect&) override {}
    void FrameRect(const TRect&) override {}
    void DrawFocusRect(const TRect&) override {}
    void TextOut(int, int, const std::string&) override {}
    void TextRect(const TRect&, int, int, const std::string&) override {}
    int TextWidth(const std::string& T) override { return int(T.size()) * 6; }
    int TextHeight(const std::string&) override { return 13; }
    void Draw(int, int, const TBitmap&, bool) override {}

protected:
    void Line(TPoint From, TPoint To) override { Lines.push_back({From, To}); }
};

bool Inside(const TRect& R, TPoint P) { return P.X >= R.Left && P.X < R.Right && P.Y >= R.Top && P.Y < R.Bottom; }

} // namespace

TEST_P(GridEditing, TypingOpensTheEditorAndAMoveToAnotherRecordPostsIt) {
    Start();
    Type("Zeta"); // the first character replaces the cell's text
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(EditorText(), "Zeta");
    EXPECT_TRUE(Grid->InplaceEditor()->Focused());
    EXPECT_EQ(Grid->InplaceEditor()->BoundsRect(), Grid->CellRect(NameCol, 1));
#if defined(VELT_TEST_QT)
    // A real line edit over the cell, inside the grid's frame, with the focus.
    QWidget* Line = NativeWidget(*Grid->InplaceEditor());
    ASSERT_TRUE(Line);
    EXPECT_EQ(Line->parentWidget(), NativeWidget(*Grid));
    TRect R = Grid->CellRect(NameCol, 1);
    TPoint O = Grid->ClientOffset();
    EXPECT_EQ(Line->geometry(), QRect(O.X + R.Left, O.Y + R.Top, R.Width(), R.Height()));
    EXPECT_TRUE(Line->hasFocus());
#endif
    EXPECT_EQ(Table->State(), TDataSetState::dsEdit); // from the first change on
    Press(VK_RETURN);
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(Field("name"), "Zeta");
    EXPECT_EQ(Held("SELECT name FROM city WHERE id = 1"), "Alpha"); // not posted yet
    Press(VK_DOWN);
    EXPECT_EQ(Table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Held("SELECT name FROM city ORDER BY id"), "Zeta Beta Gamma");
    EXPECT_EQ(Field("id"), "2");
    EXPECT_TRUE(Errors.empty());
}

TEST_P(GridEditing, F2AndEnterOpenTheEditorOnTheFieldsText) {
    for (int Key : {VK_F2, VK_RETURN}) {
        Start();
        Press(Key);
        ASSERT_TRUE(EditorShown()) << Key;
        EXPECT_EQ(EditorText(), "Alpha");
        Press(VK_END);
        Type("s");
        Press(VK_ESCAPE);
        Press(VK_ESCAPE);
        EXPECT_EQ(Table->State(), TDataSetState::dsBrowse);
        Table->Close();
    }
    EXPECT_EQ(Held("SELECT name FROM city WHERE id = 1"), "Alpha");
}

TEST_P(GridEditing, TabWritesTheCellAndTheEditorFollows) {
    Start();
    Press(VK_F2);
    Press(VK_END);
    Type("s");
    Press(VK_TAB);
    EXPECT_EQ(Field("name"), "Alphas");
    EXPECT_EQ(Grid->Col(), PopCol);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(EditorText(), "10");
    Type("11");
    // Tab past the last column goes on to the next record: the cell, then the record.
    Press(VK_TAB);
    EXPECT_EQ(Held("SELECT name FROM city WHERE id = 1"), "Alphas");
    EXPECT_EQ(Held("SELECT pop FROM city WHERE id = 1"), "11");
    EXPECT_EQ(Field("id"), "2");
    EXPECT_EQ(Grid->Col(), IdCol);
}

TEST_P(GridEditing, EscapeUndoesTheCellThenTheRecord) {
    Start();
    Type("Zeta");
    Press(VK_TAB); // name written
    Type("99");
    Press(VK_ESCAPE);
    EXPECT_EQ(Field("pop"), "10");
    EXPECT_EQ(Field("name"), "Zeta"); // only the cell went back
    EXPECT_EQ(Table->State(), TDataSetState::dsEdit);
    Press(VK_ESCAPE);
    EXPECT_EQ(Table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Field("name"), "Alpha");
    EXPECT_EQ(Held("SELECT name FROM city ORDER BY id"), "Alpha Beta Gamma");
}

TEST_P(GridEditing, WithTheEditorAlwaysShownEscapeStillUndoesCellThenRecord) {
    Grid->SetDBOptions(Grid->DBOptions() + TDBGridOptions{TDBGridOption::dgAlwaysShowEditor});
    Start();
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(EditorText(), "Alpha");
    Type("Zeta");
    Press(VK_RETURN);
    EXPECT_TRUE(EditorShown()); // Enter writes the cell, the editor stays
    EXPECT_EQ(Field("name"), "Zeta");
    Press(VK_HOME);
    Type("X");
    Press(VK_ESCAPE);
    EXPECT_EQ(EditorText(), "Zeta");
    Press(VK_ESCAPE);
    EXPECT_EQ(Table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(EditorText(), "Alpha");
}

TEST_P(GridEditing, InsertThenTypingThenMovingAwayInsertsARow) {
    Start(IdCol);
    Press(VK_DOWN); // on Beta
    Press(VK_INSERT);
    EXPECT_EQ(Table->State(), TDataSetState::dsInsert);
    EXPECT_EQ(Grid->Row(), 2); // the new record stands where Beta stood
    Type("15");
    Press(VK_TAB);
    Type("Delta");
    Press(VK_TAB);
    Type("40");
    Press(VK_UP);
    EXPECT_EQ(Table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Held("SELECT name FROM city ORDER BY id"), "Alpha Beta Gamma Delta");
    EXPECT_EQ(Held("SELECT pop FROM city WHERE id = 15"), "40");
    EXPECT_TRUE(Errors.empty());
}

TEST_P(GridEditing, DownPastTheLastRowAppendsAndEscapeTakesTheNewRecordAway) {
    Start(IdCol);
    Press(VK_END, {ssCtrl});
    EXPECT_EQ(Field("id"), "3");
    Press(VK_DOWN);
    EXPECT_EQ(Table->State(), TDataSetState::dsInsert);
    EXPECT_EQ(Grid->Row(), 4);
    Press(VK_DOWN); // nothing typed: no second new record
    EXPECT_EQ(Table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Field("id"), "3");
    Press(VK_DOWN);
    Type("4");
    Press(VK_TAB);
    Type("Omega");
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    EXPECT_EQ(Table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Table->RecordCount(), 3);
    EXPECT_EQ(Field("id"), "3");
    Press(VK_DOWN);
    EXPECT_EQ(Table->State(), TDataSetState::dsInsert);
    Press(VK_HOME);
    Type("4");
    Press(VK_TAB);
    Type("Omega");
    Press(VK_UP);
    EXPECT_EQ(Held("SELECT name FROM city ORDER BY id"), "Alpha Beta Gamma Omega");
}

TEST_P(GridEditing, CtrlDeleteAsksFirstAndDeletesOnlyOnYes) {
    std::vector<std::string> Asked;
    bool Answer = false;
    SetConfirmHandler([&](const std::string& Text) {
        Asked.push_back(Text);
        return Answer;
    });
    Start();
    Press(VK_DELETE, {ssCtrl});
    EXPECT_EQ(Asked, (std::vector<std::string>{"Delete record?"}));
    EXPECT_EQ(Held("SELECT name FROM city ORDER BY id"), "Alpha Beta Gamma");
    Answer = true;
    Press(VK_F2); // from the editor too
    Press(VK_DELETE, {ssCtrl});
    EXPECT_EQ(Asked.size(), 2u);
    EXPECT_EQ(Held("SELECT name FROM city ORDER BY id"), "Beta Gamma");
    EXPECT_EQ(Field("name"), "Beta");
    // Without dgConfirmDelete nobody is asked.
    Grid->SetDBOptions(Grid->DBOptions() - TDBGridOptions{TDBGridOption::dgConfirmDelete});
    Grid->SetFocus();
    Press(VK_DELETE, {ssCtrl});
    EXPECT_EQ(Asked.size(), 2u);
    EXPECT_EQ(Held("SELECT name FROM city ORDER BY id"), "Gamma");
}

TEST_P(GridEditing, NoAnswerDeletesNothing) {
    Start(); // no handler: the widget set asks, and offscreen nobody answers
    Press(VK_DELETE, {ssCtrl});
    EXPECT_EQ(Held("SELECT count(*) FROM city"), "3");
}

TEST_P(GridEditing, TheIndicatorShowsBrowseEditAndInsert) {
    Start();
    auto Marks = [&] {
        TLineCanvas C;
        Grid->Paint(C);
        std::vector<std::pair<TPoint, TPoint>> In;
        TRect Current = Grid->CellRect(0, Grid->Row());
        for (auto& L : C.Lines) {
            // Only the current record's row is marked.
            for (int R = 1; R < Grid->RowCount(); ++R) {
                if (R == Grid->Row()) continue;
                EXPECT_FALSE(Inside(Grid->CellRect(0, R), L.first)) << R;
            }
            if (Inside(Current, L.first)) In.push_back(L);
        }
        return In;
    };
    auto Shape = [](const std::vector<std::pair<TPoint, TPoint>>& L) {
        std::vector<int> S;
        for (auto& [A, B] : L) S.insert(S.end(), {B.X - A.X, B.Y - A.Y});
        return S;
    };
#if defined(VELT_TEST_QT)
    auto Picture = [&] {
        WidgetSet().ProcessMessages();
        TRect R = Grid->CellRect(0, Grid->Row());
        return NativeWidget(*Grid)->grab().toImage().copy(R.Left + 2, R.Top + 2, R.Width(), R.Height());
    };
#endif
    auto Browse = Marks();
#if defined(VELT_TEST_QT)
    QImage BrowsePicture = Picture();
#endif
    Type("Z");
    auto Edit = Marks();
#if defined(VELT_TEST_QT)
    QImage EditPicture = Picture();
#endif
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    Press(VK_INSERT);
    auto Insert = Marks();
#if defined(VELT_TEST_QT)
    QImage InsertPicture = Picture();
    EXPECT_NE(BrowsePicture, EditPicture);
    EXPECT_NE(EditPicture, InsertPicture);
    EXPECT_NE(BrowsePicture, InsertPicture);
#endif
    ASSERT_FALSE(Browse.empty());
    ASSERT_FALSE(Edit.empty());
    ASSERT_FALSE(Insert.empty());
    std::set<std::vector<int>> Shapes{Shape(Browse), Shape(Edit), Shape(Insert)};
    EXPECT_EQ(Shapes.size(), 3u);
}

TEST_P(GridEditing, CellsThatTakeNoTypingKeepTheEditorClosed) {
    struct TCase {
        const char* Name;
        bool RecordsLocked; // nor are records inserted or deleted
        std::function<void()> Setup;
    };
    std::vector<TCase> Cases{
        {"read-only column", false, [this] {
             Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
             Grid->Columns()->Items(1)->SetReadOnly(true);
         }},
        {"read-only field", false, [this] { Table->FieldByName("name")->SetReadOnly(true); }},
        {"read-only dataset", true, [this] { Table->SetReadOnly(true); }},
        {"grid without dgEditing", true, [this] {
             Grid->SetDBOptions(Grid->DBOptions() - TDBGridOptions{TDBGridOption::dgEditing});
         }},
    };
    for (auto& C : Cases) {
        Start();
        C.Setup();
        Grid->SetFocus();
        ASSERT_EQ(Grid->Col(), NameCol);
        Type("Z");
        Press(VK_F2);
        EXPECT_FALSE(EditorShown()) << C.Name;
        if (C.RecordsLocked) {
            SetConfirmHandler([](const std::string&) { return true; });
            Press(VK_INSERT);
            Press(VK_DELETE, {ssCtrl});
            EXPECT_EQ(Held("SELECT count(*) FROM city"), "3") << C.Name;
        }
        EXPECT_EQ(Table->State(), TDataSetState::dsBrowse) << C.Name;
        EXPECT_EQ(Field("name"), "Alpha") << C.Name;
        Table->Close();
        Table->SetReadOnly(false);
        Grid->SetDBOptions(Grid->DBOptions() + TDBGridOptions{TDBGridOption::dgEditing});
        Grid->Columns()->SetState(TDBGridColumnsState::csDefault);
    }
    // The other columns of a read-only column's grid still take typing.
    Start();
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    Grid->Columns()->Items(1)->SetReadOnly(true);
    Grid->SetCol(PopCol);
    Type("5");
    EXPECT_TRUE(EditorShown());
    EXPECT_EQ(Table->State(), TDataSetState::dsEdit);
    // A calculated field's value comes from its handler, not from typing.
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    Table->Close();
    Grid->Columns()->SetState(TDBGridColumnsState::csDefault);
    auto* Label = new TField(Form.get());
    Label->SetFieldName("label");
    Label->SetFieldKind(TFieldKind::fkCalculated);
    Label->SetDataType(TFieldType::ftString);
    Label->SetDataSet(Table);
    Table->OnCalcFields = [](TDataSet* D) { D->FieldByName("label")->SetAsString(D->FieldByName("name")->AsString()); };
    Start(PopCol + 1);
    ASSERT_EQ(Grid->ColumnAt(Grid->Col())->Field(), Label);
    Type("Z");
    Press(VK_F2);
    EXPECT_FALSE(EditorShown());
    EXPECT_EQ(Table->State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(Errors.empty());
}

TEST_P(GridEditing, AValueTheFieldRefusesKeepsTheEditorWithTheTypedText) {
    Start(PopCol);
    Type("abc");
    Press(VK_RETURN);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("'abc' is not a valid integer value"), std::string::npos) << Errors[0];
    EXPECT_EQ(EditorText(), "abc");
    EXPECT_TRUE(Grid->InplaceEditor()->Focused());
    // Nor does a move leave the cell: to another cell of the row, or to the
    // next record by Tab or Down.
    Press(VK_TAB, {ssShift});
    EXPECT_EQ(Grid->Col(), PopCol);
    EXPECT_EQ(EditorText(), "abc");
    Press(VK_TAB);
    Press(VK_DOWN);
    EXPECT_EQ(Field("id"), "1");
    EXPECT_EQ(Grid->Col(), PopCol);
    EXPECT_EQ(EditorText(), "abc");
    EXPECT_EQ(Errors.size(), 4u);
    Press(VK_BACK);
    Press(VK_BACK);
    Press(VK_BACK);
    Type("12");
    Press(VK_DOWN);
    EXPECT_EQ(Held("SELECT pop FROM city WHERE id = 1"), "12");
}

TEST_P(GridEditing, AFailedPostKeepsTheEditorWithTheTypedText) {
    // A NOT NULL column left empty.
    Start(IdCol);
    Press(VK_INSERT);
    Type("7");
    Press(VK_DOWN);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_NE(Errors[0].find("Field 'name' must have a value."), std::string::npos) << Errors[0];
    EXPECT_EQ(Table->State(), TDataSetState::dsInsert);
    EXPECT_EQ(EditorText(), "7");
    Press(VK_TAB);
    Type("Eta");
    Press(VK_DOWN);
    EXPECT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Held("SELECT name FROM city WHERE id = 7"), "Eta");
}

TEST_P(GridEditing, AConflictWithAnotherUserKeepsTheEditorWithTheTypedText) {
    Start();
    Type("Mine");
    Change("UPDATE city SET name = 'Theirs' WHERE id = 1");
    Press(VK_DOWN);
    ASSERT_EQ(Errors.size(), 1u);
    EXPECT_EQ(Table->State(), TDataSetState::dsEdit);
    EXPECT_EQ(EditorText(), "Mine");
    EXPECT_TRUE(Grid->InplaceEditor()->Focused());
    EXPECT_EQ(Held("SELECT name FROM city WHERE id = 1"), "Theirs");
    // Escape twice gives the record up; the grid then shows what is there.
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    Table->Refresh();
    EXPECT_EQ(Field("name"), "Theirs");
}

// Another control posting or moving the record (a navigator's button) takes
// the text being typed into the record first.
TEST_P(GridEditing, APostOrMoveFromElsewhereTakesTheTextBeingTyped) {
    Start();
    Type("Zeta");
    Table->Post();
    EXPECT_EQ(Held("SELECT name FROM city WHERE id = 1"), "Zeta");
    EXPECT_EQ(Table->State(), TDataSetState::dsBrowse);
    Grid->SetFocus();
    Press(VK_DOWN);
    Type("Eta");
    Table->Next();
    EXPECT_EQ(Held("SELECT name FROM city ORDER BY id"), "Zeta Eta Gamma");
    EXPECT_EQ(Field("id"), "3");
    // A value the field refuses stops the post, and the editor keeps it.
    Grid->SetCol(PopCol);
    Type("abc");
    EXPECT_THROW(Table->Post(), Exception);
    EXPECT_EQ(Table->State(), TDataSetState::dsEdit);
    EXPECT_EQ(EditorText(), "abc");
}

// With dgCancelOnExit a new record nobody typed into goes when the focus
// leaves the grid; one with typing stays, and so does every record without
// the option. A move from the grid into its own editor is no leaving.
TEST_P(GridEditing, LeavingTheGridCancelsAnUntouchedNewRecord) {
    auto* Other = Add<TEdit>();
    Other->SetBounds(10, 220, 100, 24);
    Start(IdCol);
    Press(VK_INSERT);
    Press(VK_F2);
    ASSERT_TRUE(EditorShown());
    EXPECT_EQ(Table->State(), TDataSetState::dsInsert);
    Other->SetFocus();
    EXPECT_EQ(Table->State(), TDataSetState::dsBrowse);
    EXPECT_EQ(Table->RecordCount(), 3);
    Grid->SetFocus();
    Press(VK_INSERT);
    Type("8");
    Other->SetFocus();
    EXPECT_EQ(Table->State(), TDataSetState::dsInsert);
    EXPECT_EQ(EditorText(), "8");
    Grid->SetFocus();
    Press(VK_ESCAPE);
    Press(VK_ESCAPE);
    Grid->SetDBOptions(Grid->DBOptions() - TDBGridOptions{TDBGridOption::dgCancelOnExit});
    Press(VK_INSERT);
    Other->SetFocus();
    EXPECT_EQ(Table->State(), TDataSetState::dsInsert);
}

VELT_INSTANTIATE_GRID_EDIT_SUITE(GridEditing);
