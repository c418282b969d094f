// The filter grid: a string grid in which the user builds a filter row by
// row (field, operator, value, connector), with an in-cell combo box that
// follows the mouse and a row-delete button over the fixed column. The grid
// turns its rows into a filter expression; the application applies it.
//
// Sections: vocabulary (types, name tables, operator sets); the cell combo
// box; the row-delete button; the grid.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/controls/Buttons.h"
#include "platform/controls/Graphics.h"
#include "platform/controls/Grids.h"
#include "platform/controls/StdCtrls.h"
#include "platform/db/DB.h"
#include "platform/db/DBTables.h"

namespace velt {

// ---- Vocabulary ---------------------------------------------------------------

/// Offset of a filter column from the grid's first non-fixed column.
enum class TFilterColumnIndex {
    fciLeftArg,     ///< The field name.
    fciOperator,    ///< The operator.
    fciRightArg,    ///< The value.
    fciBoolOperator ///< The connector to the next row (AND, OR).
};
VELT_ENUM_NAMES(TFilterColumnIndex, fciLeftArg, fciOperator, fciRightArg, fciBoolOperator)
/// The four column titles, in TFilterColumnIndex order.
using TFilterColumnNames = std::array<std::string, 4>;

/// The operators a filter row offers, in the order of the name tables.
enum class TFilterOperatorIndex {
    foiLess,          ///< <
    foiLessOrEqual,   ///< <=
    foiEqual,         ///< =
    foiLargerOrEqual, ///< >=
    foiLarger,        ///< >
    foiNotEqual,      ///< <>
    foiStartingWith,  ///< STARTING WITH: text fields, the SQL kind only.
    foiContaining,    ///< CONTAINING (ignores case): text fields, the SQL kind only.
    foiLike,          ///< LIKE with % and _: text fields, the SQL kind only.
    foiIsNull,        ///< IS NULL: takes no value.
    foiIsNotNull      ///< IS NOT NULL: takes no value.
};
VELT_ENUM_NAMES(TFilterOperatorIndex, foiLess, foiLessOrEqual, foiEqual, foiLargerOrEqual, foiLarger,
    foiNotEqual, foiStartingWith, foiContaining, foiLike, foiIsNull, foiIsNotNull)
/// A set of operators, as ApplicableOperators gives it.
using TFilterOperatorIndexes = platform::Set<TFilterOperatorIndex, 16>;
/// The operators' names, in TFilterOperatorIndex order.
using TFilterOperatorNames = std::array<std::string, 11>;

/// Entry 0 is the conjunction, entry 1 the disjunction.
enum class TFilterBoolIndex {
    fbiFalse, ///< The conjunction (AND).
    fbiTrue   ///< The disjunction (OR).
};
VELT_ENUM_NAMES(TFilterBoolIndex, fbiFalse, fbiTrue)
/// The connectors' names, in TFilterBoolIndex order.
using TFilterBoolNames = std::array<std::string, 2>;

/// The dataset filter syntax, or an SQL WHERE fragment.
enum class TFilterKind {
    /// Only the six comparisons are offered, wildcards are not looked for,
    /// a boolean's TRUE and FALSE are written 1 and 0.
    fkSimple,
    /// Every operator the field takes, wildcards analysed (the default).
    fkSQL
};
VELT_ENUM_NAMES(TFilterKind, fkSimple, fkSQL)

/// How the grid reads its rows and fills its lists.
enum class TFilterGridOption {
    /// Compare as typed; without it field and value are upper-cased
    /// (UPPER(f) = 'X').
    fgoCaseSensitive,
    /// CONTAINING, which ignores case by itself, is upper-cased too only
    /// with this.
    fgoCaseSensitiveContaining,
    /// The cells are rewritten with what was applied (operator, value
    /// without wildcards).
    fgoCorrect,
    /// With fgoCorrect, the value cell shows the value in the target
    /// wildcards.
    fgoCorrectTranslateWildcards,
    /// An incomplete row or an unknown operator raises instead of being
    /// skipped or replaced.
    fgoExceptions,
    /// The value list of a dataset that is not a table is read from its
    /// records.
    fgoNonTableValueList,
    /// An operator cell must name an operator; otherwise its text passes
    /// through as typed.
    fgoStrictOperators
};
VELT_ENUM_NAMES(TFilterGridOption, fgoCaseSensitive, fgoCaseSensitiveContaining, fgoCorrect,
    fgoCorrectTranslateWildcards, fgoExceptions, fgoNonTableValueList, fgoStrictOperators)
/// A set of TFilterGridOption.
using TFilterGridOptions = platform::Set<TFilterGridOption, 8>;

/// The name tables, UTF-8 text as everywhere (the Serbian ones hold č, ć
/// and ž). A grid starts with fcnEnglish titles and the fonComputer and
/// fbnComputer names, which are the SQL words themselves.
///@{
extern const TFilterColumnNames fcnSerbian;
extern const TFilterColumnNames fcnEnglish;
extern const TFilterOperatorNames fonSerbian;
extern const TFilterOperatorNames fonEnglish;
extern const TFilterOperatorNames fonComputer;
extern const TFilterBoolNames fbnSerbian;
extern const TFilterBoolNames fbnEnglish;
extern const TFilterBoolNames fbnComputer;
///@}

/// Every operator.
inline constexpr TFilterOperatorIndexes AllFilterOperatorIndexes = TFilterOperatorIndexes::FromBits(0x07FF);
/// The six comparisons.
inline constexpr TFilterOperatorIndexes SimpleFilterOperatorIndexes = TFilterOperatorIndexes::FromBits(0x003F);
/// The comparisons and the two null tests: what a number field takes.
inline constexpr TFilterOperatorIndexes UnquotedFilterOperatorIndexes = TFilterOperatorIndexes::FromBits(0x063F);

class TDBFilterGrid;

// ---- TDBFilterGridComboBox ------------------------------------------------------

/// The grid's editor: placed over one filter cell, it shows the cell's text,
/// lists what fits the cell's column when opened, and writes its text back
/// into the cell when it is hidden. Owned by the grid, a child of the grid's
/// parent, so its position is in the parent's coordinates.
class TDBFilterGridComboBox : public platform::TCustomComboBox {
    VELT_CLASS(TDBFilterGridComboBox, platform::TCustomComboBox)
public:
    /// The grid makes its own; another owner gets a box that edits nothing.
    explicit TDBFilterGridComboBox(platform::TComponent* AOwner);

