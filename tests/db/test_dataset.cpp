// The dataset contract, run on every driver: fields, navigation, bookmarks,
// disabled controls, locate, index definitions, ordering, master-detail and
// the order of link notices.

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

const char* Schema =
    "CREATE TABLE customer (custno INTEGER PRIMARY KEY, name VARCHAR(40) NOT NULL, city VARCHAR(30),"
    " balance REAL, active BOOLEAN, note TEXT);"
    "CREATE INDEX customer_name ON customer (name);"
    "CREATE UNIQUE INDEX customer_city_name ON customer (city, name);"
    "INSERT INTO customer VALUES (1, 'Adams', 'Oslo', 10.5, TRUE, NULL);"
    "INSERT INTO customer VALUES (2, 'Baker', 'Paris', 20, FALSE, 'x');"
    "INSERT INTO customer VALUES (3, 'Clark', NULL, NULL, TRUE, NULL);"
    "INSERT INTO customer VALUES (4, 'Baker', 'Bern', 5.25, TRUE, NULL);"
    "INSERT INTO customer VALUES (5, 'evans', 'Rome', 0, FALSE, NULL);"
    "INSERT INTO customer VALUES (6, 'Fox', NULL, 7, TRUE, NULL);"
    "INSERT INTO customer VALUES (7, 'Baker', 'Oslo', 1, TRUE, NULL);"
    "INSERT INTO customer VALUES (8, 'Green', 'Lima', 2, TRUE, NULL);"
    "CREATE TABLE orders (orderno INTEGER PRIMARY KEY, custno INTEGER NOT NULL, amount NUMERIC(10,2),"
    " orderdate DATE);"
    "CREATE INDEX orders_cust ON orders (custno, orderdate);"
    "INSERT INTO orders VALUES (100, 1, 12.50, '2024-01-03');"
    "INSERT INTO orders VALUES (101, 1, 3.00, '2024-01-01');"
    "INSERT INTO orders VALUES (102, 2, 7.25, '2024-02-01');"
    "INSERT INTO orders VALUES (103, 4, 1.00, '2024-03-01');"
    "INSERT INTO orders VALUES (104, 1, 5.00, '2024-01-02');";

// Records what a link hears, in order.
class TRecordingLink : public TDataLink {
public:
    std::vector<std::string> Heard;

protected:
    void ActiveChanged() override { Heard.push_back(Active() ? "active" : "inactive"); }
    void DataSetChanged() override { Heard.push_back("changed"); }
    void DataSetScrolled(int Distance) override { Heard.push_back("scrolled " + std::to_string(Distance)); }
};

class DataSetTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (!Db) return;
        Db->Exec(Schema);
        Owner = std::make_unique<TComponent>(nullptr);
        Customers = new TTable(Owner.get());
        Customers->SetName("Customers");
        Customers->SetDatabaseName(Db->DatabaseName());
        Customers->SetTableName("customer");
    }
    void TearDown() override { Owner.reset(); }

    std::vector<int> Walk(TDataSet* D, const std::string& Field = "custno") {
        std::vector<int> R;
        for (D->First(); !D->EOF(); D->Next()) R.push_back(D->FieldByName(Field)->AsInteger());
        return R;
    }
    std::vector<int> WalkBack(TDataSet* D, const std::string& Field = "custno") {
        std::vector<int> R;
        for (D->Last(); !D->BOF(); D->Prior()) R.push_back(D->FieldByName(Field)->AsInteger());
        return R;
    }
    int Cust() { return Customers->FieldByName("custno")->AsInteger(); }

    std::unique_ptr<TComponent> Owner;
    TTable* Customers = nullptr;
};

TEST_P(DataSetTest, FieldsCarryNamesTypesAndValues) {
    Customers->Open();
    ASSERT_EQ(Customers->FieldCount(), 6);
    struct Case {
        const char* Name;
        TFieldType Sqlite, Postgres;
        bool Blob;
    };
    const Case Cases[] = {
        {"custno", TFieldType::ftAutoInc, TFieldType::ftInteger, false},
        {"name", TFieldType::ftString, TFieldType::ftString, false},
        {"city", TFieldType::ftString, TFieldType::ftString, false},
        {"balance", TFieldType::ftFloat, TFieldType::ftFloat, false},
        {"active", TFieldType::ftBoolean, TFieldType::ftBoolean, false},
        {"note", TFieldType::ftString, TFieldType::ftString, false},
    };
    for (int I = 0; I < 6; ++I) {
        TField* F = (*Customers->Fields())[I];
        SCOPED_TRACE(Cases[I].Name);
        EXPECT_EQ(F->FieldName(), Cases[I].Name);
        EXPECT_EQ(F->DataType(), IsLocal() ? Cases[I].Sqlite : Cases[I].Postgres);
        EXPECT_EQ(F->IsBlob(), Cases[I].Blob);
        EXPECT_EQ(F->FieldKind(), TFieldKind::fkData);
        EXPECT_EQ(F->DataSet(), Customers);
        EXPECT_EQ(F->Index(), I);
        EXPECT_EQ(F->DisplayLabel(), Cases[I].Name);
    }
    EXPECT_EQ(Customers->FieldByName("name")->Size(), 40);
    EXPECT_EQ(Customers->FieldByName("name")->AsString(), "Adams");
    EXPECT_EQ(Customers->FieldByName("balance")->AsFloat(), 10.5);
    EXPECT_EQ(Customers->FieldByName("balance")->AsString(), "10.5");
    EXPECT_EQ(Customers->FieldByName("active")->AsString(), "True");
    EXPECT_TRUE(Customers->FieldByName("active")->AsBoolean());
    EXPECT_TRUE(Customers->FieldByName("note")->IsNull());
    EXPECT_EQ(Customers->FieldByName("note")->AsString(), "");
    EXPECT_EQ(Customers->FindField("NAME"), Customers->FieldByName("name"));
    EXPECT_EQ(Customers->FindField("nosuch"), nullptr);
    try {
        Customers->FieldByName("nosuch");
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Customers: Field 'nosuch' not found.");
    }
}

TEST_P(DataSetTest, ReadingAFieldOfAClosedDataSetRaises) {
    Customers->Open();
    TField* F = Customers->FieldByName("name");
    EXPECT_EQ(F->AsString(), "Adams");
    Customers->Close();
    EXPECT_EQ(Customers->FieldCount(), 0);
    EXPECT_THROW(Customers->First(), EDatabaseError);
}

