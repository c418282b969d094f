// The driver seam of the database layer: one connection interface and one
// cursor interface that every database driver implements, and the few
// wrapper functions through which the dataset layer reaches a driver.
//
// Sections: column and index descriptions; connecting; capabilities; the
// call boundary; cursor; connection; the inline wrappers. The values a
// driver hands over are in DBValue.h.
//
// Nothing outside the driver sources names a particular driver: datasets read
// what they need to know (local or server, where NULLs sort, how a parameter
// marker is written) from the connection's capabilities.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/DB.h"
#include "platform/db/DBValue.h"

namespace platform {

// ---- Column and index descriptions -----------------------------------------

/// One column of a result or a table, as the driver reads it from the
/// statement or the database's catalogue.
struct TDbColumnInfo {
    /// The column's name as the database holds it.
    std::string Name;
    std::string TypeName;   ///< as the database declares it
    /// The field type the declared type maps onto (see TFieldType).
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;           ///< characters of a sized string, scale of a decimal
    /// Declared NOT NULL (known for a table's columns only).
    bool NotNull = false;
    /// Text values sort by their bytes (a binary collation), so every value
    /// starting with some text lies in one range of an index from that text
    /// on. Known for a table's columns only.
    bool ByteOrder = false;
    /// The database supplies a value when an insert leaves the column out: a
    /// declared default, an identity or serial column, the rowid alias.
    bool HasDefault = false;
    /// Computed by the database from other columns; never written.
    bool Generated = false;
};

/// What the database's catalogue says of a table (DbTableInfo).
struct TDbTableInfo {
    /// The table's columns in their declared order.
    std::vector<TDbColumnInfo> Columns;
    /// Columns of the primary key, in key order (indexes into Columns).
    std::vector<int> PrimaryKey;
    /// A hidden stable row identity the database offers beside the columns
    /// (the rowid of a local table), empty when there is none.
    std::string RowIdName;
    /// A view (or materialised view): rows are read through it, never written.
    bool IsView = false;
};

/// One index of a table as the database's catalogue describes it
/// (DbIndexes); TIndexDefs is made from these.
struct TDbIndexInfo {
    /// The index's name; "PRIMARY" for the rowid key of a local table.
    std::string Name;
    /// Its columns in key order.
    std::vector<std::string> Fields;
    /// The table's primary key.
    bool Primary = false;
    /// No two rows share its values.
    bool Unique = false;
    /// Its first column is ordered downwards.
    bool Descending = false;
    /// Its first column compares text ignoring case (a local table's NOCASE
    /// collation; a server's index never says so).
    bool CaseInsensitive = false;
    bool Partial = false;   ///< covers only the rows of a condition
};

// ---- Connecting ----------------------------------------------------------------

/// Which driver a connection uses: dkSQLite for a local database file,
/// dkPostgreSQL for a server.
enum class TDriverKind { dkSQLite, dkPostgreSQL };
VELT_ENUM_NAMES(TDriverKind, dkSQLite, dkPostgreSQL)

/// What DbConnect needs to connect. A TDatabase or a DatabaseName fills it;
/// an application rarely does.
struct TDbConnectParams {
    /// The driver; the fields below that name the other driver are ignored.
    TDriverKind Kind = TDriverKind::dkSQLite;
    /// SQLite: the database file.
    std::string Path;
    /// SQLite: create the file when it does not exist (off: a missing file is
    /// an error, so a mistyped name never yields an empty database).
    bool Create = false;
    /// SQLite: how long a statement waits for another connection's lock
    /// before it fails, in milliseconds (a TDatabase's busy_timeout
    /// parameter; a plain file name takes this default).
    int BusyTimeout = 5000;
    /// PostgreSQL: connection keywords in order; a "dbname" holding a
    /// postgresql:// URI is expanded.
    std::vector<std::pair<std::string, std::string>> Keywords;
};

/// Whether Name starts with postgresql:// or postgres:// (exact case).
bool IsPostgresUri(const std::string& Name);
/// The URI without any password (in the user part or as a parameter), for
/// messages.
std::string RedactUri(const std::string& Uri);
/// Name as one double-quoted identifier, inner quotes doubled; a full stop
/// stays part of the name.
std::string QuoteIdentifier(const std::string& Name);
/// A table name quoted: one holding a full stop is taken as schema.table
/// (split at the first one) and each part quoted as QuoteIdentifier does.
std::string QuoteQualifiedName(const std::string& Name);
/// For statement text meant for a server that folds unquoted names to lower
/// case: Written, a spelling of the identifier Exact, stays bare when the
/// server reads it bare as Exact (ASCII letters, digits, "_" and "$", not
/// starting with a digit, no keyword); otherwise Exact is quoted.
std::string QuoteIdentifierWhereNeeded(const std::string& Written, const std::string& Exact);
/// The same for a table name, each part of schema.table on its own.
std::string QuoteQualifiedNameWhereNeeded(const std::string& Name);

/// The one rule for passwords in connection settings, which would otherwise
/// end up in form files: a "password" keyword, a URI holding one, or a
/// dbname (or URI) connection string naming one raises, showing the setting
/// without its secret. Owner, when given, starts the message.
void CheckNoPassword(const std::string& Key, const std::string& Value, const std::string& Owner = {});

// ---- Capabilities ---------------------------------------------------------------

/// How a statement upper-cases text the way velt ignores letter case: every
/// letter by Unicode's simple uppercase mapping (UnicodeUpperCase), whatever
/// the database's locale or the column's collation.
enum class TDbFold : uint8_t {
    /// The database's upper() does (the local driver registers its own).
    Upper,
    /// upper() under the collation FoldCollation does; the server driver
    /// checks that at connect against the whole mapping.
    Collation,
    /// No collation does: upper() under byte order changes a to z, and a
    /// character-for-character mapping every other letter, with the pairs of
    /// UnicodeUpperPairs bound.
    Mapping
};

/// What the dataset layer needs to know about a connection's database, read
/// once when the connection is made and fixed from then on.
struct TDbCapabilities {
    /// A file database on this machine (record-numbered tables) rather than a
    /// server.
    bool Local = false;
    /// Where NULLs sort in an ascending ORDER BY.
    bool NullsSortFirst = false;
    /// A row-value comparison ((a, b) > (x, y)) is sought in an index on its
    /// leading column (otherwise an equality and a range are better).
    bool RowValues = false;
    /// How statements upper-case text as velt does (the dialect's Fold
    /// writes it).
    TDbFold Fold = TDbFold::Upper;
    /// The collation of TDbFold::Collation, empty otherwise.
    std::string FoldCollation;
    /// The statements of one dataset operation are worth bracketing (a local
    /// database reads them in one transaction instead of one each).
    bool Batches = false;
    /// A row limit is written into the statement text rather than bound:
    /// the database plans a bound limit as unknown, and so plans such a
    /// statement afresh at every run instead of keeping its plan.
    bool LiteralLimits = false;
    /// A statement asked for ahead (DbReadAhead) runs while the caller reads
    /// the rows before it, so that a walk waits for the database only once.
    /// A server's connection does; for a local database a statement costs
    /// nothing to wait for.
    bool ReadsAhead = false;
    /// Parameter N (counted from 1) is written as this character and N.
    char ParamMarker = '?';
};

class TDbCursor;
class TDbConnection;
/// The SQL a database writes its own way (an internal of the dataset layer).
class TDbDialect;

// ---- The call boundary ---------------------------------------------------------
//
// The dataset layer calls drivers only through these functions; the driver
// interfaces below keep their members private to them. They check their
// arguments and let tests inject faults; the ones on the paths a scroll
// takes are inline.
//
// What they raise is EDatabaseError, keeping the database's own code
// (EDatabaseError::Sqlstate, ResultCode) where it gave one. Like the rest of
// the layer they are single-threaded: a connection and its cursors are used
// from one thread, the user-interface thread.

/// Connects as Params say. Raises when the database refuses (a missing
/// SQLite file unless Create, a server that cannot be reached or refuses
/// the login), for a name of a scheme no driver knows, and for a password
/// among the keywords. The connection is shared by all who hold it and
/// closes when the last lets go.
std::shared_ptr<TDbConnection> DbConnect(const TDbConnectParams& Params);
/// Each runs a statement with Params bound to its markers (DbPlaceholder),
/// one value per marker number. DbExecute returns the number of rows changed
/// (by the last statement: without parameters the text may hold several);
/// DbOpenCursor returns the statement's rows, the cursor owned by the
/// caller. Both raise for an empty statement, for a call while a tick is
/// being handled, and for whatever the database refuses.
///
/// Long statements: DbExecute and DbOpenCursor are each a TBusyWork, and
/// while the database runs the statement the driver ticks it
/// (DbBoundary::Tick). When the user asks to stop, the driver asks the
/// database to stop the statement, which then raises EDbCancelled; a write
/// that the database could only stop by undoing more than itself (an
/// application's transaction on a local database) runs to its end. No
/// statement starts while a tick is being handled (a window painting in the
/// middle of another statement).
///@{
int64_t DbExecute(TDbConnection& C, const std::string& Sql, const TDbParams& Params = {});
std::unique_ptr<TDbCursor> DbOpenCursor(TDbConnection& C, const std::string& Sql,
                                        const TDbParams& Params = {});
///@}
/// Starts a statement that the caller expects to open next (the next page
/// of a walk), so that the database runs it and its rows travel while the
/// caller reads the page before. The DbOpenCursor of the same text with
/// equal parameters then takes those rows; any other call on the connection
/// first lets them go, so that it and everything after it sees the database
/// as it is then. Never raises and reaches no fault hook: a read-ahead that
/// cannot start, or fails, is forgotten, and the statement runs (and
/// reports) when it is opened. Does nothing where the capabilities say the
/// connection does not read ahead, inside the application's transaction,
/// and while a tick is being handled.
void DbReadAhead(TDbConnection& C, const std::string& Sql, const TDbParams& Params);
/// A cursor that holds its whole result (a server's) gives its last row
/// into Row and its number of rows into Rows, reading neither; false for a
/// cursor that reads its rows one by one (a local database's), Row and
/// Rows then untouched. What the cursor reads next is not changed.
inline bool DbPeekLast(const TDbCursor& Cursor, TDbRow& Row, int64_t& Rows);
/// Reads the cursor's next row into Row (resized to the column count);
/// false at the end, Row then unspecified.
inline bool DbFetch(TDbCursor& Cursor, TDbRow& Row);
/// The number of the cursor's result columns.
inline int DbColumnCount(const TDbCursor& Cursor);
/// The description of result column I (from 0). Raises for a column number
/// out of range.
inline const TDbColumnInfo& DbColumn(const TDbCursor& Cursor, int I);
/// Table's columns, key and identity from the database's catalogue
/// ("schema.table" for another schema). Raises for an empty name and for
/// a table the database lacks (SQLSTATE 42P01 on every driver).
TDbTableInfo DbTableInfo(TDbConnection& C, const std::string& Table);
/// Table's indexes, the primary key first, then by name; indexes on
/// expressions are left out. Raises as DbTableInfo does.
std::vector<TDbIndexInfo> DbIndexes(TDbConnection& C, const std::string& Table);
/// Brackets the statements of one dataset operation. Nested calls count; a
/// connection already in a transaction is left alone. DbEndBatch never throws.
///@{
inline void DbBeginBatch(TDbConnection& C);
inline void DbEndBatch(TDbConnection& C) noexcept;
///@}
/// The application's transaction on the connection. Outside one every
/// statement commits as it runs; from DbBegin on the connection's statements
/// are one change until DbCommit makes it or DbRollback undoes it. A batch
/// inside a transaction is part of it (it neither begins nor commits). Each
/// raises for a call out of turn (a second DbBegin, DbCommit or DbRollback
/// without a transaction). A DbCommit or DbRollback that reached the database
/// has ended the transaction even when it raised: a failed commit committed
/// nothing and the database rolled it back; one stopped before it reached the
/// database (an injected fault) leaves it open, as DbInTransaction tells.
/// A database without transactions refuses DbBegin.
///@{
void DbBegin(TDbConnection& C);
void DbCommit(TDbConnection& C);
void DbRollback(TDbConnection& C);
///@}
/// Whether the application's transaction (DbBegin) is open.
inline bool DbInTransaction(const TDbConnection& C);
/// What the connection's database can do, read once at connect.
inline const TDbCapabilities& DbCapabilities(const TDbConnection& C) noexcept;
/// The connection's dialect, fixed with its capabilities.
inline const TDbDialect& DbDialect(const TDbConnection& C) noexcept;
/// The marker of parameter N (counted from 1) in statement text.
inline std::string DbPlaceholder(const TDbConnection& C, int N);
/// The statement listing the distinct values of a column of Table, sorted,
/// as the connection's database writes it: Written is the column's name as
/// the user wrote it, Exact its name as the database holds it.
std::string DbDistinctValuesSql(const TDbConnection& C, const std::string& Written, const std::string& Exact,
                                const std::string& Table);
/// The link to the database was lost; the connection cannot be used again.
inline bool DbIsBroken(const TDbConnection& C);
/// Names the database for messages; never holds a password.
inline std::string DbDisplayName(const TDbConnection& C);

/// A fault hook, for tests: called with the wrapper's name ("connect", "execute", "open",
/// "fetch", "tableinfo", "indexes", "batch", "begin", "commit", "rollback",
/// and "cancel" when a running statement is to be stopped) before the driver
/// is reached; a hook that throws makes that call fail. An empty hook
/// switches injection off.
using TDbFaultHook = std::function<void(const char* Operation)>;
/// Installs Hook, replacing the one before; an empty Hook removes it.
void DbSetFaultHook(TDbFaultHook Hook);

/// The call boundary's own entries, for the wrappers above and for the
/// drivers; an application has no use for them.
namespace DbBoundary {
/// Set while a fault hook is installed, so that a call without one costs a
/// single load. Written by DbSetFaultHook only.
extern std::atomic<bool> FaultHookSet;
/// Calls the installed hook with Operation; what it raises passes through.
void CallFaultHook(const char* Operation);
/// A wrapper's first step: the fault hook's call, when one is installed.
inline void Enter(const char* Operation) {
    if (FaultHookSet.load(std::memory_order_relaxed)) [[unlikely]]
        CallFaultHook(Operation);
}
/// A tick of the statement a driver is running; true when the database is
/// to be asked to stop it. CanStop false: the statement cannot stop now, the
/// tick only lets windows paint.
bool Tick(bool CanStop = true);
} // namespace DbBoundary

// ---- Cursor -----------------------------------------------------------------

/// The rows of one statement, read forwards once, made by DbOpenCursor and
/// owned by its caller. Read it through DbFetch, DbColumnCount and DbColumn;
/// its members are private to them, and a driver derives from it. A local
/// database's cursor keeps its connection alive and holds its statement,
/// and with it a read of the database, until it is freed: free a cursor
/// once it is read.
class TDbCursor {
public:
    virtual ~TDbCursor() = default;

private:
    friend bool DbFetch(TDbCursor&, TDbRow&);
    friend int DbColumnCount(const TDbCursor&);
    friend const TDbColumnInfo& DbColumn(const TDbCursor&, int);
    friend bool DbPeekLast(const TDbCursor&, TDbRow&, int64_t&);
    virtual int ColumnCount() const = 0;
    virtual const TDbColumnInfo& Column(int I) const = 0;
    /// Reads the next row into Row (resized to ColumnCount); false at the end.
    virtual bool Next(TDbRow& Row) = 0;
    /// See DbPeekLast.
    virtual bool PeekLast(TDbRow& Row, int64_t& Rows) const { return false; }
};

// ---- Connection --------------------------------------------------------------

/// A connection to one database, made by DbConnect and shared
/// (std::shared_ptr) by everything that uses it: datasets naming the same
/// database hold the same one. Reach it through the Db... wrappers above;
/// its members are private to them, and a driver derives from it. It is
/// not copyable, and serves one thread (a local database's connection is
/// opened without the database's own locking). A lost link to a server
/// leaves it broken (DbIsBroken) for good: the next DatabaseName connect
/// makes a new one.
class TDbConnection {
public:
    virtual ~TDbConnection() = default;
    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;

protected:
    /// For a driver: the capabilities and the dialect (a static object of
    /// the driver) the connection keeps for its life.
    TDbConnection(const TDbCapabilities& Caps, const TDbDialect& Dialect) : FCaps(Caps), FDialect(Dialect) {}

private:
    friend int64_t DbExecute(TDbConnection&, const std::string&, const TDbParams&);
    friend std::unique_ptr<TDbCursor> DbOpenCursor(TDbConnection&, const std::string&, const TDbParams&);
    friend void DbReadAhead(TDbConnection&, const std::string&, const TDbParams&);
    friend TDbTableInfo DbTableInfo(TDbConnection&, const std::string&);
    friend std::vector<TDbIndexInfo> DbIndexes(TDbConnection&, const std::string&);
    friend void DbBeginBatch(TDbConnection&);
    friend void DbEndBatch(TDbConnection&) noexcept;
    friend void DbBegin(TDbConnection&);
    friend void DbCommit(TDbConnection&);
    friend void DbRollback(TDbConnection&);
    friend bool DbInTransaction(const TDbConnection&);
    friend const TDbCapabilities& DbCapabilities(const TDbConnection&) noexcept;
    friend const TDbDialect& DbDialect(const TDbConnection&) noexcept;
    friend bool DbIsBroken(const TDbConnection&);
    friend std::string DbDisplayName(const TDbConnection&);

