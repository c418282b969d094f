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

enum class TDBGridAutoRegisterMethod { arNone, arForm };
VELT_ENUM_NAMES(TDBGridAutoRegisterMethod, arNone, arForm)
enum class TDBGridMulticolumnSortMethod { mcsShift, mcsAlt, mcsCtrl };
VELT_ENUM_NAMES(TDBGridMulticolumnSortMethod, mcsShift, mcsAlt, mcsCtrl)
using TDBGridMulticolumnSortMethods = platform::Set<TDBGridMulticolumnSortMethod, 8>;

using TDBGridSortEvent = platform::Event<void(platform::TObject* Sender, platform::TCustomGrid* Grid,
                                              platform::TDataSet* DataSet, const std::string& SortFieldNames)>;

// What marking changed on one column title.
class TOldColumnState : public platform::TObject {
public:
    int ColumnID = 0;
    platform::TColor TitleColor = 0;
    bool TitleColorSaved = false;
    platform::TColor FontColor = 0;
    bool FontColorSaved = false;
    platform::TFontStyles FontStyle;
    bool FontStyleSaved = false;
    std::string Caption;
    bool CaptionSaved = false;
    // Whether that caption was set, rather than the field's label shown.
    bool CaptionAssigned = false;
};

// The saved titles of one registered grid, in marking (sort) order.
class TOldDBGridTitleState : public platform::TObject {
public:
    TOldDBGridTitleState() = default;
    ~TOldDBGridTitleState() override { ClearColumnStates(); }
    // Frees the saved states; the titles are not touched.
    void ClearColumnStates() { ColumnStates.clear(); }

    platform::TDBGrid* Grid = nullptr;
    std::vector<std::unique_ptr<TOldColumnState>> ColumnStates;
};

class TDBGridTitleSort : public platform::TComponent {
    VELT_CLASS(TDBGridTitleSort, platform::TComponent)
public:
    static constexpr int MaxHighlightColumns = 256;

    explicit TDBGridTitleSort(platform::TComponent* AOwner);
    ~TDBGridTitleSort() override;

    // Sorting (called from the application's title-click handler).
    std::string Execute(platform::TColumn* Column);

    // Registration.
    void RegisterGrid(platform::TDBGrid* Grid);
    void RegisterGrids(std::span<platform::TDBGrid* const> Grids);
    void RegisterOwnedGrids(platform::TComponent* Component);
    bool IsRegistered(platform::TDBGrid* Grid) const;
    void UnregisterGrid(platform::TDBGrid* Grid);
    std::string GetRegisteredGridNames() const;

    // Marking.
    int FindOldTitleState(const platform::TCustomDBGrid* Grid) const;
    void RemoveOldTitleState(const platform::TCustomDBGrid* Grid);
    void RestoreTitles(platform::TDBGrid* Grid);
    // Count columns from the front are marked; a negative Count takes all.
    void HighlightTitles(std::span<platform::TColumn* const> Columns, int Count);
    void HighlightTitlesList(const platform::TList<platform::TColumn>& List);
    // None re-marks every registered grid.
    void UpdateTitle(platform::TDBGrid* Grid);
    std::string ParseTitleMask(const std::string& Mask, const std::string& Caption, int Position) const;

    // Published properties.
    TDBGridAutoRegisterMethod AutoRegister() const { return FAutoRegister; }
    void SetAutoRegister(TDBGridAutoRegisterMethod Value);
    bool AutoUpdate() const { return FAutoUpdate; }
    void SetAutoUpdate(bool Value);
    platform::TColor ClickedTitleColor() const { return FClickedTitleColor; }
    void SetClickedTitleColor(platform::TColor Value);
    platform::TColor ClickedTitleFontColor() const { return FClickedTitleFontColor; }
    void SetClickedTitleFontColor(platform::TColor Value);
    platform::TFontStyles ClickedTitleFontStyle() const { return FClickedTitleFontStyle; }
    void SetClickedTitleFontStyle(platform::TFontStyles Value);
    const std::string& ClickedTitleMask() const { return FClickedTitleMask; }
    void SetClickedTitleMask(const std::string& Value);
    bool UseClickedTitleColor() const { return FUseClickedTitleColor; }
    void SetUseClickedTitleColor(bool Value);
    bool UseClickedTitleFontColor() const { return FUseClickedTitleFontColor; }
    void SetUseClickedTitleFontColor(bool Value);
    bool UseClickedTitleFontStyle() const { return FUseClickedTitleFontStyle; }
    void SetUseClickedTitleFontStyle(bool Value);
    bool StrictLocalIndexing() const { return FStrictLocalIndexing; }
    void SetStrictLocalIndexing(bool Value) { FStrictLocalIndexing = Value; }
    bool StrictServerIndexing() const { return FStrictServerIndexing; }
    void SetStrictServerIndexing(bool Value) { FStrictServerIndexing = Value; }
    bool UnSort() const { return FUnSort; }
    void SetUnSort(bool Value) { FUnSort = Value; }
    TDBGridMulticolumnSortMethods MultiColumnSort() const { return FMultiColumnSort; }
    void SetMulticolumnSortMethod(TDBGridMulticolumnSortMethods Value) { FMultiColumnSort = Value; }

    TDBGridSortEvent OnSort;

    // What the component holds, for diagnostics.
    int OldTitleStateCount() const { return int(FOldTitleStates.size()); }
    const TOldDBGridTitleState& OldTitleState(int Index) const;
    int DataLinkCount() const { return int(FDataLinks.size()); }
    bool Executing() const { return FExecuting; }

protected:
    void Loaded() override;
    void Notification(platform::TComponent* AComponent, platform::TOperation Operation) override;
    // From here on the links report nothing.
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

namespace DBGridTitleSort {
// Puts TDBGridTitleSort on the palette page "Velt".
void Register();
} // namespace DBGridTitleSort

} // namespace velt
