// Database datasets: connections by name, tables with indexes and
// master-detail links, SQL queries with parameters.
//
// Sections: TDatabase and database names; TIndexDef and TIndexDefs;
// TDBDataSet; TTable; TParam and TParams; TQuery.
//
// DatabaseName resolves, in this order, to a TDatabase component (or alias)
// of that name, a postgresql:// (or postgres://) connection URI, or the path
// of an SQLite file. Datasets naming the same database share one connection
// while any of them is open.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/db/DB.h"
#include "platform/db/Drivers.h"

namespace platform {

// ---- TDatabase and database names ----------------------------------------------

/// Connection settings under a name that datasets use as their DatabaseName.
/// Params are NAME=VALUE lines: for SQLite PATH=<file> and BUSY_TIMEOUT=<ms>,
/// how long a write waits for another connection's lock before it fails as
/// locked (5000 when not given, and for a DatabaseName that is a plain file
/// name); for PostgreSQL libpq's
/// connection keywords (host, port, dbname, user, options, sslmode, ...) or
/// URI=<postgresql URI>. A password is never a parameter (adding one raises
/// and the line is dropped, so no form file keeps it): libpq takes it from the
/// PGPASSWORD environment variable or the user's password file.
///
/// Without Params, a DatabaseName that is an alias, a postgresql:// URI or
/// (DriverKind dkSQLite) an SQLite file is connected as a dataset connects
/// that name itself, sharing the connection of the datasets already open on
/// it: a TDatabase is how a plain database name gets a transaction.
///
/// Transactions. Outside one, every change (a post, a delete, a statement
/// of TQuery.ExecSQL) is committed as it is made. StartTransaction begins one
/// on the connection that every dataset naming this database shares; their
/// changes from then on are one, made by Commit or undone by Rollback.
/// InTransaction tells whether one is open. Starting a second one, or
/// committing or rolling back without one, raises.
///
/// A rollback, and a commit that failed, bring every open dataset of the
/// connection back to what the database holds (each is refreshed, keeping
/// its current record where that still exists; one that cannot be read again
/// is closed rather than go on showing rows the database does not hold, and
/// the first such failure is raised after all were tried). A dataset that
/// is editing or inserting keeps its edit open with what was typed and is
/// not refreshed: its post now commits at once, and is refused as a conflict
/// when the row it was read from held values of the transaction that no
/// longer stand.
///
/// A Commit that raises committed nothing ("The transaction was not
/// committed: ..."): the database rolled it back and InTransaction is false,
/// also when the connection was lost while committing. Only a failure before
/// the database was reached (an injected fault) leaves the transaction open,
/// to commit again or roll back. A transaction that the application's own
/// COMMIT or ROLLBACK statement (or, on SQLite, a failure that rolled it
/// back) has ended refuses further statements until Commit (which raises)
/// or Rollback finishes it. A Rollback on a lost connection succeeds
/// quietly, the server having dropped the transaction with the connection;
/// its datasets are not refreshed (they report the lost connection at their
/// next read). Closing the database rolls an open transaction back; freeing
/// it does too, without refreshing the datasets.
class TDatabase : public TComponent {
    VELT_CLASS(TDatabase, TComponent)
public:
    explicit TDatabase(TComponent* AOwner);
    ~TDatabase() override;

    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value);
    TDriverKind DriverKind() const { return FDriverKind; }
    void SetDriverKind(TDriverKind Value);
    TStrings* Params() const { return FParams.get(); }
    bool Connected() const { return FConnection && !DbIsBroken(*FConnection); }
    void SetConnected(bool Value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    bool IsLocal() const;

    /// The live connection, made (again, after a lost one) when needed.
    std::shared_ptr<TDbConnection> Connection();

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return FConnection && DbInTransaction(*FConnection); }

    void Loaded() override;

private:
    void ParamsChanged(TObject* Sender);
    TDbConnectParams ConnectParams() const;
    /// No Params: the name is connected as a plain database name.
    bool IsPlainName() const;
    std::string FDatabaseName;
    TDriverKind FDriverKind = TDriverKind::dkSQLite;
    std::unique_ptr<TStringList> FParams;
    std::shared_ptr<TDbConnection> FConnection;
    bool FStreamedConnected = false;
};

