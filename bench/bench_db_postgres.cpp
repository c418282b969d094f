// A million-row PostgreSQL table through TTable, side by side with the same
// statements through plain libpq, on a throwaway server of its own:
//   - the first screen after Open, against the ordered query with a LIMIT of
//     one screen;
//   - the first screen after re-ordering by an indexed field, against that
//     ordered query;
//   - walking every record from First to EOF, against reading the whole
//     ordered result of one query.
// Each comparison prints "BENCH <name> ratio=<ours/reference> target=<most>"
// (times, so lower is better), and the memory the table took after each.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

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

void Exec(PGconn* C, const char* Sql) {
    PGresult* R = PQexec(C, Sql);
    if (PQresultStatus(R) != PGRES_COMMAND_OK && PQresultStatus(R) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "postgres: %s\n", PQerrorMessage(C));
        std::exit(1);
    }
    PQclear(R);
}

// The reference: one query, its whole result read.
int64_t ReferenceQuery(PGconn* C, const char* Sql) {
    PGresult* R = PQexec(C, Sql);
    int64_t Sum = 0;
    int N = PQntuples(R);
    for (int I = 0; I < N; ++I) {
        Sum += std::atoll(PQgetvalue(R, I, 0)) + PQgetlength(R, I, 1);
        if (!PQgetisnull(R, I, 2)) Sum += std::atoll(PQgetvalue(R, I, 2));
        Sum += int64_t(std::atof(PQgetvalue(R, I, 3)));
    }
    PQclear(R);
    return Sum;
}


std::string Script() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "scripts" / "pgtest.sh").string();
}

} // namespace

int main(int, char**) {
    // VELT_BENCH_PART=open|reorder|walk runs one comparison only (for profiling).
    const char* PartEnv = std::getenv("VELT_BENCH_PART");
    std::string Part = PartEnv ? PartEnv : "";
    auto Runs = [&](const char* Name) { return Part.empty() || Part == Name; };

    std::string Dir = (std::filesystem::temp_directory_path() / ("velt-bench-pg-" + std::to_string(getpid()))).string();
    std::string Start = Script() + " start '" + Dir + "' >/dev/null";
    if (std::system(Start.c_str()) != 0) {
        std::fprintf(stderr, "could not start a PostgreSQL server\n");
        return 1;
    }
    std::string Uri;
    {
        std::ifstream In(Dir + "/uri");
        std::getline(In, Uri);
    }
    int Status = 0;
    {
        PGconn* Ref = PQconnectdb(Uri.c_str());
        if (PQstatus(Ref) != CONNECTION_OK) {
            std::fprintf(stderr, "postgres: %s\n", PQerrorMessage(Ref));
            return 1;
        }
        Exec(Ref, "CREATE TABLE big (id INTEGER PRIMARY KEY, name TEXT NOT NULL, grp INTEGER, amount DOUBLE PRECISION)");
        Exec(Ref,
             "INSERT INTO big SELECT g, 'name ' || lpad(((g::bigint * 2654435761) % 4294967296 % 100000000)::text, 8, '0'),"
             " CASE WHEN g % 17 = 0 THEN NULL ELSE (g::bigint * 2654435761) % 4294967296 % 1000 END,"
             " ((g::bigint * 2654435761) % 4294967296 % 100000) / 100.0 FROM generate_series(1, 1000000) g");
        Exec(Ref, "CREATE INDEX big_name ON big (name)");
        Exec(Ref, "CREATE INDEX big_grp ON big (grp)");
        Exec(Ref, "VACUUM ANALYZE big");

        TComponent Owner(nullptr);
        auto* Database = new TDatabase(&Owner);
        Database->SetDatabaseName("BenchPg");
        Database->SetDriverKind(TDriverKind::dkPostgreSQL);
        Database->Params()->Add("URI=" + Uri);
        Database->Open();
        auto* Table = new TTable(&Owner);
        Table->SetDatabaseName("BenchPg");
        Table->SetTableName("big");
        auto* Source = new TDataSource(&Owner);
        Source->SetDataSet(Table);
        TDataLink Grid;
        Grid.SetDataSource(Source);
        Grid.SetBufferCount(Screen);

        long Rss0 = RssKb();
        int64_t Sink = 0;

        if (Runs("open")) {
            auto C = Compare(
                9, 20,
                [&] { Sink += ReferenceQuery(Ref, "SELECT id, name, grp, amount FROM big ORDER BY id LIMIT 40"); },
                [&] {
                    Table->Open();
                    Sink += ReadScreen(Grid, *Table);
                    Table->Close();
                });
            Report("postgres_open_first_screen", C, 2);
        }

        Table->Open();
        Table->MoveBy(123456);
        if (Runs("reorder")) {
            bool RefByName = false, ByName = false;
            auto C = Compare(
                9, 20,
                [&] {
                    RefByName = !RefByName;
                    Sink += ReferenceQuery(Ref, RefByName
                                                    ? "SELECT id, name, grp, amount FROM big ORDER BY name, id LIMIT 40"
                                                    : "SELECT id, name, grp, amount FROM big ORDER BY grp, id LIMIT 40");
                },
                [&] {
                    ByName = !ByName;
                    Table->SetIndexFieldNames(ByName ? "name" : "grp");
                    Sink += ReadScreen(Grid, *Table);
                });
            Report("postgres_reorder_first_screen", C, 2);
            std::printf("INFO postgres_rss_growth_after_screens_kb=%ld\n", RssKb() - Rss0);
        }

        if (Runs("walk")) {
            Table->SetIndexFieldNames("");
            Grid.SetDataSource(nullptr);
            TField* F[4] = {Table->FieldByName("id"), Table->FieldByName("name"), Table->FieldByName("grp"),
                            Table->FieldByName("amount")};
            int64_t Count = 0;
            long RssBefore = RssKb();
            auto C = Compare(
                3, 1, [&] { Sink += ReferenceQuery(Ref, "SELECT id, name, grp, amount FROM big ORDER BY id"); },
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
                Status = 1;
            }
            Report("postgres_walk_all", C, 2);
            std::printf("INFO postgres_rss_growth_during_walk_kb=%ld\n", RssKb() - RssBefore);
        }
        benchmark::DoNotOptimize(Sink);
        Table->Close();
        PQfinish(Ref);
    }
    std::string Stop = Script() + " stop '" + Dir + "' >/dev/null";
    if (std::system(Stop.c_str()) != 0) Status = 1;
    return Status;
}
