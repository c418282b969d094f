// Where the current record stands in the whole result, told cheaply: the
// count taken once and kept by the dataset's own posts and deletes, record
// numbers counted while walking and estimated from the order's key range
// after a jump, and going to about a place without walking there.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/db/DBTables.h"
#include "support/DbFixture.h"

using namespace platform;
using namespace veltdb;

namespace {

constexpr int N = 3000;

class PositionTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (!Db) return;
        Db->Exec("CREATE TABLE t (id INTEGER PRIMARY KEY, name VARCHAR(20), grp INTEGER)");
        // Keys 2, 4, 6 ... evenly spread; names a0000.. in the same order.
        if (IsLocal())
            Db->Exec("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " + std::to_string(N) +
                     ") INSERT INTO t SELECT 2 * x, printf('a%04d', x), x % 7 FROM c");
        else
            Db->Exec("INSERT INTO t SELECT 2 * x, 'a' || lpad(x::text, 4, '0'), x % 7 FROM generate_series(1, " +
                     std::to_string(N) + ") x");
        Table = std::make_unique<TTable>(nullptr);
        Table->SetDatabaseName(Db->DatabaseName());
        Table->SetTableName("t");
        Table->Open();
    }
    void TearDown() override { Table.reset(); }
    int Id() { return Table->FieldByName("id")->AsInteger(); }

    std::unique_ptr<TTable> Table;
};

TEST_P(PositionTest, WalkingFromEitherEndCountsTheRecordNumber) {
    TRecordPosition P = Table->Position();
    EXPECT_EQ(P.RecNo, 1);
    EXPECT_EQ(P.RecordCount, N);
    EXPECT_TRUE(P.Exact);
    Table->MoveBy(41);
    EXPECT_EQ(Table->Position().RecNo, 42);
    EXPECT_TRUE(Table->Position().Exact);
    Table->Last();
    Table->MoveBy(-9);
    P = Table->Position();
    EXPECT_EQ(P.RecNo, N - 9);
    EXPECT_TRUE(P.Exact);
    EXPECT_EQ(Id(), 2 * (N - 9));
}

// Evenly spread keys place every record exactly, though estimated.
TEST_P(PositionTest, GoingToAPlaceSeeksItsKeyAndTellsThatPlace) {
    for (int64_t At : {int64_t(N / 2), int64_t(N / 3), int64_t(N - 200), int64_t(300)}) {
        Table->MoveToPosition(At);
        EXPECT_EQ(Id(), 2 * At) << At;
        TRecordPosition P = Table->Position();
        EXPECT_EQ(P.RecNo, At);
        EXPECT_EQ(P.RecordCount, N);
        EXPECT_FALSE(P.Exact) << At;
        // Stepping on from an estimate stays on the same footing.
        Table->Next();
        EXPECT_EQ(Table->Position().RecNo, At + 1);
    }
    Table->MoveToPosition(N + 50);
    EXPECT_EQ(Id(), 2 * N);
    EXPECT_TRUE(Table->EOF() || Table->Position().RecNo == N);
    Table->MoveToPosition(-3);
    EXPECT_EQ(Id(), 2);
    EXPECT_TRUE(Table->Position().Exact);
}

TEST_P(PositionTest, NearPlacesAreWalkedToAndStayCounted) {
    Table->MoveBy(99);
    Table->MoveToPosition(120);
    EXPECT_EQ(Id(), 240);
    TRecordPosition P = Table->Position();
    EXPECT_EQ(P.RecNo, 120);
    EXPECT_TRUE(P.Exact);
}

// Text keys are placed by their bytes: a jump lands in order and the place
// it tells is where it landed, within what the names' spread allows.
TEST_P(PositionTest, TextOrderLandsNearThePlaceAndTellsItConsistently) {
    Table->SetIndexFieldNames("name");
    Table->MoveToPosition(N / 2);
    TRecordPosition P = Table->Position();
    EXPECT_FALSE(P.Exact);
    EXPECT_GT(P.RecNo, 1);
    EXPECT_LT(P.RecNo, N);
    int Landed = Id() / 2;   // the record's true number in name order
    Table->MoveToPosition(N / 5);
    int Earlier = Id() / 2;
    EXPECT_LT(Earlier, Landed);
    EXPECT_LT(Table->Position().RecNo, P.RecNo);
}

TEST_P(PositionTest, TheCountFollowsOwnPostsAndDeletesAndOthersOnlyAfterRefresh) {
    EXPECT_EQ(Table->Position().RecordCount, N);
    // Another connection's rows are not counted on every look, nor when
    // this dataset writes.
    Db->Exec("INSERT INTO t VALUES (1, 'x', 0)");
    Db->Exec("INSERT INTO t VALUES (3, 'y', 0)");
    EXPECT_EQ(Table->Position().RecordCount, N);
    Table->Append();
    Table->FieldByName("id")->SetAsInteger(2 * N + 2);
    Table->FieldByName("name")->SetAsString("b");
    Table->Post();
    EXPECT_EQ(Table->Position().RecordCount, N + 1);
    Table->Last();
    Table->Delete();
    Table->Delete();
    EXPECT_EQ(Table->Position().RecordCount, N - 1);
    Table->Refresh();
    EXPECT_EQ(Table->Position().RecordCount, N + 1);
}

