// Million-row PostgreSQL tables through TTable, side by side with the same
// user-visible step done the best way libpq allows (statements prepared
// once and run by name, the same rows and columns read), on a throwaway
// server of its own:
//   - the first screen after Open;
//   - the first screen after re-ordering by an indexed field, the current
//     record at the top of the screen and in mid-screen;
//   - walking every record of a text-heavy table from First to EOF, and the
//     memory that walk adds;
//   - Locate in the order's first field, case-sensitive and not, for
//     matches at 10 %, 50 % and 90 % of the order, against one index seek;
//   - a post of one changed field, an insert and a delete, against the same
//     statement plus the one primary-key read that keeps the record in place.
// Each comparison prints "BENCH <name> ratio=<ours/reference> target=<most>"
// (times, so lower is better).

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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
constexpr int Mid = 20;

[[noreturn]] void Die(PGconn* C) {
    std::fprintf(stderr, "postgres: %s\n", PQerrorMessage(C));
    std::exit(1);
}

// A statement of the reference side, prepared once and run by name.
class TPrepared {
public:
    TPrepared(PGconn* C, const std::string& Name, const char* Sql) : FConn(C), FName(Name) {
        PGresult* R = PQprepare(C, Name.c_str(), Sql, 0, nullptr);
        if (PQresultStatus(R) != PGRES_COMMAND_OK) Die(C);
        PQclear(R);
    }
    ~TPrepared() { PQclear(PQexec(FConn, ("DEALLOCATE " + FName).c_str())); }
    // Runs with text parameters; sums what the rows hold, every column read.
    int64_t Read(const std::vector<std::string>& Params) {
        std::vector<const char*> V;
        for (auto& P : Params) V.push_back(P.c_str());
        PGresult* R = PQexecPrepared(FConn, FName.c_str(), int(V.size()), V.data(), nullptr, nullptr, 0);
        if (PQresultStatus(R) != PGRES_TUPLES_OK) Die(FConn);
        int64_t Sum = 0;
        int N = PQntuples(R), F = PQnfields(R);
        for (int I = 0; I < N; ++I)
            for (int J = 0; J < F; ++J) {
                if (PQgetisnull(R, I, J)) continue;
                Sum += PQgetlength(R, I, J);
                benchmark::DoNotOptimize(PQgetvalue(R, I, J));
            }
        PQclear(R);
        return Sum;
    }
    // A write: it must change one row; the rows it returns are read as Read
    // reads them. A null parameter is NULL.
    int64_t Write(const std::vector<const char*>& Params) {
        PGresult* R = PQexecPrepared(FConn, FName.c_str(), int(Params.size()), Params.data(), nullptr, nullptr, 0);
        if (PQresultStatus(R) != PGRES_TUPLES_OK && PQresultStatus(R) != PGRES_COMMAND_OK) Die(FConn);
        if (std::string(PQcmdTuples(R)) != "1") {
            std::fprintf(stderr, "postgres: a write of the reference changed %s rows\n", PQcmdTuples(R));
            std::exit(1);
        }
        int64_t Sum = 0;
        for (int I = 0; I < PQntuples(R); ++I)
            for (int J = 0; J < PQnfields(R); ++J) {
                Sum += PQgetlength(R, I, J);
                benchmark::DoNotOptimize(PQgetvalue(R, I, J));
            }
        PQclear(R);
        return Sum;
    }
    // The first row's values, none when there is no row.
    std::vector<std::optional<std::string>> Row(const std::vector<std::string>& Params) {
        std::vector<const char*> V;
        for (auto& P : Params) V.push_back(P.c_str());
        PGresult* R = PQexecPrepared(FConn, FName.c_str(), int(V.size()), V.data(), nullptr, nullptr, 0);
        if (PQresultStatus(R) != PGRES_TUPLES_OK) Die(FConn);
        std::vector<std::optional<std::string>> Row;
        if (PQntuples(R) > 0)
            for (int J = 0; J < PQnfields(R); ++J)
                Row.push_back(PQgetisnull(R, 0, J) ? std::nullopt : std::optional<std::string>(PQgetvalue(R, 0, J)));
        PQclear(R);
        return Row;
    }
    std::string First(const std::vector<std::string>& Params) {
        std::vector<const char*> V;
        for (auto& P : Params) V.push_back(P.c_str());
        PGresult* R = PQexecPrepared(FConn, FName.c_str(), int(V.size()), V.data(), nullptr, nullptr, 0);
        if (PQresultStatus(R) != PGRES_TUPLES_OK || PQntuples(R) < 1) Die(FConn);
        std::string S = PQgetvalue(R, 0, 0);
        PQclear(R);
        return S;
    }

private:
    PGconn* FConn;
    std::string FName;
};

