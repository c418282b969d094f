// Dataset filters as SQL, for an application that writes its own
// statements: the condition a filter text means (the syntax of
// TDataSet::Filter, DB.h) in the dialect of a dataset's database, every
// literal a bound parameter.
#pragma once

#include <string>

#include "platform/db/DBTables.h"
#include "platform/db/Drivers.h"

namespace platform {

/// A filter as a WHERE condition with its parameters, for a statement of
/// the application's own: append Where to the statement text and Params to
/// the values bound after the statement's own first FirstParam - 1
/// parameters (see FilterToWhere).
struct TFilterSql {
    /// The condition, in parentheses, to follow WHERE or AND. Its parameter
    /// markers are the database's own, numbered from FirstParam on.
    std::string Where;
    /// The values of those markers, in order.
    TDbParams Params;
};

/// The condition Filter means on DataSet, an open table or query: names are
/// its fields, and the condition reads the columns of its statement (a
/// table's columns; a query's result columns, so it applies to the query
/// wrapped as a sub-select). Raises EDatabaseError naming the position for a
/// filter that does not parse (an empty one too) or names a field the
/// dataset lacks, and for a dataset that is not open. FirstParam below 1
/// raises. The result is for
/// DataSet's own connection: another database writes markers and case
/// folding its own way.
TFilterSql FilterToWhere(const TDBDataSet& DataSet, const std::string& Filter, int FirstParam = 1);

} // namespace platform
