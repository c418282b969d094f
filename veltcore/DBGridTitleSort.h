// Grid title sorting: a click on a column title sorts the grid's dataset,
// the sorted titles are marked by colour, font and caption mask, and the
// marks follow sort orders changed elsewhere.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/controls/Graphics.h"
#include "platform/core/Classes.h"
#include "platform/db/DBGrids.h"
#include "platform/db/DBTables.h"
#include "veltcore/Velt_Shared.h"

namespace velt {

/// Which grids a title sort serves without being told.
enum class TDBGridAutoRegisterMethod {
    arNone, ///< Only the grids registered by hand or clicked through Execute.
    arForm  ///< Every TDBGrid its owner owns, at any depth, once the form is loaded.
};
VELT_ENUM_NAMES(TDBGridAutoRegisterMethod, arNone, arForm)
/// A modifier key that makes a title click add to the order instead of
/// replacing it.
enum class TDBGridMulticolumnSortMethod {
    mcsShift, ///< Shift held.
    mcsAlt,   ///< Alt held.
    mcsCtrl   ///< Ctrl held (the default).
};
VELT_ENUM_NAMES(TDBGridMulticolumnSortMethod, mcsShift, mcsAlt, mcsCtrl)
/// Any of the keys in the set makes a multi-column click; an empty set makes
/// every click a plain one.
using TDBGridMulticolumnSortMethods = platform::Set<TDBGridMulticolumnSortMethod, 8>;

/// OnSort of TDBGridTitleSort. SortFieldNames is the list just applied to a
/// table, or, for any other dataset, the list the handler is to apply (as
/// an ORDER BY, say); empty means the dataset's own order.
using TDBGridSortEvent = platform::Event<void(platform::TObject* Sender, platform::TCustomGrid* Grid,
                                              platform::TDataSet* DataSet, const std::string& SortFieldNames)>;

/// What marking changed on one column title, so that it can be put back.
/// Each value counts only while its flag says it was saved.
class TOldColumnState : public platform::TObject {
public:
    int ColumnID = 0;                      ///< The column's ID, which outlives moves of the column.
    platform::TColor TitleColor = 0;       ///< The title's colour before marking.
    bool TitleColorSaved = false;          ///< TitleColor was saved (UseClickedTitleColor was on).
    platform::TColor FontColor = 0;        ///< The title font's colour before marking.
    bool FontColorSaved = false;           ///< FontColor was saved.
    platform::TFontStyles FontStyle;       ///< The title font's style before marking.
    bool FontStyleSaved = false;           ///< FontStyle was saved.
    std::string Caption;                   ///< The caption before the mask replaced it.
    bool CaptionSaved = false;             ///< Caption was saved (a mask applied).
    /// Whether that caption was set, rather than the field's label shown.
    bool CaptionAssigned = false;
};

/// The saved titles of one registered grid, in marking (sort) order. A grid
/// is registered exactly while it has one of these; an empty one means a
/// registered grid with nothing marked.
class TOldDBGridTitleState : public platform::TObject {
public:
    TOldDBGridTitleState() = default;
    ~TOldDBGridTitleState() override { ClearColumnStates(); }
    /// Frees the saved states; the titles are not touched.
    void ClearColumnStates() { ColumnStates.clear(); }

    platform::TDBGrid* Grid = nullptr;                         ///< The grid; not owned.
    std::vector<std::unique_ptr<TOldColumnState>> ColumnStates; ///< First sort field first.
};

/// Sorts a grid's dataset by a click on a column title, and marks the
/// titles of the sorted columns by colour, font and caption mask.
///
/// A non-visual component beside one or more TDBGrid. It does not hook the
/// grid's title click itself: the application calls Execute from the grid's
/// OnTitleClick. A table is re-ordered here (IndexFieldNames); any other
/// dataset only has its titles marked, and OnSort applies the order. The
/// marks follow sort orders changed elsewhere (a sort combo box, code)
/// through one sort-change link per data source.
///
///     Grid->OnTitleClick = [&](TColumn* C) { Titles->Execute(C); };
class TDBGridTitleSort : public platform::TComponent {
    VELT_CLASS(TDBGridTitleSort, platform::TComponent)
public:
    /// The most columns one call marks.
    static constexpr int MaxHighlightColumns = 256;

