// The dataset layer: fields and datasets (data sources and data links are in
// DBDataLinks.h, which this header includes).
//
// Sections: field types and kinds; EDatabaseError; TField and TFields;
// TDataSet; field reads of the record on show.
//
// A dataset shows one current record and keeps only a window of records
// around it: the records its links show and a page for navigation. Concrete
// datasets (tables, queries) supply records through a few fetch hooks, so a
// million-row table costs what is shown, not what is stored.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/Classes.h"
#include "platform/db/DBRecordWindow.h"

// The dataset's end flag is called EOF; the C library's macro of that name
// is withdrawn (std::char_traits<char>::eof() spells it portably).
#include <cstdio>
#undef EOF

namespace platform {

// ---- Field types and kinds -----------------------------------------------------

/// What the drivers map the database's column types onto (full tables in
/// SqliteDriver.cpp and PostgresDriver.cpp):
///
/// ~~~
///   SQLite (declared type; names first, then affinity)
///     INTEGER PRIMARY KEY ftAutoInc; INT, INTEGER ftInteger; BIGINT ftLargeint;
///     SMALLINT, TINYINT ftSmallint; TEXT, VARCHAR(n) ftString; CHAR(n)
///     ftFixedChar; CLOB ftMemo; REAL, DOUBLE, FLOAT ftFloat; BLOB ftBlob;
///     none ftVariant; BOOLEAN ftBoolean; DATE ftDate; TIME ftTime; DATETIME,
///     TIMESTAMP ftDateTime; DECIMAL, NUMERIC ftBCD; MONEY ftCurrency.
///   PostgreSQL
///     int2 ftSmallint; int4 ftInteger; int8 ftLargeint; serial and identity
///     ftAutoInc; bool ftBoolean; float4, float8 ftFloat; numeric ftBCD; money
///     ftCurrency; text and varchar ftString (text is the server's usual
///     string, so it sorts, filters and locates like one, not as a memo);
///     bpchar ftFixedChar; date ftDate; time ftTime; timestamp ftDateTime;
///     timestamptz ftTimeStamp; bytea ftBlob; json, jsonb, xml ftMemo; uuid
///     ftGuid; others ftString.
/// ~~~
///
/// The other members (ftUnknown, ftWord, ftBytes, ftVarBytes, ftGraphic,
/// ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor,
/// ftWideString, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob,
/// ftOraClob, ftInterface, ftIDispatch, ftFMTBcd) no driver reports; they
/// keep the names and ordinals form files use. A persistent field may name
/// one: ftWord counts as an integer, ftFMTBcd as a decimal, ftWideString and
/// ftFmtMemo as text, ftGraphic, the OLE kinds, ftTypedBinary and the Ora
/// blobs as blobs; the rest read their values as the database gives them.
enum class TFieldType {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency,
    ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo,
    ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar,
    ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob,
    ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd
};
VELT_ENUM_NAMES(TFieldType,
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD, ftDate,
    ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle,
    ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference,
    ftDataSet, ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd)

/// Where a field's value comes from. fkData: a stored column value; the
/// others are computed by the dataset: fkCalculated and fkInternalCalc by
/// OnCalcFields, fkLookup from its LookupDataSet (TField), fkAggregate never
/// (it reads NULL; the name is kept for form files).
enum class TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };
VELT_ENUM_NAMES(TFieldKind, fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate)
/// A set of TFieldKind.
using TFieldKinds = Set<TFieldKind, 8>;

/// What a dataset is doing: closed (dsInactive); showing records (dsBrowse);
/// editing its current record (dsEdit); inserting a new one (dsInsert);
/// working out calculated fields, inside OnCalcFields (dsCalcFields).
enum class TDataSetState { dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields };
VELT_ENUM_NAMES(TDataSetState, dsInactive, dsBrowse, dsEdit, dsInsert, dsCalcFields)

/// What an error handler of a post or a delete chooses: the error goes on
/// (daFail), the operation stops silently (daAbort: EAbort is raised
/// instead), or it is tried again (daRetry).
enum class TDataAction { daFail, daAbort, daRetry };

/// How Locate compares: loCaseInsensitive ignores the case of every
/// letter; loPartialKey matches a text value that starts with the one
/// sought (numbers and booleans always compare whole).
enum class TLocateOption { loCaseInsensitive, loPartialKey };
VELT_ENUM_NAMES(TLocateOption, loCaseInsensitive, loPartialKey)
/// A set of TLocateOption.
using TLocateOptions = Set<TLocateOption, 8>;

// ---- EDatabaseError ----------------------------------------------------------

/// A failure of the database or of a dataset operation, with the database's
/// own code when it gave one: Sqlstate holds a server's five-character
/// SQLSTATE, ResultCode a local database's extended result code (0 when
/// there is none). A missing table is 42P01 on every driver.
class EDatabaseError : public Exception {
public:
    /// Msg is the whole message (Message()); the codes as the class says.
    explicit EDatabaseError(std::string Msg, std::string Sqlstate = {}, int ResultCode = 0)
        : Exception(std::move(Msg)), FSqlstate(std::move(Sqlstate)), FResultCode(ResultCode) {}
    /// The server's SQLSTATE, empty when there is none.
    const std::string& Sqlstate() const noexcept { return FSqlstate; }
    /// The local database's extended result code, 0 when there is none.
    int ResultCode() const noexcept { return FResultCode; }

private:
    std::string FSqlstate;
    int FResultCode = 0;
};

/// The user stopped a statement while it ran (Escape during long work): a
/// failure like any other to the operation it ends, so that operation leaves
/// the dataset as it was, and a silent one to the application. Its SQLSTATE
/// is 57014 (query_canceled) on every driver.
class EDbCancelled : public EDatabaseError {
public:
    /// "The operation was cancelled.", SQLSTATE 57014.
    EDbCancelled() : EDatabaseError("The operation was cancelled.", "57014") {}
    /// True: the user stopped the statement, so nobody is shown the failure.
    bool Silent() const noexcept override { return true; }
};

