// The SQLite driver: a file database on this machine, through the SQLite C
// API.
//
// Sections: handles and errors; type mapping; cursor; connection; entry.
//
// Connections switch double-quoted string literals off, so "Name" is always a
// name and a misspelt one is an error rather than a text constant. Prepared
// statements are kept per connection and reused: datasets send the same few
// statements again and again while they navigate.

#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <unordered_map>
#include <utility>

#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"
#include "platform/db/DBDialectInternal.h"
#include "platform/db/DriversInternal.h"

namespace platform {

namespace {

// ---- Handles and errors ----------------------------------------------------------

struct TDbCloser {
    void operator()(sqlite3* Db) const { sqlite3_close_v2(Db); }
};
struct TStmtFinalizer {
    void operator()(sqlite3_stmt* S) const { sqlite3_finalize(S); }
};
using TDbHandle = std::unique_ptr<sqlite3, TDbCloser>;
using TStmtHandle = std::unique_ptr<sqlite3_stmt, TStmtFinalizer>;

// The one place where SQLite's failures become the platform's exception:
// What a tick raised inside the progress handler, where it cannot pass
// through SQLite: it stops the statement (unless the statement cannot stop)
// and is raised when the statement ends.
std::exception_ptr& TickFailure() {
    thread_local std::exception_ptr E;
    return E;
}

void RaiseTickFailure() {
    if (std::exception_ptr E = std::exchange(TickFailure(), nullptr)) std::rethrow_exception(E);
}

// SQLite's message and its extended result code (SQLITE_CONSTRAINT_UNIQUE
// rather than SQLITE_CONSTRAINT). Message stands in for SQLite's own when
// the driver words a failure that SQLite reports in its own way. A
// statement stopped at a tick raises what the tick raised, or EDbCancelled
// when the user stopped it.
[[noreturn]] void Raise(sqlite3* Db, int Rc, const std::string& Context = {}, const std::string& Message = {}) {
    RaiseTickFailure();
    if ((Rc & 0xff) == SQLITE_INTERRUPT) throw EDbCancelled();
    int Code = Rc;
    if (Db) {
        int Extended = sqlite3_extended_errcode(Db);
        if ((Extended & 0xff) == (Rc & 0xff)) Code = Extended;
    }
    std::string Msg = !Message.empty() ? Message : Db ? sqlite3_errmsg(Db) : sqlite3_errstr(Rc);
    if (!Context.empty()) Msg = Context + ": " + Msg;
    throw EDatabaseError(Msg, {}, Code);
}

} // namespace

// ---- Type mapping ----------------------------------------------------------------
//
// SQLite declares column types freely and stores by affinity. Known type names
// are taken first, then SQLite's affinity rules decide:
//
//   declared type                              field type
//   ----------------------------------------   ------------------------------
//   INTEGER PRIMARY KEY of a rowid table       ftAutoInc (set by TableInfo)
//   BOOLEAN, BOOL                              ftBoolean
//   DATE                                       ftDate
//   TIME                                       ftTime
//   DATETIME, TIMESTAMP                        ftDateTime
//   MONEY, CURRENCY                            ftCurrency
//   DECIMAL(p,s), NUMERIC(p,s), NUMERIC        ftBCD (Size = scale)
//   UUID, GUID                                 ftGuid
//   contains "INT": BIGINT, INT8               ftLargeint
//                   SMALLINT, INT2, TINYINT    ftSmallint
//                   INT, INTEGER, MEDIUMINT..  ftInteger
//   contains "CHAR", "CLOB" or "TEXT":
//                   CHAR(n), NCHAR(n)          ftFixedChar (Size = n)
//                   CLOB                       ftMemo
//                   TEXT, VARCHAR(n), ...      ftString (Size = n or 0)
//   contains "BLOB"                            ftBlob
//   no declared type                           ftVariant (holds any value)
//   contains "REAL", "FLOA" or "DOUB"          ftFloat
//   anything else (NUMERIC affinity)           ftFloat
//
// A result column with no declared type (an expression) takes the type of
// its first value: integer ftLargeint, real ftFloat, text ftString, blob
// ftBlob, NULL ftString.

TFieldType SqliteFieldType(const std::string& DeclaredType, int& Size) {
    Size = 0;
    std::string T = UpperCase(Trim(DeclaredType));
    std::string Base = T;
    int Args[2] = {0, 0};
    int NArgs = 0;
    if (auto P = T.find('('); P != std::string::npos) {
        Base = Trim(T.substr(0, P));
        std::string Inside = T.substr(P + 1);
        size_t Pos = 0;
        while (NArgs < 2 && Pos < Inside.size()) {
            size_t End = Inside.find_first_of(",)", Pos);
            if (End == std::string::npos) End = Inside.size();
            Args[NArgs++] = StrToIntDef(Trim(Inside.substr(Pos, End - Pos)), 0);
            if (End >= Inside.size() || Inside[End] == ')') break;
            Pos = End + 1;
        }
    }
    auto Has = [&](const char* S) { return Base.find(S) != std::string::npos; };
    if (Base == "BOOLEAN" || Base == "BOOL") return TFieldType::ftBoolean;
    if (Base == "DATE") return TFieldType::ftDate;
    if (Base == "TIME") return TFieldType::ftTime;
    if (Base == "DATETIME" || Base == "TIMESTAMP") return TFieldType::ftDateTime;
    if (Base == "MONEY" || Base == "CURRENCY") return TFieldType::ftCurrency;
    if (Base == "DECIMAL" || Base == "NUMERIC") {
        Size = NArgs >= 2 ? Args[1] : 0;
        return TFieldType::ftBCD;
    }
    if (Base == "UUID" || Base == "GUID") return TFieldType::ftGuid;
    if (Has("INT")) {
        if (Base == "BIGINT" || Base == "INT8" || Base == "UNSIGNED BIG INT") return TFieldType::ftLargeint;
        if (Base == "SMALLINT" || Base == "INT2" || Base == "TINYINT") return TFieldType::ftSmallint;
        return TFieldType::ftInteger;
    }
    if (Has("CHAR") || Has("CLOB") || Has("TEXT")) {
        Size = NArgs >= 1 ? Args[0] : 0;
        if (Base == "CHAR" || Base == "NCHAR" || Base == "CHARACTER" || Base == "NATIVE CHARACTER")
            return TFieldType::ftFixedChar;
        if (Base == "CLOB") return TFieldType::ftMemo;
        return TFieldType::ftString;
    }
    if (Has("BLOB")) return TFieldType::ftBlob;
    if (Base.empty()) return TFieldType::ftVariant;
    return TFieldType::ftFloat;
}

namespace {

TFieldType StorageClassType(int ColumnType) {
    switch (ColumnType) {
    case SQLITE_INTEGER: return TFieldType::ftLargeint;
    case SQLITE_FLOAT: return TFieldType::ftFloat;
    case SQLITE_BLOB: return TFieldType::ftBlob;
    default: return TFieldType::ftString;
    }
}

void Bind(sqlite3* Db, sqlite3_stmt* S, const TDbParams& Params) {
    int N = sqlite3_bind_parameter_count(S);
    if (int(Params.size()) != N)
        throw EDatabaseError("The statement takes " + std::to_string(N) + " parameters, " +
                             std::to_string(Params.size()) + " given.");
    for (int I = 0; I < N; ++I) {
        const TDbValue& V = Params[size_t(I)];
        int Rc = SQLITE_OK;
        switch (V.Kind()) {
        case TDbValueKind::Null: Rc = sqlite3_bind_null(S, I + 1); break;
        case TDbValueKind::Integer: Rc = sqlite3_bind_int64(S, I + 1, V.AsInteger()); break;
        case TDbValueKind::Float: Rc = sqlite3_bind_double(S, I + 1, V.AsFloat()); break;
        case TDbValueKind::Text:
            Rc = sqlite3_bind_text64(S, I + 1, V.AsText().data(), V.AsText().size(), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        case TDbValueKind::Blob:
            Rc = sqlite3_bind_blob64(S, I + 1, V.AsText().data(), V.AsText().size(), SQLITE_TRANSIENT);
            break;
        }
        if (Rc != SQLITE_OK) Raise(Db, Rc);
    }
}

// One call into the statement per column: the value object is read
// directly (the connection serves one thread, so its unprotected value is
// safe to read), sparing the per-call checks of the column functions. Text,
// the most common kind of a walk's values, is tested first.
inline void ReadValue(sqlite3_stmt* S, int I, TDbValue& V) {
    sqlite3_value* X = sqlite3_column_value(S, I);
    const int Type = sqlite3_value_type(X);
    if (Type == SQLITE_TEXT) [[likely]] {
        const unsigned char* P = sqlite3_value_text(X);
        const int N = sqlite3_value_bytes(X);
        V.SetText(reinterpret_cast<const char*>(P), size_t(N));
    } else if (Type == SQLITE_INTEGER) {
        V.SetInteger(sqlite3_value_int64(X));
    } else if (Type == SQLITE_FLOAT) {
        V.SetFloat(sqlite3_value_double(X));
    } else if (Type == SQLITE_NULL) {
        V.SetNull();
    } else {
        const void* P = sqlite3_value_blob(X);
        const int N = sqlite3_value_bytes(X);
        V = TDbValue::Blob(std::string(static_cast<const char*>(P), size_t(N)));
    }
}

class TSqliteConnection;

// ---- Cursor ------------------------------------------------------------------------

class TSqliteCursor : public TDbCursor {
public:
    // Key: the statement's entry in the connection's cache, or nullptr.
    TSqliteCursor(std::shared_ptr<TSqliteConnection> C, TStmtHandle* Key, TStmtHandle S);
    ~TSqliteCursor() override;
    // Public here: the driver reads its own catalogue queries directly.
    int ColumnCount() const override { return sqlite3_column_count(FStmt.get()); }
    const TDbColumnInfo& Column(int I) const override {
        if (FColumns.empty()) const_cast<TSqliteCursor*>(this)->DescribeColumns();
        return FColumns.at(size_t(I));
    }
    bool Next(TDbRow& Row) override;
    // Steps to the first row before anyone asks for the columns: a kept
    // statement whose table changed is prepared again by its first step,
    // and only then describes the table as it now is.
    void Start() {
        FPending = Step() == SQLITE_ROW;
        FStarted = true;
    }

private:
    // Worked out on demand: a page of a table never needs it.
    void DescribeColumns();
    // Sizes Row to the statement's columns, known from its first row.
    [[gnu::noinline]] void Shape(TDbRow& Row);
    // A row (SQLITE_ROW), or the end of the statement, where a failure is
    // raised.
    [[gnu::always_inline]] inline int Step();
    [[gnu::noinline]] int Ended(int Rc);
    std::shared_ptr<TSqliteConnection> FConn;
    TStmtHandle* FKey;
    TStmtHandle FStmt;
    std::vector<TDbColumnInfo> FColumns;
    bool FPending = false;   // a row stepped to while reading the column types
    bool FStarted = false;
    bool FDone = false;
    int FWidth = -1;         // columns of a row, once stepped
};

// ---- Connection ----------------------------------------------------------------------

TDbCapabilities SqliteCapabilities() {
    TDbCapabilities C;
    C.Local = true;
    C.NullsSortFirst = true;
    C.Batches = true;
    C.ParamMarker = '?';
    return C;
}

// ---- Dialect -------------------------------------------------------------------------

// A text taken literally, as a GLOB pattern.
std::string GlobLiteral(const std::string& S) {
    std::string R;
    R.reserve(S.size());
    for (char C : S) {
        if (C == '*' || C == '?' || C == '[')
            R += std::string("[") + C + "]";
        else
            R += C;
    }
    return R;
}

// A LIKE pattern (backslash escapes) as a GLOB pattern: LIKE here ignores
// the case of a to z, GLOB never does.
std::string GlobPattern(const std::string& Like) {
    std::string G;
    G.reserve(Like.size());
    for (size_t I = 0; I < Like.size(); ++I) {
        char C = Like[I];
        if (C == '\\' && I + 1 < Like.size()) {
            G += GlobLiteral(std::string(1, Like[++I]));
        } else if (C == '%') {
            G += '*';
        } else if (C == '_') {
            G += '?';
        } else {
            G += GlobLiteral(std::string(1, C));
        }
    }
    return G;
}

class TSqliteDialect final : public TDbDialect {
public:
    // The connection registers its own upper(), which folds every letter.
    TSqlFragment Fold(const TDbCapabilities&, const TSqlFragment& Text) const override {
        TSqlFragment F("upper(");
        F << Text << ")";
        return F;
    }
    TSqlFragment Contains(const TSqlFragment& Haystack, const TSqlFragment& Needle) const override {
        TSqlFragment F("instr(");
        F << Haystack << ", " << Needle << ") > 0";
        return F;
    }
    TSqlFragment MatchesCase(const TSqlFragment& Text, const std::string& Like, bool Negated) const override {
        TSqlFragment F;
        F << Text << (Negated ? " NOT" : "") << " GLOB ";
        F.Bind(TDbValue::Text(GlobPattern(Like)));
        return F;
    }
    // Text compares under the column's declared collation, as it always has.
    std::string ComparisonCollation(bool) const override { return ""; }
    // A column may compare ignoring case (NOCASE).
    std::string ByteCollation() const override { return " COLLATE BINARY"; }
    // A column whose type gives it text affinity keeps every value as
    // text, so a range of texts holds all its matches.
    bool PrefixRange(const std::string& TypeName, const std::string&, bool) const override {
        const std::string T = UpperCase(TypeName);
        return T.find("CHAR") != std::string::npos || T.find("CLOB") != std::string::npos ||
               T.find("TEXT") != std::string::npos;
    }
    // A column compares a text by its affinity: it may hold that very text
    // beside its numbers.
    bool StrictTypes() const override { return false; }
    // Its collations (BINARY, NOCASE, RTRIM) all do.
    bool PrefixSortsFirst() const override { return true; }
    // Preparing a statement tells its columns without running it.
    bool OpenRuns() const override { return false; }
    TSqlFragment ColumnNamed(const std::string& Table, const std::string& Name) const override {
        size_t Dot = Table.find('.');
        TSqlFragment Q("SELECT COUNT(*) FROM pragma_table_info(");
        Q.Bind(TDbValue::Text(Dot == std::string::npos ? Table : Table.substr(Dot + 1)));
        if (Dot != std::string::npos) {
            Q << ", ";
            Q.Bind(TDbValue::Text(Table.substr(0, Dot)));
        }
        Q << ") WHERE name = ";
        Q.Bind(TDbValue::Text(Name));
        Q << " COLLATE NOCASE";
        return Q;
    }
    // IS compares as = does, by the column's affinity, and takes NULL as a value.
    TSqlFragment SameValue(const std::string& Column, const TDbColumnInfo&, const TDbValue& V) const override {
        TSqlFragment F;
        F << Column << " IS ";
        F.Bind(V);
        return F;
    }
    bool LockFailure(const EDatabaseError& E) const override {
        return (E.ResultCode() & 0xff) == SQLITE_BUSY || (E.ResultCode() & 0xff) == SQLITE_LOCKED;
    }
    bool ConstraintFailure(const EDatabaseError& E) const override {
        return (E.ResultCode() & 0xff) == SQLITE_CONSTRAINT;
    }
    // The value list's own statement, its names quoted as written.
    std::string DistinctValues(const std::string& Written, const std::string&, const std::string& Table) const override {
        return "SELECT DISTINCT ValueTable." + Quote(Written) + " ValueField FROM " + Quote(Table) +
               " ValueTable ORDER BY ValueField";
    }
};

} // namespace

const TDbDialect& SqliteDialect() {
    static const TSqliteDialect D;
    return D;
}

namespace {

class TSqliteConnection : public TDbConnection, public std::enable_shared_from_this<TSqliteConnection> {
public:
    TSqliteConnection(TDbHandle Db, std::string Path)
        : TDbConnection(SqliteCapabilities(), SqliteDialect()), FDb(std::move(Db)), FPath(std::move(Path)) {}
    ~TSqliteConnection() override {
        FCache.clear();   // statements before the database handle
    }

