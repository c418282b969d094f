// Tables writing back: updates, inserts and deletes by the row identity,
// guarded so that a row another user changed since it was read is never
// overwritten, with what the database sets itself read back.
//
// Write statements run on their own, outside any batch of reads: a local
// database then commits each one as it ends and reports a commit that
// failed, rather than ending a batch that cannot say so.

#include "platform/db/DBTables.h"

#include <algorithm>

#include "platform/core/SysUtils.h"
#include "platform/db/DBDialectInternal.h"
#include "platform/db/DBTablesInternal.h"

namespace platform {

namespace {

// The record's width: the columns, and the rowid where the table has one.
size_t Width(const TTableEngine& E) { return E.Info.Columns.size() + (E.Info.RowIdName.empty() ? 0 : 1); }

// Whether a value written stands for the value read: a server reads every
// value as text, a field writes it in its type's own kind.
bool SameValue(TFieldType T, const TDbValue& A, const TDbValue& B) {
    if (A == B) return true;
    if (A.IsNull() || B.IsNull() || A.Kind() == TDbValueKind::Blob || B.Kind() == TDbValueKind::Blob) return false;
    return ValueToText(T, A) == ValueToText(T, B);
}

// RETURNING with what the table's pages select, so that the row read back
// fills a record as a fetch does. Both databases spell it alike.
std::string Returning(const TTableEngine& E) {
    std::string S = " RETURNING ";
    for (size_t I = 0; I < E.Columns.size(); ++I) S += (I ? ", " : "") + E.Columns[I];
    if (!E.Info.RowIdName.empty()) S += ", " + E.Info.RowIdName;
    return S;
}

} // namespace

std::string TTable::ReadOnlyReason() const {
    if (!FEngine) return "Cannot modify a closed dataset.";
    if (FEngine->Info.IsView) return "'" + FTableName + "' is a view; its records cannot be changed.";
    if (!FEngine->KeyedRows)
        return "Table '" + FTableName +
               "' has no primary key or unique index on NOT NULL columns; its records cannot be changed.";
    return "";
}

// A detail table's new record takes its master's values.
void TTable::InitNewRecord(TRecord& R) {
    if (!FEngine) return TDataSet::InitNewRecord(R);
    R.Values.assign(Width(*FEngine), TDbValue());
    if (!FEngine->Restricted || FEngine->NoRows) return;
    for (size_t I = 0; I < FEngine->DetailSlots.size() && I < FEngine->MasterValues.size(); ++I) {
        int Slot = FEngine->DetailSlots[I];
        for (TField* F : *Fields())
            if (F->FieldKind() == TFieldKind::fkData && F->FSlot == Slot) {
                try {
                    R.Values[size_t(Slot)] = F->Checked(FEngine->MasterValues[I]);
                } catch (const Exception&) {
                    // A master value the detail's column cannot hold is left for the user.
                }
                break;
            }
    }
}

namespace {

// The columns a write finds its row by: the primary key where the table
// has one (a rowid, which pages a local table, can be given to a new row
// once the old one is deleted), else the identity the table pages by. A
// local key column may hold a NULL, and then only the rowid finds the row.
std::vector<int> WriteKey(const TTableEngine& E, const TRecord& R) {
    bool Usable = !E.Info.PrimaryKey.empty();
    for (int Slot : E.Info.PrimaryKey) Usable = Usable && !R.Values[size_t(Slot)].IsNull();
    return Usable ? E.Info.PrimaryKey : E.Identity;
}

bool KeyedByRowId(const TTableEngine& E, const TRecord& R) {
    std::vector<int> Key = WriteKey(E, R);
    return Key.size() == 1 && Key[0] == int(E.Info.Columns.size());
}

} // namespace

void TTable::MatchIdentity(TSqlFragment& Q, const TRecord& R) const {
    const TTableEngine& E = *FEngine;
    const std::vector<int> Key = WriteKey(E, R);
    for (size_t I = 0; I < Key.size(); ++I) {
        int Slot = Key[I];
        if (I) Q << " AND ";
        Q << (Slot == int(E.Info.Columns.size()) ? E.Info.RowIdName : E.Columns[size_t(Slot)]) << " = ";
        Q.Bind(R.Values[size_t(Slot)]);
    }
}

std::string TTable::KeyText(const TRecord& R) const {
    const TTableEngine& E = *FEngine;
    std::string S;
    for (int Slot : WriteKey(E, R)) {
        if (!S.empty()) S += ", ";
        const TDbValue& V = R.Values[size_t(Slot)];
        if (Slot == int(E.Info.Columns.size())) {
            S += E.Info.RowIdName + " = " + ValueToText(TFieldType::ftLargeint, V);
            continue;
        }
        const TDbColumnInfo& C = E.Info.Columns[size_t(Slot)];
        bool Bare = IsIntegerType(C.DataType) || IsFloatType(C.DataType) || C.DataType == TFieldType::ftBoolean;
        S += C.Name + " = " + (V.IsNull() ? std::string("NULL") : Bare ? ValueToText(C.DataType, V)
                                                                      : "'" + ValueToText(C.DataType, V) + "'");
    }
    return S;
}

int64_t TTable::RunWriteStatement(const TSqlFragment& Q, TRecord* Returned, const char* Doing) {
    TDbConnection& C = *Connection();
    const TDbDialect& D = DbDialect(C);
    bool Ran = false;   // the statement has run; reading what it returns may still fail
    try {
        // A column given the rowid's name since Open would be written in its place.
        CheckRowIdName(C, *FEngine, FTableName, Prefix());
        TDbParams P;
        std::string Sql = Q.Render(C, P);
        if (!Returned) return DbExecute(C, Sql, P);
        auto Cursor = DbOpenCursor(C, Sql, P);
        Ran = true;
        int64_t N = 0;
        TDbRow Row;
        // Read to the end: a local database commits the statement there.
        while (DbFetch(*Cursor, Row))
            if (N++ == 0) Returned->Values = Row;
        return N;
    } catch (const EDatabaseError& E) {
        std::string Why = E.Message();
        if (!Prefix().empty() && Why.rfind(Prefix(), 0) == 0) throw;
        std::string Msg;
        if (DbIsBroken(C))
            Msg = "The connection to the database was lost, so the record may or may not have been " +
                  std::string(Doing) + ": " + Why;
        // A lock or a constraint refuses the statement, or its commit, as a whole.
        else if (D.LockFailure(E))
            Msg = "Table '" + FTableName + "' is locked by another user; the record was not " + Doing + ": " + Why;
        else if (D.ConstraintFailure(E))
            Msg = "The record was not " + std::string(Doing) + ", the database refused it: " + Why;
        else if (Ran)
            Msg = "The record may or may not have been " + std::string(Doing) + ": " + Why;
        else
            Msg = "The record was not " + std::string(Doing) + ": " + Why;
        throw EDatabaseError(Prefix() + Msg, E.Sqlstate(), E.ResultCode());
    }
}

// Whether the row of R already holds R's values in the Changed columns: a
// post tried again after one whose outcome was not known, or another user
// who made the very same change. Back gets the row.
bool TTable::AlreadyWritten(const TRecord& R, const std::vector<size_t>& Changed, TRecord& Back) {
    const TTableEngine& E = *FEngine;
    const TDbDialect& D = DbDialect(*Connection());
    TSqlFragment Q(E.Select + " WHERE ");
    MatchIdentity(Q, R);
    for (size_t I : Changed) Q << " AND " << D.SameValue(E.Columns[I], E.Info.Columns[I], R.Values[I]);
    TDbParams P;
    std::string Sql = Q.Render(*Connection(), P);
    auto Cursor = DbOpenCursor(*Connection(), Sql, P);
    return DbFetch(*Cursor, Back.Values);
}

// Old is the record as read (null for a new one); R is written and then
// holds the row as the database has it.
void TTable::InternalPost(const TRecord* Old, TRecord& R) {
    if (std::string Why = ReadOnlyReason(); !Why.empty()) throw EDatabaseError(Prefix() + Why);
    const TTableEngine& E = *FEngine;
    const TDbDialect& D = DbDialect(*Connection());
    const size_t N = E.Info.Columns.size();
    R.Values.resize(Width(E));
    TRecord Back;
    if (Old) {
        std::vector<size_t> Changed;
        for (size_t I = 0; I < N; ++I)
            if (!SameValue(E.Info.Columns[I].DataType, R.Values[I], Old->Values[I])) Changed.push_back(I);
        if (Changed.empty()) return;
        TSqlFragment Q("UPDATE " + E.From + " SET ");
        for (size_t K = 0; K < Changed.size(); ++K) {
            Q << (K ? ", " : "") << E.Columns[Changed[K]] << " = ";
            Q.Bind(R.Values[Changed[K]]);
        }
        Q << " WHERE ";
        MatchIdentity(Q, *Old);
        // Another user's change of a column this update leaves alone is no
        // conflict; a row found by its rowid alone must hold what was read
        // in every column, or it may be another row under a rowid used again.
        const bool Whole = KeyedByRowId(E, *Old);
        for (size_t I = 0; I < N; ++I)
            if (Whole || std::find(Changed.begin(), Changed.end(), I) != Changed.end())
                Q << " AND " << D.SameValue(E.Columns[I], E.Info.Columns[I], Old->Values[I]);
        Q << Returning(E);
        if (RunWriteStatement(Q, &Back, "written") == 0 && !AlreadyWritten(R, Changed, Back))
            throw EDatabaseError(Prefix() + "The record of " + FTableName + " with " + KeyText(*Old) +
                                 " was changed or deleted by another user since it was read.");
    } else {
        std::string Names;
        TSqlFragment Values;
        for (size_t I = 0; I < N; ++I) {
            if (R.Values[I].IsNull()) continue;
            Values << (Names.empty() ? "" : ", ");
            Names += (Names.empty() ? "" : ", ") + E.Columns[I];
            Values.Bind(R.Values[I]);
        }
        TSqlFragment Q("INSERT INTO " + E.From);
        if (Names.empty())
            Q << " DEFAULT VALUES";
        else
            Q << " (" << Names << ") VALUES (" << Values << ")";
        Q << Returning(E);
        if (RunWriteStatement(Q, &Back, "written") == 0)
            throw EDatabaseError(Prefix() + "The record was not written: the database dropped it (a trigger or a "
                                            "rule of table '" + FTableName + "').");
    }
    Back.Values.resize(Width(E));
    R.Values = std::move(Back.Values);
}

void TTable::InternalDelete(const TRecord& R) {
    if (std::string Why = ReadOnlyReason(); !Why.empty()) throw EDatabaseError(Prefix() + Why);
    const TTableEngine& E = *FEngine;
    const TDbDialect& D = DbDialect(*Connection());
    TSqlFragment Q("DELETE FROM " + E.From + " WHERE ");
    MatchIdentity(Q, R);
    const std::vector<int> Key = WriteKey(E, R);
    for (size_t I = 0; I < E.Info.Columns.size(); ++I)
        if (std::find(Key.begin(), Key.end(), int(I)) == Key.end())
            Q << " AND " << D.SameValue(E.Columns[I], E.Info.Columns[I], R.Values[I]);
    if (RunWriteStatement(Q, nullptr, "deleted") == 0)
        throw EDatabaseError(Prefix() + "The record of " + FTableName + " with " + KeyText(R) +
                             " was changed or deleted by another user since it was read.");
}

} // namespace platform
