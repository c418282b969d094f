// The driver seam of the database layer: one connection interface and one
// cursor interface that every database driver implements, and the few
// wrapper functions through which the dataset layer reaches a driver.
//
// Sections: values and parameters; column and index descriptions; cursor;
// connection; connecting; the call boundary.
//
// Nothing outside the driver sources names a particular driver: datasets ask
// the connection what they need to know (local or server, where NULLs sort,
// how a parameter marker is written).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/DB.h"

namespace platform {

// ---- Values and parameters -------------------------------------------------

enum class TDbValueKind : uint8_t { Null, Integer, Float, Text, Blob };

// One column value as a driver hands it over. A server driver may deliver
// every value as text (the server's own text form); typed access is the
// field's business.
class TDbValue {
public:
    TDbValue() = default;
    static TDbValue Integer(int64_t V) {
        TDbValue R;
        R.FKind = TDbValueKind::Integer;
        R.FInt = V;
        return R;
    }
    static TDbValue Float(double V) {
        TDbValue R;
        R.FKind = TDbValueKind::Float;
        R.FFloat = V;
        return R;
    }
    static TDbValue Text(std::string V) {
        TDbValue R;
        R.FKind = TDbValueKind::Text;
        R.FText = std::move(V);
        return R;
    }
    static TDbValue Blob(std::string V) {
        TDbValue R;
        R.FKind = TDbValueKind::Blob;
        R.FText = std::move(V);
        return R;
    }

