// The call boundary between the dataset layer and the drivers.

#include "platform/db/Drivers.h"

#include <cctype>

#include "platform/core/Busy.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DBDialectInternal.h"
#include "platform/db/DriversInternal.h"

namespace platform {

// Kinds must match before any value is compared, so Integer 1 and Float 1.0 are unequal. Two Nulls
// are equal here, unlike in SQL, while a Float holding NaN differs even from itself. Kinds without
// a case of their own compare by FText.
bool TDbValue::operator==(const TDbValue& O) const {
    if (FKind != O.FKind) return false;
    switch (FKind) {
    case TDbValueKind::Null: return true;
    case TDbValueKind::Integer: return FInt == O.FInt;
    case TDbValueKind::Float: return FFloat == O.FFloat;
    default: return FText == O.FText;
    }
}

bool IsPostgresUri(const std::string& Name) {
    return Name.rfind("postgresql://", 0) == 0 || Name.rfind("postgres://", 0) == 0;
}

std::string RedactUri(const std::string& Uri) {
    std::string S = Uri;
    auto Scheme = S.find("://");
    if (Scheme != std::string::npos) {
        size_t Start = Scheme + 3;
        // The user part can reach no further than the first "/" or "?", so an "@" in the path or a
        // parameter is not taken for its end.
        size_t End = S.find_first_of("/?", Start);
        if (End == std::string::npos) End = S.size();
        size_t At = S.rfind('@', End);
        if (At != std::string::npos && At >= Start) {
            size_t Colon = S.find(':', Start);
            if (Colon != std::string::npos && Colon < At) S.erase(Colon, At - Colon);
        }
    }
    // A password=... parameter goes as a whole.
    auto Q = S.find('?');
    if (Q != std::string::npos) {
        std::string Head = S.substr(0, Q), Query = S.substr(Q + 1), Kept;
        size_t Pos = 0;
        // Each turn takes one part up to the next "&". The last part sets Amp to the size and so
        // Pos to one past it, which ends the loop. "password=x&sslmode=require" keeps
        // "sslmode=require".
        while (Pos <= Query.size()) {
            size_t Amp = Query.find('&', Pos);
            if (Amp == std::string::npos) Amp = Query.size();
            std::string Part = Query.substr(Pos, Amp - Pos);
            if (!Part.empty() && LowerCase(Part).rfind("password=", 0) != 0) {
                if (!Kept.empty()) Kept += "&";
                Kept += Part;
            }
            Pos = Amp + 1;
        }
        // When no parameter is left the "?" goes too.
        S = Kept.empty() ? Head : Head + "?" + Kept;
    }
    return S;
}

std::string QuoteIdentifier(const std::string& Name) {
    std::string R = "\"";
    for (char C : Name) {
        if (C == '"') R += '"';
        R += C;
    }
    return R + "\"";
}

std::string QuoteQualifiedName(const std::string& Name) {
    auto P = Name.find('.');
    if (P == std::string::npos) return QuoteIdentifier(Name);
    // Only the first full stop splits: a.b.c becomes "a"."b.c".
    return QuoteIdentifier(Name.substr(0, P)) + "." + QuoteIdentifier(Name.substr(P + 1));
}


namespace {

// Finds a "password" keyword in a libpq connection string (keyword = value
// pairs, values bare or single-quoted with backslash escapes).
bool ConnStringNamesPassword(const std::string& S) {
    size_t I = 0, N = S.size();
    auto Space = [&] {
        while (I < N && std::isspace(static_cast<unsigned char>(S[I]))) ++I;
    };
    while (true) {
        Space();
        if (I >= N) return false;
        size_t K = I;
        while (I < N && S[I] != '=' && !std::isspace(static_cast<unsigned char>(S[I]))) ++I;
        std::string Key = LowerCase(S.substr(K, I - K));
        Space();
        if (I >= N || S[I] != '=') return false;   // not a connection string
        ++I;
        Space();
        // Tested before the value is read, so an empty password counts too.
        if (Key == "password") return true;
        if (I < N && S[I] == '\'') {
            for (++I; I < N && S[I] != '\''; ++I)
                if (S[I] == '\\') ++I;
            ++I;
        } else {
            while (I < N && !std::isspace(static_cast<unsigned char>(S[I]))) {
                if (S[I] == '\\') ++I;
                ++I;
            }
        }
    }
}

} // namespace

// Returns quietly when none of three cases applies: the keyword itself, a URI that RedactUri gives
// back changed, or a dbname or uri value naming a password. Shown holds the key or the redacted
// URI, not the raw value, because the message is meant to be displayed.
void CheckNoPassword(const std::string& Key, const std::string& Value, const std::string& Owner) {
    std::string K = LowerCase(Trim(Key));
    std::string V = Trim(Value);
    std::string Shown;
    if (K == "password")
        Shown = Trim(Key);
    else if (IsPostgresUri(V) && RedactUri(V) != V)
        Shown = RedactUri(V);
    else if ((K == "dbname" || K == "uri") && !IsPostgresUri(V) && ConnStringNamesPassword(V))
        Shown = "a password in " + Trim(Key);
    else
        return;
    std::string Msg = Owner.empty() ? std::string("Passwords") : Owner + ": passwords";
    Msg += " are not taken in connection settings (" + Shown +
           "); use the PGPASSWORD environment variable or the password file.";
    throw EDatabaseError(Msg);
}

namespace DbBoundary {

std::atomic<bool> FaultHookSet{false};

namespace {
// A function-local static is built at first use, so the hook exists even for a call made during
// static initialisation.
TDbFaultHook& Hook() {
    static TDbFaultHook H;
    return H;
}
} // namespace

void CallFaultHook(const char* Operation) {
    // Calling an empty std::function would throw std::bad_function_call, hence the test.
    if (Hook()) Hook()(Operation);
}

bool Tick(bool CanStop) {
    if (!BusyTick(CanStop)) return false;
    // Reached only once a stop is due; a hook that throws here leaves Tick before the driver gets
    // its answer.
    Enter("cancel");
    return true;
}

} // namespace DbBoundary

namespace {

void CheckSql(const std::string& Sql) {
    // One byte above 32 is enough to pass, so a text of blanks and line breaks is refused. The
    // cast keeps UTF-8 bytes from 128 up from counting as negative where char is signed.
    for (char C : Sql)
        if (static_cast<unsigned char>(C) > 32) return;
    throw EDatabaseError("The statement is empty.");
}

// A name of the form scheme://... is meant as a URI, never as a file: one
// of a scheme no driver knows (a mistyped one) is refused rather than
// opened as an SQLite file of that odd name. A drive letter is no scheme.
void CheckScheme(const std::string& Name) {
    auto End = Name.find("://");
    if (End == std::string::npos || End < 2) return;
    for (size_t I = 0; I < End; ++I) {
        const char C = Name[I];
        bool Letter = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
        // A scheme starts with a letter; digits, "+", "-" and "." may follow. Any other character
        // means a file name, which is accepted.
        if (!(Letter || (I > 0 && ((C >= '0' && C <= '9') || C == '+' || C == '-' || C == '.')))) return;
    }
    throw EDatabaseError("Unknown scheme '" + Name.substr(0, End) + "' in the database name '" + RedactUri(Name) +
                         "': velt knows postgresql:// and postgres://, and takes a name without a scheme as an "
                         "SQLite file.");
}

// A statement started while the application handles a tick of another
// (a repaint reading the database) would run inside that one.
void CheckNotInTick(const char* Wrapper) {
    if (InBusyTick())
        throw EDatabaseError(std::string(Wrapper) + "() A statement cannot start while another one is running.");
}

void CheckTable(const std::string& Table) {
    if (Trim(Table).empty()) throw EDatabaseError("No table name given.");
}

} // namespace

void DbSetFaultHook(TDbFaultHook H) {
    // The flag is down while the hook is replaced and goes up again only for a non-empty one, so
    // Enter's quick test agrees with what Hook() holds.
    DbBoundary::FaultHookSet.store(false);
    DbBoundary::Hook() = std::move(H);
    DbBoundary::FaultHookSet.store(bool(DbBoundary::Hook()));
}

std::string DbDistinctValuesSql(const TDbConnection& C, const std::string& Written, const std::string& Exact,
                                const std::string& Table) {
    return DbDialect(C).DistinctValues(Written, Exact, Table);
}

std::shared_ptr<TDbConnection> DbConnect(const TDbConnectParams& Params) {
    DbBoundary::Enter("connect");
    switch (Params.Kind) {
    case TDriverKind::dkSQLite:
        CheckScheme(Params.Path);
        return OpenSqliteConnection(Params);
    case TDriverKind::dkPostgreSQL:
        // Every keyword is checked before the driver is called, so a refused setting opens no
        // connection.
        for (auto& [K, V] : Params.Keywords) CheckNoPassword(K, V);
        return OpenPostgresConnection(Params);
    }
    // Reached only by a Kind outside the enumeration.
    throw EDatabaseError("Unknown database driver.");
}

int64_t DbExecute(TDbConnection& C, const std::string& Sql, const TDbParams& Params) {
    CheckSql(Sql);
    CheckNotInTick("DbExecute");
    DbBoundary::Enter("execute");
    // Made after the checks and the hook, so a refused call starts no busy work; its destructor
    // ends the work even when the driver throws.
    TBusyWork Work;
    return C.Execute(Sql, Params);
}

std::unique_ptr<TDbCursor> DbOpenCursor(TDbConnection& C, const std::string& Sql, const TDbParams& Params) {
    CheckSql(Sql);
    CheckNotInTick("DbOpenCursor");
    DbBoundary::Enter("open");
    // Covers the opening alone: Work ends on return, and later DbFetch calls run outside it.
    TBusyWork Work;
    return C.OpenCursor(Sql, Params);
}

void DbReadAhead(TDbConnection& C, const std::string& Sql, const TDbParams& Params) {
    // The conditions that make DbOpenCursor raise, a blank statement or a running tick, just
    // return here, since a read-ahead is optional.
    if (!C.FCaps.ReadsAhead || Trim(Sql).empty() || InBusyTick() || C.InTransaction()) return;
    C.ReadAhead(Sql, Params);
}

TDbTableInfo DbTableInfo(TDbConnection& C, const std::string& Table) {
    CheckTable(Table);
    CheckNotInTick("DbTableInfo");
    DbBoundary::Enter("tableinfo");
    return C.TableInfo(Table);
}

std::vector<TDbIndexInfo> DbIndexes(TDbConnection& C, const std::string& Table) {
    CheckTable(Table);
    CheckNotInTick("DbIndexes");
    DbBoundary::Enter("indexes");
    return C.Indexes(Table);
}

void DbBegin(TDbConnection& C) {
    // Tested before the hook and the driver, so a second DbBegin leaves the open transaction
    // untouched.
    if (C.InTransaction()) throw EDatabaseError("A transaction is already open on " + C.DisplayName() + ".");
    CheckNotInTick("DbBegin");
    DbBoundary::Enter("begin");
    C.Begin();
}

void DbCommit(TDbConnection& C) {
    if (!C.InTransaction()) throw EDatabaseError("No transaction is open on " + C.DisplayName() + ".");
    CheckNotInTick("DbCommit");
    // The hook comes before the driver's Commit: if it throws, the transaction is still open and
    // DbRollback can follow.
    DbBoundary::Enter("commit");
    C.Commit();
}

void DbRollback(TDbConnection& C) {
    if (!C.InTransaction()) throw EDatabaseError("No transaction is open on " + C.DisplayName() + ".");
    CheckNotInTick("DbRollback");
    DbBoundary::Enter("rollback");
    C.Rollback();
}

} // namespace platform