class TDataSet;
class TDataSource;
class TDataLink;
class TDbValue;
class TField;
struct TFieldFormats;
/// A field's OnValidate and OnChange: Sender is the field.
using TFieldNotifyEvent = Event<void(TField* Sender)>;
/// A date and time as a record holds it: local civil time, no zone.
using TDateTime = std::chrono::local_time<std::chrono::microseconds>;
struct TRecord;
/// A record of a dataset's window (DBRecordWindow.h), shared by the window
/// and whoever holds it a moment longer.
using TRecordPtr = std::shared_ptr<TRecord>;
/// Records as the fetch hooks of a concrete dataset hand them over.
using TRecordList = std::vector<TRecordPtr>;

// ---- TField and TFields --------------------------------------------------------

/// One column of a dataset. Data fields are created by the dataset when it
/// opens (default fields, freed when it closes) or added before Open as
/// persistent fields (new TField(Form), then SetDataSet); calculated and lookup
/// fields are always persistent. A data field takes values while its dataset
/// edits or inserts (unless the field or the dataset is read-only); a
/// calculated field only inside OnCalcFields. A value written is checked
/// against the field's type and size first, then OnValidate may refuse it,
/// then links hear of it and OnChange follows.
///
/// Ownership: default fields belong to their dataset; a persistent field
/// belongs to its Owner (the form) and leaves its dataset when freed. A
/// dataset with persistent data fields shows only those: the other columns
/// get no field. Two result columns of one name get default fields "name"
/// and "name_1".
///
/// Reading a value of a closed dataset raises "Cannot perform this
/// operation on a closed dataset."; a NULL reads as empty text, 0, false or
/// the epoch. Published: FieldName, DisplayLabel, FieldKind (fkData),
/// DataType (ftUnknown: a data field takes its column's), Size (0), Visible
/// (true), Required and ReadOnly (false), DisplayFormat and EditFormat
/// (empty), Alignment (by type), Currency (by type), Precision (-1),
/// DataSet, LookupDataSet, KeyFields, LookupKeyFields, LookupResultField,
/// and the events OnChange and OnValidate.
class TField : public TComponent {
    VELT_CLASS(TField, TComponent)
public:
    /// A persistent field owned by AOwner (nullptr: by nobody, the caller
    /// frees it); give it a FieldName and a DataSet before the dataset opens.
    explicit TField(TComponent* AOwner);
    /// Leaves the dataset.
    ~TField() override;

