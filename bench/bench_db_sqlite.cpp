// A million-row SQLite table through TTable, side by side with the same
// statements through the SQLite C API:
//   - the first screen after Open, against the ordered query with a LIMIT of
//     one screen;
//   - the first screen after re-ordering by an indexed field, against that
//     ordered query;
//   - walking every record from First to EOF, against a plain sqlite3_step
//     loop reading the same columns.
// Each comparison prints "BENCH <name> ratio=<ours/reference> target=<most>"
// (times, so lower is better), and the memory the table took after each.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/db/DB.h"
#include "platform/db/DBTables.h"

using namespace platform;

namespace {

constexpr int Rows = 1000000;
constexpr int Screen = 40;

double Seconds(const std::function<void()>& F) {
    auto T0 = std::chrono::steady_clock::now();
    F();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - T0).count();
}

// The median of several runs, each timing Batch repetitions.
double Median(int Runs, int Batch, const std::function<void()>& F) {
    std::vector<double> T;
    for (int R = 0; R < Runs; ++R)
        T.push_back(Seconds([&] {
            for (int I = 0; I < Batch; ++I) F();
        }));
    std::sort(T.begin(), T.end());
    return T[T.size() / 2];
}

// Runs reference and ours by turns, so that a busy machine slows both alike;
// gives the median time of each and the median of the rounds' ratios.
struct TComparison {
    double Ours, Reference, Ratio;
};

TComparison Compare(int Rounds, int Batch, const std::function<void()>& Reference,
                    const std::function<void()>& Ours) {
    std::vector<double> R, O, Q;
    for (int I = 0; I < Rounds; ++I) {
        double Ref = Median(1, Batch, Reference);
        double Our = Median(1, Batch, Ours);
        R.push_back(Ref);
        O.push_back(Our);
        Q.push_back(Our / Ref);
    }
    std::sort(R.begin(), R.end());
    std::sort(O.begin(), O.end());
    std::sort(Q.begin(), Q.end());
    return {O[O.size() / 2] / Batch, R[R.size() / 2] / Batch, Q[Q.size() / 2]};
}

long RssKb() {
    std::ifstream In("/proc/self/statm");
    long Pages = 0, Resident = 0;
    In >> Pages >> Resident;
    return Resident * (sysconf(_SC_PAGESIZE) / 1024);
}

void Check(int Rc, sqlite3* Db) {
    if (Rc != SQLITE_OK && Rc != SQLITE_DONE && Rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(Db));
        std::exit(1);
    }
}

void Build(const std::string& Path) {
    sqlite3* Db = nullptr;
    Check(sqlite3_open(Path.c_str(), &Db), Db);
    Check(sqlite3_exec(Db,
                       "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
                       "CREATE TABLE big (id INTEGER PRIMARY KEY, name TEXT NOT NULL, grp INTEGER, amount REAL);"
                       "BEGIN;",
                       nullptr, nullptr, nullptr),
          Db);
    sqlite3_stmt* S = nullptr;
    Check(sqlite3_prepare_v2(Db, "INSERT INTO big VALUES (?1, ?2, ?3, ?4)", -1, &S, nullptr), Db);
    char Name[32];
    for (int I = 1; I <= Rows; ++I) {
        unsigned H = unsigned(I) * 2654435761u;
        int N = std::snprintf(Name, sizeof Name, "name %08u", H % 100000000u);
        sqlite3_bind_int64(S, 1, I);
        sqlite3_bind_text(S, 2, Name, N, SQLITE_STATIC);
        if (I % 17 == 0)
            sqlite3_bind_null(S, 3);
        else
            sqlite3_bind_int64(S, 3, H % 1000);
        sqlite3_bind_double(S, 4, (H % 100000) / 100.0);
        Check(sqlite3_step(S), Db);
        sqlite3_reset(S);
    }
    sqlite3_finalize(S);
    Check(sqlite3_exec(Db,
                       "COMMIT; CREATE INDEX big_name ON big (name); CREATE INDEX big_grp ON big (grp); ANALYZE;",
                       nullptr, nullptr, nullptr),
          Db);
    sqlite3_close(Db);
}

// The reference: one prepared, stepped and finalised statement per screen.
int64_t ReferenceScreen(sqlite3* Db, const char* Sql) {
    sqlite3_stmt* S = nullptr;
    sqlite3_prepare_v2(Db, Sql, -1, &S, nullptr);
    int64_t Sum = 0;
    while (sqlite3_step(S) == SQLITE_ROW) {
        Sum += sqlite3_column_int64(S, 0) + sqlite3_column_bytes(S, 1) + sqlite3_column_int64(S, 2);
        Sum += int64_t(sqlite3_column_double(S, 3));
        benchmark::DoNotOptimize(sqlite3_column_text(S, 1));
    }
    sqlite3_finalize(S);
    return Sum;
}

