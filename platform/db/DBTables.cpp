// Database datasets: connections by name, tables with indexes and
// master-detail links, SQL queries with parameters.
//
// Sections: TDatabase and database names; SQL fragments and keyset
// conditions; TIndexDefs; TDBDataSet; TTable (open, order, paging, locate,
// master-detail); TParams; TQuery.

#include "platform/db/DBTables.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"
#include "platform/db/DBFilterInternal.h"
#include "platform/db/DBTablesInternal.h"

namespace platform {

// ---- TDatabase and database names ---------------------------------------------------

namespace {

std::vector<TDatabase*>& Databases() {
    static std::vector<TDatabase*> List;
    return List;
}

std::map<std::string, std::string>& Aliases() {
    static std::map<std::string, std::string> Map;
    return Map;
}

// Connections by database name, shared while a dataset holds them.
std::map<std::string, std::weak_ptr<TDbConnection>>& Connections() {
    static std::map<std::string, std::weak_ptr<TDbConnection>> Map;
    return Map;
}

std::string AliasTarget(const std::string& Name) {
    auto It = Aliases().find(UpperCase(Name));
    return It == Aliases().end() ? Name : It->second;
}

} // namespace

VELT_PUBLISHED(TDatabase, TComponent, P) {
    P.Text("DatabaseName", &TDatabase::DatabaseName, &TDatabase::SetDatabaseName)
     .Enum<TDriverKind>("DriverKind", &TDatabase::DriverKind, &TDatabase::SetDriverKind)
     .Strings("Params", &TDatabase::Params)
     .Bool("Connected", &TDatabase::Connected, &TDatabase::SetConnected);
}

TDatabase::TDatabase(TComponent* AOwner) : TComponent(AOwner), FParams(std::make_unique<TStringList>()) {
    FParams->OnChange.Bind(this, &TDatabase::ParamsChanged);
    Databases().push_back(this);
}

// A line holding a password is dropped as it comes, so no form file keeps it.
void TDatabase::ParamsChanged(TObject*) {
    for (int I = 0; I < FParams->Count(); ++I) {
        const std::string& Line = (*FParams)[I];
        auto Eq = Line.find('=');
        std::string Key = Eq == std::string::npos ? Line : Line.substr(0, Eq);
        std::string Value = Eq == std::string::npos ? std::string() : Line.substr(Eq + 1);
        try {
            CheckNoPassword(Key, Value, "TDatabase " + FDatabaseName);
        } catch (const EDatabaseError&) {
            FParams->OnChange.Clear();
            FParams->Delete(I);
            FParams->OnChange.Bind(this, &TDatabase::ParamsChanged);
            throw;
        }
    }
}

TDatabase::~TDatabase() {
    FParams->OnChange.Clear();
    auto& L = Databases();
    L.erase(std::remove(L.begin(), L.end(), this), L.end());
}

void TDatabase::SetDatabaseName(const std::string& Value) {
    if (Value == FDatabaseName) return;
    if (Connected()) throw EDatabaseError("Cannot change the name of a connected database.");
    FDatabaseName = Value;
}

void TDatabase::SetDriverKind(TDriverKind Value) {
    if (Value == FDriverKind) return;
    if (Connected()) throw EDatabaseError("Cannot change the driver of a connected database.");
    FDriverKind = Value;
}

void TDatabase::SetConnected(bool Value) {
    if (IsLoading()) {
        FStreamedConnected = Value;
        return;
    }
    if (Value)
        Connection();
    else
        FConnection.reset();   // datasets still open keep theirs until they close
}

void TDatabase::Loaded() {
    inherited::Loaded();
    if (FStreamedConnected) {
        FStreamedConnected = false;
        SetConnected(true);
    }
}

TDbConnectParams TDatabase::ConnectParams() const {
    TDbConnectParams P;
    P.Kind = FDriverKind;
    for (int I = 0; I < FParams->Count(); ++I) {
        const std::string& Line = (*FParams)[I];
        auto Eq = Line.find('=');
        std::string Key = LowerCase(Trim(Eq == std::string::npos ? Line : Line.substr(0, Eq)));
        std::string Value = Eq == std::string::npos ? std::string() : Line.substr(Eq + 1);
        if (Key.empty()) continue;
        CheckNoPassword(Key, Value, "TDatabase " + FDatabaseName);
        if (FDriverKind == TDriverKind::dkSQLite) {
            if (Key != "path")
                throw EDatabaseError("TDatabase " + FDatabaseName + ": unknown SQLite parameter '" + Key + "'.");
            P.Path = Value;
        } else if (Key == "uri") {
            P.Keywords.emplace_back("dbname", Value);
        } else {
            P.Keywords.emplace_back(Key, Value);
        }
    }
    return P;
}

std::shared_ptr<TDbConnection> TDatabase::Connection() {
    if (!FConnection || DbIsBroken(*FConnection)) {
        FConnection.reset();
        FConnection = DbConnect(ConnectParams());
    }
    return FConnection;
}

TDatabase* FindDatabase(const std::string& Name) {
    if (Name.empty()) return nullptr;
    for (TDatabase* D : Databases())
        if (SameText(D->DatabaseName(), Name)) return D;
    return nullptr;
}

void SetDatabaseAlias(const std::string& Alias, const std::string& Target) {
    if (Target.empty())
        Aliases().erase(UpperCase(Alias));
    else
        Aliases()[UpperCase(Alias)] = Target;
}

bool IsLocalDatabaseName(const std::string& DatabaseName) {
    if (TDatabase* D = FindDatabase(DatabaseName)) return D->IsLocal();
    return !IsPostgresUri(AliasTarget(DatabaseName));
}

std::shared_ptr<TDbConnection> ConnectDatabase(const std::string& DatabaseName) {
    if (Trim(DatabaseName).empty()) throw EDatabaseError("No DatabaseName given.");
    if (TDatabase* D = FindDatabase(DatabaseName)) return D->Connection();
    std::string Target = AliasTarget(DatabaseName);
    auto& Cache = Connections();
    auto It = Cache.find(Target);
    if (It != Cache.end()) {
        if (auto C = It->second.lock(); C && !DbIsBroken(*C)) return C;
        Cache.erase(It);
    }
    TDbConnectParams P;
    if (IsPostgresUri(Target)) {
        P.Kind = TDriverKind::dkPostgreSQL;
        P.Keywords.emplace_back("dbname", Target);
    } else {
        P.Kind = TDriverKind::dkSQLite;
        P.Path = Target;
    }
    auto C = DbConnect(P);
    // Forget connections nobody holds any more.
    for (auto I = Cache.begin(); I != Cache.end();) I = I->second.expired() ? Cache.erase(I) : std::next(I);
    Cache[Target] = C;
    return C;
}

// ---- SQL fragments and keyset conditions ---------------------------------------------------

TSqlFragment& TSqlFragment::operator<<(const TSqlFragment& O) {
    FText.back() += O.FText[0];
    for (size_t I = 0; I < O.FParams.size(); ++I) {
        FParams.push_back(O.FParams[I]);
        FText.push_back(O.FText[I + 1]);
    }
    return *this;
}

std::string TSqlFragment::Render(const TDbConnection& C, TDbParams& Params) const {
    std::string S = FText[0];
    for (size_t I = 0; I < FParams.size(); ++I) {
        Params.push_back(FParams[I]);
        S += DbPlaceholder(C, int(Params.size()));
        S += FText[I + 1];
    }
    return S;
}

namespace {

void Equal(TSqlFragment& F, const TOrderColumn& C, const TDbValue& V) {
    if (V.IsNull()) {
        F << C.Sql << " IS NULL";
    } else {
        F << C.Sql << " = ";
        F.Bind(V);
    }
}

} // namespace

// The rows after Key are, in the direction of travel: those equal to Key on
// all but the last order column and after it on that one; then those equal
// on all but the last two and after on the second last; and so on to those
// after Key on the first column. Each phase is an equality prefix with one
// range, which a database can seek in an index; a page runs the phases in
// turn until it is full. A NULL sorts low or high as the database puts it.
//
// A database that seeks row values ((a, b) > (x, y)) by the leading column
// of an index gets the deepest levels as one such comparison, as far up as
// no NULL can stop it: the columns inside it after the first are never
// NULL and neither is any value of the key.
std::vector<TSqlFragment> KeysetPhases(const std::vector<TOrderColumn>& Order, const TDbRow& Key, bool Forward,
                                       bool NullsFirst, bool RowValues) {
    const bool NullsLow = Forward ? NullsFirst : !NullsFirst;
    const char* Op = Forward ? " > " : " < ";
    auto Value = [&](size_t J) -> const TDbValue& { return Key[size_t(Order[J].Slot)]; };
    auto Prefix = [&](size_t J) {
        TSqlFragment P;
        for (size_t K = 0; K < J; ++K) {
            Equal(P, Order[K], Value(K));
            P << " AND ";
        }
        return P;
    };
    std::vector<TSqlFragment> Phases;
    size_t J = Order.size();
    if (RowValues && J > 1 && !Value(J - 1).IsNull()) {
        size_t M = J - 1;
        while (M > 0 && !Value(M - 1).IsNull() && Order[M].NotNull) --M;
        if (M < J - 1) {
            TSqlFragment P = Prefix(M);
            std::string Cols;
            for (size_t K = M; K < J; ++K) Cols += (K > M ? ", " : "") + Order[K].Sql;
            P << "(" << Cols << ")" << Op << "(";
            for (size_t K = M; K < J; ++K) {
                if (K > M) P << ", ";
                P.Bind(Value(K));
            }
            P << ")";
            Phases.push_back(std::move(P));
            if (!Order[M].NotNull && !NullsLow) {
                TSqlFragment N = Prefix(M);
                N << Order[M].Sql << " IS NULL";
                Phases.push_back(std::move(N));
            }
            J = M;
        }
    }
    while (J-- > 0) {
        const TOrderColumn& C = Order[J];
        const TDbValue& V = Value(J);
        if (V.IsNull()) {
            // After a NULL come the values, where NULLs sort low.
            if (NullsLow) {
                TSqlFragment P = Prefix(J);
                P << C.Sql << " IS NOT NULL";
                Phases.push_back(std::move(P));
            }
        } else {
            TSqlFragment P = Prefix(J);
            P << C.Sql << Op;
            P.Bind(V);
            Phases.push_back(std::move(P));
            if (!C.NotNull && !NullsLow) {
                TSqlFragment N = Prefix(J);
                N << C.Sql << " IS NULL";
                Phases.push_back(std::move(N));
            }
        }
    }
    return Phases;
}

std::string OrderByList(const std::vector<TOrderColumn>& Order, bool Forward) {
    std::string S;
    for (auto& C : Order) {
        if (!S.empty()) S += ", ";
        S += C.Sql;
        if (!Forward) S += " DESC";
    }
    return S;
}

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

// ---- TDBDataSet -----------------------------------------------------------------------------

VELT_PUBLISHED(TDBDataSet, TDataSet, P) {
    P.Text("DatabaseName", &TDBDataSet::DatabaseName, &TDBDataSet::SetDatabaseName);
}

TDBDataSet::~TDBDataSet() = default;

void TDBDataSet::CheckInactive() const {
    if (Active()) throw EDatabaseError(Prefix() + "Cannot perform this operation on an open dataset.");
}

void TDBDataSet::SetDatabaseName(const std::string& Value) {
    if (Value == FDatabaseName) return;
    CheckInactive();
    FDatabaseName = Value;
}

bool TDBDataSet::IsSequenced() const {
    if (FConnection) return DbCapabilities(*FConnection).Local;
    return IsLocalDatabaseName(FDatabaseName);
}

TDbConnection& TDBDataSet::Connect() {
    FConnection = ConnectDatabase(FDatabaseName);
    return *FConnection;
}

void TDBDataSet::Disconnect() {
    if (FBatchBegun && FConnection) DbEndBatch(*FConnection);
    FBatchBegun = false;
    FConnection.reset();
}

void TDBDataSet::FinishBatch() noexcept {
    if (FBatchDepth > 0 && --FBatchDepth == 0 && FBatchBegun) {
        FBatchBegun = false;
        if (FConnection) DbEndBatch(*FConnection);
    }
}

bool TDBDataSet::BeforeStatement() {
    if (FBatchDepth == 0 || !FConnection) return true;
    if (FBatchBegun) return false;
    DbBeginBatch(*FConnection);
    FBatchBegun = true;
    return true;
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
    E->From = QuoteQualifiedName(FTableName);
    E->LiteralLimits = DbCapabilities(C).LiteralLimits;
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
        if (E->Identity.empty())
            throw EDatabaseError(Prefix() + "Table '" + FTableName +
                                 "' has no primary key or unique index on NOT NULL columns; a table needs "
                                 "one to keep its rows in a stable order.");
    }