    /// The column a data field reads, or the name of a computed field;
    /// compared ignoring case. Setting it raises while the dataset is open.
    ///@{
    const std::string& FieldName() const { return FFieldName; }
    void SetFieldName(const std::string& Value);
    ///@}
    /// What a grid's column title calls the field: FieldName until one is
    /// set.
    ///@{
    std::string DisplayLabel() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
    void SetDisplayLabel(const std::string& Value) { FDisplayLabel = Value; }
    ///@}
    /// Where the value comes from (TFieldKind). Setting it raises while the
    /// dataset is open.
    ///@{
    TFieldKind FieldKind() const { return FFieldKind; }
    void SetFieldKind(TFieldKind Value);
    ///@}
    /// The value's type; a data field takes its column's when the dataset
    /// opens. Setting it raises while the dataset is open.
    ///@{
    TFieldType DataType() const { return FDataType; }
    void SetDataType(TFieldType Value);
    ///@}
    /// The most characters a sized string holds (0: no limit); a decimal's
    /// scale. A data field takes its column's when the dataset opens.
    ///@{
    int Size() const { return FSize; }
    void SetSize(int Value) { FSize = Value; }
    ///@}
    /// Whether a grid's default columns include the field.
    ///@{
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value) { FVisible = Value; }
    ///@}
    /// Any kind but fkData: the dataset computes the value, nobody edits it.
    bool Calculated() const { return FFieldKind != TFieldKind::fkData; }
    /// A blob or memo type: a value held as bytes, shown as stored.
    bool IsBlob() const;
    /// The declared type text of a data field's column.
    const std::string& TypeName() const { return FTypeName; }

    /// The dataset the field belongs to (nullptr: none). Setting it only
    /// while both the old and the new dataset are closed; raises for a
    /// default field and for a FieldName the new dataset has already.
    ///@{
    TDataSet* DataSet() const { return FDataSet; }
    void SetDataSet(TDataSet* Value);
    ///@}
    /// Position in the dataset's Fields, -1 when it has none.
    int Index() const;

    /// Lookup fields: KeyFields of this dataset matched against LookupKeyFields
    /// of LookupDataSet give LookupResultField of that dataset, looked up
    /// for each record shown while LookupDataSet is open (NULL when none
    /// matches or a key is NULL). KeyFields and LookupKeyFields are ";"
    /// lists matched in order. The field does not own LookupDataSet, lets go
    /// of it when it is freed, and refuses its own dataset.
    ///@{
    TDataSet* LookupDataSet() const { return FLookupDataSet; }
    void SetLookupDataSet(TDataSet* Value);
    const std::string& KeyFields() const { return FKeyFields; }
    void SetKeyFields(const std::string& Value) { FKeyFields = Value; }
    const std::string& LookupKeyFields() const { return FLookupKeyFields; }
    void SetLookupKeyFields(const std::string& Value) { FLookupKeyFields = Value; }
    const std::string& LookupResultField() const { return FLookupResultField; }
    void SetLookupResultField(const std::string& Value) { FLookupResultField = Value; }
    ///@}

    /// The value of the dataset's active record is NULL. A closed dataset
    /// raises, as every read below does.
    bool IsNull() const;
    /// The value as text, without a copy: it stays valid until the dataset
    /// moves, its link shows another row or this field is read again.
    inline const std::string& AsString() const;
    /// The text controls show while not editing the value: DisplayFormat
    /// applied, else the Currency or Precision rule, else AsString. NULL
    /// shows empty; a stored text that is no number or date shows as stored.
    std::string DisplayText() const;
    /// The text an editor starts from: EditFormat applied, else plain text
    /// that SetAsString reads back as the same value.
    std::string EditText() const;
    /// The value as a number: text is read as one (raising "'x' is not a
    /// valid integer value." when it is none), a float rounds to the
    /// nearest integer. AsInteger raises for a value beyond int.
    ///@{
    int AsInteger() const;
    inline int64_t AsLargeInt() const;
    ///@}
    /// The value as a float; text that is no number raises.
    inline double AsFloat() const;
    /// The value as a boolean: a number is true unless 0; text reads true
    /// or false as the boolean type reads it, and raises otherwise.
    bool AsBoolean() const;
    /// Dates and times as the record holds them: local civil time, no zone.
    /// A date reads as its midnight; a NULL as the epoch.
    TDateTime AsDateTime() const;
    /// The value as the record holds it.
    inline const TDbValue& Value() const;
    /// While the dataset edits: the value as it was read (OldValue), and as
    /// it now stands (NewValue). Inserting, OldValue is NULL; browsing,
    /// both are the value.
    ///@{
    const TDbValue& OldValue() const;
    const TDbValue& NewValue() const { return Value(); }
    ///@}

    /// Writing: see the class comment. Text is read as the field's type
    /// reads it ("'x' is not a valid integer value." naming the field);
    /// text longer than Size characters is refused. A decimal (ftBCD) given
    /// as plain number text keeps it, every digit, for the database to read.
    /// Text in the field's own formats (DisplayFormat, EditFormat) reads back
    /// as the value it shows. Each raises "Dataset not in edit or insert
    /// mode." outside an edit, and for a field that cannot change (read-only,
    /// or computed outside OnCalcFields); Clear writes NULL.
    ///@{
    void SetAsString(const std::string& Value);
    void SetAsInteger(int64_t Value);
    void SetAsFloat(double Value);
    void SetAsBoolean(bool Value);
    void SetAsDateTime(TDateTime Value);
    void SetValue(const TDbValue& Value);
    void Clear();
    ///@}

    /// A NULL is refused at Post. A table's default fields of columns that
    /// are NOT NULL without a default are Required from Open; persistent
    /// fields keep what the form says.
    ///@{
    bool Required() const { return FRequired; }
    void SetRequired(bool Value) { FRequired = Value; }
    ///@}
    /// Writing the field raises, and data-aware controls do not let the
    /// user change it. A table's default fields of generated columns start
    /// ReadOnly.
    ///@{
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value) { FReadOnly = Value; }
    ///@}

    /// How values show (pictures in Formats.h). The formats apply to number
    /// fields (integers, floats, decimals, currency) and date and time
    /// fields; other fields show their text as stored. Each picture is
    /// parsed once when it is first used after a change, not per value.
    /// DisplayFormat makes DisplayText, EditFormat EditText; empty, the
    /// rules of those two apply.
    ///@{
    const std::string& DisplayFormat() const { return FDisplayFormat; }
    void SetDisplayFormat(const std::string& Value);
    const std::string& EditFormat() const { return FEditFormat; }
    void SetEditFormat(const std::string& Value);
    ///@}
    /// How controls align the value: numbers right, booleans centred, the
    /// rest left, until one is set. IsAlignmentStored: one was set, so a
    /// form file keeps it.
    ///@{
    TAlignment Alignment() const;
    void SetAlignment(TAlignment Value);
    bool IsAlignmentStored() const { return FAlignmentSet; }
    ///@}
    /// Float, decimal and currency fields without a DisplayFormat: Currency
    /// shows Precision decimals (2 when Precision is -1) and thousands
    /// separators; Precision alone shows that many decimals. With Precision
    /// -1 a decimal shows its column's scale, a float its shortest form.
    /// Currency fields start with Currency set. IsCurrencyStored: Currency
    /// was set, so a form file keeps it.
    ///@{
    bool Currency() const { return FCurrencySet ? FCurrency : FDataType == TFieldType::ftCurrency; }
    void SetCurrency(bool Value);
    bool IsCurrencyStored() const { return FCurrencySet; }
    ///@}
    /// The decimals shown (see Currency); -1 until set.
    int Precision() const { return FPrecision; }
    /// -1 to MaxFieldPrecision; another value raises Exception.
    void SetPrecision(int Value);
    /// The most decimals Precision takes.
    static constexpr int MaxFieldPrecision = 30;

    /// Before a written value is kept: raising refuses it and the old value
    /// stays. Value() reads the new value meanwhile.
    TFieldNotifyEvent OnValidate;
    /// After a written value is kept and links heard of it.
    TFieldNotifyEvent OnChange;

    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    friend class TDataSet;
    friend class TTable;
    [[noreturn]] void Fail(const std::string& What) const;
    /// Value() of anything but a data field of a record on show.
    [[gnu::noinline]] const TDbValue& OtherValue() const;
    /// The record a data field reads the short way, else null.
    inline const TRecord* ShownRecord() const;
    /// The typed reads of V beyond their common case.
    [[gnu::noinline]] const std::string& StringOf(const TDbValue& V) const;
    [[gnu::noinline]] int64_t LargeIntOf(const TDbValue& V) const;
    [[gnu::noinline]] double FloatOf(const TDbValue& V) const;
    /// V as a value of this field's type and size; raises naming the field.
    TDbValue Checked(const TDbValue& V) const;

    std::string FFieldName;
    std::string FDisplayLabel;
    std::string FTypeName;
    TFieldKind FFieldKind = TFieldKind::fkData;
    TFieldType FDataType = TFieldType::ftUnknown;
    int FSize = 0;
    bool FVisible = true;
    bool FRequired = false;
    bool FReadOnly = false;
    bool FDefault = false;   ///< created by the dataset at Open
    TDataSet* FDataSet = nullptr;
    TDataSet* FLookupDataSet = nullptr;
    std::string FKeyFields, FLookupKeyFields, FLookupResultField;
    int FSlot = -1;          ///< value index in the record (data) or calc slot
    mutable std::string FText;   ///< AsString of a value that is not text
    std::string FDisplayFormat, FEditFormat;
    TAlignment FAlignment = TAlignment::taLeftJustify;
    bool FAlignmentSet = false;
    bool FCurrency = false, FCurrencySet = false;
    int FPrecision = -1;
    /// The pictures parsed from the formats, for the type they were made for.
    mutable std::shared_ptr<const TFieldFormats> FFormats;
    const TFieldFormats& Formats() const;
    void FormatsChanged();
    /// Text typed in the field's formats or the settings' separators as the
    /// plain text the field's type reads; false when it is not such text.
    bool ReadFormatted(const std::string& Text, std::string& Plain) const;
};