    bool IsBroken() const override { return false; }
    std::string DisplayName() const override { return FPath; }

    int64_t Execute(const std::string& Sql, const TDbParams& Params) override {
        SchemaMayHaveChanged();
        // Some failures (a full disk, no memory) make SQLite roll the whole
        // transaction back, and the application's own COMMIT or ROLLBACK
        // ends it: what follows must not commit statement by statement while
        // the application believes it is in a transaction.
        if (FTransaction && sqlite3_get_autocommit(Db())) throw EDatabaseError(KEnded + " Roll back and begin again.");
        if (Params.empty()) return ExecuteScript(Sql);
        TStmtHandle* Key = nullptr;
        TStmtHandle S = Take(Sql, &Key);
        LeaveReadBatch(S.get());
        Bind(Db(), S.get(), Params);
        int Rc = StepToEnd(S.get());
        if (Rc != SQLITE_DONE) {
            sqlite3_reset(S.get());
            Give(Key, std::move(S));
            Raise(Db(), Rc);
        }
        Give(Key, std::move(S));
        RaiseTickFailure();
        return sqlite3_changes64(Db());
    }

    std::unique_ptr<TDbCursor> OpenCursor(const std::string& Sql, const TDbParams& Params) override {
        return Query(Sql, Params);
    }

