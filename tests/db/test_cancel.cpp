// Long statements stopped by the user: Escape during a re-order by an
// unindexed column, a filter with CONTAINING and a filter grid's value list,
// on each driver. A stopped step raises EDbCancelled and leaves the rows, the
// order, the filter and the current record as they were; the dataset keeps
// working. Escape comes from the headless widget set at a chosen tick of the
// application's busy handling, shown at once (no delay) so that every tick
// is heard.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <memory>
#include <string>
#include <vector>

#include "platform/controls/Forms.h"
#include "platform/controls/WidgetSet.h"
#include "platform/core/Busy.h"
#include "platform/db/DBGrids.h"
#include "platform/db/DBTables.h"
#include "platform/db/Drivers.h"
#include "support/DbFixture.h"
#include "veltcore/DBFilterGrid.h"

using namespace platform;
using veltdb::DbTest;

namespace {

// Enough rows that sorting or scanning an unindexed column takes each
// database a good while: hundreds of ticks locally; on the server many
// times the few milliseconds it takes to ask it to stop.
int BigRows(bool Local) { return Local ? 300000 : 500000; }

class CancelTest : public DbTest {
protected:
    void SetUp() override {
        DbTest::SetUp();
        if (IsSkipped()) return;
        Db->Exec("CREATE TABLE big (id INTEGER PRIMARY KEY, name VARCHAR(60), city VARCHAR(40), n INTEGER)");
        const std::string Rows = std::to_string(BigRows(IsLocal()));
        if (IsLocal())
            Db->Exec("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + Rows +
                     ") INSERT INTO big SELECT i, 'name ' || ((i * 7919) % " + Rows +
                     ") || ' of a row long enough to cost a sort', 'city ' || (i % 977), (i * 31) % 1000 FROM s");
        else
            Db->Exec("INSERT INTO big SELECT i, 'name ' || ((i::bigint * 7919) % " + Rows +
                     ") || ' of a row long enough to cost a sort', 'city ' || (i % 977), (i * 31) % 1000"
                     " FROM generate_series(1, " + Rows + ") AS g(i); ANALYZE big");
        // The server sorts in one process on disk: long enough, whatever the
        // machine's load, that a stop asked for at the first tick comes first.
        // (Distinct values too: sorted, not hashed.)
        if (!IsLocal())
            Db->Exec("SET max_parallel_workers_per_gather = 0; SET work_mem = '64kB'; SET enable_hashagg = off");
        Owner = std::make_unique<TComponent>(nullptr);
        Table = new TTable(Owner.get());
        Table->SetDatabaseName(Db->DatabaseName());
        Table->SetTableName("big");
        // A grid shows ten rows around the current record, as a user sees them.
        Source = new TDataSource(Owner.get());
        Source->SetDataSet(Table);
        Grid = new TDBGrid(Owner.get());
        Grid->SetBounds(0, 0, 400, 4 + 11 * 25 + 10);
        Grid->SetDataSource(Source);
        Table->Open();
        Application->SetBusyDelay(0);
        Application->SetBusyInterval(0);
        Application->OnBusy = [this](TObject*, const std::string& Text) {
            Texts.push_back(Text);
            CursorWhileBusy = CursorWhileBusy || (!Text.empty() && THeadlessWidgetSet::BusyCursorShown());
        };
    }

    void TearDown() override {
        THeadlessWidgetSet::PressEscapeWhenBusy(0);
        Application->OnBusy = nullptr;
        Application->SetBusyDelay(200);
        Application->SetBusyInterval(25);
        DbSetFaultHook(nullptr);
        Owner.reset();
    }

    struct TSeen {
        std::vector<int> FirstIds;
        int Current = 0;
        std::string Order, Filter;
        bool Filtered = false;
        bool operator==(const TSeen&) const = default;
        friend void PrintTo(const TSeen& S, std::ostream* Os) {
            *Os << "current " << S.Current << ", order '" << S.Order << "', filter '" << S.Filter << "' "
                << (S.Filtered ? "on" : "off") << ", first";
            for (int Id : S.FirstIds) *Os << " " << Id;
        }
    };