    TDbValueKind Kind() const { return FKind; }
    bool IsNull() const { return FKind == TDbValueKind::Null; }
    int64_t AsInteger() const { return FInt; }
    double AsFloat() const { return FFloat; }
    // Text or blob bytes.
    const std::string& AsText() const { return FText; }
    void SetText(const char* P, size_t N) {
        FKind = TDbValueKind::Text;
        FText.assign(P, N);
    }
    void SetNull() {
        FKind = TDbValueKind::Null;
        FText.clear();
    }
    void SetInteger(int64_t V) {
        FKind = TDbValueKind::Integer;
        FInt = V;
    }
    void SetFloat(double V) {
        FKind = TDbValueKind::Float;
        FFloat = V;
    }
    bool operator==(const TDbValue& O) const;

private:
    TDbValueKind FKind = TDbValueKind::Null;
    union {
        int64_t FInt = 0;
        double FFloat;
    };
    std::string FText;
};

using TDbParams = std::vector<TDbValue>;
using TDbRow = std::vector<TDbValue>;

// ---- Column and index descriptions -----------------------------------------

struct TDbColumnInfo {
    std::string Name;
    std::string TypeName;   // as the database declares it
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;           // characters of a sized string, scale of a decimal
    bool NotNull = false;
};

struct TDbTableInfo {
    std::vector<TDbColumnInfo> Columns;
    // Columns of the primary key, in key order (indexes into Columns).
    std::vector<int> PrimaryKey;
    // A hidden stable row identity the database offers beside the columns
    // (the rowid of a local table), empty when there is none.
    std::string RowIdName;
};

struct TDbIndexInfo {
    std::string Name;
    std::vector<std::string> Fields;
    bool Primary = false;
    bool Unique = false;
    bool Descending = false;
    bool CaseInsensitive = false;
    bool Partial = false;   // covers only the rows of a condition
};

// ---- Cursor -----------------------------------------------------------------

// The rows of one statement, read forwards once.
class TDbCursor {
public:
    virtual ~TDbCursor() = default;
    virtual int ColumnCount() const = 0;
    virtual const TDbColumnInfo& Column(int I) const = 0;
    // Reads the next row into Row (resized to ColumnCount); false at the end.
    virtual bool Next(TDbRow& Row) = 0;
};

// ---- Connection --------------------------------------------------------------

class TDbConnection {
public:
    virtual ~TDbConnection() = default;
    // A file database on this machine (record-numbered tables) rather than a
    // server.
    virtual bool IsLocal() const = 0;
    // Where NULLs sort in an ascending ORDER BY.
    virtual bool NullsSortFirst() const = 0;
    // Whether a row-value comparison ((a, b) > (x, y)) is sought in an index
    // on its leading column (otherwise an equality and a range are better).
    virtual bool SeeksRowValues() const { return false; }
    // Whether LIKE ignores letter case (a case-sensitive pattern match is
    // then written with GLOB).
    virtual bool LikeIgnoresCase() const { return false; }
    // The marker of parameter N (counted from 1) in statement text.
    virtual std::string Placeholder(int N) const = 0;
    // Runs a statement; without parameters the text may hold several
    // statements. Returns the number of rows changed by the last one.
    virtual int64_t Execute(const std::string& Sql, const TDbParams& Params) = 0;
    virtual std::unique_ptr<TDbCursor> OpenCursor(const std::string& Sql, const TDbParams& Params) = 0;
    // From the database's own catalogue; raises for an unknown table.
    virtual TDbTableInfo TableInfo(const std::string& Table) = 0;
    virtual std::vector<TDbIndexInfo> Indexes(const std::string& Table) = 0;
    // Brackets statements that belong to one dataset operation; a local
    // database reads them in one transaction instead of one each. Nested
    // calls count; a connection already in a transaction is left alone.
    virtual void BeginBatch() {}
    virtual void EndBatch() noexcept {}
    // The link to the database was lost; the connection cannot be used again.
    virtual bool IsBroken() const = 0;
    // Names the database for messages; never holds a password.
    virtual std::string DisplayName() const = 0;
};

// ---- Connecting ----------------------------------------------------------------

enum class TDriverKind { dkSQLite, dkPostgreSQL };
VELT_ENUM_NAMES(TDriverKind, dkSQLite, dkPostgreSQL)

struct TDbConnectParams {
    TDriverKind Kind = TDriverKind::dkSQLite;
    // SQLite: the database file.
    std::string Path;
    // SQLite: create the file when it does not exist (off: a missing file is
    // an error, so a mistyped name never yields an empty database).
    bool Create = false;
    // PostgreSQL: connection keywords in order; a "dbname" holding a
    // postgresql:// URI is expanded.
    std::vector<std::pair<std::string, std::string>> Keywords;
};

// A postgresql:// or postgres:// URI.
bool IsPostgresUri(const std::string& Name);
// The URI without any password (in the user part or as a parameter), for
// messages.
std::string RedactUri(const std::string& Uri);
// Double-quoted identifier with inner quotes doubled. A name holding a full
// stop is taken as schema.table and each part quoted.
std::string QuoteIdentifier(const std::string& Name);
std::string QuoteQualifiedName(const std::string& Name);

// ---- The call boundary ---------------------------------------------------------

// The dataset layer calls drivers only through these functions: they check
// their arguments and let tests inject faults.
std::shared_ptr<TDbConnection> DbConnect(const TDbConnectParams& Params);
int64_t DbExecute(TDbConnection& C, const std::string& Sql, const TDbParams& Params = {});
std::unique_ptr<TDbCursor> DbOpenCursor(TDbConnection& C, const std::string& Sql,
                                        const TDbParams& Params = {});
bool DbFetch(TDbCursor& Cursor, TDbRow& Row);
TDbTableInfo DbTableInfo(TDbConnection& C, const std::string& Table);
std::vector<TDbIndexInfo> DbIndexes(TDbConnection& C, const std::string& Table);

// For tests: called with the wrapper's name ("connect", "execute", "open",
// "fetch", "tableinfo", "indexes") before the driver is reached; a hook that
// throws makes that call fail. An empty hook switches injection off.
using TDbFaultHook = std::function<void(const char* Operation)>;
void DbSetFaultHook(TDbFaultHook Hook);

} // namespace platform
