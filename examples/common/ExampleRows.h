// What a grid over a dataset shows, as text: the guide's programs print it.
#pragma once

#include <iostream>
#include <string>
#include <vector>

#include <platform/db/DB.h>
#include <platform/db/DBGrids.h>

namespace example {

// Every record of the dataset in its current order, the named fields
// separated by " | "; the current record (told by the first field, a key)
// is marked ">" and stays current.
inline void PrintRows(platform::TDataSet& Data, const std::vector<std::string>& Fields) {
    platform::TBookmark Here = Data.GetBookmark();
    std::string Current = Data.FieldByName(Fields.at(0))->AsString();
    Data.DisableControls();
    for (Data.First(); !Data.EOF(); Data.Next()) {
        std::string Line = Data.FieldByName(Fields[0])->AsString() == Current ? "  > " : "    ";
        for (size_t I = 0; I < Fields.size(); ++I)
            Line += (I ? " | " : "") + Data.FieldByName(Fields[I])->AsString();
        std::cout << Line << "\n";
    }
    Data.GotoBookmark(Here);
    Data.EnableControls();
}

// The grid's column titles as they read now, each in brackets.
inline std::string Titles(const platform::TDBGrid& Grid) {
    std::string R;
    for (int I = 0; I < Grid.Columns()->Count(); ++I)
        R += (I ? " " : "") + std::string("[") + Grid.Columns()->Items(I)->Title()->Caption() + "]";
    return R;
}

} // namespace example
