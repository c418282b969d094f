// Internals of dataset filters (the grammar is documented with
// TDataSet::Filter in DB.h), in two steps: the text is read into a typed
// condition, checked against a dataset's fields without asking any database
// (DBFilterRead.cpp); the condition is written as a WHERE condition in a
// database's dialect, every literal a bound value (DBFilterSql.cpp).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/db/DBDialectInternal.h"

namespace platform {

// How deep parentheses, NOT and UPPER may nest in a filter; deeper text is
// refused with its position rather than read by ever deeper recursion.
constexpr int KFilterMaxDepth = 256;

// The comparison operators; != reads as NotEqual.
enum class TFilterOp : uint8_t { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

// One side of a condition.
struct TFilterOperand {
    enum class TKind : uint8_t {
        Field,     // the field's value
        Upper,     // UPPER(field): the field's value as text, every letter upper-cased
        Literal,   // Value
    };
    TKind Kind = TKind::Literal;
    // Field, Upper: the field named; UPPER around UPPER is one UPPER.
    TField* Field = nullptr;
    // Literal: the value meant. Met by a field whose values are not text
    // (in a comparison), it has the field's type; otherwise it is text.
    // UPPER around a literal is already applied.
    TDbValue Value;
    // Literal: quoted text that the type of the field it meets cannot read,
    // so Value is text that no value of a strictly typed column can be.
    bool Foreign = false;
    // Where the operand begins in the text, from 1.
    size_t Pos = 0;

    bool IsLiteral() const { return Kind == TKind::Literal; }
};

// A filter read: a tree of conditions. A chain joined by one connective is
// one node with a flat list of terms, so a filter of many rows is wide, not
// deep; only parentheses, NOT and UPPER nest, at most KFilterMaxDepth deep.
struct TFilterCondition {
    enum class TKind : uint8_t {
        And,            // Terms: two or more, none itself an And
        Or,             // Terms: two or more, none itself an Or
        Not,            // Terms[0], never itself a Not (NOT NOT x is x)
        Compare,        // Operands[0] Op Operands[1]; one of them not a literal
        Between,        // Terms: Operands >= low and Operands <= high, as two
                        // Compares sharing their left side; Negated: NOT BETWEEN
        Like,           // Operands[0], not a literal, matches Pattern; Negated: NOT LIKE
        StartingWith,   // Operands[0] begins with Operands[1], case kept
        Containing,     // Operands[1] occurs in Operands[0], case ignored;
                        // Negated: NOT CONTAINING
        IsNull,         // Operands[0], not a literal; Negated: IS NOT NULL
    };
    TKind Kind = TKind::And;
    bool Negated = false;
    TFilterOp Op = TFilterOp::Equal;
    std::vector<TFilterOperand> Operands;
    // Like: the pattern as written, % and _ its wildcards and backslash its
    // escape; it never ends in a lone escape.
    std::string Pattern;
    std::vector<TFilterCondition> Terms;
};

// The condition Filter means, its names read by FindField (the field a name
// stands for, nullptr when none). Needs no database: it reads the text,
// tells fields from keywords, and types every literal by the field it
// meets. Raises EDatabaseError "Filter error at position N: ..." for text
// that does not parse, nests too deeply, names no field or holds a value
// the field it meets cannot take.
TFilterCondition ReadFilter(const std::string& Filter, const std::function<TField*(const std::string& Name)>& FindField);

struct TFilterContext {
    // The field a name in the filter stands for, nullptr when none.
    std::function<TField*(const std::string& Name)> FindField;
    // The quoted column of a field that can be filtered on; raises for one
    // that cannot (a calculated field).
    std::function<std::string(TField& Field)> Column;
    // Whether the field's column sorts its text by bytes under its own
    // collation, so that a comparison needs no collation of its own and can
    // use the column's index; unset: not known.
    std::function<bool(const TField& Field)> ByteOrder;
    // The connection's: where the databases differ, the SQL a condition
    // becomes is written through its dialect, so that a condition means the
    // same on every database.
    const TDbDialect* Dialect = nullptr;
    TDbCapabilities Capabilities;
};

// Condition as SQL for Context's database, every literal bound. Raises what
// Context.Column raises for a field the database cannot filter on.
TSqlFragment FilterConditionToSql(const TFilterCondition& Condition, const TFilterContext& Context);

// The condition of Filter: read with the context's fields, then written in
// its dialect; raises what either step raises.
TSqlFragment FilterToSql(const std::string& Filter, const TFilterContext& Context);

class TDBDataSet;
// The context of an open table or query: its fields, the columns of its
// statement and its database's dialect. Raises for any other dataset.
TFilterContext DataSetFilterContext(const TDBDataSet& DataSet);

} // namespace platform