TEST_P(PositionTest, AFilterOrAReopenCountsAfresh) {
    Table->SetFilter("grp = 3");
    Table->SetFiltered(true);
    int Expected = 0;
    for (int X = 1; X <= N; ++X) Expected += X % 7 == 3;
    EXPECT_EQ(Table->Position().RecordCount, Expected);
    Table->SetFiltered(false);
    EXPECT_EQ(Table->Position().RecordCount, N);
    Db->Exec("DELETE FROM t WHERE id <= 20");
    Table->Close();
    Table->Open();
    EXPECT_EQ(Table->Position().RecordCount, N - 10);
    Table->Close();
    EXPECT_EQ(Table->Position().RecordCount, 0);
    EXPECT_EQ(Table->Position().RecNo, 0);
}

TEST_P(PositionTest, TheRecordCountAndThePositionShareOneCount) {
    Table->SetFilter("grp = 3");
    Table->SetFiltered(true);
    Table->MoveBy(5);
    const int Count = Table->RecordCount();
    int Statements = 0;
    DbSetFaultHook([&](const char* Op) {
        if (std::string(Op) == "open" || std::string(Op) == "execute") ++Statements;
    });
    TRecordPosition P = Table->Position();
    DbSetFaultHook(nullptr);
    EXPECT_EQ(P.RecordCount, Count);
    EXPECT_EQ(Statements, 0);
}

TEST_P(PositionTest, AReorderKeepsTheCountOfItsRows) {
    EXPECT_EQ(Table->Position().RecordCount, N);
    // Counting a million rows again for a title click would cost more than
    // the re-order: the same rows in another order keep their count.
    Db->Exec("INSERT INTO t VALUES (1, 'x', 0)");
    Table->SetIndexFieldNames("name");
    EXPECT_EQ(Table->Position().RecordCount, N);
    Table->Refresh();
    EXPECT_EQ(Table->Position().RecordCount, N + 1);
}

TEST_P(PositionTest, AnEditedRecordTheFilterNowKeepsOutLeavesTheCount) {
    Table->SetFilter("grp = 3");
    Table->SetFiltered(true);
    int64_t Before = Table->Position().RecordCount;
    Table->Edit();
    Table->FieldByName("grp")->SetAsInteger(4);
    Table->Post();
    EXPECT_EQ(Table->Position().RecordCount, Before - 1);
}

// A query numbers the rows it holds: its places are exact.
TEST_P(PositionTest, AQueryGoesToARowByItsNumber) {
    TQuery Q(nullptr);
    Q.SetDatabaseName(Db->DatabaseName());
    Q.SQL()->SetText("SELECT id, name FROM t ORDER BY name DESC");
    Q.Open();
    Q.MoveToPosition(1000);
    EXPECT_EQ(Q.FieldByName("id")->AsInteger(), 2 * (N - 999));
    TRecordPosition P = Q.Position();
    EXPECT_EQ(P.RecNo, 1000);
    EXPECT_EQ(P.RecordCount, N);
    EXPECT_TRUE(P.Exact);
}

TEST_P(PositionTest, AnEmptyResultHasNoPlace) {
    Table->SetFilter("grp = 99");
    Table->SetFiltered(true);
    TRecordPosition P = Table->Position();
    EXPECT_EQ(P.RecNo, 0);
    EXPECT_EQ(P.RecordCount, 0);
    Table->MoveToPosition(5);   // nothing to go to
    EXPECT_TRUE(Table->IsEmpty());
}

TEST_P(PositionTest, GoingToAPlaceOfAClosedDatasetRaises) {
    Table->Close();
    EXPECT_THROW(Table->MoveToPosition(3), EDatabaseError);
}

VELT_INSTANTIATE_DB_SUITE(PositionTest);

TEST(PositionText, SaysHowExactItIs) {
    struct {
        TRecordPosition P;
        const char* Text;
    } Cases[] = {
        {{12345, 50000, true}, "12,345 of 50,000 customers"},
        {{12345, 50000, false}, "about 12,345 of 50,000 customers"},
        {{1, 1, true}, "1 of 1 customers"},
        {{999, 1000, true}, "999 of 1,000 customers"},
        {{500000, 1000000, false}, "about 500,000 of 1,000,000 customers"},
        {{0, 0, true}, "no customers"},
    };
    for (auto& C : Cases) EXPECT_EQ(PositionText(C.P, "customers"), C.Text);
}

} // namespace