    /// The grid that owns it, none for a box of another owner.
    TDBFilterGrid* Grid() const;
    /// The cell whose text it edits; a cell that fails the grid's
    /// ValidCellCoordinates means none.
    platform::TGridCoord EditedCell() const { return FEditedCell; }

    /// A pick writes the entry into the cell, makes it current and hides
    /// the box; a connector picked appends a row.
    void Click() override;
    /// The pointer leaving hides (and so commits) the box, unless it has
    /// the focus or its list is open.
    void CMMouseLeave() override;
    /// Fills the list for the cell's column: the dataset's data fields (no
    /// BLOBs); the operators that fit the row's field; the field's distinct
    /// values (see TDBFilterGrid); the two connectors.
    void DropDown() override;
    /// Enter commits and moves right (an empty text stays), Escape puts the
    /// cell's text back, Down opens the list.
    void KeyDown(int& Key, platform::TShiftState Shift) override;

    /// True when the box now covers that cell (a filter cell).
    bool ShowPositioned(platform::TGridCoord Cell);
    /// Shows the box, noting whether the grid had the focus to give it back.
    void Show();
    /// Commits the edit into EditedCell when it was shown.
    void Hide();
    using platform::TCustomComboBox::SetText;
    /// Writes the text into EditedCell and forgets the cell.
    void SetText();
    /// Makes EditedCell the grid's current cell.
    void Select();
    /// A connector picked in the connector column appends a row, unless the
    /// last row is empty already.
    void AppendRow();

private:
    void FillValueList(TDBFilterGrid& G, platform::TDataSet& DataSet, int Row);
    platform::TGridCoord FEditedCell{0, 0};
};

// ---- TDBFilterGridSpeedButton ---------------------------------------------------

/// The row-delete button, shown over the fixed cell of the row under the mouse.
class TDBFilterGridSpeedButton : public platform::TSpeedButton {
    VELT_CLASS(TDBFilterGridSpeedButton, platform::TSpeedButton)
public:
    /// Made by the grid, which it serves as its owner.
    explicit TDBFilterGridSpeedButton(platform::TComponent* AOwner) : platform::TSpeedButton(AOwner) {}
    /// The row a click deletes.
    int FilterRow = -1;
    /// Deletes FilterRow (or empties it when it is the only one) and hides.
    void Click() override;
    /// Hides as the pointer leaves.
    void CMMouseLeave() override;
};

// ---- TDBFilterGrid --------------------------------------------------------------

/// A string grid in which the user builds a filter row by row: field,
/// operator, value and the connector (AND, OR) to the next row.
///
/// A combo box follows the pointer from cell to cell and lists what fits
/// the column; a button over the fixed cell deletes the row. The grid only
/// writes the filter text (GetFilterExpression); the application applies
/// it, to a dataset's Filter, say:
///
///     Customers->SetFilter(FilterGrid->GetFilterExpression());
///     Customers->SetFiltered(true);
///
/// Both kinds of text (FilterKind) read as a dataset filter. A value is
/// quoted for a text field and must be a number for a number field;
/// without fgoCaseSensitive a text comparison is written UPPER(field) =
/// 'VALUE'. An empty operator is DefaultOperator, and in the SQL kind an
/// empty value with no operator is IS NULL. Rows are joined in order by
/// their connectors, and AND binds before OR as in SQL: a OR b AND c is a
/// OR (b AND c).
class TDBFilterGrid : public platform::TStringGrid {
    VELT_CLASS(TDBFilterGrid, platform::TStringGrid)
public:
    /// One title row and one empty filter row; outside the designer it makes
    /// its combo box, the row-delete button and the value query.
    explicit TDBFilterGrid(platform::TComponent* AOwner);
    ~TDBFilterGrid() override;

