// The PostgreSQL driver: a server database, through libpq.
//
// Sections: handles and errors; type mapping; cursor; connection; entry.
//
// Every statement is sent with PQsendQuery(Params) and all of its results are
// read before the call returns (waiting on the socket in short steps, so the
// statement ticks and can be cancelled), so nothing is left pending for the next
// statement (a COPY through the client is ended and refused). Values travel
// as text, blobs (bytea) as binary; a lost connection marks the connection
// broken and is reported, never retried.
//
// The one exception is a read-ahead: a kept SELECT sent before it is asked
// for. A reader thread of the connection's own takes its results off the
// socket at once (so that the server finishes it and lets go of what it
// holds) while the caller goes on; until that thread is done nothing else
// touches the connection, and every other statement first waits for it.

#include <libpq-fe.h>

#include <poll.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>
#include <unordered_map>

#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"
#include "platform/db/DBDialectInternal.h"
#include "platform/db/DriversInternal.h"

namespace platform {

namespace {

// ---- Handles and errors ----------------------------------------------------------

struct TConnCloser {
    void operator()(PGconn* C) const { PQfinish(C); }
};
struct TResultClearer {
    void operator()(PGresult* R) const { PQclear(R); }
};
using TConnHandle = std::unique_ptr<PGconn, TConnCloser>;
using TResultHandle = std::unique_ptr<PGresult, TResultClearer>;

std::string FirstLine(const char* Text) {
    std::string S = Text ? Text : "";
    auto P = S.find('\n');
    if (P != std::string::npos) S.erase(P);
    S = Trim(S);
    if (S.rfind("ERROR:", 0) == 0 || S.rfind("FATAL:", 0) == 0) S = Trim(S.substr(6));
    return S;
}

// What went wrong besides the server's own result.
struct TPgFailure {
    std::string Context;       // starts the message ("Cannot connect to ...")
    std::string Message;       // the driver's wording, when libpq has none
    std::string ClientState;   // the SQLSTATE when the server sent none
    bool Lost = false;         // the connection is gone
};

// The one place where libpq's failures become the platform's exception: the
// server's primary message and its SQLSTATE, or libpq's own message when the
// server said nothing (a dropped connection, a failed connect) with the
// client-side SQLSTATE the caller names.
[[noreturn]] void Raise(PGconn* Conn, const PGresult* R, const TPgFailure& F = {}) {
    std::string Msg, State;
    if (R) {
        if (const char* S = PQresultErrorField(R, PG_DIAG_SQLSTATE)) State = S;
        if (const char* M = PQresultErrorField(R, PG_DIAG_MESSAGE_PRIMARY))
            Msg = M;
        else
            Msg = FirstLine(PQresultErrorMessage(R));
    }
    if (Msg.empty()) Msg = F.Message;
    if (Msg.empty() && Conn) Msg = FirstLine(PQerrorMessage(Conn));
    if (Msg.empty()) Msg = "Unknown PostgreSQL error";
    if (State.empty()) State = F.ClientState;
    if (!F.Context.empty()) Msg = F.Context + ": " + Msg;
    if (!State.empty()) Msg += " (SQLSTATE " + State + ")";
    if (F.Lost) Msg += "; the connection to the server was lost";
    if (Msg.back() != '.') Msg += ".";
    throw EDatabaseError(Msg, State);
}

void IgnoreNotice(void*, const char*) {}

} // namespace

// ---- Type mapping ----------------------------------------------------------------
//
//   PostgreSQL type                 field type
//   -----------------------------   -----------------------------------------
//   smallint (int2)                 ftSmallint
//   integer (int4)                  ftInteger
//   bigint (int8), oid              ftLargeint
//   serial, identity columns        ftAutoInc (set by TableInfo)
//   boolean                         ftBoolean
//   real (float4), double (float8)  ftFloat
//   numeric(p,s)                    ftBCD (Size = scale)
//   money                           ftCurrency
//   text, name                      ftString: the usual string type of the
//                                   server, so it is sorted, filtered and
//                                   located like varchar (not a memo)
//   varchar(n)                      ftString (Size = n)
//   char(n) (bpchar), "char"        ftFixedChar (Size = n)
//   date                            ftDate
//   time, timetz                    ftTime
//   timestamp                       ftDateTime
//   timestamptz                     ftTimeStamp
//   bytea                           ftBlob
//   json, jsonb, xml                ftMemo
//   uuid                            ftGuid
//   anything else                   ftString (its text form)

TFieldType PostgresFieldType(unsigned Oid, int Typmod, int& Size) {
    Size = 0;
    switch (Oid) {
    case 21: return TFieldType::ftSmallint;
    case 23: return TFieldType::ftInteger;
    case 20:
    case 26: return TFieldType::ftLargeint;
    case 16: return TFieldType::ftBoolean;
    case 700:
    case 701: return TFieldType::ftFloat;
    case 1700:
        if (Typmod >= 4) Size = (Typmod - 4) & 0xffff;
        return TFieldType::ftBCD;
    case 790: return TFieldType::ftCurrency;
    case 25:
    case 19: return TFieldType::ftString;
    case 1043:
        if (Typmod >= 4) Size = Typmod - 4;
        return TFieldType::ftString;
    case 1042:
        if (Typmod >= 4) Size = Typmod - 4;
        return TFieldType::ftFixedChar;
    case 18: Size = 1; return TFieldType::ftFixedChar;
    case 1082: return TFieldType::ftDate;
    case 1083:
    case 1266: return TFieldType::ftTime;
    case 1114: return TFieldType::ftDateTime;
    case 1184: return TFieldType::ftTimeStamp;
    case 17: return TFieldType::ftBlob;
    case 114:
    case 3802:
    case 142: return TFieldType::ftMemo;
    case 2950: return TFieldType::ftGuid;
    default: return TFieldType::ftString;
    }
}

namespace {

class TPgConnection;

// ---- Cursor ------------------------------------------------------------------------

// Reads the rows of one complete result.
class TPgCursor : public TDbCursor {
public:
    // Public here: the driver reads its own catalogue queries directly.
    explicit TPgCursor(TResultHandle R) : FResult(std::move(R)) {
        int N = PQnfields(FResult.get());
        FColumns.resize(size_t(N));
        FBytea.resize(size_t(N));
        for (int I = 0; I < N; ++I) {
            auto& Col = FColumns[size_t(I)];
            Col.Name = PQfname(FResult.get(), I);
            unsigned Oid = PQftype(FResult.get(), I);
            Col.DataType = PostgresFieldType(Oid, PQfmod(FResult.get(), I), Col.Size);
            FBytea[size_t(I)] = Oid == 17;
        }
        FRows = PQntuples(FResult.get());
    }
    int ColumnCount() const override { return int(FColumns.size()); }
    const TDbColumnInfo& Column(int I) const override { return FColumns.at(size_t(I)); }
    bool Next(TDbRow& Row) override {
        if (FRow >= FRows) return false;
        ReadRow(FRow, Row);
        ++FRow;
        return true;
    }
    bool PeekLast(TDbRow& Row, int64_t& Rows) const override {
        Rows = FRows;
        if (FRows > 0) ReadRow(FRows - 1, Row);
        return true;
    }

private:
    void ReadRow(int Index, TDbRow& Row) const {
        PGresult* R = FResult.get();
        int N = int(FColumns.size());
        Row.resize(size_t(N));
        for (int I = 0; I < N; ++I) {
            TDbValue& V = Row[size_t(I)];
            // Only an empty value may be a NULL.
            int Length = PQgetlength(R, Index, I);
            if (Length == 0 && PQgetisnull(R, Index, I)) {
                V.SetNull();
            } else if (FBytea[size_t(I)]) {
                size_t Len = 0;
                unsigned char* Bytes =
                    PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(R, Index, I)), &Len);
                if (!Bytes) throw EDatabaseError("Out of memory while reading a bytea value.");
                V = TDbValue::Blob(std::string(reinterpret_cast<char*>(Bytes), Len));
                PQfreemem(Bytes);
            } else {
                V.SetText(PQgetvalue(R, Index, I), size_t(Length));
            }
        }
    }