TEST_P(DataSetTest, NavigatesForwardsBackwardsAndByDistance) {
    Customers->Open();
    EXPECT_TRUE(Customers->BOF());
    EXPECT_FALSE(Customers->EOF());
    EXPECT_EQ(Walk(Customers), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_TRUE(Customers->EOF());
    EXPECT_EQ(Cust(), 8);
    EXPECT_EQ(WalkBack(Customers), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}));
    EXPECT_EQ(Cust(), 1);
    Customers->First();
    EXPECT_EQ(Customers->MoveBy(3), 3);
    EXPECT_EQ(Cust(), 4);
    EXPECT_EQ(Customers->RecNo(), 4);
    EXPECT_EQ(Customers->MoveBy(10), 4);
    EXPECT_TRUE(Customers->EOF());
    EXPECT_EQ(Customers->MoveBy(-20), -7);
    EXPECT_TRUE(Customers->BOF());
    EXPECT_EQ(Customers->RecordCount(), 8);
    Customers->Last();
    EXPECT_TRUE(Customers->EOF());
    EXPECT_EQ(Customers->RecNo(), 8);
}

TEST_P(DataSetTest, AnEmptyTableIsAtBothEnds) {
    Db->Exec("DELETE FROM customer");
    Customers->Open();
    EXPECT_TRUE(Customers->BOF());
    EXPECT_TRUE(Customers->EOF());
    EXPECT_TRUE(Customers->IsEmpty());
    EXPECT_EQ(Customers->RecordCount(), 0);
    EXPECT_EQ(Customers->RecNo(), 0);
    Customers->Next();
    Customers->Last();
    EXPECT_TRUE(Customers->EOF());
    EXPECT_TRUE(Customers->FieldByName("name")->IsNull());
    EXPECT_TRUE(Customers->GetBookmark().Empty());
    EXPECT_FALSE(Customers->Locate("name", "Adams", {}));
}

TEST_P(DataSetTest, BookmarkReturnsToItsRecordAfterMovingAndReordering) {
    Customers->Open();
    Customers->MoveBy(4);
    TBookmark B = Customers->GetBookmark();
    ASSERT_EQ(Cust(), 5);
    Customers->First();
    Customers->GotoBookmark(B);
    EXPECT_EQ(Cust(), 5);
    Customers->SetIndexFieldNames("name");
    Customers->Last();
    Customers->SetBookmark(B);
    EXPECT_EQ(Cust(), 5);
    EXPECT_TRUE(Customers->BookmarkValid(B));
    Db->Exec("DELETE FROM customer WHERE custno = 5");
    Customers->First();
    Customers->Refresh();
    EXPECT_FALSE(Customers->BookmarkValid(B));
}

TEST_P(DataSetTest, DisabledControlsHearOneChangeWhenTheLastIsLifted) {
    TDataSource Source(Owner.get());
    Source.SetDataSet(Customers);
    TRecordingLink Link;
    Link.SetDataSource(&Source);
    Customers->Open();
    Link.Heard.clear();
    Customers->DisableControls();
    Customers->DisableControls();
    EXPECT_TRUE(Customers->ControlsDisabled());
    Customers->Next();
    Customers->SetIndexFieldNames("name");
    Customers->Last();
    Customers->EnableControls();
    EXPECT_TRUE(Link.Heard.empty());
    Customers->EnableControls();
    EXPECT_FALSE(Customers->ControlsDisabled());
    EXPECT_EQ(Link.Heard, (std::vector<std::string>{"changed"}));
    Customers->EnableControls();   // unbalanced: nothing more
    EXPECT_EQ(Link.Heard.size(), 1u);
}

TEST_P(DataSetTest, ClosingWhileDisabledIsHeardOnEnable) {
    TDataSource Source(Owner.get());
    Source.SetDataSet(Customers);
    TFieldDataLink Link;
    Link.SetDataSource(&Source);
    Link.SetFieldName("name");
    Customers->Open();
    ASSERT_NE(Link.Field(), nullptr);
    Customers->DisableControls();
    Customers->Close();
    EXPECT_EQ(Link.Field(), nullptr);   // never left pointing at a freed field
    Customers->EnableControls();
    EXPECT_FALSE(Link.Active());
}

TEST_P(DataSetTest, LocateFindsTheFirstMatchInTheCurrentOrder) {
    Customers->Open();
    Customers->SetIndexFieldNames("name");
    struct Case {
        const char* Field;
        const char* Value;
        TLocateOptions Options;
        int Found;   // custno, 0: not found
    } Cases[] = {
        {"name", "Baker", {}, 2},
        {"name", "baker", {}, 0},
        {"name", "baker", {TLocateOption::loCaseInsensitive}, 2},
        {"name", "Bak", {}, 0},
        {"name", "Bak", {TLocateOption::loPartialKey}, 2},
        {"name", "EV", {TLocateOption::loPartialKey}, 0},
        {"name", "EV", {TLocateOption::loPartialKey, TLocateOption::loCaseInsensitive}, 5},
        {"city", "Oslo", {}, 1},
        {"custno", "7", {}, 7},
        {"custno", " 8 ", {}, 8},
        {"balance", "5.25", {}, 4},
        {"active", "False", {}, 2},
        {"custno", "99", {}, 0},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Field) + "=" + C.Value);
        Customers->Last();
        const int LastCust = Cust();
        EXPECT_EQ(Customers->Locate(C.Field, C.Value, C.Options), C.Found != 0);
        EXPECT_EQ(Cust(), C.Found ? C.Found : LastCust);
    }
}

TEST_P(DataSetTest, LocateFindsNothingForTextNoValueOfTheFieldHoldsAndRejectsUnknownFields) {
    Customers->Open();
    Customers->MoveBy(2);
    EXPECT_FALSE(Customers->Locate("custno", "abc", {}));
    EXPECT_FALSE(Customers->Locate("balance", "1,2x", {}));
    EXPECT_EQ(Cust(), 3);
    EXPECT_TRUE(Customers->Locate("custno", "5", {}));
    EXPECT_EQ(Cust(), 5);
    EXPECT_THROW(Customers->Locate("nosuch", "1", {}), EDatabaseError);
    EXPECT_EQ(Cust(), 5);
}

TEST_P(DataSetTest, LocatedRecordKeepsItsNeighbours) {
    Customers->Open();
    ASSERT_TRUE(Customers->Locate("custno", "5", {}));
    Customers->Next();
    EXPECT_EQ(Cust(), 6);
    Customers->Prior();
    Customers->Prior();
    EXPECT_EQ(Cust(), 4);
    EXPECT_EQ(Customers->RecNo(), 4);
}

TEST_P(DataSetTest, IndexDefinitionsComeFromTheCatalogue) {
    Customers->IndexDefs()->Update();
    TIndexDefs* Defs = Customers->IndexDefs();
    ASSERT_EQ(Defs->Count(), 3);
    EXPECT_EQ(Defs->Items(0)->Fields(), "custno");
    EXPECT_TRUE(Defs->Items(0)->Options().Contains(TIndexOption::ixPrimary));
    EXPECT_TRUE(Defs->Items(0)->Options().Contains(TIndexOption::ixUnique));
    EXPECT_EQ(Defs->Items(0)->Name(), IsLocal() ? "PRIMARY" : "customer_pkey");
    EXPECT_EQ(Defs->Items(1)->Name(), "customer_city_name");
    EXPECT_EQ(Defs->Items(1)->Fields(), "city;name");
    EXPECT_EQ(Defs->Items(1)->Options(), TIndexOptions{TIndexOption::ixUnique});
    EXPECT_EQ(Defs->Items(2)->Name(), "customer_name");
    EXPECT_EQ(Defs->Items(2)->Fields(), "name");
    EXPECT_TRUE(Defs->Items(2)->Options().Empty());
    EXPECT_EQ(Defs->Find("CUSTOMER_NAME"), Defs->Items(2));
    EXPECT_THROW(Defs->Find("nosuch"), EDatabaseError);
}

