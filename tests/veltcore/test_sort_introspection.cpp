// Reading a table's sort order and master link, and the link that reports
// changes of that order, on real tables of each driver.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/db/DBTables.h"
#include "support/DbFixture.h"
#include "veltcore/Velt_Shared.h"
#include "veltcore/Velt_SharedInternal.h"

using namespace platform;
using namespace velt;
using veltdb::DbTest;

// The count is the number of separators, plus one if anything follows the last. "A;B;" has two
// with nothing behind them, so 2; "A;;B" has two and a B, so 3, which counts the empty middle
// name. A lone ";" gives 1 and the empty list 0.
TEST(CountFieldNames, CountsSeparatorsAndTheLastPosition) {
    struct {
        const char* List;
        int Count;
    } Cases[] = {
        {"", 0}, {"A", 1}, {"A;B", 2}, {"A;B;", 2}, {"A;;B", 3}, {";A", 2}, {";", 1}, {"CustNo;Region", 2},
    };
    for (auto& C : Cases) EXPECT_EQ(CountFieldNames(C.List), C.Count) << C.List;
}

namespace {

// The orders_cust index backs the order "custno;orderdate" used by the detail tests. The last two
// tables differ only in the letter case of their column; the quotes keep that case.
const char* Schema =
    "CREATE TABLE customer (custno INTEGER PRIMARY KEY, name VARCHAR(40));"
    "INSERT INTO customer VALUES (1, 'Adams');"
    "INSERT INTO customer VALUES (2, 'Baker');"
    "CREATE TABLE orders (orderno INTEGER PRIMARY KEY, custno INTEGER NOT NULL, orderdate DATE);"
    "CREATE INDEX orders_cust ON orders (custno, orderdate);"
    "INSERT INTO orders VALUES (100, 1, '2024-01-03');"
    "INSERT INTO orders VALUES (101, 2, '2024-01-01');"
    "CREATE TABLE lower_t (\"Name\" VARCHAR(10) PRIMARY KEY);"
    "CREATE TABLE upper_t (\"NAME\" VARCHAR(10) PRIMARY KEY);";

// One call of OnSortChange: the list the link remembered and the one it found.
struct TOffer {
    std::string Old, New;
};

// The fixture makes a master and a detail table, each behind its own source, but leaves them
// closed and unlinked. Each test sets orders and opens tables itself, since those steps are what
// the link reacts to.
class SortIntrospectionTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (!Db) return;
        Db->Exec(Schema);
        Form = std::make_unique<TComponent>(nullptr);
        Customers = MakeTable("customer");
        CustomerSource = new TDataSource(Form.get());
        CustomerSource->SetDataSet(Customers);
        Orders = MakeTable("orders");
        OrderSource = new TDataSource(Form.get());
        OrderSource->SetDataSet(Orders);
    }
    // Frees the tables and sources, which all have Form as their owner; the raw pointers below are
    // invalid from here on.
    void TearDown() override { Form.reset(); }

    // Returns a closed table owned by Form, so callers do not delete it.
    TTable* MakeTable(const std::string& Name) {
        auto* T = new TTable(Form.get());
        T->SetDatabaseName(Db->DatabaseName());
        T->SetTableName(Name);
        return T;
    }
    // A link that records what it is offered and answers with Accept.
    std::unique_ptr<TSortDataLink> Watch(TDataSource* Source) {
        auto L = std::make_unique<TSortDataLink>();
        // The handler is in place before the source is set, so nothing the link reports from then
        // on is missed.
        L->OnSortChange = [this](TObject* Sender, const std::string& Old, const std::string& New, bool& Done) {
            Offers.push_back({Old, New});
            LastSender = Sender;
            // The answer decides whether the link remembers the new list. With false it keeps the
            // old one and offers the change again.
            Done = Accept;
        };
        L->SetDataSource(Source);
        return L;
    }
    // Links orders to customer by custno, which also leads the index list as its first field.
    // Nothing is opened here, so a test can choose when the master becomes active.
    void MakeDetail() {
        Orders->SetMasterSource(CustomerSource);
        Orders->SetMasterFields("custno");
        Orders->SetIndexFieldNames("custno;orderdate");
    }

    std::unique_ptr<TComponent> Form;
    TTable *Customers = nullptr, *Orders = nullptr;
    TDataSource *CustomerSource = nullptr, *OrderSource = nullptr;
    std::vector<TOffer> Offers;
    TObject* LastSender = nullptr;
    bool Accept = true;
};

} // namespace