    TResultHandle FResult;
    std::vector<TDbColumnInfo> FColumns;
    std::vector<bool> FBytea;
    int FRows = 0;
    int FRow = 0;
};

// ---- Connection ----------------------------------------------------------------------

// Runs one query of the driver's own on a fresh connection; nullptr when it
// failed.
TResultHandle RunOwn(PGconn* Conn, const char* Sql, const std::vector<std::string>& Params) {
    std::vector<const char*> Values;
    std::vector<int> Lengths;
    for (auto& P : Params) {
        Values.push_back(P.c_str());
        Lengths.push_back(int(P.size()));
    }
    TResultHandle R(PQexecParams(Conn, Sql, int(Params.size()), nullptr, Values.data(), Lengths.data(), nullptr, 0));
    if (!R || PQresultStatus(R.get()) != PGRES_TUPLES_OK) return nullptr;
    return R;
}

// The server's upper() follows the collation: C changes a to z only, a
// linguistic (ICU) one maps ß to SS, a Turkish one i to İ. A collation is
// taken only when its upper() gives exactly the simple mapping of every
// letter the mapping changes (and leaves alone a few it must not change);
// otherwise statements fold with translate().
void ChooseFold(PGconn* Conn, TDbCapabilities& Caps) {
    Caps.Fold = TDbFold::Mapping;
    const std::vector<std::string>& Names = PostgresFoldCollations();
    if (Names.empty()) return;
    std::string List;
    for (auto& N : Names) List += (List.empty() ? "" : ",") + N;
    TResultHandle Have = RunOwn(Conn,
                                "SELECT collname FROM pg_collation WHERE collname = ANY (string_to_array($1, ','))"
                                " AND collencoding IN (-1, pg_char_to_encoding(getdatabaseencoding()))"
                                " AND getdatabaseencoding() = 'UTF8'",
                                {List});
    if (!Have) return;
    std::string From, To;
    UnicodeUpperPairs(From, To);
    From = "abcdefghijklmnopqrstuvwxyzßŉİ" + From;
    To = "ABCDEFGHIJKLMNOPQRSTUVWXYZßŉİ" + To;
    for (auto& N : Names) {
        bool Present = false;
        for (int I = 0; I < PQntuples(Have.get()); ++I) Present = Present || N == PQgetvalue(Have.get(), I, 0);
        if (!Present) continue;
        std::string Sql = "SELECT upper($1::text COLLATE " + QuoteIdentifier(N) + ") = $2::text";
        TResultHandle R = RunOwn(Conn, Sql.c_str(), {From, To});
        if (R && PQntuples(R.get()) == 1 && std::strcmp(PQgetvalue(R.get(), 0, 0), "t") == 0) {
            Caps.Fold = TDbFold::Collation;
            Caps.FoldCollation = N;
            return;
        }
    }
}

} // namespace

// ---- Names the server reads bare ----------------------------------------------------

namespace {

// Words a server's grammar reserves, or takes as type names or functions
// where a column name could stand: quoted wherever they name a column.
bool IsKeyword(const std::string& Lower) {
    static const char* const Words[] = {
        "all", "analyse", "analyze", "and", "any", "array", "as", "asc", "asymmetric", "authorization",
        "between", "bigint", "binary", "bit", "boolean", "both", "case", "cast", "char", "character", "check",
        "coalesce", "collate", "collation", "column", "concurrently", "constraint", "create", "cross",
        "current_catalog", "current_date", "current_role", "current_schema", "current_time", "current_timestamp",
        "current_user", "dec", "decimal", "default", "deferrable", "desc", "distinct", "do", "else", "end",
        "except", "exists", "extract", "false", "fetch", "float", "for", "foreign", "freeze", "from", "full",
        "grant", "greatest", "group", "grouping", "having", "ilike", "in", "initially", "inner", "inout", "int",
        "integer", "intersect", "interval", "into", "is", "isnull", "join", "lateral", "leading", "least", "left",
        "like", "limit", "localtime", "localtimestamp", "national", "natural", "nchar", "none", "normalize", "not",
        "notnull", "null", "nullif", "numeric", "offset", "on", "only", "or", "order", "out", "outer", "overlaps",
        "overlay", "placing", "position", "precision", "primary", "real", "references", "returning", "right", "row",
        "select", "session_user", "setof", "similar", "smallint", "some", "substring", "symmetric", "system_user",
        "table", "tablesample", "then", "time", "timestamp", "to", "trailing", "treat", "trim", "true", "union",
        "unique", "user", "using", "values", "varchar", "variadic", "verbose", "when", "where", "window", "with",
        "xmlattributes", "xmlconcat", "xmlelement", "xmlexists", "xmlforest", "xmlnamespaces", "xmlparse", "xmlpi",
        "xmlroot", "xmlserialize", "xmltable"};
    for (const char* W : Words)
        if (Lower == W) return true;
    return false;
}

} // namespace