TEST_P(DataSetTest, IndexNameSelectsAnIndexByName) {
    Customers->Open();
    Customers->SetIndexName("customer_city_name");
    ASSERT_EQ(Customers->GetIndexFieldCount(), 2);
    EXPECT_EQ(Customers->GetIndexField(0)->FieldName(), "city");
    EXPECT_EQ(Customers->GetIndexField(1)->FieldName(), "name");
    EXPECT_EQ(Customers->IndexFieldNames(), "");
    EXPECT_THROW(Customers->SetIndexName("nosuch"), EDatabaseError);
    EXPECT_EQ(Customers->IndexName(), "customer_city_name");
}

TEST_P(DataSetTest, ReorderingKeepsTheCurrentRecordAndAStableOrder) {
    Customers->Open();
    EXPECT_EQ(Customers->GetIndexFieldCount(), 1);
    EXPECT_EQ(Customers->GetIndexField(0)->FieldName(), "custno");
    Customers->MoveBy(3);
    ASSERT_EQ(Cust(), 4);
    Customers->SetIndexFieldNames("NAME");
    EXPECT_EQ(Cust(), 4);
    EXPECT_EQ(Customers->IndexFieldNames(), "NAME");
    ASSERT_EQ(Customers->GetIndexFieldCount(), 1);
    EXPECT_EQ(Customers->GetIndexField(0)->FieldName(), "name");
    EXPECT_EQ(Customers->RecNo(), 3);
    // Equal names keep the primary key's order.
    EXPECT_EQ(Walk(Customers), (std::vector<int>{1, 2, 4, 7, 3, 6, 8, 5}));
    EXPECT_EQ(WalkBack(Customers), (std::vector<int>{5, 8, 6, 3, 7, 4, 2, 1}));
    Customers->SetIndexFieldNames("active;name");
    EXPECT_EQ(Walk(Customers), (std::vector<int>{2, 5, 1, 4, 7, 3, 6, 8}));
    Customers->SetIndexFieldNames("");
    EXPECT_EQ(Customers->IndexFieldNames(), "");
    EXPECT_EQ(Customers->GetIndexFieldCount(), 1);
    EXPECT_EQ(Walk(Customers), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_P(DataSetTest, OrderingByAColumnWithNullsWalksEveryRowOnce) {
    Customers->Open();
    Customers->SetIndexFieldNames("city");
    // The database's own order is the reference, NULLs wherever it puts them.
    TQuery Q(Owner.get());
    Q.SetDatabaseName(Db->DatabaseName());
    Q.SQL()->SetText("SELECT custno FROM customer ORDER BY city, custno");
    Q.Open();
    std::vector<int> Expected = Walk(&Q);
    EXPECT_EQ(Walk(Customers), Expected);
    EXPECT_EQ(WalkBack(Customers), std::vector<int>(Expected.rbegin(), Expected.rend()));
    ASSERT_TRUE(Customers->Locate("custno", "3", {}));   // a NULL city
    Customers->Next();
    Customers->Prior();
    EXPECT_EQ(Cust(), 3);
    EXPECT_EQ(Customers->RecNo(), int(std::find(Expected.begin(), Expected.end(), 3) - Expected.begin()) + 1);
}

TEST_P(DataSetTest, ABadIndexFieldListIsRejectedAndTheOrderStays) {
    Customers->Open();
    Customers->SetIndexFieldNames("name");
    Customers->MoveBy(2);
    const int Before = Cust();
    try {
        Customers->SetIndexFieldNames("city;nosuch");
        FAIL() << "no exception";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), "Customers: Field 'nosuch' not found.");
    }
    EXPECT_EQ(Customers->IndexFieldNames(), "name");
    ASSERT_EQ(Customers->GetIndexFieldCount(), 1);
    EXPECT_EQ(Customers->GetIndexField(0)->FieldName(), "name");
    EXPECT_EQ(Cust(), Before);
    EXPECT_EQ(Walk(Customers), (std::vector<int>{1, 2, 4, 7, 3, 6, 8, 5}));
}

// A handler of the re-order's change notice may close the table and fail:
// the failure reaches the caller, and the closed table keeps its old order
// names, ready to open again.
TEST_P(DataSetTest, AReorderWhoseNoticeClosesTheTableAndFailsKeepsTheOldNames) {
    auto* Source = new TDataSource(Owner.get());
    Source->SetDataSet(Customers);
    Customers->SetIndexFieldNames("name");
    Customers->Open();
    bool Fail = true;
    Source->OnDataChange = [&](TObject*, TField*) {
        if (!Fail) return;
        Fail = false;
        Customers->Close();
        throw Exception("refused");
    };
    EXPECT_THROW(Customers->SetIndexFieldNames("city"), Exception);
    EXPECT_FALSE(Customers->Active());
    EXPECT_EQ(Customers->IndexFieldNames(), "name");
    Customers->Open();
    EXPECT_EQ(Customers->FieldByName("name")->AsString(), "Adams");
}

TEST_P(DataSetTest, ABadIndexFieldListOnAClosedTableFailsTheOpen) {
    Customers->SetIndexFieldNames("nosuch");
    EXPECT_THROW(Customers->Open(), EDatabaseError);
    EXPECT_FALSE(Customers->Active());
    Customers->SetIndexFieldNames("name");
    Customers->Open();
    EXPECT_EQ(Customers->FieldByName("name")->AsString(), "Adams");
}

TEST_P(DataSetTest, ADetailTableFollowsItsMaster) {
    TDataSource MasterSource(Owner.get());
    MasterSource.SetDataSet(Customers);
    TTable Orders(Owner.get());
    Orders.SetDatabaseName(Db->DatabaseName());
    Orders.SetTableName("orders");
    Orders.SetMasterSource(&MasterSource);
    Orders.SetMasterFields("custno");
    Orders.SetIndexFieldNames("custno;orderdate");
    Customers->Open();
    Orders.Open();
    EXPECT_EQ(Walk(&Orders, "orderno"), (std::vector<int>{101, 104, 100}));
    EXPECT_EQ(Orders.RecordCount(), 3);
    Customers->Next();
    EXPECT_EQ(Walk(&Orders, "orderno"), (std::vector<int>{102}));
    Customers->Next();
    EXPECT_TRUE(Orders.IsEmpty());
    ASSERT_TRUE(Customers->Locate("custno", "4", {}));
    EXPECT_EQ(Walk(&Orders, "orderno"), (std::vector<int>{103}));
    Customers->Close();
    EXPECT_TRUE(Orders.Active());
    EXPECT_TRUE(Orders.EOF());
    EXPECT_EQ(Orders.RecordCount(), 0);
    Customers->Open();
    EXPECT_EQ(Walk(&Orders, "orderno"), (std::vector<int>{101, 104, 100}));
}

