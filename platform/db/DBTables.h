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
/// Params are NAME=VALUE lines, names in any case: for SQLite
/// `PATH=<file>` and `BUSY_TIMEOUT=<ms>`, how long a write waits for another
/// connection's lock before it fails as locked (5000 when not given, and for
/// a DatabaseName that is a plain file name; 0 to 86400000), any other name
/// raising at connect; for PostgreSQL libpq's connection keywords (host,
/// port, dbname, user, options, sslmode, ...) or `URI=<postgresql URI>`. A
/// password is never a parameter (adding one raises and the line is dropped,
/// so no form file keeps it): libpq takes it from the PGPASSWORD environment
/// variable or the user's password file.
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
///
/// Published: DatabaseName (empty), DriverKind (dkSQLite), Params (none),
/// Connected (false; a form file's true connects at Loaded). Errors of its
/// own are EDatabaseError in the house style ("TDatabase.Commit() No
/// transaction is open."). Datasets do not need a TDatabase: it is for
/// connection settings kept under a name, and for transactions.
class TDatabase : public TComponent {
    VELT_CLASS(TDatabase, TComponent)
public:
    /// Owned by AOwner, as every component; registered by its name at once.
    explicit TDatabase(TComponent* AOwner);
    /// Rolls back an open transaction; datasets still open keep the
    /// connection until they close.
    ~TDatabase() override;

    /// The name datasets give as their DatabaseName (compared ignoring
    /// case). Raises while connected.
    ///@{
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value);
    ///@}
    /// Which driver Params are for. Raises while connected.
    ///@{
    TDriverKind DriverKind() const { return FDriverKind; }
    void SetDriverKind(TDriverKind Value);
    ///@}
    /// The connection settings (see the class comment); owned by the
    /// database. They are read at the next connect.
    TStrings* Params() const { return FParams.get(); }
    /// Whether the database holds a live connection (a lost one reads
    /// false). Connecting raises when the database refuses; disconnecting
    /// rolls an open transaction back first (see Rollback).
    ///@{
    bool Connected() const { return FConnection && !DbIsBroken(*FConnection); }
    void SetConnected(bool Value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }
    ///@}
    /// Whether the settings name a local (SQLite) database; no connection
    /// is made.
    bool IsLocal() const;

    /// The live connection, made (again, after a lost one) when needed.
    std::shared_ptr<TDbConnection> Connection();

    /// Begins a transaction on the shared connection, connecting first when
    /// needed; raises when one is open already.
    void StartTransaction();
    /// Makes the transaction's changes; see the class comment for a commit
    /// that fails. Raises when no transaction is open.
    void Commit();
    /// Undoes the transaction's changes and refreshes the datasets of the
    /// connection; raises when no transaction is open.
    void Rollback();
    /// A transaction is open.
    bool InTransaction() const { return FConnection && DbInTransaction(*FConnection); }

    /// Connects when the form file said Connected.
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

/// The TDatabase whose DatabaseName is Name (case-insensitive), or nullptr
/// (also for an empty Name).
TDatabase* FindDatabase(const std::string& Name);
/// A process-wide alias: DatabaseName Alias stands for Target (a URI or an
/// SQLite path). An empty Target removes the alias. Aliases are compared
/// ignoring case and hold until removed; a TDatabase of the same name wins.
void SetDatabaseAlias(const std::string& Alias, const std::string& Target);
/// Whether DatabaseName names a local (SQLite) database; no connection made.
bool IsLocalDatabaseName(const std::string& DatabaseName);
/// The shared connection of DatabaseName, resolved as the file comment
/// says; made when nothing holds it yet. Raises for an empty name and
/// when the database refuses the connection.
std::shared_ptr<TDbConnection> ConnectDatabase(const std::string& DatabaseName);

// ---- TIndexDef and TIndexDefs ----------------------------------------------------

/// What an index definition says of its index.
enum class TIndexOption {
    ixPrimary,         ///< the table's primary key
    ixUnique,          ///< no two rows share its values (set for a primary key too)
    ixDescending,      ///< ordered downwards
    ixCaseInsensitive  ///< ignores letter case
};
VELT_ENUM_NAMES(TIndexOption, ixPrimary, ixUnique, ixDescending, ixCaseInsensitive)
/// A set of TIndexOption.
using TIndexOptions = Set<TIndexOption, 8>;