    /// Runs a statement; without parameters the text may hold several
    /// statements. Returns the number of rows changed by the last one.
    virtual int64_t Execute(const std::string& Sql, const TDbParams& Params) = 0;
    virtual std::unique_ptr<TDbCursor> OpenCursor(const std::string& Sql, const TDbParams& Params) = 0;
    /// Called only when the capabilities say the connection reads ahead;
    /// never raises.
    virtual void ReadAhead(const std::string& Sql, const TDbParams& Params) noexcept {}
    /// From the database's own catalogue; raises for an unknown table.
    virtual TDbTableInfo TableInfo(const std::string& Table) = 0;
    virtual std::vector<TDbIndexInfo> Indexes(const std::string& Table) = 0;
    /// Called only when the capabilities say the connection batches.
    virtual void BeginBatch() {}
    virtual void EndBatch() noexcept {}
    /// The application's transaction (see DbBegin); a database without
    /// transactions refuses them.
    virtual void Begin() { throw EDatabaseError("This database does not support transactions."); }
    virtual void Commit() { throw EDatabaseError("This database does not support transactions."); }
    virtual void Rollback() { throw EDatabaseError("This database does not support transactions."); }
    virtual bool InTransaction() const { return false; }
    virtual bool IsBroken() const = 0;
    virtual std::string DisplayName() const = 0;