TEST_P(DataSetTest, DetailFieldsPairWithMasterFieldsByPosition) {
    Db->Exec("CREATE TABLE contact (id INTEGER PRIMARY KEY, owner INTEGER NOT NULL, phone VARCHAR(20));"
             "INSERT INTO contact VALUES (1, 2, '555-1'), (2, 2, '555-2'), (3, 1, '555-3');");
    TDataSource MasterSource(Owner.get());
    MasterSource.SetDataSet(Customers);
    TTable Contacts(Owner.get());
    Contacts.SetDatabaseName(Db->DatabaseName());
    Contacts.SetTableName("contact");
    Contacts.SetMasterSource(&MasterSource);
    Contacts.SetMasterFields("custno");
    Contacts.SetDetailFields("owner");
    Customers->Open();
    Contacts.Open();
    EXPECT_EQ(Walk(&Contacts, "id"), (std::vector<int>{3}));
    Customers->Next();
    EXPECT_EQ(Walk(&Contacts, "id"), (std::vector<int>{1, 2}));
    Contacts.Close();
    Contacts.SetDetailFields("owner;phone");
    EXPECT_THROW(Contacts.Open(), EDatabaseError);   // two detail fields for one master field
    Contacts.SetDetailFields("nosuch");
    EXPECT_THROW(Contacts.Open(), EDatabaseError);
}

TEST_P(DataSetTest, ADisabledDataSourceSilencesItsLinks) {
    TDataSource Source(Owner.get());
    Source.SetDataSet(Customers);
    TRecordingLink Link;
    Link.SetDataSource(&Source);
    Customers->Open();
    Source.SetEnabled(false);
    EXPECT_FALSE(Link.Active());
    Link.Heard.clear();
    Customers->Next();
    EXPECT_TRUE(Link.Heard.empty());
    Source.SetEnabled(true);
    EXPECT_EQ(Link.Heard, (std::vector<std::string>{"active"}));
    EXPECT_EQ(Source.State(), TDataSetState::dsBrowse);
}

TEST_P(DataSetTest, AFreedMasterSourceLeavesAPlainTable) {
    auto* MasterSource = new TDataSource(Owner.get());
    MasterSource->SetDataSet(Customers);
    TTable Orders(nullptr);
    Orders.SetDatabaseName(Db->DatabaseName());
    Orders.SetTableName("orders");
    Orders.SetMasterSource(MasterSource);
    Orders.SetMasterFields("custno");
    Customers->Open();
    Orders.Open();
    EXPECT_EQ(Orders.RecordCount(), 3);
    delete MasterSource;
    EXPECT_EQ(Orders.MasterSource(), nullptr);
    EXPECT_EQ(Orders.RecordCount(), 5);
}

TEST_P(DataSetTest, LinksHearNoticesInOrder) {
    TDataSource Source(Owner.get());
    std::vector<std::string> Events;
    Source.OnStateChange = [&](TObject*) { Events.push_back("state"); };
    Source.OnDataChange = [&](TObject*, TField*) { Events.push_back("data"); };
    Source.SetDataSet(Customers);
    TRecordingLink Link;
    Link.SetDataSource(&Source);
    TFieldDataLink FieldLink;
    FieldLink.SetDataSource(&Source);
    FieldLink.SetFieldName("name");
    FieldLink.OnActiveChange = [&](TObject*) { Events.push_back("field active"); };
    FieldLink.OnDataChange = [&](TObject*) { Events.push_back("field data"); };

    Customers->Open();
    EXPECT_EQ(Link.Heard, (std::vector<std::string>{"active", "changed"}));
    EXPECT_EQ(Events, (std::vector<std::string>{"field data", "field active", "state", "field data", "data"}));
    EXPECT_EQ(FieldLink.Field(), Customers->FieldByName("name"));

    Link.Heard.clear();
    Events.clear();
    Customers->Next();
    EXPECT_EQ(Link.Heard, (std::vector<std::string>{"scrolled 1"}));
    EXPECT_EQ(Events, (std::vector<std::string>{"field data", "data"}));

    Link.Heard.clear();
    Customers->SetIndexFieldNames("name");
    Customers->SetIndexFieldNames("name");
    EXPECT_EQ(Link.Heard, (std::vector<std::string>{"changed", "changed"}));

    Link.Heard.clear();
    Customers->Last();
    Customers->First();
    EXPECT_EQ(Link.Heard, (std::vector<std::string>{"changed", "changed"}));

    Link.Heard.clear();
    Events.clear();
    Customers->Close();
    EXPECT_EQ(Link.Heard, (std::vector<std::string>{"inactive"}));
    EXPECT_EQ(FieldLink.Field(), nullptr);
    EXPECT_EQ(Events, (std::vector<std::string>{"field active", "state"}));
}

TEST_P(DataSetTest, ScrollEventsSurroundEachMove) {
    std::vector<std::string> Events;
    Customers->BeforeScroll = [&](TDataSet*) { Events.push_back("before"); };
    Customers->AfterScroll = [&](TDataSet*) { Events.push_back("after " + std::to_string(Cust())); };
    Customers->BeforeOpen = [&](TDataSet*) { Events.push_back("before open"); };
    Customers->AfterOpen = [&](TDataSet*) { Events.push_back("after open"); };
    Customers->Open();
    Customers->Next();
    Customers->Last();
    Customers->Next();   // at the end already
    EXPECT_EQ(Events, (std::vector<std::string>{"before open", "after open", "after 1", "before", "after 2",
                                                "before", "after 8"}));
}

TEST_P(DataSetTest, AMoveWhoseBeforeScrollClosesTheDataSetStopsThere) {
    struct TMove {
        const char* Name;
        std::function<void(TDataSet*, const TBookmark&)> Run;
    };
    const std::vector<TMove> Moves{
        {"First", [](TDataSet* D, const TBookmark&) { D->First(); }},
        {"Last", [](TDataSet* D, const TBookmark&) { D->Last(); }},
        {"Next", [](TDataSet* D, const TBookmark&) { D->Next(); }},
        {"Prior", [](TDataSet* D, const TBookmark&) { D->Prior(); }},
        {"MoveBy", [](TDataSet* D, const TBookmark&) { D->MoveBy(2); }},
        {"Locate", [](TDataSet* D, const TBookmark&) { D->Locate("name", "Clark", {}); }},
        {"GotoBookmark", [](TDataSet* D, const TBookmark& B) { D->GotoBookmark(B); }},
    };
    for (bool Shown : {false, true}) {
        // With a link showing rows the dataset fetches around the new record.
        TDataSource Source(nullptr);
        TRecordingLink Link;
        if (Shown) {
            Source.SetDataSet(Customers);
            Link.SetBufferCount(3);
            Link.SetDataSource(&Source);
        }
        for (auto& M : Moves) {
            SCOPED_TRACE(std::string(M.Name) + (Shown ? ", shown in a link" : ""));
            Customers->Open();
            Customers->MoveBy(2);
            TBookmark B = Customers->GetBookmark();
            Customers->Next();
            bool After = false;
            Customers->BeforeScroll = [](TDataSet* D) { D->Close(); };
            Customers->AfterScroll = [&](TDataSet*) { After = true; };
            M.Run(Customers, B);
            EXPECT_FALSE(Customers->Active());
            EXPECT_FALSE(After);
            EXPECT_EQ(Customers->RecNo(), 0);
            Customers->BeforeScroll = nullptr;
            Customers->AfterScroll = nullptr;
            // It opens again as it was.
            Customers->Open();
            EXPECT_EQ(Cust(), 1);
            Customers->Close();
        }
    }
}