    std::unique_ptr<TSqliteCursor> Query(const std::string& Sql, const TDbParams& Params) {
        TStmtHandle* Key = nullptr;
        TStmtHandle S = Take(Sql, &Key);
        LeaveReadBatch(S.get());
        try {
            Bind(Db(), S.get(), Params);
        } catch (...) {
            Give(Key, std::move(S));
            throw;
        }
        auto C = std::make_unique<TSqliteCursor>(shared_from_this(), Key, std::move(S));
        C->Start();
        return C;
    }

    // Kept per table, since a dataset asks at every Open and each statement
    // of its own costs a round of file locking. The copy is dropped whenever
    // the schema may have changed: any statement this connection executes,
    // any failed statement, and any statement SQLite had to prepare again
    // because another connection changed the schema.
    TDbTableInfo TableInfo(const std::string& Table) override {
        auto It = FInfoCache.find(Table);
        if (It != FInfoCache.end()) return It->second;
        TDbTableInfo Info = ReadTableInfo(Table);
        if (FInfoCache.size() > 256) FInfoCache.clear();
        FInfoCache.emplace(Table, Info);
        return Info;
    }

    void SchemaMayHaveChanged() { FInfoCache.clear(); }

    // Each statement outside a transaction takes and drops the file lock and
    // checks for a journal; a batch does that once.
    void BeginBatch() override {
        if (FBatchDepth++ > 0) return;
        if (FTransaction || !sqlite3_get_autocommit(Db()) || AnyStatementBusy()) return;
        if (RunOwn(KBegin) == SQLITE_OK) FBatchOpen = true;
    }

