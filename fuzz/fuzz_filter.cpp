// The filter grammar on a real table, built once per database (VELT_FUZZ_POSTGRES:
// in a schema of its own on the server $VELT_TEST_PG_DIR/uri names, else
// SQLite in memory): any text is either accepted,
// and the filtered table yields a subset of its rows (the same rows as the
// condition FilterToWhere gives, run with its parameters), or refused with a
// platform exception that leaves the filter, the rows and the current
// record as they were. No input changes the database: after each one the
// canary table's rows, the count of rows changed through the connection and
// the schema's version are as they were.
//
// The input is one to four filter texts, one a line, applied in turn.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FuzzDatabase.h"
#include "platform/core/SysUtils.h"
#include "platform/db/DB.h"
#include "platform/db/DBFilter.h"
#include "platform/db/DBTables.h"

using namespace platform;
using namespace velt_fuzz;

namespace {

// The rows of the filter tests, and columns of the other field types.
const char* const Schema =
    "CREATE TABLE item (id INTEGER PRIMARY KEY, name VARCHAR(40), qty INTEGER, paid DATE,"
    " \"First Name\" VARCHAR(20), a INTEGER, price REAL, flag BOOLEAN, at TIMESTAMP);"
    "INSERT INTO item VALUES (1, 'ab', 1, '2024-01-05', 'x', 1, 1.5, '1', '2024-01-05 10:00:00');"
    "INSERT INTO item VALUES (2, 'AB', 2, NULL, 'X', 0, -2.25, '0', NULL);"
    "INSERT INTO item VALUES (3, 'abc', 5, '2024-02-01', 'z', 0, 0, '1', '2024-02-01 00:00:00');"
    "INSERT INTO item VALUES (4, 'Abc', 10, '2024-03-01', 'z', 1, 1e10, NULL, NULL);"
    "INSERT INTO item VALUES (5, 'xaby', 11, NULL, 'z', 0, NULL, '0', '2023-12-31 23:59:59');"
    "INSERT INTO item VALUES (6, 'XABY', 100, '2023-12-31', 'z', 0, 3.0, '1', NULL);"
    "INSERT INTO item VALUES (7, 'a_bzc', 101, '2023-12-31', 'z', 0, 7.5, '0', NULL);"
    "INSERT INTO item VALUES (8, 'axbzc', 0, '2023-12-31', 'z', 0, 8, '0', NULL);"
    "INSERT INTO item VALUES (9, '50%off', 3, '2023-12-31', 'z', 0, 9, '0', NULL);"
    "INSERT INTO item VALUES (10, '50xoff', 4, '2023-12-31', 'z', 0, 10, '0', NULL);"
    "INSERT INTO item VALUES (11, 'a*b', 5, '2023-12-31', 'z', 0, 11, '0', NULL);"
    "INSERT INTO item VALUES (12, 'a*bc', 6, '2023-12-31', 'z', 0, 12, '0', NULL);"
    "INSERT INTO item VALUES (13, 'O''Brien', 7, '2023-12-31', 'z', 0, 13, '0', NULL);"
    "INSERT INTO item VALUES (14, NULL, 8, '2023-12-31', NULL, 0, 14, '0', NULL);"
    "INSERT INTO item VALUES (15, '', 9, '2023-12-31', 'z', 0, 15, '0', NULL);"
    "INSERT INTO item VALUES (16, 'a?c', 12, '2023-12-31', 'z', 0, 16, '0', NULL);"
    "INSERT INTO item VALUES (17, 'Smith', 20, '2023-12-31', 'z', 0, 17, '0', NULL);"
    "INSERT INTO item VALUES (18, 'smithy', 3, '2023-12-31', 'z', 0, 18, '0', NULL);"
    "INSERT INTO item VALUES (19, 'a\xC3\xA9', 1, '2023-12-31', 'z', 0, 19, '0', NULL);"
    "INSERT INTO item VALUES (20, 'A\xC3\x89', 2, '2023-12-31', 'z', 0, 20, '0', NULL);"
    "INSERT INTO item VALUES (21, 'Ana', 0, '2023-12-31', 'z', 0, 21, '0', NULL);"
    "INSERT INTO item VALUES (22, 'ab*', 0, '2023-12-31', 'z', 0, 22, '0', NULL);"
    "INSERT INTO item VALUES (23, 'C:\\temp', -5, '2023-12-31', 'z', 0, 23, '0', NULL);"
    "CREATE TABLE canary (id INTEGER PRIMARY KEY, v VARCHAR(20));"
    "INSERT INTO canary VALUES (1, 'alive'), (2, 'O''Brien'), (3, 'DROP');";

#ifdef VELT_FUZZ_POSTGRES
// The server's URI, from the test run's server folder.
std::string ServerUri() {
    const char* Dir = std::getenv("VELT_TEST_PG_DIR");
    std::string Uri;
    if (Dir) {
        std::ifstream In(std::filesystem::path(Dir) / "uri");
        std::getline(In, Uri);
    }
    if (Uri.empty()) {
        std::fprintf(stderr, "no PostgreSQL server: $VELT_TEST_PG_DIR/uri names none\n");
        std::exit(1);
    }
    return Uri;
}

std::string SchemaName;
std::shared_ptr<TDbConnection> Admin;

// The schema goes when the run ends, whatever it found.
void DropSchema() {
    try {
        DbExecute(*Admin, "DROP SCHEMA " + SchemaName + " CASCADE");
    } catch (const Exception&) {
    }
}

// The database name of a schema of this run's own on the server.
std::string DatabaseName() {
    const std::string Uri = ServerUri();
    SchemaName = "fuzz_filter_" + std::to_string(getpid());
    Admin = ConnectDatabase(Uri);
    DbExecute(*Admin, "DROP SCHEMA IF EXISTS " + SchemaName + " CASCADE; CREATE SCHEMA " + SchemaName);
    std::atexit(DropSchema);
    return Uri + (Uri.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + SchemaName;
}

// Both tables' rows and the schema's columns: a server keeps no count of
// changes to read back cheaply, and the tables are small.
std::string ServerSnapshot(TDbConnection& C) {
    auto Cursor = DbOpenCursor(
        C, "SELECT (SELECT string_agg(t::text, ',' ORDER BY id) FROM item t),"
           " (SELECT string_agg(t::text, ',' ORDER BY id) FROM canary t),"
           " (SELECT string_agg(table_name || '.' || column_name || ':' || data_type, ',' ORDER BY table_name,"
           " ordinal_position) FROM information_schema.columns WHERE table_schema = current_schema())");
    TDbRow Row;
    VELT_FUZZ_CHECK(DbFetch(*Cursor, Row));
    std::string S;
    for (auto& V : Row) S += V.AsText() + "|";
    return S;
}
#else
std::string DatabaseName() { return ":memory:"; }
std::string ServerSnapshot(TDbConnection& C) { return Snapshot(C); }
#endif

// Every input starts from this filter, on the third of its rows.
const char* const Baseline = "qty < 50";

struct TWorld {
    std::shared_ptr<TDbConnection> Db;
    std::unique_ptr<TComponent> Owner;
    TTable* Items = nullptr;
    std::string Watched;
    std::vector<int> All, BaselineRows;
};

int Current(TDataSet& D) { return D.IsEmpty() ? -1 : D.FieldByName("id")->AsInteger(); }

TWorld& World() {
    static TWorld* W = [] {
        auto* N = new TWorld;
        // An in-memory database lives as long as its connection: the one
        // shared by every dataset naming it, held here.
        const std::string Name = DatabaseName();
        N->Db = ConnectDatabase(Name);
        DbExecute(*N->Db, Schema);
        N->Watched = ServerSnapshot(*N->Db);
        N->Owner = std::make_unique<TComponent>(nullptr);
        N->Items = new TTable(N->Owner.get());
        N->Items->SetDatabaseName(Name);
        N->Items->SetTableName("item");
        N->Items->SetIndexFieldNames("id");
        N->Items->Open();
        N->All = Walk(*N->Items);
        N->Items->SetFilter(Baseline);
        N->Items->SetFiltered(true);
        N->BaselineRows = Walk(*N->Items);
        return N;
    }();
    return *W;
}

// The rows of the condition FilterToWhere gives for Filter, by id.
std::vector<int> WhereRows(TWorld& W, const std::string& Filter) {
    TFilterSql Sql = FilterToWhere(*W.Items, Filter);
    auto Cursor = DbOpenCursor(*W.Db, "SELECT id FROM item WHERE " + Sql.Where + " ORDER BY id", Sql.Params);
    std::vector<int> R;
    TDbRow Row;
    while (DbFetch(*Cursor, Row))
        R.push_back(Row[0].Kind() == TDbValueKind::Integer ? int(Row[0].AsInteger()) : std::stoi(Row[0].AsText()));
    return R;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
    TWorld& W = World();
    TTable& T = *W.Items;
    if (T.Filter() != Baseline) T.SetFilter(Baseline);
    std::vector<int> Rows = W.BaselineRows;
    T.First();
    T.MoveBy(2);

    std::vector<std::string> Texts(1);
    for (size_t I = 0; I < Size; ++I) {
        if (Data[I] == '\n' && Texts.size() < 4)
            Texts.emplace_back();
        else
            Texts.back() += char(Data[I]);
    }

    for (const std::string& Text : Texts) {
        const std::string OldFilter = T.Filter();
        const int OldCurrent = Current(T);
        bool Accepted = true;
        try {
            T.SetFilter(Text);
        } catch (const Exception&) {
            Accepted = false;
        }
        if (!Accepted) {
            VELT_FUZZ_CHECK(T.Active());
            VELT_FUZZ_CHECK(T.Filter() == OldFilter);
            VELT_FUZZ_CHECK(Current(T) == OldCurrent);
            VELT_FUZZ_CHECK(Walk(T) == Rows);
            // The translation for applications refuses it too.
            bool Refused = false;
            try {
                FilterToWhere(T, Text);
            } catch (const Exception&) {
                Refused = true;
            }
            VELT_FUZZ_CHECK(Refused);
        } else {
            VELT_FUZZ_CHECK(T.Filter() == Text);
            const bool Kept = std::find(Rows.begin(), Rows.end(), OldCurrent) != Rows.end();
            const int Now = Current(T);
            Rows = Walk(T);
            // A blank filter lets every row through.
            if (!Trim(Text).empty()) {
                std::vector<int> Expected;
                try {
                    Expected = WhereRows(W, Text);
                } catch (const Exception& E) {
                    std::fprintf(stderr, "accepted filter has no condition: %s\n", E.what());
                    VELT_FUZZ_CHECK(false);
                }
                if (Rows != Expected) {
                    std::fprintf(stderr, "filter %s: %zu rows, its condition %zu\n", Text.c_str(), Rows.size(),
                                 Expected.size());
                    for (int R : Rows) std::fprintf(stderr, " %d", R);
                    std::fprintf(stderr, " /");
                    for (int R : Expected) std::fprintf(stderr, " %d", R);
                    std::fprintf(stderr, "\n");
                    VELT_FUZZ_CHECK(false);
                }
            } else {
                VELT_FUZZ_CHECK(Rows == W.All);
            }
            VELT_FUZZ_CHECK(std::includes(W.All.begin(), W.All.end(), Rows.begin(), Rows.end()));
            VELT_FUZZ_CHECK(T.RecordCount() == int(Rows.size()));
            // The current record stays where the new filter keeps it.
            if (Kept && std::find(Rows.begin(), Rows.end(), OldCurrent) != Rows.end())
                VELT_FUZZ_CHECK(Now == OldCurrent);
            VELT_FUZZ_CHECK(Rows.empty() ? Now == -1 : std::find(Rows.begin(), Rows.end(), Now) != Rows.end());
        }
        // The walk ended on the last record; the next text starts one before it.
        T.MoveBy(-1);
    }
    VELT_FUZZ_CHECK(ServerSnapshot(*W.Db) == W.Watched);
    return 0;
}