std::string QuoteIdentifierWhereNeeded(const std::string& Written, const std::string& Exact) {
    bool Bare = !Written.empty() && !(Written[0] >= '0' && Written[0] <= '9') && Written[0] != '$';
    std::string Folded;
    for (char C : Written) {
        bool Ok = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z') || (C >= '0' && C <= '9') || C == '_' || C == '$';
        if (!Ok) Bare = false;
        Folded += C >= 'A' && C <= 'Z' ? char(C - 'A' + 'a') : C;
    }
    return Bare && Folded == Exact && !IsKeyword(Folded) ? Written : QuoteIdentifier(Exact);
}

std::string QuoteQualifiedNameWhereNeeded(const std::string& Name) {
    auto P = Name.find('.');
    if (P == std::string::npos) return QuoteIdentifierWhereNeeded(Name, Name);
    std::string Schema = Name.substr(0, P), Table = Name.substr(P + 1);
    return QuoteIdentifierWhereNeeded(Schema, Schema) + "." + QuoteIdentifierWhereNeeded(Table, Table);
}

namespace {

// ---- Dialect -------------------------------------------------------------------------

class TPgDialect final : public TDbDialect {
public:
    TSqlFragment Fold(const TDbCapabilities& Caps, const TSqlFragment& Text) const override {
        TSqlFragment F;
        switch (Caps.Fold) {
        case TDbFold::Upper: F << "upper(" << Text << ")"; break;
        case TDbFold::Collation: F << "upper((" << Text << ") COLLATE " << Quote(Caps.FoldCollation) << ")"; break;
        case TDbFold::Mapping: {
            static const std::pair<std::string, std::string> Pairs = [] {
                std::pair<std::string, std::string> P;
                UnicodeUpperPairs(P.first, P.second);
                return P;
            }();
            F << "translate(upper((" << Text << ") COLLATE \"C\"), ";
            F.Bind(TDbValue::Text(Pairs.first));
            F << ", ";
            F.Bind(TDbValue::Text(Pairs.second));
            F << ")";
            break;
        }
        }
        return F;
    }
    TSqlFragment Contains(const TSqlFragment& Haystack, const TSqlFragment& Needle) const override {
        TSqlFragment F("strpos(");
        F << Haystack << ", " << Needle << ") > 0";
        return F;
    }
    // LIKE keeps the case of every letter here.
    TSqlFragment MatchesCase(const TSqlFragment& Text, const std::string& Like, bool Negated) const override {
        TSqlFragment F;
        F << Text << (Negated ? " NOT" : "") << " LIKE ";
        F.Bind(TDbValue::Text(Like));
        F << " ESCAPE ";
        F.Bind(TDbValue::Text("\\"));
        return F;
    }
    // Text order follows the server's collations; byte order is asked for
    // unless the columns compared already sort that way.
    std::string ComparisonCollation(bool Bytes) const override { return Bytes ? "" : " COLLATE \"C\""; }
    // Equality under a deterministic collation is byte equality already.
    std::string ByteCollation() const override { return ""; }
    // The range is written for a column sorting by bytes whose text keeps
    // its trailing blanks (not a fixed-length character type), and only
    // when the range's upper end is still valid text: the prefix ends in a
    // plain ASCII character.
    bool PrefixRange(const std::string& TypeName, const std::string& Prefix, bool Bytes) const override {
        const std::string T = UpperCase(TypeName);
        bool Varying = T.find("TEXT") != std::string::npos || T.find("VARYING") != std::string::npos ||
                       T.find("VARCHAR") != std::string::npos;
        return Bytes && Varying && (Prefix.empty() || static_cast<unsigned char>(Prefix.back()) < 0x7F);
    }
    bool StrictTypes() const override { return true; }
    // A linguistic collation need not.
    bool PrefixSortsFirst() const override { return false; }
    bool OpenRuns() const override { return true; }
    TSqlFragment ColumnNamed(const std::string& Table, const std::string& Name) const override {
        size_t Dot = Table.find('.');
        TSqlFragment Q("SELECT COUNT(*) FROM information_schema.columns WHERE table_name = ");
        Q.Bind(TDbValue::Text(Dot == std::string::npos ? Table : Table.substr(Dot + 1)));
        Q << " AND table_schema = ";
        if (Dot != std::string::npos)
            Q.Bind(TDbValue::Text(Table.substr(0, Dot)));
        else
            Q << "current_schema()";
        Q << " AND lower(column_name) = lower(";
        Q.Bind(TDbValue::Text(Name));
        Q << ")";
        return Q;
    }
    // A value read from the server is its text form; types without an
    // equality of their own (json, xml, geometric types) compare by that
    // text. Fixed-length text keeps its padding only as itself.
    TSqlFragment SameValue(const std::string& Column, const TDbColumnInfo& Info, const TDbValue& V) const override {
        const std::string T = LowerCase(Info.TypeName);
        bool AsText = Info.DataType == TFieldType::ftMemo ||
                      (Info.DataType == TFieldType::ftString && T != "text" && T != "name" &&
                       T.rfind("character varying", 0) != 0);
        TSqlFragment F;
        F << (AsText ? "CAST(" + Column + " AS text)" : Column) << " IS NOT DISTINCT FROM ";
        F.Bind(V);
        return F;
    }
    // lock_not_available (a lock timeout) and deadlock_detected.
    bool LockFailure(const EDatabaseError& E) const override {
        return E.Sqlstate() == "55P03" || E.Sqlstate() == "40P01";
    }
    // Class 23: integrity constraint violation.
    bool ConstraintFailure(const EDatabaseError& E) const override { return E.Sqlstate().rfind("23", 0) == 0; }
    // A name stands bare where the server reads it so, and is quoted (in
    // the field's own spelling) where it would not be: blanks, capitals,
    // keywords.
    std::string DistinctValues(const std::string& Written, const std::string& Exact,
                               const std::string& Table) const override {
        const std::string Column = QuoteWhereNeeded(Written, Exact);
        return "SELECT DISTINCT " + Column + " FROM " + QuoteQualifiedNameWhereNeeded(Table) + " ORDER BY " + Column;
    }
};

} // namespace