/// A dataset's fields in order (TDataSet::Fields): its default fields, in
/// column order, ahead of its persistent ones. Holds them, never owns them.
/// The list changes when the dataset opens and closes; a field read from it
/// is valid until then.
class TFields {
public:
    /// How many fields there are.
    int Count() const { return FList.Count(); }
    /// The field at I, from 0; raises for an index out of range.
    ///@{
    TField* operator[](int I) const { return FList[I]; }
    TField* Fields(int I) const { return FList[I]; }
    ///@}
    /// F's position, -1 when it is not in the list.
    int IndexOf(const TField* F) const { return FList.IndexOf(F); }
    /// Case-insensitive; nullptr when absent.
    TField* FindField(const std::string& Name) const;
    /// For range-for over the fields (TField*).
    ///@{
    auto begin() const { return FList.begin(); }
    auto end() const { return FList.end(); }
    ///@}

private:
    friend class TDataSet;
    TList<TField> FList;
};

// ---- TDataSet ----------------------------------------------------------------

/// Where the current record stands in the dataset's whole result, as a
/// scroll bar or a status line shows it (TDataSet::Position).
///
/// RecordCount is counted once per result (one COUNT statement; a query
/// counts the rows it holds, reading its result through once) and kept
/// current by the dataset's own posts and deletes. A new filter, order or
/// master record, Refresh and Open count again; rows other connections add
/// or remove meanwhile show from then on.
///
/// RecNo is counted (Exact) while the dataset has walked to the current
/// record from its first or last one, and always for a dataset that numbers
/// its records (a query). After a jump (Locate, a bookmark, MoveToPosition,
/// a change of the result) a table estimates it from the current record's
/// value of the first order column, placed between that column's least and
/// greatest value (two seeks in its index, once per result): exact for keys
/// spread evenly (a serial key without gaps), off as far as the values
/// bunch. A table ordered first by a column that is no number and no text
/// counts the rows before the record instead.
struct TRecordPosition {
    int64_t RecNo = 0;         ///< 1-based; 0 on an empty or closed dataset
    /// Records in the result; 0 on an empty or closed dataset.
    int64_t RecordCount = 0;
    bool Exact = false;        ///< RecNo counted rather than estimated
};
/// "12,345 of 50,000 customers", or "about 12,345 of 50,000 customers" for
/// an estimate; "no customers" when there is none.
std::string PositionText(const TRecordPosition& Position, const std::string& What);

/// A dataset's events: DataSet is the dataset.
using TDataSetNotifyEvent = Event<void(TDataSet* DataSet)>;
/// Action starts as daFail; the handler may set it to daAbort or daRetry.
using TDataSetErrorEvent = Event<void(TDataSet* DataSet, EDatabaseError& E, TDataAction& Action)>;

/// The notices a dataset sends its links (through its data sources): its
/// state changed (deUpdateState), its records as a whole (deDataSetChange),
/// the current record moved inside them (deDataSetScroll), its fields
/// (deLayoutChange: sent by no dataset of this layer), a field of the
/// current record (deRecordChange).
/// deUpdateRecord: links write what their controls hold into the fields
/// (before a post, and before a modified record is left).
enum class TDataEvent { deUpdateState, deDataSetChange, deDataSetScroll, deLayoutChange, deRecordChange, deUpdateRecord };

/// A saved position: empty for a closed or empty dataset. A value: copy it
/// freely; it keeps its record, so it stays usable while the dataset stays
/// open, and GotoBookmark finds the row again even after other moves.
class TBookmark {
public:
    /// An empty bookmark.
    TBookmark() = default;
    /// Holds no position.
    bool Empty() const { return !FRecord; }
    /// The same record of the same dataset, as read by one GetBookmark.
    bool operator==(const TBookmark& O) const { return FRecord == O.FRecord && FOwner == O.FOwner; }

private:
    friend class TDataSet;
    TRecordPtr FRecord;
    const TDataSet* FOwner = nullptr;
};

/// The records of a table or a query, one of them current, with the fields
/// that read it: the base of TTable and TQuery (DBTables.h), which supply
/// the records through the fetch hooks below. Controls show a dataset
/// through a TDataSource and its links.
///
/// Published: Active (false; a form file's true opens at Loaded), Filter
/// (empty), Filtered (false), ReadOnly (false), and the events below. Each
/// event runs inside the call that fires it, and a handler may free or
/// close the dataset: the call then stops quietly. Operations on a closed
/// dataset raise EDatabaseError ("Cannot perform this operation on a closed
/// dataset."); messages start with the dataset's Name when it has one.
///
/// Like the whole layer a dataset is single-threaded: it, its fields,
/// sources and links are used from the user-interface thread only. A long
/// statement ticks the busy handler on that same thread (Busy.h).
class TDataSet : public TComponent {
    VELT_CLASS(TDataSet, TComponent)
public:
    /// Owned by AOwner; closed.
    explicit TDataSet(TComponent* AOwner);
    ~TDataSet() override;

    /// Whether the dataset is open. Opening connects, makes the default
    /// fields, fetches the first page and fires BeforeOpen, AfterOpen and
    /// AfterScroll; a failure raises and leaves it closed. Closing posts a
    /// modified record first, fires BeforeClose and AfterClose and frees
    /// the default fields. While a form file loads, Active is kept for
    /// Loaded.
    ///@{
    bool Active() const { return FState != TDataSetState::dsInactive; }
    void SetActive(bool Value);
    void Open() { SetActive(true); }
    void Close() { SetActive(false); }
    ///@}
    /// What the dataset is doing (TDataSetState).
    TDataSetState State() const { return FState; }

    /// Moves to the first, next, prior or last record, with BeforeScroll
    /// and AfterScroll; a modified record is posted first (see Changing
    /// data). Next at the end and Prior at the start stay put (EOF, BOF).
    /// Each raises on a closed dataset.
    ///@{
    void First();
    void Next();
    void Prior();
    void Last();
    ///@}
    /// Moves by Distance records (negative: back); returns how far it got,
    /// signed, 0 at the end it was moving to.
    int MoveBy(int Distance);
    /// EOF: a move forward found no further record, or Last ran; BOF: a
    /// move back found none, or First or Open ran. Both hold on an empty
    /// dataset; a move that gets somewhere clears the other one.
    ///@{
    bool EOF() const { return FRecords.AtEOF(); }
    bool BOF() const { return FRecords.AtBOF(); }
    ///@}
    /// Open and without records.
    bool IsEmpty() const { return Active() && FRecords.Empty(); }
    /// 1-based position of the current record, 0 on an empty or closed
    /// dataset. A table may count the rows before it in the database: on a
    /// large table Position is the cheap way.
    int RecNo() const;
    /// The records in the result, 0 while closed; counted by the database
    /// (one statement), again after every change of the records as a whole
    /// (First and Last among them). Position keeps one count per result.
    int RecordCount() const;
    /// Where the current record stands, cheaply on a result of any size:
    /// nothing here reads the result through (see TRecordPosition).
    TRecordPosition Position() const;
    /// Goes to about record RecNo (clamped to the count) without reading
    /// the records before it: a table seeks the first order column's value
    /// that the place stands for, so Position afterwards tells about RecNo.
    /// Near places (a page away) are walked to, and stay exact.
    void MoveToPosition(int64_t RecNo);
    /// True for a record-numbered local dataset.
    virtual bool IsSequenced() const { return true; }