    // A statement that writes ends the batch's transaction first: it then
    // commits as it ends and reports a commit that fails, where the batch's
    // end could only roll it back unheard.
    void LeaveReadBatch(sqlite3_stmt* S) {
        if (!FBatchOpen || sqlite3_stmt_readonly(S)) return;
        FBatchOpen = false;
        if (RunOwn(KCommit) != SQLITE_OK) sqlite3_exec(Db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }

    void EndBatch() noexcept override {
        if (FBatchDepth == 0 || --FBatchDepth > 0 || !FBatchOpen) return;
        FBatchOpen = false;
        if (RunOwn(KCommit) != SQLITE_OK) sqlite3_exec(Db(), "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // The application's transaction. A batch's read transaction open at
    // Begin (a handler called inside a dataset operation) becomes the
    // application's: the batch then ends without a commit.
    void Begin() override {
        if (FBatchOpen) {
            FBatchOpen = false;
            FTransaction = true;
            return;
        }
        if (!sqlite3_get_autocommit(Db()))
            throw EDatabaseError("A transaction begun by a statement of the application's is open on " + FPath + ".");
        int Rc = RunOwn(KBegin);
        if (Rc != SQLITE_OK) Raise(Db(), Rc, "Cannot begin a transaction");
        FTransaction = true;
    }

    // A failed COMMIT (a lock another connection holds, a full disk) would
    // leave the transaction open; it is rolled back, so that a failed commit
    // means the same on every database: nothing written, no transaction.
    void Commit() override {
        FTransaction = false;
        if (sqlite3_get_autocommit(Db())) throw EDatabaseError(KEnded + " This commit made nothing.");
        int Rc = RunOwn(KCommit);
        if (Rc == SQLITE_OK) return;
        int Code = sqlite3_extended_errcode(Db());
        if ((Code & 0xff) != (Rc & 0xff)) Code = Rc;
        std::string Msg = sqlite3_errmsg(Db());
        if (!sqlite3_get_autocommit(Db())) RunOwn(KRollback);
        throw EDatabaseError(Msg + "; the transaction was rolled back.", {}, Code);
    }

    void Rollback() override {
        FTransaction = false;
        if (sqlite3_get_autocommit(Db())) return;   // the database has rolled it back already
        int Rc = RunOwn(KRollback);
        if (Rc == SQLITE_OK) return;
        FTransaction = !sqlite3_get_autocommit(Db());
        Raise(Db(), Rc, "Cannot roll the transaction back");
    }

    bool InTransaction() const override { return FTransaction; }

    TDbTableInfo ReadTableInfo(const std::string& Table) {
        auto [Schema, Name] = SplitName(Table);
        TDbTableInfo Info;
        bool IsTable = false, IsView = false, WithoutRowId = false, Found = false;
        {
            auto C = Query("SELECT type, wr FROM pragma_table_list WHERE name = ?1 COLLATE NOCASE"
                                " AND (?2 IS NULL OR schema = ?2 COLLATE NOCASE)",
                                {TDbValue::Text(Name), Schema.empty() ? TDbValue() : TDbValue::Text(Schema)});
            TDbRow R;
            if (C->Next(R)) {
                Found = true;
                IsTable = R[0].AsText() == "table";
                IsView = R[0].AsText() == "view";
                WithoutRowId = R[1].AsInteger() != 0;
            }
        }
        // Told by the standard's code for an undefined table, as a server tells it.
        if (!Found) throw EDatabaseError("no such table: " + Table, "42P01", SQLITE_ERROR);
        Info.IsView = IsView;
        // The extended list holds generated columns too (hidden 2 and 3);
        // the hidden columns of a virtual table (1) stay out.
        std::string Sql = Schema.empty()
            ? "SELECT name, type, \"notnull\", pk, dflt_value IS NOT NULL, hidden FROM pragma_table_xinfo(?1)"
              " WHERE hidden <> 1"
            : "SELECT name, type, \"notnull\", pk, dflt_value IS NOT NULL, hidden FROM pragma_table_xinfo(?1, ?2)"
              " WHERE hidden <> 1";
        TDbParams P{TDbValue::Text(Name)};
        if (!Schema.empty()) P.push_back(TDbValue::Text(Schema));
        std::vector<std::pair<int64_t, int>> Pk;
        {
            auto C = Query(Sql, P);
            TDbRow R;
            while (C->Next(R)) {
                TDbColumnInfo Col;
                Col.Name = R[0].AsText();
                Col.TypeName = R[1].AsText();
                Col.DataType = SqliteFieldType(Col.TypeName, Col.Size);
                Col.NotNull = R[2].AsInteger() != 0;
                Col.HasDefault = R[4].AsInteger() != 0;
                Col.Generated = R[5].AsInteger() >= 2;
                if (R[3].AsInteger() > 0) Pk.emplace_back(R[3].AsInteger(), int(Info.Columns.size()));
                Info.Columns.push_back(std::move(Col));
            }
        }
        for (auto& Col : Info.Columns) {
            const char* Coll = nullptr;
            if (sqlite3_table_column_metadata(Db(), Schema.empty() ? nullptr : Schema.c_str(), Name.c_str(),
                                              Col.Name.c_str(), nullptr, &Coll, nullptr, nullptr,
                                              nullptr) == SQLITE_OK)
                Col.ByteOrder = Coll && SameText(Coll, "BINARY");
        }
        std::sort(Pk.begin(), Pk.end());
        for (auto& [Pos, Col] : Pk) Info.PrimaryKey.push_back(Col);
        if (IsTable && !WithoutRowId) {
            for (const char* Candidate : {"rowid", "_rowid_", "oid"}) {
                bool Shadowed = false;
                for (auto& Col : Info.Columns)
                    if (SameText(Col.Name, Candidate)) Shadowed = true;
                if (!Shadowed) {
                    Info.RowIdName = Candidate;
                    break;
                }
            }
            // INTEGER PRIMARY KEY is the rowid itself.
            if (Info.PrimaryKey.size() == 1) {
                auto& Col = Info.Columns[size_t(Info.PrimaryKey[0])];
                if (UpperCase(Trim(Col.TypeName)) == "INTEGER") {
                    Col.DataType = TFieldType::ftAutoInc;
                    Col.NotNull = true;
                    Col.HasDefault = true;
                    Info.RowIdName.clear();
                }
            }
        }
        return Info;
    }

    std::vector<TDbIndexInfo> Indexes(const std::string& Table) override {
        TDbTableInfo Info = TableInfo(Table);
        auto [Schema, Name] = SplitName(Table);
        std::vector<TDbIndexInfo> Result;
        if (Info.PrimaryKey.size() == 1 &&
            Info.Columns[size_t(Info.PrimaryKey[0])].DataType == TFieldType::ftAutoInc) {
            TDbIndexInfo Pk;
            Pk.Name = "PRIMARY";
            Pk.Fields.push_back(Info.Columns[size_t(Info.PrimaryKey[0])].Name);
            Pk.Primary = Pk.Unique = true;
            Result.push_back(std::move(Pk));
        }
        TDbParams P{TDbValue::Text(Name)};
        if (!Schema.empty()) P.push_back(TDbValue::Text(Schema));
        std::vector<TDbIndexInfo> List;
        {
            auto C = Query(Schema.empty() ? "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?1)"
                                               : "SELECT name, \"unique\", origin, partial FROM pragma_index_list(?1, ?2)",
                                P);
            TDbRow R;
            while (C->Next(R)) {
                TDbIndexInfo I;
                I.Name = R[0].AsText();
                I.Unique = R[1].AsInteger() != 0;
                I.Primary = R[2].AsText() == "pk";
                I.Partial = R[3].AsInteger() != 0;
                List.push_back(std::move(I));
            }
        }
        for (auto& I : List) {
            TDbParams Q{TDbValue::Text(I.Name)};
            if (!Schema.empty()) Q.push_back(TDbValue::Text(Schema));
            auto C = Query(Schema.empty()
                                    ? "SELECT cid, name, \"desc\", coll FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno"
                                    : "SELECT cid, name, \"desc\", coll FROM pragma_index_xinfo(?1, ?2) WHERE key = 1 ORDER BY seqno",
                                Q);
            TDbRow R;
            bool Expression = false;
            while (C->Next(R)) {
                if (R[0].AsInteger() < 0) {
                    Expression = true;   // an expression or the rowid: no field list
                    continue;
                }
                if (I.Fields.empty()) {
                    I.Descending = R[2].AsInteger() != 0;
                    I.CaseInsensitive = SameText(R[3].AsText(), "NOCASE");
                }
                I.Fields.push_back(R[1].AsText());
            }
            if (!Expression && !I.Fields.empty()) Result.push_back(std::move(I));
        }
        std::stable_sort(Result.begin(), Result.end(), [](const TDbIndexInfo& A, const TDbIndexInfo& B) {
            if (A.Primary != B.Primary) return A.Primary;
            return CompareText(A.Name, B.Name) < 0;
        });
        return Result;
    }

    sqlite3* Db() const { return FDb.get(); }

    // A prepared statement for Sql, from the cache when one is idle. The
    // cache's entries stay put while their statement is out, so taking and
    // giving back costs one lookup and no allocation; Key gets the entry's
    // slot (nullptr when the statement is not cached) for Give.
    TStmtHandle Take(const std::string& Sql, TStmtHandle** Key = nullptr) {
        auto It = FCache.find(Sql);
        if (It != FCache.end() && It->second) {
            if (Key) *Key = &It->second;
            return std::move(It->second);
        }
        sqlite3_stmt* S = nullptr;
        const char* Tail = nullptr;
        int Rc = sqlite3_prepare_v3(Db(), Sql.c_str(), int(Sql.size()), SQLITE_PREPARE_PERSISTENT, &S, &Tail);
        TStmtHandle H(S);
        if (Rc != SQLITE_OK) {
            SchemaMayHaveChanged();
            Raise(Db(), Rc);
        }
        if (!H) throw EDatabaseError("The statement is empty.");
        if (Tail && *Tail) {
            std::string Rest = Trim(Tail);
            if (!Rest.empty() && Rest != ";")
                throw EDatabaseError("Only one statement can be run with parameters or as a query.");
        }
        if (Key) {
            *Key = nullptr;
            if (It == FCache.end() && FCache.size() < 64) It = FCache.emplace(Sql, nullptr).first;
            if (It != FCache.end()) *Key = &It->second;
        }
        return H;
    }

    // Back into the cache, reset: into its entry when it has one and the
    // entry is free, else finalised.
    void Give(TStmtHandle* Key, TStmtHandle S) {
        if (sqlite3_stmt_status(S.get(), SQLITE_STMTSTATUS_REPREPARE, 1) > 0) SchemaMayHaveChanged();
        sqlite3_reset(S.get());
        sqlite3_clear_bindings(S.get());
        if (Key && !*Key) *Key = std::move(S);
    }

    // Runs one of the connection's own statements without parameters or rows
    // (BEGIN, COMMIT), prepared once.
    int RunOwn(const std::string& Sql) {
        TStmtHandle* Key = nullptr;
        TStmtHandle S;
        try {
            S = Take(Sql, &Key);
        } catch (const EDatabaseError&) {
            return SQLITE_ERROR;
        }
        int Rc = sqlite3_step(S.get());
        Give(Key, std::move(S));
        return Rc == SQLITE_DONE ? SQLITE_OK : Rc;
    }

    // A write inside a transaction stops only by undoing the whole
    // transaction (SQLite rolls it back when such a statement is stopped),
    // so it runs to its end; every other statement can stop at a tick.
    bool CanStop() const { return !FWriteInTransaction; }

private:
    int StepToEnd(sqlite3_stmt* S) {
        bool Was = FWriteInTransaction;
        FWriteInTransaction = Was || (!sqlite3_stmt_readonly(S) && !sqlite3_get_autocommit(Db()));
        int Rc;
        while ((Rc = sqlite3_step(S)) == SQLITE_ROW) {}
        FWriteInTransaction = Was;
        return Rc;
    }

    bool AnyStatementBusy() const {
        for (sqlite3_stmt* S = sqlite3_next_stmt(Db(), nullptr); S; S = sqlite3_next_stmt(Db(), S))
            if (sqlite3_stmt_busy(S)) return true;
        return false;
    }

    static std::pair<std::string, std::string> SplitName(const std::string& Table) {
        auto P = Table.find('.');
        if (P == std::string::npos) return {std::string(), Table};
        return {Table.substr(0, P), Table.substr(P + 1)};
    }

    int64_t ExecuteScript(const std::string& Sql) {
        const char* P = Sql.c_str();
        const char* End = P + Sql.size();
        while (P < End) {
            sqlite3_stmt* Raw = nullptr;
            const char* Tail = nullptr;
            int Rc = sqlite3_prepare_v2(Db(), P, int(End - P), &Raw, &Tail);
            TStmtHandle S(Raw);
            if (Rc != SQLITE_OK) Raise(Db(), Rc);
            P = Tail;
            if (!S) continue;   // white space or a comment
            LeaveReadBatch(S.get());
            Rc = StepToEnd(S.get());
            if (Rc != SQLITE_DONE) Raise(Db(), Rc);
            RaiseTickFailure();
        }
        return sqlite3_changes64(Db());
    }

    const std::string KBegin = "BEGIN", KCommit = "COMMIT", KRollback = "ROLLBACK";
    const std::string KEnded = "The transaction has ended already: the database rolled it back when a statement "
                               "failed, or a statement of the application's ended it.";
    TDbHandle FDb;
    std::string FPath;
    std::unordered_map<std::string, TStmtHandle> FCache;
    std::unordered_map<std::string, TDbTableInfo> FInfoCache;
    int FBatchDepth = 0;
    bool FBatchOpen = false;
    bool FTransaction = false;   // the application's
    bool FWriteInTransaction = false;
};

TSqliteCursor::TSqliteCursor(std::shared_ptr<TSqliteConnection> C, TStmtHandle* Key, TStmtHandle S)
    : FConn(std::move(C)), FKey(Key), FStmt(std::move(S)) {}

void TSqliteCursor::DescribeColumns() {
    int N = sqlite3_column_count(FStmt.get());
    FColumns.resize(size_t(N));
    bool Untyped = false;
    for (int I = 0; I < N; ++I) {
        auto& Col = FColumns[size_t(I)];
        const char* Name = sqlite3_column_name(FStmt.get(), I);
        Col.Name = Name ? Name : "";
        const char* Decl = sqlite3_column_decltype(FStmt.get(), I);
        if (Decl) {
            Col.TypeName = Decl;
            Col.DataType = SqliteFieldType(Col.TypeName, Col.Size);
        } else {
            Untyped = true;
        }
    }
    if (!Untyped) return;
    // An expression takes the type of its value in the first row (or the
    // row the cursor stands on).
    if (!FStarted) FPending = Step() == SQLITE_ROW;
    bool OnRow = FPending || (FStarted && !FDone);
    for (int I = 0; I < N; ++I) {
        auto& Col = FColumns[size_t(I)];
        if (Col.TypeName.empty())
            Col.DataType = OnRow ? StorageClassType(sqlite3_column_type(FStmt.get(), I)) : TFieldType::ftString;
    }
}

TSqliteCursor::~TSqliteCursor() {
    if (FStmt) FConn->Give(FKey, std::move(FStmt));
}


int TSqliteCursor::Ended(int Rc) {
    FDone = true;
    if (Rc != SQLITE_DONE) {
        sqlite3_reset(FStmt.get());
        FConn->SchemaMayHaveChanged();
        Raise(FConn->Db(), Rc);
    }
    return Rc;
}

void TSqliteCursor::Shape(TDbRow& Row) {
    // The statement's shape is settled by its first step (a kept statement
    // whose table changed is prepared again there), so it is asked once.
    if (FWidth < 0) FWidth = sqlite3_column_count(FStmt.get());
    Row.resize(size_t(FWidth));
}

inline int TSqliteCursor::Step() {
    int Rc = sqlite3_step(FStmt.get());
    if (Rc == SQLITE_ROW) [[likely]]
        return Rc;
    return Ended(Rc);
}

// One function from the step to the last column: a page of a walk calls it
// for every row.
bool TSqliteCursor::Next(TDbRow& Row) {
    sqlite3_stmt* S = FStmt.get();
    if (FPending) [[unlikely]] {
        FPending = false;
    } else {
        FStarted = true;
        if (FDone || Step() != SQLITE_ROW) [[unlikely]]
            return false;
    }
    if (Row.size() != size_t(FWidth)) [[unlikely]]
        Shape(Row);
    // Held in locals: the calls into SQLite would have them read again
    // for every column.
    TDbValue* V = Row.data();
    const int Width = FWidth;
    for (int I = 0; I < Width; ++I) ReadValue(S, I, V[I]);
    return true;
}

} // namespace

// ---- Entry -------------------------------------------------------------------------------

namespace {

// upper() as velt ignores case: every letter by Unicode's simple uppercase
// mapping, where SQLite's own changes a to z only. Registered on every
// connection, so that SQL an application writes itself (an fkSQL filter)
// means what velt's own filters and Locate mean.
void SqlUpper(sqlite3_context* Ctx, int, sqlite3_value** Argv) {
    if (sqlite3_value_type(Argv[0]) == SQLITE_NULL) return;   // the result stays NULL
    const unsigned char* P = sqlite3_value_text(Argv[0]);
    const int N = sqlite3_value_bytes(Argv[0]);
    if (!P) {
        sqlite3_result_error_nomem(Ctx);
        return;
    }
    size_t I = 0;
    while (I < size_t(N) && P[I] < 0x80) ++I;
    if (I == size_t(N)) {
        // Plain ASCII, the usual case: one buffer, handed over to SQLite.
        char* R = static_cast<char*>(sqlite3_malloc64(sqlite3_uint64(N) + 1));
        if (!R) {
            sqlite3_result_error_nomem(Ctx);
            return;
        }
        for (size_t K = 0; K < size_t(N); ++K) {
            const unsigned char C = P[K];
            R[K] = char(C >= 'a' && C <= 'z' ? C - 32 : C);
        }
        R[N] = 0;
        sqlite3_result_text64(Ctx, R, sqlite3_uint64(N), sqlite3_free, SQLITE_UTF8);
        return;
    }
    const std::string U = UnicodeUpperCase(std::string(reinterpret_cast<const char*>(P), size_t(N)));
    sqlite3_result_text64(Ctx, U.data(), U.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

// Ticks the running statement every KTickSteps steps of SQLite's machine
// (some tens of microseconds).
constexpr int KTickSteps = 1000;

int OnProgress(void* Conn) noexcept {
    const bool CanStop = static_cast<TSqliteConnection*>(Conn)->CanStop();
    try {
        return DbBoundary::Tick(CanStop) ? 1 : 0;
    } catch (...) {
        if (!TickFailure()) TickFailure() = std::current_exception();
        return CanStop ? 1 : 0;
    }
}

} // namespace

std::shared_ptr<TDbConnection> OpenSqliteConnection(const TDbConnectParams& Params) {
    if (Params.Path.empty()) throw EDatabaseError("No SQLite database file given.");
    sqlite3* Raw = nullptr;
    // A connection serves one thread at a time (the user-interface thread),
    // so SQLite's per-call locking is not needed.
    int Flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (Params.Create ? SQLITE_OPEN_CREATE : 0);
    int Rc = sqlite3_open_v2(Params.Path.c_str(), &Raw, Flags, nullptr);
    TDbHandle Db(Raw);
    if (Rc != SQLITE_OK) Raise(Db.get(), Rc, "Cannot open database '" + Params.Path + "'");
    sqlite3_extended_result_codes(Db.get(), 1);
    sqlite3_db_config(Db.get(), SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(Db.get(), SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // A write waits this long for another connection's lock, then fails
    // as locked; declared foreign keys are kept.
    sqlite3_busy_timeout(Db.get(), std::max(0, Params.BusyTimeout));
    sqlite3_db_config(Db.get(), SQLITE_DBCONFIG_ENABLE_FKEY, 1, nullptr);
    Rc = sqlite3_create_function_v2(Db.get(), "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                                    nullptr, SqlUpper, nullptr, nullptr, nullptr);
    if (Rc != SQLITE_OK) Raise(Db.get(), Rc, "Cannot open database '" + Params.Path + "'");
    // A file that is not a database fails here rather than at the first query.
    Rc = sqlite3_exec(Db.get(), "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    if (Rc != SQLITE_OK) Raise(Db.get(), Rc, "Cannot open database '" + Params.Path + "'");
    sqlite3* Handle = Db.get();
    auto Conn = std::make_shared<TSqliteConnection>(std::move(Db), Params.Path);
    sqlite3_progress_handler(Handle, KTickSteps, OnProgress, Conn.get());
    return Conn;
}

} // namespace platform
