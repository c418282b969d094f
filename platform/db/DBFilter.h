// Dataset filters: the filter grammar, checked against a dataset's fields
// and turned into a WHERE condition whose every literal is a bound value.
//
//   condition := operand op operand            op: = <> != < <= > >=
//              | operand [NOT] LIKE 'pattern'   (% and _, \ escapes)
//              | operand STARTING [WITH] operand
//              | operand [NOT] CONTAINING operand   (ignores case)
//              | operand IS [NOT] NULL
//              | operand [NOT] BETWEEN operand AND operand
//              | NOT condition | condition AND condition
//              | condition OR condition | ( condition )
//   operand   := field | [field name] | 'text' | "text" | number
//              | UPPER( operand )
//
// Quoted text takes a backslash before any character (\' is a quote, \\ a
// backslash) and a doubled quote; in a LIKE pattern the backslash keeps
// escaping the wildcard after it. Keywords ignore case. Nothing else passes:
// no statement separators, comments, sub-queries or other functions, and no
// literal ever becomes statement text.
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