    /// How many fields the dataset has.
    int FieldCount() const { return FFields.Count(); }
    /// The dataset's fields (see TFields), owned by the dataset.
    TFields* Fields() const { return const_cast<TFields*>(&FFields); }
    /// The field of that name, ignoring case. Raises
    /// "<Name>: Field '<FieldName>' not found." (without the prefix when
    /// the dataset has no name).
    TField* FieldByName(const std::string& FieldName) const;
    /// The field of that name, ignoring case; nullptr when absent.
    TField* FindField(const std::string& FieldName) const { return FFields.FindField(FieldName); }
    /// Fills List with the field names in order (cleared first).
    void GetFieldNames(TStrings& List) const;

    /// The current position; empty when closed or empty.
    TBookmark GetBookmark() const;
    /// Makes the bookmarked record current, as a move does; an empty
    /// bookmark does nothing. Raises "Record not found." when the record no
    /// longer exists, "Invalid bookmark." for another dataset's.
    void GotoBookmark(const TBookmark& Bookmark);
    /// GetBookmark and GotoBookmark as a property.
    ///@{
    TBookmark Bookmark() const { return GetBookmark(); }
    void SetBookmark(const TBookmark& B) { GotoBookmark(B); }
    ///@}
    /// Whether B is this dataset's and its row still exists (asks the
    /// database); false for an empty bookmark and on a closed dataset.
    bool BookmarkValid(const TBookmark& B) const;

    /// Nested; while disabled no link hears anything, and the last
    /// EnableControls sends one data-set-changed notice (after an
    /// active-change notice when the dataset was opened or closed meanwhile).
    /// For a walk through many records: the controls do not follow each
    /// step. Events of the dataset itself still fire.
    ///@{
    void DisableControls();
    void EnableControls();
    ///@}
    /// Inside DisableControls.
    bool ControlsDisabled() const { return FDisableCount > 0; }

    /// Finds the first record, in the current order, whose KeyField matches
    /// Value, and makes it current. Not found: the position stays, false.
    /// A Value the field's type cannot read is compared as text, as the
    /// filter compares quoted text: a local column of numeric affinity may
    /// hold it; a server's typed column never does. loCaseInsensitive ignores
    /// the case of every letter (UnicodeUpperCase), the same on every database
    /// and under any collation of the column. A modified record is posted
    /// first; the move fires BeforeScroll and AfterScroll. KeyField names
    /// one field (FieldByName raises for another name).
    bool Locate(const std::string& KeyField, const std::string& Value, TLocateOptions Options);
    /// The value of ResultField (as text) in the first record whose
    /// KeyFields (";" list) equal Values; the position does not move. False
    /// when there is none; IsNull tells a NULL result from empty text. Raises
    /// unless there is one value per key field. Keys compare as Locate
    /// compares them, letter case included.
    virtual bool Lookup(const std::string& KeyFields, const std::vector<std::string>& Values,
                        const std::string& ResultField, std::string& Result, bool& IsNull);
    /// Fetches the records again from the database (a query runs its
    /// statement again), keeping the current one where it can (else its
    /// neighbour). A modified record is posted first. Fires no AfterScroll.
    void Refresh();

    // ---- Changing data ----

    /// Changing the records, by state:
    ///
    /// ~~~
    ///   call     browse                  edit                 insert
    ///   Edit     -> edit                 nothing              nothing
    ///   Insert   -> insert (a new record before the current one; Append: after
    ///            the last), posting or cancelling an open edit or insert first
    ///   Post     nothing                 write, -> browse     write, -> browse
    ///   Cancel   nothing                 undo, -> browse      drop it, -> browse
    ///   Delete   delete the current one  cancel, then delete  cancel
    /// ~~~
    ///
    /// A move, Refresh, a change of the filter or the order, Locate,
    /// GotoBookmark and Close post a modified record first and cancel an
    /// unmodified one; a failed post stops them with nothing moved and the
    /// edit still open with what was typed. Each call sends its notices in
    /// this order: BeforeX (raising stops the call with nothing changed), the
    /// change, the links' state notice, AfterX. Post and Delete ask
    /// OnPostError and OnDeleteError about a failure of the database.
    ///
    /// After a post the record stays current where it now sorts; one the
    /// filter or a master link keeps out gives way to its neighbour. After a
    /// delete the next record is current, or at the end the one before it.
    ///
    /// Edit on an empty dataset inserts instead; Delete on one raises. Edit,
    /// Insert, Append and Delete raise unless CanModify, saying why. Post
    /// refuses a NULL in a Required field ("Field '<Name>' must have a
    /// value.") and raises what the database refuses, the edit staying open.
    ///@{
    void Edit();
    void Insert();
    void Append();
    void Post();
    void Cancel();
    void Delete();
    ///@}
    /// Posts a modified record, cancels an unmodified one.
    void CheckBrowseMode();
    /// While editing: every link writes what its control holds into the
    /// fields (UpdateData), so text still being typed is part of the record.
    /// Post and CheckBrowseMode do it first; a refusal stops them. Outside
    /// an edit there is nothing to write.
    void UpdateRecord();
    /// Whether records can be changed: not ReadOnly, and the dataset can
    /// write back (a table with a row identity; not a query or a view).
    bool CanModify() const;
    /// The application's own refusal of changes ("Cannot modify a read-only
    /// dataset."); a dataset that cannot write back stays read-only anyway.
    ///@{
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    ///@}
    /// A field has been written since Edit or Insert.
    bool Modified() const { return FModified; }