/// The TDatabase whose DatabaseName is Name (case-insensitive), or nullptr.
TDatabase* FindDatabase(const std::string& Name);
/// A process-wide alias: DatabaseName Alias stands for Target (a URI or an
/// SQLite path). An empty Target removes the alias.
void SetDatabaseAlias(const std::string& Alias, const std::string& Target);
/// Whether DatabaseName names a local (SQLite) database; no connection made.
bool IsLocalDatabaseName(const std::string& DatabaseName);
/// The shared connection of DatabaseName.
std::shared_ptr<TDbConnection> ConnectDatabase(const std::string& DatabaseName);

// ---- TIndexDef and TIndexDefs ----------------------------------------------------

enum class TIndexOption { ixPrimary, ixUnique, ixDescending, ixCaseInsensitive };
VELT_ENUM_NAMES(TIndexOption, ixPrimary, ixUnique, ixDescending, ixCaseInsensitive)
using TIndexOptions = Set<TIndexOption, 8>;

class TIndexDef : public TCollectionItem {
    VELT_CLASS(TIndexDef, TCollectionItem)
public:
    explicit TIndexDef(TCollection* ACollection) : TCollectionItem(ACollection) {}
    const std::string& Name() const { return FName; }
    void SetName(const std::string& V) { FName = V; }
    /// The index's fields as a ";" list.
    const std::string& Fields() const { return FFields; }
    void SetFields(const std::string& V) { FFields = V; }
    TIndexOptions Options() const { return FOptions; }
    void SetOptions(TIndexOptions V) { FOptions = V; }
    std::string DisplayName() const override { return FName; }

private:
    std::string FName, FFields;
    TIndexOptions FOptions;
};

class TTable;

class TIndexDefs : public TCollection {
    VELT_CLASS(TIndexDefs, TCollection)
public:
    explicit TIndexDefs(TTable* ATable);
    TIndexDef* Items(int I) const { return static_cast<TIndexDef*>(TCollection::Items(I)); }
    TIndexDef* operator[](int I) const { return Items(I); }
    TIndexDef* AddIndexDef();
    /// Re-reads the table's indexes from the database's catalogue (the
    /// primary key first, then by name). The INTEGER PRIMARY KEY of a local
    /// table, which is the rowid and has no index of its own, is listed as
    /// PRIMARY; indexes on expressions are left out.
    void Update();
    using TCollection::Update; ///< the per-item notice stays reachable
    /// Case-insensitive; -1 when absent.
    int IndexOf(const std::string& Name) const;
    /// Raises "Index '<Name>' not found.".
    TIndexDef* Find(const std::string& Name) const;

private:
    TTable* FTable;
};

// ---- TDBDataSet --------------------------------------------------------------------

struct TFilterContext;

/// A dataset on a named database.
class TDBDataSet : public TDataSet {
    VELT_CLASS(TDBDataSet, TDataSet)
public:
    explicit TDBDataSet(TComponent* AOwner) : TDataSet(AOwner) {}
    ~TDBDataSet() override;

    const std::string& DatabaseName() const { return FDatabaseName; }
    /// Only while closed.
    void SetDatabaseName(const std::string& Value);
    /// True on a local (SQLite) database, false on a server.
    bool IsSequenced() const override;
    /// The connection while open.
    TDbConnection* Connection() const { return FConnection.get(); }

protected:
    TDbConnection& Connect();
    void Disconnect();
    void CheckInactive() const;
    void StartBatch() override { ++FBatchDepth; }
    void FinishBatch() noexcept override;
    /// Called before each statement of a fetch: opens the connection's batch
    /// on the first statement of one. True when the statement begins a read
    /// of its own (the first of a batch, or one outside any batch): the
    /// database's schema can have changed since the last statement.
    bool BeforeStatement();
    /// The quoted column of the dataset's statement that a field reads, for
    /// its filter; raises for a field the database cannot filter on.
    virtual std::string FilterColumn(const TField& Field) const;
    /// Whether the field's column sorts text by bytes (known for a table's
    /// columns only).
    virtual bool FilterByteOrder(const TField& Field) const;

private:
    friend TFilterContext DataSetFilterContext(const TDBDataSet& DataSet);
    std::string FDatabaseName;
    std::shared_ptr<TDbConnection> FConnection;
    int FBatchDepth = 0;
    bool FBatchBegun = false;
};

