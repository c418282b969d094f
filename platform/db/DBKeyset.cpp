// Keyset paging: SQL fragments with bound values, the conditions a table
// pages with from a record in its order, and the statements that read a
// page and count.

#include "platform/db/DBTables.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"
#include "platform/db/DBFilterInternal.h"
#include "platform/db/DBTablesInternal.h"

namespace platform {

// ---- SQL fragments and keyset conditions ---------------------------------------------------

TSqlFragment& TSqlFragment::operator<<(const TSqlFragment& O) {
    FText.back() += O.FText[0];
    for (size_t I = 0; I < O.FParams.size(); ++I) {
        FParams.push_back(O.FParams[I]);
        FText.push_back(O.FText[I + 1]);
    }
    return *this;
}

std::string TSqlFragment::Render(const TDbConnection& C, TDbParams& Params) const {
    std::string S = FText[0];
    for (size_t I = 0; I < FParams.size(); ++I) {
        Params.push_back(FParams[I]);
        S += DbPlaceholder(C, int(Params.size()));
        S += FText[I + 1];
    }
    return S;
}

namespace {

void Equal(TSqlFragment& F, const TOrderColumn& C, const TDbValue& V) {
    if (V.IsNull()) {
        F << C.Sql << " IS NULL";
    } else {
        F << C.Sql << " = ";
        F.Bind(V);
    }
}

} // namespace

// The rows after Key are, in the direction of travel: those equal to Key on
// all but the last order column and after it on that one; then those equal
// on all but the last two and after on the second last; and so on to those
// after Key on the first column. Each phase is an equality prefix with one
// range, which a database can seek in an index; a page runs the phases in
// turn until it is full. A NULL sorts low or high as the database puts it.
//
// A database that seeks row values ((a, b) > (x, y)) by the leading column
// of an index gets the deepest levels as one such comparison, as far up as
// no NULL can stop it: the columns inside it after the first are never
// NULL and neither is any value of the key.
std::vector<TSqlFragment> KeysetPhases(const std::vector<TOrderColumn>& Order, const TDbRow& Key, bool Forward,
                                       bool NullsFirst, bool RowValues) {
    const bool NullsLow = Forward ? NullsFirst : !NullsFirst;
    const char* Op = Forward ? " > " : " < ";
    auto Value = [&](size_t J) -> const TDbValue& { return Key[size_t(Order[J].Slot)]; };
    auto Prefix = [&](size_t J) {
        TSqlFragment P;
        for (size_t K = 0; K < J; ++K) {
            Equal(P, Order[K], Value(K));
            P << " AND ";
        }
        return P;
    };
    std::vector<TSqlFragment> Phases;
    size_t J = Order.size();
    if (RowValues && J > 1 && !Value(J - 1).IsNull()) {
        size_t M = J - 1;
        while (M > 0 && !Value(M - 1).IsNull() && Order[M].NotNull) --M;
        if (M < J - 1) {
            TSqlFragment P = Prefix(M);
            std::string Cols;
            for (size_t K = M; K < J; ++K) Cols += (K > M ? ", " : "") + Order[K].Sql;
            P << "(" << Cols << ")" << Op << "(";
            for (size_t K = M; K < J; ++K) {
                if (K > M) P << ", ";
                P.Bind(Value(K));
            }
            P << ")";
            Phases.push_back(std::move(P));
            if (!Order[M].NotNull && !NullsLow) {
                TSqlFragment N = Prefix(M);
                N << Order[M].Sql << " IS NULL";
                Phases.push_back(std::move(N));
            }
            J = M;
        }
    }
    while (J-- > 0) {
        const TOrderColumn& C = Order[J];
        const TDbValue& V = Value(J);
        if (V.IsNull()) {
            // After a NULL come the values, where NULLs sort low.
            if (NullsLow) {
                TSqlFragment P = Prefix(J);
                P << C.Sql << " IS NOT NULL";
                Phases.push_back(std::move(P));
            }
        } else {
            TSqlFragment P = Prefix(J);
            P << C.Sql << Op;
            P.Bind(V);
            Phases.push_back(std::move(P));
            if (!C.NotNull && !NullsLow) {
                TSqlFragment N = Prefix(J);
                N << C.Sql << " IS NULL";
                Phases.push_back(std::move(N));
            }
        }
    }
    return Phases;
}

std::string OrderByList(const std::vector<TOrderColumn>& Order, bool Forward) {
    std::string S;
    for (auto& C : Order) {
        if (!S.empty()) S += ", ";
        S += C.Sql;
        if (!Forward) S += " DESC";
    }
    return S;
}

// ---- Page and count statements ---------------------------------------------------------

// WHERE <restriction> [AND (<extra>)]: the master link, the filter, and
// what the caller adds.
void AppendWhere(TSqlFragment& Q, const TTableEngine& E, const TSqlFragment* Extra) {
    bool Where = false;
    for (size_t I = 0; E.Restricted && I < E.DetailColumns.size(); ++I) {
        Q << (Where ? " AND " : " WHERE ") << E.DetailColumns[I] << " = ";
        Q.Bind(E.MasterValues[I]);
        Where = true;
    }
    if (!E.Filter.Empty()) {
        Q << (Where ? " AND " : " WHERE ") << E.Filter;
        Where = true;
    }
    if (Extra) Q << (Where ? " AND (" : " WHERE (") << *Extra << ")";
}

namespace {

// A local table read in the order its rows are stored (the rowid alone),
// whole or from a key on: the database can only read it along its own
// tree, so a page needs no LIMIT to be planned well. The reader stops the
// statement once it has the page, and no limit is counted down row by row.
bool InStoredOrder(const TTableEngine& E) {
    if (!E.Local || E.Restricted || !E.Filter.Empty() || E.Info.IsView || E.Order.size() != 1) return false;
    const size_t Slot = size_t(E.Order[0].Slot);
    if (Slot == E.Info.Columns.size()) return !E.Info.RowIdName.empty();
    return Slot < E.Info.Columns.size() && E.Info.Columns[Slot].DataType == TFieldType::ftAutoInc;
}

} // namespace

// SELECT ... WHERE <restriction> [AND (<extra>)] ORDER BY ... LIMIT n. A
// page of more than one record of a local table in its stored order goes
// without the LIMIT (its Extra is nothing or a range of the rowid); a
// single record sought keeps it, which tells the database that only the
// first match counts.
TSqlFragment PageQuery(const TTableEngine& E, const TSqlFragment* Extra, bool Forward, int Limit) {
    TSqlFragment Q(E.Select);
    AppendWhere(Q, E, Extra);
    Q << " ORDER BY " << OrderByList(E.Order, Forward);
    if (Limit > 1 && InStoredOrder(E)) return Q;
    if (Limit >= 0 && E.LiteralLimits) {
        // Eights up to a large screen, powers of two beyond.
        int64_t Rounded = Limit <= 1 ? Limit : Limit <= 64 ? (Limit + 7) / 8 * 8 : 128;
        while (Rounded < Limit) Rounded *= 2;
        Q << " LIMIT " << std::to_string(Rounded);
    } else if (Limit >= 0) {
        Q << " LIMIT ";
        Q.Bind(TDbValue::Integer(Limit));
    }
    return Q;
}

TSqlFragment CountQuery(const TTableEngine& E, const TSqlFragment* Extra) {
    TSqlFragment Q("SELECT COUNT(*) FROM " + E.From);
    AppendWhere(Q, E, Extra);
    return Q;
}

int64_t RunCount(TDbConnection& C, const TSqlFragment& Q) {
    TDbParams P;
    std::string Sql = Q.Render(C, P);
    auto Cursor = DbOpenCursor(C, Sql, P);
    TDbRow Row;
    if (!DbFetch(*Cursor, Row) || Row.empty()) return 0;
    const TDbValue& V = Row[0];
    return V.Kind() == TDbValueKind::Integer ? V.AsInteger() : std::stoll(V.AsText());
}

// A column given the rowid's name after Open (by any connection) would be
// read and compared in its place, showing wrong rows without an error: the
// name is checked against the table's columns at the start of each read
// that uses it (within one batch the schema cannot change).
void CheckRowIdName(TDbConnection& C, const TTableEngine& E, const std::string& Table, const std::string& Prefix) {
    if (E.Info.RowIdName.empty()) return;
    if (RunCount(C, DbDialect(C).ColumnNamed(Table, E.Info.RowIdName)) > 0)
        throw EDatabaseError(Prefix + "Table '" + Table + "' has gained a column named " + E.Info.RowIdName +
                             " since it was opened; close and open it again.");
}

} // namespace platform