TEST_P(DataSetTest, OpeningOrClosingFromItsOwnBeforeHandlerHappensOnce) {
    std::vector<std::string> Events;
    Customers->BeforeOpen = [&](TDataSet* D) {
        Events.push_back("before open");
        if (Events.size() == 1) D->Open();
    };
    Customers->AfterOpen = [&](TDataSet*) { Events.push_back("after open"); };
    Customers->BeforeClose = [&](TDataSet* D) {
        Events.push_back("before close");
        if (Events.size() == 4) D->Close();
    };
    Customers->AfterClose = [&](TDataSet*) { Events.push_back("after close"); };
    Customers->Open();
    EXPECT_TRUE(Customers->Active());
    EXPECT_EQ(Cust(), 1);
    Customers->Close();
    EXPECT_FALSE(Customers->Active());
    EXPECT_EQ(Events, (std::vector<std::string>{"before open", "before open", "after open", "before close",
                                                "before close", "after close"}));
}

TEST_P(DataSetTest, ADataSourceFreedDetachesItsLinks) {
    auto* Source = new TDataSource(Owner.get());
    Source->SetDataSet(Customers);
    TRecordingLink Link;
    Link.SetDataSource(Source);
    Customers->Open();
    delete Source;
    EXPECT_EQ(Link.DataSource(), nullptr);
    EXPECT_FALSE(Link.Active());
    EXPECT_EQ(Link.Heard.back(), "inactive");
    Customers->Next();   // no link to reach
}

// A component serving a link, as data-aware controls do: it watches the
// source and notes whether its link still held the source at the notice.
class TLinkHolder : public TComponent {
public:
    explicit TLinkHolder(TComponent* AOwner) : TComponent(AOwner) {}
    void Watch(TDataSource* S) {
        Link.SetDataSource(S);
        FreeNotification(S);
    }
    void Notification(TComponent* AComponent, TOperation Operation) override {
        TComponent::Notification(AComponent, Operation);
        if (Operation == TOperation::opRemove && AComponent && Watched(AComponent)) {
            HeardWhileHeld = Link.DataSource() == AComponent;
            Link.SetDataSource(nullptr);
        }
    }
    bool Watched(TComponent* C) const { return C == Link.DataSource() || C == Source; }
    TRecordingLink Link;
    TDataSource* Source = nullptr;
    bool HeardWhileHeld = false;
};

TEST_P(DataSetTest, AFreedDataSourcesRemovalNoticeComesWhileItsLinksStillHoldIt) {
    // The watcher beside the source (one owner passes the notice on) and
    // under another owner (it asked for the notice).
    for (bool SameOwner : {true, false}) {
        SCOPED_TRACE(SameOwner ? "same owner" : "another owner");
        TComponent Other(nullptr);
        auto* Source = new TDataSource(Owner.get());
        Source->SetDataSet(Customers);
        auto* Holder = new TLinkHolder(SameOwner ? Owner.get() : &Other);
        Holder->Source = Source;
        Holder->Watch(Source);
        Customers->Open();
        delete Source;
        EXPECT_TRUE(Holder->HeardWhileHeld);
        EXPECT_EQ(Holder->Link.DataSource(), nullptr);
        EXPECT_FALSE(Holder->Link.Active());
        Customers->Close();
        delete Holder;
    }
}

TEST_P(DataSetTest, AFreedDataSetLeavesItsSourceEmpty) {
    TDataSource Source(nullptr);
    TRecordingLink Link;
    Link.SetDataSource(&Source);
    Source.SetDataSet(Customers);
    Customers->Open();
    EXPECT_TRUE(Link.Active());
    delete Customers;
    Customers = nullptr;
    EXPECT_EQ(Source.DataSet(), nullptr);
    EXPECT_FALSE(Link.Active());
}