/// One index of a table as the database's catalogue describes it, an item
/// of TTable::IndexDefs. Published: Name, Fields and Options, all empty
/// until set. Writing them changes the description only, never the
/// database's index.
class TIndexDef : public TCollectionItem {
    VELT_CLASS(TIndexDef, TCollectionItem)
public:
    /// Added to ACollection, which owns it.
    explicit TIndexDef(TCollection* ACollection) : TCollectionItem(ACollection) {}
    /// The index's name in the database.
    ///@{
    const std::string& Name() const { return FName; }
    void SetName(const std::string& V) { FName = V; }
    ///@}
    /// The index's fields as a ";" list.
    ///@{
    const std::string& Fields() const { return FFields; }
    void SetFields(const std::string& V) { FFields = V; }
    ///@}
    /// What kind of index it is.
    ///@{
    TIndexOptions Options() const { return FOptions; }
    void SetOptions(TIndexOptions V) { FOptions = V; }
    ///@}
    /// The index's name.
    std::string DisplayName() const override { return FName; }

private:
    std::string FName, FFields;
    TIndexOptions FOptions;
};

class TTable;

/// The index definitions of a table (TTable::IndexDefs), owned by it. The
/// list is empty until Update reads it (a table whose IndexName names an
/// index not listed reads it then), and emptied when TableName changes.
class TIndexDefs : public TCollection {
    VELT_CLASS(TIndexDefs, TCollection)
public:
    /// The list of ATable, which owns it.
    explicit TIndexDefs(TTable* ATable);
    /// The definition at I (from 0), as TCollection::Items.
    ///@{
    TIndexDef* Items(int I) const { return static_cast<TIndexDef*>(TCollection::Items(I)); }
    TIndexDef* operator[](int I) const { return Items(I); }
    ///@}
    /// A new, empty definition at the end, owned by the list.
    TIndexDef* AddIndexDef();
    /// Re-reads the table's indexes from the database's catalogue (the
    /// primary key first, then by name). The INTEGER PRIMARY KEY of a local
    /// table, which is the rowid and has no index of its own, is listed as
    /// PRIMARY; indexes on expressions are left out. Connects for a closed
    /// table; raises for a table the database lacks.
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

/// A dataset on a named database: the common ground of TTable and TQuery.
/// Published: DatabaseName (empty), resolved as the file comment says when
/// the dataset opens; datasets naming the same database share one
/// connection while open. Not used on its own.
class TDBDataSet : public TDataSet {
    VELT_CLASS(TDBDataSet, TDataSet)
public:
    /// Owned by AOwner.
    explicit TDBDataSet(TComponent* AOwner) : TDataSet(AOwner) {}
    ~TDBDataSet() override;

    /// The database the dataset reads. Setting it raises while the dataset
    /// is open.
    ///@{
    const std::string& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const std::string& Value);
    ///@}
    /// True on a local (SQLite) database, false on a server.
    bool IsSequenced() const override;
    /// The connection while open, nullptr while closed. Shared with the
    /// other datasets of the database; not to be freed.
    TDbConnection* Connection() const { return FConnection.get(); }

protected:
    /// InternalOpen's first step: takes the database's shared connection
    /// (raising when it cannot be made) and holds it until Disconnect.
    TDbConnection& Connect();
    /// InternalClose's step: ends a batch begun and lets the connection go.
    void Disconnect();
    /// Raises "Cannot perform this operation on an open dataset." while
    /// open: for settings that only a closed dataset takes.
    void CheckInactive() const;
    /// Counts the nesting; the connection's batch begins only at the first
    /// statement (BeforeStatement), so an operation that reads nothing
    /// costs nothing.
    ///@{
    void StartBatch() override { ++FBatchDepth; }
    void FinishBatch() noexcept override;
    ///@}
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

/// A database table in an order of its fields.
///
/// Published: TableName, IndexFieldNames, IndexName, MasterSource,
/// MasterFields and DetailFields, all empty until set (IndexFieldNames and
/// IndexName each clear the other; a form file keeps the one in use), and
/// those of TDBDataSet and TDataSet. Records are fetched a page at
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
/// key, else by that row identity: a view is read-only and says so at Edit.
/// An update sets the changed columns only and an insert the columns that are
/// not NULL (the others take the database's defaults); every value is bound.
/// An update changes the row only while it still holds, in the columns it
/// changes, what was read (in every column when only the rowid finds it), and
/// a delete only while it holds what was read in every column; otherwise
/// nothing is written and the post fails naming the table and key ("... was
/// changed or deleted by another user since it was read."), the edit staying
/// open with what was typed. A row that already holds the update's values in
/// the columns it changes (a post tried again after one whose outcome was not
/// known) is no conflict. What the database sets itself (keys, defaults,
/// generated columns) is read back into the record. A lock held too long by
/// another connection, a constraint and a lost connection give clear errors,
/// with the edit still open.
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
    /// Owned by AOwner.
    explicit TTable(TComponent* AOwner);
    ~TTable() override;