const TDbDialect& PostgresDialect() {
    static const TPgDialect D;
    return D;
}

namespace {

TDbCapabilities PgCapabilities(PGconn* Conn) {
    TDbCapabilities C;
    ChooseFold(Conn, C);
    C.Local = false;
    C.NullsSortFirst = false;
    C.RowValues = true;
    C.Batches = false;   // each statement is one round trip either way
    C.LiteralLimits = true;
    C.ReadsAhead = true;
    C.ParamMarker = '$';
    return C;
}

// Parameters as libpq takes them: text, NULL as a null pointer, blobs
// binary. Text and blobs are not copied: Params must outlive it.
struct TBound {
    explicit TBound(const TDbParams& Params)
        : Text(Params.size()), Values(Params.size()), Lengths(Params.size()), Formats(Params.size()) {
        for (size_t I = 0; I < Params.size(); ++I) {
            const TDbValue& V = Params[I];
            switch (V.Kind()) {
            case TDbValueKind::Null: break;
            case TDbValueKind::Integer: Text[I] = std::to_string(V.AsInteger()); break;
            case TDbValueKind::Float: {
                char Buf[64];
                auto Res = std::to_chars(Buf, Buf + sizeof Buf, V.AsFloat());
                Text[I].assign(Buf, Res.ptr);
                break;
            }
            case TDbValueKind::Text: break;
            case TDbValueKind::Blob: Formats[I] = 1; break;
            }
            if (V.IsNull()) continue;
            const std::string& S =
                (V.Kind() == TDbValueKind::Text || V.Kind() == TDbValueKind::Blob) ? V.AsText() : Text[I];
            Values[I] = S.c_str();
            Lengths[I] = int(S.size());
        }
    }
    TBound(const TBound&) = delete;
    TBound& operator=(const TBound&) = delete;
    // The same values on the wire.
    bool operator==(const TBound& O) const {
        if (Values.size() != O.Values.size()) return false;
        for (size_t I = 0; I < Values.size(); ++I) {
            if ((Values[I] == nullptr) != (O.Values[I] == nullptr) || Formats[I] != O.Formats[I] ||
                Lengths[I] != O.Lengths[I])
                return false;
            if (Values[I] && std::memcmp(Values[I], O.Values[I], size_t(Lengths[I])) != 0) return false;
        }
        return true;
    }
    int Count() const { return int(Values.size()); }

    std::vector<std::string> Text;
    std::vector<const char*> Values;
    std::vector<int> Lengths, Formats;
};

// The state of waiting for one statement's results.
struct TWait {
    bool CancelSent = false;
    // What a tick raised: raised once the statement's results are read,
    // so that nothing is left pending on the connection.
    std::exception_ptr Failure;
};

// A read-ahead: the statement sent, and its results as the reader thread
// takes them off the socket. Results is the reader's until Finished.
struct TReadAhead {
    TReadAhead(std::string S, const TDbParams& P) : Sql(std::move(S)), Params(P), Bound(Params) {}
    std::string Sql;
    TDbParams Params;   // what Bound points into
    TBound Bound;
    std::vector<TResultHandle> Results;
    bool Unread = false;   // no reader thread: the results are still on the connection
    std::thread Reader;
    std::atomic<bool> Finished{false};
    std::atomic<bool> Abandon{false};   // the connection is closing
    // The wait for the reader: it belongs to the statement that waited.
    TWait Wait;

    // The reader thread: every result of the statement, until libpq has
    // no more (or the link fails, which the last result reports).
    void Read(PGconn* C) {
        for (;;) {
            while (PQisBusy(C) && !Abandon.load(std::memory_order_relaxed)) {
                pollfd P{PQsocket(C), POLLIN, 0};
                if (P.fd < 0) break;
                int N = poll(&P, 1, 100);
                if (N < 0 && errno != EINTR) break;
                if (N > 0 && !PQconsumeInput(C)) break;
            }
            if (Abandon.load(std::memory_order_relaxed)) break;
            PGresult* R = PQgetResult(C);
            if (!R) break;
            ExecStatusType S = PQresultStatus(R);
            Results.emplace_back(R);
            // A copy hands back the same state for ever; the caller ends it.
            if (S == PGRES_COPY_IN || S == PGRES_COPY_OUT || S == PGRES_COPY_BOTH) break;
        }
        Finished.store(true, std::memory_order_release);
    }
};

class TPgConnection : public TDbConnection {
public:
    TPgConnection(TConnHandle C, std::string Display)
        : TDbConnection(PgCapabilities(C.get()), PostgresDialect()), FConn(std::move(C)), FDisplay(std::move(Display)),
          FCancel(PQgetCancel(FConn.get())) {}

    ~TPgConnection() override {
        // A statement nobody will read is stopped on the server too.
        if (FAhead && FAhead->Reader.joinable()) {
            FAhead->Abandon = true;
            if (!FAhead->Finished) Cancel();
            FAhead->Reader.join();
        } else if (FAhead && FAhead->Unread) {
            Cancel();
        }
        if (FCancel) PQfreeCancel(FCancel);
    }

    // While the reader thread has the connection, it was usable when the
    // read-ahead was sent; what became of it shows at the next statement.
    bool IsBroken() const override {
        if (FAhead && !FAhead->Finished.load(std::memory_order_acquire)) return FBroken;
        return FBroken || PQstatus(FConn.get()) != CONNECTION_OK;
    }
    std::string DisplayName() const override { return FDisplay; }