    /// Serves no grid until one registers (see AutoRegister).
    explicit TDBGridTitleSort(platform::TComponent* AOwner);
    /// Frees the links and the saved states; marked titles keep their look.
    ~TDBGridTitleSort() override;

    /// Sorts by the clicked column and returns the field list applied (a
    /// table) or requested (any other dataset); empty when nothing was
    /// sorted, or when the click went back to the dataset's own order.
    ///
    /// A plain click sorts by the column alone; clicking the only sorted
    /// column again un-sorts while UnSort is on. A multi-column click (see
    /// MultiColumnSort) adds the column last or, when it is in the order
    /// already, takes it out. A detail table keeps its master link fields in
    /// front. A column without a data field (calculated, lookup) is ignored.
    /// Under StrictLocalIndexing (local tables) and StrictServerIndexing
    /// (server tables) a list that no index begins with is refused: nothing
    /// changes and OnSort is not raised. Raises for a column without a grid,
    /// or of a grid that is not a TDBGrid; what the table raises while it
    /// re-orders goes through unchanged.
    std::string Execute(platform::TColumn* Column);

    /// @name Registration
    /// A registered grid is marked from its table's order whenever that
    /// changes. Execute registers the grid it sorts; a freed grid leaves by
    /// itself.
    ///@{
    /// Registers the grid (again: then it is re-marked from its table).
    /// Raises for none.
    void RegisterGrid(platform::TDBGrid* Grid);
    /// RegisterGrid for each in turn; those before an absent one stay registered.
    void RegisterGrids(std::span<platform::TDBGrid* const> Grids);
    /// Every TDBGrid the component owns, at any depth (ownership, not parenthood).
    void RegisterOwnedGrids(platform::TComponent* Component);
    bool IsRegistered(platform::TDBGrid* Grid) const;
    /// Puts the grid's titles back and forgets it.
    void UnregisterGrid(platform::TDBGrid* Grid);
    /// The registered grids' names joined by ";", for diagnostics.
    std::string GetRegisteredGridNames() const;
    ///@}

    /// @name Marking
    ///@{
    /// The grid's place in the saved title states, or -1 for an unregistered grid.
    int FindOldTitleState(const platform::TCustomDBGrid* Grid) const;
    /// Forgets the grid without touching its titles (it is going away).
    void RemoveOldTitleState(const platform::TCustomDBGrid* Grid);
    /// Puts the marked titles back as they were; the grid stays registered.
    void RestoreTitles(platform::TDBGrid* Grid);
    /// Marks columns of one grid, in sort order, and registers the grid.
    /// Count columns from the front are marked; a negative Count takes all.
    /// Restores nothing: call RestoreTitles first. Raises for columns of
    /// two grids.
    void HighlightTitles(std::span<platform::TColumn* const> Columns, int Count);
    /// HighlightTitles with every column of the list (at most MaxHighlightColumns).
    void HighlightTitlesList(const platform::TList<platform::TColumn>& List);
    /// Restores the grid's titles and, for a table, marks its sort fields'
    /// columns anew; a grid of any other dataset stays unmarked. None
    /// re-marks every registered grid. Does nothing in the designer.
    void UpdateTitle(platform::TDBGrid* Grid);
    /// The caption the mask gives a title: %t the caption before marking;
    /// %i the position in the sort order counted from 1 (%i0 from 0), also
    /// for a one-column sort; %s the same but empty for a one-column sort
    /// (%s0 from 0); %% a percent sign. Position is -1 for a one-column sort,
    /// else counted from 0. Reads nothing of the component.
    std::string ParseTitleMask(const std::string& Mask, const std::string& Caption, int Position) const;

