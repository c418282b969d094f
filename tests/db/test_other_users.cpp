// What a dataset shows while another user changes the table (a second
// connection commits between its moves), and what a move leaves behind when
// its fetch fails: rows the database no longer holds are never shown as if
// it did, and a failed move leaves the dataset where it was.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/DB.h"
#include "platform/db/DBTables.h"
#include "tests/support/DbFixture.h"

using namespace platform;
using veltdb::DbTest;

namespace {

const char* Schema = "CREATE TABLE customer (custno INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL);";
const char* Rows =
    "INSERT INTO customer VALUES (1, 'Adams'), (2, 'Baker'), (3, 'Clark'), (4, 'Baker'), (5, 'evans'),"
    " (6, 'Fox'), (7, 'Baker'), (8, 'Green');";

class TRecordingLink : public TDataLink {
public:
    int Changes = 0;

protected:
    void DataSetChanged() override { ++Changes; }
};

class OtherUsersTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (!Db) return;
        Db->Exec(Schema);
        Db->Exec(Rows);
        Other = Db->NewConnection();
        Owner = std::make_unique<TComponent>(nullptr);
        Customers = new TTable(Owner.get());
        Customers->SetName("Customers");
        Customers->SetDatabaseName(Db->DatabaseName());
        Customers->SetTableName("customer");
        Query = new TQuery(Owner.get());
        Query->SetName("CustomerQuery");
        Query->SetDatabaseName(Db->DatabaseName());
        Query->SQL()->SetText("SELECT custno, name FROM customer ORDER BY custno");
    }
    void TearDown() override {
        DbSetFaultHook(nullptr);
        Owner.reset();
        Other.reset();
    }
    // What another user commits.
    void Change(const std::string& Sql) { DbExecute(*Other, Sql); }
    static int Cust(TDataSet* D) { return D->FieldByName("custno")->AsInteger(); }
    static std::string Name(TDataSet* D) { return D->FieldByName("name")->AsString(); }
    static std::vector<int> Walk(TDataSet* D) {
        std::vector<int> R;
        for (D->First(); !D->EOF(); D->Next()) R.push_back(Cust(D));
        return R;
    }
    static std::string ErrorOf(const std::function<void()>& F) {
        try {
            F();
        } catch (const Exception& E) {
            return E.Message();
        }
        return "";
    }
    // Every fetch fails from now on.
    static void FailFetches() {
        DbSetFaultHook([](const char* Op) {
            if (std::string(Op) == "fetch") throw EDatabaseError("the fetch failed");
        });
    }

    std::shared_ptr<TDbConnection> Other;
    std::unique_ptr<TComponent> Owner;
    TTable* Customers = nullptr;
    TQuery* Query = nullptr;
};

TEST_P(OtherUsersTest, AMoveToAnEndWhoseFetchFailsLeavesTheDataSetWhereItWas) {
    struct {
        TDataSet* D;
        std::function<void(TDataSet*)> Move;
        const char* What;
    } Cases[] = {
        {Customers, [](TDataSet* D) { D->Last(); }, "table, Last"},
        {Query, [](TDataSet* D) { D->Last(); }, "query, Last"},
        {Customers, [](TDataSet* D) { D->First(); }, "table, First"},
    };
    // More rows than a page, so that neither end is in the window yet.
    Db->Exec("INSERT INTO customer WITH RECURSIVE s(i) AS (SELECT 9 UNION ALL SELECT i + 1 FROM s WHERE i < 400)"
             " SELECT i, 'n' || i FROM s;");
    for (auto& C : Cases) {
        SCOPED_TRACE(C.What);
        TDataSet* D = C.D;
        D->Open();
        // First needs a window that no longer starts at the first record.
        if (std::string(C.What).find("First") != std::string::npos) D->Last();
        D->MoveBy(std::string(C.What).find("First") != std::string::npos ? -2 : 2);
        const int Before = Cust(D);
        FailFetches();
        EXPECT_EQ(ErrorOf([&] { C.Move(D); }), "the fetch failed");
        DbSetFaultHook(nullptr);
        ASSERT_TRUE(D->Active());
        ASSERT_FALSE(D->IsEmpty());
        EXPECT_EQ(Cust(D), Before);
        EXPECT_FALSE(D->EOF());
        EXPECT_FALSE(D->BOF());
        D->Next();
        EXPECT_EQ(Cust(D), Before + 1);
        D->Close();
    }
}

TEST_P(OtherUsersTest, ARefreshedQueryRunsItsStatementAgainKeepingItsRecord) {
    Query->Open();
    EXPECT_EQ(Walk(Query).size(), 8u);   // read to the end: nothing holds the table
    Query->First();
    Query->MoveBy(2);
    ASSERT_EQ(Cust(Query), 3);
    Change("UPDATE customer SET name = 'Changed' WHERE custno = 5");
    Change("INSERT INTO customer VALUES (9, 'Irwin')");
    Query->Refresh();
    EXPECT_EQ(Cust(Query), 3);
    EXPECT_EQ(Name(Query), "Clark");
    EXPECT_EQ(Walk(Query), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    ASSERT_TRUE(Query->Locate("custno", "5", {}));
    EXPECT_EQ(Name(Query), "Changed");
    // The current record's values changed, or it is gone: its place stays.
    Query->First();
    Query->MoveBy(3);
    Change("UPDATE customer SET name = 'Baxter' WHERE custno = 4");
    Query->Refresh();
    EXPECT_EQ(Cust(Query), 4);
    EXPECT_EQ(Name(Query), "Baxter");
    EXPECT_EQ(Walk(Query).size(), 9u);
    Query->First();
    Query->MoveBy(3);
    Change("DELETE FROM customer WHERE custno = 4");
    Query->Refresh();
    EXPECT_EQ(Cust(Query), 5);
    EXPECT_EQ(Walk(Query), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9}));
    // A statement the database refuses now leaves the rows as they were.
    Query->Locate("custno", "6", {});
    FailFetches();
    EXPECT_EQ(ErrorOf([&] { Query->Refresh(); }), "the fetch failed");
    DbSetFaultHook(nullptr);
    EXPECT_EQ(Cust(Query), 6);
    EXPECT_EQ(Walk(Query), (std::vector<int>{1, 2, 3, 5, 6, 7, 8, 9}));
}