    /// The table's name in the database. Setting it raises while open, and
    /// empties IndexDefs. "schema.table" names a table of another schema.
    ///@{
    const std::string& TableName() const { return FTableName; }
    void SetTableName(const std::string& Value);
    ///@}

    /// The order as a ";" list of field names, as written (empty: the
    /// default order). Writing it clears IndexName; on an open table it
    /// re-orders, keeping the current record (or, when another user deleted
    /// it, its neighbour). A field the table lacks, or one that is no data
    /// field, raises and leaves the order as it was. The fields need no
    /// index of the database; without one the database sorts, more slowly.
    ///@{
    const std::string& IndexFieldNames() const { return FIndexFieldNames; }
    void SetIndexFieldNames(const std::string& Value);
    ///@}
    /// The order as the name of one of IndexDefs (empty: none). Writing it
    /// clears IndexFieldNames and re-orders an open table by the index's
    /// fields; an index the database lacks raises "Index '<Name>' not
    /// found." when the table opens or re-orders.
    ///@{
    const std::string& IndexName() const { return FIndexName; }
    void SetIndexName(const std::string& Value);
    ///@}
    /// The table's index definitions, owned by the table (see TIndexDefs:
    /// empty until Update).
    TIndexDefs* IndexDefs() const { return FIndexDefs.get(); }
    /// The fields of the current order (the primary key in the default
    /// order); none while closed. GetIndexField raises for an Index out of
    /// range.
    ///@{
    int GetIndexFieldCount() const;
    TField* GetIndexField(int Index) const;
    ///@}

    /// A detail table shows the rows whose DetailFields (by default the
    /// fields named in MasterFields) equal the MasterFields of the master's
    /// current record; it follows the master as it moves, and a closed or
    /// empty master leaves it without rows, as does a NULL in the master's
    /// key. Fields are ";" lists matched in order. MasterFields and
    /// DetailFields raise while the table is open; MasterSource may change
    /// at any time (not to a source of the table itself: that raises), and
    /// the table follows at once. The table does not own the source and
    /// lets go of it when the source is freed.
    ///@{
    TDataSource* MasterSource() const { return FMasterSource; }
    void SetMasterSource(TDataSource* Value);
    const std::string& MasterFields() const { return FMasterFields; }
    void SetMasterFields(const std::string& Value);
    const std::string& DetailFields() const { return FDetailFields; }
    void SetDetailFields(const std::string& Value);
    ///@}

    /// Whether the database has a table of TableName; false also when the
    /// database cannot be reached (no exception).
    bool Exists();
    /// Asks the database for the one matching row when every key field is
    /// a data field; otherwise steps through as TDataSet::Lookup does.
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
    // The filter goes to the database as part of every statement's WHERE.
    bool CanFilter() const override { return true; }
    void FilterChanged() override;
    std::string FilterColumn(const TField& Field) const override;
    bool FilterByteOrder(const TField& Field) const override;
    // Writing back by the row identity (DBTableWrite.cpp).
    std::string ReadOnlyReason() const override;
    void InitNewRecord(TRecord& R) override;
    void InternalPost(const TRecord* Old, TRecord& R) override;
    void InternalDelete(const TRecord& R) override;
    // Positions from the first order column's range (DBPosition.cpp).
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
    // Ahead: a walk's page (+1 forwards, -1 backwards), whose next page the
    // database may start on before this one is read.
    void RunPage(const TSqlFragment& Q, int Max, TRecordList& Out, int Ahead = 0);
    void ReadAhead(const TRecord& R, int Count, bool Forward);
    void MasterChanged(bool Force);
    bool ReadMasterValues(std::vector<TDbValue>& Values, bool& NoRows) const;

