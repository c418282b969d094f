// Internals of dataset filters: the filter text (its grammar is documented
// with TDataSet::Filter in DB.h), checked against a dataset's fields and
// turned into a WHERE condition whose every literal is a bound value.
#pragma once

#include <functional>
#include <string>

#include "platform/db/DBDialectInternal.h"

namespace platform {

// How deep parentheses, NOT and UPPER may nest in a filter; deeper text is
// refused with its position rather than read by ever deeper recursion.
constexpr int KFilterMaxDepth = 256;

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

// The condition of Filter; raises EDatabaseError naming the position and
// the fault for text that does not parse or names no field.
TSqlFragment FilterToSql(const std::string& Filter, const TFilterContext& Context);

class TDBDataSet;
// The context of an open table or query: its fields, the columns of its
// statement and its database's dialect. Raises for any other dataset.
TFilterContext DataSetFilterContext(const TDBDataSet& DataSet);

} // namespace platform