    /// A filter narrows the records while Filtered is on: tables and queries
    /// (a query's statement is narrowed as a sub-select) filter in the
    /// database. A dataset that cannot filter raises rather than show
    /// unfiltered rows as filtered ones; a filter that does not parse, or
    /// names a field the dataset lacks, raises naming the position and
    /// changes nothing. The current record stays where it is still in the
    /// result. Its text:
    ///
    /// ~~~
    ///   condition := operand op operand            op: = <> != < <= > >=
    ///              | operand [NOT] LIKE 'pattern'   (% and _, \ escapes)
    ///              | operand STARTING [WITH] operand
    ///              | operand [NOT] CONTAINING operand
    ///              | operand IS [NOT] NULL
    ///              | operand [NOT] BETWEEN operand AND operand
    ///              | NOT condition | condition AND condition
    ///              | condition OR condition | ( condition )
    ///   operand   := field | [field name] | 'text' | "text" | number
    ///              | UPPER( operand )
    /// ~~~
    ///
    /// A filter, for instance: `Country = 'France' AND NOT (City IS NULL OR Amount < 10)`.
    ///
    /// Quoted text reads as the filter builder quotes it: a backslash and the
    /// character after it are one unit, the first quote outside a unit ends
    /// the text, and the run of backslashes just before that quote is halved
    /// (it is doubled when quoted). After LIKE the text is the pattern and the
    /// backslash its escape; a pattern ending in a lone backslash is refused.
    /// Everywhere else a backslash before the quote stands for the quote and
    /// every other character for itself:
    ///
    /// ~~~
    ///   Name LIKE 'A\_B%'    A, an underscore, B, anything
    ///   Name = 'O\'BRIEN'    O'BRIEN
    ///   Path = 'C:\temp'     C:\temp
    /// ~~~
    ///
    /// A NUL character in quoted text is refused.
    ///
    /// A literal met by a field of another type takes that type. Quoted
    /// text the type cannot read stays text and compares as the database
    /// compares text with the column: a local column of numeric affinity may
    /// hold it beside its numbers (which all sort before text); a server's
    /// typed column never does, so there the comparison holds as it would
    /// locally (the text differs from every value and sorts after them all)
    /// and is NULL where the field is. An unquoted number the type cannot
    /// read is refused.
    ///
    /// The meaning is the same on every database: UPPER changes every letter
    /// by Unicode's simple mapping (UnicodeUpperCase, so ß stays and both σ
    /// and ς become Σ), whatever the collation; LIKE and STARTING WITH match
    /// case; CONTAINING ignores the case of every letter; text compares by
    /// bytes; a literal met by a date or time field is its ISO text; NULL
    /// follows SQL. Keywords ignore case. Parentheses, NOT and UPPER nest at
    /// most 256 levels deep; a chain of conditions may be
    /// as long as wanted. Nothing else passes: no statement separators,
    /// comments, sub-queries or other functions, and no literal ever becomes
    /// statement text.
    ///
    /// Setting Filter or Filtered on an open dataset applies at once (a
    /// modified record is posted first) and fires AfterScroll; an empty or
    /// blank Filter filters nothing. On a closed dataset the text is
    /// checked when it opens.
    ///@{
    const std::string& Filter() const { return FFilter; }
    void SetFilter(const std::string& Value);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool Value);
    ///@}

    /// Open fires BeforeOpen first (raising stops it) and AfterOpen once the
    /// first record is current, AfterScroll following. Close fires
    /// BeforeClose after a modified record was posted (raising stops the
    /// close) and AfterClose once closed. Freeing a dataset closes it
    /// without them.
    ///@{
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    ///@}
    /// BeforeScroll and AfterScroll run around every move of the current
    /// record (First, Next, MoveBy, Locate, GotoBookmark, MoveToPosition);
    /// raising in BeforeScroll stops the move. AfterScroll also follows
    /// Open, a new filter and a master's move; not a re-order or Refresh.
    /// OnCalcFields works out a record's calculated fields (State is then
    /// dsCalcFields and only they can be written), when its values are
    /// first read after a change.
    ///@{
    TDataSetNotifyEvent BeforeScroll, AfterScroll, OnCalcFields;
    ///@}
    /// Around Edit and Insert or Append: the Before event may raise to stop
    /// the call; OnNewRecord runs once the new record is current, before
    /// AfterInsert, and sets default values (they do not count as the
    /// user's change).
    ///@{
    TDataSetNotifyEvent BeforeEdit, AfterEdit, BeforeInsert, AfterInsert, OnNewRecord;
    ///@}
    /// Around Post, Cancel and Delete: the Before event may raise to stop
    /// the call with nothing changed; the After event follows once it is
    /// done. BeforePost comes after the links wrote their controls' text
    /// into the fields.
    ///@{
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel, BeforeDelete, AfterDelete;
    ///@}
    /// Asked when the database refuses a post or a delete: Action daFail
    /// (the default) lets the error go on, daAbort raises EAbort instead,
    /// daRetry tries the write again.
    ///@{
    TDataSetErrorEvent OnPostError, OnDeleteError;
    ///@}

    /// For links: records of the window relative to the current record.
    /// Records the dataset holds before and after the current one.
    ///@{
    int RecordsBefore() const;
    int RecordsAfter() const;
    ///@}

    void Notification(TComponent* AComponent, TOperation Operation) override;
    /// Opens the dataset when the form file said Active.
    void Loaded() override;