    int64_t Execute(const std::string& Sql, const TDbParams& Params) override {
        FInfoCache.clear();
        // A statement with values is one a dataset sends again and again
        // (an update, an insert, a delete): its plan is kept like a query's.
        bool Kept = !Params.empty() && Preparable(Sql);
        TResultHandle R = Guarded([&] { return Kept ? RunPrepared(Sql, Params) : Run(Sql, Params); }, true);
        if (!R) return 0;
        const char* N = PQcmdTuples(R.get());
        return N && *N ? std::strtoll(N, nullptr, 10) : 0;
    }

    std::unique_ptr<TDbCursor> OpenCursor(const std::string& Sql, const TDbParams& Params) override {
        return Query(Sql, Params);
    }

    // Only a SELECT whose plan is kept: it is sent at once, without a round
    // trip of its own, and cannot change anything or start a copy.
    void ReadAhead(const std::string& Sql, const TDbParams& Params) noexcept override {
        if (FAhead || FTransaction || FBroken || PQstatus(FConn.get()) != CONNECTION_OK ||
            PQtransactionStatus(FConn.get()) != PQTRANS_IDLE || !Preparable(Sql))
            return;
        size_t Start = Sql.find_first_not_of(" \t\r\n(");
        if (Start == std::string::npos || Sql.compare(Start, 6, "SELECT") != 0) return;
        auto It = FPrepared.find(Sql);
        if (It == FPrepared.end()) return;
        try {
            auto A = std::make_unique<TReadAhead>(Sql, Params);
            if (!PQsendQueryPrepared(FConn.get(), It->second.c_str(), A->Bound.Count(), A->Bound.Values.data(),
                                     A->Bound.Lengths.data(), A->Bound.Formats.data(), 0))
                return;   // the next statement meets what went wrong
            FAhead = std::move(A);
            try {
                FAhead->Reader = std::thread([A = FAhead.get(), C = FConn.get()] { A->Read(C); });
            } catch (...) {
                // No thread: the statement's results are read when it is
                // opened or dropped, like any other's.
                FAhead->Finished = true;
                FAhead->Unread = true;
            }
        } catch (...) {
        }
    }

    std::unique_ptr<TPgCursor> Query(const std::string& Sql, const TDbParams& Params) {
        bool Single = Preparable(Sql);
        TResultHandle R = Guarded([&] { return Single ? RunPrepared(Sql, Params) : Run(Sql, Params); },
                                  !Single);
        if (!R || PQresultStatus(R.get()) != PGRES_TUPLES_OK)
            throw EDatabaseError("The statement returns no rows.");
        return std::make_unique<TPgCursor>(std::move(R));
    }

    // Kept per table, since a dataset asks at every Open and the catalogue
    // costs round trips; dropped when this connection runs a statement of
    // its own or a statement fails (a changed table shows up as an error).
    TDbTableInfo TableInfo(const std::string& Table) override {
        auto It = FInfoCache.find(Table);
        if (It != FInfoCache.end()) return It->second;
        TDbTableInfo Info = ReadTableInfo(Table);
        if (FInfoCache.size() > 256) FInfoCache.clear();
        FInfoCache.emplace(Table, Info);
        return Info;
    }

    TDbTableInfo ReadTableInfo(const std::string& Table) {
        std::string Oid = TableOid(Table);
        TDbTableInfo Info;
        TDbRow Row;
        auto C = Query(
            "SELECT a.attname, format_type(a.atttypid, a.atttypmod), a.atttypid::int8, a.atttypmod,"
            " a.attnotnull, a.attidentity <> '' OR COALESCE(pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false),"
            // A binary collation: C or POSIX by name, or the database's
            // default when that is C and indeed sorts capitals first.
            " COALESCE((SELECT CASE WHEN c.oid = 100 THEN (SELECT b.datcollate IN ('C', 'POSIX') AND 'B'::text < 'a'::text"
            " FROM pg_database b WHERE b.datname = current_database())"
            " ELSE c.collprovider = 'c' AND c.collcollate IN ('C', 'POSIX') END"
            " FROM pg_collation c WHERE c.oid = a.attcollation), false),"
            " a.atthasdef OR a.attidentity <> '', a.attgenerated <> '',"
            " (SELECT r.relkind IN ('v', 'm') FROM pg_class r WHERE r.oid = a.attrelid)"
            " FROM pg_attribute a LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum"
            " WHERE a.attrelid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum",
            {TDbValue::Text(Oid)});
        std::vector<bool> Serial;
        while (C->Next(Row)) {
            TDbColumnInfo Col;
            Col.Name = Row[0].AsText();
            Col.TypeName = Row[1].AsText();
            Col.DataType = PostgresFieldType(unsigned(std::stoul(Row[2].AsText())), std::stoi(Row[3].AsText()),
                                             Col.Size);
            Col.NotNull = Row[4].AsText() == "t";
            Serial.push_back(Row[5].AsText() == "t");
            Col.ByteOrder = Row[6].AsText() == "t";
            Col.Generated = Row[8].AsText() == "t";
            Col.HasDefault = Row[7].AsText() == "t" && !Col.Generated;
            Info.IsView = Row[9].AsText() == "t";
            Info.Columns.push_back(std::move(Col));
        }
        auto K = Query(
            "SELECT a.attname FROM pg_index x"
            " CROSS JOIN LATERAL unnest(x.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord)"
            " JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum"
            " WHERE x.indrelid = $1::oid AND x.indisprimary ORDER BY k.ord",
            {TDbValue::Text(Oid)});
        while (K->Next(Row))
            for (size_t I = 0; I < Info.Columns.size(); ++I)
                if (Info.Columns[I].Name == Row[0].AsText()) Info.PrimaryKey.push_back(int(I));
        for (size_t I = 0; I < Info.Columns.size(); ++I)
            if (Serial[I] && (Info.Columns[I].DataType == TFieldType::ftInteger ||
                              Info.Columns[I].DataType == TFieldType::ftLargeint ||
                              Info.Columns[I].DataType == TFieldType::ftSmallint))
                Info.Columns[I].DataType = TFieldType::ftAutoInc;
        return Info;
    }