    // Published properties. A change of the look (colours, font style, mask
    // and their Use switches) re-marks every registered grid at once while
    // AutoUpdate is on.

    /// Default arForm: once loaded from a form, the component serves every
    /// TDBGrid of its owner. Setting it (even to the value it has) registers
    /// them at once; arNone unregisters nothing. A component made in code
    /// registers nothing until then.
    ///@{
    TDBGridAutoRegisterMethod AutoRegister() const { return FAutoRegister; }
    void SetAutoRegister(TDBGridAutoRegisterMethod Value);
    ///@}
    /// Default on: a sort re-marks every registered grid, so two grids on one
    /// table show the same marks; off re-marks only the clicked grid.
    /// Switching it on re-marks them all.
    ///@{
    bool AutoUpdate() const { return FAutoUpdate; }
    void SetAutoUpdate(bool Value);
    ///@}
    /// A sorted title's background, used while UseClickedTitleColor is on;
    /// default cl3DLight.
    ///@{
    platform::TColor ClickedTitleColor() const { return FClickedTitleColor; }
    void SetClickedTitleColor(platform::TColor Value);
    ///@}
    /// A sorted title's text colour, used while UseClickedTitleFontColor is
    /// on; default clRed.
    ///@{
    platform::TColor ClickedTitleFontColor() const { return FClickedTitleFontColor; }
    void SetClickedTitleFontColor(platform::TColor Value);
    ///@}
    /// A sorted title's font style, used while UseClickedTitleFontStyle is
    /// on; default bold.
    ///@{
    platform::TFontStyles ClickedTitleFontStyle() const { return FClickedTitleFontStyle; }
    void SetClickedTitleFontStyle(platform::TFontStyles Value);
    ///@}
    /// The caption of a sorted title (see ParseTitleMask: "%t (%i)" gives
    /// "Name (1)"); default empty, which leaves captions alone. It applies
    /// only to persistent columns: default columns are rebuilt from the
    /// fields whenever the dataset changes and show the fields' labels, so a
    /// caption written there would neither last nor be put back.
    ///@{
    const std::string& ClickedTitleMask() const { return FClickedTitleMask; }
    void SetClickedTitleMask(const std::string& Value);
    ///@}
    /// Default off: whether sorted titles take ClickedTitleColor.
    ///@{
    bool UseClickedTitleColor() const { return FUseClickedTitleColor; }
    void SetUseClickedTitleColor(bool Value);
    ///@}
    /// Default on: whether sorted titles take ClickedTitleFontColor.
    ///@{
    bool UseClickedTitleFontColor() const { return FUseClickedTitleFontColor; }
    void SetUseClickedTitleFontColor(bool Value);
    ///@}
    /// Default on: whether sorted titles take ClickedTitleFontStyle.
    ///@{
    bool UseClickedTitleFontStyle() const { return FUseClickedTitleFontStyle; }
    void SetUseClickedTitleFontStyle(bool Value);
    ///@}
    /// Default on: a local (file) table is sorted only by a field list that
    /// one of its indexes begins with, so a click on a column without an
    /// index does nothing at all. Going back to the table's own order is
    /// always allowed. Turn it off to sort a local table by any column.
    ///@{
    bool StrictLocalIndexing() const { return FStrictLocalIndexing; }
    void SetStrictLocalIndexing(bool Value) { FStrictLocalIndexing = Value; }
    ///@}
    /// Default off: the same check for server tables, where a sort without an
    /// index may be slow rather than impossible.
    ///@{
    bool StrictServerIndexing() const { return FStrictServerIndexing; }
    void SetStrictServerIndexing(bool Value) { FStrictServerIndexing = Value; }
    ///@}
    /// Default on: a plain click on the column the dataset is sorted by alone
    /// goes back to its own order (a detail table to its master link order);
    /// off, the click sorts by that column again.
    ///@{
    bool UnSort() const { return FUnSort; }
    void SetUnSort(bool Value) { FUnSort = Value; }
    ///@}
    /// Default {mcsCtrl}: the keys that make a title click add the column to
    /// the order, or take it out again.
    ///@{
    TDBGridMulticolumnSortMethods MultiColumnSort() const { return FMultiColumnSort; }
    void SetMulticolumnSortMethod(TDBGridMulticolumnSortMethods Value) { FMultiColumnSort = Value; }
    ///@}

