// A filter pushed down to the database, against the hand-written
// parameterised query it stands for, prepared once, through the database's
// C API, on a million-row table of SQLite and of PostgreSQL (a throwaway
// server of its own):
//   - a prefix condition (name STARTING WITH ...), against a range on the
//     indexed column;
//   - a two-condition expression (grp = ... AND amount >= ...).
// Each turn changes the filter and reads the first screen and the row
// count; the reference runs its prepared screen and count statements with
// the same values. Prints "BENCH <name> ratio=<ours/reference> target=<most>".

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/db/DB.h"
#include "platform/db/DBTables.h"
#include "BenchSupport.h"

using namespace platform;
using namespace velt_bench;

namespace {

constexpr int Rows = BigRows;
// The reference statements write this number out as LIMIT 40, so a change here must be made in
// their SQL too, or the two sides read different numbers of rows.
constexpr int Screen = 40;
// Printed beside each ratio by Report; a ratio above it does not change the exit status.
constexpr double Target = 1.2;

// The values each turn filters by: two prefixes and two groups in turn.
const char* const Prefixes[2] = {"name 1234", "name 5678"};
// Each end is its prefix with the last digit raised by one and is itself left out: name >= 'name
// 1234' AND name < 'name 1235' takes in "name 12340000" to "name 12349999", about a hundred of the
// million rows, enough to fill a screen.
const char* const PrefixEnds[2] = {"name 1235", "name 5679"};
// With the table's formula, group 7 holds the amounts 0.07, 10.07 and so on to 990.07, so amount
// >= 500 keeps the upper half, from 500.07 on.
const int Groups[2] = {7, 123};

// The prefix goes between the quotes as it stands, so it must hold no apostrophe.
std::string PrefixFilter(int I) { return std::string("name STARTING WITH '") + Prefixes[I] + "'"; }
// The 500 is repeated in the values given to the reference statements; both must stay equal for
// the two sides to select the same rows.
std::string PairFilter(int I) { return "grp = " + std::to_string(Groups[I]) + " AND amount >= 500"; }

// The table big, filtered, with a screen of Screen rows on it.
struct TOurs {
    // Owner comes first because Table's initialiser takes its address. Members are destroyed in
    // reverse, so Grid goes before Owner.
    TComponent Owner{nullptr};
    TTable* Table = new TTable(&Owner);
    TDataLink Grid;
    // Takes a SQLite file path or a PostgreSQL URI.
    explicit TOurs(const std::string& DatabaseName) {
        Table->SetDatabaseName(DatabaseName);
        Table->SetTableName("big");
        auto* Source = new TDataSource(&Owner);
        Source->SetDataSet(Table);
        Grid.SetDataSource(Source);
        Grid.SetBufferCount(Screen);
        // Set before Open, so that the unfiltered table is never opened. It is also the filter of
        // the first, untimed turn, since the turn counter steps from 0 to 1 before use.
        Table->SetFilter(PrefixFilter(1));
        Table->SetFiltered(true);
        Table->Open();
    }
};

// The dataset side of a turn: the new filter, the first screen, the count.
int64_t FilterTurn(TTable& T, TDataLink& Grid, const std::string& Filter) {
    T.SetFilter(Filter);
    // The screen and the count may be evaluated in either order, but both follow SetFilter and so
    // answer for the new filter.
    return ReadScreen(Grid, T) + T.RecordCount();
}

// ---- SQLite ----------------------------------------------------------------------

void SqliteCheck(int Rc, sqlite3* Db) {
    if (Rc != SQLITE_OK && Rc != SQLITE_DONE && Rc != SQLITE_ROW) {
        std::fprintf(stderr, "sqlite: %s\n", sqlite3_errmsg(Db));
        std::exit(1);
    }
}

// A statement prepared once, run with new values each time.
struct TSqliteStatement {
    sqlite3_stmt* S = nullptr;
    TSqliteStatement(sqlite3* Db, const char* Sql) { SqliteCheck(sqlite3_prepare_v2(Db, Sql, -1, &S, nullptr), Db); }
    ~TSqliteStatement() { sqlite3_finalize(S); }
    // Texts are bound first and numbers after them, counting from ?1, so a statement using both
    // must number its parameters that way. Returns a sum over the values read, which keeps the
    // reads from being dropped.
    int64_t Run(const std::vector<std::string>& Text, const std::vector<double>& Numbers) {
        // SQLite refuses new bindings on a statement that has been stepped and not reset, so this
        // comes before the binds.
        sqlite3_reset(S);
        int P = 1;
        for (auto& T : Text) sqlite3_bind_text(S, P++, T.c_str(), int(T.size()), SQLITE_TRANSIENT);
        for (double N : Numbers) sqlite3_bind_double(S, P++, N);
        int64_t Sum = 0;
        while (sqlite3_step(S) == SQLITE_ROW) {
            Sum += sqlite3_column_int64(S, 0);
            // A count statement has one column, a screen statement four. A NULL grp reads as 0
            // here.
            if (sqlite3_column_count(S) > 1) {
                Sum += sqlite3_column_bytes(S, 1) + sqlite3_column_int64(S, 2) + int64_t(sqlite3_column_double(S, 3));
                benchmark::DoNotOptimize(sqlite3_column_text(S, 1));
            }
        }
        return Sum;
    }
};

void RunSqlite() {
    std::string Path = (std::filesystem::temp_directory_path() /
                        ("velt-bench-filter-" + std::to_string(getpid()) + ".sqlite")).string();
    // Every 17th grp is NULL, and grp is indexed so that the two-condition query can seek on it.
    BuildSqliteBig(Path, {.NullGroups = true, .GroupIndex = true});
    sqlite3* Ref = nullptr;
    sqlite3_open_v2(Path.c_str(), &Ref, SQLITE_OPEN_READWRITE, nullptr);
    int64_t Sink = 0;
    {
        TOurs O(Path);
        TTable* Table = O.Table;
        TDataLink& Grid = O.Grid;

        TSqliteStatement PrefixScreen(Ref, "SELECT id, name, grp, amount FROM big WHERE name >= ?1 AND name < ?2"
                                           " ORDER BY id LIMIT 40");
        TSqliteStatement PrefixCount(Ref, "SELECT COUNT(*) FROM big WHERE name >= ?1 AND name < ?2");
        int RefTurn = 0, Turn = 0;
        // One untimed call per side, then 21 rounds of 40 calls. Each side flips its own counter
        // once a call, so both go through the same values in the same order, 20 calls of each
        // value in a batch.
        auto C = Compare(
            21, 40,
            [&] {
                RefTurn ^= 1;
                std::vector<std::string> V{Prefixes[RefTurn], PrefixEnds[RefTurn]};
                Sink += PrefixScreen.Run(V, {}) + PrefixCount.Run(V, {});
            },
            [&] {
                Turn ^= 1;
                Sink += FilterTurn(*Table, Grid, PrefixFilter(Turn));
            });
        Report("sqlite_filter_prefix_screen_and_count", C, Target);

        TSqliteStatement PairScreen(Ref, "SELECT id, name, grp, amount FROM big WHERE grp = ?1 AND amount >= ?2"
                                         " ORDER BY id LIMIT 40");
        TSqliteStatement PairCount(Ref, "SELECT COUNT(*) FROM big WHERE grp = ?1 AND amount >= ?2");
        // The untimed first call also absorbs our side's change from the prefix filter to this
        // kind.
        C = Compare(
            21, 40,
            [&] {
                RefTurn ^= 1;
                // The group is bound as a double; SQLite compares numbers by value, so 7.0 matches
                // the integer 7.
                Sink += PairScreen.Run({}, {double(Groups[RefTurn]), 500}) +
                        PairCount.Run({}, {double(Groups[RefTurn]), 500});
            },
            [&] {
                Turn ^= 1;
                Sink += FilterTurn(*Table, Grid, PairFilter(Turn));
            });
        Report("sqlite_filter_two_conditions_screen_and_count", C, Target);
        Table->Close();
    }
    benchmark::DoNotOptimize(Sink);
    // The block above has ended, so its statements are finalised; sqlite3_close would refuse to
    // close with any still open.
    sqlite3_close(Ref);
    std::filesystem::remove(Path);
}

// ---- PostgreSQL ------------------------------------------------------------------

// A statement prepared once under Name, run with new values each time.
int64_t PgRun(PGconn* C, const char* Name, const std::vector<std::string>& Values) {
    std::vector<const char*> P;
    for (auto& V : Values) P.push_back(V.c_str());
    PGresult* R = PQexecPrepared(C, Name, int(P.size()), P.data(), nullptr, nullptr, 0);
    if (PQresultStatus(R) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "postgres: %s\n", PQerrorMessage(C));
        std::exit(1);
    }
    int64_t Sum = 0;
    for (int I = 0, N = PQntuples(R); I < N; ++I) {
        Sum += std::atoll(PQgetvalue(R, I, 0));
        if (PQnfields(R) > 1) {
            Sum += PQgetlength(R, I, 1) + int64_t(std::atof(PQgetvalue(R, I, 3)));
            // A NULL grp adds nothing, as on the SQLite side.
            if (!PQgetisnull(R, I, 2)) Sum += std::atoll(PQgetvalue(R, I, 2));
        }
    }
    PQclear(R);
    return Sum;
}

