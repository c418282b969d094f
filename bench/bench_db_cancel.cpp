// How quickly a long statement stops when the user asks: a TTable of a
// million rows re-ordered by an unindexed column (amount locally, the text
// name on the server, where a sort by a number is over too soon), stopped
// a while after the statement began, on each database. The time runs from the request (the
// tick that says stop) to the return of the re-order, its undoing included,
// and is reported against the tenth of a second the user may wait:
// "BENCH <db>_cancel_latency ratio=<latency/100 ms> target=1".

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/core/Busy.h"
#include "platform/db/DB.h"
#include "platform/db/DBTables.h"
#include "BenchSupport.h"

using namespace platform;
using namespace velt_bench;

namespace {

using TClock = std::chrono::steady_clock;

// Asks to stop once the work has run After; notes when it asked.
class TStopper : public TBusyHandler {
public:
    explicit TStopper(std::chrono::milliseconds After) : FAfter(After) {}
    void BusyBegin() override {
        FStart = TClock::now();
        FAsked = false;
    }
    bool BusyTick() override {
        if (FAsked || TClock::now() - FStart < FAfter) return false;
        FAsked = true;
        Asked = TClock::now();
        return true;
    }
    TClock::time_point Asked;
    bool FAsked = false;

private:
    std::chrono::milliseconds FAfter;
    TClock::time_point FStart;
};

// The median latency of a few stopped re-orders of Table by Column.
void CancelLatency(const char* Name, TTable& Table, const std::string& Column) {
    TStopper Stop(std::chrono::milliseconds(20));
    TBusyHandler* Was = BusyHandler();
    SetBusyHandler(&Stop);
    std::vector<double> Latency;
    for (int Round = 0; Round < 7; ++Round) {
        bool Cancelled = false;
        const auto T0 = TClock::now();
        try {
            Table.SetIndexFieldNames(Column);
        } catch (const EDbCancelled&) {
            Cancelled = true;
        }
        const auto Back = TClock::now();
        if (!Cancelled || !Stop.FAsked || Table.IndexFieldNames() != "")
            Die(std::string(Name) + ": the re-order did not stop (" + (Cancelled ? "cancelled" : "ran") + ", " +
                (Stop.FAsked ? "asked" : "not asked") + ", " + std::to_string(std::chrono::duration<double>(Back - T0).count()) + " s)");
        Latency.push_back(std::chrono::duration<double>(Back - Stop.Asked).count());
    }
    SetBusyHandler(Was);
    std::sort(Latency.begin(), Latency.end());
    double Median = Latency[Latency.size() / 2];
    Report(Name, TComparison{Median, 0.1, Median / 0.1}, 1.0);
}

// A table of big shown in a grid of 40 rows.
struct TShown {
    explicit TShown(const std::string& DatabaseName) {
        Table = new TTable(&Owner);
        Table->SetDatabaseName(DatabaseName);
        Table->SetTableName("big");
        Source = new TDataSource(&Owner);
        Source->SetDataSet(Table);
        Grid.SetDataSource(Source);
        Grid.SetBufferCount(40);
        Table->Open();
    }
    ~TShown() { Grid.SetDataSource(nullptr); }
    TComponent Owner{nullptr};
    TTable* Table = nullptr;
    TDataSource* Source = nullptr;
    TDataLink Grid;
};

std::string Script() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "scripts" / "pgtest.sh").string();
}

} // namespace

int main(int, char**) {
    int Status = 0;
    {
        std::string Path =
            (std::filesystem::temp_directory_path() / ("velt-bench-cancel-" + std::to_string(getpid()) + ".sqlite"))
                .string();
        BuildSqliteBig(Path);
        {
            TShown S(Path);
            CancelLatency("sqlite_cancel_latency", *S.Table, "amount");
        }
        std::filesystem::remove(Path);
    }
    std::string Dir = (std::filesystem::temp_directory_path() / ("velt-bench-cancel-pg-" + std::to_string(getpid()))).string();
    if (std::system((Script() + " start '" + Dir + "' >/dev/null").c_str()) != 0) {
        std::fprintf(stderr, "could not start a PostgreSQL server\n");
        return 1;
    }
    {
        std::string Uri;
        std::ifstream In(Dir + "/uri");
        std::getline(In, Uri);
        PGconn* Ref = PQconnectdb(Uri.c_str());
        if (PQstatus(Ref) != CONNECTION_OK) Die(std::string("postgres: ") + PQerrorMessage(Ref));
        PgExec(Ref, "CREATE TABLE big (id INTEGER PRIMARY KEY, name TEXT NOT NULL, grp INTEGER, amount DOUBLE PRECISION)");
        PgExec(Ref,
               "INSERT INTO big SELECT g, 'name ' || lpad(((g::bigint * 2654435761) % 4294967296 % 100000000)::text, 8, '0'),"
               " (g::bigint * 2654435761) % 4294967296 % 1000,"
               " ((g::bigint * 2654435761) % 4294967296 % 100000) / 100.0 FROM generate_series(1, 1000000) g");
        PgExec(Ref, "VACUUM ANALYZE big");
        PgExec(Ref, "CHECKPOINT");
        PQfinish(Ref);
        TShown S(Uri);
        CancelLatency("postgres_cancel_latency", *S.Table, "name");
    }
    if (std::system((Script() + " stop '" + Dir + "' >/dev/null").c_str()) != 0) Status = 1;
    return Status;
}
