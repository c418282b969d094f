// A data grid over a table that writes back, on a shown form of the widget
// set under test and the driver the program was built for; a user at its
// cells, the errors the application was shown, and what the database holds
// as a second connection reads it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "WidgetSetTest.h"
#include "platform/controls/Dialogs.h"
#include "platform/db/DBGrids.h"
#include "platform/db/DBTables.h"
#include "support/DbFixture.h"

namespace veltgrid {

#if defined(VELT_DB_DRIVER_POSTGRES)
constexpr veltdb::TTestDriver Driver = veltdb::TTestDriver::Postgres;
#else
constexpr veltdb::TTestDriver Driver = veltdb::TTestDriver::Sqlite;
#endif

// city rows 1..3: Alpha 10, Beta 20, Gamma 30; name is NOT NULL.
inline const char* CitySchema() {
    return "CREATE TABLE city (id INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, pop INTEGER);"
           "INSERT INTO city VALUES (1, 'Alpha', 10);"
           "INSERT INTO city VALUES (2, 'Beta', 20);"
           "INSERT INTO city VALUES (3, 'Gamma', 30);";
}

// Grid columns: 0 the indicator, then id, name, pop.
constexpr int IdCol = 1, NameCol = 2, PopCol = 3;

class GridEditTest : public veltws::WidgetSetTest {
protected:
    void SetUp() override {
        WidgetSetTest::SetUp();
        Db = veltdb::TestDb::Create(Driver);
        if (!Db) GTEST_SKIP() << "no PostgreSQL server for this run (no $VELT_TEST_PG_DIR/uri)";
        Db->Exec(CitySchema());
        Other = Db->NewConnection();
        Table = new platform::TTable(Form.get());
        Table->SetName("Cities");
        Table->SetDatabaseName(Db->DatabaseName());
        Table->SetTableName("city");
        Source = new platform::TDataSource(Form.get());
        Source->SetDataSet(Table);
        Grid = Add<platform::TDBGrid>();
        Grid->SetBounds(10, 10, 380, 200);
        Grid->SetDataSource(Source);
        platform::Application->OnException = [this](platform::TObject*, const std::exception& E) {
            Errors.push_back(E.what());
        };
    }
    void TearDown() override {
        platform::Application->OnException.Clear();
        platform::SetConfirmHandler(nullptr);
        platform::THeadlessWidgetSet::ReleaseAllKeys();
        WidgetSetTest::TearDown(); // the form and its components first
        Other.reset();
        Db.reset();
    }
    // Opens the table, shows the form and puts the focus in the grid on the
    // first record's cell of column Col.
    void Start(int Col = NameCol) {
        Table->Open();
        Show();
        Grid->SetFocus();
        Grid->SetCol(Col);
    }
    // The focused one of the grid and its editor, where a user's keys go.
    platform::TWinControl& Target() {
        platform::TInplaceEdit* E = Grid->InplaceEditor();
        if (E && E->Visible()) return *E;
        return *Grid;
    }
    void Press(int VK, platform::TShiftState Shift = {}) { User().Key(Target(), VK, Shift); }
    // Each character where the focus is at that moment: the first one opens
    // the editor, the others go into it.
    void Type(const std::string& Text) {
        std::string Ch;
        for (size_t I = 0; I < Text.size(); I += Ch.size()) {
            unsigned char B = static_cast<unsigned char>(Text[I]);
            size_t Len = B < 0x80 ? 1 : B < 0xE0 ? 2 : B < 0xF0 ? 3 : 4;
            Ch = Text.substr(I, Len);
            User().Type(Target(), Ch);
        }
    }
    bool EditorShown() const {
        platform::TInplaceEdit* E = Grid->InplaceEditor();
        return E && E->Visible();
    }
    std::string EditorText() const { return EditorShown() ? Grid->InplaceEditor()->Text() : "<no editor>"; }
    std::string Field(const char* Name) const { return Table->FieldByName(Name)->AsString(); }
    // The first column of Sql's rows as the database holds them, joined by spaces.
    std::string Held(const std::string& Sql) {
        std::string Out;
        auto C = platform::DbOpenCursor(*Other, Sql);
        platform::TDbRow Row;
        while (platform::DbFetch(*C, Row)) {
            if (!Out.empty()) Out += " ";
            const platform::TDbValue& V = Row[0];
            Out += V.IsNull()                                     ? std::string("NULL")
                   : V.Kind() == platform::TDbValueKind::Integer ? std::to_string(V.AsInteger())
                                                                  : V.AsText();
        }
        return Out;
    }
    void Change(const std::string& Sql) { platform::DbExecute(*Other, Sql); }

    std::unique_ptr<veltdb::TestDb> Db;
    std::shared_ptr<platform::TDbConnection> Other;
    platform::TTable* Table = nullptr;
    platform::TDataSource* Source = nullptr;
    platform::TDBGrid* Grid = nullptr;
    std::vector<std::string> Errors;
};

} // namespace veltgrid

// Named by widget set and driver: each program runs one of each.
#define VELT_INSTANTIATE_GRID_EDIT_SUITE(Suite)                                                          \
    INSTANTIATE_TEST_SUITE_P(Ws, Suite, VELT_WIDGETSETS,                                                 \
                             [](const ::testing::TestParamInfo<veltws::TTestWidgetSet>& I) {             \
                                 return veltws::WidgetSetName(I) +                                       \
                                        (veltgrid::Driver == veltdb::TTestDriver::Sqlite ? "_Sqlite"     \
                                                                                         : "_Postgres"); \
                             })