    /// The data source whose dataset gives the fields, their types and the
    /// value lists; none at first.
    ///@{
    platform::TDataSource* GetDataSource() const;
    platform::TDataSource* DataSource() const { return GetDataSource(); }
    /// In the form designer a table's data source switches to the dataset
    /// filter syntax, case-sensitive; a local query's to that syntax.
    void SetDataSource(platform::TDataSource* Value);
    ///@}
    /// Default fkSQL: the kind of text GetFilterExpression writes, and so the
    /// operators offered and whether wildcards count.
    ///@{
    TFilterKind FilterKind() const { return FFilterKind; }
    void SetFilterKind(TFilterKind Value) { FFilterKind = Value; }
    ///@}
    /// Default 15: the most entries the combo box's list shows without scrolling.
    ///@{
    int FilterMaxDropDownCount() const { return FFilterMaxDropDownCount; }
    void SetFilterMaxDropDownCount(int Value) { FFilterMaxDropDownCount = Value; }
    ///@}
    /// Default foiEqual: the operator of a row whose operator cell is empty,
    /// and the one an operator that cannot be corrected falls back to.
    ///@{
    TFilterOperatorIndex DefaultOperator() const { return FDefaultOperator; }
    void SetDefaultOperator(TFilterOperatorIndex Value) { FDefaultOperator = Value; }
    ///@}
    /// Default "*?": the user's multi and single wildcard (and an optional
    /// escape character, backslash without one). In the SQL kind a text value
    /// holding them turns = into STARTING WITH ("ab*"), CONTAINING ("*ab*")
    /// or LIKE; empty switches the analysis off.
    ///@{
    const std::string& Wildcards() const { return FWildcards; }
    void SetWildcards(const std::string& Value) { FWildcards = Value; }
    ///@}
    /// Default "%_": the wildcards a LIKE pattern is translated into; empty
    /// leaves the pattern as typed.
    ///@{
    const std::string& TargetWildcards() const { return FTargetWildcards; }
    void SetTargetWildcards(const std::string& Value) { FTargetWildcards = Value; }
    ///@}
    /// Default {fgoCorrect, fgoNonTableValueList, fgoStrictOperators}.
    ///@{
    TFilterGridOptions FilterGridOptions() const { return FFilterGridOptions; }
    void SetFilterGridOptions(TFilterGridOptions Value) { FFilterGridOptions = Value; }
    ///@}

    /// The grid's own vocabulary, copied at construction: the titles, and the
    /// names the operator and connector lists offer.
    ///@{
    const TFilterColumnNames& ColumnNames() const { return FColumnNames; }
    const TFilterOperatorNames& OperatorNames() const { return FOperatorNames; }
    const TFilterBoolNames& BoolNames() const { return FBoolNames; }
    ///@}

    /// @name The companions; none in the form designer
    ///@{
    TDBFilterGridComboBox* ComboBox() const { return FComboBox; }
    /// Reads a table's distinct values for the value list.
    platform::TQuery* ValueQuery() const { return FValueQuery; }
    TDBFilterGridSpeedButton* DeleteButton() const { return FDeleteButton; }
    platform::TBitmap* DeleteGlyph() const { return FDeleteGlyph.get(); }
    /// The grid had the focus when the box came; hiding the box gives it back.
    bool GridWasFocused() const { return FGridWasFocused; }
    /// The next pointer move leaves the box hidden (it follows a key move).
    bool IgnoreNextMouseMove() const { return FIgnoreNextMouseMove; }
    ///@}