    const auto& Cols = E->Info.Columns;
    std::string List;
    for (auto& Col : Cols) List += (List.empty() ? "" : ", ") + QuoteIdentifier(Col.Name);
    if (!E->Info.RowIdName.empty()) List += ", " + E->Info.RowIdName;
    E->Select = "SELECT " + List + " FROM " + E->From;
    for (size_t I = 0; I < Cols.size(); ++I)
        AddColumn(Cols[I].Name, Cols[I].DataType, Cols[I].Size, Cols[I].TypeName, int(I));

    std::vector<std::string> Detail = SplitFieldNames(FDetailFields.empty() ? FMasterFields : FDetailFields);
    if (FMasterSource && !FMasterFields.empty()) {
        if (Detail.size() != SplitFieldNames(FMasterFields).size())
            throw EDatabaseError(Prefix() + "MasterFields and DetailFields name different numbers of fields.");
        for (auto& N : Detail) {
            TField* F = FieldByName(N);
            if (F->FieldKind() != TFieldKind::fkData)
                throw EDatabaseError(Prefix() + "Field '" + N + "' is not a data field.");
            E->DetailColumns.push_back(QuoteIdentifier(Cols[size_t(F->FSlot)].Name));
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

namespace {

// The condition of a dataset's filter, its errors named by the dataset.
TSqlFragment DataSetFilter(const TDBDataSet& D, const std::string& Prefix) {
    try {
        return FilterToSql(D.Filter(), DataSetFilterContext(D));
    } catch (const EDatabaseError& E) {
        if (E.Message().rfind(Prefix, 0) == 0 && !Prefix.empty()) throw;
        throw EDatabaseError(Prefix + E.Message());
    }
}

bool FilterApplies(const TDataSet& D) { return D.Filtered() && !Trim(D.Filter()).empty(); }

} // namespace

TFilterContext DataSetFilterContext(const TDBDataSet& D) {
    if (!D.Connection()) throw EDatabaseError(D.Prefix() + "Cannot filter a closed dataset.");
    TFilterContext C;
    C.FindField = [&D](const std::string& N) { return D.FindField(N); };
    C.Column = [&D](TField& F) { return D.FilterColumn(F); };
    C.ByteOrder = [&D](const TField& F) { return D.FilterByteOrder(F); };
    C.Capabilities = DbCapabilities(*D.Connection());
    C.Dialect = &DbDialect(*D.Connection());
    return C;
}

std::string TDBDataSet::FilterColumn(const TField& F) const {
    throw EDatabaseError(Prefix() + "Field '" + F.FieldName() + "' cannot be filtered on by the database.");
}

bool TDBDataSet::FilterByteOrder(const TField&) const { return false; }

bool TTable::FilterByteOrder(const TField& F) const {
    int Slot = FieldSlot(F);
    return FEngine && Slot >= 0 && size_t(Slot) < FEngine->Info.Columns.size() &&
           FEngine->Info.Columns[size_t(Slot)].ByteOrder;
}

std::string TTable::FilterColumn(const TField& F) const {
    int Slot = FieldSlot(F);
    if (!FEngine || Slot < 0 || size_t(Slot) >= FEngine->Info.Columns.size()) return TDBDataSet::FilterColumn(F);
    return QuoteIdentifier(FEngine->Info.Columns[size_t(Slot)].Name);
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
    TSqlFragment Old = FEngine->Filter;
    TWindowState Saved = SaveWindow();
    TRecordPtr Cur = CurrentRecord();
    TTableEngine& E = *FEngine;
    E.Filter = New;
    auto Life = LifeToken();
    try {
        // One read for the first page and, when it is needed, the look-up.
        TBatchScope Batch(this);
        const int Want = MaxBufferCount();
        TRecordList Page;
        FetchFirst(Want, Page);
        // The current record stays where the new filter keeps it. One that
        // would come before the first page's last record and is not in the
        // page has left the result; otherwise the database is asked.
        TRecordPtr Again;
        if (Cur) {
            for (auto& R : Page)
                if (SameRecord(*R, *Cur)) {
                    Again = R;
                    break;
                }
            if (!Again && int(Page.size()) == Want && ComesBefore(*FEngine, *Cur, *Page.back()) != true)
                Again = FetchAgain(*Cur);
        }
        if (Again)
            ResyncAround(Again);
        else
            ResyncFrom(std::move(Page), Want);
    } catch (...) {
        // A notice handler may have freed the table, or closed (or
        // re-opened) it: only the engine the filter was applied to is put
        // back.
        if (Life.expired()) throw;
        if (FEngine.get() == &E) {
            E.Filter = Old;
            RestoreWindow(std::move(Saved));
        }
        throw;
    }
    if (Life.expired()) return;
    Cur.reset();
    DiscardWindow(std::move(Saved));
    DoAfterScroll();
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
            C.Sql = QuoteIdentifier(E.Info.Columns[size_t(Slot)].Name);
            // Only the row identity is taken as never NULL: a description
            // kept from earlier must not make NULL rows drop out of paging.
            C.NotNull = std::find(E.Identity.begin(), E.Identity.end(), Slot) != E.Identity.end();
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
    TTableEngine& E = *FEngine;
    auto OldOrder = E.Order;
    auto OldFields = E.IndexFields;
    ApplyOrder(Names, Index);
    std::string OldNames = FIndexFieldNames, OldIndex = FIndexName;
    FIndexFieldNames = Names;
    FIndexName = Index;
    TWindowState Saved = SaveWindow();
    auto Life = LifeToken();
    try {
        TBatchScope Batch(this);
        if (TRecordPtr Cur = CurrentRecord()) {
            // Another user may have changed its key, or deleted it, since
            // it was read: a deleted one gives way to its neighbour in the
            // new order.
            if (TRecordPtr Again = FetchAgainOrNeighbour(*Cur))
                ResyncAround(Again);
            else
                Resync();
        } else {
            Resync();
        }
    } catch (...) {
        // A notice handler may have freed the table, or closed (or
        // re-opened) it: only the engine the order was applied to is put
        // back.
        if (Life.expired()) throw;
        if (FEngine.get() == &E) {
            E.Order = std::move(OldOrder);
            E.IndexFields = std::move(OldFields);
            RestoreWindow(std::move(Saved));
        }
        if (FEngine.get() == &E || !Active()) {
            FIndexFieldNames = OldNames;
            FIndexName = OldIndex;
        }
        throw;
    }
    if (!Life.expired()) DiscardWindow(std::move(Saved));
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

namespace {

// WHERE <restriction> [AND (<extra>)]: the master link, the filter, and
// what the caller adds.
void AppendWhere(TSqlFragment& Q, const TTableEngine& E, const TSqlFragment* Extra) {
    bool Where = false;
    for (size_t I = 0; E.Restricted && I < E.DetailColumns.size(); ++I) {
        Q << (Where ? " AND " : " WHERE ") << E.DetailColumns[I] << " = ";
        Q.Bind(E.MasterValues[I]);
        Where = true;
    }
    if (!E.Filter.Empty()) {
        Q << (Where ? " AND " : " WHERE ") << E.Filter;
        Where = true;
    }
    if (Extra) Q << (Where ? " AND (" : " WHERE (") << *Extra << ")";
}

// SELECT ... WHERE <restriction> [AND (<extra>)] ORDER BY ... LIMIT n.
TSqlFragment PageQuery(const TTableEngine& E, const TSqlFragment* Extra, bool Forward, int Limit) {
    TSqlFragment Q(E.Select);
    AppendWhere(Q, E, Extra);
    Q << " ORDER BY " << OrderByList(E.Order, Forward);
    if (Limit >= 0 && E.LiteralLimits) {
        // Eights up to a large screen, powers of two beyond.
        int64_t Rounded = Limit <= 1 ? Limit : Limit <= 64 ? (Limit + 7) / 8 * 8 : 128;
        while (Rounded < Limit) Rounded *= 2;
        Q << " LIMIT " << std::to_string(Rounded);
    } else if (Limit >= 0) {
        Q << " LIMIT ";
        Q.Bind(TDbValue::Integer(Limit));
    }
    return Q;
}

TSqlFragment CountQuery(const TTableEngine& E, const TSqlFragment* Extra) {
    TSqlFragment Q("SELECT COUNT(*) FROM " + E.From);
    AppendWhere(Q, E, Extra);
    return Q;
}

int64_t RunCount(TDbConnection& C, const TSqlFragment& Q) {
    TDbParams P;
    std::string Sql = Q.Render(C, P);
    auto Cursor = DbOpenCursor(C, Sql, P);
    TDbRow Row;
    if (!DbFetch(*Cursor, Row) || Row.empty()) return 0;
    const TDbValue& V = Row[0];
    return V.Kind() == TDbValueKind::Integer ? V.AsInteger() : std::stoll(V.AsText());
}

// A column given the rowid's name after Open (by any connection) would be
// read and compared in its place, showing wrong rows without an error: the
// name is checked against the table's columns at the start of each read
// that uses it (within one batch the schema cannot change).
void CheckRowIdName(TDbConnection& C, const TTableEngine& E, const std::string& Table, const std::string& Prefix) {
    if (E.Info.RowIdName.empty()) return;
    if (RunCount(C, DbDialect(C).ColumnNamed(Table, E.Info.RowIdName)) > 0)
        throw EDatabaseError(Prefix + "Table '" + Table + "' has gained a column named " + E.Info.RowIdName +
                             " since it was opened; close and open it again.");
}

} // namespace

void TTable::RunPage(const TSqlFragment& Q, int Max, TRecordList& Out) {
    bool NewRead = BeforeStatement();
    TDbConnection& C = *Connection();
    TDbParams P;
    if (NewRead) CheckRowIdName(C, *FEngine, FTableName, Prefix());
    std::string Sql = Q.Render(C, P);
    auto Cursor = DbOpenCursor(C, Sql, P);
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
        RunPage(PageQuery(*FEngine, &Phase, true, Left), Left, Out);
    }
}

void TTable::FetchBefore(const TRecord& R, int Count, TRecordList& Out) {
    if (FEngine->NoRows) return;
    size_t Start = Out.size();
    const TDbCapabilities& Caps = DbCapabilities(*Connection());
    for (auto& Phase : KeysetPhases(FEngine->Order, R.Values, false, Caps.NullsSortFirst, Caps.RowValues)) {
        int Left = Count - int(Out.size() - Start);
        if (Left <= 0) break;
        RunPage(PageQuery(*FEngine, &Phase, false, Left), Left, Out);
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
                              : QuoteIdentifier(FEngine->Info.Columns[size_t(Slot)].Name);
        Match << Col << " = ";
        Match.Bind(R.Values[size_t(Slot)]);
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
        std::string Col = QuoteIdentifier(FEngine->Info.Columns[size_t(Field.FSlot)].Name);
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
    std::string Col = QuoteIdentifier(FEngine->Info.Columns[size_t(Field.FSlot)].Name);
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
        M << QuoteIdentifier(FEngine->Info.Columns[size_t(F->FSlot)].Name) << " = ";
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

// ---- TParams ---------------------------------------------------------------------------------

VELT_PUBLISHED(TParam, TCollectionItem, P) { P.Text("Name", &TParam::Name, &TParam::SetName); }
VELT_PUBLISHED(TParams, TCollection, P) {}

std::string TParam::AsString() const { return ValueToText(TFieldType::ftString, FValue); }

int64_t TParam::AsInteger() const {
    if (FValue.Kind() == TDbValueKind::Integer) return FValue.AsInteger();
    if (FValue.Kind() == TDbValueKind::Float) return int64_t(FValue.AsFloat());
    if (FValue.IsNull()) return 0;
    return TextToValue(TFieldType::ftLargeint, FValue.AsText()).AsInteger();
}

double TParam::AsFloat() const {
    if (FValue.Kind() == TDbValueKind::Float) return FValue.AsFloat();
    if (FValue.Kind() == TDbValueKind::Integer) return double(FValue.AsInteger());
    if (FValue.IsNull()) return 0;
    return TextToValue(TFieldType::ftFloat, FValue.AsText()).AsFloat();
}

TParams::TParams(TDBDataSet* AOwner) : TCollection(TParam::StaticClass(), AOwner) {}

TParam* TParams::FindParam(const std::string& Name) const {
    for (int I = 0; I < Count(); ++I)
        if (SameText(Items(I)->Name(), Name)) return Items(I);
    return nullptr;
}

TParam* TParams::ParamByName(const std::string& Name) const {
    TParam* P = FindParam(Name);
    if (!P) throw EDatabaseError("Parameter '" + Name + "' not found.");
    return P;
}

// ---- TQuery ------------------------------------------------------------------------------------

std::vector<std::string> SplitParamMarkers(const std::string& Sql, std::vector<std::string>& Names) {
    std::vector<std::string> Pieces(1);
    auto IdentStart = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; };
    auto IdentChar = [&](char C) { return IdentStart(C) || (C >= '0' && C <= '9'); };
    size_t I = 0, N = Sql.size();
    auto CopyTo = [&](size_t End) {
        Pieces.back().append(Sql, I, End - I);
        I = End;
    };
    while (I < N) {
        char C = Sql[I];
        char Next = I + 1 < N ? Sql[I + 1] : '\0';
        if (C == '\'' || C == '"') {
            bool Backslash = C == '\'' && I > 0 && (Sql[I - 1] == 'E' || Sql[I - 1] == 'e') &&
                             (I < 2 || !IdentChar(Sql[I - 2]));
            size_t J = I + 1;
            while (J < N) {
                if (Backslash && Sql[J] == '\\') {
                    J += 2;
                    continue;
                }
                if (Sql[J] == C) {
                    if (J + 1 < N && Sql[J + 1] == C) {
                        J += 2;
                        continue;
                    }
                    break;
                }
                ++J;
            }
            CopyTo(std::min(N, J + 1));
        } else if (C == '-' && Next == '-') {
            size_t J = Sql.find('\n', I);
            CopyTo(J == std::string::npos ? N : J);
        } else if (C == '/' && Next == '*') {
            size_t J = Sql.find("*/", I + 2);
            CopyTo(J == std::string::npos ? N : J + 2);
        } else if (C == '$' && (Next == '$' || IdentStart(Next)) && (I == 0 || !IdentChar(Sql[I - 1]))) {
            size_t J = I + 1;
            while (J < N && IdentChar(Sql[J])) ++J;
            if (J < N && Sql[J] == '$') {
                std::string Tag = Sql.substr(I, J - I + 1);
                size_t End = Sql.find(Tag, J + 1);
                CopyTo(End == std::string::npos ? N : End + Tag.size());
            } else {
                CopyTo(J);
            }
        } else if (C == ':' && Next == ':') {
            CopyTo(I + 2);
        } else if (C == ':' && IdentStart(Next)) {
            size_t J = I + 1;
            while (J < N && IdentChar(Sql[J])) ++J;
            Names.push_back(Sql.substr(I + 1, J - I - 1));
            Pieces.emplace_back();
            I = J;
        } else {
            CopyTo(I + 1);
        }
    }
    return Pieces;
}

VELT_PUBLISHED(TQuery, TDBDataSet, P) { P.Strings("SQL", &TQuery::SQL); }

TQuery::TQuery(TComponent* AOwner)
    : TDBDataSet(AOwner), FSQL(std::make_unique<TStringList>()), FParams(std::make_unique<TParams>(this)) {
    FSQL->OnChange.Bind(this, &TQuery::SQLChanged);
}

TQuery::~TQuery() {
    CloseForDestroy();
    FSQL->OnChange.Clear();
}

// The text changed: the query closes and its parameters follow the markers,
// keeping the values of those that stay.
void TQuery::SQLChanged(TObject*) {
    // While loading, Close would drop a form file's Active = True read first.
    if (!IsLoading()) Close();
    std::vector<std::string> Names;
    SplitParamMarkers(FSQL->Text(), Names);
    std::vector<std::pair<std::string, TDbValue>> Old;
    for (int I = 0; I < FParams->Count(); ++I) Old.emplace_back(FParams->Items(I)->Name(), FParams->Items(I)->Value());
    FParams->BeginUpdate();
    FParams->Clear();
    for (auto& N : Names) {
        if (FParams->FindParam(N)) continue;
        auto* P = static_cast<TParam*>(FParams->Add());
        P->SetName(N);
        for (auto& [OldName, V] : Old)
            if (SameText(OldName, N)) {
                if (V.Kind() == TDbValueKind::Blob)
                    P->SetAsBlob(V.AsText());
                else if (V.Kind() == TDbValueKind::Integer)
                    P->SetAsInteger(V.AsInteger());
                else if (V.Kind() == TDbValueKind::Float)
                    P->SetAsFloat(V.AsFloat());
                else if (V.Kind() == TDbValueKind::Text)
                    P->SetAsString(V.AsText());
            }
    }
    FParams->EndUpdate();
}

std::string TQuery::PrepareSql(TDbConnection& C, TDbParams& Bound) const {
    std::vector<std::string> Names;
    std::vector<std::string> Pieces = SplitParamMarkers(FSQL->Text(), Names);
    std::vector<std::string> Numbered;   // parameter names by marker number
    std::string Sql = Pieces[0];
    for (size_t I = 0; I < Names.size(); ++I) {
        size_t K = 0;
        while (K < Numbered.size() && !SameText(Numbered[K], Names[I])) ++K;
        if (K == Numbered.size()) {
            Numbered.push_back(Names[I]);
            Bound.push_back(ParamByName(Names[I])->Value());
        }
        Sql += DbPlaceholder(C, int(K + 1));
        Sql += Pieces[I + 1];
    }
    return Sql;
}

namespace {

// The statement as the body of a sub-select: without its closing semicolon.
std::string SubSelect(std::string Sql) {
    while (!Sql.empty() && (Sql.back() == ';' || static_cast<unsigned char>(Sql.back()) <= 32)) Sql.pop_back();
    return "SELECT * FROM (" + Sql + "\n) AS filtered_rows";
}

} // namespace

void TQuery::InternalOpen() {
    TDbConnection& C = Connect();
    TDbParams Bound;
    std::string Sql = PrepareSql(C, Bound);
    // Where opening runs the statement, while a filter is to narrow it, its
    // columns come from a probe that returns no rows.
    if (FilterApplies(*this) && DbDialect(C).OpenRuns()) Sql = SubSelect(Sql) + " WHERE 1 = 0";
    FCursor = DbOpenCursor(C, Sql, Bound);
    FRows.clear();
    FColumns.clear();
    for (int I = 0, N = DbColumnCount(*FCursor); I < N; ++I) {
        const TDbColumnInfo& Col = DbColumn(*FCursor, I);
        AddColumn(Col.Name, Col.DataType, Col.Size, Col.TypeName, I);
        FColumns.push_back(QuoteIdentifier(Col.Name));
    }
    // The fields a filter names exist only now.
    if (FilterApplies(*this)) FCursor = OpenFiltered(C);
}

std::string TQuery::FilterColumn(const TField& F) const {
    int Slot = FieldSlot(F);
    if (Slot < 0 || size_t(Slot) >= FColumns.size()) return TDBDataSet::FilterColumn(F);
    return FColumns[size_t(Slot)];
}

std::unique_ptr<TDbCursor> TQuery::OpenFiltered(TDbConnection& C) {
    TDbParams Bound;
    std::string Sql = PrepareSql(C, Bound);
    if (!FilterApplies(*this)) return DbOpenCursor(C, Sql, Bound);
    TSqlFragment Where = DataSetFilter(*this, Prefix());
    // The statement's own text is not a fragment: its markers are numbered
    // already, so the condition's follow them.
    std::string Cond = Where.Render(C, Bound);
    return DbOpenCursor(C, SubSelect(Sql) + " WHERE " + Cond, Bound);
}

TRecordPtr TQuery::Requery(const TRecord* Cur, bool SamePlace) {
    TDbConnection& C = *Connection();
    // A bad filter, or a statement the database refuses, raises here and
    // leaves the rows as they were.
    std::unique_ptr<TDbCursor> Cursor = OpenFiltered(C);
    std::unique_ptr<TDbCursor> OldCursor = std::move(FCursor);
    std::vector<TRecordPtr> OldRows = std::move(FRows);
    FCursor = std::move(Cursor);
    FRows.clear();
    TRecordPtr Found;
    try {
        // The first row with the same values.
        if (Cur) {
            const size_t N = FColumns.size();
            for (size_t I = 0; !Found; ++I) {
                FetchTo(I + 1);
                if (I >= FRows.size()) break;
                const TRecord& R = *FRows[I];
                bool Same = true;
                for (size_t K = 0; K < N && Same; ++K) Same = R.Values[K] == Cur->Values[K];
                if (Same) Found = FRows[I];
            }
            if (!Found && SamePlace && Cur->Seq >= 0) {
                FetchTo(size_t(Cur->Seq) + 1);
                if (!FRows.empty()) Found = FRows[std::min(size_t(Cur->Seq), FRows.size() - 1)];
            }
        }
    } catch (...) {
        FCursor = std::move(OldCursor);
        FRows = std::move(OldRows);
        throw;
    }
    return Found;
}

void TQuery::FilterChanged() {
    // The current record stays where it is still in the result.
    TRecordPtr Cur = CurrentRecord();
    TRecordPtr Found = Requery(Cur.get(), false);
    auto Life = LifeToken();
    if (Found)
        ResyncAround(Found);
    else
        Resync();
    if (Life.expired()) return;   // a notice handler freed the query
    DoAfterScroll();
}

// Another user's changes show: the statement runs again, and the current
// record stays, or its place does when its values changed or it is gone.
TRecordPtr TQuery::RefreshRecords(const TRecord* Current) { return Requery(Current, true); }

void TQuery::InternalClose() {
    FCursor.reset();
    FRows.clear();
    FColumns.clear();
    Disconnect();
}

int64_t TQuery::ExecSQL() {
    auto C = ConnectDatabase(DatabaseName());
    TDbParams Bound;
    std::string Sql = PrepareSql(*C, Bound);
    FRowsAffected = DbExecute(*C, Sql, Bound);
    return FRowsAffected;
}

void TQuery::FetchTo(size_t Count) {
    TDbRow Row;
    while (FRows.size() < Count && FCursor) {
        if (!DbFetch(*FCursor, Row)) {
            FCursor.reset();   // the statement is done: let go of it
            break;
        }
        auto R = std::make_shared<TRecord>();
        R->Values.swap(Row);
        R->Seq = int64_t(FRows.size());
        FRows.push_back(std::move(R));
    }
}

void TQuery::FetchFirst(int Count, TRecordList& Out) {
    FetchTo(size_t(Count));
    for (size_t I = 0; I < FRows.size() && I < size_t(Count); ++I) Out.push_back(FRows[I]);
}

void TQuery::FetchLast(int Count, TRecordList& Out) {
    FetchTo(SIZE_MAX);
    for (size_t I = FRows.size(); I > 0 && Out.size() < size_t(Count); --I) Out.push_back(FRows[I - 1]);
}

void TQuery::FetchAfter(const TRecord& R, int Count, TRecordList& Out) {
    size_t From = size_t(R.Seq + 1);
    FetchTo(From + size_t(Count));
    for (size_t I = From; I < FRows.size() && I < From + size_t(Count); ++I) Out.push_back(FRows[I]);
}

void TQuery::FetchBefore(const TRecord& R, int Count, TRecordList& Out) {
    for (int64_t I = R.Seq - 1; I >= 0 && Out.size() < size_t(Count); --I) Out.push_back(FRows[size_t(I)]);
}

TRecordPtr TQuery::FetchAgain(const TRecord& R) {
    if (R.Seq < 0 || size_t(R.Seq) >= FRows.size()) return nullptr;
    return FRows[size_t(R.Seq)];
}

int64_t TQuery::CountAll() {
    FetchTo(SIZE_MAX);
    return int64_t(FRows.size());
}

int64_t TQuery::CountBefore(const TRecord& R) { return R.Seq; }

bool TQuery::SameRecord(const TRecord& A, const TRecord& B) const { return A.Seq == B.Seq; }

} // namespace platform