protected:
    // ---- What a concrete dataset supplies ----
    /// Connects and creates the column descriptions (AddColumn), nothing
    /// fetched yet. Raising leaves the dataset closed.
    virtual void InternalOpen() = 0;
    /// Lets go of what InternalOpen took; what it raises is dropped.
    virtual void InternalClose() = 0;
    /// Records in the dataset's order; fewer than Count means the end.
    virtual void FetchFirst(int Count, TRecordList& Out) = 0;
    /// The last Count records, the last one first.
    virtual void FetchLast(int Count, TRecordList& Out) = 0;
    /// The records after R, the nearest first; fewer than Count means the end.
    virtual void FetchAfter(const TRecord& R, int Count, TRecordList& Out) = 0;
    /// The records before R, the nearest first.
    virtual void FetchBefore(const TRecord& R, int Count, TRecordList& Out) = 0;
    /// R as it is now, nullptr when it is gone.
    virtual TRecordPtr FetchAgain(const TRecord& R) = 0;
    /// Refresh's read: the record to stand on afterwards (Current as it is
    /// now, or where it stood), nullptr for the first one.
    virtual TRecordPtr RefreshRecords(const TRecord* Current) { return Current ? FetchAgain(*Current) : nullptr; }
    /// The records in the result, and those before R in its order.
    ///@{
    virtual int64_t CountAll() = 0;
    virtual int64_t CountBefore(const TRecord& R) = 0;
    ///@}
    /// Positions (DBPosition.cpp): the records before R out of Count,
    /// estimated without reading them; false when the dataset cannot (then
    /// they are counted).
    virtual bool EstimateBefore(const TRecord& R, int64_t Count, int64_t& Before) { return false; }
    /// A record with about Before records ahead of it out of Count, sought
    /// without reading those; nullptr when the dataset cannot (then it walks
    /// there from the nearer end).
    virtual TRecordPtr FetchNear(int64_t Before, int64_t Count) { return nullptr; }
    /// The result changed: what an estimate kept of the old one goes.
    virtual void PositionForgotten() {}
    /// Whether two fetched records are the same row.
    virtual bool SameRecord(const TRecord& A, const TRecord& B) const;

    // ---- Writing back (a dataset that can) ----
    /// Why the dataset cannot write records back, empty when it can.
    virtual std::string ReadOnlyReason() const { return "This dataset cannot be modified."; }
    /// A new record's values: NULL in every slot the dataset's records have.
    virtual void InitNewRecord(TRecord& R);
    /// Writes R to the database: inserted when Old is null, else the row Old
    /// was read from is updated (only if it still holds what Old holds).
    /// Values the database sets itself are read back into R. Raises, and
    /// changes nothing, when the database refuses.
    virtual void InternalPost(const TRecord* Old, TRecord& R);
    /// Deletes the row R was read from (only if it still holds what R
    /// holds).
    virtual void InternalDelete(const TRecord& R);
    /// The first record in the current order whose field matches; the
    /// default steps through the dataset. A Value that is no value of the
    /// field's type matches only a record holding that very text.
    virtual TRecordPtr FindFirst(TField& Field, const std::string& Value, TLocateOptions Options);
    /// Whether V, a value of F, matches Value as Locate compares (see
    /// TLocateOption); a NULL matches nothing.
    static bool MatchValue(const TField& F, const TDbValue& V, const std::string& Value,
                           TLocateOptions Options);
    /// A field's value in record R (calculating it when needed).
    const TDbValue& RecordValue(TRecord& R, const TField& F);
    /// A subclass destructor's first step: data sources let go, then the
    /// dataset closes without events.
    void CloseForDestroy();

    /// Filtering: whether this dataset can, and the hook that applies a new
    /// Filter or Filtered while it is open (raising leaves the old one).
    ///@{
    virtual bool CanFilter() const { return false; }
    virtual void FilterChanged() {}
    ///@}
    /// The record slot a data field reads, -1 for any other field: the
    /// column a filter names.
    static int FieldSlot(const TField& F) { return F.FFieldKind == TFieldKind::fkData ? F.FSlot : -1; }

    /// Several fetches of one operation; a subclass may run them together.
    /// StartBatch nests; FinishBatch never throws.
    ///@{
    virtual void StartBatch() {}
    virtual void FinishBatch() noexcept {}
    ///@}

    /// Column descriptions, used by InternalOpen: creates a default field or
    /// binds the persistent data field of that name to record value Slot.
    void AddColumn(const std::string& Name, TFieldType Type, int Size, const std::string& TypeName,
                   int Slot);
    /// Whether persistent data fields were given: then AddColumn makes no
    /// default fields.
    bool HasPersistentDataFields() const;
    /// Drops the window and fetches from the first record (data changed as a
    /// whole); sends a data-set-changed notice.
    void Resync();
    /// The most records any link shows: the size of a first page.
    int MaxBufferCount() const;
    /// The current record, nullptr on an empty dataset.
    TRecordPtr CurrentRecord() const { return FRecords.Current(); }
    /// A record to fill, reusing one the window has let go of.
    TRecordPtr NewRecord() { return FRecords.NewRecord(); }
    /// Hands back a record nobody else holds, for NewRecord to reuse.
    void Recycle(TRecordPtr R) { FRecords.Recycle(std::move(R)); }
    /// Sends a notice to the links (unless controls are disabled); Info is
    /// a scroll's distance.
    void DataEvent(TDataEvent Event, int Info = 0);
    /// Raises "Cannot perform this operation on a closed dataset." while
    /// closed (Operation names the call, for the reader of the code).
    void CheckActive(const char* Operation) const;
    std::string Prefix() const;   ///< "<Name>: " or empty
    /// Fire AfterScroll and BeforeScroll; a subclass may add to them.
    ///@{
    virtual void DoAfterScroll();
    virtual void DoBeforeScroll();
    ///@}

    /// Where the window stands once the result has changed: around a record
    /// of the new result, or else on its first page (read already when Asked
    /// is not 0).
    struct TResultPlace {
        /// The record to stand on, nullptr for the first page.
        TRecordPtr Around;
        /// The first page when it was read already.
        TRecordList FirstPage;
        /// How many records that read asked for (fewer in FirstPage: the end).
        int Asked = 0;
        /// The same rows in another order (a re-order): the count stands.
        bool SameRows = false;
    };
    /// Puts back what a change of the result changed; false when there is
    /// nothing to put back (the dataset was closed or opened again
    /// meanwhile).
    using TResultUndo = std::function<bool()>;
    /// A change of the result (a filter, an order, a master's values, the
    /// statement run again) as one step: Apply changes it, raising before it
    /// has changed anything, and returns its undo; Place reads where the
    /// current record (null on an empty dataset) stands in the new result;
    /// the window is rebuilt there and the links hear of it. On any failure
    /// after Apply the undo runs, the window is put back as it was, and the
    /// failure goes on to the caller. AfterScroll follows unless Quiet.
    void ChangeResult(const std::function<TResultUndo()>& Apply,
                      const std::function<TResultPlace(const TRecordPtr& Current)>& Place, bool Quiet = false);
    /// Refresh's change of the result: a dataset holding the rows it read (a
    /// query) runs its statement again here. Nothing to undo by default.
    virtual TResultUndo Rerun() {
        return [] { return true; };
    }
    /// Statements run inside one scope share one read of the database. A
    /// notice inside the batch may free the dataset, which ends its batch as
    /// it closes.
    struct TBatchScope {
        /// The dataset batched.
        TDataSet* D;
        /// Expires when D is freed.
        std::weak_ptr<void> Life;
        /// StartBatch of AD now, FinishBatch at the end of the scope.
        explicit TBatchScope(TDataSet* AD) : D(AD), Life(AD->LifeToken()) { D->StartBatch(); }
        ~TBatchScope() {
            if (!Life.expired()) D->FinishBatch();
        }
        TBatchScope(const TBatchScope&) = delete;
        TBatchScope& operator=(const TBatchScope&) = delete;
    };

