// Internals of dataset filters: the filter text (its grammar is documented
// with TDataSet::Filter in DB.h), checked against a dataset's fields and
// turned into a WHERE condition whose every literal is a bound value.
#pragma once

#include <functional>
#include <string>

#include "platform/db/DBTablesInternal.h"

namespace platform {

struct TFilterContext {
    // The field a name in the filter stands for, nullptr when none.
    std::function<TField*(const std::string& Name)> FindField;
    // The quoted column of a field that can be filtered on; raises for one
    // that cannot (a calculated field).
    std::function<std::string(TField& Field)> Column;
    // The database's LIKE ignores case (a case-sensitive match is written
    // another way).
    bool LikeIgnoresCase = false;
};

// The condition of Filter; raises EDatabaseError naming the position and
// the fault for text that does not parse or names no field.
TSqlFragment FilterToSql(const std::string& Filter, const TFilterContext& Context);

} // namespace platform
