// Datasets over a database: the connection they share (and what the end of
// its transaction does to them), batches of reads, and the filter context
// through which their filter becomes SQL.

#include "platform/db/DBTables.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <map>
#include <optional>

#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"
#include "platform/db/DBFilterInternal.h"
#include "platform/db/DBTablesInternal.h"

namespace platform {

// ---- TDBDataSet -----------------------------------------------------------------------------

VELT_PUBLISHED(TDBDataSet, TDataSet, P) {
    P.Text("DatabaseName", &TDBDataSet::DatabaseName, &TDBDataSet::SetDatabaseName);
}

namespace {

// The datasets holding a connection, for what a transaction's end does to
// them.
std::vector<TDBDataSet*>& ConnectedDataSets() {
    // Connect adds a dataset; Disconnect and the destructor take it out, so no pointer here
    // outlives its dataset.
    static std::vector<TDBDataSet*> List;
    return List;
}

void Forget(TDBDataSet* D) {
    auto& L = ConnectedDataSets();
    L.erase(std::remove(L.begin(), L.end(), D), L.end());
}

} // namespace

TDBDataSet::~TDBDataSet() { Forget(this); }

void RefreshDataSetsOf(const TDbConnection& C) {
    // Works from a copy, because a refresh may change the shared list. The weak token tells
    // whether a dataset still exists before its pointer is used.
    std::vector<std::pair<TDBDataSet*, std::weak_ptr<void>>> On;
    for (TDBDataSet* D : ConnectedDataSets())
        if (D->Connection() == &C) On.emplace_back(D, D->LifeToken());
    // One failure does not stop the remaining datasets; the first error is kept and thrown once
    // all have had their turn.
    std::exception_ptr First;
    for (auto& [D, Life] : On) {
        // A refresh runs handlers and links, which may free or close others.
        if (Life.expired() || D->Connection() != &C || D->State() != TDataSetState::dsBrowse) continue;
        try {
            D->Refresh();
        } catch (...) {
            if (!First) First = std::current_exception();
            // Its rows are no longer the database's: never shown as if they were.
            try {
                if (!Life.expired() && D->Active()) D->Close();
            } catch (...) {
            }
        }
    }
    if (First) std::rethrow_exception(First);
}

void TDBDataSet::CheckInactive() const {
    if (Active()) throw EDatabaseError(Prefix() + "Cannot perform this operation on an open dataset.");
}

void TDBDataSet::SetDatabaseName(const std::string& Value) {
    if (Value == FDatabaseName) return;
    CheckInactive();
    FDatabaseName = Value;
}

bool TDBDataSet::IsSequenced() const {
    // A held connection answers for itself; without one, the name is judged without connecting.
    if (FConnection) return DbCapabilities(*FConnection).Local;
    return IsLocalDatabaseName(FDatabaseName);
}

TDbConnection& TDBDataSet::Connect() {
    // Comes first, so a failed connection leaves the dataset unlisted.
    FConnection = ConnectDatabase(FDatabaseName);
    auto& L = ConnectedDataSets();
    // Connecting again must not list the dataset twice, or it would be refreshed twice.
    if (std::find(L.begin(), L.end(), this) == L.end()) L.push_back(this);
    return *FConnection;
}

void TDBDataSet::Disconnect() {
    // The batch must end while the connection is still held. The depth is left alone, so enclosing
    // scopes still count down correctly.
    if (FBatchBegun && FConnection) DbEndBatch(*FConnection);
    FBatchBegun = false;
    FConnection.reset();
    Forget(this);
}

void TDBDataSet::FinishBatch() noexcept {
    // Only the outermost scope ends the batch: with depth 2 the first call just lowers it to 1,
    // the second reaches 0 and ends it.
    if (FBatchDepth > 0 && --FBatchDepth == 0 && FBatchBegun) {
        FBatchBegun = false;
        if (FConnection) DbEndBatch(*FConnection);
    }
}

// Begins the batch lazily, at its first statement. Within one batch the first call returns true
// and later ones false; outside a batch, or without a connection, the answer is always true.
bool TDBDataSet::BeforeStatement() {
    if (FBatchDepth == 0 || !FConnection) return true;
    if (FBatchBegun) return false;
    DbBeginBatch(*FConnection);
    FBatchBegun = true;
    return true;
}

TSqlFragment DataSetFilter(const TDBDataSet& D, const std::string& Prefix) {
    try {
        return FilterToSql(D.Filter(), DataSetFilterContext(D));
    } catch (const EDatabaseError& E) {
        // A message already carrying the prefix passes through as it is, so the prefix is not
        // doubled.
        if (E.Message().rfind(Prefix, 0) == 0 && !Prefix.empty()) throw;
        throw EDatabaseError(Prefix + E.Message());
    }
}

bool FilterApplies(const TDataSet& D) { return D.Filtered() && !Trim(D.Filter()).empty(); }

TFilterContext DataSetFilterContext(const TDBDataSet& D) {
    if (!D.Connection()) throw EDatabaseError(D.Prefix() + "Cannot filter a closed dataset.");
    TFilterContext C;
    // These lambdas hold D by reference, so the context must not outlive the dataset.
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

} // namespace platform
