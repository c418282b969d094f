// A change of what a dataset shows (its filter, its order, a refresh) that
// fails part way, at any of the database calls it makes, leaves the dataset
// as it was: the same rows, the same filter and order, the same current
// record. Run on every driver, for tables and queries.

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
    "CREATE TABLE item (id INTEGER PRIMARY KEY, name VARCHAR(20) NOT NULL, qty INTEGER);"
    "CREATE INDEX item_name ON item (name);"
    "INSERT INTO item VALUES (1, 'pear', 4);"
    "INSERT INTO item VALUES (2, 'Äpfel', 9);"
    "INSERT INTO item VALUES (3, 'fig', 1);"
    "INSERT INTO item VALUES (4, 'plum', 7);"
    "INSERT INTO item VALUES (5, 'kiwi', 2);"
    "INSERT INTO item VALUES (6, 'date', 8);"
    "INSERT INTO item VALUES (7, 'lime', 3);"
    "INSERT INTO item VALUES (8, 'Øllebrød', 6);";

// Fails driver call number N, counting the calls.
class TFailNth {
public:
    explicit TFailNth(int N) : FN(N) {
        DbSetFaultHook([this](const char*) {
            if (++FCalls == FN) throw EDatabaseError("injected fault at call " + std::to_string(FN));
        });
    }
    ~TFailNth() { DbSetFaultHook(nullptr); }

private:
    int FN, FCalls = 0;
};

struct TState {
    std::string Filter;
    bool Filtered;
    int Current, RecNo;
    std::vector<int> Shown;   // what a grid of four rows shows
};

class ResultChangeTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (!Db) return;
        Db->Exec(Schema);
    }

    // The dataset of one try: a query or a table, narrowed by qty > 2, on
    // its third record, with a grid of four rows linked to it.
    struct TTry {
        std::unique_ptr<TComponent> Owner = std::make_unique<TComponent>(nullptr);
        TDBDataSet* D = nullptr;
        TDataSource* Source = nullptr;
        std::unique_ptr<TDataLink> Grid = std::make_unique<TDataLink>();
    };
    TTry Start(bool Query) {
        TTry T;
        if (Query) {
            auto* Q = new TQuery(T.Owner.get());
            Q->SQL()->SetText("SELECT id, name, qty FROM item ORDER BY id");
            T.D = Q;
        } else {
            auto* Tb = new TTable(T.Owner.get());
            Tb->SetTableName("item");
            T.D = Tb;
        }
        T.D->SetDatabaseName(Db->DatabaseName());
        T.D->SetFilter("qty > 2");
        T.D->SetFiltered(true);
        T.Source = new TDataSource(T.Owner.get());
        T.Source->SetDataSet(T.D);
        T.Grid->SetDataSource(T.Source);
        T.Grid->SetBufferCount(4);
        T.D->Open();
        T.D->MoveBy(2);
        return T;
    }

    static TState Read(TDataSet& D, TDataLink& Grid) {
        TState S{D.Filter(), D.Filtered(), D.FieldByName("id")->AsInteger(), D.RecNo(), {}};
        int Active = Grid.ActiveRecord();
        for (int I = 0; I < Grid.RecordCount(); ++I) {
            Grid.SetActiveRecord(I);
            S.Shown.push_back(D.FieldByName("id")->AsInteger());
        }
        Grid.SetActiveRecord(Active);
        return S;
    }
    // The walk moves the dataset: taken last, on a dataset already read.
    static std::vector<int> Walk(TDataSet& D) {
        std::vector<int> R;
        for (D.First(); !D.EOF(); D.Next()) R.push_back(D.FieldByName("id")->AsInteger());
        return R;
    }
};

TEST_P(ResultChangeTest, AFailedChangeLeavesRowsFilterOrderAndCurrentRecordAsTheyWere) {
    struct TChange {
        const char* Name;
        bool Query;
        std::function<void(TDBDataSet&)> Run;
    };
    const std::vector<TChange> Changes = {
        {"a query's new filter", true, [](TDBDataSet& D) { D.SetFilter("qty < 8"); }},
        {"a query's filter switched off", true, [](TDBDataSet& D) { D.SetFiltered(false); }},
        {"a query's refresh", true, [](TDBDataSet& D) { D.Refresh(); }},
        {"a table's new filter", false, [](TDBDataSet& D) { D.SetFilter("qty < 8"); }},
        {"a table's filter switched off", false, [](TDBDataSet& D) { D.SetFiltered(false); }},
        {"a table's new order", false,
         [](TDBDataSet& D) { static_cast<TTable&>(D).SetIndexFieldNames("name"); }},
    };
    for (const auto& C : Changes) {
        SCOPED_TRACE(C.Name);
        int Failures = 0;
        for (int N = 1;; ++N) {
            ASSERT_LT(N, 200) << "the change never completes";
            TTry T = Start(C.Query);
            TState Before = Read(*T.D, *T.Grid);
            std::string IndexBefore = C.Query ? "" : static_cast<TTable*>(T.D)->IndexFieldNames();
            bool Failed = false;
            {
                TFailNth Fault(N);
                try {
                    C.Run(*T.D);
                } catch (const EDatabaseError&) {
                    Failed = true;
                }
            }
            if (!Failed) break;
            ++Failures;
            SCOPED_TRACE("driver call " + std::to_string(N) + " failed");
            ASSERT_TRUE(T.D->Active());
            TState After = Read(*T.D, *T.Grid);
            EXPECT_EQ(After.Filter, Before.Filter);
            EXPECT_EQ(After.Filtered, Before.Filtered);
            EXPECT_EQ(After.Current, Before.Current);
            EXPECT_EQ(After.RecNo, Before.RecNo);
            EXPECT_EQ(After.Shown, Before.Shown);
            if (!C.Query) { EXPECT_EQ(static_cast<TTable*>(T.D)->IndexFieldNames(), IndexBefore); }
            EXPECT_EQ(Walk(*T.D), (std::vector<int>{1, 2, 4, 6, 7, 8}));
        }
        EXPECT_GT(Failures, 0) << "no driver call was made";
    }
}

} // namespace

VELT_INSTANTIATE_DB_SUITE(ResultChangeTest);