    /// @name Vocabulary
    ///@{
    /// True when the field's values are quoted text (not a number or a
    /// boolean). Raises without an open dataset, and for an unknown field.
    bool QuotedType(const std::string& FieldName) const;
    /// The operator of that name, ignoring case and blanks around it; raises
    /// for an unknown name.
    TFilterOperatorIndex OperatorNameToIndex(const std::string& OperatorName) const;
    /// OperatorNameToIndex, and raises for an operator the field does not take.
    TFilterOperatorIndex OperatorNameToIndexStrict(const std::string& OperatorName,
                                                   const std::string& FieldName) const;
    /// The operator's SQL words ("STARTING WITH").
    static std::string OperatorIndexTOSQLOperator(TFilterOperatorIndex Index);
    /// The operators that fit a field under the grid's FilterKind.
    TFilterOperatorIndexes ApplicableOperators(const std::string& FieldName) const;
    ///@}

    /// The rows as one filter expression; empty without an open dataset.
    /// A row without a field is skipped. With fgoCorrect the cells are
    /// rewritten with the texts actually applied. In the dataset filter kind
    /// (which has no TRUE or FALSE, and no plus sign before a number) a
    /// boolean field's TRUE and FALSE are written 1 and 0, another field's
    /// raise, and a number's plus sign is dropped. Raises for a value that
    /// does not fit its field, whatever the options. Values go in as
    /// literals, never as text of the statement.
    std::string GetFilterExpression();

    /// @name Rows
    ///@{
    /// True for a cell outside the fixed row and column.
    bool ValidCellCoordinates(platform::TGridCoord Cell) const;
    /// True for a row that is not a filter row, or whose cells are all empty.
    bool UnexistinqOrEmptyRow(int Row) const;
    /// Every filter row but one is deleted, that one emptied.
    void Clear();
    /// Deletes a filter row, or empties the only one; true when one was deleted.
    bool DeleteOrClearRow(int Row);
    /// The cell under the combo box's top-left corner.
    platform::TGridCoord CurrentComboCell() const;
    ///@}

    /// The combo box moves to the new parent with the grid.
    void SetParent(platform::TWinControl* AParent) override;
    /// Forgets the data source and the companions as they go.
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;
    /// Down on a filled last row appends a row; Enter opens the box over the
    /// current cell; Ctrl+Delete deletes the current row.
    void KeyDown(int& Key, platform::TShiftState Shift) override;
    /// The box follows the pointer over the filter cells; over the fixed
    /// cell of a row the delete button shows instead.
    void MouseMove(platform::TShiftState Shift, int X, int Y) override;
    /// A filter cell tells its column's title and its filter row ("Value,
    /// row 2"); a title cell that it heads the column.
    std::string AccessibleCellDescription(int ACol, int ARow) override;

private:
    friend class TDBFilterGridComboBox;
    void ActiveChange(platform::TObject* Sender);
    std::string GetCell(TFilterColumnIndex Column, int Row) const;
    void SetCell(TFilterColumnIndex Column, int Row, const std::string& Text);
    std::string GetOpCell(TFilterColumnIndex Column, int Row, const std::string& FieldText) const;
    std::string CorrectOperatorName(const std::string& Typed) const;
    platform::TDataSet* DataSet() const;

    std::unique_ptr<platform::TFieldDataLink> FDataLink;
    TFilterKind FFilterKind = TFilterKind::fkSQL;
    int FFilterMaxDropDownCount = 15;
    TFilterOperatorIndex FDefaultOperator = TFilterOperatorIndex::foiEqual;
    TDBFilterGridComboBox* FComboBox = nullptr;
    bool FGridWasFocused = false;
    bool FIgnoreNextMouseMove = false;
    platform::TQuery* FValueQuery = nullptr;
    std::unique_ptr<platform::TBitmap> FDeleteGlyph;
    TDBFilterGridSpeedButton* FDeleteButton = nullptr;
    std::string FWildcards;
    std::string FTargetWildcards;
    TFilterGridOptions FFilterGridOptions;
    TFilterColumnNames FColumnNames;
    TFilterOperatorNames FOperatorNames;
    TFilterBoolNames FBoolNames;
};

/// Registration of TDBFilterGrid.
namespace DBFilterGrid {
/// Puts TDBFilterGrid on the palette page "Velt".
void Register();
} // namespace DBFilterGrid

} // namespace velt