    // Read fresh, and the table's description with them: a dataset asks when
    // it must choose a row identity or the application refreshes IndexDefs.
    std::vector<TDbIndexInfo> Indexes(const std::string& Table) override {
        FInfoCache.erase(Table);
        std::string Oid = TableOid(Table);
        auto C = Query(
            "SELECT c.relname, x.indisprimary, x.indisunique, a.attname,"
            " pg_index_column_has_property(x.indexrelid, k.ord::int, 'desc'), x.indpred IS NOT NULL"
            " FROM pg_index x JOIN pg_class c ON c.oid = x.indexrelid"
            " CROSS JOIN LATERAL unnest(x.indkey::int2[]) WITH ORDINALITY AS k(attnum, ord)"
            " LEFT JOIN pg_attribute a ON a.attrelid = x.indrelid AND a.attnum = k.attnum AND k.attnum > 0"
            " WHERE x.indrelid = $1::oid AND k.ord <= x.indnkeyatts"
            " ORDER BY x.indisprimary DESC, c.relname, k.ord",
            {TDbValue::Text(Oid)});
        std::vector<TDbIndexInfo> Result;
        std::vector<bool> Expression;
        TDbRow Row;
        while (C->Next(Row)) {
            if (Result.empty() || Result.back().Name != Row[0].AsText()) {
                TDbIndexInfo I;
                I.Name = Row[0].AsText();
                I.Primary = Row[1].AsText() == "t";
                I.Unique = Row[2].AsText() == "t";
                I.Descending = Row[4].AsText() == "t";
                I.Partial = Row[5].AsText() == "t";
                Result.push_back(std::move(I));
                Expression.push_back(false);
            }
            if (Row[3].IsNull())
                Expression.back() = true;
            else
                Result.back().Fields.push_back(Row[3].AsText());
        }
        std::vector<TDbIndexInfo> Kept;
        for (size_t I = 0; I < Result.size(); ++I)
            if (!Expression[I]) Kept.push_back(std::move(Result[I]));
        return Kept;
    }

    // The application's transaction. Inside it a failed statement would
    // make the server refuse every further one until the transaction ends,
    // so a savepoint is kept after the last change: a failure takes back
    // only the failed statement and the transaction goes on (a post that
    // failed can be retried). A query's SELECT is taken to change nothing.
    void Begin() override {
        Drain();   // a read-ahead is no part of the transaction
        if (PQtransactionStatus(FConn.get()) != PQTRANS_IDLE && !IsBroken())
            throw EDatabaseError("A transaction begun by a statement of the application's is open on " + FDisplay +
                                 ".");
        Run(std::string("BEGIN; SAVEPOINT ") + KKept, {});
        FTransaction = true;
    }

    // The server ends the transaction whatever COMMIT meets; one that had a
    // failed statement it rolls back, answering ROLLBACK.
    void Commit() override {
        FTransaction = false;
        if (PQtransactionStatus(FConn.get()) == PQTRANS_IDLE)
            throw EDatabaseError(KEnded + " This commit made nothing.");
        if (PQtransactionStatus(FConn.get()) == PQTRANS_INERROR) {
            try {
                Run("ROLLBACK", {});
            } catch (const EDatabaseError&) {
            }
            throw EDatabaseError("A statement of the transaction failed and the server rolled it back; nothing was "
                                 "committed.");
        }
        TResultHandle R = Run("COMMIT", {});
        if (R && std::strcmp(PQcmdStatus(R.get()), "ROLLBACK") == 0)
            throw EDatabaseError("The server rolled the transaction back; nothing was committed.");
    }

    // A connection lost takes its transaction with it: the server has
    // rolled it back.
    void Rollback() override {
        FTransaction = false;
        if (IsBroken()) return;
        try {
            Run("ROLLBACK", {});
        } catch (const EDatabaseError&) {
            if (!IsBroken()) throw;
        }
    }

    bool InTransaction() const override { return FTransaction; }

private:
    static constexpr const char* KKept = "velt_kept";
    const std::string KEnded = "The transaction has ended already: a statement of the application's ended it.";

    // Runs a statement of the application's or the dataset layer's; inside
    // the application's transaction a failure rolls back to the kept
    // savepoint, and a statement that may have changed something (Changes,
    // or any but a SELECT) moves the savepoint after it.
    template <class F>
    TResultHandle Guarded(const F& Statement, bool Changes) {
        // What follows the application's own COMMIT or ROLLBACK must not
        // commit statement by statement while the application believes it
        // is in a transaction.
        if (FTransaction && !IsBroken() && PQtransactionStatus(FConn.get()) == PQTRANS_IDLE)
            throw EDatabaseError(KEnded + " Roll back and begin again.");
        TResultHandle R;
        try {
            R = Statement();
        } catch (...) {
            RecoverStatement();
            throw;
        }
        if (FTransaction && !Changes && R) {
            const char* Status = PQcmdStatus(R.get());
            Changes = std::strncmp(Status, "SELECT", 6) != 0;
        }
        if (FTransaction && Changes && PQtransactionStatus(FConn.get()) == PQTRANS_INTRANS)
            Run(std::string("RELEASE SAVEPOINT ") + KKept + "; SAVEPOINT " + KKept, {});
        return R;
    }

    void RecoverStatement() noexcept {
        if (!FTransaction || IsBroken() || PQtransactionStatus(FConn.get()) != PQTRANS_INERROR) return;
        try {
            Run(std::string("ROLLBACK TO SAVEPOINT ") + KKept, {});
        } catch (...) {
        }
    }

    std::string TableOid(const std::string& Table) {
        auto C = Query("SELECT to_regclass($1)::oid::int8", {TDbValue::Text(QuoteQualifiedName(Table))});
        TDbRow Row;
        if (!C->Next(Row) || Row[0].IsNull()) {
            TPgFailure F;
            F.Message = "no such table: " + Table;
            F.ClientState = "42P01";   // undefined_table, as the server says it
            Raise(nullptr, nullptr, F);
        }
        return Row[0].AsText();
    }

