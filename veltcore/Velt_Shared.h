// Velt_Shared: the shared data-access helpers of veltcore.
//
// Sections (the same order in Velt_Shared.cpp):
//   1. Text helpers                  BeginsWith, EndsWith, BracketString,
//                                    UnbracketString (internal ones:
//                                    Velt_SharedInternal.h)
//   2. Filter-condition builder      AppendFilter
//   3. Sort-order introspection and  GetMasterSource, GetMasterFields,
//      sort-change link              ExtractSortFieldNames,
//                                    ExtractFirstSortFieldName,
//                                    TSortChangeEvent, TSortDataLink
//
// Trimming removes codes 0..32; upper-casing a value that ignores case changes
// every letter (platform::UnicodeUpperCase), as the filter's UPPER does.
#pragma once

#include <string>

#include "platform/db/DB.h"

/// The data-aware components (title sorting, the filter grid, the sort
/// and field combo boxes, the locate edit) and the helpers they share.
namespace velt {

// ---------------------------------------------------------------------------
// 1. Text helpers
// ---------------------------------------------------------------------------

/// True when Text is not empty and its first (last) character is Ch.
///@{
bool BeginsWith(const std::string& Text, char Ch);
bool EndsWith(const std::string& Text, char Ch);
///@}

/// The trimmed text in square brackets; a trimmed text that already begins with
/// "[" and ends with "]" is returned as it is. A blank text gives "[]".
std::string BracketString(const std::string& Text);

/// The trimmed text without its enclosing square brackets (the inside is not
/// trimmed again); a trimmed text not enclosed in brackets is returned trimmed.
std::string UnbracketString(const std::string& Text);

// ---------------------------------------------------------------------------
// 2. Filter-condition builder
// ---------------------------------------------------------------------------

/// Appends one condition "field operator value" to FilterText, joined by
/// BoolOperator, and returns the new filter text.
///
/// In/out parameters come back normalised, so that a caller can show what was
/// applied:
/// - BoolOperator: trimmed, upper-cased, "AND" when empty; untouched when the
///   trimmed FilterText is empty (first condition)
/// - FieldName: trimmed; bracketed when it contains a blank
/// - Operator: trimmed, upper-cased; replaced by LIKE, STARTING WITH or
///   CONTAINING when a quoted value holds wildcards
/// - Value: the value as it went into the condition, before quoting
///   (unchanged for IS NULL, IS NOT NULL and a skipped condition)
/// - CorrectedValue: out only: the value with the wildcards that moved into the
///   operator removed, in the user's wildcard syntax; empty for
///   IS NULL, IS NOT NULL and an empty operator
///
/// Quoted: the value is text-like and goes into the condition as a quoted
/// literal (apostrophes, escape character from Wildcards, backslash by default).
/// CaseSensitive: compare case-sensitively; otherwise the field is wrapped in
/// "UPPER(" ")" and every letter of the value upper-cased (the operator and
/// the connector change a to z only), unless the condition is CONTAINING
/// and CaseSensitiveContaining is false (CONTAINING then ignores case itself).
/// Wildcards, TargetWildcards: empty or 2 or 3 characters: multi wildcard,
/// single wildcard, optional escape character; an empty Wildcards switches the
/// wildcard analysis off, an empty TargetWildcards the translation. Only a
/// LIKE pattern is translated (so only it carries a target escape character of
/// its own); the values of all other operators are taken literally, and the
/// literal is always escaped with the source escape character.
/// The connector, the operator and an unquoted value go in as passed, so
/// typed text could change the condition (or the SQL a WHERE fragment is
/// placed in); whatever Exceptions says, these raise:
/// - a connector other than AND or OR: "AppendFilter() Unknown connector:
///   'XOR'." (the connector as passed)
/// - an operator other than = <> != < <= > >= [NOT] LIKE, STARTING [WITH],
///   [NOT] CONTAINING, [NOT] BETWEEN (words one or more blanks apart), IS
///   NULL, IS NOT NULL (one blank apart, the null tests; otherwise they
///   would take a value): "AppendFilter() Unknown operator: 'IN'."
/// - an unquoted value that is not one number or TRUE or FALSE (two of them
///   joined by AND after BETWEEN), blanks around it allowed:
///   "AppendFilter() Value is not a number: '1 OR 1=1'."
///
/// Exceptions: an empty operator, or an empty unquoted value, raises instead
/// of skipping the condition (a skipped condition returns the trimmed
/// FilterText without a connector).
///
/// Raises platform::Exception "AppendFilter() FieldName is empty.",
/// "AppendFilter() Operator can't be empty.", "AppendFilter() Value must be set.",
/// "AppendFilter() Wrong 'Wildcards' length: 1. Must be 0, 2 or 3." and the
/// same for 'TargetWildcards', "AppendFilter() The escape character of
/// 'Wildcards' can't be an apostrophe." (the same for 'TargetWildcards'),
/// since an escaped apostrophe would end the literal early, and for a quoted
/// value "AppendFilter() Value holds a NUL character." and "AppendFilter()
/// Operator BETWEEN needs two values, not one quoted text." (NOT BETWEEN too).
std::string AppendFilter(const std::string& FilterText, std::string& BoolOperator,
    std::string& FieldName, std::string& Operator, std::string& Value,
    std::string& CorrectedValue, bool Quoted, bool CaseSensitive,
    const std::string& Wildcards, const std::string& TargetWildcards,
    bool CaseSensitiveContaining, bool Exceptions);

// ---------------------------------------------------------------------------
// 3. Sort-order introspection and sort-change link
// ---------------------------------------------------------------------------

/// Raised when a table's sort field list changes; a handler that sets Done
/// to false refuses the change for now and is offered it again.
using TSortChangeEvent = platform::Event<void(platform::TObject* Sender, const std::string& OldFields,
                                              const std::string& NewFields, bool& Done)>;

/// A table's master data source (none for a table that is no detail) and
/// its master fields. Raise "GetMasterSource() Unknown DataSet type." /
/// "GetMasterFields() ..." for anything but a table, an absent dataset
/// included.
///@{
platform::TDataSource* GetMasterSource(platform::TDataSet* DataSet);
std::string GetMasterFields(platform::TDataSet* DataSet);
///@}
/// The table's current index fields joined by ";"; empty for anything else.
std::string ExtractSortFieldNames(const platform::TDataSet* DataSet);
/// The first index field of an open table that its master link leaves free.
std::string ExtractFirstSortFieldName(const platform::TDataSet* DataSet);

/// Watches one data source and reports every change of its table's sort
/// field list, whoever made it: the title sort and the sort combo box
/// follow orders changed elsewhere through it.
class TSortDataLink : public platform::TDataLink {
public:
    TSortDataLink() = default;

    /// Raised with the old and the new list when the table's order changed.
    TSortChangeEvent OnSortChange;
    /// The list last reported (and accepted); the next change is told against it.
    std::string LastSortFieldNames;

protected:
    /// Compares the table's list with LastSortFieldNames and reports a change.
    void DataSetChanged() override;
};

} // namespace velt