// The text the server sends for a field of ours, for the reference's
// parameters.
int64_t FieldSum(TField* const* F, int N) {
    int64_t Sum = 0;
    for (int I = 0; I < N; ++I) Sum += int64_t(F[I]->AsString().size());
    return Sum;
}

struct TBench {
    PGconn* Ref = nullptr;
    TTable* Table = nullptr;
    TDataLink* Grid = nullptr;
    TDataSource* Source = nullptr;
    int64_t Sink = 0;
};

// Reads the four columns of big on every row of the screen, as text.
int64_t ReadScreenText(TDataLink& Link, TDataSet& T) {
    TField* F[4] = {T.FieldByName("id"), T.FieldByName("name"), T.FieldByName("grp"), T.FieldByName("amount")};
    int Saved = Link.ActiveRecord();
    int64_t Sum = 0;
    for (int I = 0; I < Link.RecordCount(); ++I) {
        Link.SetActiveRecord(I);
        Sum += FieldSum(F, 4);
    }
    Link.SetActiveRecord(Saved);
    return Sum;
}

void OpenFirstScreen(TBench& B) {
    // A literal limit: the server plans a bound one as unknown and so plans
    // the statement again at every run.
    TPrepared S(B.Ref, "open", "SELECT id, name, grp, amount FROM big ORDER BY id LIMIT 40");
    // Both sides settle first (plans chosen, buffers and caches warm).
    for (int I = 0; I < 100; ++I) {
        B.Sink += S.Read({});
        B.Table->Open();
        B.Table->Close();
    }
    auto C = Compare(
        201, 10, [&] { B.Sink += S.Read({}); },
        [&] {
            B.Table->Open();
            B.Sink += ReadScreenText(*B.Grid, *B.Table);
            B.Table->Close();
        });
    Report("postgres_open_first_screen", C, 1.5);
}

// Re-ordering by an indexed field (name and grp by turns), the current
// record kept in its row of the screen: Row 0 reads the screen from the
// current record on, Row Mid also the rows before it.
void ReorderFirstScreen(TBench& B, int Row, const char* Name) {
    B.Table->SetIndexFieldNames("");
    B.Table->First();
    B.Table->MoveBy(123456);
    B.Table->MoveBy(-(Screen - 1));
    B.Table->MoveBy(Row);
    if (B.Grid->ActiveRecord() != Row) {
        std::fprintf(stderr, "the current record is on row %d, not %d\n", B.Grid->ActiveRecord(), Row);
        std::exit(1);
    }
    TField* Id = B.Table->FieldByName("id");
    std::string CurId = Id->AsString();
    std::string CurName = B.Table->FieldByName("name")->AsString();
    std::string CurGrp = B.Table->FieldByName("grp")->AsString();
    if (B.Table->FieldByName("grp")->IsNull()) {
        std::fprintf(stderr, "the current record has no group\n");
        std::exit(1);
    }
    // Literal limits, as for opening.
    std::string Before = " LIMIT " + std::to_string(Row), After = " LIMIT " + std::to_string(Screen - Row);
    TPrepared NameAfter(B.Ref, "name_after",
                        ("SELECT id, name, grp, amount FROM big WHERE (name, id) >= ($1, $2) ORDER BY name, id" + After).c_str());
    TPrepared NameBefore(B.Ref, "name_before",
                         ("SELECT id, name, grp, amount FROM big WHERE (name, id) < ($1, $2)"
                          " ORDER BY name DESC, id DESC" + Before).c_str());
    TPrepared GrpAfter(B.Ref, "grp_after",
                       ("SELECT id, name, grp, amount FROM big WHERE (grp, id) >= ($1, $2) ORDER BY grp, id" + After).c_str());
    TPrepared GrpBefore(B.Ref, "grp_before",
                        ("SELECT id, name, grp, amount FROM big WHERE (grp, id) < ($1, $2)"
                         " ORDER BY grp DESC, id DESC" + Before).c_str());
    bool RefByName = false, ByName = false;
    auto C = Compare(
        61, 10,
        [&] {
            RefByName = !RefByName;
            const std::string& Key = RefByName ? CurName : CurGrp;
            if (Row > 0) B.Sink += (RefByName ? NameBefore : GrpBefore).Read({Key, CurId});
            B.Sink += (RefByName ? NameAfter : GrpAfter).Read({Key, CurId});
        },
        [&] {
            ByName = !ByName;
            B.Table->SetIndexFieldNames(ByName ? "name" : "grp");
            B.Sink += ReadScreenText(*B.Grid, *B.Table);
        });
    if (B.Grid->ActiveRecord() != Row || Id->AsString() != CurId) {
        std::fprintf(stderr, "re-ordering lost the current record or its row\n");
        std::exit(1);
    }
    Report(Name, C, 1.5);
}