    std::string FTableName, FIndexFieldNames, FIndexName, FMasterFields, FDetailFields;
    TDataSource* FMasterSource = nullptr;
    std::unique_ptr<TIndexDefs> FIndexDefs;
    std::unique_ptr<TMasterLink> FMasterLink;
    std::unique_ptr<TTableEngine> FEngine;
};

// ---- TParam and TParams ----------------------------------------------------------------

/// One :name parameter of a TQuery, an item of its Params. The value is
/// always bound, never written into the statement; a parameter never set
/// binds NULL. Published: Name (the value is set by the program, not kept
/// in form files).
class TParam : public TCollectionItem {
    VELT_CLASS(TParam, TCollectionItem)
public:
    /// Added to ACollection, which owns it.
    explicit TParam(TCollection* ACollection) : TCollectionItem(ACollection) {}
    /// The marker's name, without the colon.
    ///@{
    const std::string& Name() const { return FName; }
    void SetName(const std::string& V) { FName = V; }
    ///@}
    /// No value set, or Clear.
    bool IsNull() const { return FValue.IsNull(); }
    /// The value as text (empty for NULL).
    std::string AsString() const;
    /// Binds text.
    void SetAsString(const std::string& V) { FValue = TDbValue::Text(V); }
    /// The value as an integer: 0 for NULL, a float truncated, text read as
    /// a number (raising when it is none).
    int64_t AsInteger() const;
    /// Binds an integer.
    void SetAsInteger(int64_t V) { FValue = TDbValue::Integer(V); }
    /// The value as a float: 0 for NULL, text read as a number (raising
    /// when it is none).
    double AsFloat() const;
    /// Binds a float.
    void SetAsFloat(double V) { FValue = TDbValue::Float(V); }
    /// Binds 1 for true, 0 for false.
    void SetAsBoolean(bool V) { FValue = TDbValue::Integer(V ? 1 : 0); }
    /// Binds bytes as a blob.
    void SetAsBlob(const std::string& V) { FValue = TDbValue::Blob(V); }
    /// Binds NULL.
    void Clear() { FValue = TDbValue(); }
    /// The value as it will be bound.
    const TDbValue& Value() const { return FValue; }
    /// The parameter's name.
    std::string DisplayName() const override { return FName; }

private:
    std::string FName;
    TDbValue FValue;
};

/// The parameters of a TQuery, owned by it: one per distinct :name of its
/// SQL, in order of first appearance, kept in step with the SQL (see
/// TQuery).
class TParams : public TCollection {
    VELT_CLASS(TParams, TCollection)
public:
    /// The list of AOwner, which owns it.
    explicit TParams(TDBDataSet* AOwner);
    /// The parameter at I (from 0), as TCollection::Items.
    ///@{
    TParam* Items(int I) const { return static_cast<TParam*>(TCollection::Items(I)); }
    TParam* operator[](int I) const { return Items(I); }
    ///@}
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
///
/// Published: SQL (empty), and those of TDBDataSet and TDataSet. Changing
/// the SQL also brings Params in step with its markers: a parameter per
/// new name, those no longer named dropped, the values of the others kept.
/// A query is read-only: it cannot write its rows back (Edit raises).
class TQuery : public TDBDataSet {
    VELT_CLASS(TQuery, TDBDataSet)
public:
    /// Owned by AOwner.
    explicit TQuery(TComponent* AOwner);
    ~TQuery() override;

    /// The statement text, owned by the query; changing it closes the query.
    TStrings* SQL() const { return FSQL.get(); }
    /// The parameters, owned by the query.
    TParams* Params() const { return FParams.get(); }
    /// Params' ParamByName: raises for a name the SQL does not hold.
    TParam* ParamByName(const std::string& Name) const { return FParams->ParamByName(Name); }
    /// How many parameters the SQL has.
    int ParamCount() const { return FParams->Count(); }
    /// True on a local (SQLite) database.
    bool Local() const { return IsSequenced(); }
    /// Runs a statement that returns no rows; the number of rows it changed.
    /// Needs no Open: it connects to DatabaseName itself. Raises what the
    /// database refuses.
    int64_t ExecSQL();
    /// What the last ExecSQL returned (0 before any).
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