TEST_P(SortIntrospectionTest, ListsAreEmptyForAnythingButATable) {
    auto* Query = new TQuery(Form.get());
    Query->SetDatabaseName(Db->DatabaseName());
    Query->SQL()->SetText("SELECT custno FROM customer ORDER BY custno");
    Query->Open();
    // A null pointer and an open query must act alike. The query's ORDER BY does not count as a
    // sort order.
    for (TDataSet* D : {static_cast<TDataSet*>(nullptr), static_cast<TDataSet*>(Query)}) {
        EXPECT_EQ(ExtractSortFieldNames(D), "");
        EXPECT_EQ(ExtractFirstSortFieldName(D), "");
        // Unlike the two Extract functions, which return an empty list, the master getters throw
        // for anything but a table.
        try {
            GetMasterSource(D);
            ADD_FAILURE();
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), "GetMasterSource() Unknown DataSet type.");
        }
        try {
            GetMasterFields(D);
            ADD_FAILURE();
        } catch (const Exception& E) {
            EXPECT_EQ(E.Message(), "GetMasterFields() Unknown DataSet type.");
        }
    }
}

TEST_P(SortIntrospectionTest, SortFieldsOfATableAndTheFirstFreeOne) {
    Orders->SetIndexFieldNames("custno;orderdate");
    Orders->Open();
    EXPECT_EQ(ExtractSortFieldNames(Orders), "custno;orderdate");
    EXPECT_EQ(ExtractFirstSortFieldName(Orders), "custno"); // no master
    EXPECT_EQ(GetMasterSource(Orders), nullptr);
    EXPECT_EQ(GetMasterFields(Orders), "");
    Orders->Close();
    // A closed table has no first sort field, although IndexFieldNames is still set.
    EXPECT_EQ(ExtractFirstSortFieldName(Orders), ""); // closed
    // The default order is the primary key.
    Customers->Open();
    EXPECT_EQ(ExtractSortFieldNames(Customers), "custno");
}

TEST_P(SortIntrospectionTest, MasterLinkFieldsAreSkippedOnlyWhileTheMasterIsOpen) {
    MakeDetail();
    Customers->Open();
    Orders->Open();
    EXPECT_EQ(GetMasterSource(Orders), CustomerSource);
    EXPECT_EQ(GetMasterFields(Orders), "custno");
    // One link field is skipped from the front of "custno;orderdate", which leaves orderdate as
    // the first field free to change.
    EXPECT_EQ(ExtractFirstSortFieldName(Orders), "orderdate");
    Customers->Close();
    // With the master closed nothing is skipped, so the first field is custno again.
    EXPECT_EQ(ExtractFirstSortFieldName(Orders), "custno");
    Customers->Open();
    Orders->SetIndexFieldNames("custno");
    EXPECT_EQ(ExtractFirstSortFieldName(Orders), ""); // the link fixes every index field
    Orders->Close();
    // A trailing separator must not add a link field: "custno;" still counts as one.
    Orders->SetMasterFields("custno;");
    EXPECT_EQ(CountFieldNames(GetMasterFields(Orders)), 1);
}

TEST_P(SortIntrospectionTest, FirstNoticeOfAnIndexedTableAndNoneWhileUnchanged) {
    auto Link = Watch(CustomerSource);
    Customers->Open();
    // The link starts with an empty list, so the first open is already a change, from "" to
    // "custno".
    ASSERT_EQ(Offers.size(), 1u);
    EXPECT_EQ(Offers[0].Old, "");
    EXPECT_EQ(Offers[0].New, "custno");
    EXPECT_EQ(LastSender, Link.get());
    EXPECT_EQ(Link->LastSortFieldNames, "custno");
    Customers->Refresh();
    Customers->Next();
    // Naming custno outright gives the same list as the primary key default, so there is nothing
    // to report, just as after Refresh and Next.
    Customers->SetIndexFieldNames("custno");
    EXPECT_EQ(Offers.size(), 1u);
    Customers->SetIndexFieldNames("name");
    ASSERT_EQ(Offers.size(), 2u);
    EXPECT_EQ(Offers[1].Old, "custno");
    EXPECT_EQ(Offers[1].New, "name");
}