    // What the user sees of the table: its first rows, its current record,
    // its order and filter. The walk comes back to the current record.
    TSeen Look() {
        TSeen S;
        S.Current = Table->FieldByName("id")->AsInteger();
        S.Order = Table->IndexFieldNames();
        S.Filter = Table->Filter();
        S.Filtered = Table->Filtered();
        TBookmark B = Table->GetBookmark();
        Table->First();
        for (int I = 0; I < 5 && !Table->EOF(); ++I, Table->Next())
            S.FirstIds.push_back(Table->FieldByName("id")->AsInteger());
        Table->GotoBookmark(B);
        EXPECT_EQ(Table->FieldByName("id")->AsInteger(), S.Current);
        return S;
    }

    // Runs Step with Escape pressed at the given busy tick; the message of
    // what it raised, or "(no exception)".
    std::string StopAt(int Tick, const std::function<void()>& Step) {
        THeadlessWidgetSet::PressEscapeWhenBusy(Tick);
        std::string Message = "(no exception)";
        try {
            Step();
        } catch (const EDbCancelled& E) {
            Message = "cancelled: " + E.Message();
            EXPECT_EQ(E.Sqlstate(), "57014");
            EXPECT_TRUE(E.Silent());
        } catch (const Exception& E) {
            Message = E.Message();
        }
        THeadlessWidgetSet::PressEscapeWhenBusy(0);
        return Message;
    }

