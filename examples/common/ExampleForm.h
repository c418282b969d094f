// What every component's program puts on its form besides the component:
// the customer table with its data source, and a data grid showing it.
#pragma once

#include <platform/controls/Forms.h>
#include <platform/db/DBGrids.h>
#include <platform/db/DBTables.h>

namespace example {

struct TCustomers {
    platform::TTable* Table;
    platform::TDataSource* Source;
};

// The table "customer" of the database "Shop", closed, and its data source;
// the form owns both.
inline TCustomers AddCustomers(platform::TForm& Form) {
    auto* Table = new platform::TTable(&Form);
    Table->SetDatabaseName("Shop");
    Table->SetTableName("customer");
    auto* Source = new platform::TDataSource(&Form);
    Source->SetDataSet(Table);
    return {Table, Source};
}

// A data grid across the form's width from Top down to its bottom margin.
inline platform::TDBGrid* AddGrid(platform::TForm& Form, platform::TDataSource* Source, int Top) {
    auto* Grid = new platform::TDBGrid(&Form);
    Grid->SetParent(&Form);
    Grid->SetBounds(8, Top, Form.Width() - 16, Form.Height() - Top - 8);
    Grid->SetDataSource(Source);
    return Grid;
}

} // namespace example