// ---- TTable --------------------------------------------------------------------------

struct TTableEngine;
class TMasterLink;
class TSqlFragment;

/// A database table in an order of its fields. Records are fetched a page at
/// a time by their order key (keyset paging), so opening, re-ordering and
/// scrolling a large table read only what is shown and what navigation needs;
/// RecordCount and RecNo are counted by the database on demand.
///
/// The order is IndexFieldNames, else the fields of IndexName, else the
/// primary key. A stable row identity is always appended to the database's
/// ORDER BY (not reported as an index field), so rows with equal keys keep one
/// order: the rowid of a local table, else the primary key, else a unique index
/// over NOT NULL columns. A table with none of these cannot be opened. A view
/// is ordered by all its columns (blobs aside) after the order's own; rows
/// alike in every one of them show once.
///
/// Writing back (Edit, Insert, Delete, Post) finds the row by its primary
/// key, else by that row identity: a view is read-only and says so at Edit. An update sets the changed columns only and
/// an insert the columns that are not NULL (the others take the database's
/// defaults); every value is bound. An update changes the row only while it
/// still holds, in the columns it changes, what was read (in every column
/// when only the rowid finds it), and a delete only while it holds what was
/// read in every column; otherwise nothing is written and the post fails naming the
/// table and key ("... was changed or deleted by another user since it was
/// read."), the edit staying open with what was typed. A row that already
/// holds the update's values in the columns it changes (a post tried again
/// after one whose outcome was not known) is no conflict. What the database
/// sets itself (keys, defaults, generated columns) is read back into the
/// record. A lock held too long by another connection, a constraint and a
/// lost connection give clear errors, with the edit still open.
///
/// Default fields of columns that are NOT NULL without a default (and not
/// an identity, serial or INTEGER PRIMARY KEY column) are Required, those
/// of generated columns ReadOnly; persistent fields keep what the form says
/// (the database still refuses what its columns refuse).
///
/// Locate finds its record by index seeks when the order starts with the
/// searched field and that is a text field sorting by bytes (a binary
/// collation): one seek for a case-sensitive key, one per case variant of
/// the key not ruled out by an earlier seek when case is ignored. In any other
/// order, or on a field of another type or collation, the database scans the
/// order for the first match.
///
/// A connection keeps each table's description (columns, key) from the first
/// Open; it reads it again after it ran a statement of its own, after a
/// statement failed, or (SQLite) when the database reports a changed schema.
class TTable : public TDBDataSet {
    VELT_CLASS(TTable, TDBDataSet)
public:
    explicit TTable(TComponent* AOwner);
    ~TTable() override;

    const std::string& TableName() const { return FTableName; }
    /// Only while closed. "schema.table" names a table of another schema.
    void SetTableName(const std::string& Value);

