// The filter grid's value list on a million-row table, side by side with
// what it stands for:
//   - on a table (SQLite and PostgreSQL): the value column's drop-down
//     against the same SELECT DISTINCT through the database's C API,
//     prepared once;
//   - on a query (a dataset that is no table): the drop-down's scan against
//     a plain read of the column, a case-ignoring sort of every text and one
//     pass dropping repeats.
// Each comparison prints "BENCH <name> ratio=<ours/reference> target=<most>".
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchSupport.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DBTables.h"
#include "veltcore/DBFilterGrid.h"

using namespace platform;
using namespace velt;
using namespace velt_bench;

namespace {

// Row count for both databases; ids run from 1 to this number.
constexpr int Rows = 1000000;
// Has to match NameExpr. 7919 and 3858 share no factor, so the 3858 remainders of x map to 3858
// different numbers. As 3858 is a multiple of 3, x % 3 follows from x % 3858 and each number keeps
// one spelling: x = 3 and x = 3861 both give "Name 609", x = 1 gives "name 203". With a modulus
// that is no multiple of 3, numbers would turn up in both spellings and the count checks would
// fail.
constexpr int Distinct = 3858;
// Names repeat in a mixed letter case, as typed by many hands.
const char* NameExpr = "(CASE WHEN x % 3 = 0 THEN 'Name ' ELSE 'name ' END) || (((x % 3858) * 7919) % 3858)";

// Opens the value column's list of the grid's first row and closes it.
size_t DropValues(TDBFilterGrid& G) {
    // The combo box has to stand on the value cell before it drops down, since that cell decides
    // which list is built.
    G.ComboBox()->ShowPositioned(TGridCoord{G.FixedCols() + 2, G.FixedRows()});
    G.ComboBox()->SetDroppedDown(true);
    size_t N = size_t(G.ComboBox()->Items()->Count());
    G.ComboBox()->SetDroppedDown(false);
    return N;
}

// Source and grid are handed to Owner and never deleted here, so the pointer is good only while
// the caller's Owner lives. The dataset is still closed at this point; callers open it afterwards.
TDBFilterGrid* MakeGrid(TComponent& Owner, TDataSet& D) {
    auto* Source = new TDataSource(&Owner);
    Source->SetDataSet(&D);
    auto* G = new TDBFilterGrid(&Owner);
    G->SetDataSource(Source);
    // The first cell of the first row names the field whose values DropValues then lists.
    G->SetCells(G->FixedCols(), G->FixedRows(), "name");
    return G;
}

size_t SqliteDistinct(sqlite3_stmt* S) {
    std::vector<std::string> Out;
    // Each text is copied because SQLite's pointer is good only until the next step. The copying
    // also makes the reference build a list, as the drop-down does.
    while (sqlite3_step(S) == SQLITE_ROW)
        Out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(S, 0)), size_t(sqlite3_column_bytes(S, 0)));
    // Rewinds the prepared statement so that the next timed run starts from the first row again.
    sqlite3_reset(S);
    return Out.size();
}

