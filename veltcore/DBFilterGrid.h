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

// Offset of a filter column from the grid's first non-fixed column.
enum class TFilterColumnIndex { fciLeftArg, fciOperator, fciRightArg, fciBoolOperator };
VELT_ENUM_NAMES(TFilterColumnIndex, fciLeftArg, fciOperator, fciRightArg, fciBoolOperator)
using TFilterColumnNames = std::array<std::string, 4>;

enum class TFilterOperatorIndex {
    foiLess, foiLessOrEqual, foiEqual, foiLargerOrEqual, foiLarger, foiNotEqual,
    foiStartingWith, foiContaining, foiLike, foiIsNull, foiIsNotNull
};
VELT_ENUM_NAMES(TFilterOperatorIndex, foiLess, foiLessOrEqual, foiEqual, foiLargerOrEqual, foiLarger,
    foiNotEqual, foiStartingWith, foiContaining, foiLike, foiIsNull, foiIsNotNull)
using TFilterOperatorIndexes = platform::Set<TFilterOperatorIndex, 16>;
using TFilterOperatorNames = std::array<std::string, 11>;

// Entry 0 is the conjunction, entry 1 the disjunction.
enum class TFilterBoolIndex { fbiFalse, fbiTrue };
VELT_ENUM_NAMES(TFilterBoolIndex, fbiFalse, fbiTrue)
using TFilterBoolNames = std::array<std::string, 2>;

// The dataset filter syntax, or an SQL WHERE fragment.
enum class TFilterKind { fkSimple, fkSQL };
VELT_ENUM_NAMES(TFilterKind, fkSimple, fkSQL)

enum class TFilterGridOption {
    fgoCaseSensitive, fgoCaseSensitiveContaining, fgoCorrect, fgoCorrectTranslateWildcards,
    fgoExceptions, fgoNonTableValueList, fgoStrictOperators
};
VELT_ENUM_NAMES(TFilterGridOption, fgoCaseSensitive, fgoCaseSensitiveContaining, fgoCorrect,
    fgoCorrectTranslateWildcards, fgoExceptions, fgoNonTableValueList, fgoStrictOperators)
using TFilterGridOptions = platform::Set<TFilterGridOption, 8>;

// The name tables, UTF-8 text as everywhere (the Serbian ones hold č, ć and ž).
extern const TFilterColumnNames fcnSerbian;
extern const TFilterColumnNames fcnEnglish;
extern const TFilterOperatorNames fonSerbian;
extern const TFilterOperatorNames fonEnglish;
extern const TFilterOperatorNames fonComputer;
extern const TFilterBoolNames fbnSerbian;
extern const TFilterBoolNames fbnEnglish;
extern const TFilterBoolNames fbnComputer;

inline constexpr TFilterOperatorIndexes AllFilterOperatorIndexes = TFilterOperatorIndexes::FromBits(0x07FF);
// The six comparisons.
inline constexpr TFilterOperatorIndexes SimpleFilterOperatorIndexes = TFilterOperatorIndexes::FromBits(0x003F);
// The comparisons and the two null tests.
inline constexpr TFilterOperatorIndexes UnquotedFilterOperatorIndexes = TFilterOperatorIndexes::FromBits(0x063F);

class TDBFilterGrid;

// ---- TDBFilterGridComboBox ------------------------------------------------------

// The grid's editor: placed over one filter cell, it shows the cell's text,
// lists what fits the cell's column when opened, and writes its text back
// into the cell when it is hidden. Owned by the grid, a child of the grid's
// parent, so its position is in the parent's coordinates.
class TDBFilterGridComboBox : public platform::TCustomComboBox {
    VELT_CLASS(TDBFilterGridComboBox, platform::TCustomComboBox)
public:
    explicit TDBFilterGridComboBox(platform::TComponent* AOwner);

    // The grid that owns it, none for a box of another owner.
    TDBFilterGrid* Grid() const;
    // The cell whose text it edits; a cell that fails the grid's
    // ValidCellCoordinates means none.
    platform::TGridCoord EditedCell() const { return FEditedCell; }

    void Click() override;
    void CMMouseLeave() override;
    void DropDown() override;
    void KeyDown(int& Key, platform::TShiftState Shift) override;

    // True when the box now covers that cell (a filter cell).
    bool ShowPositioned(platform::TGridCoord Cell);
    void Show();
    // Commits the edit into EditedCell when it was shown.
    void Hide();
    using platform::TCustomComboBox::SetText;
    // Writes the text into EditedCell and forgets the cell.
    void SetText();
    // Makes EditedCell the grid's current cell.
    void Select();
    // A connector picked in the connector column appends a row.
    void AppendRow();

private:
    void FillValueList(TDBFilterGrid& G, platform::TDataSet& DataSet, int Row);
    platform::TGridCoord FEditedCell{0, 0};
};