    /// The ";" list as written; writing it on an open table re-orders it,
    /// keeping the current record. A field the table lacks raises and leaves
    /// the order as it was.
    const std::string& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const std::string& Value);
    const std::string& IndexName() const { return FIndexName; }
    void SetIndexName(const std::string& Value);
    TIndexDefs* IndexDefs() const { return FIndexDefs.get(); }
    /// The fields of the current order (the primary key in the default
    /// order); none while closed.
    int GetIndexFieldCount() const;
    TField* GetIndexField(int Index) const;

    /// A detail table shows the rows whose DetailFields (by default the
    /// fields named in MasterFields) equal the MasterFields of the master's
    /// current record; it follows the master as it moves, and a closed master
    /// leaves it without rows.
    TDataSource* MasterSource() const { return FMasterSource; }
    void SetMasterSource(TDataSource* Value);
    const std::string& MasterFields() const { return FMasterFields; }
    void SetMasterFields(const std::string& Value);
    const std::string& DetailFields() const { return FDetailFields; }
    void SetDetailFields(const std::string& Value);

    bool Exists();
    bool Lookup(const std::string& KeyFields, const std::vector<std::string>& Values,
                const std::string& ResultField, std::string& Result, bool& IsNull) override;

    void Notification(TComponent* AComponent, TOperation Operation) override;

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void FetchFirst(int Count, TRecordList& Out) override;
    void FetchLast(int Count, TRecordList& Out) override;
    void FetchAfter(const TRecord& R, int Count, TRecordList& Out) override;
    void FetchBefore(const TRecord& R, int Count, TRecordList& Out) override;
    TRecordPtr FetchAgain(const TRecord& R) override;
    TRecordPtr RefreshRecords(const TRecord* Current) override;
    int64_t CountAll() override;
    int64_t CountBefore(const TRecord& R) override;
    bool SameRecord(const TRecord& A, const TRecord& B) const override;
    TRecordPtr FindFirst(TField& Field, const std::string& Value, TLocateOptions Options) override;
    /// The filter goes to the database as part of every statement's WHERE.
    bool CanFilter() const override { return true; }
    void FilterChanged() override;
    std::string FilterColumn(const TField& Field) const override;
    bool FilterByteOrder(const TField& Field) const override;
    /// Writing back by the row identity (DBTableWrite.cpp).
    std::string ReadOnlyReason() const override;
    void InitNewRecord(TRecord& R) override;
    void InternalPost(const TRecord* Old, TRecord& R) override;
    void InternalDelete(const TRecord& R) override;
    /// Positions from the first order column's range (DBPosition.cpp).
    bool EstimateBefore(const TRecord& R, int64_t Count, int64_t& Before) override;
    TRecordPtr FetchNear(int64_t Before, int64_t Count) override;
    void PositionForgotten() override;

private:
    friend class TMasterLink;
    /// Reads the first order column's least and greatest value once per
    /// result; false when the order cannot be placed so.
    bool KeyRange();
    /// Runs a write statement, reading back the first row it returns into
    /// Returned (null: it returns none); the count of rows it changed. The database's
    /// refusal becomes a clear error naming the table (Doing: what was
    /// refused, "written" or "deleted").
    int64_t RunWriteStatement(const TSqlFragment& Q, TRecord* Returned, const char* Doing);
    bool AlreadyWritten(const TRecord& R, const std::vector<size_t>& Changed, TRecord& Back);
    /// "custno = 7" for messages.
    std::string KeyText(const TRecord& R) const;
    /// WHERE's identity condition of the row R was read from.
    void MatchIdentity(TSqlFragment& Q, const TRecord& R) const;
    TSqlFragment BuildFilter() const;
    friend class TIndexDefs;
    void ApplyOrder(const std::string& FieldNames, const std::string& IndexName);
    void Reorder(const std::string& Names, const std::string& Index);
    /// R as it is now or, when it is gone, its neighbour in the current order.
    TRecordPtr FetchAgainOrNeighbour(const TRecord& R);
    void RunPage(const TSqlFragment& Q, int Max, TRecordList& Out);
    void MasterChanged(bool Force);
    bool ReadMasterValues(std::vector<TDbValue>& Values, bool& NoRows) const;

    std::string FTableName, FIndexFieldNames, FIndexName, FMasterFields, FDetailFields;
    TDataSource* FMasterSource = nullptr;
    std::unique_ptr<TIndexDefs> FIndexDefs;
    std::unique_ptr<TMasterLink> FMasterLink;
    std::unique_ptr<TTableEngine> FEngine;
};

// ---- TParam and TParams ----------------------------------------------------------------

