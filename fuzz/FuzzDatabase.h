// What the targets on a real SQLite database share: the state no input may
// change, and the rows a dataset walks.
#pragma once

#include <string>
#include <vector>

#include "FuzzCheck.h"
#include "platform/db/DB.h"
#include "platform/db/Drivers.h"

namespace velt_fuzz {

// The canary's rows, and (cheaper than reading every table back) the count
// of rows changed through the connection and the schema's version, which any
// write or schema change moves. The database must hold a table canary (id, v).
inline std::string Snapshot(platform::TDbConnection& C) {
    auto Cursor = platform::DbOpenCursor(
        C, "SELECT (SELECT group_concat(id || '=' || v, ',') FROM canary), total_changes(),"
           " (SELECT schema_version FROM pragma_schema_version)");
    platform::TDbRow Row;
    VELT_FUZZ_CHECK(platform::DbFetch(*Cursor, Row));
    std::string S;
    for (auto& V : Row)
        S += (V.Kind() == platform::TDbValueKind::Integer ? std::to_string(V.AsInteger()) : V.AsText()) + "|";
    return S;
}

// The ids of the rows, first to last.
inline std::vector<int> Walk(platform::TDataSet& D) {
    std::vector<int> R;
    for (D.First(); !D.EOF(); D.Next()) R.push_back(D.FieldByName("id")->AsInteger());
    return R;
}

} // namespace velt_fuzz