void WalkAll(TBench& B) {
    TComponent Owner(nullptr);
    auto* Wide = new TTable(&Owner);
    Wide->SetDatabaseName(B.Table->DatabaseName());
    Wide->SetTableName("wide");
    Wide->Open();
    TField* F[5] = {Wide->FieldByName("id"), Wide->FieldByName("code"), Wide->FieldByName("title"),
                    Wide->FieldByName("city"), Wide->FieldByName("amount")};
    TPrepared S(B.Ref, "walk", "SELECT id, code, title, city, amount FROM wide ORDER BY id");
    int64_t Count = 0, Walked = 0;
    long RssBefore = RssKb();
    auto C = Compare(
        9, 1, [&] { B.Sink += S.Read({}); },
        [&] {
            Count = 0;
            int64_t Sum = 0;
            for (Wide->First(); !Wide->EOF(); Wide->Next()) {
                Sum += FieldSum(F, 5);
                ++Count;
            }
            Walked += Count;
            B.Sink += Sum;
        });
    if (Count != Rows) {
        std::fprintf(stderr, "walked %lld records of %d\n", (long long)Count, Rows);
        std::exit(1);
    }
    Report("postgres_walk_all", C, 1.25);
    ReportMemory("postgres_walk_memory", RssBefore, RssKb(), Walked, 4);
}

void LocateInOrder(TBench& B) {
    B.Grid->SetDataSource(nullptr);   // the located record alone, no screen
    B.Table->SetIndexFieldNames("name");
    TPrepared Nth(B.Ref, "nth", "SELECT name FROM big ORDER BY name LIMIT 1 OFFSET $1");
    TPrepared Seek(B.Ref, "seek", "SELECT id, name, grp, amount FROM big WHERE name >= $1 ORDER BY name, id LIMIT 1");
    TField* Name = B.Table->FieldByName("name");
    for (int Percent : {10, 50, 90}) {
        std::string Value = Nth.First({std::to_string(Rows / 100 * Percent)});
        std::string Key = Value.substr(0, 9);   // "name 1234": a partial key
        std::string Mixed = Key;                // "NaMe 1234": four letters in mixed case
        Mixed[0] = 'N';
        Mixed[2] = 'M';
        auto Reference = [&] { B.Sink += Seek.Read({Key}); };
        auto Found = [&] {
            if (Name->AsString().compare(0, Key.size(), Key) != 0) {
                std::fprintf(stderr, "Locate found '%s' for '%s'\n", Name->AsString().c_str(), Key.c_str());
                std::exit(1);
            }
        };
        auto C = Compare(101, 10, Reference,
                         [&] { B.Sink += B.Table->Locate("name", Key, {TLocateOption::loPartialKey}); });
        Found();
        Report(("postgres_locate_partial_" + std::to_string(Percent)).c_str(), C, 3);
        B.Table->First();
        auto I = Compare(101, 10, Reference, [&] {
            B.Sink += B.Table->Locate("name", Mixed, {TLocateOption::loPartialKey, TLocateOption::loCaseInsensitive});
        });
        Found();
        Report(("postgres_locate_ignoring_case_" + std::to_string(Percent)).c_str(), I, 10);
        B.Table->First();
    }
    B.Grid->SetDataSource(B.Source);
}

std::string Script() {
    return (std::filesystem::path(__FILE__).parent_path().parent_path() / "scripts" / "pgtest.sh").string();
}

