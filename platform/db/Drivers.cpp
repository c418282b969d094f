// The call boundary between the dataset layer and the drivers.

#include "platform/db/Drivers.h"

#include "platform/core/SysUtils.h"
#include "platform/db/DriversInternal.h"

namespace platform {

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
    return QuoteIdentifier(Name.substr(0, P)) + "." + QuoteIdentifier(Name.substr(P + 1));
}

namespace {

TDbFaultHook& Hook() {
    static TDbFaultHook H;
    return H;
}

void Enter(const char* Operation) {
    if (Hook()) Hook()(Operation);
}

void CheckSql(const std::string& Sql) {
    if (Trim(Sql).empty()) throw EDatabaseError("The statement is empty.");
}

void CheckTable(const std::string& Table) {
    if (Trim(Table).empty()) throw EDatabaseError("No table name given.");
}

} // namespace

void DbSetFaultHook(TDbFaultHook H) { Hook() = std::move(H); }

std::shared_ptr<TDbConnection> DbConnect(const TDbConnectParams& Params) {
    Enter("connect");
    switch (Params.Kind) {
    case TDriverKind::dkSQLite: return OpenSqliteConnection(Params);
    case TDriverKind::dkPostgreSQL:
        // A password kept with the connection settings would end up in form
        // files; the server's client library finds it on its own.
        for (auto& [K, V] : Params.Keywords)
            if (LowerCase(K) == "password" || (IsPostgresUri(V) && RedactUri(V) != V))
                throw EDatabaseError("Passwords are not taken in connection settings (" +
                                     (IsPostgresUri(V) ? RedactUri(V) : K) +
                                     "); use the PGPASSWORD environment variable or the password file.");
        return OpenPostgresConnection(Params);
    }
    throw EDatabaseError("Unknown database driver.");
}

int64_t DbExecute(TDbConnection& C, const std::string& Sql, const TDbParams& Params) {
    CheckSql(Sql);
    Enter("execute");
    return C.Execute(Sql, Params);
}

std::unique_ptr<TDbCursor> DbOpenCursor(TDbConnection& C, const std::string& Sql, const TDbParams& Params) {
    CheckSql(Sql);
    Enter("open");
    return C.OpenCursor(Sql, Params);
}

bool DbFetch(TDbCursor& Cursor, TDbRow& Row) {
    Enter("fetch");
    return Cursor.Next(Row);
}

TDbTableInfo DbTableInfo(TDbConnection& C, const std::string& Table) {
    CheckTable(Table);
    Enter("tableinfo");
    return C.TableInfo(Table);
}

std::vector<TDbIndexInfo> DbIndexes(TDbConnection& C, const std::string& Table) {
    CheckTable(Table);
    Enter("indexes");
    return C.Indexes(Table);
}

} // namespace platform