    // Waits for the reader thread, if one has the connection, ticking as a
    // statement's wait does (the wait is the statement's that comes next).
    void OwnConnection() {
        if (!FAhead || !FAhead->Reader.joinable()) return;
        TReadAhead& A = *FAhead;
        // It looks for the reader's end on its own timer rather than being
        // woken by it: a wake-up from the reader would draw this thread onto
        // the processor where the reader and the server take turns, and the
        // application's reading would wait for them there. Short steps while
        // a page would be due, longer ones after.
        using namespace std::chrono;
        auto Start = steady_clock::now(), NextTick = Start + milliseconds(KTickMilliseconds);
        while (!A.Finished.load(std::memory_order_acquire)) {
            auto Now = steady_clock::now();
            std::this_thread::sleep_for(Now - Start < milliseconds(50) ? microseconds(100) : milliseconds(1));
            if (steady_clock::now() >= NextTick) {
                Tick(A.Wait);
                NextTick = steady_clock::now() + milliseconds(KTickMilliseconds);
            }
        }
        A.Reader.join();
    }

    bool ReadAheadIs(const std::string& Sql, const TDbParams& Params) const {
        return FAhead && FAhead->Sql == Sql && FAhead->Bound == TBound(Params);
    }

    // Reads whatever an earlier, interrupted call left behind, and lets go
    // of a read-ahead: it is not the statement now run. A stop the user asked
    // for while it was awaited stops that statement.
    void Drain() {
        std::unique_ptr<TReadAhead> A;
        if (FAhead) {
            OwnConnection();
            A = std::move(FAhead);
            if (A->Unread)
                while (PGresult* R = NextResult(A->Wait)) PQclear(R);
        }
        while (PGresult* R = PQgetResult(FConn.get())) PQclear(R);
        if (A && A->Wait.Failure) std::rethrow_exception(A->Wait.Failure);
        if (A && A->Wait.CancelSent) {
            FInfoCache.clear();
            throw EDbCancelled();
        }
    }

    void CheckUsable() {
        OwnConnection();
        if (FBroken || PQstatus(FConn.get()) != CONNECTION_OK) {
            FBroken = true;
            throw EDatabaseError("The connection to the server was lost: " + FDisplay +
                                 " must be opened again.");
        }
    }

    // A query is planned once per connection and its plan reused: a dataset
    // sends the same few statements (a page, a seek, a count) again and
    // again, and planning costs more than running them. Text that may hold
    // several statements goes unprepared.
    static bool Preparable(const std::string& Sql) {
        auto P = Sql.find(';');
        return P == std::string::npos || Trim(Sql.substr(P + 1)).empty();
    }

    TResultHandle RunPrepared(const std::string& Sql, const TDbParams& Params, bool Retried = false) {
        auto It = FPrepared.find(Sql);
        if (It == FPrepared.end()) {
            CheckUsable();
            Drain();
            // Full: one kept plan makes room (only this driver's own, so a
            // statement the application prepared itself stays).
            if (FPrepared.size() >= 128) {
                std::string Old = FPrepared.begin()->second;
                FPrepared.erase(FPrepared.begin());
                Discard(Old);
            }
            std::string Name = "velt_" + std::to_string(++FPreparedSerial);
            if (!PQsendPrepare(FConn.get(), Name.c_str(), Sql.c_str(), 0, nullptr)) Fail(nullptr);
            TWait W;
            Collect(W);
            It = FPrepared.emplace(Sql, Name).first;
        }
        try {
            return Run(Sql, Params, It->second.c_str());
        } catch (const EDatabaseError& E) {
            // The table changed under a kept plan: prepare afresh, once.
            if (Retried || E.Sqlstate() != "0A000" || IsBroken()) throw;
            RecoverStatement();
            std::string Name = It->second;
            FPrepared.erase(It);
            Discard(Name);
            return RunPrepared(Sql, Params, true);
        }
    }

    void Discard(const std::string& Name) {
        TResultHandle R(PQexec(FConn.get(), ("DEALLOCATE " + QuoteIdentifier(Name)).c_str()));
    }

    // Sends one statement (or, without parameters, a script; or the prepared
    // statement Prepared) and reads all of its results; returns the last one,
    // raises for the first error.
    TResultHandle Run(const std::string& Sql, const TDbParams& Params, const char* Prepared = nullptr) {
        if (Prepared && ReadAheadIs(Sql, Params)) return TakeReadAhead();
        CheckUsable();
        Drain();
        int Ok;
        if (Params.empty() && !Prepared) {
            Ok = PQsendQuery(FConn.get(), Sql.c_str());
        } else {
            TBound B(Params);
            if (Prepared)
                Ok = PQsendQueryPrepared(FConn.get(), Prepared, B.Count(), B.Values.data(), B.Lengths.data(),
                                         B.Formats.data(), 0);
            else
                Ok = PQsendQueryParams(FConn.get(), Sql.c_str(), B.Count(), nullptr, B.Values.data(),
                                       B.Lengths.data(), B.Formats.data(), 0);
        }
        if (!Ok) Fail(nullptr);
        TWait W;
        return Collect(W);
    }

    // The read-ahead's results, read as the statement's own would be.
    TResultHandle TakeReadAhead() {
        OwnConnection();
        std::unique_ptr<TReadAhead> A = std::move(FAhead);
        return Collect(A->Wait, A->Unread ? std::vector<TResultHandle>{} : std::move(A->Results));
    }

    // Reads the statement's results: first those the reader thread took
    // off the socket (Ready), then any still to come.
    TResultHandle Collect(TWait& W, std::vector<TResultHandle> Ready = {}) {
        TResultHandle Last, Error;
        bool Copied = false;
        size_t Next = 0;
        while (PGresult* R = Next < Ready.size() ? Ready[Next++].release() : NextResult(W)) {
            TResultHandle H(R);
            ExecStatusType S = PQresultStatus(R);
            if (S == PGRES_COPY_IN || S == PGRES_COPY_OUT || S == PGRES_COPY_BOTH) {
                // Until the copy ends, libpq hands back the same state for
                // ever; end it so that the results after it can be read.
                Copied = true;
                if (!EndCopy(S)) break;
            } else if (S == PGRES_FATAL_ERROR || S == PGRES_BAD_RESPONSE || S == PGRES_NONFATAL_ERROR) {
                if (!Error) Error = std::move(H);
            } else {
                Last = std::move(H);
            }
        }
        if (W.Failure) {
            FInfoCache.clear();
            std::rethrow_exception(W.Failure);
        }
        if (Error && W.CancelSent) {
            const char* State = PQresultErrorField(Error.get(), PG_DIAG_SQLSTATE);
            if (State && std::strcmp(State, "57014") == 0) {
                FInfoCache.clear();
                throw EDbCancelled();
            }
        }
        if (Error) Fail(Error.get());
        if (PQstatus(FConn.get()) != CONNECTION_OK) Fail(nullptr);
        if (Copied) Fail(nullptr, "COPY to or from the client is not supported");
        return Last;
    }