void Expect(bool Ok, const char* What) {
    if (!Ok) {
        std::fprintf(stderr, "%s\n", What);
        std::exit(1);
    }
}

// A post of one changed field, an insert and a delete through TTable, each
// against the statement velt sends, prepared once, and the primary-key read
// that keeps the record in place (the row written read again; after a
// delete, the next one). No screen is shown.
void Editing(TBench& B) {
    B.Grid->SetDataSource(nullptr);
    B.Table->SetIndexFieldNames("");
    TField* Id = B.Table->FieldByName("id");
    TField* Name = B.Table->FieldByName("name");
    TField* Grp = B.Table->FieldByName("grp");
    TField* Amount = B.Table->FieldByName("amount");
    TPrepared ByKey(B.Ref, "by_key", "SELECT id, name, grp, amount FROM big WHERE id = $1");

    // The amount of one row, between 0 and 1 by turns: ours on the next row.
    {
        PgExec(B.Ref, "UPDATE big SET amount = 0 WHERE id IN (500000, 500001)");
        TPrepared Update(B.Ref, "post",
                         "UPDATE big SET amount = $1 WHERE id = $2 AND amount IS NOT DISTINCT FROM $3"
                         " RETURNING id, name, grp, amount");
        bool RefOne = false;
        Expect(B.Table->Locate("id", "500001", {}), "the row to post is not there");
        auto C = Compare(
            201, 10,
            [&] {
                B.Sink += Update.Write({RefOne ? "0" : "1", "500000", RefOne ? "1" : "0"});
                RefOne = !RefOne;
                B.Sink += ByKey.Read({"500000"});
            },
            [&] {
                B.Table->Edit();
                Amount->SetAsFloat(1 - Amount->AsFloat());
                B.Table->Post();
            });
        Expect(Id->AsString() == "500001" && B.Table->State() == TDataSetState::dsBrowse, "the post lost its record");
        auto Row = ByKey.Row({"500001"});
        Expect(Row.size() == 4 && Row[3] && std::stod(*Row[3]) == Amount->AsFloat(), "the post did not reach the database");
        Report("postgres_post_one_field", C, 1.2);
    }

    // New rows after the last, the two sides taking keys by turns.
    {
        TPrepared Insert(B.Ref, "insert",
                         "INSERT INTO big (id, name, grp, amount) VALUES ($1, $2, $3, $4) RETURNING id, name, grp, amount");
        int64_t NextKey = Rows + 1, Ours = 0;
        auto C = Compare(
            201, 10,
            [&] {
                std::string Key = std::to_string(NextKey++);
                B.Sink += Insert.Write({Key.c_str(), "name new", "7", "1.5"});
                B.Sink += ByKey.Read({Key});
            },
            [&] {
                Ours = NextKey++;
                B.Table->Insert();
                Id->SetAsInteger(Ours);
                Name->SetAsString("name new");
                Grp->SetAsInteger(7);
                Amount->SetAsFloat(1.5);
                B.Table->Post();
            });
        Expect(Id->AsLargeInt() == Ours && B.Table->State() == TDataSetState::dsBrowse, "the insert lost its record");
        Report("postgres_insert", C, 1.2);
    }

    // Rows deleted one after the other, each delete standing on the next row:
    // the reference from 200000 on, ours from 600000 on.
    {
        TPrepared Delete(B.Ref, "delete",
                         "DELETE FROM big WHERE id = $1 AND name IS NOT DISTINCT FROM $2 AND grp IS NOT DISTINCT FROM $3"
                         " AND amount IS NOT DISTINCT FROM $4");
        // A literal limit, as for opening.
        TPrepared After(B.Ref, "after", "SELECT id, name, grp, amount FROM big WHERE id > $1 ORDER BY id LIMIT 1");
        auto Ref = ByKey.Row({"200000"});
        Expect(Ref.size() == 4, "the first row to delete is not there");
        Expect(B.Table->Locate("id", "600000", {}), "our first row to delete is not there");
        int64_t Deleted = 0;
        auto C = Compare(
            201, 10,
            [&] {
                std::vector<const char*> P;
                for (auto& V : Ref) P.push_back(V ? V->c_str() : nullptr);
                B.Sink += Delete.Write(P);
                Ref = After.Row({*Ref[0]});
                Expect(Ref.size() == 4, "the reference deleted the last row");
            },
            [&] {
                B.Table->Delete();
                ++Deleted;
            });
        Expect(Id->AsLargeInt() == 600000 + Deleted, "the delete did not stand on the next row");
        Report("postgres_delete", C, 1.2);
    }
    B.Grid->SetDataSource(B.Source);
}

} // namespace