TEST_P(DataSetTest, AGridLinkReadsTheRowsAroundTheCurrentRecord) {
    TDataSource Source(Owner.get());
    Source.SetDataSet(Customers);
    TDataLink Grid;
    Grid.SetDataSource(&Source);
    Grid.SetBufferCount(3);
    Customers->Open();
    auto Rows = [&] {
        std::vector<int> R;
        int Saved = Grid.ActiveRecord();
        for (int I = 0; I < Grid.RecordCount(); ++I) {
            Grid.SetActiveRecord(I);
            R.push_back(Cust());
        }
        Grid.SetActiveRecord(Saved);
        return R;
    };
    EXPECT_EQ(Rows(), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(Grid.ActiveRecord(), 0);
    Customers->Next();
    Customers->Next();
    EXPECT_EQ(Grid.ActiveRecord(), 2);
    EXPECT_EQ(Rows(), (std::vector<int>{1, 2, 3}));
    Customers->Next();   // past the last row: the rows follow
    EXPECT_EQ(Grid.ActiveRecord(), 2);
    EXPECT_EQ(Rows(), (std::vector<int>{2, 3, 4}));
    EXPECT_EQ(Cust(), 4);
    Customers->Prior();
    EXPECT_EQ(Grid.ActiveRecord(), 1);
    EXPECT_EQ(Rows(), (std::vector<int>{2, 3, 4}));
    Customers->Last();   // the rows end at the last record
    EXPECT_EQ(Grid.ActiveRecord(), 2);
    EXPECT_EQ(Rows(), (std::vector<int>{6, 7, 8}));
    EXPECT_EQ(Cust(), 8);
    Customers->SetIndexFieldNames("name");   // the current record keeps its row
    EXPECT_EQ(Cust(), 8);
    EXPECT_EQ(Rows(), (std::vector<int>{3, 6, 8}));
    EXPECT_THROW(Grid.SetActiveRecord(3), Exception);
}

TEST_P(DataSetTest, CalculatedAndLookupFieldsSitBesideTheDataFields) {
    TTable Orders(Owner.get());
    Orders.SetName("Orders");
    Orders.SetDatabaseName(Db->DatabaseName());
    Orders.SetTableName("orders");
    auto* Double = new TField(Owner.get());
    Double->SetFieldName("twice");
    Double->SetFieldKind(TFieldKind::fkCalculated);
    Double->SetDataType(TFieldType::ftFloat);
    Double->SetDataSet(&Orders);
    auto* CustName = new TField(Owner.get());
    CustName->SetFieldName("custname");
    CustName->SetFieldKind(TFieldKind::fkLookup);
    CustName->SetDataType(TFieldType::ftString);
    CustName->SetLookupDataSet(Customers);
    CustName->SetKeyFields("custno");
    CustName->SetLookupKeyFields("custno");
    CustName->SetLookupResultField("name");
    CustName->SetDataSet(&Orders);
    int Calls = 0;
    Orders.OnCalcFields = [&](TDataSet* D) {
        ++Calls;
        D->FieldByName("twice")->SetAsFloat(D->FieldByName("amount")->AsFloat() * 2);
    };
    Customers->Open();
    Orders.Open();
    ASSERT_EQ(Orders.FieldCount(), 6);
    EXPECT_EQ((*Orders.Fields())[4], Double);
    EXPECT_EQ(Double->FieldKind(), TFieldKind::fkCalculated);
    EXPECT_EQ(Orders.FieldByName("amount")->DataType(), TFieldType::ftBCD);
    EXPECT_EQ(Orders.FieldByName("orderdate")->DataType(), TFieldType::ftDate);
    EXPECT_EQ(Orders.FieldByName("orderdate")->AsString(), "2024-01-03");
    EXPECT_EQ(Double->AsFloat(), 25.0);
    EXPECT_EQ(CustName->AsString(), "Adams");
    EXPECT_EQ(Calls, 1);
    Orders.Next();
    Orders.Next();
    EXPECT_EQ(CustName->AsString(), "Baker");
    EXPECT_EQ(Double->AsFloat(), 14.5);
    EXPECT_THROW(Double->SetAsFloat(1), EDatabaseError);   // outside OnCalcFields
    EXPECT_THROW(Orders.FieldByName("amount")->SetAsFloat(1), EDatabaseError);
    EXPECT_TRUE(Orders.Locate("custname", "Baker", {}));
    EXPECT_EQ(Orders.FieldByName("orderno")->AsInteger(), 102);
    Orders.Close();
    EXPECT_EQ(Orders.FieldCount(), 2);   // the persistent fields stay
    delete Double;
    EXPECT_EQ(Orders.FieldCount(), 1);
}

TEST_P(DataSetTest, PersistentDataFieldsChooseTheColumns) {
    auto* Name = new TField(Owner.get());
    Name->SetFieldName("name");
    Name->SetDataSet(Customers);
    Customers->Open();
    ASSERT_EQ(Customers->FieldCount(), 1);
    EXPECT_EQ(Customers->FieldByName("name")->AsString(), "Adams");
    EXPECT_EQ(Customers->GetIndexFieldCount(), 0);   // the key is not a field here
    int N = 0;
    for (Customers->First(); !Customers->EOF(); Customers->Next()) ++N;
    EXPECT_EQ(N, 8);
    Customers->Close();
    Name->SetFieldName("nosuch");
    EXPECT_THROW(Customers->Open(), EDatabaseError);
    EXPECT_FALSE(Customers->Active());
}

TEST_P(DataSetTest, AQueryRunsTheApplicationsSqlWithParameters) {
    TQuery Q(Owner.get());
    Q.SetName("Q");
    Q.SetDatabaseName(Db->DatabaseName());
    EXPECT_EQ(Q.Local(), IsLocal());
    EXPECT_EQ(Q.IsSequenced(), IsLocal());
    Q.SQL()->SetText("SELECT name, custno FROM customer -- :notaparam\n"
                     "WHERE name = :n AND custno > :low ORDER BY custno");
    ASSERT_EQ(Q.ParamCount(), 2);
    Q.ParamByName("N")->SetAsString("Baker");
    Q.ParamByName("low")->SetAsInteger(2);
    Q.Open();
    ASSERT_EQ(Q.FieldCount(), 2);
    EXPECT_EQ((*Q.Fields())[0]->FieldName(), "name");
    EXPECT_EQ(Walk(&Q), (std::vector<int>{4, 7}));
    EXPECT_EQ(WalkBack(&Q), (std::vector<int>{7, 4}));
    EXPECT_EQ(Q.RecordCount(), 2);
    Q.SQL()->Add("");   // any change closes it
    EXPECT_FALSE(Q.Active());
    EXPECT_EQ(Q.ParamByName("low")->AsInteger(), 2);   // values stay
    EXPECT_THROW(Q.ParamByName("other"), EDatabaseError);

    Q.SQL()->SetText("UPDATE customer SET note = :c WHERE name = :n");
    Q.ParamByName("c")->SetAsString("it's");
    EXPECT_EQ(Q.ExecSQL(), 3);
    Q.SQL()->SetText("SELECT DISTINCT note FROM customer WHERE note = 'it''s'");
    Q.Open();
    EXPECT_EQ((*Q.Fields())[0]->AsString(), "it's");
    Q.Close();
    Q.SQL()->SetText("SELECT nosuch FROM customer");
    EXPECT_THROW(Q.Open(), EDatabaseError);
    EXPECT_FALSE(Q.Active());
}

TEST_P(DataSetTest, DoubleQuotedNamesAreNames) {
    TQuery Q(Owner.get());
    Q.SetDatabaseName(Db->DatabaseName());
    Q.SQL()->SetText("SELECT \"name\" FROM \"customer\" WHERE \"name\" = 'Fox'");
    Q.Open();
    EXPECT_EQ(Q.RecordCount(), 1);
    Q.SQL()->SetText("SELECT \"nosuch\" FROM customer");
    EXPECT_THROW(Q.Open(), EDatabaseError);
}

TEST_P(DataSetTest, TablesReportWhetherTheyAreSequenced) {
    EXPECT_EQ(Customers->IsSequenced(), IsLocal());
    Customers->Open();
    EXPECT_EQ(Customers->IsSequenced(), IsLocal());
    EXPECT_TRUE(Customers->Exists());
    TTable Missing(nullptr);
    Missing.SetDatabaseName(Db->DatabaseName());
    Missing.SetTableName("nosuch");
    EXPECT_FALSE(Missing.Exists());
    EXPECT_THROW(Missing.Open(), EDatabaseError);
    EXPECT_FALSE(Missing.Active());
}

TEST_P(DataSetTest, NamesThatNeedQuotingWork) {
    Db->Exec("CREATE TABLE \"Odd \"\"Table\" (\"Key\" INTEGER PRIMARY KEY, \"a b\" VARCHAR(5));"
             "INSERT INTO \"Odd \"\"Table\" VALUES (2, 'y'), (1, 'x');");
    TTable T(Owner.get());
    T.SetDatabaseName(Db->DatabaseName());
    T.SetTableName("Odd \"Table");
    T.Open();
    EXPECT_EQ(T.FieldByName("a b")->AsString(), "x");
    T.SetIndexFieldNames("a b");
    EXPECT_EQ(Walk(&T, "Key"), (std::vector<int>{1, 2}));
    EXPECT_TRUE(T.Locate("a b", "y", {}));
}

TEST_P(DataSetTest, ATableWithoutAStableIdentityIsRefusedOnTheServer) {
    Db->Exec("CREATE TABLE loose (a INTEGER, b VARCHAR(5)); INSERT INTO loose VALUES (1, 'x'), (1, 'x');");
    TTable T(Owner.get());
    T.SetDatabaseName(Db->DatabaseName());
    T.SetTableName("loose");
    if (IsLocal()) {
        T.Open();   // the rowid keeps the order
        EXPECT_EQ(T.RecordCount(), 2);
        EXPECT_EQ(Walk(&T, "a"), (std::vector<int>{1, 1}));
    } else {
        EXPECT_THROW(T.Open(), EDatabaseError);
        Db->Exec("CREATE UNIQUE INDEX loose_key ON loose (b, a) WHERE a > 5;");   // partial, not NOT NULL
        EXPECT_THROW(T.Open(), EDatabaseError);
        Db->Exec("DELETE FROM loose; ALTER TABLE loose ALTER COLUMN a SET NOT NULL;"
                 "CREATE UNIQUE INDEX loose_a ON loose (a); INSERT INTO loose VALUES (2, 'y'), (1, NULL);");
        T.Open();
        EXPECT_EQ(Walk(&T, "a"), (std::vector<int>{1, 2}));
    }
}

TEST_P(DataSetTest, AFilterNarrowsTheTableInTheDatabase) {
    Db->Exec("INSERT INTO customer VALUES (9, 'A%B', 'Kyiv', 3, TRUE, NULL);"
             "INSERT INTO customer VALUES (10, 'AxB', 'Riga', 4, TRUE, NULL);");
    Customers->Open();
    struct Case {
        const char* Filter;
        std::vector<int> Rows;
    } Cases[] = {
        {"name = 'Baker'", {2, 4, 7}},
        {"UPPER(name) = 'BAKER'", {2, 4, 7}},
        {"name LIKE 'B%'", {2, 4, 7}},
        {"name LIKE 'b%'", {}},
        {"UPPER(name) LIKE 'E_ANS'", {5}},
        {"name NOT LIKE '%a%'", {6, 8, 9, 10}},
        {"name LIKE 'A\\%B'", {9}},
        {"name LIKE 'A_B'", {9, 10}},
        {"name STARTING WITH 'Ba'", {2, 4, 7}},
        {"name STARTING 'ba'", {}},
        {"name CONTAINING 'AK'", {2, 4, 7}},
        {"city IS NULL", {3, 6}},
        {"city IS NOT NULL AND balance > 5", {1, 2, 4}},
        {"balance BETWEEN 1 AND 7", {4, 6, 7, 8, 9, 10}},
        {"balance NOT BETWEEN 1 AND 7", {1, 2, 5}},
        {"NOT (name = 'Baker') AND custno < 4", {1, 3}},
        {"[name] = \"Fox\" OR custno = 8", {6, 8}},
        {"custno >= 7 and custno <> 9", {7, 8, 10}},
        {"active = 'False'", {2, 5}},
        {"name = 'it\\'s'", {}},
        {"7 < custno", {8, 9, 10}},
    };
    Customers->SetFiltered(true);
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Filter);
        Customers->SetFilter(C.Filter);
        EXPECT_EQ(Walk(Customers), C.Rows);
        EXPECT_EQ(Customers->RecordCount(), int(C.Rows.size()));
    }
    Customers->SetFilter("city IS NOT NULL");
    Customers->SetIndexFieldNames("name");
    EXPECT_EQ(Walk(Customers), (std::vector<int>{9, 1, 10, 2, 4, 7, 8, 5}));
    EXPECT_FALSE(Customers->Locate("custno", "3", {}));   // filtered out
    Customers->SetFiltered(false);
    EXPECT_EQ(Customers->RecordCount(), 10);
}