    std::unique_ptr<TComponent> Owner;
    TTable* Table = nullptr;
    TDataSource* Source = nullptr;
    TDBGrid* Grid = nullptr;
    std::vector<std::string> Texts;
    bool CursorWhileBusy = false;
};

const std::string KCancelled = "cancelled: The operation was cancelled.";

TEST_P(CancelTest, EscapeStopsAReorderByAnUnindexedColumnAndLeavesTheTableAsItWas) {
    Table->MoveBy(3);
    const TSeen Before = Look();
    Texts.clear();
    EXPECT_EQ(StopAt(1, [&] { Table->SetIndexFieldNames("name"); }), KCancelled);
    EXPECT_EQ(Look(), Before);
    EXPECT_EQ(Table->State(), TDataSetState::dsBrowse);
    // The busy cursor showed with the progress text, and is gone.
    EXPECT_TRUE(CursorWhileBusy);
    EXPECT_FALSE(THeadlessWidgetSet::BusyCursorShown());
    ASSERT_GE(Texts.size(), 2u);
    EXPECT_EQ(Texts.front().rfind("Sorting big by name (", 0), 0u) << Texts.front();
    EXPECT_EQ(Texts.back(), "");
    // Without Escape the same re-order runs to its end.
    Table->SetIndexFieldNames("name");
    EXPECT_EQ(Table->IndexFieldNames(), "name");
    EXPECT_EQ(Table->FieldByName("id")->AsInteger(), Before.Current);
    Table->First();
    std::string First = Table->FieldByName("name")->AsString();
    Table->Next();
    EXPECT_LE(First, Table->FieldByName("name")->AsString());
}

TEST_P(CancelTest, EscapeStopsAFilterWithContainingAndLeavesTheTableAsItWas) {
    Table->MoveBy(7);
    const TSeen Before = Look();
    EXPECT_EQ(StopAt(1,
                     [&] {
                         Table->SetFilter("name CONTAINING 'no such text'");
                         Table->SetFiltered(true);
                     }),
              KCancelled);
    TSeen After = Look();
    // The text of the filter was set before; what it selects never applied.
    EXPECT_EQ(After.Filter, "name CONTAINING 'no such text'");
    After.Filter = Before.Filter;
    EXPECT_EQ(After, Before);
    // A filter already applied stays applied when a change of it stops.
    Table->SetFilter("n < 500");
    Table->SetFiltered(true);
    const TSeen Narrowed = Look();
    EXPECT_EQ(StopAt(1, [&] { Table->SetFilter("n < 500 AND name CONTAINING 'no such text'"); }), KCancelled);
    EXPECT_EQ(Look(), Narrowed);
    Table->SetFilter("name CONTAINING 'no such text'");
    EXPECT_TRUE(Table->EOF() && Table->BOF());
}

TEST_P(CancelTest, EscapeStopsAValueListOverAnUnindexedColumn) {
    auto* Filters = new velt::TDBFilterGrid(Owner.get());
    Filters->SetDataSource(Source);
    Filters->SetRowCount(Filters->FixedRows() + 1);
    Filters->SetCells(Filters->FixedCols(), Filters->FixedRows(), "city");
    Filters->SetCells(Filters->FixedCols() + 1, Filters->FixedRows(), "=");
    Table->MoveBy(11);
    const TSeen Before = Look();
    auto* Box = Filters->ComboBox();
    ASSERT_TRUE(Box->ShowPositioned({Filters->FixedCols() + 2, Filters->FixedRows()}));
    EXPECT_EQ(StopAt(1, [&] { Box->SetDroppedDown(true); }), KCancelled);
    EXPECT_FALSE(Box->DroppedDown());
    EXPECT_EQ(Box->Items()->Count(), 0);
    EXPECT_FALSE(Filters->ValueQuery()->Active());
    EXPECT_EQ(Look(), Before);
    ASSERT_TRUE(Texts.size() >= 2u);
    EXPECT_EQ(Texts.front().rfind("Reading the values of city (", 0), 0u) << Texts.front();
    // Opened again without Escape, the list comes.
    Box->SetDroppedDown(true);
    EXPECT_EQ(Box->Items()->Count(), 977);
    Box->SetDroppedDown(false);
}

// The cancel passes the call boundary: a fault there fails the statement
// with that fault, through the same undoing path.
TEST_P(CancelTest, AFaultAtTheCancelFailsTheStepAndLeavesTheTableAsItWas) {
    Table->MoveBy(2);
    const TSeen Before = Look();
    DbSetFaultHook([](const char* Op) {
        if (std::string(Op) == "cancel") throw EDatabaseError("Injected fault at cancel.");
    });
    EXPECT_EQ(StopAt(1, [&] { Table->SetIndexFieldNames("name"); }), "Injected fault at cancel.");
    DbSetFaultHook(nullptr);
    EXPECT_EQ(Look(), Before);
    Table->SetIndexFieldNames("name");
    EXPECT_EQ(Table->IndexFieldNames(), "name");
}

// While a tick is being handled (the application painting), no statement
// starts: it would run inside the one that ticked.
TEST_P(CancelTest, NoStatementStartsWhileATickIsHandled) {
    std::string Refused;
    Application->OnBusy = [&](TObject*, const std::string& Text) {
        if (Text.empty() || !Refused.empty()) return;
        try {
            DbOpenCursor(*Table->Connection(), "SELECT 1");
            Refused = "(ran)";
        } catch (const EDatabaseError& E) {
            Refused = E.Message();
        }
    };
    Table->SetIndexFieldNames("n");
    EXPECT_EQ(Refused, "DbOpenCursor() A statement cannot start while another one is running.");
    EXPECT_EQ(Table->IndexFieldNames(), "n");
}

#if !defined(VELT_DB_DRIVER_POSTGRES)
TEST(CancelSilence, TheApplicationShowsNoCancelledStep) {
    std::vector<std::string> Shown;
    Application->OnException = [&](TObject*, const std::exception& E) { Shown.push_back(E.what()); };
    Application->HandleException(EDbCancelled());
    Application->HandleException(EAbort());
    Application->HandleException(EDatabaseError("Shown."));
    Application->OnException = nullptr;
    EXPECT_EQ(Shown, std::vector<std::string>{"Shown."});
}
#endif

} // namespace

VELT_INSTANTIATE_DB_SUITE(CancelTest);
