// Bad input at the database's edge: a path that is not a database, a table
// that is missing, and a table changed or dropped under an open dataset. The
// rows shown are the table's own or a clear error is raised, never rows
// silently wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Streaming.h"
#include "platform/db/DBTables.h"
#include "tests/support/DbFixture.h"

using namespace platform;

namespace {

std::string ErrorOf(const std::function<void()>& F) {
    try {
        F();
    } catch (const EDatabaseError& E) {
        return E.Message();
    } catch (const std::exception& E) {
        return std::string("not a database error: ") + E.what();
    }
    return "";
}

std::vector<int> Ids(TDataSet& D) {
    std::vector<int> R;
    for (D.First(); !D.EOF(); D.Next()) R.push_back(D.FieldByName("id")->AsInteger());
    return R;
}

TEST(BadDatabasePath, APathThatIsNoDatabaseIsAClearErrorNamingIt) {
    auto Dir = std::filesystem::temp_directory_path() / ("velt-bad-" + veltdb::UniqueSuffix());
    std::filesystem::create_directories(Dir);
    auto Text = (Dir / "notes.txt").string();
    std::ofstream(Text) << "these are notes, not a database\n";
    struct Case {
        std::string Path;
        const char* Says;
    } Cases[] = {
        {Text, "not a database"},
        {Dir.string(), ""},
        {(Dir / "missing" / "x.sqlite").string(), ""},
    };
    for (auto& C : Cases) {
        TTable T(nullptr);
        T.SetDatabaseName(C.Path);
        T.SetTableName("t");
        std::string Message = ErrorOf([&] { T.Open(); });
        EXPECT_NE(Message, "") << C.Path;
        EXPECT_EQ(Message.find("not a database error"), std::string::npos) << Message;
        EXPECT_NE(Message.find(C.Path), std::string::npos) << Message;
        EXPECT_NE(Message.find(C.Says), std::string::npos) << Message;
        EXPECT_FALSE(T.Active());
    }
    // The text file is as it was: nothing was written into it.
    std::ifstream In(Text);
    std::string Line;
    std::getline(In, Line);
    EXPECT_EQ(Line, "these are notes, not a database");
    std::filesystem::remove_all(Dir);
}

TEST(BadDatabasePath, ANameWithAnUnknownSchemeIsRefusedNamingTheKnownOnes) {
    struct Case {
        const char* Name;
        const char* Scheme;
    } Cases[] = {
        {"postgre://host/db", "postgre"},
        {"postgre://user:secret@host/db", "postgre"},
        {"mysql+x://host/db?password=secret", "mysql+x"},
    };
    for (auto& C : Cases) {
        TTable T(nullptr);
        T.SetDatabaseName(C.Name);
        T.SetTableName("t");
        std::string Message = ErrorOf([&] { T.Open(); });
        EXPECT_NE(Message.find(std::string("Unknown scheme '") + C.Scheme + "'"), std::string::npos) << Message;
        EXPECT_NE(Message.find("postgresql://"), std::string::npos) << Message;
        EXPECT_NE(Message.find("postgres://"), std::string::npos) << Message;
        EXPECT_EQ(Message.find("secret"), std::string::npos) << Message;
        EXPECT_FALSE(T.Active());
    }
}

class TableUnderAnOpenDataSet : public veltdb::DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (!Db) return;
        std::string Rows;
        for (int K = 1; K <= 500; ++K) Rows += std::string(K > 1 ? ", " : "") + "(" + std::to_string(K) + ", 'r" + std::to_string(K) + "')";
        // No key: a local table is paged by its rowid, a server's by its
        // unique NOT NULL column.
        Db->Exec(std::string("CREATE TABLE t (id INTEGER NOT NULL") + (IsLocal() ? "" : " UNIQUE") +
                 ", label VARCHAR(20)); INSERT INTO t VALUES " + Rows + ";");
        Table = std::make_unique<TTable>(nullptr);
        Table->SetDatabaseName(Db->DatabaseName());
        Table->SetTableName("t");
        Table->Open();
    }
    void TearDown() override { Table.reset(); }
    // Each of Ids, Refresh then Ids: all 500 rows, or a clear error.
    void ExpectAllRowsOrAClearError(const char* What) {
        std::vector<int> All;
        for (int K = 1; K <= 500; ++K) All.push_back(K);
        for (int Round = 0; Round < 2; ++Round) {
            std::vector<int> Seen;
            std::string Message = ErrorOf([&] {
                if (Round) Table->Refresh();
                Seen = Ids(*Table);
            });
            if (Message.empty())
                EXPECT_EQ(Seen, All) << What << (Round ? ", after Refresh" : "");
            else
                EXPECT_NE(Message.find("t"), std::string::npos) << What << ": " << Message;
            EXPECT_EQ(Message.find("not a database error"), std::string::npos) << Message;
        }
        // Opened again, the table shows its rows.
        Table->Close();
        Table->Open();
        EXPECT_EQ(Ids(*Table), All) << What << ", opened again";
    }
    std::unique_ptr<TTable> Table;
};