    // The next result, as PQgetResult gives it, but waiting for the server
    // a few milliseconds at a time and ticking in between, so that the
    // application paints and the user can stop the statement. A statement
    // asked to stop is cancelled on the server, which then ends it with an
    // error (or, when it was done already, with its results).
    PGresult* NextResult(TWait& W) {
        PGconn* C = FConn.get();
        while (PQisBusy(C)) {
            pollfd P{PQsocket(C), POLLIN, 0};
            if (P.fd < 0) break;   // PQgetResult reports the lost connection
            int N = poll(&P, 1, KTickMilliseconds);
            if (N < 0 && errno != EINTR) break;
            if (N > 0 && !PQconsumeInput(C)) break;
            if (PQisBusy(C)) Tick(W);
        }
        return PQgetResult(C);
    }

    // A tick of a wait for the server; a stop the user asks for cancels the
    // statement there.
    void Tick(TWait& W) noexcept {
        if (W.CancelSent || W.Failure) return;
        try {
            if (DbBoundary::Tick()) {
                W.CancelSent = true;
                Cancel();
            }
        } catch (...) {
            W.Failure = std::current_exception();
        }
    }

    // Asks the server to stop the running statement. A request that does
    // not reach it leaves the statement to finish.
    // The request goes on a connection of its own (FCancel, made at
    // connect), so it may be sent while the reader thread has this one.
    void Cancel() noexcept {
        if (!FCancel) return;
        char Buf[256];
        PQcancel(FCancel, Buf, int(sizeof Buf));
    }

    static constexpr int KTickMilliseconds = 10;

    // Ends a COPY through the client: data the server offers is read and
    // dropped, data it asks for is refused. False when the connection failed.
    bool EndCopy(ExecStatusType S) {
        if (S != PGRES_COPY_OUT && PQputCopyEnd(FConn.get(), "COPY from the client is not supported") < 0)
            return false;
        if (S == PGRES_COPY_IN) return true;
        char* Buf = nullptr;
        int N;
        while ((N = PQgetCopyData(FConn.get(), &Buf, 0)) > 0) PQfreemem(Buf);
        return N == -1;
    }

    [[noreturn]] void Fail(const PGresult* R, std::string Message = {}) {
        FInfoCache.clear();
        TPgFailure F;
        F.Message = std::move(Message);
        F.Lost = PQstatus(FConn.get()) != CONNECTION_OK;
        if (F.Lost) FBroken = true;
        Raise(FConn.get(), R, F);
    }

    TConnHandle FConn;
    std::string FDisplay;
    bool FBroken = false;
    bool FTransaction = false;   // the application's
    std::unordered_map<std::string, TDbTableInfo> FInfoCache;
    std::unordered_map<std::string, std::string> FPrepared;   // statement text to its name
    uint64_t FPreparedSerial = 0;
    PGcancel* FCancel;
    std::unique_ptr<TReadAhead> FAhead;
};

std::string DescribeKeywords(const TDbConnectParams& P) {
    std::string S;
    for (auto& [K, V] : P.Keywords) {
        if (K == "dbname" && IsPostgresUri(V)) return RedactUri(V);
        if (K == "host" || K == "port" || K == "dbname" || K == "user") {
            if (!S.empty()) S += " ";
            S += K + "=" + V;
        }
    }
    return S.empty() ? std::string("PostgreSQL") : S;
}

} // namespace

// ---- Entry -------------------------------------------------------------------------------

std::vector<std::string>& PostgresFoldCollations() {
    // pg_c_utf8 is the server's own (from version 17), the others glibc's.
    static std::vector<std::string> Names{"pg_c_utf8", "C.utf8", "C.UTF-8"};
    return Names;
}

std::shared_ptr<TDbConnection> OpenPostgresConnection(const TDbConnectParams& Params) {
    std::vector<const char*> Keys, Values;
    // A connection attempt never hangs, and a server that vanished from the
    // network is noticed within about two minutes; the caller's own settings
    // (given after these) win.
    for (auto [K, V] : {std::pair{"connect_timeout", "10"}, std::pair{"keepalives_idle", "60"},
                        std::pair{"keepalives_interval", "10"}, std::pair{"keepalives_count", "6"}}) {
        Keys.push_back(K);
        Values.push_back(V);
    }
    for (auto& [K, V] : Params.Keywords) {
        Keys.push_back(K.c_str());
        Values.push_back(V.c_str());
    }
    Keys.push_back(nullptr);
    Values.push_back(nullptr);
    std::string Display = DescribeKeywords(Params);
    TConnHandle C(PQconnectdbParams(Keys.data(), Values.data(), 1));
    if (!C || PQstatus(C.get()) != CONNECTION_OK) {
        // libpq keeps the server's SQLSTATE of a refused connect to itself,
        // so the failure takes the client's code for it.
        TPgFailure F;
        F.Context = "Cannot connect to " + Display;
        F.Message = C ? std::string() : "out of memory";
        F.ClientState = "08001";   // sqlclient_unable_to_establish_sqlconnection
        Raise(C.get(), nullptr, F);
    }
    // The platform's text is UTF-8: the server converts to and from the
    // database's own encoding, whatever the client's environment asks for.
    if (PQsetClientEncoding(C.get(), "UTF8") != 0) {
        TPgFailure F;
        F.Context = "Cannot speak UTF-8 with " + Display;
        Raise(C.get(), nullptr, F);
    }
    PQsetNoticeProcessor(C.get(), IgnoreNotice, nullptr);
    return std::make_shared<TPgConnection>(std::move(C), Display);
}

} // namespace platform
