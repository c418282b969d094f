// Tables: opening a database table, its indexes and order, its filter,
// keyset paging through it, locate and lookup, and master-detail links.

#include "platform/db/DBTables.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "platform/core/Busy.h"
#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"
#include "platform/db/DBFilterInternal.h"
#include "platform/db/DBTablesInternal.h"

namespace platform {

// ---- TIndexDefs ----------------------------------------------------------------------------

VELT_PUBLISHED(TIndexDef, TCollectionItem, P) {
    P.Text("Name", &TIndexDef::Name, &TIndexDef::SetName)
     .Text("Fields", &TIndexDef::Fields, &TIndexDef::SetFields)
     .SetOf<TIndexOptions>("Options", &TIndexDef::Options, &TIndexDef::SetOptions);
}

VELT_PUBLISHED(TIndexDefs, TCollection, P) {}

TIndexDefs::TIndexDefs(TTable* ATable) : TCollection(TIndexDef::StaticClass(), ATable), FTable(ATable) {}

TIndexDef* TIndexDefs::AddIndexDef() { return static_cast<TIndexDef*>(Add()); }

void TIndexDefs::Update() {
    std::shared_ptr<TDbConnection> Held;
    TDbConnection* C = FTable->Connection();
    if (!C) {
        Held = ConnectDatabase(FTable->DatabaseName());
        C = Held.get();
    }
    std::vector<TDbIndexInfo> List = DbIndexes(*C, FTable->TableName());
    BeginUpdate();
    Clear();
    for (auto& I : List) {
        TIndexDef* D = AddIndexDef();
        D->SetName(I.Name);
        std::string Fields;
        for (auto& F : I.Fields) Fields += (Fields.empty() ? "" : ";") + F;
        D->SetFields(Fields);
        TIndexOptions O;
        if (I.Primary) O.Include(TIndexOption::ixPrimary);
        if (I.Unique || I.Primary) O.Include(TIndexOption::ixUnique);
        if (I.Descending) O.Include(TIndexOption::ixDescending);
        if (I.CaseInsensitive) O.Include(TIndexOption::ixCaseInsensitive);
        D->SetOptions(O);
    }
    EndUpdate();
}

int TIndexDefs::IndexOf(const std::string& Name) const {
    for (int I = 0; I < Count(); ++I)
        if (SameText(Items(I)->Name(), Name)) return I;
    return -1;
}

TIndexDef* TIndexDefs::Find(const std::string& Name) const {
    int I = IndexOf(Name);
    if (I < 0) throw EDatabaseError("Index '" + Name + "' not found.");
    return Items(I);
}

// ---- TTable --------------------------------------------------------------------------------

// Follows the master data source of a detail table.
class TMasterLink : public TDataLink {
public:
    explicit TMasterLink(TTable* T) : FTable(T) {}

protected:
    void ActiveChanged() override { FTable->MasterChanged(false); }
    void DataSetChanged() override { FTable->MasterChanged(false); }
    void DataSetScrolled(int) override { FTable->MasterChanged(false); }

private:
    TTable* FTable;
};

VELT_PUBLISHED(TTable, TDBDataSet, P) {
    P.Text("TableName", &TTable::TableName, &TTable::SetTableName)
     // Writing either one clears the other, so a form file keeps only the
     // one in use.
     .Text("IndexFieldNames", &TTable::IndexFieldNames, &TTable::SetIndexFieldNames)
     .StoredIf([](const TTable& T) { return T.IndexName().empty(); })
     .Text("IndexName", &TTable::IndexName, &TTable::SetIndexName)
     .StoredIf([](const TTable& T) { return !T.IndexName().empty(); })
     .Ref<TDataSource>("MasterSource", &TTable::MasterSource, &TTable::SetMasterSource)
     .Text("MasterFields", &TTable::MasterFields, &TTable::SetMasterFields)
     .Text("DetailFields", &TTable::DetailFields, &TTable::SetDetailFields);
}

TTable::TTable(TComponent* AOwner)
    : TDBDataSet(AOwner), FIndexDefs(std::make_unique<TIndexDefs>(this)),
      FMasterLink(std::make_unique<TMasterLink>(this)) {}

TTable::~TTable() {
    CloseForDestroy();
    FMasterLink.reset();
}

void TTable::SetTableName(const std::string& Value) {
    if (Value == FTableName) return;
    CheckInactive();
    FTableName = Value;
    FIndexDefs->Clear();
}

bool TTable::Exists() {
    try {
        auto C = ConnectDatabase(DatabaseName());
        DbTableInfo(*C, FTableName);
        return true;
    } catch (const EDatabaseError&) {
        return false;
    }
}

void TTable::InternalOpen() {
    if (Trim(FTableName).empty()) throw EDatabaseError(Prefix() + "Missing TableName property.");
    TDbConnection& C = Connect();
    auto E = std::make_unique<TTableEngine>();
    try {
        E->Info = DbTableInfo(C, FTableName);
    } catch (const EDatabaseError& X) {
        if (X.Sqlstate() != "42P01") throw;
        EDatabaseError Missing(Prefix() + "no such table: " + FTableName + " in the database '" + DbDisplayName(C) +
                                   "'.",
                               X.Sqlstate(), X.ResultCode());
        Missing.SetPropertyName("TableName");
        throw Missing;
    }
    E->From = DbDialect(C).QuoteQualified(FTableName);
    E->LiteralLimits = DbCapabilities(C).LiteralLimits;
    E->Local = DbCapabilities(C).Local;
    if (!E->Info.RowIdName.empty()) {
        E->Identity.push_back(int(E->Info.Columns.size()));
    } else if (!E->Info.PrimaryKey.empty()) {
        E->Identity = E->Info.PrimaryKey;
    } else {
        // Indexes are read fresh, and the description with them.
        std::vector<TDbIndexInfo> Indexes = DbIndexes(C, FTableName);
        E->Info = DbTableInfo(C, FTableName);
        for (auto& I : Indexes) {
            if (!I.Unique || I.Partial) continue;
            const auto& Cols = E->Info.Columns;
            std::vector<int> Slots;
            for (auto& F : I.Fields)
                for (size_t K = 0; K < Cols.size(); ++K)
                    if (Cols[K].Name == F && Cols[K].NotNull) Slots.push_back(int(K));
            if (Slots.size() == I.Fields.size()) {
                E->Identity = Slots;
                break;
            }
        }
        if (E->Identity.empty() && E->Info.IsView) {
            // A view has no key of its own: its columns together keep the
            // order stable, and its rows are never written back.
            E->KeyedRows = false;
            for (size_t K = 0; K < E->Info.Columns.size(); ++K)
                if (!IsBlobType(E->Info.Columns[K].DataType)) E->Identity.push_back(int(K));
        }
        if (E->Identity.empty())
            throw EDatabaseError(Prefix() + "Table '" + FTableName +
                                 "' has no primary key or unique index on NOT NULL columns; a table needs "
                                 "one to keep its rows in a stable order and to change them.");
    }

    const auto& Cols = E->Info.Columns;
    std::string List;
    for (auto& Col : Cols) {
        E->Columns.push_back(DbDialect(C).Quote(Col.Name));
        List += (List.empty() ? "" : ", ") + E->Columns.back();
    }
    if (!E->Info.RowIdName.empty()) List += ", " + E->Info.RowIdName;
    E->Select = "SELECT " + List + " FROM " + E->From;
    for (size_t I = 0; I < Cols.size(); ++I) {
        AddColumn(Cols[I].Name, Cols[I].DataType, Cols[I].Size, Cols[I].TypeName, int(I));
        // Default fields take what the column demands; persistent ones keep
        // what the form says.
        if (TField* F = FindField(Cols[I].Name); F && F->FDefault && F->FSlot == int(I)) {
            F->FRequired = Cols[I].NotNull && !Cols[I].HasDefault && !Cols[I].Generated &&
                           Cols[I].DataType != TFieldType::ftAutoInc;
            F->FReadOnly = Cols[I].Generated;
        }
    }

    std::vector<std::string> Detail = SplitFieldNames(FDetailFields.empty() ? FMasterFields : FDetailFields);
    if (FMasterSource && !FMasterFields.empty()) {
        if (Detail.size() != SplitFieldNames(FMasterFields).size())
            throw EDatabaseError(Prefix() + "MasterFields and DetailFields name different numbers of fields.");
        for (auto& N : Detail) {
            TField* F = FieldByName(N);
            if (F->FieldKind() != TFieldKind::fkData)
                throw EDatabaseError(Prefix() + "Field '" + N + "' is not a data field.");
            E->DetailColumns.push_back(E->Columns[size_t(F->FSlot)]);
            E->DetailSlots.push_back(F->FSlot);
        }
        if (TDataSet* M = FMasterSource->DataSet(); M && M->Active())
            for (auto& N : SplitFieldNames(FMasterFields)) M->FieldByName(N);
    }
    FEngine = std::move(E);
    try {
        FEngine->Filter = BuildFilter();
        ApplyOrder(FIndexFieldNames, FIndexName);
        FEngine->Restricted = ReadMasterValues(FEngine->MasterValues, FEngine->NoRows);
        FEngine->MasterKnown = true;
    } catch (...) {
        FEngine.reset();
        throw;
    }
}

bool TTable::FilterByteOrder(const TField& F) const {
    int Slot = FieldSlot(F);
    return FEngine && Slot >= 0 && size_t(Slot) < FEngine->Info.Columns.size() &&
           FEngine->Info.Columns[size_t(Slot)].ByteOrder;
}

std::string TTable::FilterColumn(const TField& F) const {
    int Slot = FieldSlot(F);
    if (!FEngine || Slot < 0 || size_t(Slot) >= FEngine->Info.Columns.size()) return TDBDataSet::FilterColumn(F);
    return FEngine->Columns[size_t(Slot)];
}

namespace {

// A whole number as the record holds it: SQLite's own, or a server's text
// of an integer column.
std::optional<int64_t> WholeNumber(const TTableEngine& E, int Slot, const TDbValue& V) {
    if (V.Kind() == TDbValueKind::Integer) return V.AsInteger();
    if (V.Kind() != TDbValueKind::Text) return std::nullopt;
    bool Integral = Slot == int(E.Info.Columns.size()) ||   // the row id
                    (Slot >= 0 && size_t(Slot) < E.Info.Columns.size() &&
                     IsIntegerType(E.Info.Columns[size_t(Slot)].DataType));
    if (!Integral) return std::nullopt;
    const std::string& T = V.AsText();
    int64_t N = 0;
    auto [End, Ec] = std::from_chars(T.data(), T.data() + T.size(), N);
    if (Ec != std::errc() || End != T.data() + T.size()) return std::nullopt;
    return N;
}

// Whether A comes before B in the table's order, when that can be told
// without the database: every order column compared is a whole number.
std::optional<bool> ComesBefore(const TTableEngine& E, const TRecord& A, const TRecord& B) {
    for (const TOrderColumn& C : E.Order) {
        auto X = WholeNumber(E, C.Slot, A.Values[size_t(C.Slot)]);
        auto Y = WholeNumber(E, C.Slot, B.Values[size_t(C.Slot)]);
        if (!X || !Y) return std::nullopt;
        if (*X != *Y) return *X < *Y;
    }
    return false;
}

} // namespace

TSqlFragment TTable::BuildFilter() const {
    if (!FilterApplies(*this)) return TSqlFragment();
    return DataSetFilter(*this, Prefix());
}

void TTable::FilterChanged() {
    TSqlFragment New = BuildFilter();   // a bad filter raises here, before anything changes
    TBusyWork Work("Filtering " + TableName());
    ChangeResult(
        [&] {
            TTableEngine& E = *FEngine;
            TResultUndo Undo = [this, &E, Old = E.Filter] {
                // Only the engine the filter was applied to is put back.
                if (FEngine.get() != &E) return false;
                E.Filter = Old;
                return true;
            };
            E.Filter = New;
            return Undo;
        },
        [&](const TRecordPtr& Cur) {
            // One read for the first page and, when it is needed, the look-up.
            TResultPlace P;
            P.Asked = MaxBufferCount();
            FetchFirst(P.Asked, P.FirstPage);
            // The current record stays where the new filter keeps it. One
            // that would come before the first page's last record and is not
            // in the page has left the result; otherwise the database is
            // asked.
            if (Cur) {
                for (auto& R : P.FirstPage)
                    if (SameRecord(*R, *Cur)) {
                        P.Around = R;
                        break;
                    }
                if (!P.Around && int(P.FirstPage.size()) == P.Asked &&
                    ComesBefore(*FEngine, *Cur, *P.FirstPage.back()) != true)
                    P.Around = FetchAgain(*Cur);
            }
            return P;
        });
}

void TTable::InternalClose() {
    FEngine.reset();
    Disconnect();
}

// Works out the order of FieldNames (or of the index IndexName, or the
// primary key) and makes it current; raises and changes nothing when a
// field is missing.
void TTable::ApplyOrder(const std::string& FieldNames, const std::string& IndexName) {
    TTableEngine& E = *FEngine;
    std::vector<std::string> Names;
    if (!Trim(FieldNames).empty()) {
        Names = SplitFieldNames(FieldNames);
    } else if (!Trim(IndexName).empty()) {
        if (FIndexDefs->IndexOf(IndexName) < 0) FIndexDefs->Update();
        if (FIndexDefs->IndexOf(IndexName) < 0)
            throw EDatabaseError(Prefix() + "Index '" + IndexName + "' not found.");
        Names = SplitFieldNames(FIndexDefs->Find(IndexName)->Fields());
    }
    std::vector<TOrderColumn> Order;
    std::vector<TField*> Fields;
    auto HasSlot = [&](int Slot) {
        return std::any_of(Order.begin(), Order.end(), [&](const TOrderColumn& C) { return C.Slot == Slot; });
    };
    auto ColumnOf = [&](int Slot) {
        TOrderColumn C;
        C.Slot = Slot;
        if (Slot == int(E.Info.Columns.size())) {
            C.Sql = E.Info.RowIdName;
            C.NotNull = true;
        } else {
            C.Sql = E.Columns[size_t(Slot)];
            // Only the row identity is taken as never NULL: a description
            // kept from earlier must not make NULL rows drop out of paging.
            // An identity of all columns may hold NULLs anywhere.
            C.NotNull = E.KeyedRows && std::find(E.Identity.begin(), E.Identity.end(), Slot) != E.Identity.end();
        }
        return C;
    };
    if (!Names.empty()) {
        for (auto& N : Names) {
            TField* F = FindField(N);
            if (!F || F->FSlot < 0) throw EDatabaseError(Prefix() + "Field '" + N + "' not found.");
            if (F->FieldKind() != TFieldKind::fkData)
                throw EDatabaseError(Prefix() + "Field '" + N + "' is not a data field and cannot order the table.");
            if (HasSlot(F->FSlot)) continue;
            Order.push_back(ColumnOf(F->FSlot));
            Fields.push_back(F);
        }
    } else {
        for (int Slot : E.Info.PrimaryKey) {
            Order.push_back(ColumnOf(Slot));
            for (TField* F : *this->Fields())
                if (F->FieldKind() == TFieldKind::fkData && F->FSlot == Slot) {
                    Fields.push_back(F);
                    break;
                }
        }
    }
    for (int Slot : E.Identity)
        if (!HasSlot(Slot)) Order.push_back(ColumnOf(Slot));
    E.Order = std::move(Order);
    E.IndexFields = std::move(Fields);
}

void TTable::SetIndexFieldNames(const std::string& Value) { Reorder(Value, ""); }

void TTable::SetIndexName(const std::string& Value) { Reorder("", Value); }

// One of Names and Index is empty. An open table re-orders around its current
// record; a failure leaves the order, the names and the records as they were.
void TTable::Reorder(const std::string& Names, const std::string& Index) {
    if (!Active()) {
        FIndexFieldNames = Names;
        FIndexName = Index;
        return;
    }
    TBusyWork Work("Sorting " + TableName() + " by " + (Names.empty() ? Index : Names));
    ChangeResult(
        [&] {
            TTableEngine& E = *FEngine;
            TResultUndo Undo = [this, &E, OldOrder = E.Order, OldFields = E.IndexFields,
                                OldNames = FIndexFieldNames, OldIndex = FIndexName] {
                // Only the engine the order was applied to is put back; the
                // names also when the table was closed meanwhile.
                bool Same = FEngine.get() == &E;
                if (Same) {
                    E.Order = OldOrder;
                    E.IndexFields = OldFields;
                }
                if (Same || !Active()) {
                    FIndexFieldNames = OldNames;
                    FIndexName = OldIndex;
                }
                return Same;
            };
            ApplyOrder(Names, Index);   // a missing field raises here, before anything changes
            FIndexFieldNames = Names;
            FIndexName = Index;
            return Undo;
        },
        [&](const TRecordPtr& Cur) {
            // Another user may have changed its key, or deleted it, since it
            // was read: a deleted one gives way to its neighbour in the new
            // order.
            TResultPlace P;
            P.SameRows = true;
            if (Cur) P.Around = FetchAgainOrNeighbour(*Cur);
            return P;
        },
        true);
}

// A deleted record gives way to the next one in the current order, or at
// the end to the one before it.
TRecordPtr TTable::FetchAgainOrNeighbour(const TRecord& R) {
    if (TRecordPtr Again = FetchAgain(R)) return Again;
    TRecordList L;
    FetchAfter(R, 1, L);
    if (L.empty()) FetchBefore(R, 1, L);
    return L.empty() ? nullptr : L[0];
}

// The current record as the database has it now, or its neighbour when
// another user deleted it.
TRecordPtr TTable::RefreshRecords(const TRecord* Current) {
    return Current ? FetchAgainOrNeighbour(*Current) : nullptr;
}

int TTable::GetIndexFieldCount() const { return Active() && FEngine ? int(FEngine->IndexFields.size()) : 0; }

TField* TTable::GetIndexField(int Index) const {
    if (Index < 0 || Index >= GetIndexFieldCount())
        throw EDatabaseError(Prefix() + "Index field " + std::to_string(Index) + " out of range.");
    return FEngine->IndexFields[size_t(Index)];
}

// ---- TTable: paging -----------------------------------------------------------------------


void TTable::RunPage(const TSqlFragment& Q, int Max, TRecordList& Out, int Ahead) {
    bool NewRead = BeforeStatement();
    TDbConnection& C = *Connection();
    TDbParams P;
    if (NewRead) CheckRowIdName(C, *FEngine, FTableName, Prefix());
    std::string Sql = Q.Render(C, P);
    auto Cursor = DbOpenCursor(C, Sql, P);
    // A walk follows a full page of the largest size with another one:
    // the database starts on it now, while this one is read.
    if (Ahead != 0 && Max == TRecordWindow::KMaxPage && DbCapabilities(C).ReadsAhead) {
        TRecord Last;
        int64_t Rows = 0;
        if (DbPeekLast(*Cursor, Last.Values, Rows) && Rows == Max) ReadAhead(Last, Max, Ahead > 0);
    }
    Out.reserve(Out.size() + size_t(std::clamp(Max, 0, 1024)));
    for (int N = 0; N < Max; ++N) {
        TRecordPtr R = NewRecord();
        if (!DbFetch(*Cursor, R->Values)) {
            Recycle(std::move(R));
            break;
        }
        Out.push_back(std::move(R));
    }
}

void TTable::FetchFirst(int Count, TRecordList& Out) {
    if (FEngine->NoRows || Count <= 0) return;
    RunPage(PageQuery(*FEngine, nullptr, true, Count), Count, Out);
}

void TTable::FetchLast(int Count, TRecordList& Out) {
    if (FEngine->NoRows || Count <= 0) return;
    RunPage(PageQuery(*FEngine, nullptr, false, Count), Count, Out);
}

void TTable::FetchAfter(const TRecord& R, int Count, TRecordList& Out) {
    if (FEngine->NoRows) return;
    size_t Start = Out.size();
    const TDbCapabilities& Caps = DbCapabilities(*Connection());
    for (auto& Phase : KeysetPhases(FEngine->Order, R.Values, true, Caps.NullsSortFirst, Caps.RowValues)) {
        int Left = Count - int(Out.size() - Start);
        if (Left <= 0) break;
        RunPage(PageQuery(*FEngine, &Phase, true, Left), Left, Out, 1);
    }
}

void TTable::FetchBefore(const TRecord& R, int Count, TRecordList& Out) {
    if (FEngine->NoRows) return;
    size_t Start = Out.size();
    const TDbCapabilities& Caps = DbCapabilities(*Connection());
    for (auto& Phase : KeysetPhases(FEngine->Order, R.Values, false, Caps.NullsSortFirst, Caps.RowValues)) {
        int Left = Count - int(Out.size() - Start);
        if (Left <= 0) break;
        RunPage(PageQuery(*FEngine, &Phase, false, Left), Left, Out, -1);
    }
}

// The statement of FetchAfter's (or FetchBefore's) first phase, as it will
// render it.
void TTable::ReadAhead(const TRecord& R, int Count, bool Forward) {
    TDbConnection& C = *Connection();
    const TDbCapabilities& Caps = DbCapabilities(C);
    try {
        auto Phases = KeysetPhases(FEngine->Order, R.Values, Forward, Caps.NullsSortFirst, Caps.RowValues);
        if (Phases.empty()) return;
        TDbParams P;
        std::string Sql = PageQuery(*FEngine, &Phases[0], Forward, Count).Render(C, P);
        DbReadAhead(C, Sql, P);
    } catch (const Exception&) {
        // The fetch itself will meet it.
    }
}

TRecordPtr TTable::FetchAgain(const TRecord& R) {
    if (FEngine->NoRows) return nullptr;
    TSqlFragment Match;
    for (size_t I = 0; I < FEngine->Identity.size(); ++I) {
        int Slot = FEngine->Identity[I];
        if (I) Match << " AND ";
        std::string Col = Slot == int(FEngine->Info.Columns.size())
                              ? FEngine->Info.RowIdName
                              : FEngine->Columns[size_t(Slot)];
        // Only an identity of all columns holds NULLs.
        if (R.Values[size_t(Slot)].IsNull()) {
            Match << Col << " IS NULL";
        } else {
            Match << Col << " = ";
            Match.Bind(R.Values[size_t(Slot)]);
        }
    }
    TRecordList L;
    RunPage(PageQuery(*FEngine, &Match, true, 1), 1, L);
    return L.empty() ? nullptr : L[0];
}

int64_t TTable::CountAll() {
    if (FEngine->NoRows) return 0;
    BeforeStatement();
    return RunCount(*Connection(), CountQuery(*FEngine, nullptr));
}

int64_t TTable::CountBefore(const TRecord& R) {
    if (FEngine->NoRows) return 0;
    bool NewRead = BeforeStatement();
    int64_t N = 0;
    if (NewRead) CheckRowIdName(*Connection(), *FEngine, FTableName, Prefix());
    const TDbCapabilities& Caps = DbCapabilities(*Connection());
    for (auto& Phase : KeysetPhases(FEngine->Order, R.Values, false, Caps.NullsSortFirst, Caps.RowValues))
        N += RunCount(*Connection(), CountQuery(*FEngine, &Phase));
    return N;
}

bool TTable::SameRecord(const TRecord& A, const TRecord& B) const {
    if (!FEngine) return &A == &B;
    for (int Slot : FEngine->Identity)
        if (!(A.Values[size_t(Slot)] == B.Values[size_t(Slot)])) return false;
    return true;
}

// ---- TTable: locate and lookup ---------------------------------------------------------------

namespace {

// The value a key text is compared with: the field's own type where the
// text reads as one; else the text itself, which a local column compares
// by its affinity (it may hold that very text beside its numbers). Where a
// column holds only its own type there is no such value: false, nothing
// matches.
bool KeyValue(const TField& F, const std::string& Text, const TDbDialect& Dialect, TDbValue& Out) {
    if (IsStringType(F.DataType())) {
        Out = TDbValue::Text(Text);
        return true;
    }
    if (TryTextToValue(F.DataType(), Text, Out)) return true;
    Out = TDbValue::Text(Text);
    return !Dialect.StrictTypes();
}

} // namespace

// When the current order starts with a text field of a binary collation,
// the first match is sought in the index: one seek for a case-sensitive
// key, and for one ignoring case, a seek per case variant of the key that
// is not ruled out by an earlier seek. In any other order the database
// scans the order for the first match; nothing is stepped through here.
// Ignoring case, both ways fold the column and the key alike (the dialect's Fold,
// UnicodeUpperCase), so seek and scan give the same record.
TRecordPtr TTable::FindFirst(TField& Field, const std::string& Value, TLocateOptions Options) {
    if (Field.FieldKind() != TFieldKind::fkData || Field.FSlot < 0)
        return TDataSet::FindFirst(Field, Value, Options);
    if (FEngine->NoRows) return nullptr;
    const bool Insensitive = Options.Contains(TLocateOption::loCaseInsensitive);
    const bool Partial = Options.Contains(TLocateOption::loPartialKey);
    TKeyUnits Units;
    bool Seekable = (Field.DataType() == TFieldType::ftString || Field.DataType() == TFieldType::ftWideString) &&
                    FEngine->Info.Columns[size_t(Field.FSlot)].ByteOrder && !FEngine->Order.empty() &&
                    FEngine->Order[0].Slot == Field.FSlot && KeyUnits(Value, Insensitive, Units);
    if (Seekable) {
        std::string Col = FEngine->Columns[size_t(Field.FSlot)];
        std::string Candidate = LowestVariant(Units);
        // Past this many seeks (a key of many letters in many case mixes)
        // one scan costs less.
        for (int Seeks = 0; Seeks < 64; ++Seeks) {
            TSqlFragment M;
            M << Col << " >= ";
            M.Bind(TDbValue::Text(Candidate));
            TRecordList L;
            RunPage(PageQuery(*FEngine, &M, true, 1), 1, L);
            if (L.empty()) return nullptr;
            const TDbValue& V = L[0]->Values[size_t(Field.FSlot)];
            // Anything but text (a blob in a column of text affinity) sorts
            // after all text: the scan decides.
            if (V.Kind() != TDbValueKind::Text) break;
            if (MatchValue(Field, V, Value, Options)) return L[0];
            if (!NextVariant(V.AsText(), Units, Candidate)) return nullptr;
        }
    }
    std::string Col = FEngine->Columns[size_t(Field.FSlot)];
    const TDbCapabilities& Caps = DbCapabilities(*Connection());
    const TDbDialect& Dialect = DbDialect(*Connection());
    TSqlFragment M;
    if (IsStringType(Field.DataType()) && (Insensitive || Partial)) {
        TSqlFragment Text("CAST(" + Col + " AS TEXT)");
        if (Partial) {
            // A prefix match of a value sorts at or after the value itself.
            if (!Insensitive && Dialect.PrefixSortsFirst()) {
                M << Col << " >= ";
                M.Bind(TDbValue::Text(Value));
                M << " AND ";
            }
            TSqlFragment Prefix("substr(");
            Prefix << Text << ", 1, length(CAST(";
            Prefix.Bind(TDbValue::Text(Value));
            Prefix << " AS TEXT)))";
            Text = Prefix;
        }
        // The simple mapping keeps the number of characters, so the
        // column's prefix folded is the folded key's length.
        M << (Insensitive ? Dialect.Fold(Caps, Text) : Text) << " = CAST(";
        M.Bind(TDbValue::Text(Insensitive ? UnicodeUpperCase(Value) : Value));
        M << " AS TEXT)";
    } else {
        TDbValue Key;
        if (!KeyValue(Field, Value, Dialect, Key)) return nullptr;
        M << Col << " = ";
        M.Bind(Key);
        // A column may compare ignoring case under its own collation; this
        // search does not.
        if (IsStringType(Field.DataType())) M << Dialect.ByteCollation();
    }
    TRecordList L;
    RunPage(PageQuery(*FEngine, &M, true, 1), 1, L);
    return L.empty() ? nullptr : L[0];
}

bool TTable::Lookup(const std::string& KeyFields, const std::vector<std::string>& Values,
                    const std::string& ResultField, std::string& Result, bool& IsNull) {
    CheckActive("Lookup");
    std::vector<std::string> Names = SplitFieldNames(KeyFields);
    if (Names.size() != Values.size() || Names.empty())
        throw EDatabaseError(Prefix() + "Lookup() takes one value per key field.");
    TSqlFragment M;
    bool NoMatch = false;
    for (size_t I = 0; I < Names.size(); ++I) {
        TField* F = FieldByName(Names[I]);
        if (F->FieldKind() != TFieldKind::fkData) return TDataSet::Lookup(KeyFields, Values, ResultField, Result, IsNull);
        if (I) M << " AND ";
        TDbValue Key;
        if (!KeyValue(*F, Values[I], DbDialect(*Connection()), Key)) NoMatch = true;
        M << FEngine->Columns[size_t(F->FSlot)] << " = ";
        M.Bind(Key);
    }
    TField* Res = FieldByName(ResultField);
    if (FEngine->NoRows || NoMatch) return false;
    TRecordList L;
    RunPage(PageQuery(*FEngine, &M, true, 1), 1, L);
    if (L.empty()) return false;
    const TDbValue& V = RecordValue(*L[0], *Res);
    IsNull = V.IsNull();
    Result = ValueToText(Res->DataType(), V);
    return true;
}

// ---- TTable: master-detail ----------------------------------------------------------------

void TTable::SetMasterSource(TDataSource* Value) {
    if (Value == FMasterSource) return;
    if (Value && Value->DataSet() == this) throw EDatabaseError(Prefix() + "Circular datalinks are not allowed.");
    if (FMasterSource) RemoveFreeNotification(FMasterSource);
    FMasterSource = Value;
    if (Value) FreeNotification(Value);
    auto Life = LifeToken();
    FMasterLink->SetDataSource(Value);   // may re-read the rows, and their notices free the table
    if (!Life.expired()) MasterChanged(true);
}

void TTable::SetMasterFields(const std::string& Value) {
    if (Value == FMasterFields) return;
    CheckInactive();
    FMasterFields = Value;
}

void TTable::SetDetailFields(const std::string& Value) {
    if (Value == FDetailFields) return;
    CheckInactive();
    FDetailFields = Value;
}

// The master's current values of MasterFields. Returns false when there is
// no restriction; NoRows when the master is closed or empty, lacks a field
// or has a NULL key.
bool TTable::ReadMasterValues(std::vector<TDbValue>& Values, bool& NoRows) const {
    Values.clear();
    NoRows = false;
    TDataSource* S = FMasterLink->DataSource();
    std::vector<std::string> Names = SplitFieldNames(FMasterFields);
    if (!S || Names.empty() || !FEngine || FEngine->DetailColumns.empty()) return false;
    TDataSet* M = S->DataSet();
    if (!M || !M->Active() || M->IsEmpty()) {
        NoRows = true;
        return true;
    }
    for (auto& N : Names) {
        TField* F = M->FindField(N);
        if (!F || F->IsNull()) {
            NoRows = true;
            Values.clear();
            return true;
        }
        Values.push_back(F->Value());
    }
    return true;
}

void TTable::MasterChanged(bool Force) {
    if (!Active() || IsDestroying() || !FEngine) return;
    std::vector<TDbValue> Values;
    bool NoRows = false;
    // The notices below may reach a handler that frees the table.
    auto Life = LifeToken();
    if (Force && FEngine->DetailColumns.empty() && FMasterSource && !FMasterFields.empty()) {
        // The link was set on an open table: the detail columns are new.
        Close();
        if (!Life.expired()) Open();
        return;
    }
    bool Restricted = ReadMasterValues(Values, NoRows);
    if (!Force && FEngine->MasterKnown && Restricted == FEngine->Restricted && NoRows == FEngine->NoRows &&
        Values == FEngine->MasterValues)
        return;
    // The detail follows its master even when the read fails: the rows of
    // the master's old record must not stay on show.
    FEngine->MasterValues = std::move(Values);
    FEngine->Restricted = Restricted;
    FEngine->NoRows = Restricted && NoRows;
    FEngine->MasterKnown = true;
    Resync();
    if (Life.expired()) return;
    DoAfterScroll();
}

void TTable::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FMasterSource) SetMasterSource(nullptr);
}

} // namespace platform