class TParam : public TCollectionItem {
    VELT_CLASS(TParam, TCollectionItem)
public:
    explicit TParam(TCollection* ACollection) : TCollectionItem(ACollection) {}
    const std::string& Name() const { return FName; }
    void SetName(const std::string& V) { FName = V; }
    bool IsNull() const { return FValue.IsNull(); }
    std::string AsString() const;
    void SetAsString(const std::string& V) { FValue = TDbValue::Text(V); }
    int64_t AsInteger() const;
    void SetAsInteger(int64_t V) { FValue = TDbValue::Integer(V); }
    double AsFloat() const;
    void SetAsFloat(double V) { FValue = TDbValue::Float(V); }
    void SetAsBoolean(bool V) { FValue = TDbValue::Integer(V ? 1 : 0); }
    void SetAsBlob(const std::string& V) { FValue = TDbValue::Blob(V); }
    void Clear() { FValue = TDbValue(); }
    const TDbValue& Value() const { return FValue; }
    std::string DisplayName() const override { return FName; }

private:
    std::string FName;
    TDbValue FValue;
};

class TParams : public TCollection {
    VELT_CLASS(TParams, TCollection)
public:
    explicit TParams(TDBDataSet* AOwner);
    TParam* Items(int I) const { return static_cast<TParam*>(TCollection::Items(I)); }
    TParam* operator[](int I) const { return Items(I); }
    /// Case-insensitive; nullptr when absent.
    TParam* FindParam(const std::string& Name) const;
    /// Raises "Parameter '<Name>' not found.".
    TParam* ParamByName(const std::string& Name) const;
};

// ---- TQuery ----------------------------------------------------------------------------

/// The application's own SQL, sent to the database as written except that
/// each :name marker becomes the database's parameter marker and is bound to
/// the parameter of that name (markers inside quotes and comments, and "::"
/// casts, are left alone). Changing the SQL closes the query. Rows are read
/// as the query is navigated and kept for moving back; on a local database
/// the statement (and its read lock) stays open until the last row has been
/// read or the query closes. A filter narrows the statement's rows in the
/// database: the statement becomes a sub-select of the filtered one.
class TQuery : public TDBDataSet {
    VELT_CLASS(TQuery, TDBDataSet)
public:
    explicit TQuery(TComponent* AOwner);
    ~TQuery() override;

    TStrings* SQL() const { return FSQL.get(); }
    TParams* Params() const { return FParams.get(); }
    TParam* ParamByName(const std::string& Name) const { return FParams->ParamByName(Name); }
    int ParamCount() const { return FParams->Count(); }
    /// True on a local (SQLite) database.
    bool Local() const { return IsSequenced(); }
    /// Runs a statement that returns no rows; the number of rows it changed.
    int64_t ExecSQL();
    int64_t RowsAffected() const { return FRowsAffected; }

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void FetchFirst(int Count, TRecordList& Out) override;
    void FetchLast(int Count, TRecordList& Out) override;
    void FetchAfter(const TRecord& R, int Count, TRecordList& Out) override;
    void FetchBefore(const TRecord& R, int Count, TRecordList& Out) override;
    TRecordPtr FetchAgain(const TRecord& R) override;
    /// The rows held are numbered: a place is a row (DBPosition.cpp).
    TRecordPtr FetchNear(int64_t Before, int64_t Count) override;
    TResultUndo Rerun() override;
    TRecordPtr RefreshRecords(const TRecord* Current) override;
    int64_t CountAll() override;
    int64_t CountBefore(const TRecord& R) override;
    bool SameRecord(const TRecord& A, const TRecord& B) const override;
    bool CanFilter() const override { return true; }
    void FilterChanged() override;
    std::string FilterColumn(const TField& Field) const override;

private:
    void SQLChanged(TObject* Sender);
    /// The row of the new result holding Current's values, or with SamePlace
    /// the row at Current's place when none does (nullptr: none).
    TRecordPtr FindAgain(const TRecord* Current, bool SamePlace);
    std::string PrepareSql(TDbConnection& C, TDbParams& Bound) const;
    /// The statement's cursor, narrowed by the filter when one applies.
    std::unique_ptr<TDbCursor> OpenFiltered(TDbConnection& C);
    void FetchTo(size_t Count);

    std::unique_ptr<TStringList> FSQL;
    std::unique_ptr<TParams> FParams;
    std::unique_ptr<TDbCursor> FCursor;
    std::vector<TRecordPtr> FRows;
    std::vector<std::string> FColumns;   ///< quoted result column names
    int64_t FRowsAffected = 0;
    uint64_t FOpenings = 0;              ///< tells one opening from the next
};

} // namespace platform