// ---- TDBFilterGridSpeedButton ---------------------------------------------------

// The row-delete button, shown over the fixed cell of the row under the mouse.
class TDBFilterGridSpeedButton : public platform::TSpeedButton {
    VELT_CLASS(TDBFilterGridSpeedButton, platform::TSpeedButton)
public:
    explicit TDBFilterGridSpeedButton(platform::TComponent* AOwner) : platform::TSpeedButton(AOwner) {}
    // The row a click deletes.
    int FilterRow = -1;
    void Click() override;
    void CMMouseLeave() override;
};

// ---- TDBFilterGrid --------------------------------------------------------------

class TDBFilterGrid : public platform::TStringGrid {
    VELT_CLASS(TDBFilterGrid, platform::TStringGrid)
public:
    explicit TDBFilterGrid(platform::TComponent* AOwner);
    ~TDBFilterGrid() override;

    platform::TDataSource* GetDataSource() const;
    platform::TDataSource* DataSource() const { return GetDataSource(); }
    // In the form designer a table's data source switches to the dataset
    // filter syntax, case-sensitive; a local query's to that syntax.
    void SetDataSource(platform::TDataSource* Value);
    TFilterKind FilterKind() const { return FFilterKind; }
    void SetFilterKind(TFilterKind Value) { FFilterKind = Value; }
    int FilterMaxDropDownCount() const { return FFilterMaxDropDownCount; }
    void SetFilterMaxDropDownCount(int Value) { FFilterMaxDropDownCount = Value; }
    TFilterOperatorIndex DefaultOperator() const { return FDefaultOperator; }
    void SetDefaultOperator(TFilterOperatorIndex Value) { FDefaultOperator = Value; }
    const std::string& Wildcards() const { return FWildcards; }
    void SetWildcards(const std::string& Value) { FWildcards = Value; }
    const std::string& TargetWildcards() const { return FTargetWildcards; }
    void SetTargetWildcards(const std::string& Value) { FTargetWildcards = Value; }
    TFilterGridOptions FilterGridOptions() const { return FFilterGridOptions; }
    void SetFilterGridOptions(TFilterGridOptions Value) { FFilterGridOptions = Value; }

    // The grid's own vocabulary, copied at construction.
    const TFilterColumnNames& ColumnNames() const { return FColumnNames; }
    const TFilterOperatorNames& OperatorNames() const { return FOperatorNames; }
    const TFilterBoolNames& BoolNames() const { return FBoolNames; }

    // The companions; none in the form designer.
    TDBFilterGridComboBox* ComboBox() const { return FComboBox; }
    platform::TQuery* ValueQuery() const { return FValueQuery; }
    TDBFilterGridSpeedButton* DeleteButton() const { return FDeleteButton; }
    platform::TBitmap* DeleteGlyph() const { return FDeleteGlyph.get(); }
    bool GridWasFocused() const { return FGridWasFocused; }
    bool IgnoreNextMouseMove() const { return FIgnoreNextMouseMove; }

    // Vocabulary.
    bool QuotedType(const std::string& FieldName) const;
    TFilterOperatorIndex OperatorNameToIndex(const std::string& OperatorName) const;
    TFilterOperatorIndex OperatorNameToIndexStrict(const std::string& OperatorName,
                                                   const std::string& FieldName) const;
    static std::string OperatorIndexTOSQLOperator(TFilterOperatorIndex Index);
    // The operators that fit a field under the grid's FilterKind.
    TFilterOperatorIndexes ApplicableOperators(const std::string& FieldName) const;

    // The rows as one filter expression; with fgoCorrect the cells are
    // rewritten with the texts actually applied. In the dataset filter kind
    // (which has no TRUE or FALSE, and no plus sign before a number) a
    // boolean field's TRUE and FALSE are written 1 and 0, another field's
    // raise, and a number's plus sign is dropped.
    std::string GetFilterExpression();

    // Rows.
    bool ValidCellCoordinates(platform::TGridCoord Cell) const;
    bool UnexistinqOrEmptyRow(int Row) const;
    // Every filter row but one is deleted, that one emptied.
    void Clear();
    // Deletes a filter row, or empties the only one; true when one was deleted.
    bool DeleteOrClearRow(int Row);
    // The cell under the combo box's top-left corner.
    platform::TGridCoord CurrentComboCell() const;

    void SetParent(platform::TWinControl* AParent) override;
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;
    void KeyDown(int& Key, platform::TShiftState Shift) override;
    void MouseMove(platform::TShiftState Shift, int X, int Y) override;
    // A filter cell tells its column's title and its filter row ("Value,
    // row 2"); a title cell that it heads the column.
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

namespace DBFilterGrid {
// Puts TDBFilterGrid on the palette page "Velt".
void Register();
} // namespace DBFilterGrid

} // namespace velt