    /// Raised by Execute after a sort: for a table once the new order is in
    /// place (a notice), for any other dataset to apply the order. Not
    /// raised for a click that changed nothing.
    TDBGridSortEvent OnSort;

    /// @name What the component holds, for diagnostics
    ///@{
    int OldTitleStateCount() const { return int(FOldTitleStates.size()); }
    const TOldDBGridTitleState& OldTitleState(int Index) const;
    int DataLinkCount() const { return int(FDataLinks.size()); }
    /// True while Execute runs; order changes it causes do no title work twice.
    bool Executing() const { return FExecuting; }
    ///@}

protected:
    /// Registers the owner's grids (see AutoRegister) once the form is read.
    void Loaded() override;
    /// Forgets a registered grid as it goes, without touching its titles.
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;
    /// From here on the links report nothing.
    void Destroying() override;

private:
    void DoOnSort(platform::TCustomGrid* Grid, platform::TDataSet* DataSet, const std::string& SortFieldNames);
    void DoAutoregister();
    void RegisterComponentGrids(platform::TComponent* Component);
    void UpdateGridTitle(platform::TDBGrid* Grid);
    void UpdateAllIfAuto();
    void AddDataLinkForGrid(platform::TDBGrid* Grid);
    void PackDataLinks();
    void DoAfterSortChange(platform::TObject* Sender, const std::string& OldFields, const std::string& NewFields,
                           bool& Done);
    void DropLink(size_t Index);
    void FreeDroppedLinks();
    void WatchGrid(platform::TDBGrid* Grid);
    // GridAlive: false while the grid is being freed, when only its identity
    // may be used.
    void UnwatchGrid(const platform::TCustomDBGrid* Grid, bool GridAlive);
    void ForgetGrid(const platform::TCustomDBGrid* Grid, bool GridAlive);
    void ColumnsRebuilt(platform::TCustomDBGrid& Grid);
    void Remark(platform::TDBGrid* Grid);
    bool IsMultiColumnClick() const;
    std::string TableSortList(platform::TTable* Table, const std::string& Field, bool Multi) const;
    bool IndexAccepts(platform::TTable* Table, const std::string& List) const;

    bool FExecuting = false;
    std::vector<std::unique_ptr<TOldDBGridTitleState>> FOldTitleStates;
    std::vector<std::unique_ptr<TSortDataLink>> FDataLinks;
    // Links taken out while they were raising their own notice; freed once
    // that notice has returned, and at the latest with the component.
    std::vector<std::unique_ptr<TSortDataLink>> FDroppedLinks;
    int FNoticeDepth = 0;

    platform::TColor FClickedTitleColor;
    platform::TColor FClickedTitleFontColor;
    platform::TFontStyles FClickedTitleFontStyle;
    bool FUseClickedTitleFontColor = true;
    bool FUseClickedTitleFontStyle = true;
    bool FStrictLocalIndexing = true;
    bool FStrictServerIndexing = false;
    bool FUnSort = true;
    bool FAutoUpdate = true;
    std::string FClickedTitleMask;
    TDBGridMulticolumnSortMethods FMultiColumnSort;
    bool FUseClickedTitleColor = false;
    TDBGridAutoRegisterMethod FAutoRegister = TDBGridAutoRegisterMethod::arForm;
};

/// Registration of TDBGridTitleSort.
namespace DBGridTitleSort {
/// Puts TDBGridTitleSort on the palette page "Velt".
void Register();
} // namespace DBGridTitleSort

} // namespace velt
