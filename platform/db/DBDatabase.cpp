// Databases by name: TDatabase components, aliases, and the one shared
// connection each database name opens.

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

// Turns a database name into an open connection. A registered TDatabase whose name matches is
// asked first and hands out the connection it holds; otherwise the name passes through the alias
// map, and the target is opened as a PostgreSQL URI or else as a SQLite path. Connections opened
// the second way are remembered weakly by target, so callers sharing one keep it alive between
// them. Components join the list when constructed and leave it when destroyed, so its raw pointers
// own nothing.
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

// Only one step is taken: an alias whose target is another alias yields that second name as it
// stands. An unknown name comes back unchanged, which lets a path or URI serve directly as a
// database name.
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
    // The notice does not say which line changed, so the whole list is checked and the first
    // refused line ends the scan.
    for (int I = 0; I < FParams->Count(); ++I) {
        const std::string& Line = (*FParams)[I];
        auto Eq = Line.find('=');
        std::string Key = Eq == std::string::npos ? Line : Line.substr(0, Eq);
        std::string Value = Eq == std::string::npos ? std::string() : Line.substr(Eq + 1);
        try {
            CheckNoPassword(Key, Value, "TDatabase " + FDatabaseName);
        } catch (const EDatabaseError&) {
            // Unbound around the deletion so that it cannot re-enter this handler.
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
    // While the component is being read, its name, driver and parameters may still be to come, so
    // the wish is only noted and Loaded carries it out.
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
        // Cleared before connecting, so a failed attempt leaves no request pending.
        FStreamedConnected = false;
        SetConnected(true);
    }
}

TDbConnectParams TDatabase::ConnectParams() const {
    TDbConnectParams P;
    P.Kind = FDriverKind;
    for (int I = 0; I < FParams->Count(); ++I) {
        const std::string& Line = (*FParams)[I];
        // Splits at the first '=', so a value may itself contain more of them. Keys are trimmed
        // and lower-cased, values kept as written: " Path =a=b" gives key "path" and value "a=b".
        auto Eq = Line.find('=');
        std::string Key = LowerCase(Trim(Eq == std::string::npos ? Line : Line.substr(0, Eq)));
        std::string Value = Eq == std::string::npos ? std::string() : Line.substr(Eq + 1);
        if (Key.empty()) continue;
        CheckNoPassword(Key, Value, "TDatabase " + FDatabaseName);
        if (FDriverKind == TDriverKind::dkSQLite) {
            if (Key == "busy_timeout") {
                int64_t Ms = 0;
                // The upper bound also guarantees that the narrowing to int loses nothing.
                if (!ParseInt(Value, Ms) || Ms < 0 || Ms > 86400000)
                    throw EDatabaseError("TDatabase " + FDatabaseName + ": busy_timeout takes milliseconds from 0 to "
                                         "86400000, not '" + Trim(Value) + "'.");
                P.BusyTimeout = int(Ms);
                continue;
            }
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
        // Dropped before reconnecting, so if DbConnect throws, no broken connection stays behind
        // here.
        FConnection.reset();
        FConnection = DbConnect(ConnectParams());
    }
    return FConnection;
}

TDatabase* FindDatabase(const std::string& Name) {
    if (Name.empty()) return nullptr;
    // When two components carry the same name, the one constructed first wins.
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
    // Follows the same order as ConnectDatabase, but opens nothing.
    if (TDatabase* D = FindDatabase(DatabaseName)) return D->IsLocal();
    return !IsPostgresUri(AliasTarget(DatabaseName));
}

std::shared_ptr<TDbConnection> ConnectDatabase(const std::string& DatabaseName) {
    if (Trim(DatabaseName).empty()) throw EDatabaseError("No DatabaseName given.");
    if (TDatabase* D = FindDatabase(DatabaseName)) return D->Connection();
    std::string Target = AliasTarget(DatabaseName);
    auto& Cache = Connections();
    // The key is the resolved target, so two aliases for the same path share one connection.
    auto It = Cache.find(Target);
    if (It != Cache.end()) {
        // Locking takes a strong reference, so the connection cannot expire between this test and
        // the return.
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

} // namespace platform