TEST_P(OtherUsersTest, AReorderAsksTheDatabaseForTheCurrentRecord) {
    auto* Source = new TDataSource(Owner.get());
    Source->SetDataSet(Customers);
    TRecordingLink Link;
    Link.SetDataSource(Source);
    Customers->Open();
    // Its key changed: it stands where its new key puts it, with its new values.
    Change("UPDATE customer SET name = 'Clarke' WHERE custno = 1");
    Customers->SetIndexFieldNames("name");
    EXPECT_EQ(Cust(Customers), 1);
    EXPECT_EQ(Name(Customers), "Clarke");
    Customers->Prior();
    EXPECT_EQ(Cust(Customers), 3);   // Clark
    // It is gone: its neighbour in the new order takes its place, and the
    // links hear of it.
    Customers->SetIndexFieldNames("");
    ASSERT_TRUE(Customers->Locate("custno", "4", {}));
    Change("DELETE FROM customer WHERE custno = 4");
    const int Heard = Link.Changes;
    Customers->SetIndexFieldNames("name");
    EXPECT_EQ(Cust(Customers), 7);   // the Baker after custno 4
    EXPECT_GT(Link.Changes, Heard);
    Customers->Prior();
    EXPECT_EQ(Cust(Customers), 2);
    // The last one gone: the one before it.
    Customers->SetIndexFieldNames("custno");
    Customers->Last();
    Change("DELETE FROM customer WHERE custno = 8");
    Customers->SetIndexFieldNames("custno;name");
    EXPECT_EQ(Cust(Customers), 7);
    EXPECT_EQ(Walk(Customers), (std::vector<int>{1, 2, 3, 5, 6, 7}));
    Link.SetDataSource(nullptr);
}

TEST_P(OtherUsersTest, ARefreshedTableStandsOnTheCurrentRecordOrItsNeighbour) {
    auto* Source = new TDataSource(Owner.get());
    Source->SetDataSet(Customers);
    TRecordingLink Link;
    Link.SetDataSource(Source);
    // In name order: Adams 1, Baker 2, Baker 4, Baker 7, Clark 3, Fox 6,
    // Green 8, evans 5.
    struct {
        const char* Order;
        int On;
        const char* Sql;
        int Then;
        const char* ThenName;
        int Before;   // 0: it is the first
    } Cases[] = {
        {"", 4, "DELETE FROM customer WHERE custno = 4", 5, "evans", 3},
        {"", 8, "DELETE FROM customer WHERE custno = 8", 7, "Baker", 6},
        {"", 3, "UPDATE customer SET name = 'Clarke' WHERE custno = 3", 3, "Clarke", 2},
        {"name", 4, "DELETE FROM customer WHERE custno = 4", 7, "Baker", 2},
        {"name", 5, "DELETE FROM customer WHERE custno = 5", 8, "Green", 6},
        {"name", 3, "UPDATE customer SET name = 'Abbot' WHERE custno = 3", 3, "Abbot", 0},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Order) + ": " + C.Sql);
        Change("DELETE FROM customer");
        Change(Rows);
        Customers->SetIndexFieldNames(C.Order);
        Customers->Open();
        ASSERT_TRUE(Customers->Locate("custno", std::to_string(C.On), {}));
        Change(C.Sql);
        const int Heard = Link.Changes;
        Customers->Refresh();
        EXPECT_GT(Link.Changes, Heard);
        EXPECT_EQ(Cust(Customers), C.Then);
        EXPECT_EQ(Name(Customers), C.ThenName);
        Customers->Prior();
        EXPECT_EQ(Customers->BOF(), C.Before == 0);
        EXPECT_EQ(Cust(Customers), C.Before ? C.Before : C.Then);
        Customers->Close();
    }
    Link.SetDataSource(nullptr);
}

TEST_P(OtherUsersTest, ABookmarkToADeletedRecordFailsWhereverTheRecordIsHeld) {
    Customers->Open();
    Customers->MoveBy(2);
    TBookmark Gone = Customers->GetBookmark();
    Customers->Next();
    TBookmark Kept = Customers->GetBookmark();
    Customers->Next();
    Change("DELETE FROM customer WHERE custno = 3");
    EXPECT_FALSE(Customers->BookmarkValid(Gone));
    EXPECT_EQ(ErrorOf([&] { Customers->GotoBookmark(Gone); }), "Customers: Record not found.");
    EXPECT_EQ(Cust(Customers), 5);
    EXPECT_TRUE(Customers->BookmarkValid(Kept));
    Customers->GotoBookmark(Kept);
    EXPECT_EQ(Cust(Customers), 4);
}

VELT_INSTANTIATE_DB_SUITE(OtherUsersTest);

} // namespace