void PgPrepare(PGconn* C, const char* Name, const char* Sql) {
    // No parameter types are given, so the server infers them from the columns: "7" becomes an
    // integer and "500" a double.
    PGresult* R = PQprepare(C, Name, Sql, 0, nullptr);
    if (PQresultStatus(R) != PGRES_COMMAND_OK) {
        std::fprintf(stderr, "postgres: %s\n", PQerrorMessage(C));
        std::exit(1);
    }
    PQclear(R);
}

std::string Script() {
    // Built from the source path known at compile time, so the source tree must still be there
    // when the program runs.
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "scripts" / "pgtest.sh").string();
}

int RunPostgres() {
    std::string Dir =
        (std::filesystem::temp_directory_path() / ("velt-bench-filter-pg-" + std::to_string(getpid()))).string();
    // The script must have returned before the uri file in Dir is read.
    if (std::system((Script() + " start '" + Dir + "' >/dev/null").c_str()) != 0) {
        std::fprintf(stderr, "could not start a PostgreSQL server\n");
        return 1;
    }
    std::string Uri;
    {
        std::ifstream In(Dir + "/uri");
        std::getline(In, Uri);
    }
    int64_t Sink = 0;
    {
        PGconn* Ref = PQconnectdb(Uri.c_str());
        if (PQstatus(Ref) != CONNECTION_OK) {
            std::fprintf(stderr, "postgres: %s\n", PQerrorMessage(Ref));
            return 1;
        }
        PgExec(Ref, "CREATE TABLE big (id INTEGER PRIMARY KEY, name TEXT NOT NULL, grp INTEGER, amount DOUBLE PRECISION)");
        // The modulo by 4294967296 repeats the 32-bit wrap of BuildSqliteBig, and bigint holds the
        // product before it. For g = 2, 5308871522 becomes 1013904226: "name 13904226", grp 226,
        // amount 42.26.
        PgExec(Ref,
               "INSERT INTO big SELECT g, 'name ' || lpad(((g::bigint * 2654435761) % 4294967296 % 100000000)::text, 8, '0'),"
               " CASE WHEN g % 17 = 0 THEN NULL ELSE (g::bigint * 2654435761) % 4294967296 % 1000 END,"
               " ((g::bigint * 2654435761) % 4294967296 % 100000) / 100.0 FROM generate_series(1, 1000000) g");
        PgExec(Ref, "CREATE INDEX big_name ON big (name)");
        PgExec(Ref, "CREATE INDEX big_grp ON big (grp)");
        // Gives the planner its statistics before the statements run. VACUUM cannot run inside a
        // transaction block, hence a call of its own.
        PgExec(Ref, "VACUUM ANALYZE big");
        PgPrepare(Ref, "prefix_screen",
                  "SELECT id, name, grp, amount FROM big WHERE name >= $1 AND name < $2 ORDER BY id LIMIT 40");
        PgPrepare(Ref, "prefix_count", "SELECT COUNT(*) FROM big WHERE name >= $1 AND name < $2");
        PgPrepare(Ref, "pair_screen",
                  "SELECT id, name, grp, amount FROM big WHERE grp = $1 AND amount >= $2 ORDER BY id LIMIT 40");
        PgPrepare(Ref, "pair_count", "SELECT COUNT(*) FROM big WHERE grp = $1 AND amount >= $2");

        TOurs O(Uri);
        TTable* Table = O.Table;
        TDataLink& Grid = O.Grid;

        int RefTurn = 0, Turn = 0;
        auto C = Compare(
            21, 40,
            [&] {
                RefTurn ^= 1;
                std::vector<std::string> V{Prefixes[RefTurn], PrefixEnds[RefTurn]};
                Sink += PgRun(Ref, "prefix_screen", V) + PgRun(Ref, "prefix_count", V);
            },
            [&] {
                Turn ^= 1;
                Sink += FilterTurn(*Table, Grid, PrefixFilter(Turn));
            });
        Report("postgres_filter_prefix_screen_and_count", C, Target);
        C = Compare(
            21, 40,
            [&] {
                RefTurn ^= 1;
                std::vector<std::string> V{std::to_string(Groups[RefTurn]), "500"};
                Sink += PgRun(Ref, "pair_screen", V) + PgRun(Ref, "pair_count", V);
            },
            [&] {
                Turn ^= 1;
                Sink += FilterTurn(*Table, Grid, PairFilter(Turn));
            });
        Report("postgres_filter_two_conditions_screen_and_count", C, Target);
        Table->Close();
        PQfinish(Ref);
    }
    benchmark::DoNotOptimize(Sink);
    // A server that fails to stop makes the run fail, even though the results are already printed.
    return std::system((Script() + " stop '" + Dir + "' >/dev/null").c_str()) == 0 ? 0 : 1;
}

} // namespace

int main(int, char**) {
    // VELT_BENCH_PART=sqlite|postgres runs one database only.
    const char* PartEnv = std::getenv("VELT_BENCH_PART");
    std::string Part = PartEnv ? PartEnv : "";
    if (Part.empty() || Part == "sqlite") RunSqlite();
    // Unset and empty both run the two databases, SQLite first; another name runs neither and
    // returns 0.
    if (Part.empty() || Part == "postgres") return RunPostgres();
    return 0;
}
