// Internals of DBTables: SQL fragments with bound values, the keyset
// conditions a table pages with, the table's engine state and the parameter
// marker scanner of queries. Shared by the table, query and
// keyset sources and the tests.
#pragma once

#include <string>
#include <vector>

#include "platform/db/DBInternal.h"
#include "platform/db/DBTables.h"

namespace platform {

// Statement text with values bound in place; rendered for one connection,
// whose parameter markers it then carries. No value ever becomes SQL text.
class TSqlFragment {
public:
    TSqlFragment() = default;
    explicit TSqlFragment(const std::string& S) { FText[0] = S; }
    TSqlFragment& operator<<(const std::string& S) {
        FText.back() += S;
        return *this;
    }
    TSqlFragment& operator<<(const TSqlFragment& O);
    TSqlFragment& Bind(const TDbValue& V) {
        FParams.push_back(V);
        FText.emplace_back();
        return *this;
    }
    bool Empty() const { return FParams.empty() && FText[0].empty(); }
    // The text with the connection's markers; Params gets the values.
    std::string Render(const TDbConnection& C, TDbParams& Params) const;

private:
    std::vector<std::string> FText{std::string()};
    TDbParams FParams;
};

// One column of a table's ORDER BY.
struct TOrderColumn {
    std::string Sql;     // quoted column name
    int Slot = 0;        // its value in the record
    bool NotNull = false;
};

// The conditions selecting the rows that come after (Forward) or before Key
// in Order, which ends with a unique identity. Each entry is one phase: the
// rows of phase 1 all come before those of phase 2 in the direction of
// travel, so a page is filled by running them in turn. Each phase is a
// prefix of equalities and one range, so the database can seek it in an
// index. NullsFirst tells where the database sorts NULLs in ascending order.
// RowValues: the database seeks a row-value comparison in an index on its
// leading column, so the deepest levels become one.
std::vector<TSqlFragment> KeysetPhases(const std::vector<TOrderColumn>& Order, const TDbRow& Key,
                                       bool Forward, bool NullsFirst, bool RowValues = false);

// The ORDER BY list of Order, reversed when going backwards.
std::string OrderByList(const std::vector<TOrderColumn>& Order, bool Forward);

// What an open table knows about its database table.
struct TTableEngine {
    TDbTableInfo Info;
    std::string From;                    // quoted table name
    std::vector<std::string> Columns;    // quoted column names, by slot
    std::string Select;                  // SELECT <columns> FROM <table>
    std::vector<int> Identity;           // record slots of the row identity
    // The identity names one row (a key or the rowid), so rows can be
    // written back; false when only all columns together tell rows apart.
    bool KeyedRows = true;
    std::vector<TOrderColumn> Order;     // current order with the identity appended
    std::vector<TField*> IndexFields;    // the reported index fields
    // Master-detail restriction.
    std::vector<std::string> DetailColumns;
    std::vector<int> DetailSlots;        // their record slots
    std::vector<TDbValue> MasterValues;
    TSqlFragment Filter;       // the dataset's filter, empty when none
    bool Restricted = false;   // the master's values apply
    bool NoRows = false;
    bool MasterKnown = false;
    // Page limits go into the statement text, rounded up (to eights, then
    // powers of two) so that a few statements serve every page; the
    // surplus is not read.
    bool LiteralLimits = false;
    // A database on this machine, which stops a statement wherever its
    // reader leaves it.
    bool Local = false;
    // The first order column's least and greatest value as numbers, for
    // placing records (DBPosition.cpp): 0 unknown, 1 read, -1 cannot.
    int RangeState = 0;
    double RangeLow = 0, RangeHigh = 0;
    std::string RangePrefix;   // text keys: what the least and greatest share
};

// ---- Ignoring letter case (DBCase.cpp) ----------------------------------------

// The variants of a located key that a seek in a byte-ordered index tries:
// per place of the key, the units a matching value may hold there, in byte
// order (ignoring case, every code point with the same uppercase, so "i"
// also stands for the dotless "ı"; else the key's own bytes). A value
// matching the key starts with (or is) one variant, so it sorts at or after
// that variant and before the next one. False when the key cannot be sought
// so (ignoring case, a key that is not UTF-8). A case-sensitive key is one
// place of one unit.
struct TKeyUnits {
    std::vector<std::string> Units;
    std::vector<size_t> Ends;   // place I holds Units[Ends[I - 1] (0 for the first), Ends[I])
    size_t Places() const { return Ends.size(); }
    size_t Begin(size_t I) const { return I ? Ends[I - 1] : 0; }
};
bool KeyUnits(const std::string& Key, bool IgnoreCase, TKeyUnits& Out);
// The first variant in byte order.
std::string LowestVariant(const TKeyUnits& Units);
// The first variant after W, a value that matched none (every variant up
// to W is ruled out); false when there is none.
bool NextVariant(const std::string& W, const TKeyUnits& Units, std::string& Out);

// Splits statement text at its :name markers: returns the text pieces
// (Names.size() + 1 of them) and fills Names in order of appearance. Quoted
// text, quoted names, comments, dollar-quoted text and "::" casts are not
// markers.
std::vector<std::string> SplitParamMarkers(const std::string& Sql, std::vector<std::string>& Names);

// ---- The statements a table reads with ----

// WHERE <restriction> [AND (<extra>)]: the master link, the filter, and
// what the caller adds.
void AppendWhere(TSqlFragment& Q, const TTableEngine& E, const TSqlFragment* Extra);
// SELECT ... WHERE <restriction> [AND (<extra>)] ORDER BY ... LIMIT n.
TSqlFragment PageQuery(const TTableEngine& E, const TSqlFragment* Extra, bool Forward, int Limit);
TSqlFragment CountQuery(const TTableEngine& E, const TSqlFragment* Extra);
int64_t RunCount(TDbConnection& C, const TSqlFragment& Q);
// Raises when the table has gained a column of the rowid's name since it
// was opened.
void CheckRowIdName(TDbConnection& C, const TTableEngine& E, const std::string& Table, const std::string& Prefix);

// ---- Datasets of a connection ----

// Refreshes every open dataset on C that is browsing (see TDatabase's
// transactions). One that fails is closed; the first failure is raised
// after all were tried.
void RefreshDataSetsOf(const TDbConnection& C);

// ---- Filters of database datasets ----

// The condition of a dataset's filter, its errors named by the dataset
// (Prefix).
TSqlFragment DataSetFilter(const TDBDataSet& D, const std::string& Prefix);
// Whether the dataset's filter narrows its records.
bool FilterApplies(const TDataSet& D);

} // namespace platform