TEST_P(TableUnderAnOpenDataSet, AColumnNamedLikeTheRowIdentityShowsTheRightRowsOrAnError) {
    Table->MoveBy(10);
    auto Other = Db->NewConnection();
    DbExecute(*Other, "ALTER TABLE t ADD COLUMN rowid INTEGER");
    DbExecute(*Other, "UPDATE t SET rowid = 7");
    ExpectAllRowsOrAClearError("rowid added");
}

TEST_P(TableUnderAnOpenDataSet, AnAddedColumnLeavesTheRowsAsTheyWere) {
    Table->MoveBy(10);
    auto Other = Db->NewConnection();
    DbExecute(*Other, "ALTER TABLE t ADD COLUMN extra INTEGER");
    ExpectAllRowsOrAClearError("column added");
}

TEST_P(TableUnderAnOpenDataSet, ADroppedColumnIsAClearError) {
    Table->MoveBy(10);
    auto Other = Db->NewConnection();
    DbExecute(*Other, "ALTER TABLE t DROP COLUMN label");
    Table->Close();
    Table->Open();
    EXPECT_EQ(Table->FindField("label"), nullptr);
    Table->Close();
    DbExecute(*Other, "ALTER TABLE t ADD COLUMN label VARCHAR(20)");
    Table->Open();
    Table->MoveBy(10);
    DbExecute(*Other, "ALTER TABLE t DROP COLUMN label");
    std::string Message = ErrorOf([&] {
        Table->Last();
        Table->Refresh();
    });
    EXPECT_NE(Message.find("label"), std::string::npos) << Message;
    // Left open, the table still shows a real row, or none.
    if (Table->Active() && !Table->IsEmpty()) {
        EXPECT_GE(Table->FieldByName("id")->AsInteger(), 1) << Table->EOF() << Table->BOF();
    }
}

TEST_P(TableUnderAnOpenDataSet, ADroppedTableIsAClearErrorNamingIt) {
    Table->MoveBy(10);
    auto Other = Db->NewConnection();
    DbExecute(*Other, "DROP TABLE t");
    std::string Message = ErrorOf([&] {
        Table->Last();
        Table->Refresh();
    });
    EXPECT_NE(Message.find("t"), std::string::npos) << Message;
    EXPECT_TRUE(Message.find("no such table") != std::string::npos ||
                Message.find("does not exist") != std::string::npos)
        << Message;
    // Closing and opening again says the same.
    Table->Close();
    Message = ErrorOf([&] { Table->Open(); });
    EXPECT_NE(Message, "");
    EXPECT_FALSE(Table->Active());
}

TEST_P(TableUnderAnOpenDataSet, AMissingTableIsAClearErrorNamingIt) {
    TTable Missing(nullptr);
    Missing.SetDatabaseName(Db->DatabaseName());
    Missing.SetTableName("nosuchtable");
    std::string Message = ErrorOf([&] { Missing.Open(); });
    EXPECT_NE(Message.find("nosuchtable"), std::string::npos) << Message;
    EXPECT_FALSE(Missing.Active());
}

TEST_P(TableUnderAnOpenDataSet, AMissingTableIsNamedWithItsDataSetAndDatabase) {
    const std::string Database = DbDisplayName(Db->Connection());
    TTable Missing(nullptr);
    Missing.SetName("GeoTable");
    Missing.SetDatabaseName(Db->DatabaseName());
    Missing.SetTableName("geodetic_crss");
    EXPECT_EQ(ErrorOf([&] { Missing.Open(); }),
              "GeoTable: no such table: geodetic_crss in the database '" + Database + "'.");
    // From a form file, the error names the line that names the table.
    const std::string Form = "object GeoForm: TComponent\n"
                             "  object GeoTable: TTable\n"
                             "    DatabaseName = '" + Db->DatabaseName() + "'\n"
                             "    IndexFieldNames = 'code'\n"
                             "    TableName = 'geodetic_crss'\n"
                             "    Active = True\n"
                             "  end\n"
                             "end\n";
    TComponent Root(nullptr);
    try {
        TReader::ReadComponent(&Root, Form);
        ADD_FAILURE() << "read";
    } catch (const EReadError& E) {
        EXPECT_EQ(E.Message(), "Line 5: Cannot load 'GeoTable: TTable' (property TableName): GeoTable: no such table: "
                               "geodetic_crss in the database '" + Database + "'.");
    }
    EXPECT_EQ(Root.ComponentCount(), 0);
}

VELT_INSTANTIATE_DB_SUITE(TableUnderAnOpenDataSet);

} // namespace
