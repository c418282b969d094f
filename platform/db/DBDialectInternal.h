// Internals of the driver seam: the SQL a database writes its own way. Each
// driver gives its connections one dialect, reached through DbDialect; the
// dataset layer writes every piece that differs between databases through
// it and never asks which database it has.
#pragma once

#include <string>

#include "platform/db/DBTablesInternal.h"

namespace platform {

class TDbDialect {
public:
    virtual ~TDbDialect() = default;

    // Text upper-cased as UnicodeUpperCase does it, whatever the database's
    // locale or the column's collation (how, the capabilities' Fold says).
    virtual TSqlFragment Fold(const TDbCapabilities& Caps, const TSqlFragment& Text) const = 0;
    // A condition: Needle occurs in Haystack, both text, compared by bytes.
    virtual TSqlFragment Contains(const TSqlFragment& Haystack, const TSqlFragment& Needle) const = 0;
    // A condition: Text matches the LIKE pattern Like (backslash escapes),
    // every letter in its own case.
    virtual TSqlFragment MatchesCase(const TSqlFragment& Text, const std::string& Like, bool Negated) const = 0;
    // What follows the left side of an ordered text comparison so that it
    // compares as the filter grammar says; Bytes: both sides already sort
    // by bytes under their own collations.
    virtual std::string ComparisonCollation(bool Bytes) const = 0;
    // What follows a column sorting by bytes in an equality or a range that
    // must compare bytes and still use the column's index.
    virtual std::string ByteCollation() const = 0;
    // Whether the texts beginning with Prefix can be sought as a range
    // [Prefix, next) of a text column of type TypeName; Bytes: the column
    // sorts by bytes under its own collation.
    virtual bool PrefixRange(const std::string& TypeName, const std::string& Prefix, bool Bytes) const = 0;
    // Under every collation a column can have, a text sorts at or before
    // every text that begins with it.
    virtual bool PrefixSortsFirst() const = 0;
    // A column holds only values of its own type, so a text that does not
    // read as one matches nothing (rather than being compared as the text).
    virtual bool StrictTypes() const = 0;
    // Opening a statement runs it, so its columns are best learnt from a
    // statement returning no rows.
    virtual bool OpenRuns() const = 0;
    // A query giving the count of Table's columns named Name, ignoring case.
    virtual TSqlFragment ColumnNamed(const std::string& Table, const std::string& Name) const = 0;
    // The statement listing the distinct values of a column, sorted: Written
    // as the user wrote the column's name, Exact its name as the database
    // holds it.
    virtual std::string DistinctValues(const std::string& Written, const std::string& Exact,
                                       const std::string& Table) const = 0;
    // A condition: Column (of a table, described by Info) holds V, a
    // value as this database read it; NULL equals NULL.
    virtual TSqlFragment SameValue(const std::string& Column, const TDbColumnInfo& Info, const TDbValue& V) const = 0;
    // Whether the database refused a statement because another connection
    // holds a lock it needs (after waiting as long as it waits).
    virtual bool LockFailure(const EDatabaseError& E) const = 0;
    // Whether the database refused a write for a constraint: unique, NOT
    // NULL, CHECK or foreign key.
    virtual bool ConstraintFailure(const EDatabaseError& E) const = 0;
    // A name as an identifier: always quoted; or quoted only where the
    // database would not read it bare as the same name.
    virtual std::string Quote(const std::string& Name) const { return QuoteIdentifier(Name); }
    // A table's name, schema.table read as two names.
    virtual std::string QuoteQualified(const std::string& Name) const { return QuoteQualifiedName(Name); }
    virtual std::string QuoteWhereNeeded(const std::string& Written, const std::string& Exact) const {
        return QuoteIdentifierWhereNeeded(Written, Exact);
    }
};

// The drivers' dialects.
const TDbDialect& SqliteDialect();
const TDbDialect& PostgresDialect();

} // namespace platform