int main(int, char**) {
    // VELT_BENCH_PART=open|reorder|walk|locate|edit runs one comparison only (for profiling).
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
        TBench B;
        B.Ref = PQconnectdb(Uri.c_str());
        if (PQstatus(B.Ref) != CONNECTION_OK) Die(B.Ref);
        PgExec(B.Ref, "CREATE TABLE big (id INTEGER PRIMARY KEY, name TEXT NOT NULL, grp INTEGER, amount DOUBLE PRECISION)");
        PgExec(B.Ref,
             "INSERT INTO big SELECT g, 'name ' || lpad(((g::bigint * 2654435761) % 4294967296 % 100000000)::text, 8, '0'),"
             " CASE WHEN g % 17 = 0 THEN NULL ELSE (g::bigint * 2654435761) % 4294967296 % 1000 END,"
             " ((g::bigint * 2654435761) % 4294967296 % 100000) / 100.0 FROM generate_series(1, 1000000) g");
        PgExec(B.Ref,
             "CREATE TABLE wide (id INTEGER PRIMARY KEY, code TEXT NOT NULL, title TEXT NOT NULL, city TEXT,"
             " amount DOUBLE PRECISION)");
        PgExec(B.Ref,
             "INSERT INTO wide SELECT g, 'C' || lpad(((g::bigint * 2654435761) % 4294967296 % 10000000)::text, 7, '0'),"
             " 'Item ' || lpad(((g::bigint * 2654435761) % 4294967296 % 100000000)::text, 8, '0')"
             " || ' of the catalogue, ' || lpad(((g::bigint * 2654435761) % 4294967296 % 7919)::text, 4, '0'),"
             " CASE WHEN g % 13 = 0 THEN NULL ELSE (ARRAY['Amsterdam', 'Berlin', 'Copenhagen', 'Dublin',"
             " 'Edinburgh', 'Frankfurt'])[1 + (g::bigint * 2654435761) % 4294967296 % 6] END,"
             " ((g::bigint * 2654435761) % 4294967296 % 100000) / 100.0 FROM generate_series(1, 1000000) g");
        PgExec(B.Ref, "CREATE INDEX big_name ON big (name)");
        PgExec(B.Ref, "CREATE INDEX big_grp ON big (grp)");
        PgExec(B.Ref, "VACUUM ANALYZE big");
        PgExec(B.Ref, "VACUUM ANALYZE wide");
        // The bulk load's dirty pages written out now, not while measuring.
        PgExec(B.Ref, "CHECKPOINT");

        TComponent Owner(nullptr);
        auto* Database = new TDatabase(&Owner);
        Database->SetDatabaseName("BenchPg");
        Database->SetDriverKind(TDriverKind::dkPostgreSQL);
        Database->Params()->Add("URI=" + Uri);
        Database->Open();
        B.Table = new TTable(&Owner);
        B.Table->SetDatabaseName("BenchPg");
        B.Table->SetTableName("big");
        B.Source = new TDataSource(&Owner);
        B.Source->SetDataSet(B.Table);
        TDataLink Grid;
        B.Grid = &Grid;
        Grid.SetDataSource(B.Source);
        Grid.SetBufferCount(Screen);

        if (Runs("open")) OpenFirstScreen(B);
        B.Table->Open();
        if (Runs("reorder")) {
            ReorderFirstScreen(B, 0, "postgres_reorder_first_screen_top");
            ReorderFirstScreen(B, Mid, "postgres_reorder_first_screen_mid");
        }
        if (Runs("walk")) WalkAll(B);
        if (Runs("locate")) LocateInOrder(B);
        // Last: it changes the table's rows.
        if (Runs("edit")) Editing(B);
        benchmark::DoNotOptimize(B.Sink);
        B.Table->Close();
        Grid.SetDataSource(nullptr);
        PQfinish(B.Ref);
    }
    std::string Stop = Script() + " stop '" + Dir + "' >/dev/null";
    if (std::system(Stop.c_str()) != 0) Status = 1;
    return Status;
}