TEST_P(DataSetTest, AFilterThatDoesNotParseChangesNothing) {
    Customers->Open();
    Customers->SetFilter("custno < 3");
    Customers->SetFiltered(true);
    const char* Bad[] = {
        "name = ",
        "name = 'x'; DROP TABLE customer",
        "name = 'x' -- comment",
        "name = (SELECT 1)",
        "lower(name) = 'x'",
        "nosuch = 1",
        "custno = 1.5",
        "name = 'open",
        "'a' = 'a'",
        "name LIKE city",
        "[] = 1",
        "and",
    };
    for (const char* F : Bad) {
        SCOPED_TRACE(F);
        EXPECT_THROW(Customers->SetFilter(F), EDatabaseError);
        EXPECT_EQ(Customers->Filter(), "custno < 3");
        EXPECT_EQ(Walk(Customers), (std::vector<int>{1, 2}));
    }
    try {
        Customers->SetFilter("nosuch = 1");
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(), "Customers: Filter error at position 1: Field 'nosuch' not found.");
    }
    // Filters on a closed table wait for Open, and fail it if they are bad.
    Customers->Close();
    Customers->SetFilter("name = ");
    EXPECT_THROW(Customers->Open(), EDatabaseError);
    EXPECT_FALSE(Customers->Active());
    TQuery Q(Owner.get());
    Q.SetDatabaseName(Db->DatabaseName());
    Q.SQL()->SetText("SELECT custno FROM customer");
    Q.SetFilter("custno = 1");
    Q.SetFiltered(true);
    Q.Open();   // a query filters too, as a sub-select
    EXPECT_EQ(Walk(&Q, "custno"), (std::vector<int>{1}));
    Q.Close();
    Q.SetFilter("custno = ");
    EXPECT_THROW(Q.Open(), EDatabaseError);
    EXPECT_FALSE(Q.Active());
}

TEST_P(DataSetTest, ADatabaseComponentNamesTheConnection) {
    TDatabase Database(Owner.get());
    Database.SetDatabaseName("Shop_" + veltdb::UniqueSuffix());
    if (IsLocal()) {
        Database.SetDriverKind(TDriverKind::dkSQLite);
        Database.Params()->Add("PATH=" + Db->DatabaseName());
    } else {
        Database.SetDriverKind(TDriverKind::dkPostgreSQL);
        Database.Params()->Add("URI=" + Db->DatabaseName());
    }
    Customers->SetDatabaseName(Database.DatabaseName());
    EXPECT_EQ(Customers->IsSequenced(), IsLocal());
    Customers->Open();
    EXPECT_TRUE(Database.Connected());
    EXPECT_EQ(Customers->RecordCount(), 8);
    Customers->Close();
    Database.Close();
    EXPECT_FALSE(Database.Connected());
    // A password never stays in the settings that a form file stores.
    EXPECT_THROW(Database.Params()->Add("PASSWORD=secret"), EDatabaseError);
    EXPECT_THROW(Database.Params()->Add("URI=postgresql://u:secret@localhost/db"), EDatabaseError);
    EXPECT_EQ(Database.Params()->Count(), 1);
    Customers->Open();
    EXPECT_EQ(Customers->RecordCount(), 8);
}