// Reads the rows a grid of one screen shows.
int64_t ReadScreen(TDataLink& Link, TDataSet& T) {
    int64_t Sum = 0;
    TField* F[4] = {T.FieldByName("id"), T.FieldByName("name"), T.FieldByName("grp"), T.FieldByName("amount")};
    int Saved = Link.ActiveRecord();
    for (int I = 0; I < Link.RecordCount(); ++I) {
        Link.SetActiveRecord(I);
        Sum += F[0]->AsLargeInt() + int64_t(F[1]->AsString().size()) + F[2]->AsLargeInt() + int64_t(F[3]->AsFloat());
    }
    Link.SetActiveRecord(Saved);
    return Sum;
}

void Report(const char* Name, const TComparison& C, double Target) {
    std::printf("INFO %s ours_us=%.2f reference_us=%.2f\n", Name, C.Ours * 1e6, C.Reference * 1e6);
    std::printf("BENCH %s ratio=%.3f target=%g\n", Name, C.Ratio, Target);
    std::fflush(stdout);
}

} // namespace

int main(int, char**) {
    // VELT_BENCH_PART=open|reorder|walk runs one comparison only (for profiling).
    const char* PartEnv = std::getenv("VELT_BENCH_PART");
    std::string Part = PartEnv ? PartEnv : "";
    auto Runs = [&](const char* Name) { return Part.empty() || Part == Name; };
    std::string Path = (std::filesystem::temp_directory_path() /
                        ("velt-bench-" + std::to_string(getpid()) + ".sqlite")).string();
    Build(Path);

    sqlite3* Ref = nullptr;
    sqlite3_open_v2(Path.c_str(), &Ref, SQLITE_OPEN_READWRITE, nullptr);

    TComponent Owner(nullptr);
    auto* Database = new TDatabase(&Owner);
    Database->SetDatabaseName("BenchDb");
    Database->Params()->Add("PATH=" + Path);
    Database->Open();
    auto* Table = new TTable(&Owner);
    Table->SetDatabaseName("BenchDb");
    Table->SetTableName("big");
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(Table);
    TDataLink Grid;
    Grid.SetDataSource(Source);
    Grid.SetBufferCount(Screen);

    long Rss0 = RssKb();
    int64_t Sink = 0;

    // Opening: the first screen in the primary key's order.
    if (Runs("open")) {
        auto C = Compare(
            15, 40,
            [&] { Sink += ReferenceScreen(Ref, "SELECT id, name, grp, amount FROM big ORDER BY id LIMIT 40"); },
            [&] {
                Table->Open();
                Sink += ReadScreen(Grid, *Table);
                Table->Close();
            });
        Report("sqlite_open_first_screen", C, 2);
    }

    // Re-ordering by an indexed field, the current record kept in view.
    Table->Open();
    Table->MoveBy(123456);
    if (Runs("reorder")) {
        bool RefByName = false, ByName = false;
        auto C = Compare(
            15, 40,
            [&] {
                RefByName = !RefByName;
                Sink += ReferenceScreen(Ref, RefByName
                                                 ? "SELECT id, name, grp, amount FROM big ORDER BY name, id LIMIT 40"
                                                 : "SELECT id, name, grp, amount FROM big ORDER BY grp, id LIMIT 40");
            },
            [&] {
                ByName = !ByName;
                Table->SetIndexFieldNames(ByName ? "name" : "grp");
                Sink += ReadScreen(Grid, *Table);
            });
        Report("sqlite_reorder_first_screen", C, 2);
        std::printf("INFO sqlite_rss_growth_after_screens_kb=%ld\n", RssKb() - Rss0);
    }

    // Walking every record, as a report or an export would.
    if (Runs("walk")) {
        Table->SetIndexFieldNames("");
        Grid.SetDataSource(nullptr);
        TField* F[4] = {Table->FieldByName("id"), Table->FieldByName("name"), Table->FieldByName("grp"),
                        Table->FieldByName("amount")};
        int64_t Count = 0;
        auto C = Compare(
            5, 1,
            [&] {
                sqlite3_stmt* S = nullptr;
                sqlite3_prepare_v2(Ref, "SELECT id, name, grp, amount FROM big ORDER BY id", -1, &S, nullptr);
                int64_t Sum = 0;
                while (sqlite3_step(S) == SQLITE_ROW) {
                    Sum += sqlite3_column_int64(S, 0) + sqlite3_column_bytes(S, 1) + sqlite3_column_int64(S, 2);
                    Sum += int64_t(sqlite3_column_double(S, 3));
                    benchmark::DoNotOptimize(sqlite3_column_text(S, 1));
                }
                sqlite3_finalize(S);
                Sink += Sum;
            },
            [&] {
                Count = 0;
                for (Table->First(); !Table->EOF(); Table->Next()) {
                    Sink += F[0]->AsLargeInt() + int64_t(F[1]->AsString().size()) + F[2]->AsLargeInt() +
                            int64_t(F[3]->AsFloat());
                    ++Count;
                }
            });
        if (Count != Rows) {
            std::fprintf(stderr, "walked %lld records of %d\n", (long long)Count, Rows);
            std::exit(1);
        }
        Report("sqlite_walk_all", C, 2);
        std::printf("INFO sqlite_rss_growth_after_walk_kb=%ld\n", RssKb() - Rss0);
    }
    benchmark::DoNotOptimize(Sink);

    Table->Close();
    sqlite3_close(Ref);
    std::filesystem::remove(Path);
    return 0;
}