void BenchSqlite(size_t& Sink) {
    // The process id keeps two runs at the same time from sharing a file.
    std::string Path = (std::filesystem::temp_directory_path() / ("velt-bench-fg-" + std::to_string(getpid()) + ".sqlite")).string();
    sqlite3* Db = nullptr;
    if (sqlite3_open(Path.c_str(), &Db) != SQLITE_OK) Die("sqlite open");
    // Without journal and syncing the build is quicker, and the file is thrown away anyway. The
    // recursive part stops once x reaches Rows, so exactly Rows rows go in.
    std::string Build = std::string("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF;"
        "CREATE TABLE big (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
        "WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < ") + std::to_string(Rows) +
        ") INSERT INTO big SELECT x, " + NameExpr + " FROM n;";
    if (sqlite3_exec(Db, Build.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(Db));
    sqlite3_stmt* S = nullptr;
    const char* Sql = "SELECT DISTINCT ValueTable.\"name\" ValueField FROM \"big\" ValueTable ORDER BY ValueField";
    if (sqlite3_prepare_v2(Db, Sql, -1, &S, nullptr) != SQLITE_OK) Die(sqlite3_errmsg(Db));
    {
        // Lives in a block of its own so that the components are gone before the database file is
        // removed.
        TComponent Owner(nullptr);
        auto* Table = new TTable(&Owner);
        Table->SetDatabaseName(Path);
        Table->SetTableName("big");
        TDBFilterGrid* G = MakeGrid(Owner, *Table);
        Table->Open();
        // Both sides must find all 3858 values before anything is timed; this also runs each of
        // them once beforehand.
        if (DropValues(*G) != size_t(Distinct) || SqliteDistinct(S) != size_t(Distinct)) Die("sqlite: wrong value count");
        // The reference goes first and the drop-down second, which makes the ratio ours over
        // reference.
        auto C = Compare(7, 1, [&] { Sink += SqliteDistinct(S); }, [&] { Sink += DropValues(*G); });
        Report("filtergrid_values_sqlite", C, 1.2);

        // The scan of a dataset that is no table, over the same rows.
        auto* Q = new TQuery(&Owner);
        Q->SetDatabaseName(Path);
        Q->SQL()->SetText("SELECT id, name FROM big");
        TDBFilterGrid* QG = MakeGrid(Owner, *Q);
        Q->Open();
        TField* F = Q->FieldByName("name");
        // Does by hand what the drop-down must do without a table to query: read, sort, drop
        // repeats. Captures F, so it can run only while Q stays open.
        auto Reference = [&] {
            std::vector<std::string> All;
            All.reserve(size_t(Rows));
            // QG hangs on the same dataset and would otherwise follow each of the million Next
            // calls, which would be charged to the reference.
            Q->DisableControls();
            for (Q->First(); !Q->EOF(); Q->Next()) All.push_back(F->AsString());
            Q->EnableControls();
            std::stable_sort(All.begin(), All.end(),
                             [](const std::string& A, const std::string& B) { return CompareText(A, B) < 0; });
            // Kept counts the texts kept so far, packed at the front of All, so All[Kept - 1] is
            // the last one kept. For a, a, b the second a is skipped and b moves to index 1,
            // leaving Kept at 2. Starting at 0 for an empty list keeps the count right. An exact
            // comparison is enough because each number has a single spelling.
            size_t Kept = All.empty() ? 0 : 1;
            for (size_t I = 1; I < All.size(); ++I)
                if (All[I] != All[Kept - 1]) All[Kept++] = All[I];
            Sink += Kept;
        };
        Reference();  // every row read once before timing, for both
        if (DropValues(*QG) != size_t(Distinct)) Die("scan: wrong value count");
        auto CS = Compare(5, 1, Reference, [&] { Sink += DropValues(*QG); });
        Report("filtergrid_values_scan", CS, 1.0);
    }
    // sqlite3_close refuses to close a connection that still has an unfinalized statement.
    sqlite3_finalize(S);
    sqlite3_close(Db);
    std::filesystem::remove(Path);
}

// Runs the statement BenchPostgres prepared under the name "distinct"; prepared statements belong
// to their connection, so C must be that same one.
size_t PgDistinct(PGconn* C) {
    PGresult* R = PQexecPrepared(C, "distinct", 0, nullptr, nullptr, nullptr, 0);
    if (PQresultStatus(R) != PGRES_TUPLES_OK) Die(PQerrorMessage(C));
    std::vector<std::string> Out;
    for (int I = 0; I < PQntuples(R); ++I) Out.emplace_back(PQgetvalue(R, I, 0), size_t(PQgetlength(R, I, 0)));
    // PQgetvalue points into the result, so it may be cleared only after the texts are copied.
    PQclear(R);
    return Out.size();
}

int BenchPostgres(size_t& Sink) {
    // Found relative to this source file's path as compiled in, so the source tree must still be
    // there at run time.
    std::string Script = (std::filesystem::path(__FILE__).parent_path().parent_path() / "scripts" / "pgtest.sh").string();
    std::string Dir = (std::filesystem::temp_directory_path() / ("velt-bench-fgpg-" + std::to_string(getpid()))).string();
    if (std::system((Script + " start '" + Dir + "' >/dev/null").c_str()) != 0) Die("could not start a PostgreSQL server");
    std::string Uri;
    {
        // The started server's connection string is read from the first line of this file; the
        // reference and the table both connect with it.
        std::ifstream In(Dir + "/uri");
        std::getline(In, Uri);
    }
    {
        PGconn* Ref = PQconnectdb(Uri.c_str());
        if (PQstatus(Ref) != CONNECTION_OK) Die(PQerrorMessage(Ref));
        // The largest product in NameExpr, 3857 * 7919 = 30543583, fits PostgreSQL's 32-bit
        // integer, which would raise an error on overflow.
        std::string Build = std::string("CREATE TABLE big (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                                        "INSERT INTO big SELECT x, ") + NameExpr + " FROM generate_series(1, " +
                            std::to_string(Rows) + ") x;";
        // VACUUM cannot share a statement string with others.
        for (const std::string& Step : {Build, std::string("VACUUM ANALYZE big")}) {
            PGresult* R = PQexec(Ref, Step.c_str());
            if (PQresultStatus(R) != PGRES_COMMAND_OK) Die(PQerrorMessage(Ref));
            PQclear(R);
        }
        PGresult* P = PQprepare(Ref, "distinct", "SELECT DISTINCT name FROM big ORDER BY name", 0, nullptr);
        if (PQresultStatus(P) != PGRES_COMMAND_OK) Die(PQerrorMessage(Ref));
        PQclear(P);
        {
            // The table and grid go at the end of this block, ahead of the reference connection
            // and the server's stop.
            TComponent Owner(nullptr);
            auto* Table = new TTable(&Owner);
            Table->SetDatabaseName(Uri);
            Table->SetTableName("big");
            TDBFilterGrid* G = MakeGrid(Owner, *Table);
            Table->Open();
            if (DropValues(*G) != size_t(Distinct) || PgDistinct(Ref) != size_t(Distinct)) Die("postgres: wrong value count");
            auto C = Compare(7, 1, [&] { Sink += PgDistinct(Ref); }, [&] { Sink += DropValues(*G); });
            Report("filtergrid_values_postgres", C, 1.2);
        }
        PQfinish(Ref);
    }
    std::system((Script + " stop '" + Dir + "' >/dev/null").c_str());
    return 0;
}

} // namespace

int main() {
    size_t Sink = 0;
    BenchSqlite(Sink);
    BenchPostgres(Sink);
    // Printing the sum of all counts keeps the timed work from being optimized away.
    std::printf("INFO filtergrid sink=%zu\n", Sink);
    return 0;
}