private:
    friend class TField;
    friend class TDataSource;
    friend class TDataLink;

    friend class TRecordWindow;

    void DoOpen();
    void DoClose(bool Quiet);
    void DetachForDestroy();
    void CheckFilter() const;
    void LinkBufferChanged();
    void FreeDefaultFields();
    void AddField(TField* F);
    void RemoveField(TField* F);
    /// Each active link showing several rows: its row count and the row the
    /// current record will stand on once it has moved by Distance.
    struct TShownRows {
        int Count;
        int Row;
    };
    void ShownRows(int Distance, std::vector<TShownRows>& Out) const;
    void SetDisplayRecord(int Offset) { FRecords.SetShownOffset(Offset); }
    TRecord* DisplayRecord() const { return FCalcRecord ? FCalcRecord : FRecords.Shown(); }
    void CalculateFields(TRecord& R);
    void BuildCalcFields();
    void SendToLinks(TDataEvent Event, int Info);
    /// Whether a scroll now could run anybody's code (a handler or a link).
    bool Heard() const;
    /// MoveBy beyond a quiet step inside the window.
    [[gnu::noinline]] int MoveOther(int Distance);
    /// Moves to R, a record of the result, with the notices of a move.
    bool MoveToRecord(const TRecordPtr& R);

    /// Editing: the current record's copy while editing, and the record as it
    /// was read (null while inserting); the window holds the copy.
    void SetState(TDataSetState Value);
    /// Raises, saying why, unless CanModify.
    void CheckCanModify() const;
    /// Before a move or a change of the result: CheckBrowseMode while editing.
    /// False when a notice handler freed or closed the dataset meanwhile, so
    /// the caller goes no further.
    bool LeaveEditing() {
        if (FState != TDataSetState::dsEdit && FState != TDataSetState::dsInsert) return true;
        auto Life = LifeToken();
        CheckBrowseMode();
        return !Life.expired() && Active();
    }
    /// Whether Written stands in the result.
    bool PlaceAfterWrite(const TRecordPtr& Written, const TRecordPtr& Gone);
    void BeginInsert(bool AtEnd);
    /// Runs a write, asking Handler about a failure of the database.
    void RunWrite(const std::function<void()>& Write, TDataSetErrorEvent& Handler);
    TRecordPtr FOldRecord;
    bool FModified = false;
    bool FReadOnly = false;
    /// While an inserted record's place is the end of the result.
    bool FAppending = false;
    TField* FChangedField = nullptr;   ///< the field a record-change notice is about

    TDataSetState FState = TDataSetState::dsInactive;
    TFields FFields;
    std::vector<std::unique_ptr<TField>> FDefaultFields;
    std::vector<TDataSource*> FDataSources;
    TRecordWindow FRecords{*this};
    int FDisableCount = 0;
    bool FDisabledActive = false;      ///< Active when controls were disabled
    int FCalcSlots = 0;
    TRecord* FCalcRecord = nullptr;    ///< the record OnCalcFields works on
    bool FStreamedActive = false;
    std::string FFilter;
    bool FFiltered = false;
    /// The count Position tells, -1 until taken for this result.
    int64_t FPositionCount = -1;
    void ForgetPosition();
    /// A post or a delete of this dataset added or took away a record.
    void PositionCountChanged(int Delta) {
        if (FPositionCount >= 0) FPositionCount = std::max<int64_t>(0, FPositionCount + Delta);
    }
};

// ---- Field reads of the record on show --------------------------------------------
//
// Inline: a walk or a screen reads every field of every record it shows.
// A data field of the record on show takes the short way; anything else
// (calculated fields, other kinds of value, a closed dataset) the long one.

/// A closed dataset holds no record, so shows none.
inline const TRecord* TField::ShownRecord() const {
    const TDataSet* D = FDataSet;
    if (D && FFieldKind == TFieldKind::fkData && FSlot >= 0 && !D->FCalcRecord) [[likely]]
        return D->FRecords.Shown();
    return nullptr;
}

inline const TDbValue& TField::Value() const {
    if (const TRecord* R = ShownRecord()) [[likely]]
        return R->Values[size_t(FSlot)];
    return OtherValue();
}

// The value is read from the record itself: a record on show has a value
// for every data field, so no pointer to it needs checking again.
inline const std::string& TField::AsString() const {
    if (const TRecord* R = ShownRecord()) [[likely]] {
        const TDbValue& V = R->Values[size_t(FSlot)];
        if (V.Kind() == TDbValueKind::Text && FDataType != TFieldType::ftBoolean) [[likely]]
            return V.AsText();
        return StringOf(V);
    }
    return StringOf(OtherValue());
}

inline int64_t TField::AsLargeInt() const {
    if (const TRecord* R = ShownRecord()) [[likely]] {
        const TDbValue& V = R->Values[size_t(FSlot)];
        if (V.Kind() == TDbValueKind::Integer) [[likely]]
            return V.AsInteger();
        return LargeIntOf(V);
    }
    return LargeIntOf(OtherValue());
}

inline double TField::AsFloat() const {
    if (const TRecord* R = ShownRecord()) [[likely]] {
        const TDbValue& V = R->Values[size_t(FSlot)];
        if (V.Kind() == TDbValueKind::Float) [[likely]]
            return V.AsFloat();
        return FloatOf(V);
    }
    return FloatOf(OtherValue());
}

} // namespace platform

// Data sources and data links come with the datasets they show.
#include "platform/db/DBDataLinks.h"
