// A keystroke in a locate edit on a million-row table ordered by the search
// field, on SQLite and on PostgreSQL (a throwaway server of its own): the
// text changes through the edit's widget, the edit searches, the found
// record becomes current and one screen of a grid on the same data source is
// read again. Side by side with the platform's own Locate of the same text
// plus reading that screen, for matches at 10 %, 50 % and 90 % of the order.
//
// The keystrokes alternate between typing a name's last character and
// Backspace, so that each one searches for a different text near the same
// place. Prints "BENCH <name> ratio=<ours/reference> target=<most>".

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/controls/Forms.h"
#include "platform/controls/Keyboard.h"
#include "platform/db/DBTables.h"
#include "veltcore/DBLocateEdit.h"
#include "BenchSupport.h"

using namespace platform;
using namespace velt_bench;

namespace {

constexpr int Rows = BigRows;
constexpr int Screen = 40;
constexpr double Target = 1.5;

void BuildPostgres(PGconn* C) {
    PgExec(C, "CREATE TABLE big (id INTEGER PRIMARY KEY, name TEXT NOT NULL, grp INTEGER, amount DOUBLE PRECISION)");
    PgExec(C,
           "INSERT INTO big SELECT g, 'name ' || lpad(((g::bigint * 2654435761) % 4294967296 % 100000000)::text, 8, '0'),"
           " (g::bigint * 2654435761) % 4294967296 % 1000,"
           " ((g::bigint * 2654435761) % 4294967296 % 100000) / 100.0 FROM generate_series(1, 1000000) g");
    PgExec(C, "CREATE INDEX big_name ON big (name)");
    PgExec(C, "VACUUM ANALYZE big");
}

std::string Script() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "scripts" / "pgtest.sh").string();
}

// One driver's keystrokes against its Locate; DatabaseName names the
// database, NameAt gives the name at a rank of the order.
template <class NameAtFn>
void RunDriver(const char* Prefix, const std::string& DatabaseName, NameAtFn NameAt, int64_t& Sink) {
    TForm Form(nullptr);
    auto* Table = new TTable(&Form);
    Table->SetDatabaseName(DatabaseName);
    Table->SetTableName("big");
    Table->SetIndexFieldNames("name");
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(Table);
    TDataLink Grid;
    Grid.SetDataSource(Source);
    Grid.SetBufferCount(Screen);
    // The search field is the table's order; AutoUpdate stays off, as it
    // starts, so the edit only searches.
    auto* Edit = new velt::TDBLocateEdit(&Form);
    Edit->SetParent(&Form);
    Edit->SetDataSource(Source);
    Table->Open();
    TField* NameField = Table->FieldByName("name");
    const TLocateOptions Options = Edit->LocateOptions();

    for (int Percent : {10, 50, 90}) {
        const std::string Full = NameAt(int64_t(Rows) * Percent / 100);
        const std::string Short = Full.substr(0, Full.size() - 1);
        const std::string Last = Full.substr(Full.size() - 1);
        // The edit holds the shorter text with the caret at its end.
        Edit->SetText(Short);
        Edit->SetSelStart(int(Short.size()));
        THeadlessWidgetSet::Type(*Edit, Last);
        if (Edit->Text() != Full || NameField->AsString() != Full) Die(std::string(Prefix) + ": the keystroke did not find its record");
        THeadlessWidgetSet::Key(*Edit, VK_BACK);
        bool RefFull = false, OurFull = false;
        // Batches of about 50 ms each, whatever one search costs.
        double One = Seconds([&] { Table->Locate("name", Short, Options); });
        int Batch = std::max(2, std::min(20, int(0.05 / std::max(One, 1e-6)) & ~1));
        auto C = Compare(
            9, Batch,
            [&] {
                RefFull = !RefFull;
                Table->Locate("name", RefFull ? Full : Short, Options);
                Sink += ReadScreen(Grid, *Table);
            },
            [&] {
                OurFull = !OurFull;
                if (OurFull)
                    THeadlessWidgetSet::Type(*Edit, Last);
                else
                    THeadlessWidgetSet::Key(*Edit, VK_BACK);
                Sink += ReadScreen(Grid, *Table);
            });
        // Each side also runs once to warm up, so the last keystroke may
        // have been the typed one.
        if (Edit->Text() == Full) THeadlessWidgetSet::Key(*Edit, VK_BACK);
        if (Edit->Text() != Short) Die(std::string(Prefix) + ": the keystrokes left the wrong text");
        Report((std::string(Prefix) + "_locate_keystroke_" + std::to_string(Percent) + "pct").c_str(), C, Target);
    }
    Table->Close();
}

} // namespace

int main(int, char**) {
    int64_t Sink = 0;

    // SQLite: a temporary file.
    std::string Path = (std::filesystem::temp_directory_path() /
                        ("velt-bench-locate-" + std::to_string(getpid()) + ".sqlite")).string();
    BuildSqliteBig(Path);
    {
        sqlite3* Ref = nullptr;
        sqlite3_open_v2(Path.c_str(), &Ref, SQLITE_OPEN_READONLY, nullptr);
        auto NameAt = [&](int64_t Rank) {
            sqlite3_stmt* S = nullptr;
            sqlite3_prepare_v2(Ref, "SELECT name FROM big ORDER BY name, id LIMIT 1 OFFSET ?1", -1, &S, nullptr);
            sqlite3_bind_int64(S, 1, Rank);
            if (sqlite3_step(S) != SQLITE_ROW) Die("sqlite: no row at that rank");
            std::string Name(reinterpret_cast<const char*>(sqlite3_column_text(S, 0)));
            sqlite3_finalize(S);
            return Name;
        };
        RunDriver("sqlite", Path, NameAt, Sink);
        sqlite3_close(Ref);
    }
    for (const char* Ext : {"", "-journal"}) std::filesystem::remove(Path + Ext);

    // PostgreSQL: a throwaway server.
    std::string Dir = (std::filesystem::temp_directory_path() / ("velt-bench-locate-pg-" + std::to_string(getpid()))).string();
    if (std::system((Script() + " start '" + Dir + "' >/dev/null").c_str()) != 0) Die("could not start a PostgreSQL server");
    int Status = 0;
    {
        std::string Uri;
        std::ifstream(Dir + "/uri") >> Uri;
        PGconn* Ref = PQconnectdb(Uri.c_str());
        if (PQstatus(Ref) != CONNECTION_OK) Die(std::string("postgres: ") + PQerrorMessage(Ref));
        BuildPostgres(Ref);
        auto NameAt = [&](int64_t Rank) {
            std::string Sql = "SELECT name FROM big ORDER BY name, id LIMIT 1 OFFSET " + std::to_string(Rank);
            PGresult* R = PQexec(Ref, Sql.c_str());
            if (PQresultStatus(R) != PGRES_TUPLES_OK || PQntuples(R) != 1) Die("postgres: no row at that rank");
            std::string Name = PQgetvalue(R, 0, 0);
            PQclear(R);
            return Name;
        };
        RunDriver("postgres", Uri, NameAt, Sink);
        PQfinish(Ref);
    }
    if (std::system((Script() + " stop '" + Dir + "' >/dev/null").c_str()) != 0) Status = 1;
    benchmark::DoNotOptimize(Sink);
    return Status;
}