TEST_P(SortIntrospectionTest, AChangeOnlyInLetterCaseIsAChange) {
    auto* T = MakeTable("lower_t");
    auto* Src = new TDataSource(Form.get());
    Src->SetDataSet(T);
    auto Link = Watch(Src);
    T->Open();
    ASSERT_EQ(Offers.size(), 1u);
    EXPECT_EQ(Offers[0].New, "Name");
    // The link keeps "Name" while the table is closed. Closing makes no offer of its own, so the
    // reopening under the other table is the second one.
    T->Close();
    T->SetTableName("upper_t");
    T->Open();
    ASSERT_EQ(Offers.size(), 2u);
    EXPECT_EQ(Offers[1].Old, "Name");
    EXPECT_EQ(Offers[1].New, "NAME");
}

TEST_P(SortIntrospectionTest, ARefusedChangeIsOfferedAgainFromTheOldList) {
    auto Link = Watch(CustomerSource);
    // Open and the first Refresh each offer "" to "custno", as a refused list is not remembered.
    // The accepted third offer is, so the last Refresh adds none and the total stays at 3.
    Accept = false;
    Customers->Open();
    Customers->Refresh();
    ASSERT_EQ(Offers.size(), 2u);
    EXPECT_EQ(Offers[1].Old, "");
    EXPECT_EQ(Offers[1].New, "custno");
    EXPECT_EQ(Link->LastSortFieldNames, "");
    Accept = true;
    Customers->Refresh();
    EXPECT_EQ(Link->LastSortFieldNames, "custno");
    Customers->Refresh();
    EXPECT_EQ(Offers.size(), 3u);
}

TEST_P(SortIntrospectionTest, WithoutAHandlerTheLinkFollowsSilently) {
    TSortDataLink Link;
    Link.SetDataSource(CustomerSource);
    // With no handler to refuse it, each new order is taken over directly.
    Customers->Open();
    EXPECT_EQ(Link.LastSortFieldNames, "custno");
    Customers->SetIndexFieldNames("name");
    EXPECT_EQ(Link.LastSortFieldNames, "name");
}

TEST_P(SortIntrospectionTest, AFailingHandlerLeavesTheListAsItWas) {
    TSortDataLink Link;
    Link.OnSortChange = [](TObject*, const std::string&, const std::string&, bool&) {
        throw Exception("handler failed");
    };
    Link.SetDataSource(CustomerSource);
    // The handler's exception passes through the link and out of Open. The list is not updated, so
    // it still reads empty.
    EXPECT_THROW(Customers->Open(), Exception);
    EXPECT_EQ(Link.LastSortFieldNames, "");
}

TEST_P(SortIntrospectionTest, AReconnectedLinkComparesWithTheListItRemembered) {
    Customers->Open();
    Orders->SetIndexFieldNames("custno;orderdate");
    Orders->Open();
    auto Link = Watch(CustomerSource);
    Customers->Refresh();
    ASSERT_EQ(Offers.size(), 1u);
    // Changing the source does not clear the remembered list. The next offer therefore starts from
    // "custno", the order of the customer table, and not from "".
    Link->SetDataSource(OrderSource);
    Orders->Refresh();
    ASSERT_EQ(Offers.size(), 2u);
    EXPECT_EQ(Offers[1].Old, "custno");
    EXPECT_EQ(Offers[1].New, "custno;orderdate");
}

TEST_P(SortIntrospectionTest, QueriesAreNotWatched) {
    auto* Query = new TQuery(Form.get());
    Query->SetDatabaseName(Db->DatabaseName());
    Query->SQL()->SetText("SELECT custno FROM customer ORDER BY custno");
    auto* Src = new TDataSource(Form.get());
    Src->SetDataSet(Query);
    auto Link = Watch(Src);
    // Neither opening nor refreshing a query makes an offer, although its SQL has an ORDER BY.
    Query->Open();
    Query->Refresh();
    EXPECT_TRUE(Offers.empty());
}

VELT_INSTANTIATE_DB_SUITE(SortIntrospectionTest);
