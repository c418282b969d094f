// The filter grid.
//
// Sections: name tables; published properties; the grid (construction,
// data source, vocabulary, expression, rows, hover and keys); the cell combo
// box (placing, committing, keys, the lists); the row-delete button.
#include "veltcore/DBFilterGrid.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"
#include "platform/design/Designer.h"
#include "veltcore/Velt_Shared.h"

namespace velt {

// Lets the user build a dataset filter row by row and turns the rows into one filter expression. A
// cell is edited in a combo box laid over it: hovering or Enter places it, dropping it down fills
// the list that suits the column, and hiding it writes its text back. That is why
// GetFilterExpression() and KeyDown() hide it before they read cells. The cells hold the filter
// itself, and a row's connector joins it to the row below. A value query supplies distinct values
// for tables, and a button over the leading column deletes rows.
extern const char* const PackageModuleName;

using namespace platform;

// ---- Name tables ------------------------------------------------------------------

const TFilterColumnNames fcnSerbian = {"Polje", "Operator", "Vrednost", "Veznik"};
const TFilterColumnNames fcnEnglish = {"Field", "Operator", "Value", "Bool"};
// UTF-8, as all text: \xC4\x8D is c with caron, \xC4\x87 c with acute, \xC5\xBE z with caron.
const TFilterOperatorNames fonSerbian = {
    "manje", "manje ili jednako", "jednako", "ve\xC4\x87" "e ili jednako", "ve\xC4\x87" "e", "nije jednako",
    "po\xC4\x8D" "inje sa", "sadr\xC5\xBE" "i", "sli\xC4\x8D" "no", "ima vrednost", "nema vrednost"};
const TFilterOperatorNames fonEnglish = {
    "less", "less or equal", "equal", "larger or equal", "larger", "not equal",
    "begins with", "contains", "like", "is null", "is not null"};
// OperatorIndexTOSQLOperator() uses a TFilterOperatorIndex directly as a position in this table,
// so the entries must stay in the order of that enumeration. A new grid also starts with these
// names as its vocabulary.
const TFilterOperatorNames fonComputer = {
    "<", "<=", "=", ">=", ">", "<>", "STARTING WITH", "CONTAINING", "LIKE", "IS NULL", "IS NOT NULL"};
const TFilterBoolNames fbnSerbian = {"i", "ili"};
const TFilterBoolNames fbnEnglish = {"and", "or"};
// AppendRow() compares the cell text with the names in force letter for letter, so while these are
// set "and" does not start a new row but "AND" does.
const TFilterBoolNames fbnComputer = {"AND", "OR"};

// ---- Published properties -----------------------------------------------------------

VELT_PUBLISHED(TDBFilterGrid, TStringGrid, P) {
    using T = TDBFilterGrid;
    PublishGridProperties(P);
    P.Ref<TDataSource>("DataSource", &T::GetDataSource, &T::SetDataSource)
     .Enum<TFilterKind>("FilterKind", &T::FilterKind, &T::SetFilterKind)
     .Int("FilterMaxDropDownCount", &T::FilterMaxDropDownCount, &T::SetFilterMaxDropDownCount)
     .Enum<TFilterOperatorIndex>("DefaultOperator", &T::DefaultOperator, &T::SetDefaultOperator)
     .Text("Wildcards", &T::Wildcards, &T::SetWildcards)
     .Text("TargetWildcards", &T::TargetWildcards, &T::SetTargetWildcards)
     .SetOf<TFilterGridOptions>("FilterGridOptions", &T::FilterGridOptions, &T::SetFilterGridOptions);
}

VELT_PUBLISHED(TDBFilterGridComboBox, TCustomComboBox, P) { PublishComboBoxProperties(P); }

VELT_PUBLISHED(TDBFilterGridSpeedButton, TSpeedButton, P) {}

namespace {

bool HasOption(const TDBFilterGrid& G, TFilterGridOption O) { return G.FilterGridOptions().Contains(O); }

void FocusIfPossible(TWinControl& C) {
    if (C.CanFocus()) C.SetFocus();
}


// Changes ASCII letters only. The bytes of a multi-byte UTF-8 character pass unchanged, so
// CorrectOperatorName() can compare names byte by byte.
char UpperChar(char Ch) { return Ch >= 'a' && Ch <= 'z' ? char(Ch - 'a' + 'A') : Ch; }

// The dataset filter syntax has no TRUE or FALSE (there a boolean field
// compares with 1 and 0) and no plus sign before a number. Rewrites those
// words of an unquoted value (BETWEEN takes two); tells whether TRUE or
// FALSE was among them.
bool ToFilterSyntax(std::string& Value) {
    // For example, "TRUE AND +5" becomes "1 AND 5" and the result is true; "+" alone or "+x" stays
    // as it is.
    bool Boolean = false;
    std::string R;
    for (size_t I = 0; I < Value.size();) {
        size_t End = I;
        while (End < Value.size() && static_cast<unsigned char>(Value[End]) > ' ') ++End;
        // No word starts here, so this is a blank or control character. It is copied singly, which
        // keeps the spacing of the value.
        if (End == I) {
            R += Value[I++];
            continue;
        }
        std::string Word = Value.substr(I, End - I);
        if (SameText(Word, "TRUE") || SameText(Word, "FALSE")) {
            Word = SameText(Word, "TRUE") ? "1" : "0";
            Boolean = true;
        } else if (Word.size() > 1 && Word[0] == '+' && ((Word[1] >= '0' && Word[1] <= '9') || Word[1] == '.')) {
            Word.erase(0, 1);
        }
        R += Word;
        I = End;
    }
    Value = R;
    return Boolean;
}

} // namespace

// ---- TDBFilterGrid: construction ----------------------------------------------------

TDBFilterGrid::TDBFilterGrid(TComponent* AOwner) : TStringGrid(AOwner), FDataLink(std::make_unique<TFieldDataLink>()) {
    // The companions exist at run time only. In the designer their pointers stay null, which is
    // why the other methods test them before use.
    if (!IsDesigning()) {
        FComboBox = new TDBFilterGridComboBox(this);
        // The combo box is a sibling of the grid, not its child; SetParent() moves it along when
        // the grid gets another parent.
        FComboBox->SetParent(Parent());
        FComboBox->SetFont(Font());
        FComboBox->Hide();
        FValueQuery = new TQuery(this);
        FDeleteButton = new TDBFilterGridSpeedButton(this);
        FDeleteButton->SetParent(this);
        FDeleteButton->Hide();
        FDeleteGlyph = std::make_unique<TBitmap>();
        FDeleteGlyph->LoadFromResourceName(PackageModuleName, "DELETEFILTERROW");
        FDeleteButton->SetGlyph(FDeleteGlyph.get());
    }
    SetDefaultRowHeight(21);
    FFilterMaxDropDownCount = 15;
    FDataLink->OnActiveChange.Bind(this, &TDBFilterGrid::ActiveChange);
    FFilterKind = TFilterKind::fkSQL;
    SetFixedCols(1);
    SetColCount(FixedCols() + 4);
    // A row count not above the fixed count leaves one fixed row less:
    // one title row and one filter row.
    SetFixedRows(2);
    SetRowCount(2);
    TGridOptions O = Options();
    O.Include(TGridOption::goColSizing).Include(TGridOption::goThumbTracking);
    SetOptions(O);
    // The leading column is as wide as a row is high, 21 by 21, and is where the delete button
    // appears.
    SetColWidths(0, DefaultRowHeight());
    SetWidth(ColWidths(0) + 404);
    const int Widths[4] = {120, 100, 120, 40};
    for (int I = 0; I < 4; ++I) SetColWidths(FixedCols() + I, Widths[I]);
    FColumnNames = fcnEnglish;
    FOperatorNames = fonComputer;
    FBoolNames = fbnComputer;
    FDefaultOperator = TFilterOperatorIndex::foiEqual;
    // Row 0 holds the titles; AccessibleCellDescription() reads them back from there.
    for (int I = 0; I < 4; ++I) SetCells(FixedCols() + I, 0, FColumnNames[size_t(I)]);
    FIgnoreNextMouseMove = false;
    FWildcards = "*?";
    FTargetWildcards = "%_";
    FFilterGridOptions = {TFilterGridOption::fgoCorrect, TFilterGridOption::fgoNonTableValueList,
                          TFilterGridOption::fgoStrictOperators};
}

TDBFilterGrid::~TDBFilterGrid() {
    // From here on DataSet() answers null and Notification() skips its data source test, as both
    // check the link first.
    FDataLink.reset();
    // The button is owned by the grid and outlives this body, so its glyph is cleared before the
    // bitmap is freed.
    if (FDeleteButton) FDeleteButton->SetGlyph(nullptr);
    FDeleteGlyph.reset();
}

// ---- TDBFilterGrid: data source -----------------------------------------------------

TDataSource* TDBFilterGrid::GetDataSource() const { return FDataLink->DataSource(); }

TDataSet* TDBFilterGrid::DataSet() const { return FDataLink ? FDataLink->DataSet() : nullptr; }

void TDBFilterGrid::SetDataSource(TDataSource* Value) {
    TDataSource* Old = FDataLink->DataSource();
    // Notification is requested and withdrawn under the same condition, a source with another
    // owner than the grid, so the two calls stay paired.
    if (Old && Old != Value && Old->Owner() != Owner()) Old->RemoveFreeNotification(this);
    FDataLink->SetDataSource(Value);
    if (Value && Value->Owner() != Owner()) Value->FreeNotification(this);
    // The designer's assignment only: a form being read keeps the values
    // its file gives.
    if (!IsDesigning() || IsLoading() || !Value) return;
    TDataSet* D = Value->DataSet();
    // A table or a local query takes the simple filter syntax, which narrows the operators offered
    // and turns wildcards off. A table also gets case-sensitive comparison.
    if (dynamic_cast<TTable*>(D)) {
        FFilterKind = TFilterKind::fkSimple;
        FFilterGridOptions.Include(TFilterGridOption::fgoCaseSensitive);
    } else if (auto* Q = dynamic_cast<TQuery*>(D); Q && Q->Local()) {
        FFilterKind = TFilterKind::fkSimple;
    }
}

// Keeps the value query on the database of an open table and closes it as soon as the dataset is
// closed or is no table. FillValueList() opens it again on demand.
void TDBFilterGrid::ActiveChange(TObject*) {
    if (!FValueQuery) return;
    auto* T = dynamic_cast<TTable*>(DataSet());
    if (T && T->Active()) {
        // The query is closed before its database name changes, and a name that is already right
        // leaves an open query alone.
        if (FValueQuery->DatabaseName() != T->DatabaseName()) {
            FValueQuery->Close();
            FValueQuery->SetDatabaseName(T->DatabaseName());
        }
    } else {
        FValueQuery->Close();
    }
}

void TDBFilterGrid::Notification(TComponent* AComponent, TOperation Operation) {
    if (Operation == TOperation::opRemove) {
        if (FDataLink && AComponent == FDataLink->DataSource()) SetDataSource(nullptr);
        // The companions are freed with the grid; one freed before it is forgotten.
        if (AComponent == FComboBox) FComboBox = nullptr;
        if (AComponent == FValueQuery) FValueQuery = nullptr;
        if (AComponent == FDeleteButton) FDeleteButton = nullptr;
    }
    TStringGrid::Notification(AComponent, Operation);
}

void TDBFilterGrid::SetParent(TWinControl* AParent) {
    TStringGrid::SetParent(AParent);
    // ShowPositioned() computes the bounds of the combo box in the coordinates of the grid's
    // parent, so both must share one parent.
    if (!IsDestroying() && FComboBox) FComboBox->SetParent(AParent);
}

// ---- TDBFilterGrid: vocabulary ------------------------------------------------------

bool TDBFilterGrid::QuotedType(const std::string& FieldName) const {
    TDataSet* D = DataSet();
    if (!D) throw Exception("TDBFilterGrid.QuotedType() DataSet is not assigned.");
    if (!D->Active()) throw Exception("TDBFilterGrid.QuotedType() DataSet is not active.");
    // Numbers and booleans are written bare, and every other type, dates included, counts as
    // quoted. The name may come in brackets, which are removed for the lookup.
    switch (D->FieldByName(UnbracketString(FieldName))->DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftBoolean:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftAutoInc:
        return false;
    default:
        return true;
    }
}

// Compares without regard to case or outer blanks, using the vocabulary in force. An unknown name
// throws, and GetOpCell() relies on that to recognize free text.
TFilterOperatorIndex TDBFilterGrid::OperatorNameToIndex(const std::string& OperatorName) const {
    std::string Name = UpperCase(Trim(OperatorName));
    for (size_t I = 0; I < FOperatorNames.size(); ++I)
        if (UpperCase(Trim(FOperatorNames[I])) == Name) return TFilterOperatorIndex(I);
    throw Exception("TDBFilterGrid.OperatorNameToIndex() Unknown operator name: '" + OperatorName + "'.");
}

TFilterOperatorIndexes TDBFilterGrid::ApplicableOperators(const std::string& FieldName) const {
    // The field type picks the first set; the simple filter kind then cuts it down to the
    // operators that its syntax has, as * is the intersection of sets.
    TFilterOperatorIndexes S = QuotedType(FieldName) ? AllFilterOperatorIndexes : UnquotedFilterOperatorIndexes;
    if (FFilterKind == TFilterKind::fkSimple) S = S * SimpleFilterOperatorIndexes;
    return S;
}

TFilterOperatorIndex TDBFilterGrid::OperatorNameToIndexStrict(const std::string& OperatorName,
                                                              const std::string& FieldName) const {
    // QuotedType() runs inside this call, so a missing or closed dataset throws before the name
    // itself is looked at.
    TFilterOperatorIndexes S = ApplicableOperators(FieldName);
    TFilterOperatorIndex I = OperatorNameToIndex(OperatorName);
    if (S.Contains(I)) return I;
    throw Exception("TDBFilterGrid.OperatorNameToIndexStrict() Operator \"" + OperatorName +
                    "\" not applicable to field \"" + FieldName + "\".");
}

// The grid's operator names are their SQL form.
std::string TDBFilterGrid::OperatorIndexTOSQLOperator(TFilterOperatorIndex Index) {
    size_t I = size_t(Index);
    if (I >= fonComputer.size()) throw Exception("TDBFilterGrid.OperatorIndexTOSQLOperator() Unknown operator index.");
    return fonComputer[I];
}

// ---- TDBFilterGrid: the expression --------------------------------------------------

std::string TDBFilterGrid::GetCell(TFilterColumnIndex Column, int Row) const {
    // Column counts from the first unfixed column, while Row is the grid's own row number, title
    // row included. The text is trimmed, unlike in Cells().
    return Trim(Cells(FixedCols() + int(Column), Row));
}

void TDBFilterGrid::SetCell(TFilterColumnIndex Column, int Row, const std::string& Text) {
    SetCells(FixedCols() + int(Column), Row, Text);
}

// Finds the name that shares the longest prefix with the typed text. With the SQL names, "is not"
// shares 4 characters with IS NULL and 6 with IS NOT NULL, so the latter wins; ">" shares 1 with
// both ">=" and ">", and the shorter is taken. No common first character gives an empty string.
std::string TDBFilterGrid::CorrectOperatorName(const std::string& Typed) const {
    size_t BestLength = 0;
    const std::string* Best = nullptr;
    for (const std::string& Name : FOperatorNames) {
        size_t Limit = std::min(Typed.size(), Name.size());
        size_t Match = 0;
        while (Match < Limit && UpperChar(Typed[Match]) == UpperChar(Name[Match])) ++Match;
        // Ties go to the shorter name, then to the lower ordinal.
        if (Match > BestLength || (Match == BestLength && Match >= 1 && Best && Best->size() > Name.size())) {
            Best = &Name;
            BestLength = Match;
        }
    }
    return Best ? *Best : std::string();
}

// An empty cell stays empty, for GetFilterExpression() to fill in. Without fgoStrictOperators
// known names are translated and the rest passes through; with it, fgoCorrect picks the closest
// name, and otherwise the name must be known and suit the field, or an exception follows.
std::string TDBFilterGrid::GetOpCell(TFilterColumnIndex Column, int Row, const std::string& FieldText) const {
    std::string Op = GetCell(Column, Row);
    if (Op.empty()) return Op;
    if (!HasOption(*this, TFilterGridOption::fgoStrictOperators)) {
        try {
            return OperatorIndexTOSQLOperator(OperatorNameToIndex(Op));
        } catch (const Exception&) {
            // Free text (BETWEEN ...) passes through as typed.
            return Op;
        }
    }
    if (HasOption(*this, TFilterGridOption::fgoCorrect)) {
        std::string Corrected = CorrectOperatorName(Op);
        if (!Corrected.empty()) return Corrected;
        // Nothing resembles the typed text: it is either reported or replaced by the default
        // operator, depending on fgoExceptions.
        if (HasOption(*this, TFilterGridOption::fgoExceptions)) throw Exception("GetOpCell() Bad operator.");
        return OperatorIndexTOSQLOperator(FDefaultOperator);
    }
    return OperatorIndexTOSQLOperator(OperatorNameToIndexStrict(Op, FieldText));
}

std::string TDBFilterGrid::GetFilterExpression() {
    // Hiding writes the text still being edited into its cell; otherwise the expression would miss
    // the last entry.
    if (FComboBox) FComboBox->Hide();
    std::string Result;
    TDataSet* D = DataSet();
    if (!D || !D->Active()) {
        // Without an open dataset the field types are unknown, so no condition can be built. With
        // fgoCorrect the rows are emptied to match the empty result.
        if (HasOption(*this, TFilterGridOption::fgoCorrect)) Clear();
        return Result;
    }
    const bool Sql = FFilterKind == TFilterKind::fkSQL;
    const bool Correct = HasOption(*this, TFilterGridOption::fgoCorrect);
    const bool KeepTarget = HasOption(*this, TFilterGridOption::fgoCorrectTranslateWildcards);
    // One row's condition appended to Filter; the texts come back corrected.
    auto Append = [&](const std::string& Filter, std::string& Bool, std::string& Field, std::string& Op,
                      std::string& Value, std::string& Corrected) {
        // A missing operator becomes IS NULL when the value is empty too and the kind is SQL; in
        // all other cases the default operator steps in.
        if (Trim(Op).empty()) Op = Value.empty() && Sql ? "IS NULL" : OperatorIndexTOSQLOperator(FDefaultOperator);
        // Wildcards are passed on for SQL filters only; the simple kind hands over empty sets.
        std::string Wild = Sql ? FWildcards : std::string();
        std::string TargetWild = Sql ? FTargetWildcards : std::string();
        Corrected.clear();
        bool Quoted = QuotedType(Field);
        // Only bare values of the simple syntax are rewritten. TRUE or FALSE would turn into 1 or
        // 0 there, which is meaningful for a boolean field alone, so any other field throws with
        // the value as it was typed.
        if (!Sql && !Quoted) {
            std::string Original = Value;
            if (ToFilterSyntax(Value) && D->FieldByName(UnbracketString(Field))->DataType() != TFieldType::ftBoolean)
                throw Exception("TDBFilterGrid.GetFilterExpression() Value '" + Original +
                                "' is not a number for field \"" + Field + "\".");
        }
        return AppendFilter(Filter, Bool, Field, Op, Value, Corrected, Quoted,
                            HasOption(*this, TFilterGridOption::fgoCaseSensitive), Wild, TargetWild,
                            HasOption(*this, TFilterGridOption::fgoCaseSensitiveContaining),
                            HasOption(*this, TFilterGridOption::fgoExceptions));
    };
    // The condition of one row alone, as its cells read now.
    auto ReadAlone = [&](int Row) {
        // Works on local copies with no preceding filter or connector, so it changes no cell and
        // its result depends on this row alone.
        std::string Bool, Corrected;
        std::string Field = GetCell(TFilterColumnIndex::fciLeftArg, Row);
        std::string Op = GetOpCell(TFilterColumnIndex::fciOperator, Row, Field);
        std::string Value = GetCell(TFilterColumnIndex::fciRightArg, Row);
        return Append("", Bool, Field, Op, Value, Corrected);
    };
    auto ReadsAs = [&](int Row, const std::string& Condition) {
        // A row that can no longer be read counts as different, which makes the caller restore
        // what was typed.
        try {
            return ReadAlone(Row) == Condition;
        } catch (const Exception&) {
            return false;
        }
    };
    // The connector between two conditions stands in the upper row. With conditions in rows 1 and
    // 2, the cell of row 1 joins them, and the first condition gets an empty connector.
    std::string PrevBool;
    for (int Row = FixedRows(); Row < RowCount(); ++Row) {
        std::string Field = GetCell(TFilterColumnIndex::fciLeftArg, Row);
        std::string Op = GetOpCell(TFilterColumnIndex::fciOperator, Row, Field);
        std::string Value = GetCell(TFilterColumnIndex::fciRightArg, Row);
        // A row without a field adds no condition, but its connector cell is still read below and
        // replaces the one from the row before.
        if (!Field.empty()) {
            // Saved before Append(), which changes its arguments in place.
            std::string TypedOp = GetCell(TFilterColumnIndex::fciOperator, Row), TypedValue = Value;
            std::string Alone;
            // The meaning of the row before its cells are rewritten; ReadsAs() compares the
            // corrected cells with it afterwards.
            if (Correct && !KeepTarget) Alone = ReadAlone(Row);
            std::string Corrected;
            Result = Append(Result, PrevBool, Field, Op, Value, Corrected);
            if (Correct) {
                // The connector may have been corrected as well, and it belongs to the row above.
                // The first filter row has only titles above it, so nothing is written there.
                if (Row > FixedRows()) SetCell(TFilterColumnIndex::fciBoolOperator, Row - 1, PrevBool);
                SetCell(TFilterColumnIndex::fciLeftArg, Row, Field);
                SetCell(TFilterColumnIndex::fciOperator, Row, Op);
                SetCell(TFilterColumnIndex::fciRightArg, Row, KeepTarget ? Value : Corrected);
                // A correction that would read back as another condition (a
                // blank beside a wildcard that moved into the operator is
                // trimmed away; CONTAINING that became LIKE) gives way to
                // the value as typed, and then to the operator as typed:
                // the row always reads again as the condition it gave.
                if (!KeepTarget && !ReadsAs(Row, Alone)) {
                    SetCell(TFilterColumnIndex::fciRightArg, Row, TypedValue);
                    if (!ReadsAs(Row, Alone)) SetCell(TFilterColumnIndex::fciOperator, Row, TypedOp);
                }
            }
        }
        PrevBool = GetCell(TFilterColumnIndex::fciBoolOperator, Row);
    }
    return Result;
}

// ---- TDBFilterGrid: rows ------------------------------------------------------------

bool TDBFilterGrid::ValidCellCoordinates(TGridCoord Cell) const {
    // Checks the lower bounds only: title cells, the leading column and -1 are refused. Callers
    // that go on to use the cell as an index test the upper bounds themselves.
    return Cell.X >= std::max(FixedCols(), 0) && Cell.Y >= std::max(FixedRows(), 0);
}

// A row outside the filter rows counts as empty. Cells are not trimmed here, so a row holding only
// blanks counts as filled.
bool TDBFilterGrid::UnexistinqOrEmptyRow(int Row) const {
    if (Row < FixedRows() || Row >= RowCount()) return true;
    for (int C = FixedCols(); C < ColCount(); ++C)
        if (!Cells(C, Row).empty()) return false;
    return true;
}

void TDBFilterGrid::Clear() {
    // Runs from the bottom up, so that a deletion does not shift the rows still to be visited. The
    // last one left is emptied, not removed.
    for (int Row = RowCount() - 1; Row >= FixedRows(); --Row) DeleteOrClearRow(Row);
}

// Returns true if the row was removed, and false if it was merely emptied or does not exist.
bool TDBFilterGrid::DeleteOrClearRow(int Row) {
    if (Row < FixedRows() || Row >= RowCount()) return false;
    for (int C = 0; C < ColCount(); ++C) SetCells(C, Row, "");
    // At least one filter row must remain for typing, so a single one keeps its place with empty
    // cells.
    if (RowCount() - FixedRows() > 1) {
        DeleteRow(Row);
        return true;
    }
    return false;
}

TGridCoord TDBFilterGrid::CurrentComboCell() const {
    if (!FComboBox) return TGridCoord{-1, -1};
    // Derives the cell from where the combo box lies. ShowPositioned() puts its corner 2 pixels
    // inside the cell, so the point falls back into that same cell.
    return MouseCoord(FComboBox->Left() - Left(), FComboBox->Top() - Top());
}

// ---- TDBFilterGrid: hover and keys --------------------------------------------------

void TDBFilterGrid::KeyDown(int& Key, TShiftState Shift) {
    // Writes the edited text into its cell first, so that the test for an empty last row below
    // sees it.
    if (FComboBox) FComboBox->Hide();
    // Down on a filled last row adds a row before the base class handles the key, which then has a
    // row to move to. An empty last row blocks this, so empty rows do not pile up.
    if (Key == VK_DOWN &&
        (RowCount() == FixedRows() || (Row() == RowCount() - 1 && !UnexistinqOrEmptyRow(Row()))))
        SetRowCount(RowCount() + 1);
    // The arrow keys have consecutive codes, 37 to 40: left, up, right and down.
    if (Key >= VK_LEFT && Key <= VK_DOWN) {
        // The mouse-move notice that follows a keyboard move must not pull
        // the combo box back under a resting pointer.
        FIgnoreNextMouseMove = true;
        if (FComboBox) FComboBox->Hide();
    }
    TStringGrid::KeyDown(Key, Shift);
    if (Key == VK_RETURN) {
        HideEditor();
        // Enter opens the combo box over the current cell, after the base class has finished with
        // the key and the grid's own editor is closed.
        if (FComboBox && FComboBox->ShowPositioned(TGridCoord{Col(), Row()})) FocusIfPossible(*FComboBox);
    } else if (Key == VK_DELETE && Shift.Contains(ssCtrl)) {
        DeleteOrClearRow(Row());
    }
}

std::string TDBFilterGrid::AccessibleCellDescription(int ACol, int ARow) {
    if (ACol < 0 || ACol >= ColCount() || ARow < FixedRows() || ARow >= RowCount()) return {};
    // Filter rows are counted from 1. With one title row, grid row 1 is "row 1", and its first
    // data cell reads "Field, row 1" with the English titles.
    std::string Row = "row " + std::to_string(ARow - FixedRows() + 1);
    if (ACol < FixedCols()) return Row;
    return Cells(ACol, 0) + ", " + Row;
}

void TDBFilterGrid::MouseMove(TShiftState Shift, int X, int Y) {
    TStringGrid::MouseMove(Shift, X, Y);
    if (IsDesigning() || !FComboBox) return;
    // While the combo box has the focus the user is typing in it, so hovering over other cells
    // must not carry it away.
    if (FComboBox->Focused()) return;
    if (FIgnoreNextMouseMove) {
        // The flag swallows a single move; the next one places the combo box again.
        FIgnoreNextMouseMove = false;
        return;
    }
    TGridCoord Cell = MouseCoord(X, Y);
    // Fails over titles and the leading column. The combo box is then hidden, and over the leading
    // column the delete button may take its turn.
    if (FComboBox->ShowPositioned(Cell)) return;
    FComboBox->Hide();
    if (FDeleteButton && Cell.X == FixedCols() - 1 && Cell.Y >= FixedRows() && Cell.Y < RowCount()) {
        // The button remembers the row it lies on, as its Click() has nothing else to tell which
        // row to delete.
        FDeleteButton->FilterRow = Cell.Y;
        TRect R = CellRect(Cell.X, Cell.Y);
        FDeleteButton->SetBounds(R.Left, R.Top, R.Width(), R.Height());
        FDeleteButton->Show();
    }
}

// ---- TDBFilterGridComboBox ----------------------------------------------------------

TDBFilterGridComboBox::TDBFilterGridComboBox(TComponent* AOwner) : TCustomComboBox(AOwner) {}

TDBFilterGrid* TDBFilterGridComboBox::Grid() const { return dynamic_cast<TDBFilterGrid*>(Owner()); }

bool TDBFilterGridComboBox::ShowPositioned(TGridCoord Cell) {
    TDBFilterGrid* G = Grid();
    if (!G || !G->ValidCellCoordinates(Cell)) return false;
    // Must come before the new text and cell are set: hiding commits the old text to the old
    // FEditedCell, which would otherwise already name the new cell.
    Hide();
    TRect R = G->CellRect(Cell.X, Cell.Y);
    Items()->Clear();
    SetText(G->Cells(Cell.X, Cell.Y));
    // CellRect() is relative to the grid, so the grid's own position is added to reach the
    // coordinates of the shared parent.
    SetBounds(G->Left() + R.Left + 2, G->Top() + R.Top + 2, R.Width(), R.Height());
    FEditedCell = Cell;
    Show();
    return true;
}

// Notes whether the grid had the focus, but only when going from hidden to visible; a repeated
// call must not overwrite the answer with the state during editing.
void TDBFilterGridComboBox::Show() {
    if (!Visible())
        if (TDBFilterGrid* G = Grid()) G->FGridWasFocused = G->Focused();
    TCustomComboBox::Show();
}

void TDBFilterGridComboBox::Hide() {
    // Text is committed only on the change from visible to hidden, so callers may hide the box
    // repeatedly at no cost.
    bool WasVisible = Visible();
    TCustomComboBox::Hide();
    if (!WasVisible) return;
    SetText();
    if (TDBFilterGrid* G = Grid()) {
        // Focus returns to the grid only if it was there when the box appeared; a box shown by
        // hovering does not take it from another control.
        if (G->FGridWasFocused) FocusIfPossible(*G);
        G->HideEditor();
    }
}

// This overload without arguments commits the text to the edited cell and then forgets the cell,
// so a second call writes nothing.
void TDBFilterGridComboBox::SetText() {
    TDBFilterGrid* G = Grid();
    if (!G || !G->ValidCellCoordinates(FEditedCell)) return;
    // A cell beyond the grid (its row deleted meanwhile) takes nothing.
    if (FEditedCell.X < G->ColCount() && FEditedCell.Y < G->RowCount())
        G->SetCells(FEditedCell.X, FEditedCell.Y, Text());
    FEditedCell = TGridCoord{-1, -1};
}

void TDBFilterGridComboBox::Select() {
    TDBFilterGrid* G = Grid();
    if (!G || !G->ValidCellCoordinates(FEditedCell)) return;
    if (FEditedCell.X >= G->ColCount() || FEditedCell.Y >= G->RowCount()) return;
    // Moves the grid's cursor to the edited cell, which after hovering may be far from the current
    // one.
    G->SetCol(FEditedCell.X);
    G->SetRow(FEditedCell.Y);
}

void TDBFilterGridComboBox::AppendRow() {
    TDBFilterGrid* G = Grid();
    // Reads FEditedCell and the text of the box, so it has to run before Hide() clears the cell.
    if (!G || FEditedCell.X != G->FixedCols() + int(TFilterColumnIndex::fciBoolOperator)) return;
    if (Text() != G->BoolNames()[1] && Text() != G->BoolNames()[0]) return;
    // One empty row at the end is enough; choosing the connector again does not add another.
    if (G->RowCount() > G->FixedRows() && G->UnexistinqOrEmptyRow(G->RowCount() - 1)) return;
    G->SetRowCount(G->RowCount() + 1);
    // The cursor goes to the field column of the new row, where the next condition begins.
    G->SetCol(G->FixedCols());
    G->SetRow(G->RowCount() - 1);
}

void TDBFilterGridComboBox::Click() {
    TCustomComboBox::Click();
    // While the list is open a click only moves through it; the choice is taken once the list has
    // closed.
    if (DroppedDown()) return;
    Select();
    AppendRow();
    // Commits to FEditedCell, not to the cursor, so the connector lands in its own row even after
    // AppendRow() has moved the cursor to the new one.
    Hide();
    if (TDBFilterGrid* G = Grid()) FocusIfPossible(*G);
}

void TDBFilterGridComboBox::CMMouseLeave() {
    TCustomComboBox::CMMouseLeave();
    // A box that was only hovered over disappears with the pointer; one with the focus or an open
    // list is in use and stays.
    if (Visible() && !DroppedDown() && !Focused()) Hide();
}

void TDBFilterGridComboBox::KeyDown(int& Key, TShiftState Shift) {
    TCustomComboBox::KeyDown(Key, Shift);
    TDBFilterGrid* G = Grid();
    if (!G) return;
    switch (Key) {
    case VK_ESCAPE:
        // Hide() commits whatever the box holds, so Escape first puts the cell's old text back and
        // the commit changes nothing.
        if (G->ValidCellCoordinates(FEditedCell) && FEditedCell.X < G->ColCount() && FEditedCell.Y < G->RowCount())
            SetText(G->Cells(FEditedCell.X, FEditedCell.Y));
        Select();
        Hide();
        break;
    case VK_RETURN:
        Select();
        // After an entry the cursor steps one cell to the right. In the last column it stays, and
        // AppendRow() may take it to a new row instead.
        if (G->Col() != G->ColCount() - 1 && !Text().empty()) G->SetCol(G->Col() + 1);
        AppendRow();
        G->HideEditor();
        // The box vanishes under a pointer that may be resting there; the move notice that follows
        // must not show it again.
        G->FIgnoreNextMouseMove = true;
        FocusIfPossible(*G);
        Hide();
        break;
    case VK_DOWN:
        SetDroppedDown(true);
        // The list is open now; the key must not also step the closed box
        // to its next entry, which would count as a pick.
        Key = 0;
        break;
    default:
        break;
    }
}

void TDBFilterGridComboBox::DropDown() {
    Items()->Clear();
    TDBFilterGrid* G = Grid();
    if (!G) {
        TCustomComboBox::DropDown();
        return;
    }
    // The list depends on the column under the box, and for operators and values also on the field
    // named in the same row.
    TGridCoord Cell = G->CurrentComboCell();
    int Offset = Cell.X - G->FixedCols();
    TDataSet* D = G->DataSet();
    bool Open = D && D->Active();
    bool InGrid = Cell.Y >= 0 && Cell.Y < G->RowCount();
    switch (Offset) {
    case int(TFilterColumnIndex::fciLeftArg):
        if (Open)
            for (TField* F : *D->Fields())
                if (F->FieldKind() == TFieldKind::fkData && !F->IsBlob()) Items()->Append(F->FieldName());
        break;
    case int(TFilterColumnIndex::fciOperator):
        if (D && InGrid) {
            // An unknown field or a closed dataset makes ApplicableOperators() throw. Without
            // fgoExceptions the list just stays empty.
            try {
                TFilterOperatorIndexes S = G->ApplicableOperators(G->Cells(Cell.X - 1, Cell.Y));
                for (size_t I = 0; I < G->OperatorNames().size(); ++I)
                    if (S.Contains(TFilterOperatorIndex(I))) Items()->Append(G->OperatorNames()[I]);
            } catch (const Exception&) {
                if (HasOption(*G, TFilterGridOption::fgoExceptions)) throw;
            }
        }
        break;
    case int(TFilterColumnIndex::fciRightArg):
        if (Open && InGrid) FillValueList(*G, *D, Cell.Y);
        break;
    case int(TFilterColumnIndex::fciBoolOperator):
        Items()->Append(G->BoolNames()[0]);
        Items()->Append(G->BoolNames()[1]);
        break;
    default:
        break;
    }
    // The list is as long as its entries need, up to the maximum: 2 connectors give 2 lines, and
    // 40 fields give 15 with the initial setting.
    SetDropDownCount(std::min(Items()->Count(), G->FilterMaxDropDownCount()));
    TCustomComboBox::DropDown();
}

void TDBFilterGridComboBox::FillValueList(TDBFilterGrid& G, TDataSet& D, int Row) {
    std::string F = UnbracketString(G.Cells(G.FixedCols(), Row));
    TField* Field = D.FindField(F);
    // The field cell may be empty or hold a mistyped name; this is reported only with
    // fgoExceptions, and otherwise the list stays empty.
    if (!Field) {
        if (HasOption(G, TFilterGridOption::fgoExceptions))
            throw Exception("TDBFilterGridComboBox.DropDown() Unknown field: \"" + F + "\".");
        return;
    }
    if (auto* T = dynamic_cast<TTable*>(&D)) {
        // For a table the database finds the distinct values through a separate query, so the
        // table's own position is not touched.
        TQuery* Q = G.ValueQuery();
        if (!Q) return;
        // The table's database writes the statement, the name as typed
        // where it can.
        std::shared_ptr<TDbConnection> Held;
        TDbConnection* Db = T->Connection();
        // A table without a connection gets one made here; Held keeps it alive until the function
        // ends, while Db only points to it.
        if (!Db) Db = (Held = ConnectDatabase(T->DatabaseName())).get();
        std::string Sql = DbDistinctValuesSql(*Db, F, Field->FieldName(), T->TableName());
        // Replacing the text closes the query left open by the last list.
        Q->SQL()->SetText(Sql);
        if (Q->DatabaseName() != T->DatabaseName()) Q->SetDatabaseName(T->DatabaseName());
        Q->Open();
        TField* V = Q->Fields()->Fields(0);
        for (Q->First(); !Q->EOF(); Q->Next()) Items()->Append(V->AsString());
        return;
    }
    // Other datasets are read through from the first record to the last, which can take long; the
    // option lets the application turn this off.
    if (!HasOption(G, TFilterGridOption::fgoNonTableValueList)) return;
    // Each distinct text once, then only those sorted: the case-ignoring
    // order of lists (letters ignoring accents and case, then accents, then
    // bytes), so equal texts never stand apart and texts differing in case
    // all stay.
    std::unordered_set<std::string> Seen;
    std::vector<const std::string*> Distinct;
    // Keeps attached controls from following the scan. Both ways out below enable them again.
    D.DisableControls();
    try {
        // The scan moves the current record, so its place is saved and restored, also when reading
        // fails.
        TBookmark Saved = D.GetBookmark();
        try {
            for (D.First(); !D.EOF(); D.Next()) {
                // The set holds the texts and Distinct points into it. Elements of an
                // unordered_set keep their address when it grows, so the pointers stay valid.
                auto [It, New] = Seen.insert(Field->AsString());
                if (New) Distinct.push_back(&*It);
            }
        } catch (...) {
            try {
                if (!Saved.Empty()) D.GotoBookmark(Saved);
            } catch (...) {
                // The reading error is the one to report.
            }
            throw;
        }
        if (!Saved.Empty()) D.GotoBookmark(Saved);
    } catch (...) {
        D.EnableControls();
        throw;
    }
    D.EnableControls();
    std::sort(Distinct.begin(), Distinct.end(), [](const std::string* A, const std::string* B) {
        int C = UnicodeCollateText(*A, *B);
        // Texts that collate as equal are ordered by their bytes, which gives the sort a fixed
        // result whatever order the set was filled in.
        return C != 0 ? C < 0 : *A < *B;
    });
    TStrings* L = Items();
    L->BeginUpdate();
    L->SetCapacity(int(Distinct.size()));
    for (const std::string* S : Distinct) L->Append(*S);
    L->EndUpdate();
}

// ---- TDBFilterGridSpeedButton -------------------------------------------------------

void TDBFilterGridSpeedButton::Click() {
    TSpeedButton::Click();
    // FilterRow was set by the grid's MouseMove() when it placed the button here.
    if (auto* G = dynamic_cast<TDBFilterGrid*>(Owner())) G->DeleteOrClearRow(FilterRow);
    // After a deletion the next row has moved up into this place, so the button goes until the
    // next hover sets its row anew.
    Hide();
}

void TDBFilterGridSpeedButton::CMMouseLeave() {
    TSpeedButton::CMMouseLeave();
    SetVisible(false);
}

// ---- registration ----------------------------------------------------------

namespace DBFilterGrid {
// Only the grid is registered; it creates its combo box and delete button itself.
void Register() { platform::RegisterComponents("Velt", {&TDBFilterGrid::StaticClass()}); }
} // namespace DBFilterGrid

} // namespace velt
