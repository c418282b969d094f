// Grid title sorting.
//
// Sections: construction and properties; sorting (Execute); marking and
// restoring; sort-change links; registration and lifecycle; title mask;
// palette registration.
#include "veltcore/DBGridTitleSort.h"

#include <array>
#include <cstring>

#include "platform/controls/Keyboard.h"
#include "platform/db/DBTables.h"
#include "veltcore/Velt_SharedInternal.h"
#include "platform/design/Designer.h"

namespace velt {

using namespace platform;

namespace {

// The items of a ";" list; a text without separators is one item.
std::vector<std::string> SplitList(const std::string& List) {
    // An empty text gives no items, while "A;B" gives "A" and "B". A trailing separator counts, so
    // "A;" gives "A" and an empty item.
    std::vector<std::string> Items;
    if (List.empty()) return Items;
    size_t Start = 0;
    for (;;) {
        size_t Sep = List.find(';', Start);
        Items.push_back(List.substr(Start, Sep == std::string::npos ? std::string::npos : Sep - Start));
        if (Sep == std::string::npos) break;
        Start = Sep + 1;
    }
    return Items;
}

// How a title's column orders the grid, in words for assistive technology:
// "sorted ascending" alone, "sorted ascending, first of two" among several.
// Tables order every field ascending.
std::string SortStateText(int Position, int Count) {
    // Ordinals is indexed by the position counted from 0 and Numbers by the count itself, so the
    // empty first entry of Numbers only keeps the indexes aligned.
    static const char* const Ordinals[] = {"first", "second", "third", "fourth", "fifth",
                                           "sixth", "seventh", "eighth", "ninth", "tenth"};
    static const char* const Numbers[] = {"", "one", "two", "three", "four", "five",
                                          "six", "seven", "eight", "nine", "ten"};
    std::string R = "sorted ascending";
    if (Count <= 1) return R;
    R += ", ";
    // Positions from 10 and counts from 11 fall back to digits: position 10 of 12 reads "11 of
    // 12".
    R += Position < 10 ? std::string(Ordinals[Position]) : std::to_string(Position + 1);
    R += " of ";
    R += Count <= 10 ? std::string(Numbers[Count]) : std::to_string(Count);
    return R;
}

// Puts a list taken apart by SplitList back together; an empty list gives an empty text, which
// stands for the dataset's own order.
std::string JoinList(const std::vector<std::string>& Items) {
    std::string R;
    for (size_t I = 0; I < Items.size(); ++I) R += (I ? ";" : "") + Items[I];
    return R;
}

// The high bit of the key state says that the key is down; the low bit is the toggle state and is
// masked out.
bool KeyDown(int VirtualKey) { return (GetKeyState(VirtualKey) & 0x8000) != 0; }

} // namespace

// ---- construction and properties -------------------------------------------

VELT_PUBLISHED(TDBGridTitleSort, TComponent, P) {
    using T = TDBGridTitleSort;
    // Values set through these entries go through the same setters as values set in code, so they
    // have the same effects: the look setters re-mark titles and SetAutoRegister registers grids.
    // While the form is loading, UpdateTitle and DoAutoregister return early, so the order in
    // which properties are read does not matter to them.
    P.Enum<TDBGridAutoRegisterMethod>("AutoRegister", &T::AutoRegister, &T::SetAutoRegister)
     .Bool("AutoUpdate", &T::AutoUpdate, &T::SetAutoUpdate)
     .Int("ClickedTitleColor", &T::ClickedTitleColor, &T::SetClickedTitleColor, ColorIdents())
     .Int("ClickedTitleFontColor", &T::ClickedTitleFontColor, &T::SetClickedTitleFontColor, ColorIdents())
     .SetOf<TFontStyles>("ClickedTitleFontStyle", &T::ClickedTitleFontStyle, &T::SetClickedTitleFontStyle)
     .Text("ClickedTitleMask", &T::ClickedTitleMask, &T::SetClickedTitleMask)
     .Bool("UseClickedTitleColor", &T::UseClickedTitleColor, &T::SetUseClickedTitleColor)
     .Bool("UseClickedTitleFontColor", &T::UseClickedTitleFontColor, &T::SetUseClickedTitleFontColor)
     .Bool("UseClickedTitleFontStyle", &T::UseClickedTitleFontStyle, &T::SetUseClickedTitleFontStyle)
     .Bool("StrictLocalIndexing", &T::StrictLocalIndexing, &T::SetStrictLocalIndexing)
     .Bool("StrictServerIndexing", &T::StrictServerIndexing, &T::SetStrictServerIndexing)
     .Bool("UnSort", &T::UnSort, &T::SetUnSort)
     .SetOf<TDBGridMulticolumnSortMethods>("MultiColumnSort", &T::MultiColumnSort, &T::SetMulticolumnSortMethod)
     .Event("OnSort", &T::OnSort);
}

TDBGridTitleSort::TDBGridTitleSort(TComponent* AOwner)
    : TComponent(AOwner),
      FClickedTitleColor(cl3DLight),
      FClickedTitleFontColor(clRed),
      FClickedTitleFontStyle{TFontStyle::fsBold},
      FMultiColumnSort{TDBGridMulticolumnSortMethod::mcsCtrl} {}

TDBGridTitleSort::~TDBGridTitleSort() {
    // Links disconnect as they go; titles keep whatever look they have.
    FDataLinks.clear();
    FDroppedLinks.clear();
    // Every grid still registered is alive: a grid is forgotten at its
    // removal notice. The inherited destructor drops the removal watches.
    for (auto& R : FOldTitleStates)
        if (R->Grid) R->Grid->RemoveColumnsRebuiltHandler(this);
    FOldTitleStates.clear();
}

void TDBGridTitleSort::Destroying() {
    TComponent::Destroying();
    // Whatever its datasets still do while the owner frees the rest, nothing
    // reaches the component any more.
    for (auto* Links : {&FDataLinks, &FDroppedLinks})
        for (auto& L : *Links) {
            // The handler is cleared before the source is detached, so nothing that detaching sets
            // off can call back into the component.
            L->OnSortChange.Clear();
            L->SetDataSource(nullptr);
        }
}

const TOldDBGridTitleState& TDBGridTitleSort::OldTitleState(int Index) const {
    // The reference lasts only as long as the record: HighlightTitles puts a new record in its
    // place and ForgetGrid erases it, so do not keep it across calls that mark or unregister.
    VELT_ASSERT(Index >= 0 && Index < OldTitleStateCount());
    return *FOldTitleStates[size_t(Index)];
}

// The look setters end here. A null grid stands for every registered one; with AutoUpdate off, a
// new look shows the next time titles are marked.
void TDBGridTitleSort::UpdateAllIfAuto() {
    if (FAutoUpdate) UpdateTitle(nullptr);
}

void TDBGridTitleSort::SetAutoUpdate(bool Value) {
    FAutoUpdate = Value;
    if (Value) UpdateTitle(nullptr);
}

void TDBGridTitleSort::SetClickedTitleColor(TColor Value) {
    FClickedTitleColor = Value;
    UpdateAllIfAuto();
}

void TDBGridTitleSort::SetClickedTitleFontColor(TColor Value) {
    FClickedTitleFontColor = Value;
    UpdateAllIfAuto();
}

void TDBGridTitleSort::SetClickedTitleFontStyle(TFontStyles Value) {
    FClickedTitleFontStyle = Value;
    UpdateAllIfAuto();
}

void TDBGridTitleSort::SetUseClickedTitleColor(bool Value) {
    // Switching off works because RestoreTitles goes by the flags saved when the title was marked,
    // not by this switch. The old colour is put back first, and the new marking then leaves it
    // alone.
    FUseClickedTitleColor = Value;
    UpdateAllIfAuto();
}

void TDBGridTitleSort::SetUseClickedTitleFontColor(bool Value) {
    FUseClickedTitleFontColor = Value;
    UpdateAllIfAuto();
}

void TDBGridTitleSort::SetUseClickedTitleFontStyle(bool Value) {
    FUseClickedTitleFontStyle = Value;
    UpdateAllIfAuto();
}

void TDBGridTitleSort::SetClickedTitleMask(const std::string& Value) {
    // The new mask is applied to the caption from before marking, not to the text the old mask
    // produced, because UpdateGridTitle restores the titles first.
    FClickedTitleMask = Value;
    UpdateAllIfAuto();
}

// ---- sorting ---------------------------------------------------------------

bool TDBGridTitleSort::IsMultiColumnClick() const {
    using M = TDBGridMulticolumnSortMethod;
    if (FMultiColumnSort.Empty()) return false;
    // The keys are read at the moment of the call, so Execute has to run while the click is still
    // being handled.
    return (FMultiColumnSort.Contains(M::mcsShift) && KeyDown(VK_SHIFT)) ||
           (FMultiColumnSort.Contains(M::mcsAlt) && KeyDown(VK_MENU)) ||
           (FMultiColumnSort.Contains(M::mcsCtrl) && KeyDown(VK_CONTROL));
}

// Works out the order a click asks for without changing the table. C is the order in force and M
// the master link fields at its front.
std::string TDBGridTitleSort::TableSortList(TTable* Table, const std::string& F, bool Multi) const {
    std::string C = ExtractSortFieldNames(Table);
    std::string M = LeadingSortFieldNames(Table);
    if (Multi) {
        std::vector<std::string> Items = SplitList(C);
        auto It = std::find(Items.begin(), Items.end(), F);
        // A field not yet in the order goes last: with C "A;B", a click on "C" gives "A;B;C".
        if (It == Items.end()) return C.empty() ? F : C + ";" + F;
        // A master link field stays in the order.
        if (!M.empty() && M.compare(0, F.size(), F) == 0) return C;
        if (C == F) return "";
        // The remaining fields keep their relative order: taking "B" out of "A;B;C" leaves "A;C".
        Items.erase(It);
        return JoinList(Items);
    }
    if (!M.empty()) {
        // With M "Cust" and F "Name" the list is "Cust;Name". If that is already the order and
        // UnSort is on, the click goes back to "Cust". When F is itself the whole master link, it
        // is not repeated.
        std::string N = M == F ? F : M + ";" + F;
        if (FUnSort && C == N) N = M;
        return N;
    }
    // Without a master link, un-sorting means an empty list, which Execute passes to the table as
    // its default order.
    if (FUnSort && C == F) return "";
    return F;
}

bool TDBGridTitleSort::IndexAccepts(TTable* Table, const std::string& N) const {
    TIndexDefs* Defs = Table->IndexDefs();
    Defs->Update();
    for (int I = 0; I < Defs->Count(); ++I) {
        const std::string& Fields = Defs->Items(I)->Fields();
        if (Fields == N) return true;
        // The separator after the prefix makes sure that whole field names match: an index on
        // "Name;City" accepts "Name", but not "Na". Order counts too, so "City" is not accepted.
        if (Fields.size() > N.size() && Fields.compare(0, N.size(), N) == 0 && Fields[N.size()] == ';') return true;
    }
    return false;
}

std::string TDBGridTitleSort::Execute(TColumn* Column) {
    // The OnSort handler may free the sorter.
    TFlagScope Executing(FExecuting, *this);
    // Links parked during an earlier sort-change notice are freed here, provided no notice is
    // still running.
    FreeDroppedLinks();

    if (!Column) throw Exception("TDBGridTitleSort.Execute() Column is not assigned.");
    if (!Column->Grid()) throw Exception("TDBGridTitleSort.Execute() Column.Grid is not assigned.");
    auto* G = dynamic_cast<TDBGrid*>(Column->Grid());
    if (!G) throw Exception("TDBGridTitleSort.Execute() Column.Grid must be of TDBGrid type.");

    TField* Field = Column->Field();
    // Nothing has been touched at this point, so a click on such a column leaves order, marks and
    // registration as they were.
    if (!Field || !Field->DataSet() || Field->FieldKind() != TFieldKind::fkData) return "";
    bool Multi = IsMultiColumnClick();
    const std::string F = Field->FieldName();
    TDataSet* D = Field->DataSet();

    if (auto* T = dynamic_cast<TTable*>(D)) {
        std::string N = TableSortList(T, F, Multi);
        // The default order always exists, so un-sorting skips the local check.
        bool Check = (FStrictServerIndexing && !T->IsSequenced() && !N.empty()) ||
                     (FStrictLocalIndexing && T->IsSequenced() && !N.empty());
        // The refusal comes before the table, the marks and the registration are touched.
        if (Check && !IndexAccepts(T, N)) return "";
        // The order change may reach DoAfterSortChange through a link; it returns at once while
        // FExecuting is set, since the titles are marked below. If the table raises, the lines
        // after this are not reached and the old marks stay.
        T->SetIndexFieldNames(N);
        // Registration must come before UpdateTitle(nullptr), which walks registered grids only; a
        // grid clicked for the first time would otherwise stay unmarked. RegisterGrid leaves out
        // its own marking while FExecuting is set.
        RegisterGrid(G);
        UpdateTitle(FAutoUpdate ? nullptr : G);
        // The event comes last, because its handler may free the component: after it only locals
        // are used.
        DoOnSort(G, D, N);
        return N;
    }

    // Any other dataset: the marked columns are the requested order.
    TList<TColumn> L;
    // Such a dataset offers no order to read back, so the current one is taken from the saved
    // column states, which are kept in sort order.
    int Rec = FindOldTitleState(G);
    if (Multi) {
        if (Rec >= 0)
            for (auto& S : FOldTitleStates[size_t(Rec)]->ColumnStates)
                if (auto* K = dynamic_cast<TColumn*>(G->Columns()->FindItemID(S->ColumnID))) L.Add(K);
        bool Removed = false;
        // Walking backwards keeps the indexes still to be visited valid after a deletion. The
        // comparison is by field name, so a second column showing the same field also counts as
        // the clicked one.
        for (int I = L.Count() - 1; I >= 0; --I)
            if (L[I]->FieldName() == Column->FieldName()) {
                L.Delete(I);
                Removed = true;
            }
        if (!Removed) L.Add(Column);
    } else {
        L.Add(Column);
        if (Rec >= 0 && FUnSort) {
            auto& States = FOldTitleStates[size_t(Rec)]->ColumnStates;
            // The clicked column is the only one marked, so the list is emptied: the titles go
            // back to normal and OnSort receives an empty list.
            if (States.size() == 1 && States[0]->ColumnID == Column->ID()) L.Clear();
        }
    }
    // L had to be filled before this, because restoring clears the states it was read from.
    // Restoring in turn must come before marking, or HighlightTitles would save the marked look as
    // the original one.
    RestoreTitles(G);
    HighlightTitlesList(L);
    std::vector<std::string> Names;
    for (TColumn* K : L) Names.push_back(K->FieldName());
    std::string S = JoinList(Names);
    // The handler applies the order after the titles are marked. If that makes the grid rebuild
    // its default columns, ColumnsRebuilt works from the states just saved.
    DoOnSort(G, D, S);
    return S;
}

void TDBGridTitleSort::DoOnSort(TCustomGrid* Grid, TDataSet* DataSet, const std::string& SortFieldNames) {
    if (OnSort) OnSort(this, Grid, DataSet, SortFieldNames);
}

// ---- marking and restoring -------------------------------------------------

int TDBGridTitleSort::FindOldTitleState(const TCustomDBGrid* Grid) const {
    // The index holds only until a record is erased, so callers look it up again after calls that
    // may unregister a grid. An unregistered grid gives -1, and so does a null one, since records
    // are stored with their grid set.
    for (size_t I = 0; I < FOldTitleStates.size(); ++I)
        if (static_cast<const TCustomDBGrid*>(FOldTitleStates[I]->Grid) == Grid) return int(I);
    return -1;
}

// Passes the grid as alive, so its rebuild handler is removed as well. A grid that is already
// being freed goes through Notification instead, which passes false.
void TDBGridTitleSort::RemoveOldTitleState(const TCustomDBGrid* Grid) { ForgetGrid(Grid, true); }

void TDBGridTitleSort::ForgetGrid(const TCustomDBGrid* Grid, bool GridAlive) {
    int I = FindOldTitleState(Grid);
    if (I < 0) return;
    UnwatchGrid(Grid, GridAlive);
    FOldTitleStates.erase(FOldTitleStates.begin() + I);
    // Links are packed after the record is gone, so the forgotten grid no longer counts as a user
    // of its data source.
    PackDataLinks();
}

void TDBGridTitleSort::RestoreTitles(TDBGrid* Grid) {
    int I = FindOldTitleState(Grid);
    if (I < 0) return;
    TOldDBGridTitleState& R = *FOldTitleStates[size_t(I)];
    // The descriptions are cleared on all columns, not just those with a saved state, because
    // HighlightTitles sets them even when no visual mark is switched on and no state is saved.
    for (int C = 0; C < Grid->Columns()->Count(); ++C) Grid->Columns()->Items(C)->Title()->SetAccessibleDescription("");
    for (auto& S : R.ColumnStates) {
        auto* K = dynamic_cast<TColumn*>(Grid->Columns()->FindItemID(S->ColumnID));
        if (!K) continue; // the column went away
        TColumnTitle* T = K->Title();
        if (S->TitleColorSaved) T->SetColor(S->TitleColor);
        // Colour and style are gathered in a copy of the title's present font and assigned in one
        // step. Whatever was not saved keeps its present value.
        TFont Copy;
        Copy.Assign(T->Font());
        if (S->FontColorSaved) Copy.SetColor(S->FontColor);
        if (S->FontStyleSaved) Copy.SetStyle(S->FontStyle);
        T->Font()->Assign(&Copy);
        if (S->CaptionSaved) {
            // A caption that merely showed the field's label goes back to being a default one;
            // setting it as text would pin it and it would stop following the label.
            if (S->CaptionAssigned)
                T->SetCaption(S->Caption);
            else
                T->RestoreDefaultCaption();
        }
    }
    // The record itself stays, so the grid remains registered. With the states gone, a second call
    // changes no colour, font or caption, and a look set since then is not overwritten.
    R.ClearColumnStates();
}

// Marks the columns while collecting their earlier look in a new record, which replaces the grid's
// old one at the end. The old states are dropped without being applied, which is why callers run
// RestoreTitles first.
void TDBGridTitleSort::HighlightTitles(std::span<TColumn* const> Columns, int Count) {
    VELT_ASSERT(Count <= int(Columns.size()));
    auto Record = std::make_unique<TOldDBGridTitleState>();
    TDBGrid* Grid = nullptr;
    // For three columns, a Count of -1 gives Last 2 and a Count of 2 gives Last 1. A Count of 0
    // gives -1, so the loop does not run.
    int Last = Count < 0 ? int(Columns.size()) - 1 : Count - 1;
    for (int I = 0; I <= Last; ++I) {
        TColumn* K = Columns[size_t(I)];
        // A column without a grid cannot be marked any more than one of
        // another grid class.
        if (!K || !K->Grid()) throw EInvalidCast("Invalid class typecast.");
        if (!Grid)
            Grid = As<TDBGrid>(K->Grid());
        else if (K->Grid() != Grid)
            throw Exception("TDBGridTitleSort.HighlightTitles() Columns must belong to the same grid.");
        // The description is set before the switches are looked at, so the sort order can still be
        // announced when no visual mark is used.
        K->Title()->SetAccessibleDescription(SortStateText(I, Last + 1));
        bool Mask = !FClickedTitleMask.empty() && Grid->Columns()->State() == TDBGridColumnsState::csCustomized;
        // No state is saved for such a column, but Grid is set by now, so the grid still gets a
        // record and counts as registered.
        if (!FUseClickedTitleColor && !FUseClickedTitleFontColor && !FUseClickedTitleFontStyle && !Mask) continue;
        try {
            auto S = std::make_unique<TOldColumnState>();
            S->ColumnID = K->ID();
            TColumnTitle* T = K->Title();
            // A column met again this call was marked already: its look
            // before marking is what the earlier state saved.
            const TOldColumnState* Earlier = nullptr;
            for (auto& X : Record->ColumnStates)
                if (X->ColumnID == S->ColumnID) Earlier = X.get();
            S->TitleColorSaved = FUseClickedTitleColor;
            if (FUseClickedTitleColor) {
                // The old value must be read before the new one is set. If a column is listed
                // twice, the title already has the clicked colour the second time round, so the
                // original comes from the earlier state. Font colour, style and caption work the
                // same way.
                S->TitleColor = Earlier && Earlier->TitleColorSaved ? Earlier->TitleColor : T->Color();
                T->SetColor(FClickedTitleColor);
            }
            S->FontColorSaved = FUseClickedTitleFontColor;
            if (FUseClickedTitleFontColor) {
                S->FontColor = Earlier && Earlier->FontColorSaved ? Earlier->FontColor : T->Font()->Color();
                T->Font()->SetColor(FClickedTitleFontColor);
            }
            S->FontStyleSaved = FUseClickedTitleFontStyle;
            if (FUseClickedTitleFontStyle) {
                S->FontStyle = Earlier && Earlier->FontStyleSaved ? Earlier->FontStyle : T->Font()->Style();
                T->Font()->SetStyle(FClickedTitleFontStyle);
            }
            S->CaptionSaved = Mask;
            if (Mask) {
                bool Again = Earlier && Earlier->CaptionSaved;
                S->Caption = Again ? Earlier->Caption : T->Caption();
                S->CaptionAssigned = Again ? Earlier->CaptionAssigned : T->IsCaptionStored();
                // The mask is applied to the saved original, so a repeated column does not get its
                // mask twice. A one-column sort passes -1: "%t (%i)" turns "Name" into "Name (1)"
                // there, and into "Name (2)" for the second of several.
                T->SetCaption(ParseTitleMask(FClickedTitleMask, S->Caption, Last == 0 ? -1 : I));
            }
            auto& States = Record->ColumnStates;
            // Keeps one state per column, placed where the column was met last. Earlier points
            // into this vector, so it must not be used from here on.
            States.erase(std::remove_if(States.begin(), States.end(),
                                        [&](const auto& X) { return X->ColumnID == S->ColumnID; }),
                         States.end());
            States.push_back(std::move(S));
        } catch (const std::exception&) {
            // One title that cannot be marked leaves the others marked.
        }
    }
    // With no columns given, the grid is unknown and an existing record is left as it is.
    if (!Grid) return;
    Record->Grid = Grid;
    int Old = FindOldTitleState(Grid);
    if (Old >= 0) {
        // Only the record changes here; the watch belongs to the grid and carries on.
        FOldTitleStates[size_t(Old)] = std::move(Record);
    } else {
        // Watched before stored: a record is never left without its watch.
        WatchGrid(Grid);
        try {
            FOldTitleStates.push_back(std::move(Record));
        } catch (...) {
            // Undoes WatchGrid, so that a grid without a record is not left with a handler
            // pointing at this component.
            UnwatchGrid(Grid, true);
            throw;
        }
    }
    AddDataLinkForGrid(Grid);
}

void TDBGridTitleSort::HighlightTitlesList(const TList<TColumn>& List) {
    VELT_ASSERT(List.Count() <= MaxHighlightColumns);
    std::array<TColumn*, MaxHighlightColumns> Columns{};
    for (int I = 0; I < List.Count(); ++I) Columns[size_t(I)] = List[I];
    HighlightTitles(std::span<TColumn* const>(Columns.data(), size_t(List.Count())), List.Count());
}

void TDBGridTitleSort::UpdateTitle(TDBGrid* Grid) {
    // During loading, grids and datasets may not be complete yet; Loaded registers and marks them
    // afterwards.
    if (IsDesigning() || IsLoading()) return;
    if (Grid) {
        UpdateGridTitle(Grid);
        return;
    }
    // Marking replaces records, so walk by grid, not by record.
    std::vector<TDBGrid*> Grids;
    for (auto& R : FOldTitleStates)
        if (R->Grid) Grids.push_back(R->Grid);
    // Marking one grid may lead to another being unregistered or freed, so each pointer is checked
    // against the records before it is used.
    for (TDBGrid* G : Grids)
        if (FindOldTitleState(G) >= 0) UpdateGridTitle(G);
}

void TDBGridTitleSort::UpdateGridTitle(TDBGrid* Grid) {
    RestoreTitles(Grid);
    TDataSource* Src = Grid->DataSource();
    auto* Table = Src ? dynamic_cast<TTable*>(Src->DataSet()) : nullptr;
    // The titles stay restored here, because only a table can be asked for its order.
    if (!Table) return;
    TList<TColumn> L;
    // Going through the fields rather than the columns puts L in sort order. A field without a
    // column is skipped and takes no position: for "A;B;C" with no column for "B", the title of
    // "C" is marked second of two.
    for (const std::string& Name : SplitList(ExtractSortFieldNames(Table))) {
        TDBGridColumns* Cols = Grid->Columns();
        for (int I = 0; I < Cols->Count(); ++I) {
            TColumn* K = Cols->Items(I);
            if (K->Field() && K->Field()->FieldName() == Name) {
                L.Add(K);
                break;
            }
        }
    }
    // An empty list leaves the record empty and the grid registered. A list with columns also
    // registers a grid that was not registered before.
    HighlightTitlesList(L);
}

// ---- sort-change links -----------------------------------------------------

void TDBGridTitleSort::AddDataLinkForGrid(TDBGrid* Grid) {
    TDataSource* Src = Grid->DataSource();
    // Grids on the same data source share one link; DoAfterSortChange finds the grids from the
    // source.
    for (auto& L : FDataLinks)
        if (L->DataSource() == Src) return;
    try {
        auto Link = std::make_unique<TSortDataLink>();
        // The source is set before the handler is bound, so attaching cannot call
        // DoAfterSortChange.
        Link->SetDataSource(Src);
        Link->OnSortChange.Bind(this, &TDBGridTitleSort::DoAfterSortChange);
        FDataLinks.push_back(std::move(Link));
    } catch (const std::exception&) {
        // The grid stays without a link.
    }
}

void TDBGridTitleSort::PackDataLinks() {
    // The index advances only past a link that is kept; DropLink erases at I, which moves the next
    // link into that place.
    for (size_t I = 0; I < FDataLinks.size();) {
        VELT_ASSERT(FDataLinks[I]);
        TDataSource* Src = FDataLinks[I]->DataSource();
        bool Used = false;
        if (Src)
            for (auto& R : FOldTitleStates) {
                VELT_ASSERT(R->Grid);
                // A grid on its way out does not keep a link alive, and its data source is not
                // asked for.
                if (!R->Grid->IsDestroying() && R->Grid->DataSource() == Src) {
                    Used = true;
                    break;
                }
            }
        if (Used)
            ++I;
        else
            DropLink(I);
    }
}

void TDBGridTitleSort::DropLink(size_t Index) {
    // Ownership is taken out of the vector first, so erasing the entry does not free the link.
    std::unique_ptr<TSortDataLink> Link = std::move(FDataLinks[Index]);
    FDataLinks.erase(FDataLinks.begin() + long(Index));
    if (FNoticeDepth == 0) return; // freed here, which disconnects it
    // Inside a notice the link may be the one raising it: silence it now,
    // free it once the notice is over.
    Link->OnSortChange.Clear();
    Link->SetDataSource(nullptr);
    FDroppedLinks.push_back(std::move(Link));
}

void TDBGridTitleSort::FreeDroppedLinks() {
    // A depth above zero means that a notice is still on the stack and may belong to one of these
    // links. Execute and DoAfterSortChange call this on entry, so parked links go at the next
    // occasion.
    if (FNoticeDepth == 0) FDroppedLinks.clear();
}

void TDBGridTitleSort::DoAfterSortChange(TObject* Sender, const std::string&, const std::string&, bool& Done) {
    // Execute marks the titles itself once the table has its new order.
    if (FExecuting) return;
    // This must run before the depth is raised below, or it would free nothing.
    FreeDroppedLinks();
    auto* Link = As<TSortDataLink>(Sender);
    // Lowers the depth on every way out, including the early return and an exception; otherwise
    // parked links would pile up until the component goes.
    struct TDepth {
        int& D;
        explicit TDepth(int& X) : D(X) { ++D; }
        ~TDepth() { --D; }
    } Depth(FNoticeDepth);
    TDataSource* Src = Link->DataSource();
    bool Used = false;
    // The grids are collected first because UpdateTitle replaces records, and each is looked up
    // again in the loop in case it was unregistered meanwhile.
    std::vector<TDBGrid*> Grids;
    for (auto& R : FOldTitleStates)
        if (R->Grid && R->Grid->DataSource() == Src) Grids.push_back(R->Grid);
    for (TDBGrid* G : Grids) {
        if (FindOldTitleState(G) < 0) continue;
        TDBGridColumns* Cols = G->Columns();
        if (Cols->Count() == 0 || !Cols->Items(0)->Field()) {
            Done = false; // not ready yet: the link offers the change again
            return;
        }
        if (FAutoUpdate) UpdateTitle(G);
        // Set even with AutoUpdate off: the grid still uses the data source, so the link stays
        // although the marks do not follow this change.
        Used = true;
    }
    // No registered grid is on this source any more. DropLink parks the link rather than freeing
    // it, as this very link is raising the notice.
    if (!Used) {
        for (size_t I = 0; I < FDataLinks.size(); ++I)
            if (FDataLinks[I].get() == Link) {
                DropLink(I);
                break;
            }
    }
}

// ---- registration and lifecycle --------------------------------------------

void TDBGridTitleSort::Loaded() {
    // The inherited call comes first, as DoAutoregister does nothing while the component still
    // counts as loading.
    TComponent::Loaded();
    DoAutoregister();
}

void TDBGridTitleSort::Notification(TComponent* AComponent, TOperation Operation) {
    // A grid being freed is no longer whole, so it is recognised by identity.
    // It is forgotten even while the component itself goes, since datasets
    // may still speak until the owner has freed everything.
    if (Operation == TOperation::opRemove)
        for (auto& R : FOldTitleStates)
            if (static_cast<TComponent*>(R->Grid) == AComponent) {
                // Erases from the vector being walked, so the loop has to end right after it.
                ForgetGrid(R->Grid, false);
                break;
            }
    TComponent::Notification(AComponent, Operation);
}

void TDBGridTitleSort::SetAutoRegister(TDBGridAutoRegisterMethod Value) {
    FAutoRegister = Value;
    // During loading this does nothing, and Loaded does the registering once the form is complete.
    DoAutoregister();
    if (FAutoUpdate) UpdateTitle(nullptr);
}

void TDBGridTitleSort::DoAutoregister() {
    if (IsDesigning() || IsLoading() || FAutoRegister != TDBGridAutoRegisterMethod::arForm) return;
    RegisterOwnedGrids(Owner());
}

void TDBGridTitleSort::RegisterOwnedGrids(TComponent* Component) {
    if (Component) RegisterComponentGrids(Component);
}

void TDBGridTitleSort::RegisterComponentGrids(TComponent* Component) {
    // Goes depth first, so the grids a component owns are registered before the component itself,
    // if it is a grid. The component passed in at the top is not registered, only what it owns.
    for (int I = 0; I < Component->ComponentCount(); ++I) {
        TComponent* C = Component->Components(I);
        RegisterComponentGrids(C);
        if (auto* G = dynamic_cast<TDBGrid*>(C)) RegisterGrid(G);
    }
}

void TDBGridTitleSort::RegisterGrid(TDBGrid* Grid) {
    if (!Grid) throw Exception("TDBGridTitleSort.RegisterGrid() DBGrid is nil.");
    if (FindOldTitleState(Grid) < 0) {
        // Tells the handler below whether there is a watch to undo. If the record was stored
        // before the failure, the watch stays with it.
        bool Watched = false;
        try {
            auto R = std::make_unique<TOldDBGridTitleState>();
            R->Grid = Grid;
            // Watched before stored, so no record outlives its grid.
            WatchGrid(Grid);
            Watched = true;
            FOldTitleStates.push_back(std::move(R));
            AddDataLinkForGrid(Grid);
        } catch (const std::exception&) {
            // The grid stays unregistered and nothing refers to it.
            if (Watched && FindOldTitleState(Grid) < 0) UnwatchGrid(Grid, true);
        }
    }
    // Inside Execute this is left out, because Execute marks the titles itself after registering.
    if (!FExecuting) UpdateTitle(Grid);
}

void TDBGridTitleSort::RegisterGrids(std::span<TDBGrid* const> Grids) {
    for (TDBGrid* G : Grids) RegisterGrid(G);
}

bool TDBGridTitleSort::IsRegistered(TDBGrid* Grid) const { return FindOldTitleState(Grid) >= 0; }

void TDBGridTitleSort::UnregisterGrid(TDBGrid* Grid) {
    // Restoring needs the saved states, so it comes before the record is removed. A grid that is
    // not registered passes through both calls without effect.
    RestoreTitles(Grid);
    RemoveOldTitleState(Grid);
}

std::string TDBGridTitleSort::GetRegisteredGridNames() const {
    std::string R;
    for (auto& S : FOldTitleStates) {
        if (!R.empty()) R += ";";
        if (!S)
            R += "nil register";
        else if (!S->Grid)
            R += "nil";
        else
            R += S->Grid->Name();
    }
    return R;
}

// Grids of other owners would not tell of their removal otherwise; and a
// grid that builds its default columns anew has lost the marks on them.
void TDBGridTitleSort::WatchGrid(TDBGrid* Grid) {
    FreeNotification(Grid);
    try {
        // The handler holds a pointer to this component, so it must be removed before the
        // component goes; UnwatchGrid and the destructor do that, using the same key.
        Grid->AddColumnsRebuiltHandler(this, [this](TCustomDBGrid& G) { ColumnsRebuilt(G); });
    } catch (...) {
        // Either both watches are in place or neither is, so callers have nothing to undo when
        // this raises.
        RemoveFreeNotification(Grid);
        throw;
    }
}

void TDBGridTitleSort::UnwatchGrid(const TCustomDBGrid* Grid, bool GridAlive) {
    auto* G = const_cast<TCustomDBGrid*>(Grid);
    if (GridAlive) G->RemoveColumnsRebuiltHandler(this);
    RemoveFreeNotification(G);
}

// The grid's default columns are new: the marks go back on them. A table
// is marked from its order (unless changes elsewhere are not followed);
// other datasets from the saved states, the only record of their order. A
// grid without columns (its dataset closed) keeps its record as it is.
void TDBGridTitleSort::ColumnsRebuilt(TCustomDBGrid& Grid) {
    if (IsDesigning() || IsLoading() || IsDestroying()) return;
    auto* G = dynamic_cast<TDBGrid*>(&Grid);
    if (!G || FindOldTitleState(G) < 0 || G->Columns()->Count() == 0) return;
    TDataSource* Src = G->DataSource();
    // With AutoUpdate off, a table's grid takes the other way too and gets back the marks it had,
    // even if the order has changed since.
    if (FAutoUpdate && Src && dynamic_cast<TTable*>(Src->DataSet())) {
        UpdateTitle(G);
        return;
    }
    Remark(G);
}

void TDBGridTitleSort::Remark(TDBGrid* Grid) {
    int Rec = FindOldTitleState(Grid);
    if (Rec < 0) return;
    TList<TColumn> L;
    // The columns are collected before RestoreTitles clears the states. A state whose column is no
    // longer found drops out, and the positions close up.
    for (auto& S : FOldTitleStates[size_t(Rec)]->ColumnStates)
        if (auto* K = dynamic_cast<TColumn*>(Grid->Columns()->FindItemID(S->ColumnID))) L.Add(K);
    RestoreTitles(Grid);
    HighlightTitlesList(L);
}

// ---- title mask ------------------------------------------------------------

std::string TDBGridTitleSort::ParseTitleMask(const std::string& Mask, const std::string& Caption,
                                             int Position) const {
    VELT_ASSERT(!Mask.empty());
    const std::string From0 = Position < 0 ? "" : std::to_string(Position);
    const std::string From1 = Position < 0 ? "" : std::to_string(Position + 1);
    struct TPlaceholder {
        const char* Text;
        std::string Single, Multi;
    };
    // The first match wins, so the longer placeholders must stand before their prefixes: with "%s"
    // ahead of "%s0", the mask "%s0" would give the position followed by a "0".
    const TPlaceholder Table[] = {
        {"%t", Caption, Caption}, {"%s0", "", From0}, {"%s1", "", From1}, {"%s", "", From1},
        {"%i0", "0", From0},      {"%i1", "1", From1}, {"%i", "1", From1}, {"%%", "%", "%"},
    };
    std::string R;
    size_t P = 0;
    while (P < Mask.size()) {
        size_t Pct = Mask.find('%', P);
        // Copies the plain text up to the next percent sign, or to the end if there is none.
        R.append(Mask, P, Pct == std::string::npos ? std::string::npos : Pct - P);
        if (Pct == std::string::npos) break;
        P = Pct;
        bool Matched = false;
        for (const TPlaceholder& H : Table)
            if (Mask.compare(P, std::strlen(H.Text), H.Text) == 0) {
                // The inserted text is not scanned again, as P moves through the mask only; a "%i"
                // inside a caption therefore stays as it is.
                R += Position < 0 ? H.Single : H.Multi;
                P += std::strlen(H.Text);
                Matched = true;
                break;
            }
        if (Matched) continue;
        ++P; // "%" and any other character gives that character
        // "%x" gives "x", and a lone percent sign at the end of the mask gives nothing.
        if (P < Mask.size()) R += Mask[P++];
    }
    return R;
}

// ---- registration ----------------------------------------------------------

namespace DBGridTitleSort {
void Register() { RegisterComponents("Velt", {&TDBGridTitleSort::StaticClass()}); }
} // namespace DBGridTitleSort

} // namespace velt
