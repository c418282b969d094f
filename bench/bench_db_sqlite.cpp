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
#include "BenchSupport.h"

using namespace platform;
using namespace velt_bench;

namespace {

constexpr int Rows = 1000000;
constexpr int Screen = 40;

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