    const TDbCapabilities FCaps;
    const TDbDialect& FDialect;
};

// ---- The inline wrappers ---------------------------------------------------------

inline bool DbFetch(TDbCursor& Cursor, TDbRow& Row) {
    DbBoundary::Enter("fetch");
    return Cursor.Next(Row);
}

inline int DbColumnCount(const TDbCursor& Cursor) { return Cursor.ColumnCount(); }

inline bool DbPeekLast(const TDbCursor& Cursor, TDbRow& Row, int64_t& Rows) { return Cursor.PeekLast(Row, Rows); }

inline const TDbColumnInfo& DbColumn(const TDbCursor& Cursor, int I) {
    if (I < 0 || I >= Cursor.ColumnCount())
        throw EDatabaseError("Column " + std::to_string(I) + " is out of range (the statement has " +
                             std::to_string(Cursor.ColumnCount()) + ").");
    return Cursor.Column(I);
}

inline void DbBeginBatch(TDbConnection& C) {
    DbBoundary::Enter("batch");
    if (C.FCaps.Batches) C.BeginBatch();
}

inline void DbEndBatch(TDbConnection& C) noexcept {
    if (C.FCaps.Batches) C.EndBatch();
}

inline const TDbCapabilities& DbCapabilities(const TDbConnection& C) noexcept { return C.FCaps; }

inline const TDbDialect& DbDialect(const TDbConnection& C) noexcept { return C.FDialect; }

inline std::string DbPlaceholder(const TDbConnection& C, int N) {
    return DbCapabilities(C).ParamMarker + std::to_string(N);
}

inline bool DbIsBroken(const TDbConnection& C) { return C.IsBroken(); }

inline bool DbInTransaction(const TDbConnection& C) { return C.InTransaction(); }

inline std::string DbDisplayName(const TDbConnection& C) { return C.DisplayName(); }

} // namespace platform