TEST_P(DataSetTest, ALargeTableIsPagedBothWays) {
    std::string Sql = "CREATE TABLE big (id INTEGER PRIMARY KEY, grp INTEGER, label VARCHAR(20));";
    Db->Exec(Sql);
    // Groups with NULLs and duplicates, inserted out of order.
    std::string Insert = "INSERT INTO big VALUES ";
    const int N = 3000;
    for (int I = 0; I < N; ++I) {
        int Id = (I * 7919) % N + 1;
        std::string Grp = Id % 10 == 0 ? "NULL" : std::to_string(Id % 37);
        Insert += (I ? "," : "") + std::string("(") + std::to_string(Id) + "," + Grp + ",'l" + std::to_string(Id) + "')";
    }
    Db->Exec(Insert + ";");
    TTable Big(Owner.get());
    Big.SetDatabaseName(Db->DatabaseName());
    Big.SetTableName("big");
    TDataSource Source(Owner.get());
    Source.SetDataSet(&Big);
    TDataLink Grid;
    Grid.SetDataSource(&Source);
    Grid.SetBufferCount(20);
    Big.Open();
    std::vector<int> Ids = Walk(&Big, "id");
    ASSERT_EQ(int(Ids.size()), N);
    for (int I = 0; I < N; ++I) ASSERT_EQ(Ids[size_t(I)], I + 1);
    EXPECT_EQ(Big.RecNo(), N);
    EXPECT_EQ(Big.RecordCount(), N);

    Big.SetIndexFieldNames("grp");
    TQuery Q(Owner.get());
    Q.SetDatabaseName(Db->DatabaseName());
    Q.SQL()->SetText("SELECT id FROM big ORDER BY grp, id");
    Q.Open();
    std::vector<int> Expected = Walk(&Q, "id");
    EXPECT_EQ(Walk(&Big, "id"), Expected);
    EXPECT_EQ(WalkBack(&Big, "id"), std::vector<int>(Expected.rbegin(), Expected.rend()));
    ASSERT_TRUE(Big.Locate("id", "1501", {}));
    int Pos = int(std::find(Expected.begin(), Expected.end(), 1501) - Expected.begin());
    ASSERT_GE(Pos, 700);
    ASSERT_LT(Pos + 300, N);
    EXPECT_EQ(Big.RecNo(), Pos + 1);
    EXPECT_EQ(Big.MoveBy(-700), -700);
    EXPECT_EQ(Big.FieldByName("id")->AsInteger(), Expected[size_t(Pos - 700)]);
    EXPECT_EQ(Big.RecNo(), Pos - 700 + 1);
    EXPECT_EQ(Big.MoveBy(1000), 1000);
    EXPECT_EQ(Big.FieldByName("id")->AsInteger(), Expected[size_t(Pos + 300)]);
}

// With nothing showing it, a walk steps inside its pages and lets the
// records behind it go to be refilled; one that a bookmark holds stays as
// it was read.
TEST_P(DataSetTest, AWalkNobodyWatchesKeepsItsOrderNumbersAndTheRecordsHeldElsewhere) {
    Db->Exec("CREATE TABLE walk (id INTEGER PRIMARY KEY, label VARCHAR(40));");
    const int N = 2500;
    std::string Insert = "INSERT INTO walk VALUES ";
    for (int I = 1; I <= N; ++I)
        Insert += (I > 1 ? "," : "") + std::string("(") + std::to_string(I) + ",'a label long enough for the heap " +
                  std::to_string(I) + "')";
    Db->Exec(Insert + ";");
    TTable Walked(Owner.get());
    Walked.SetDatabaseName(Db->DatabaseName());
    Walked.SetTableName("walk");
    Walked.Open();
    TField* Id = Walked.FieldByName("id");
    TField* Label = Walked.FieldByName("label");
    ASSERT_EQ(Walked.MoveBy(9), 9);
    TBookmark Held = Walked.GetBookmark();
    std::vector<int> Ids, Back;
    for (Walked.First(); !Walked.EOF(); Walked.Next()) {
        Ids.push_back(int(Id->AsLargeInt()));
        ASSERT_EQ(Label->AsString(), "a label long enough for the heap " + std::to_string(Ids.back()));
        if (Ids.size() % 500 == 0) { EXPECT_EQ(Walked.RecNo(), int(Ids.size())); }
    }
    for (Walked.Last(); !Walked.BOF(); Walked.Prior()) Back.push_back(int(Id->AsLargeInt()));
    std::vector<int> Expected(N);
    for (int I = 0; I < N; ++I) Expected[size_t(I)] = I + 1;
    EXPECT_EQ(Ids, Expected);
    EXPECT_EQ(Back, std::vector<int>(Expected.rbegin(), Expected.rend()));
    Walked.GotoBookmark(Held);
    EXPECT_EQ(Id->AsLargeInt(), 10);
    EXPECT_EQ(Label->AsString(), "a label long enough for the heap 10");
    EXPECT_EQ(Walked.RecNo(), 10);
}

// Records refilled page after page hold texts of every length in turn (and
// NULLs): each one read is the row's own, never what the record held before.
TEST_P(DataSetTest, AWalkReadsEachTextAsStoredWhateverItsRecordHeldBefore) {
    Db->Exec("CREATE TABLE lengths (id INTEGER PRIMARY KEY, label VARCHAR(120));");
    const std::string Labels[] = {"", "a", "seven77", "sixteen chars!!!", "fifteen chars!!", "ab",
                                  std::string(40, 'l'), "nine char", std::string(110, 'm')};
    const int KindsOfLabel = int(std::size(Labels)) + 1;   // and NULL
    const int N = 2000;
    auto Expected = [&](int Id) -> const std::string* {
        int K = (Id * 7) % KindsOfLabel;
        return K == KindsOfLabel - 1 ? nullptr : &Labels[K];
    };
    std::string Insert = "INSERT INTO lengths VALUES ";
    for (int I = 1; I <= N; ++I) {
        const std::string* L = Expected(I);
        Insert += (I > 1 ? "," : "") + std::string("(") + std::to_string(I) + "," + (L ? "'" + *L + "'" : "NULL") + ")";
    }
    Db->Exec(Insert + ";");
    TTable T(Owner.get());
    T.SetDatabaseName(Db->DatabaseName());
    T.SetTableName("lengths");
    T.Open();
    TField* Id = T.FieldByName("id");
    TField* Label = T.FieldByName("label");
    int Walked = 0;
    for (T.First(); !T.EOF(); T.Next()) {
        const int I = int(Id->AsLargeInt());
        ASSERT_EQ(I, ++Walked);
        const std::string* L = Expected(I);
        ASSERT_EQ(Label->IsNull(), L == nullptr) << "row " << I;
        if (L) {
            ASSERT_EQ(Label->AsString(), *L) << "row " << I;
        }
    }
    EXPECT_EQ(Walked, N);
}

VELT_INSTANTIATE_DB_SUITE(DataSetTest);

} // namespace
